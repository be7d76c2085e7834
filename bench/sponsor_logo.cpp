// SPDX-License-Identifier: GPL-3.0-or-later

#include "sponsor_logo.h"

#include <QPainter>
#include <QPainterPath>

namespace bench {

// Draws the badge at its base size in layers, shadow first and ring last, and scales the finished
// picture when another size is asked for, without keeping its proportions.
QImage SponsorLogo(int width, int height) {
    QImage logo(LogoWidth, LogoHeight, QImage::Format_ARGB32);
    logo.fill(0x00000000);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Six faint shapes overlap, from 184 x 64 at (7, 9) to 189 x 69 at (4.5, 6.5). The middle gets
    // all six layers, the rim only the last.
    for (int i = 6; i > 0; --i) { // the shadow, softer outwards
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(QRectF(4 + i * 0.5, 6 + i * 0.5, 190 - i, 70 - i), 24, 24);
    }
    painter.setBrush(QColor(215, 25, 32));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 188, 68), 22, 22);
    QPainterPath stripe;
    stripe.moveTo(40, 70);
    stripe.lineTo(70, 2.5);
    stripe.lineTo(95, 2.5);
    stripe.lineTo(65, 70);
    stripe.closeSubpath();
    painter.setBrush(QColor(250, 205, 20, 230));
    painter.drawPath(stripe);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 235), 5.5));
    painter.drawEllipse(QRectF(110, 12, 66, 48));
    painter.end();
    if (width == LogoWidth && height == LogoHeight) return logo;
    return logo.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace bench
