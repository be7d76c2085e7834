// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The static text control that draws the text tool's picture: its caption
// in one of the six text styles on a silver background. After any change it
// draws the picture again (when next asked for), and what it shows is the
// picture the program takes into an image.

#include "edit/text_picture.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>

class StyledTextLabel : public QWidget {
    Q_OBJECT
public:
    explicit StyledTextLabel(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return caption; }
    void SetCaption(const QString& text);
    // The text font; the widget's own font() stays the form's.
    const QFont& TextFont() const { return textFont; }
    void SetTextFont(const QFont& font);
    TextStyle Style() const { return look.style; }
    void SetStyle(TextStyle style);
    int ShadowWidth() const { return look.shadowWidth; }
    // Values below 1 are ignored; above 20 the picture takes 20.
    void SetShadowWidth(int width);
    QRgb LightColor() const { return look.lightColor; }
    void SetLightColor(QRgb color);
    QRgb ShadowColor() const { return look.shadowColor; }
    void SetShadowColor(QRgb color);
    QRgb TextColor() const { return look.textColor; }
    void SetTextColor(QRgb color);

    // The finished picture (Format_RGB32; null when too large to allocate).
    const QImage& Picture() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Changed();

    QString caption;
    QFont textFont;
    TextPictureStyle look;
    mutable QImage picture;
    mutable bool stale = true;
};
