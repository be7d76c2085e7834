// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The resize handles on the frame of a floating piece, as geometry in image
// pixels: where each handle sits, which one is under a point, and the frame
// a handle dragged to another point leads to. The frame is the piece's
// rectangle (its top-left pixel and its size). A handle is a square of
// 3 x 3 pixels outside the piece, its inner side on the ring one pixel
// around it, so that it hides none of the piece's pixels.

#include <QPoint>
#include <QRect>

enum class ResizeHandle { None, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// The middle pixel of a handle's square, two pixels out from the piece: a
// corner handle's diagonally out from the frame's corner pixel, an edge
// handle's straight out from the middle pixel of its edge (the left or upper
// one of two middles). Of None, the frame's top-left pixel.
QPoint HandlePixel(const QRect& frame, ResizeHandle handle);

// How far a handle's drawn square reaches from its middle pixel.
constexpr int HandleRadius = 1;

// The handle within `reach` pixels of `point` across and down (a square of
// 2 * reach + 1 pixels around each handle), corners before edges when they
// overlap on a small frame; None when there is none, and for an empty frame.
ResizeHandle HandleAt(const QRect& frame, QPoint point, int reach);

// The reach that makes a handle's square at least 7 screen pixels wide at
// `zoomFactor` (0 means 1:1): 3 at 1:1, 0 from factor 7 on.
int HandleReach(int zoomFactor);

// The frame after `handle` was dragged from `grabbed` to `now` (image
// points): the edges the handle holds move by the drag, the others stay,
// and no side gets shorter than 1 pixel. With `keepProportions` the size
// keeps the proportions of `proportions` (the piece as it came, so that
// rounded sizes never add up to a drift; an empty size: those of `start`),
// each side rounded from them (ProportionalHeight): a corner handle follows
// whichever of width and height the drag changed more, relative to its
// length, and the opposite corner stays; an edge handle changes the other
// side in proportion, about the middle of the frame. A null handle, or an
// empty start frame, gives `start`.
QRect ResizedFrame(const QRect& start, ResizeHandle handle, QPoint grabbed, QPoint now, bool keepProportions,
                   QSize proportions = QSize());
