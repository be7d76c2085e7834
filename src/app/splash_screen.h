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
    QFrame* Panel1() const { return ui.Panel1; }
    QLabel* CstBitmap1() const { return ui.CstBitmap1; }
    QLabel* CstBitmap2() const { return ui.CstBitmap2; }
    ShadowLabel* CstStatic1() const { return ui.CstStatic1; }

private:
    struct Controls {
        QFrame* Panel1 = nullptr;
        QLabel* CstBitmap1 = nullptr;
        QLabel* CstBitmap2 = nullptr;
        ShadowLabel* CstStatic1 = nullptr;
    };
    Controls ui;
};

// The silver panel shared by the splash window and the about box: the two
// pictures side by side at the top and the shadowed title below them.
// Returns the panel; `bitmap1`, `bitmap2` and `title` receive its controls.
QFrame* MakeTitlePanel(QWidget* parent, QLabel** bitmap1, QLabel** bitmap2, ShadowLabel** title);

extern const char* const ProgramTitle; // "RADUZUZI V 1.3"
