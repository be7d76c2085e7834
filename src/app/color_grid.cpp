// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/color_grid.h"

#include "document/model/picture_view.h"
#include "document/pointer_position.h"

#include <QMouseEvent>
#include <QPainter>

// Shows a clickable palette of fixed colours and keeps one entry as foreground and one as
// background. A mouse press is turned into a cell index by IndexAt, and the button picks the
// setter, which stores the index, schedules a repaint and emits Changed. Painting and hit testing
// both take their geometry from CellRect, so a click lands on the cell that is drawn there.
int ColorGridIndexOf(QRgb color) {
    for (size_t i = 0; i < ColorGridColors.size(); ++i)
        if ((ColorGridColors[i] & 0xFFFFFFu) == (color & 0xFFFFFFu)) return int(i);
    return -1;
}

ColorGrid::ColorGrid(QWidget* parent) : QWidget(parent) {}

void ColorGrid::SetForegroundIndex(int index) {
    // Choosing the current entry again also returns here, so Changed is emitted only for a real
    // change and a handler may pass the same index back without looping.
    if (index < 0 || index >= int(ColorGridColors.size()) || index == foreground) return;
    foreground = index;
    update();
    emit Changed();
}

void ColorGrid::SetBackgroundIndex(int index) {
    if (index < 0 || index >= int(ColorGridColors.size()) || index == background) return;
    background = index;
    update();
    emit Changed();
}

QRect ColorGrid::CellRect(int index) const {
    const int col = index % Columns;
    const int row = index / Columns;
    // Cells share the widget evenly; the last column and row take the rest.
    const int x0 = width() * col / Columns;
    // The right edge uses the same formula as the next cell's left edge, so rounding leaves no gap
    // or overlap: at width 10 the edges are 0, 2, 5, 7 and 10.
    const int x1 = width() * (col + 1) / Columns;
    const int y0 = height() * row / Rows;
    const int y1 = height() * (row + 1) / Rows;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

int ColorGrid::IndexAt(QPoint pos) const {
    for (int i = 0; i < int(ColorGridColors.size()); ++i)
        if (CellRect(i).contains(pos)) return i;
    return -1;
}

void ColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont marks = font();
    // Half the cell height, held between 8 and 11 pixels: a 40-pixel cell gives 11, a 12-pixel
    // cell 8.
    marks.setPixelSize(std::max(8, std::min(CellRect(0).height() / 2, 11)));
    p.setFont(marks);
    for (int i = 0; i < int(ColorGridColors.size()); ++i) {
        const QRect cell = CellRect(i);
        const QColor color = QColor::fromRgb(ColorGridColors[size_t(i)]);
        p.fillRect(cell, color);
        // A sunken edge around each cell keeps neighbours of similar colour apart.
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topLeft(), cell.bottomLeft());
        p.setPen(QColor(0xFF, 0xFF, 0xFF));
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.drawLine(cell.topRight(), cell.bottomRight());

        const bool fg = i == foreground;
        const bool bg = i == background;
        if (!fg && !bg) continue;
        const QString mark = fg && bg ? QStringLiteral("FB")
                             : fg     ? QStringLiteral("FG")
                                      : QStringLiteral("BG");
        const int lightness = qGray(ColorGridColors[size_t(i)]);
        // Keeps the mark readable on its own cell: pure green has grey value 127 and gets white
        // text, mid grey has 128 and gets black.
        p.setPen(lightness < 128 ? Qt::white : Qt::black);
        p.drawText(cell, Qt::AlignCenter, mark);
    }
}

void ColorGrid::mousePressEvent(QMouseEvent* event) {
    const int index = IndexAt(PointerPixel(PointerPosition(this, *event)));
    if (index < 0) return;
    if (event->button() == Qt::LeftButton)
        SetForegroundIndex(index);
    else if (event->button() == Qt::RightButton)
        SetBackgroundIndex(index);
}
