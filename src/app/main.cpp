#include "app/mdi_form.h"
#include "app/splascr.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    // The splash stays up for the whole construction of the main window and
    // goes away also when the construction throws.
    auto splash = std::make_unique<TIntro>();
    splash->ShowAndPaint();

    QApplication::setApplicationName(QStringLiteral("RadUzuzi"));

    auto mainForm = std::make_unique<TMainForm>();
    splash.reset();

    mainForm->show();
    return app.exec();
}
