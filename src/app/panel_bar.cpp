// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/panel_bar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <algorithm>

namespace {

// The Fusion style's edge lines.
const QColor LightLine(255, 255, 255, 90);
const QColor DarkLine(0, 0, 0, 60);

} // namespace

PanelBar::PanelBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    setMovable(false);
    setFloatable(false);
}

bool PanelBar::DrawsItsOwnBackground() const {
    if (isWindow() || isMovable() || !qobject_cast<const QMainWindow*>(parentWidget())) return false;
    if (style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return false;
    // Shown as the drop-down of a bar that is too short for its panel.
    const auto* extension = findChild<const QAbstractButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (extension && extension->isChecked()) return false;
    QStyleOptionToolBar option;
    initStyleOption(&option);
    return (option.toolBarArea == Qt::TopToolBarArea || option.toolBarArea == Qt::RightToolBarArea) &&
           option.positionOfLine == QStyleOptionToolBar::OnlyOne &&
           option.positionWithinLine == QStyleOptionToolBar::OnlyOne;
}

void PanelBar::paintEvent(QPaintEvent* event) {
    if (!DrawsItsOwnBackground()) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = rect();
    const QColor window = palette().window().color();
    if (orientation() == Qt::Horizontal) {
        // At the top: the gradient downwards, a light line at the top, and
        // a dark line over a light one at the bottom.
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, window.lighter(104));
        gradient.setColorAt(1, window);
        p.fillRect(r, gradient);
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), LightLine);
        p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 1), DarkLine);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), LightLine);
        return;
    }
    // At the right: the gradient from left to right, with a dark line at the
    // left and a light one beside it, depends on x alone: it is made once as
    // a row and repeated down the bar, a band of rows at a time. The raster
    // engine splits a fill of more rows over its thread pool and waits for
    // the pool's threads to wake; for the bar's few thousand pixels that
    // waiting is all the cost (a millisecond and more on the first picture).
    if (gradientRow.width() != r.width() || gradientRowWindow != window) {
        QImage row(r.width(), 1, QImage::Format_ARGB32_Premultiplied);
        QLinearGradient gradient(r.left(), r.center().y(), r.right(), r.center().y());
        gradient.setColorAt(0, window.lighter(104));
        gradient.setColorAt(1, window);
        QPainter rowPainter(&row);
        rowPainter.fillRect(QRect(0, 0, r.width(), 1), gradient);
        rowPainter.fillRect(QRect(0, 0, 1, 1), DarkLine);
        rowPainter.fillRect(QRect(1, 0, 1, 1), LightLine);
        rowPainter.end();
        gradientRow = QPixmap::fromImage(row);
        gradientRowWindow = window;
    }
    constexpr int BandRows = 64;
    for (int y = r.top(); y <= r.bottom(); y += BandRows)
        p.drawTiledPixmap(QRect(r.left(), y, r.width(), std::min(BandRows, r.bottom() + 1 - y)), gradientRow);
}

void PanelBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) gradientRow = {};
    QToolBar::changeEvent(event);
}
