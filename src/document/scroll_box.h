// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The scroll box that holds a document window's paint box. It scrolls the
// view while a scroll thumb is dragged (SmoothScrolling) and reports every
// scroll request through OnScroll with the classic scroll request codes.
// Mouse presses, moves and releases on its client area (beside the held
// widget) are handed to OnMouseDown/OnMouseMove/OnMouseUp, and the wheel
// there to OnWheel when that is set (instead of scrolling the box).

#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <vector>

class QMouseEvent;
class QScrollBar;
class QWheelEvent;

// Scroll request codes as the scroll messages carry them.
enum ScrollCode : uint16_t {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scThumbPosition = 4,
    scThumbTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
};

class ScrollBox : public QScrollArea {
    Q_OBJECT
public:
    using ScrollNotifyHandler = std::function<void(QObject* sender, uint16_t code, bool horz)>;
    using MouseHandler = std::function<void(QObject* sender, QMouseEvent* event)>;
    // The event's position is in the client area's coordinates.
    using WheelHandler = std::function<void(QWheelEvent* event)>;

    explicit ScrollBox(QWidget* parent = nullptr);
    ~ScrollBox() override;

    bool SmoothScrolling() const { return smoothScrolling; }
    void SetSmoothScrolling(bool smooth);

    // Who hears of the scroll requests and of the mouse on the client area.
    void SetOnScroll(ScrollNotifyHandler handler) { onScroll = std::move(handler); }
    void SetOnMouseDown(MouseHandler handler) { onMouseDown = std::move(handler); }
    void SetOnMouseMove(MouseHandler handler) { onMouseMove = std::move(handler); }
    void SetOnMouseUp(MouseHandler handler) { onMouseUp = std::move(handler); }
    void SetOnWheel(WheelHandler handler) { onWheel = std::move(handler); }

    // Used by the box's scroll bars. A report made while an event is being
    // handled is held back until that event is done, so that OnScroll sees
    // the view already moved; `now` reports at once (thumb tracking, which
    // is reported before the view follows the thumb).
    void BeginDispatch() { ++dispatchDepth; }
    void EndDispatch();
    void Report(uint16_t code, bool horz, bool now = false);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct Pending {
        uint16_t Code;
        bool Horz;
    };
    ScrollNotifyHandler onScroll;
    MouseHandler onMouseDown;
    MouseHandler onMouseMove;
    MouseHandler onMouseUp;
    WheelHandler onWheel;
    bool smoothScrolling = true;
    int dispatchDepth = 0;
    std::vector<Pending> pending;
    void Notify(uint16_t code, bool horz);
};
