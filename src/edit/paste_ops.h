// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The pixel work of the selection and of pasted pieces: the selection
// rectangle and its status texts, copying a piece out, erasing to the
// background, pasting into the selection (exact or stretched) and dropping
// a floating piece, with the transparent colour letting the image show
// through. Pictures and pieces are QImage::Format_Indexed8 game indices;
// "the same colour" is equality of canonical indices.

#include "image/pixel_rect.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

// Index that Cut leaves behind: its colour is the background 97AB7F (the
// colour of index 0, the default transparent colour).
constexpr uint8_t EraseIndex = 255;
// Parts of a copied piece that lie outside the picture.
constexpr uint8_t OutsideIndex = 0;

// --- Selection rectangle and status texts ---

// Sorts the corners of a finished drag: afterwards `press` is the top-left
// and `last` the bottom-right corner (both points change). Gives the
// selection they span.
PixelRect SortCorners(QPoint& press, QPoint& last);

// Select All of a picture of `size`.
PixelRect WholePicture(QSize size);

// "(" l "," t ") - (" r "," b ") (" w "-" h ")", plain decimal numbers.
QString RectStatusText(int left, int top, int right, int bottom, int width, int height);

// The status text of a selection: "(10,20) - (50,60) (40-40)".
QString SelectionStatusText(const PixelRect& rect);

// The status text while dragging from `press`: the corner shown is the
// previous point `last`, the size that to the new `point`.
QString DragStatusText(QPoint press, QPoint last, QPoint point);

// The frame of a floating piece of `size` centred on `center`:
// (X - w/2, Y - h/2, X + w/2, Y + h/2), integer halves; for an odd size one
// pixel narrower or lower than the piece.
PixelRect PieceFrame(QPoint center, QSize size);

// Where a floating piece centred on `center` has its top-left corner.
QPoint PieceTopLeft(QPoint center, QSize size);

// The status text of a floating piece: its frame, then its full size.
QString PieceStatusText(QPoint center, QSize size);

// --- Pixels ---

// The piece that Cut and Copy put on the clipboard: the pixels of `rect`,
// with OutsideIndex where the rectangle reaches beyond the picture. A null
// picture for an empty rectangle (Cut and Copy then do nothing).
QImage CopyPiece(const QImage& image, const PixelRect& rect);

// Sets every byte of `rect` (picture coordinates, top row first) in a buffer
// of `height` rows of `stride` bytes to `index`; positions outside the
// `width` x `height` picture are ignored. A negative stride with `rows`
// pointing at the last row in memory serves a bottom-up buffer.
void FillIndexRect(uint8_t* rows, int width, int height, qsizetype stride, const PixelRect& rect,
                   uint8_t index);

// Cut's erase: every pixel of `rect` inside the picture becomes EraseIndex.
void EraseSelection(QImage& image, const PixelRect& rect);

// `piece` stretched (or shrunk) to `size` by nearest neighbour; the same
// picture when it already has that size.
QImage StretchPiece(const QImage& piece, QSize size);

// Draws `piece` with its top-left corner at `topLeft`, opaque, clipped at
// every border of `image` (negative positions included).
void DrawPiece(QImage& image, const QImage& piece, QPoint topLeft);

// The same, but piece pixels of the transparent colour (canonical index
// equal to that of `transparentIndex`) leave the image's pixel in place.
void DrawPieceTransparent(QImage& image, const QImage& piece, QPoint topLeft, uint8_t transparentIndex);

// The drop of a floating pasted piece centred on `center` (the last mouse
// point): drawn from PieceTopLeft, with transparency.
void DropPieceAt(QImage& image, const QImage& piece, QPoint center, uint8_t transparentIndex);

// Paste Into Selection: a piece of exactly the selection's size is placed
// pixel for pixel at its top-left corner, any other size is stretched to
// fill it exactly; with transparency. An empty selection changes nothing.
void PasteIntoRect(QImage& image, const QImage& piece, const PixelRect& rect, uint8_t transparentIndex);
