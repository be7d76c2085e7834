// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Where a span of `length` starting at `start` goes to lie in [low, low + room).
int Inside(int start, int length, int low, int room) {
    // A span longer than the room starts at `low`, and max keeps the upper bound from falling
    // below the lower one, which clamp requires. Start 1800 with length 400 in [0, 1920) gives
    // 1520.
    return std::clamp(start, low, low + std::max(0, room - length));
}

// The part of [start, start + length) inside [low, low + room), in 64 bits.
int64_t Overlap(int start, int length, int low, int room) {
    // Negative when the spans lie apart.
    return std::min(int64_t(start) + length, int64_t(low) + room) - std::max<int64_t>(start, low);
}

} // namespace

// `pos` is the corner of the window with its frame, while `size` and the returned size are without
// the frame.
QRect FitIntoArea(QPoint pos, QSize size, const QMargins& frame, const QRect& available) {
    if (available.isEmpty()) return QRect(pos, size.expandedTo(QSize(1, 1)));
    const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
    // The outer max keeps the upper bound at 1 when the frame alone fills the area.
    const int width = std::clamp(size.width(), 1, std::max(1, available.width() - frameWidth));
    const int height = std::clamp(size.height(), 1, std::max(1, available.height() - frameHeight));
    const int outerWidth = width + frameWidth, outerHeight = height + frameHeight;

    // A window that keeps its size and shows enough of itself stays where it is, even partly
    // outside. Its top edge must not lie above the area; a window smaller than MinVisiblePart in
    // one direction must be wholly inside in that direction.
    const bool reachable = width == size.width() && height == size.height() &&
                           Overlap(pos.x(), outerWidth, available.left(), available.width()) >=
                               std::min(outerWidth, MinVisiblePart) &&
                           pos.y() >= available.top() &&
                           Overlap(pos.y(), outerHeight, available.top(), available.height()) >=
                               std::min(outerHeight, MinVisiblePart);
    if (reachable) return QRect(pos, QSize(width, height));
    return QRect(Inside(pos.x(), outerWidth, available.left(), available.width()),
                 Inside(pos.y(), outerHeight, available.top(), available.height()), width, height);
}

QRect AvailableAreaAt(QPoint pos, QSize size, const QMargins& frame) {
    // The centre of the framed window picks the screen; 64 bits keep extreme positions and sizes
    // from overflowing.
    const int64_t x =
        int64_t(pos.x()) + (int64_t(std::max(0, size.width())) + frame.left() + frame.right()) / 2;
    const int64_t y =
        int64_t(pos.y()) + (int64_t(std::max(0, size.height())) + frame.top() + frame.bottom()) / 2;
    constexpr int64_t low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    QScreen* screen = nullptr;
    if (x >= low && x <= high && y >= low && y <= high)
        screen = QGuiApplication::screenAt(QPoint(int(x), int(y)));
    // Also reached when the centre lies on no screen. Without any screen the empty rectangle makes
    // FitIntoArea keep the position.
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FitOnScreen(const QWidget* window, QPoint pos, QSize size) {
    QMargins frame;
    // With no window, or with a child widget, the frame margins stay zero.
    if (window && window->isWindow()) {
        const QRect inner = window->geometry(), outer = window->frameGeometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    return FitIntoArea(pos, size, frame, AvailableAreaAt(pos, size, frame));
}
