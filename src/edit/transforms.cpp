// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/transforms.h"

#include "image/color_match.h"

#include <array>

namespace {

// After Rotate, after Flip, after Mirror, for orientations 0..7.
constexpr std::array<std::array<int, 3>, 8> OrientationTable = {{
    {1, 4, 5},
    {2, 7, 6},
    {3, 5, 4},
    {0, 6, 7},
    {6, 0, 2},
    {7, 2, 0},
    {5, 3, 1},
    {4, 1, 3},
}};

// Only the format is tested, so an 8-bit picture keeps its indices whatever its colour table
// holds.
QImage GameIndexed(const QImage& image) {
    return image.format() == QImage::Format_Indexed8 ? image : ColorMatcher::Instance().ToGameIndexed(image);
}

} // namespace

int OrientationAfter(Transform transform, int orientation) {
    if (orientation < 0 || orientation >= int(OrientationTable.size())) return orientation;
    // The enum value picks the table's column, so the order of Transform must stay Rotate, Flip,
    // Mirror. Flip takes orientation 1 to 7 and 7 back to 1.
    return OrientationTable[size_t(orientation)][size_t(transform)];
}

void FlipImage(QImage& image) {
    if (image.isNull()) return;
    ReverseRowOrder(image.bits(), image.height(), image.bytesPerLine());
}

void MirrorImage(QImage& image) {
    if (image.isNull()) return;
    // The kernel reverses single bytes, so a picture with wider pixels is mapped to indices first.
    if (image.format() != QImage::Format_Indexed8) image = GameIndexed(image);
    ReverseWithinRows(image.bits(), image.width(), image.height(), image.bytesPerLine());
}

QImage RotateImage(const QImage& image) {
    QImage turned;
    RotateImageInto(image, turned);
    return turned;
}

void RotateImageInto(const QImage& image, QImage& dst) {
    if (image.isNull()) {
        dst = QImage();
        return;
    }
    // This handle keeps the source pixels alive, so `image` and `dst` may be the same object: dst
    // is then either given a new buffer or detached by bits() before it is written.
    const QImage src = GameIndexed(image);
    if (dst.width() != src.height() || dst.height() != src.width() || dst.format() != QImage::Format_Indexed8)
        dst = QImage(src.height(), src.width(), QImage::Format_Indexed8);
    if (dst.colorTable() != src.colorTable()) dst.setColorTable(src.colorTable());
    RotateClockwise(src.constBits(), src.bytesPerLine(), src.width(), src.height(), dst.bits(),
                    dst.bytesPerLine());
}
