// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_image.h"

#include "image/game_palette.h"

namespace {

enum Corner { TL, TR, BL, BR };

struct CarTestRow {
    int orientation;
    std::array<Corner, 3> corners; // examined in this order
    int width;
    int height;
};

// Tried in this order; the first row that holds gives the orientation. The
// corner left out of each row is where the home layout's bottom-right corner
// lies, which the masks leave paintable.
constexpr std::array<CarTestRow, 8> CarTest = {{
    {0, {TL, TR, BL}, 256, 164},
    {1, {TL, TR, BR}, 164, 256},
    {2, {TR, BR, BL}, 256, 164},
    {3, {TL, BR, BL}, 164, 256},
    {4, {TL, BR, BL}, 256, 164},
    {5, {TL, TR, BR}, 256, 164},
    {6, {TL, TR, BL}, 164, 256},
    {7, {TR, BR, BL}, 164, 256},
}};

QPoint CornerPoint(Corner corner, int width, int height) {
    return {corner == TR || corner == BR ? width - 1 : 0, corner == BL || corner == BR ? height - 1 : 0};
}

// Compared as colours, so an entry 192..255 (the same colour as entry 0) or a
// true-colour picture counts as well.
bool IsBackground(const QImage& image, Corner corner) {
    return (image.pixel(CornerPoint(corner, image.width(), image.height())) & 0xFFFFFF) ==
           (GameColor(BackgroundIndex) & 0xFFFFFF);
}

bool RowHolds(const QImage& image, const CarTestRow& row) {
    for (Corner corner : row.corners)
        if (!IsBackground(image, corner)) return false;
    return image.width() == row.width && image.height() == row.height;
}

} // namespace

int RecognizeCarImage(const QImage& image) {
    if (image.isNull()) return -1;
    for (const CarTestRow& row : CarTest)
        if (RowHolds(image, row)) return row.orientation;
    return -1;
}

bool IsHomeCarImage(const QImage& image) {
    return !image.isNull() && RowHolds(image, CarTest[0]);
}

std::array<QPoint, 3> CarTestCorners(int orientation) {
    const CarTestRow& row = CarTest.at(size_t(orientation));
    std::array<QPoint, 3> points;
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = CornerPoint(row.corners[i], row.width, row.height);
    return points;
}

QString OrientationName(int orientation) {
    static const char* const names[] = {
        "as the game has it",
        "rotated 90 degrees clockwise",
        "rotated 180 degrees",
        "rotated 90 degrees counter-clockwise",
        "flipped top to bottom",
        "mirrored left to right",
        "transposed",
        "transposed across the other diagonal",
    };
    if (orientation < 0 || orientation >= OrientationCount) return QString();
    return QString::fromLatin1(names[orientation]);
}

void StampReferenceColumn(QImage& picture) {
    if (picture.format() != QImage::Format_Indexed8 || picture.width() < 1 ||
        picture.height() < ReferenceColumnTop + int(ReferenceColumn.size()))
        return;
    for (size_t i = 0; i < ReferenceColumn.size(); ++i)
        picture.scanLine(ReferenceColumnTop + int(i))[0] = ReferenceColumn[i];
}
