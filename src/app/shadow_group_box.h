// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// An opaque group box whose caption is drawn with a shadow: the caption in
// gray one pixel right and down, then in the text colour.

#include <QGroupBox>

class ShadowGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ShadowGroupBox(const QString& caption, QWidget* parent = nullptr);

    // The rectangle the caption is drawn in.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};
