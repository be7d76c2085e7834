// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/glyphs.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Paints button pictures in code: MakeGlyph clears a square pixmap to transparent, has DrawGlyph
// paint on it in pixel coordinates, and wraps it as an icon.
const QColor Ink(0x10, 0x10, 0x10);

void DrawGlyph(QPainter& p, Glyph glyph) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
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
        // The one-pixel outline adds a pixel each way, so this covers 2 by 2 pixels, 9 to 10.
        p.drawRect(9, 9, 1, 1);
        // Switched on after the rectangles, which keep hard pixel edges; the slanted strokes below
        // need the smoothing.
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
    p.end();
    return QIcon(pixmap);
}
