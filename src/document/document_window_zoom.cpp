#include "document/document_window.h"

// The document window's zoom: the five levels, the wheel, the refit.

#include "document/scroll_box.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// Zoom -------------------------------------------------------------------------------------

void DocumentWindow::UncheckZoomItems() {
    for (QAction* zoom : {ui.N100Percent, ui.N200Percent, ui.N300Percent, ui.N400Percent, ui.N500Percent})
        zoom->setChecked(false);
}

void DocumentWindow::CheckZoomItem() {
    QAction* items[] = {ui.N100Percent, ui.N200Percent, ui.N300Percent, ui.N400Percent, ui.N500Percent};
    items[std::clamp(zoomFactor / 2, 0, 4)]->setChecked(true);
}

void DocumentWindow::CmZoomInClick() {
    zoomFactor += 2;
    if (zoomFactor >= 8) {
        zoomFactor = 8;
        commands.ZoomIn = false;
    }
    if (zoomFactor > 0) commands.ZoomOut = true;
    UpdateCommandStates();
    ApplyZoom();
}

void DocumentWindow::CmZoomOutClick() {
    zoomFactor -= 2;
    if (zoomFactor <= 0) {
        zoomFactor = 0;
        commands.ZoomOut = false;
    }
    if (zoomFactor < 8) commands.ZoomIn = true;
    UpdateCommandStates();
    ApplyZoom();
}

void DocumentWindow::cmZoomInItemClick() {
    if (commands.ZoomIn) CmZoomInClick();
}

void DocumentWindow::cmZoomOutItemClick() {
    if (commands.ZoomOut) CmZoomOutClick();
}

void DocumentWindow::SetZoom(int factor, bool zoomInEnabled, bool zoomOutEnabled) {
    UncheckZoomItems();
    zoomFactor = factor;
    CheckZoomItem();
    commands.ZoomIn = zoomInEnabled;
    commands.ZoomOut = zoomOutEnabled;
    UpdateCommandStates();
    ApplyZoom();
}

// The wheel ------------------------------------------------------------------------------

namespace {

// One notch of a wheel (angleDelta's unit is an eighth of a degree).
constexpr int WheelNotch = 120;
// The pixels of one scroll line of the wheel.
constexpr int WheelLinePixels = 20;

} // namespace

void DocumentWindow::PaintBoxMouseWheel(Qt::KeyboardModifiers shift, QPoint angleDelta, QPoint pixelDelta,
                                        QPointF pos) {
    if (shift & Qt::ControlModifier) {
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
    if (shift & Qt::ShiftModifier) move = QPointF(move.x() != 0 ? move.x() : move.y(), 0);
    // Turning the wheel away from you shows what is above: the picture moves down.
    wheelScrollRest -= move;
    const QPoint whole(int(std::trunc(wheelScrollRest.x())), int(std::trunc(wheelScrollRest.y())));
    wheelScrollRest -= QPointF(whole);
    if (!whole.isNull()) ScrollViewsBy(whole);
}

void DocumentWindow::ZoomAround(int step, QPointF pos) {
    if (step > 0 ? !commands.ZoomIn : !commands.ZoomOut) return;
    // Zooming is a command on this window, as a click on its buttons would be.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    QWidget* frame = window();
    const QPointF pointer = ui.PaintBox->mapTo(frame, pos);
    const QPointF imagePoint = pos / double(std::max(zoomFactor, 1));
    if (step > 0)
        CmZoomInClick();
    else
        CmZoomOutClick();
    // How far the image point has moved from under the pointer, measured
    // anew after each correction: moving one view may move the others.
    auto drift = [&] {
        const QPointF off = ui.PaintBox->mapTo(frame, imagePoint * double(std::max(zoomFactor, 1))) - pointer;
        return QPoint(int(std::lround(off.x())), int(std::lround(off.y())));
    };
    ScrollBarsBy(ui.ScrollView->horizontalScrollBar(), ui.ScrollView->verticalScrollBar(), drift());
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
    ShowPosition(ui.PaintBox, MapToImage(PointerPixel(ui.PaintBox->mapFrom(frame, pointer))));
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
    delta = ScrollBarsBy(ui.ScrollView->horizontalScrollBar(), ui.ScrollView->verticalScrollBar(), delta);
    if (QMdiArea* area = mdiArea())
        ScrollBarsBy(area->horizontalScrollBar(), area->verticalScrollBar(), delta);
}

void DocumentWindow::N100PercentClick() {
    SetZoom(0, true, false);
}
void DocumentWindow::N200PercentClick() {
    SetZoom(2, true, true);
}
void DocumentWindow::N300PercentClick() {
    SetZoom(4, true, true);
}
void DocumentWindow::N400PercentClick() {
    SetZoom(6, true, true);
}
void DocumentWindow::N500PercentClick() {
    SetZoom(8, false, true);
}

void DocumentWindow::ApplyZoom() {
    UncheckZoomItems();
    QScrollBar* hbar = ui.ScrollView->horizontalScrollBar();
    QScrollBar* vbar = ui.ScrollView->verticalScrollBar();
    // The point at the middle of the window, as a fraction of the extent.
    const int rangeH = ui.PaintBox->width(), rangeV = ui.PaintBox->height();
    const double fh = rangeH > 0 ? double(width() / 2 + hbar->value()) / rangeH : 0.0;
    const double fv = rangeV > 0 ? double(height() / 2 + vbar->value()) / rangeV : 0.0;

    FitToPicture();
    CheckZoomItem();
    ui.PaintBox->update();

    hbar->setValue(int(std::trunc(ui.PaintBox->width() * fh)) - width() / 2);
    vbar->setValue(int(std::trunc(ui.PaintBox->height() * fv)) - height() / 2);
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
