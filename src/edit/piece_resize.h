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

// The height that keeps the proportions of `original` at `width` (and the
// width at `height`): rounded to the nearest pixel, halves up, at least 1.
int ProportionalHeight(QSize original, int width);
int ProportionalWidth(QSize original, int height);
