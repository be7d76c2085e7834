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

    QFrame* Panel1 = nullptr;
    QLabel* CstBitmap1 = nullptr;
    QLabel* CstBitmap2 = nullptr;
    ShadowLabel* CstStatic1 = nullptr;
    QLabel* Credit = nullptr;
    QLabel* Contact = nullptr;
    QPushButton* OkButton = nullptr;
};
