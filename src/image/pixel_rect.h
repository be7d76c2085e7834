// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A rectangle of image pixels by its four edges: Left and Top inclusive,
// Right and Bottom exclusive, so it is Right - Left pixels wide. It may reach
// beyond the picture. The drag of a tool keeps its two corners in it as they
// are (press point, last point), unsorted.

#include <QRect>

struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // No pixels: zero (or negative) width or height.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static PixelRect FromQRect(const QRect& r) {
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
