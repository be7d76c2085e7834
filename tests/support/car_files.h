// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Car pictures in every orientation and BMP files of them made to measure:
// the layout the program writes, or another header size, pixel offset, row
// order, run-length data or way of storing the background.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <cstdint>

namespace CarFiles {

// A car of orientation `orientation` as a painter brings it: the background
// in the three corners the car test examines (so the program's test finds
// this orientation), colours in the middle, the reserved pixels not yet
// forced, the fourth corner in colour 7.
QImage Fresh(int orientation);
// The same car as the program saves it after an edit: the mask of its
// orientation forced, in orientation 0 the reference column.
QImage Clean(int orientation);
// The same car as the game ships it: what the mask forces, but the
// background in the three corners the car test examines.
QImage GameCar(int orientation);
// A pixel of `picture` that no mask of its orientation forces, in the
// painted middle.
QPoint FreePixel(int orientation);
// Whether (x, y) is one of the three corners the car test examines in
// `orientation`.
bool ExaminedCorner(int orientation, int x, int y);
// `count` reserved pixels of `orientation` away from the left and right
// edges (and so from the reference column and the corners), alternately
// white and grey ones where the mask has both.
QList<QPoint> ReservedPixels(int orientation, int count);

// Pictures of a car's size that are no cars.
// A 256 x 164 banner: stripes of colour inside a frame of `frame`, `width` pixels wide.
QImage Banner(uint8_t frame, int width);
// The home mask's shape drawn `dx` pixels to the right, in its own colours.
QImage ShiftedMask(int dx);
// The home mask's shape with its two forced colours swapped.
QImage SwappedMask();
// A true-colour car as another program saves it: random colours (none of
// them game colours, mostly), the background colour in the three corners
// the car test examines.
QImage TrueColour(quint32 seed);

struct Layout {
    uint32_t HeaderSize = 40;      // the colour table follows the header
    int64_t PixelOffsetField = -1; // -1: where the pixels really start
    bool TopDown = false;          // a negative height, rows top row first
    bool RunLength = false;        // 8-bit run-length data (compression 1)
    uint8_t BackgroundByte = 255;  // how index 0 is stored
    QList<QRgb> Table;             // empty: the game palette

    // The file of `picture` (game indices, canonical). The defaults give the
    // bytes the program writes.
    QByteArray Bytes(const QImage& picture) const;
};

// Offset of colour-table entry `index` in a file of the default layout.
constexpr int TableEntryOffset(int index) {
    return 54 + 4 * index;
}
// Offset of pixel (x, y) in a file of the default layout.
int PixelOffset(const QImage& picture, int x, int y);

// A sponsor logo as painters export them: a red badge with soft,
// antialiased edges and a white ring of alpha `ringAlpha`, on transparency
// whose colour is green (which must never show).
QImage SoftLogo(int width, int height, int ringAlpha);

// The picture of the BMP file `path` as the program reads it; null when it
// cannot be read.
QImage SavedPicture(const QString& path);

} // namespace CarFiles
