/*
 * Exposes the controls of a dialog as public pointers, each null until it is assigned, so code
 * outside the class can reach them.
 */
#pragma once

// The about box.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TShadowLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* CstBitmap1 = nullptr;
    QLabel* CstBitmap2 = nullptr;
    TShadowLabel* CstStatic1 = nullptr;
    QLabel* Credit = nullptr;
    QLabel* Contact = nullptr;
    QPushButton* OkButton = nullptr;
};
