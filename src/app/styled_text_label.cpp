// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/styled_text_label.h"

#include <QPaintEvent>
#include <QPainter>

// Keeps a cached picture of the caption and draws it. Setters that change something mark the cache
// stale and ask for a repaint; the next Picture() call, from painting or from a caller, renders
// it. Several changes in a row therefore cost one rendering.
StyledTextLabel::StyledTextLabel(const QString& text, QWidget* parent) : QWidget(parent), caption(text) {
    // Qt then does not clear the background first, so paintEvent has to fill the exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StyledTextLabel::SetCaption(const QString& text) {
    if (text == caption) return;
    caption = text;
    Changed();
}

// Has no test for an equal font, so each call causes a new rendering.
void StyledTextLabel::SetTextFont(const QFont& font) {
    textFont = font;
    Changed();
}

void StyledTextLabel::SetStyle(TextStyle style) {
    if (style == look.style) return;
    look.style = style;
    Changed();
}

void StyledTextLabel::SetShadowWidth(int width) {
    if (width < 1 || width == look.shadowWidth) return;
    look.shadowWidth = width;
    Changed();
}

void StyledTextLabel::SetLightColor(QRgb color) {
    // Drops the alpha byte, so that 0xFFC0C0C0 and 0x00C0C0C0 count as the same colour and cause
    // no new rendering.
    color &= 0xFFFFFFu;
    if (color == look.lightColor) return;
    look.lightColor = color;
    Changed();
}

void StyledTextLabel::SetShadowColor(QRgb color) {
    color &= 0xFFFFFFu;
    if (color == look.shadowColor) return;
    look.shadowColor = color;
    Changed();
}

void StyledTextLabel::SetTextColor(QRgb color) {
    color &= 0xFFFFFFu;
    if (color == look.textColor) return;
    look.textColor = color;
    Changed();
}

const QImage& StyledTextLabel::Picture() const {
    if (stale) {
        picture = RenderTextPicture(caption, textFont, look);
        // Cleared also when the result is null, so a failed rendering is not tried again until
        // something changes.
        stale = false;
    }
    return picture;
}

void StyledTextLabel::Changed() {
    stale = true;
    update();
}

void StyledTextLabel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Silver where the picture does not reach (while the owner has not sized
    // the control yet, or when the picture could not be made).
    p.fillRect(event->rect(), QColor::fromRgb(TextBackgroundColor));
    const QImage& image = Picture();
    if (!image.isNull())
        p.drawImage(QPoint(0, 0), image, event->rect().intersected(image.rect()), Qt::NoFormatConversion);
}
