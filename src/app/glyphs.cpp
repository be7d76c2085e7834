/*
 * Draws small button pictures with painter calls and wraps them as icons. MakeGlyph supplies a
 * transparent pixmap and a fresh painter; DrawGlyph sets a thin dark pen and no fill, which the
 * case for the requested glyph then overrides. Coordinates are pixels of the GlyphSize square and
 * nothing scales them, so a changed size needs changed shapes.
 */
#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(0x10, 0x10, 0x10);
const QColor Paint(0x10, 0x40, 0xD0);

// Pen, brush and smoothing changes stay set on the painter afterwards, so a second glyph needs a
// new painter.
void DrawGlyph(QPainter& p, Glyph glyph) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Arrow: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(5, 16), QPointF(8.5, 12.5), QPointF(11, 17.5),
                                 QPointF(13, 16.5), QPointF(10.5, 11.5), QPointF(15, 11.5)}));
        break;
    }
    case Glyph::Selection:
        p.setPen(QPen(Ink, 1, Qt::DashLine));
        // The outline adds one pixel to the size: 12 from 3 covers pixels 3 to 15. Without
        // smoothing the dashes stay sharp.
        p.drawRect(3, 3, 12, 12);
        break;
    case Glyph::Pen: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xF0, 0xC0, 0x30));
        p.drawPolygon(
            QPolygonF({QPointF(3, 16), QPointF(4, 12), QPointF(13, 3), QPointF(16, 6), QPointF(7, 15)}));
        // Cuts the tip at (3, 16) off from the shaft.
        p.drawLine(QPointF(4, 12), QPointF(7, 15));
        break;
    }
    case Glyph::PickColor: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE0, 0xE8, 0xF0));
        p.drawPolygon(
            QPolygonF({QPointF(3, 16), QPointF(4, 13), QPointF(11, 6), QPointF(13, 8), QPointF(6, 15)}));
        p.setBrush(Ink);
        // Centre and radii: the bulb spans 11 to 17 across and 2 to 8 down, covering the tube's
        // upper end.
        p.drawEllipse(QPointF(14, 5), 3, 3);
        break;
    }
    case Glyph::Line:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ink, 1.5));
        p.drawLine(QPointF(3, 15), QPointF(15, 3));
        break;
    case Glyph::Floodfill: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(9, 2), QPointF(16, 9), QPointF(10, 15), QPointF(3, 8)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Paint);
        // Reuses three corners of the white shape, so the paint's surface runs from (3, 8) to (16,
        // 9).
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(16, 9), QPointF(10, 15)}));
        p.drawRect(QRectF(2, 9, 1.5, 7));
        break;
    }
    case Glyph::HollowRect:
        p.drawRect(3, 4, 12, 10);
        break;
    case Glyph::FilledRect:
        p.setBrush(Paint);
        p.drawRect(3, 4, 12, 10);
        break;
    case Glyph::HollowEllipse:
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel edges centre the one-pixel pen on whole pixels, which keeps the smoothed
        // curve crisp at its extremes.
        p.drawEllipse(QRectF(2.5, 4.5, 13, 10));
        break;
    case Glyph::FilledEllipse:
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Paint);
        p.drawEllipse(QRectF(2.5, 4.5, 13, 10));
        break;
    case Glyph::Text: {
        // A bold serif capital A as a shape: drawn without a font, so the
        // start loads no font for a tool that is not in use yet.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        QPainterPath a;
        // A point in the inner triangle lies within both outlines, an even count, so the hole
        // stays transparent.
        a.setFillRule(Qt::OddEvenFill);
        a.addPolygon(QPolygonF({QPointF(8.2, 2.5), QPointF(10.8, 2.5), QPointF(15.2, 15), QPointF(16.5, 15),
                                QPointF(16.5, 16.5), QPointF(11, 16.5), QPointF(11, 15), QPointF(12.2, 15),
                                QPointF(11.4, 12.3), QPointF(7.6, 12.3), QPointF(6.8, 15), QPointF(8, 15),
                                QPointF(8, 16.5), QPointF(2.5, 16.5), QPointF(2.5, 15), QPointF(3.8, 15)}));
        a.closeSubpath();
        a.addPolygon(QPolygonF({QPointF(9.5, 5.6), QPointF(10.9, 10.5), QPointF(8.1, 10.5)}));
        a.closeSubpath();
        p.drawPath(a);
        break;
    }
    case Glyph::FileOpen: {
        p.setBrush(QColor(0xF0, 0xD0, 0x60));
        p.drawPolygon(QPolygon(
            {QPoint(2, 5), QPoint(7, 5), QPoint(8, 7), QPoint(15, 7), QPoint(15, 15), QPoint(2, 15)}));
        p.setBrush(QColor(0xF8, 0xE4, 0x90));
        p.drawPolygon(QPolygon({QPoint(4, 9), QPoint(17, 9), QPoint(15, 15), QPoint(2, 15)}));
        break;
    }
    case Glyph::Exit: {
        p.setBrush(QColor(0x90, 0x60, 0x30));
        p.drawRect(3, 2, 8, 14);
        p.setBrush(Ink);
        // With its outline this fills two by two pixels.
        p.drawRect(9, 9, 1, 1);
        // Smoothing starts only here, so the door keeps hard edges while the arrow's slanted
        // strokes are softened.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2));
        p.drawLine(QPointF(11, 9), QPointF(17, 9));
        p.drawLine(QPointF(14.5, 6.5), QPointF(17, 9));
        p.drawLine(QPointF(14.5, 11.5), QPointF(17, 9));
        break;
    }
    }
}

} // namespace

QIcon MakeGlyph(Glyph glyph) {
    QPixmap pixmap(GlyphSize, GlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    DrawGlyph(p, glyph);
    // The painter must release the pixmap before the icon copies it.
    p.end();
    return QIcon(pixmap);
}
