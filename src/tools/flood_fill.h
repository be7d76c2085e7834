// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The flood fill tool on a picture of game-palette indices
// (QImage::Format_Indexed8). The area is the 4-connected region around the
// start pixel of the start pixel's colour; entries that share a colour (0 and
// 192..255) count as one colour.
//
// A car mask, where given, is one byte per pixel in the order of an image
// store's index buffer (rows bottom-up: pixel (x, y) at (height - 1 - y) *
// width + x; 0 = paintable). It only decides whether a press may fill: the
// area itself ignores it and may run through protected pixels of the start
// colour to paintable ones beyond, because applying the mask afterwards gives
// the protected pixels their fixed colours again.

#include <QImage>
#include <cstdint>
#include <vector>

namespace tools {

enum class FillResult {
    Outside,   // the point lies outside the picture: nothing happens
    Protected, // the mask protects the pixel: nothing happens, no undo step
    Filled,    // the area was filled (possibly with its own colour)
};

// Whether a press at (x, y) fills: the point is inside the picture and, when
// `mask` is given, not protected by it. A mask of another size than the
// picture does not describe it and is ignored.
FillResult FillStart(const QImage& image, int x, int y, const std::vector<uint8_t>* mask);

// Sets every pixel of the area around (x, y) to `color`. Does nothing for a
// point outside the picture; returns whether it filled.
bool FloodFill(QImage& image, int x, int y, uint8_t color);

// FillStart, then FloodFill when it allows. The caller takes its undo
// snapshot between the two when it needs one (only a fill adds an undo step).
FillResult FloodFillAt(QImage& image, int x, int y, uint8_t color, const std::vector<uint8_t>* mask);

} // namespace tools
