// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/color_well.h"

#include "image/game_palette.h"

#include <QPainter>

// Paints the widget in one palette colour, looked up anew each time.
ColorWell::ColorWell(std::function<uint8_t()> index, QWidget* parent)
    : QWidget(parent), index(std::move(index)) {}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(GameColor(index())));
    // Ends painting first, so the hook runs with no painter active on the widget.
    p.end();
    if (onPaint) onPaint();
}
