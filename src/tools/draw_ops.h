// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The figures of the drawing tools on a picture of game-palette indices
// (QImage::Format_Indexed8; other formats are left alone). Coordinates are
// image pixels and may lie anywhere: every routine clips to the picture.
// (Coordinates beyond +-2^29 are first clamped to that range; inside it every
// figure is exact.)
//
// Figure rules, as the Windows drawing engine gives them for a 1-pixel pen:
// - A line from (x1, y1) to (x2, y2) sets one pixel per column (per row when
//   it is steeper than 45 degrees) from the start point up to, but not
//   including, the end point. The pixel of a column is the one nearest to the
//   ideal line; when the line passes exactly between two pixels the upper one
//   is taken (the left one for steep lines), so a line and its reverse cover
//   the same pixels apart from the end points.
// - A rectangle or ellipse with corners (x1, y1) and (x2, y2), either corner
//   first, lies in the box of columns min(x1, x2) .. max(x1, x2) - 1 and rows
//   min(y1, y2) .. max(y1, y2) - 1. A box of no width or no height draws
//   nothing. The filled ellipse is the area of pixels nearest to the ellipse
//   through the centres of the box's outermost columns and rows (see
//   draw_ops.cpp): it touches all four sides of the box, even a very flat
//   one, and is symmetric in both axes. The hollow ellipse is the border of
//   that area (its pixels with a horizontal or vertical neighbour outside
//   it), an 8-connected outline.
// Wider pens (sizes 2 and up) centre the outline on the border: a rectangle
// or ellipse outline of width w reaches w / 2 pixels (rounded down) out of the
// box and (w + 1) / 2 pixels into it, so even widths split evenly about the
// box edge and odd widths about the 1-pixel outline; rectangle corners stay
// square. Wide lines are every pixel within w / 2 of the segment (round ends),
// and the pen mark is the round blob of that rule: exactly w pixels across,
// centred on the pixel for odd w and on its top-left corner for even w.

#include "tools/tool_kind.h"

#include <QImage>
#include <array>
#include <cstdint>

namespace tools {

enum class ShapeKind { Rectangle, Ellipse };

// One pen mark at (x, y): exactly that pixel at size 1, a round blob of
// `penSize` pixels across for larger sizes.
void PenDot(QImage& image, int x, int y, int penSize, uint8_t color);

// Line from (x1, y1) to (x2, y2). At size 1 the end point is left out; wider
// pens have round ends on both points.
void DrawLine(QImage& image, int x1, int y1, int x2, int y2, int penSize, uint8_t color);

// Rectangle or ellipse in the box of the two corners; `filled` paints the
// interior in the same colour.
void DrawShape(QImage& image, ShapeKind kind, int x1, int y1, int x2, int y2, bool filled, int penSize,
               uint8_t color);

// The committed figure of `shape` from the press corner (x1, y1) to the last
// point (x2, y2); a shape of no figure draws nothing.
void FinishShape(QImage& image, const ToolShape& shape, int x1, int y1, int x2, int y2, int penSize,
                 uint8_t color);

// The rubber band of `shape` for the rectangle (left, top, right, bottom), drawn
// by inverting every pixel it covers once with PreviewInvert. Drawing the same
// preview again restores every pixel exactly. The selection and the floating
// pieces show a 1-pixel frame (a floating piece itself is composed over the
// picture for the screen); line and shape tools show their figure with
// `penSize`; others nothing.
void DrawPreview(QImage& canvas, const ToolShape& shape, int left, int top, int right, int bottom,
                 int penSize);

// The preview's inversion of a pixel index. It is its own inverse on all 256
// indices, so previews erase themselves exactly, and it always gives a
// clearly different colour: each of the 65 entries of the background colour
// (0 and 192..255) is paired with one of the 65 darkest other entries, and the
// remaining 126 entries, ranked by brightness, are paired rank k with rank
// k + 63. (Flipping index bits would not do: 0 XOR 255 is 255, which shows the
// same background colour, so a frame over the car background stayed invisible.)
uint8_t PreviewInvert(uint8_t index);
const std::array<uint8_t, 256>& PreviewInversionTable();

} // namespace tools
