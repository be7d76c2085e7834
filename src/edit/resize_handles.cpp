// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/resize_handles.h"

#include "edit/piece_resize.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A corner handle satisfies two of these four tests, one horizontal and one vertical; an edge
// handle satisfies one. ResizedFrame tells corners from edges by this.
bool HoldsLeft(ResizeHandle h) {
    return h == ResizeHandle::TopLeft || h == ResizeHandle::Left || h == ResizeHandle::BottomLeft;
}
bool HoldsRight(ResizeHandle h) {
    return h == ResizeHandle::TopRight || h == ResizeHandle::Right || h == ResizeHandle::BottomRight;
}
bool HoldsTop(ResizeHandle h) {
    return h == ResizeHandle::TopLeft || h == ResizeHandle::Top || h == ResizeHandle::TopRight;
}
bool HoldsBottom(ResizeHandle h) {
    return h == ResizeHandle::BottomLeft || h == ResizeHandle::Bottom || h == ResizeHandle::BottomRight;
}

// a / b rounded toward minus infinity (b > 0).
int FloorDiv(int a, int b) {
    // Plain division truncates toward zero, so a negative a is turned positive, rounded up and
    // negated: -3 / 2 gives -((3 + 1) / 2) = -2, not -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

QPoint HandlePixel(const QRect& frame, ResizeHandle handle) {
    // The squares lie just outside the ring around the piece.
    constexpr int out = HandleRadius + 1;
    const int mx = frame.left() + (frame.width() - 1) / 2, my = frame.top() + (frame.height() - 1) / 2;
    // With left 10 and width 4 the piece covers columns 10 to 13, so l is 8 and r is 15. The
    // squares then cover columns 7 to 9 and 14 to 16 and leave the piece free.
    const int l = frame.left() - out, t = frame.top() - out;
    const int r = frame.left() + frame.width() - 1 + out, b = frame.top() + frame.height() - 1 + out;
    switch (handle) {
    case ResizeHandle::TopLeft:
        return {l, t};
    case ResizeHandle::Top:
        return {mx, t};
    case ResizeHandle::TopRight:
        return {r, t};
    case ResizeHandle::Right:
        return {r, my};
    case ResizeHandle::BottomRight:
        return {r, b};
    case ResizeHandle::Bottom:
        return {mx, b};
    case ResizeHandle::BottomLeft:
        return {l, b};
    case ResizeHandle::Left:
        return {l, my};
    case ResizeHandle::None:
        break;
    }
    return frame.topLeft();
}

ResizeHandle HandleAt(const QRect& frame, QPoint point, int reach) {
    if (frame.width() <= 0 || frame.height() <= 0) return ResizeHandle::None;
    // A negative reach counts as 0, so the middle pixel of a handle can still be hit.
    reach = std::max(reach, 0);
    for (const ResizeHandle h :
         {ResizeHandle::TopLeft, ResizeHandle::TopRight, ResizeHandle::BottomRight, ResizeHandle::BottomLeft,
          ResizeHandle::Top, ResizeHandle::Right, ResizeHandle::Bottom, ResizeHandle::Left}) {
        const QPoint p = HandlePixel(frame, h);
        if (std::abs(point.x() - p.x()) <= reach && std::abs(point.y() - p.y()) <= reach) return h;
    }
    return ResizeHandle::None;
}

int HandleReach(int zoomFactor) {
    const int s = zoomFactor > 0 ? zoomFactor : 1;
    int reach = 0;
    // At factor 2 the widths tried are 2, 6 and 10 screen pixels, so the reach becomes 2.
    while ((2 * reach + 1) * s < 7)
        ++reach;
    return reach;
}

QRect ResizedFrame(const QRect& start, ResizeHandle handle, QPoint grabbed, QPoint now, bool keepProportions,
                   QSize proportions) {
    if (handle == ResizeHandle::None || start.width() <= 0 || start.height() <= 0) return start;
    const int w0 = start.width(), h0 = start.height();
    // Edges, right and bottom exclusive.
    int l = start.left(), t = start.top(), r = l + w0, b = t + h0;
    const QPoint d = now - grabbed;
    // A held edge stops one pixel short of the opposite one, so a drag past it leaves a side of 1
    // instead of a frame turned inside out. No handle holds two opposite edges, so the edge
    // compared with is still where it started.
    if (HoldsLeft(handle)) l = std::min(l + d.x(), r - 1);
    if (HoldsRight(handle)) r = std::max(r + d.x(), l + 1);
    if (HoldsTop(handle)) t = std::min(t + d.y(), b - 1);
    if (HoldsBottom(handle)) b = std::max(b + d.y(), t + 1);
    // The limit shortens the size but not the edges. For a left or top handle the position is
    // therefore derived again from the size further down.
    int w = std::min(r - l, MaxPieceSide), h = std::min(b - t, MaxPieceSide);
    if (keepProportions) {
        const QSize original =
            proportions.width() > 0 && proportions.height() > 0 ? proportions : QSize(w0, h0);
        const bool horizontal = HoldsLeft(handle) || HoldsRight(handle);
        const bool vertical = HoldsTop(handle) || HoldsBottom(handle);
        bool widthLeads = horizontal;
        // The relative changes are compared by cross-multiplying, without division. From 100 x 50
        // to 120 x 65, 20 * 50 = 1000 is less than 15 * 100 = 1500, so the height leads. A tie
        // goes to the width.
        if (horizontal && vertical) // the larger relative change leads
            widthLeads = int64_t(std::abs(w - w0)) * h0 >= int64_t(std::abs(h - h0)) * w0;
        if (widthLeads)
            h = ProportionalHeight(original, w);
        else
            w = ProportionalWidth(original, h);
        if (horizontal && vertical) {
            // The opposite corner stays.
            if (HoldsLeft(handle)) l = start.left() + w0 - w;
            if (HoldsTop(handle)) t = start.top() + h0 - h;
        } else if (horizontal) {
            // The height follows about the middle of the start frame. Rounding down moves the top
            // the same way for growth and shrinkage: a difference of 3 gives 1, one of -3 gives
            // -2.
            t = start.top() + FloorDiv(h0 - h, 2);
            if (HoldsLeft(handle)) l = start.left() + w0 - w;
        } else {
            l = start.left() + FloorDiv(w0 - w, 2);
            if (HoldsTop(handle)) t = start.top() + h0 - h;
        }
    } else {
        // This changes l only when the size limit cut the width: with l = 0 and r = 5000, w is
        // 4096 and l becomes 904, so the right edge stays where it was.
        if (HoldsLeft(handle)) l = r - w;
        if (HoldsTop(handle)) t = b - h;
    }
    return QRect(l, t, w, h);
}
