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

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(ProgramIcon());
    setModal(true);

    Panel1 = MakeTitlePanel(this, &CstBitmap1, &CstBitmap2, &CstStatic1);
    Panel1->setFixedHeight(Panel1->height() + 48); // room for the credit and contact lines

    Credit = new QLabel(QStringLiteral("Paint program for racing car liveries"), Panel1);
    Credit->setObjectName(QStringLiteral("Credit"));
    Contact = new QLabel(QStringLiteral("Built with C++ and Qt 6"), Panel1);
    Contact->setObjectName(QStringLiteral("Contact"));
    for (QLabel* l : {Credit, Contact}) {
        l->setAlignment(Qt::AlignCenter);
    }
    Credit->setGeometry(8, 104, Panel1->width() - 16, 20);
    Contact->setGeometry(8, 126, Panel1->width() - 16, 20);

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 0, Qt::AlignHCenter);
    layout->addWidget(OkButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
