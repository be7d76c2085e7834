// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/scroll_box.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A scroll bar that turns its actions into scroll request codes for its box.
class ScrollBarEx final : public QScrollBar {
public:
    ScrollBarEx(Qt::Orientation orientation, ScrollBox* owner) : QScrollBar(orientation), box(owner) {
        // Qt emits sliderMoved before the value changes, and only while the thumb is held.
        connect(this, &QAbstractSlider::sliderMoved, this, [this](int) {
            if (box) box->Report(scThumbTrack, Horizontal(), /*now=*/true);
        });
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
    }

    // The box is going away; its bars outlive it for a moment.
    void Detach() { box = nullptr; }

protected:
    bool event(QEvent* e) override {
        if (!box) return QScrollBar::event(e);
        box->BeginDispatch();
        const bool handled = QScrollBar::event(e);
        // Checked again because Detach may have cleared it during the event.
        if (box) box->EndDispatch();
        return handled;
    }

    void mousePressEvent(QMouseEvent* e) override {
        QScrollBar::mousePressEvent(e);
        if (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton) interacting = true;
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        // Read first, because the base class lets go of the thumb.
        const bool dragged = isSliderDown();
        // Without tracking, letting go of the thumb makes Qt trigger a SliderMove when the slider
        // is no longer down. The flag keeps OnAction from counting that as a line step.
        releasing = true;
        QScrollBar::mouseReleaseEvent(e);
        releasing = false;
        if (!box) return;
        if (dragged) box->Report(scThumbPosition, Horizontal());
        // With two buttons down the scroll ends when the last one is released. The end code
        // follows the thumb position in the queue.
        if (interacting && e->buttons() == Qt::NoButton) {
            interacting = false;
            box->Report(scEndScroll, Horizontal());
        }
    }

private:
    ScrollBox* box;
    bool interacting = false; // a press started a scroll; its release ends it
    bool releasing = false;

    bool Horizontal() const { return orientation() == Qt::Horizontal; }

    void OnAction(int action) {
        if (!box) return;
        switch (action) {
        case SliderSingleStepAdd:
            box->Report(scLineDown, Horizontal());
            break;
        case SliderSingleStepSub:
            box->Report(scLineUp, Horizontal());
            break;
        case SliderPageStepAdd:
            box->Report(scPageDown, Horizontal());
            break;
        case SliderPageStepSub:
            box->Report(scPageUp, Horizontal());
            break;
        case SliderToMinimum:
            box->Report(scTop, Horizontal());
            break;
        case SliderToMaximum:
            box->Report(scBottom, Horizontal());
            break;
        case SliderMove:
            // A drag is reported by its thumb-tracking moves and its release;
            // any other move (the wheel) counts as line steps.
            if (isSliderDown() || releasing) break;
            // At this moment sliderPosition is already the new place and value still the old one,
            // so comparing them gives the direction. From 100 to 97 is one scLineUp, however far
            // the move went.
            if (sliderPosition() < value())
                box->Report(scLineUp, Horizontal());
            else if (sliderPosition() > value())
                box->Report(scLineDown, Horizontal());
            break;
        default:
            break;
        }
    }
};

} // namespace

ScrollBox::ScrollBox(QWidget* parent) : QScrollArea(parent) {
    // The scroll area takes ownership of the bars. They must be in place before
    // SetSmoothScrolling, which sets tracking on them.
    setHorizontalScrollBar(new ScrollBarEx(Qt::Horizontal, this));
    setVerticalScrollBar(new ScrollBarEx(Qt::Vertical, this));
    // Lets onMouseMove hear moves made with no button held.
    viewport()->setMouseTracking(true);
    SetSmoothScrolling(true);
}

ScrollBox::~ScrollBox() {
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        if (auto* ours = dynamic_cast<ScrollBarEx*>(bar)) ours->Detach();
}

void ScrollBox::SetSmoothScrolling(bool smooth) {
    smoothScrolling = smooth;
    // With tracking the view follows the thumb while it is dragged; without,
    // it moves when the thumb is released.
    horizontalScrollBar()->setTracking(smooth);
    verticalScrollBar()->setTracking(smooth);
}

void ScrollBox::EndDispatch() {
    // Events nest: a bar's event inside the box's own brings the depth to 2, and only the return
    // to 0 delivers.
    if (--dispatchDepth > 0 || pending.empty()) return;
    std::vector<Pending> due;
    // Emptied before the handlers run, since a handler may cause new reports, and adding to the
    // vector being walked would invalidate the loop.
    due.swap(pending);
    for (const Pending& p : due)
        Notify(p.Code, p.Horz);
}

void ScrollBox::Report(uint16_t code, bool horz, bool now) {
    // An urgent report overtakes those still queued. Outside any event there is nothing to wait
    // for, so the code goes out directly.
    if (now || dispatchDepth == 0)
        Notify(code, horz);
    else
        pending.push_back({code, horz});
}

void ScrollBox::Notify(uint16_t code, bool horz) {
    if (onScroll) onScroll(this, code, horz);
}

bool ScrollBox::event(QEvent* e) {
    // Keyboard scrolling of the box acts on its bars from here.
    BeginDispatch();
    const bool handled = QScrollArea::event(e);
    EndDispatch();
    return handled;
}

void ScrollBox::mousePressEvent(QMouseEvent* e) {
    // The handler runs before the base class, here and for moves and releases.
    if (onMouseDown) onMouseDown(this, e);
    QScrollArea::mousePressEvent(e);
}

void ScrollBox::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove) onMouseMove(this, e);
    QScrollArea::mouseMoveEvent(e);
}

void ScrollBox::mouseReleaseEvent(QMouseEvent* e) {
    if (onMouseUp) onMouseUp(this, e);
    QScrollArea::mouseReleaseEvent(e);
}

void ScrollBox::wheelEvent(QWheelEvent* e) {
    if (!onWheel) {
        QScrollArea::wheelEvent(e);
        return;
    }
    onWheel(e);
    // Accepted so that the wheel does not go on to the parent widget as well.
    e->accept();
}
