// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Pictures from other programs: a picture file (PNG, JPEG, GIF, BMP of any
// depth, PBM/PGM/PPM, read by picture_reader.h) turned into game indices,
// scaled down first when it is too large, and a picture written as an 8-bit
// PNG in the game palette.
//
// A pixel of exactly the background colour 97AB7F always stays background.
// Transparent parts count as painted over the background, so a fully
// transparent pixel is background too.

#include "edit/clipboard_image.h"
#include "image/bmp_layout.h"

#include <QImage>
#include <QSize>
#include <QString>

enum class ColorMapping {
    Nearest,        // each pixel its nearest game colour
    ErrorDiffusion, // Floyd-Steinberg over the paintable entries
};

// Whether the store can hold a picture of `size`: its 8-bit BMP file must
// stay below the reader's file size limit (65 528 bytes).
bool FitsLoaderLimit(QSize size);

// The most pixels a picture within the reader's limit can have.
inline constexpr qint64 LoaderLimitPixels = bmp::LoadSizeLimit - 1 - bmp::StandardPixelOffset;

// The size of `picture` shrunk to fit within `box`, keeping its proportions
// (each side rounded, at least 1); `picture` itself when it fits.
QSize FitWithin(QSize picture, QSize box);
// The largest size of `picture`'s proportions that FitsLoaderLimit: its
// longer side as long as can be, the other rounded from it; `picture`
// itself when it fits.
QSize FitLoaderLimit(QSize picture);

// Reads `fileName` and maps it to game indices by `mapping`. Refused, with
// the message that says why: a picture the store cannot hold (file message
// 6, judged from the size its header gives before anything is decoded), a
// file that is missing, not a regular file or not a readable picture (file
// message 5), or one the reader refuses for another reason (its message:
// incomplete, far more data than its size needs, ...).
ClipboardPiece ImportPictureFile(const QString& fileName, ColorMapping mapping);

// A picture read from `fileName` (any format, its alpha composed over the
// background) scaled smoothly to `size` when that is valid and differs,
// then mapped to game indices by `mapping`. The size limit is the caller's.
ClipboardPiece ImportPicture(const QImage& picture, ColorMapping mapping, QSize size,
                             const QString& fileName);

// The picture as it looks over the car background: alpha composed onto
// 97AB7F, opaque RGB32. Opaque pictures keep their colours exactly.
QImage OverBackground(const QImage& picture);

// Floyd-Steinberg error diffusion of `picture` (its alpha ignored) onto the
// game palette, left to right and top to bottom, 7/16 of a pixel's error to
// the right, 3/16, 5/16 and 1/16 to the row below. A pixel of exactly the
// background colour becomes index 0 and neither takes nor passes on any
// error. Every other pixel becomes background only when its own colour is
// nearest to the background (and then passes on its error); otherwise its
// colour with the error it received is matched over entries 1..191.
QImage DiffuseToGame(const QImage& picture);

// Writes `picture` (game indices) to `fileName` as an 8-bit PNG with the
// game palette, replacing the file only once every byte is written. 0, or
// the number of the file message that says why it failed.
int WritePicturePng(const QImage& picture, const QString& fileName);
