// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);

QImage SilverCanvas() {
    QImage image(PictureWidth, PictureHeight, QImage::Format_ARGB32);
    image.fill(Silver);
    return image;
}

} // namespace

QPixmap CarPicture() {
    QImage image = SilverCanvas();
    {
        QPainter p(&image);
        // Drawn without antialiasing so that the background stays exactly
        // silver and can be keyed out below.
        p.setPen(Qt::NoPen);
        // Body: a low wedge with a cockpit bump and a rear wing.
        QPainterPath body;
        body.moveTo(2, 22);
        body.lineTo(10, 17);
        body.lineTo(28, 15);
        body.lineTo(34, 9);
        body.lineTo(44, 9);
        body.lineTo(48, 15);
        body.lineTo(62, 15);
        body.lineTo(63, 7);
        body.lineTo(71, 7);
        body.lineTo(71, 11);
        body.lineTo(67, 11);
        body.lineTo(68, 24);
        body.lineTo(2, 25);
        body.closeSubpath();
        p.setBrush(QColor(0xC8, 0x10, 0x10));
        p.drawPath(body);
        // Cockpit opening and a white stripe with a number disc.
        p.setBrush(QColor(0x20, 0x20, 0x30));
        p.drawPolygon(QPolygon({QPoint(35, 11), QPoint(43, 11), QPoint(45, 15), QPoint(33, 15)}));
        p.setBrush(Qt::white);
        p.drawRect(6, 19, 58, 2);
        p.drawEllipse(QPoint(22, 19), 4, 3);
        // Wheels with grey hubs.
        for (int cx : {14, 56}) {
            p.setBrush(QColor(0x10, 0x10, 0x10));
            p.drawEllipse(QPoint(cx, 25), 6, 6);
            p.setBrush(QColor(0x90, 0x90, 0x90));
            p.drawEllipse(QPoint(cx, 25), 2, 2);
        }
    }
    // The transparent colour of this picture is silver.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (Silver.rgb() & 0xFFFFFF)) image.setPixel(x, y, 0);
    return QPixmap::fromImage(image);
}

QPixmap BrushPicture() {
    QImage image = SilverCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke of paint under the brush.
    QPainterPath stroke;
    stroke.moveTo(2, 27);
    stroke.cubicTo(14, 21, 22, 31, 34, 25);
    p.setPen(QPen(QColor(0x10, 0x40, 0xD0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stroke);
    // Handle, ferrule and bristles, lying from the upper right to the lower left.
    p.translate(40, 16);
    p.rotate(-20);
    p.setPen(QPen(QColor(0x40, 0x20, 0x08), 1));
    p.setBrush(QColor(0xB0, 0x60, 0x20));
    p.drawRoundedRect(QRectF(4, -3, 30, 6), 3, 3);
    p.setBrush(QColor(0xE0, 0xE0, 0xE8));
    p.setPen(QPen(QColor(0x50, 0x50, 0x58), 1));
    p.drawRect(QRectF(-4, -4, 8, 8));
    QPainterPath bristles;
    bristles.moveTo(-4, -4);
    bristles.cubicTo(-10, -4, -14, -1, -16, 2);
    bristles.lineTo(-4, 4);
    bristles.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x40, 0xD0));
    p.drawPath(bristles);
    p.end();
    return QPixmap::fromImage(image);
}

ShadowLabel::ShadowLabel(const QString& text, QWidget* parent) : QWidget(parent), text(text) {}

void ShadowLabel::SetShadow(const QColor& color, int width) {
    shadowColor = color;
    shadowWidth = width;
    update();
}

void ShadowLabel::SetTextColor(const QColor& color) {
    textColor = color;
    update();
}

QSize ShadowLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text) + shadowWidth, fm.height() + shadowWidth};
}

void ShadowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QRect r = rect().adjusted(0, 0, -shadowWidth, -shadowWidth);
    p.setPen(shadowColor);
    p.drawText(r.translated(shadowWidth, shadowWidth), Qt::AlignCenter, text);
    p.setPen(textColor);
    p.drawText(r, Qt::AlignCenter, text);
}

QFont TitleFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(27);
    font.setBold(true);
    return font;
}
