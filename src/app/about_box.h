// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The about box.

#include <QDialog>

// Declares the about dialog and read-only access to its controls, which the constructor creates
// and stores in one struct. The forward declarations suffice because only pointers are used here.
class QFrame;
class QLabel;
class QPushButton;
class ShadowLabel;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    QFrame* TitlePanel() const { return ui.titlePanel; }
    QLabel* CarLabel() const { return ui.carLabel; }
    QLabel* BrushLabel() const { return ui.brushLabel; }
    ShadowLabel* TitleLabel() const { return ui.titleLabel; }
    QLabel* Credit() const { return ui.Credit; }
    QLabel* Contact() const { return ui.Contact; }
    QPushButton* OkButton() const { return ui.OkButton; }

private:
    // These pointers do not own the widgets; their Qt parents delete them, so none may be used
    // after the dialog is gone.
    struct Controls {
        QFrame* titlePanel = nullptr;
        QLabel* carLabel = nullptr;
        QLabel* brushLabel = nullptr;
        ShadowLabel* titleLabel = nullptr;
        QLabel* Credit = nullptr;
        QLabel* Contact = nullptr;
        QPushButton* OkButton = nullptr;
    };
    Controls ui;
};
