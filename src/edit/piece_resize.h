// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Resizing a true-colour piece (ARGB32 with alpha) to an exact size, and the
// sizes that keep its proportions. The gesture and the "Piece Size..."
// dialog resize from the piece as it came, not from an earlier result, so
// that no size change loses detail for the next one.

#include <QImage>
#include <QSize>

// The largest width or height a piece can be given.
constexpr int MaxPieceSide = 4096;

// `piece` at exactly `size`, as ARGB32. Smooth: averaged over the pixels
// each new pixel covers (interpolated when it grows), with the colours
// weighted by their alpha, so that the colour of fully transparent pixels
// never shows at the edges. Otherwise each new pixel takes the piece pixel
// under its centre. A size below 1 x 1 or beyond MaxPieceSide, a null piece
// or a failed allocation gives a null picture.
QImage ResizePiece(const QImage& piece, QSize size, bool smooth);
// The same from both forms of one piece, for a caller that resizes it again
// and again: `piece` as ARGB32 for the nearest pixels, `premultiplied` (the
// same pixels as ARGB32_Premultiplied) for the smooth resize, so that
// neither is converted on every call. A null `premultiplied` is made from
// `piece`.
QImage ResizePiece(const QImage& piece, const QImage& premultiplied, QSize size, bool smooth);

// The height that keeps the proportions of `original` at `width` (and the
// width at `height`): rounded to the nearest pixel, halves up, at least 1.
int ProportionalHeight(QSize original, int width);
int ProportionalWidth(QSize original, int height);
