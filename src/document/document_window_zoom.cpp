// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/document_window.h"

// The document window's zoom: the five levels, the wheel, the refit.

#include "document/scroll_box.h"

#include <QApplication>
#include <QMdiArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// Zoom -------------------------------------------------------------------------------------

void DocumentWindow::ZoomIn() {
    if (CanZoomIn()) ZoomTo(zoomFactor + 2);
}

void DocumentWindow::ZoomOut() {
    if (CanZoomOut()) ZoomTo(zoomFactor - 2);
}

void DocumentWindow::ZoomTo(int factor) {
    zoomFactor = std::clamp(factor / 2 * 2, 0, 8);
    emit commandStateChanged();
    ApplyZoom();
}

// The wheel ------------------------------------------------------------------------------

namespace {

// One notch of a wheel (angleDelta's unit is an eighth of a degree).
constexpr int WheelNotch = 120;
// The pixels of one scroll line of the wheel.
constexpr int WheelLinePixels = 20;

} // namespace

void DocumentWindow::WheelTurned(Qt::KeyboardModifiers modifiers, QPoint angleDelta, QPoint pixelDelta,
                                 QPointF pos) {
    if (modifiers & Qt::ControlModifier) {
        wheelScrollRest = {};
        // Only a full notch zooms; a touchpad's small steps add up to one.
        const int angle = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
        if ((angle > 0) != (wheelZoomAngle > 0)) wheelZoomAngle = 0;
        wheelZoomAngle += angle;
        while (wheelZoomAngle >= WheelNotch) {
            wheelZoomAngle -= WheelNotch;
            ZoomAround(+1, pos);
        }
        while (wheelZoomAngle <= -WheelNotch) {
            wheelZoomAngle += WheelNotch;
            ZoomAround(-1, pos);
        }
        return;
    }
    wheelZoomAngle = 0;
    // A touchpad says how far to move in pixels; a wheel turns in notches of
    // a few lines each (or in parts of one on a fine wheel).
    QPointF move = !pixelDelta.isNull()
                       ? QPointF(pixelDelta)
                       : QPointF(angleDelta) * double(QApplication::wheelScrollLines() * WheelLinePixels) /
                             double(WheelNotch);
    if (modifiers & Qt::ShiftModifier) move = QPointF(move.x() != 0 ? move.x() : move.y(), 0);
    // Turning the wheel away from you shows what is above: the picture moves down.
    wheelScrollRest -= move;
    const QPoint whole(int(std::trunc(wheelScrollRest.x())), int(std::trunc(wheelScrollRest.y())));
    wheelScrollRest -= QPointF(whole);
    if (!whole.isNull()) ScrollViewsBy(whole);
}

void DocumentWindow::ZoomAround(int step, QPointF pos) {
    if (step > 0 ? !CanZoomIn() : !CanZoomOut()) return;
    // Zooming is a command on this window, as a click on its buttons would be.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    QWidget* frame = window();
    const QPointF pointer = paintBox->mapTo(frame, pos);
    const QPointF imagePoint = pos / double(std::max(zoomFactor, 1));
    if (step > 0)
        ZoomIn();
    else
        ZoomOut();
    // How far the image point has moved from under the pointer, measured
    // anew after each correction: moving one view may move the others.
    auto drift = [&] {
        const QPointF off = paintBox->mapTo(frame, imagePoint * double(std::max(zoomFactor, 1))) - pointer;
        return QPoint(int(std::lround(off.x())), int(std::lround(off.y())));
    };
    ScrollBarsBy(scrollView->horizontalScrollBar(), scrollView->verticalScrollBar(), drift());
    if (!isMaximized()) {
        // A window as large as its picture has nothing of its own to scroll:
        // it grows around the pointer, and the frame scrolls when the window
        // would have to leave it. Zooming out undoes it the other way round.
        QMdiArea* area = mdiArea();
        auto scrollFrame = [&] {
            if (area) ScrollBarsBy(area->horizontalScrollBar(), area->verticalScrollBar(), drift());
        };
        if (step > 0) {
            MoveWindowBy(drift());
            scrollFrame();
        } else {
            scrollFrame();
            MoveWindowBy(drift());
        }
    }
    // The pointer has not moved, but the picture under it may have.
    ShowPosition(paintBox, MapToImage(PointerPixel(paintBox->mapFrom(frame, pointer))));
}

QPoint DocumentWindow::ScrollBarsBy(QScrollBar* horizontal, QScrollBar* vertical, QPoint delta) {
    auto scroll = [](QScrollBar* bar, int rest) {
        if (rest == 0) return 0;
        const int before = bar->value();
        bar->setValue(before + rest);
        return rest - (bar->value() - before);
    };
    return {scroll(horizontal, delta.x()), scroll(vertical, delta.y())};
}

void DocumentWindow::MoveWindowBy(QPoint delta) {
    if (!mdiArea() || delta.isNull()) return;
    // Up and left no further than the frame's top-left corner, where the
    // title bar would leave the frame; down and right as far as needed.
    auto limit = [](int rest, int at) { return rest > 0 ? std::min(rest, std::max(0, at)) : rest; };
    move(pos() - QPoint(limit(delta.x(), x()), limit(delta.y(), y())));
}

void DocumentWindow::ScrollViewsBy(QPoint delta) {
    // A window as large as its picture lets the frame scroll it.
    delta = ScrollBarsBy(scrollView->horizontalScrollBar(), scrollView->verticalScrollBar(), delta);
    if (QMdiArea* area = mdiArea())
        ScrollBarsBy(area->horizontalScrollBar(), area->verticalScrollBar(), delta);
}

void DocumentWindow::ApplyZoom() {
    QScrollBar* hbar = scrollView->horizontalScrollBar();
    QScrollBar* vbar = scrollView->verticalScrollBar();
    // The point at the middle of the window, as a fraction of the extent.
    const int rangeH = paintBox->width(), rangeV = paintBox->height();
    const double fh = rangeH > 0 ? double(width() / 2 + hbar->value()) / rangeH : 0.0;
    const double fv = rangeV > 0 ? double(height() / 2 + vbar->value()) / rangeV : 0.0;

    FitToPicture();
    paintBox->update();

    hbar->setValue(int(std::trunc(paintBox->width() * fh)) - width() / 2);
    vbar->setValue(int(std::trunc(paintBox->height() * fv)) - height() / 2);
    // The image point under the pointer is another one now, though the
    // pointer did not move: the floating piece goes on from where it is.
    gesture.AnchorAtNextPointer();
    UpdateSizePanel();
}

void DocumentWindow::UpdateSizePanel() {
    static const char* const zoomTexts[] = {"100%", "200%", "300%", "400%", "500%"};
    const QSize size = document.Size();
    QString text = QStringLiteral("Image : %1 x %2").arg(size.width()).arg(size.height());
    if (document.MaskOn()) text += QStringLiteral(" Car File ");
    text += QLatin1Char(' ') + QLatin1String(zoomTexts[std::clamp(zoomFactor / 2, 0, 4)]);
    host->SetPanelText(StatusPanel::Size, text);
}
