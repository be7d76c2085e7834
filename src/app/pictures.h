// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The two pictures of the splash window and the about box (a racing car and
// a paint brush, 73 x 32 each) and the shadowed title text they show.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

constexpr int PictureWidth = 73;
constexpr int PictureHeight = 32;

// The car on silver, with the silver pixels made transparent.
QPixmap CarPicture();
// The brush on silver.
QPixmap BrushPicture();

// A static text drawn with a shadow behind it: first the text in the shadow
// colour moved right and down by the shadow width, then the text itself.
class ShadowLabel : public QWidget {
public:
    ShadowLabel(const QString& text, QWidget* parent = nullptr);

    void SetShadow(const QColor& color, int width);
    void SetTextColor(const QColor& color);
    const QString& Text() const { return text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text;
    QColor textColor = Qt::black;
    QColor shadowColor = Qt::gray;
    int shadowWidth = 2;
};

// The "RADUZUZI V 1.3" title font: Arial bold, 27-pixel character height.
QFont TitleFont();
