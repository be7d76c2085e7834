// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pictures from the files of other programs, read so that no file can hang
// the program, take its memory or make the decoder open other files:
//
// - only regular files, opened without waiting, of at most
//   MaxPictureFileBytes;
// - only pictures of pixels, told by their content whatever the file is
//   called: PNG, JPEG, GIF (its first picture), BMP and PBM/PGM/PPM. SVG and
//   every other format are refused: an SVG drawing can name other files,
//   which its decoder would open;
// - the size a file declares is checked against a pixel limit before
//   anything is decoded, and the decoder gets no more memory than a picture
//   of that limit needs;
// - the file's layout is walked first. A file that ends before its picture
//   does (a PNG without its end chunk or with too little image data, a JPEG
//   without its end marker, a GIF whose first picture stops short, a BMP
//   shorter than its rows) is refused as incomplete rather than shown with
//   a grey or black part. Compressed data far beyond what the declared
//   pixels need (PNG, GIF) and JPEG files of very many scans are refused
//   before the decoder spends time on them; PNG text and colour-profile
//   chunks, which are compressed too and change no pixel, are not decoded.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// 4096 x 4096: a logo or a photo to scale down, 64 MB as true colour.
inline constexpr qint64 MaxPicturePixels = qint64(4096) * 4096;
inline constexpr qint64 MaxPictureFileBytes = qint64(256) << 20;

enum class PictureReadStatus {
    Ok,
    TooLarge,   // more pixels than allowed (Size says how many), or a file too long
    Unreadable, // no file, no picture of a format read here, or damaged
    Incomplete, // the file ends before its picture does
    Excessive,  // far more data than the declared pixels need
    NoMemory,
};

struct PictureRead {
    PictureReadStatus status = PictureReadStatus::Unreadable;
    // When Ok: Format_ARGB32_Premultiplied with the file's transparency
    // (opaque pictures have alpha 255 everywhere).
    QImage Picture;
    QSize Size;      // the size the file declares, once it is known (also when refused)
    QString Message; // when refused: the text to show, naming the file

    bool Ok() const { return status == PictureReadStatus::Ok; }
};

// Reads the picture of `fileName`, refusing one of more than `maxPixels`
// pixels before it is decoded.
PictureRead ReadPictureFile(const QString& fileName, qint64 maxPixels = MaxPicturePixels);
// The same for a file's bytes already in memory; `fileName` names them in
// the messages.
PictureRead ReadPictureBytes(const QByteArray& bytes, const QString& fileName,
                             qint64 maxPixels = MaxPicturePixels);

// File name patterns of the formats that can be read here, both cases
// ("*.png", "*.PNG", ...).
QStringList PictureFilePatterns();
