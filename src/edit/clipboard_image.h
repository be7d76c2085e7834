// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pieces on the system clipboard. A piece goes out as image/png (first:
// some receivers take the first type offered) and as image/bmp, both 8-bit
// with the game palette, so the indices come back unchanged. A picture that
// arrives from anywhere is mapped to game indices by the nearest-colour
// rule; pictures beyond 16 384 pixels a side are refused before they are
// decoded.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QMimeData;

inline constexpr int MaxClipboardSide = 16384;
// A picture pasted blended is kept in true colour as it came: at most this
// many pixels (4096 x 4096, 64 MB).
inline constexpr qint64 MaxBlendedPixels = qint64(4096) * 4096;

inline constexpr char PngMimeType[] = "image/png";
inline constexpr char BmpMimeType[] = "image/bmp";

// The piece as a PNG file with the game palette (colour type 3).
QByteArray EncodePiecePng(const QImage& piece);

// The piece as an 8-bit BMP file with the 256 entries of the game palette.
QByteArray EncodePieceBmp(const QImage& piece);

// The data put on the clipboard for a piece: image/png, then image/bmp, then
// the picture itself for Qt receivers in this process. Hand it to
// QClipboard::setMimeData (which takes ownership) with release().
std::unique_ptr<QMimeData> PieceMimeData(const QImage& piece);

// A picture taken from the clipboard.
struct ClipboardPiece {
    enum class Status {
        Ok,
        NoPicture,  // nothing to paste: the command does nothing
        TooLarge,   // refused; show Message
        Unreadable, // the data could not be decoded; show Message
    };
    Status status = Status::NoPicture;
    QImage
        Image; // when Ok: Format_Indexed8, game colour table, indices 0..191 (null for a true-colour piece)
    QImage Original; // when Ok: the picture as it arrived, in its own colours
    QString Message; // when TooLarge or Unreadable

    bool Ok() const { return status == Status::Ok; }
};

// The refusal text for a picture of `size`.
QString PictureTooLargeMessage(QSize size);
// The text for clipboard data that holds no readable picture.
QString PictureUnreadableMessage();
// The refusal text for a picture of `size` pasted blended (too many pixels).
QString BlendedPictureTooLargeMessage(QSize size);

// Whether `data` offers a picture that PieceFromMimeData can try.
bool HasClipboardPicture(const QMimeData* data);
// The same for data offering `formats` (as its owner listed them).
bool HasClipboardPicture(const QStringList& formats);

// The clipboard picture as a game-indexed piece. Tried in order: image/png,
// image/bmp, any other image type Qt can read, then Qt's own image form.
// A type whose data comes back empty (nothing, or an owner that did not
// answer) ends the search as unreadable: no further type is asked for.
ClipboardPiece PieceFromMimeData(const QMimeData* data);
// The same, with the data's formats already known, so that they are not
// asked of the clipboard's owner again.
ClipboardPiece PieceFromMimeData(const QMimeData* data, const QStringList& formats);

// A decoded picture as a game-indexed piece (the size limit applies).
ClipboardPiece PieceFromImage(const QImage& picture);

// The clipboard picture as it is, for Paste Blended: tried as
// PieceFromMimeData tries it, but kept in its own colours with its alpha
// (Original, Format_ARGB32; Image stays null). Beside the size limit,
// pictures of more than MaxBlendedPixels are refused, by the size their
// data announce before they are decoded where it tells one.
ClipboardPiece TrueColourPieceFromMimeData(const QMimeData* data, const QStringList& formats);
ClipboardPiece TrueColourPieceFromImage(const QImage& picture);
