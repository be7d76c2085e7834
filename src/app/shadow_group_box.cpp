// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/shadow_group_box.h"

#include <QPainter>

namespace {
// The box draws itself without the style: first the frame, then a patch of window colour that
// breaks its top line, then the caption over its shadow. CaptionRect measures with the same
// unsmoothed font that paintEvent draws with, so the patch fits the letters.
constexpr int CaptionLeft = 8;
constexpr int CaptionPadding = 2;
constexpr int ShadowOffset = 1;
} // namespace

ShadowGroupBox::ShadowGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setAutoFillBackground(true);
}

QRect ShadowGroupBox::CaptionRect() const {
    QFont crisp = font();
    crisp.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(crisp);
    // Text 40 pixels wide gives 40 + 4 + 1 = 45; paintEvent takes the same margins off again.
    const int w = fm.horizontalAdvance(title()) + 2 * CaptionPadding + ShadowOffset;
    return QRect(CaptionLeft, 0, w, fm.height() + ShadowOffset);
}

void ShadowGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect caption = CaptionRect();

    // An etched frame whose top line runs through the middle of the caption.
    const QRect frame = rect().adjusted(0, caption.height() / 2, -1, -1);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    // White goes one pixel right and down of the gray: in a box 100 wide, gray spans 0 to 98 and
    // white 1 to 99.
    p.drawRect(frame.adjusted(1, 1, 0, 0));

    if (title().isEmpty()) return;
    p.fillRect(caption, palette().window());
    // Crisp letters, so that the shadow stays one clean gray.
    QFont crisp = font();
    crisp.setStyleStrategy(QFont::NoAntialias);
    p.setFont(crisp);
    const QRect text = caption.adjusted(CaptionPadding, 0, -CaptionPadding - ShadowOffset, -ShadowOffset);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(text.translated(ShadowOffset, ShadowOffset), flags, title());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(text, flags, title());
}
