/*
 * Keeps the dialog's controls as plain pointers in one private struct and hands them out through
 * const getters, so other code can reach the widgets but cannot replace the stored pointers.
 */
#pragma once

// The about box.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class ShadowLabel;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    QFrame* Panel1() const { return ui.Panel1; }
    QLabel* CstBitmap1() const { return ui.CstBitmap1; }
    QLabel* CstBitmap2() const { return ui.CstBitmap2; }
    ShadowLabel* CstStatic1() const { return ui.CstStatic1; }
    QLabel* Credit() const { return ui.Credit; }
    QLabel* Contact() const { return ui.Contact; }
    QPushButton* OkButton() const { return ui.OkButton; }

private:
    // Each pointer starts null, and the getters return it without a check.
    struct Controls {
        QFrame* Panel1 = nullptr;
        QLabel* CstBitmap1 = nullptr;
        QLabel* CstBitmap2 = nullptr;
        ShadowLabel* CstStatic1 = nullptr;
        QLabel* Credit = nullptr;
        QLabel* Contact = nullptr;
        QPushButton* OkButton = nullptr;
    };
    Controls ui;
};
