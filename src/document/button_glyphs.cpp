// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/button_glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paints the button bar's icons on a 16 by 16 transparent image, one per glyph value. ButtonGlyph
// sets up the image and painter, and Draw picks the shapes, sharing helpers for pages, windows and
// the magnifier. Coordinates are fixed pixels of that grid, so another size would mean redrawing
// the shapes. Later shapes cover earlier ones, so the order of the calls matters.
constexpr int GlyphSize = 16;

const QColor Ink(0x20, 0x20, 0x20);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor Title(0x1F, 0x4E, 0xA8);

void DrawPage(QPainter& p, const QRect& r) {
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // The lines keep clear of the outline: for QRect(1, 1, 8, 10) bottom() is 10, so they lie at y
    // = 4, 6 and 8.
    for (int y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(r.left() + 2, y, r.right() - 2, y);
}

void DrawWindow(QPainter& p, const QRect& r) {
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(r);
    // drawRect's outline reaches one pixel past the rectangle's width, so a fill of width - 1 from
    // left + 1 just fills the inside: for width 9 the outline is at x = 0 and 9, the bar at 1 to
    // 8.
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, 2), Title);
}

void DrawMagnifier(QPainter& p, bool plus) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x70, 0x50, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle goes first so that the lens covers its inner end.
    p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(0xD8, 0xEC, 0xFF));
    p.drawEllipse(QPointF(6.5, 6.5), 5.0, 5.0);
    // Smoothing ends here to keep the bars crisp; each bar is two adjacent lines, two pixels
    // thick.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Ink, 1));
    p.drawLine(4, 6, 9, 6);
    p.drawLine(4, 7, 9, 7);
    if (plus) {
        p.drawLine(6, 4, 6, 9);
        p.drawLine(7, 4, 7, 9);
    }
}

void Draw(QPainter& p, BarGlyph glyph) {
    switch (glyph) {
    case BarGlyph::Save:
        p.setPen(Ink);
        p.setBrush(QColor(0x2A, 0x4F, 0x9A));
        p.drawRect(1, 1, 13, 13);
        p.fillRect(QRect(4, 2, 7, 4), QColor(0xC8, 0xC8, 0xC8));
        p.fillRect(QRect(8, 3, 2, 2), QColor(0x2A, 0x4F, 0x9A));
        p.fillRect(QRect(3, 8, 9, 6), Paper);
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawLine(4, 10, 10, 10);
        p.drawLine(4, 12, 10, 12);
        break;
    case BarGlyph::Cut:
        // Smoothing stays on after this case, which touches no other glyph since each gets its own
        // painter.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
        p.drawLine(QPointF(4.5, 1.0), QPointF(10.0, 10.0));
        p.drawLine(QPointF(11.5, 1.0), QPointF(6.0, 10.0));
        p.setPen(QPen(QColor(0xB0, 0x10, 0x10), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.0), 2.6, 2.6);
        p.drawEllipse(QPointF(11.5, 12.0), 2.6, 2.6);
        break;
    case BarGlyph::Copy:
        DrawPage(p, QRect(1, 1, 8, 10));
        DrawPage(p, QRect(6, 5, 8, 10));
        break;
    case BarGlyph::Paste:
        p.setPen(Ink);
        p.setBrush(QColor(0xA8, 0x78, 0x38));
        p.drawRect(1, 2, 11, 13);
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRect(4, 0, 5, 3);
        DrawPage(p, QRect(6, 6, 8, 9));
        break;
    case BarGlyph::ZoomIn:
        DrawMagnifier(p, true);
        break;
    case BarGlyph::ZoomOut:
        DrawMagnifier(p, false);
        break;
    case BarGlyph::Cascade:
        DrawWindow(p, QRect(0, 0, 9, 8));
        DrawWindow(p, QRect(3, 3, 9, 8));
        // The last window's outline ends at 6 + 9 = 15, the image's last column, so a larger step
        // would cut it off.
        DrawWindow(p, QRect(6, 6, 9, 8));
        break;
    case BarGlyph::TileSideBySide:
        DrawWindow(p, QRect(0, 1, 7, 13));
        // The outlines take columns 0 to 7 and 8 to 15, touching without overlap.
        DrawWindow(p, QRect(8, 1, 7, 13));
        break;
    case BarGlyph::TileStacked:
        DrawWindow(p, QRect(1, 0, 13, 7));
        DrawWindow(p, QRect(1, 8, 13, 7));
        break;
    }
}

} // namespace

QIcon ButtonGlyph(BarGlyph glyph) {
    QImage image(GlyphSize, GlyphSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is converted below.
        QPainter p(&image);
        Draw(p, glyph);
    }
    return QIcon(QPixmap::fromImage(image));
}
