// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QToolBar>

// A tool bar that holds one panel of the main window, alone at the top or at
// the right of the main window and never moved. Under the Fusion style its
// background is drawn here, pixel for pixel as the style draws it (a gradient
// across the bar, a light and a dark line along its edges), but with fills:
// the style draws the lines with translucent pens, which cost the raster
// engine about a millisecond each, and its gradient across a vertical bar
// almost as much, at every paint of the bar. No fill here is large enough
// for the raster engine to hand it to its thread pool. Other styles and other places
// are left to the style.
class PanelBar : public QToolBar {
    Q_OBJECT

public:
    PanelBar(const QString& title, QWidget* parent);

    // Whether the background is drawn here rather than by the style.
    bool DrawsItsOwnBackground() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap gradientRow; // a vertical bar's gradient and edge lines, one row, for its width
    QColor gradientRowWindow;
};
