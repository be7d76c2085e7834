// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The splash window shown while the main window is built.

#include <QWidget>

class QFrame;
class QLabel;
class ShadowLabel;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen();

    // Shows the window and paints it at once: the event loop is not running yet.
    void ShowAndPaint();
    QFrame* TitlePanel() const { return ui.titlePanel; }
    QLabel* CarLabel() const { return ui.carLabel; }
    QLabel* BrushLabel() const { return ui.brushLabel; }
    ShadowLabel* TitleLabel() const { return ui.titleLabel; }

private:
    struct Controls {
        QFrame* titlePanel = nullptr;
        QLabel* carLabel = nullptr;
        QLabel* brushLabel = nullptr;
        ShadowLabel* titleLabel = nullptr;
    };
    Controls ui;
};

// The silver panel shared by the splash window and the about box: the two
// pictures side by side at the top and the shadowed title below them.
// Returns the panel; `carLabel`, `brushLabel` and `titleLabel` receive its controls.
QFrame* MakeTitlePanel(QWidget* parent, QLabel** carLabel, QLabel** brushLabel, ShadowLabel** titleLabel);

extern const char* const ProgramTitle; // "RADUZUZI V 1.3"
