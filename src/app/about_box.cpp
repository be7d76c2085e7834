// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/about_box.h"

#include "app/pictures.h"
#include "app/program_icon.h"
#include "app/splash_screen.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Builds the about dialog in its constructor: a title panel with two extra text lines, and an Ok
// button below it. The controls are kept in one struct that the accessors read. The panel must
// exist and have its final size before the lines are placed in it, and the layout must be complete
// before the dialog is centred.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(ProgramIcon());
    setModal(true);

    ui.titlePanel = MakeTitlePanel(this, &ui.carLabel, &ui.brushLabel, &ui.titleLabel);
    ui.titlePanel->setFixedHeight(ui.titlePanel->height() + 48); // room for the credit and contact lines

    ui.Credit = new QLabel(QStringLiteral("Paint program for racing car liveries"), ui.titlePanel);
    ui.Credit->setObjectName(QStringLiteral("Credit"));
    ui.Contact = new QLabel(QStringLiteral("Built with C++ and Qt 6"), ui.titlePanel);
    ui.Contact->setObjectName(QStringLiteral("Contact"));
    for (QLabel* l : {ui.Credit, ui.Contact}) {
        l->setAlignment(Qt::AlignCenter);
    }
    // The lines have fixed places in the panel, outside any layout: this one covers y 104 to 124,
    // the next 126 to 146, each 8 pixels in from both sides.
    ui.Credit->setGeometry(8, 104, ui.titlePanel->width() - 16, 20);
    ui.Contact->setGeometry(8, 126, ui.titlePanel->width() - 16, 20);

    ui.OkButton = new QPushButton(QStringLiteral("Ok"), this);
    ui.OkButton->setObjectName(QStringLiteral("OkButton"));
    ui.OkButton->setDefault(true);
    connect(ui.OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ui.titlePanel, 0, Qt::AlignHCenter);
    layout->addWidget(ui.OkButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Centring uses rect(), so the dialog needs its final size first.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
