#include "app/car_check_command.h"
#include "app/main_window.h"
#include "app/splash_screen.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    // The car-file checker runs on the console, before any window or display.
    if (IsCarCheckCommand(argc, argv)) return CarCheckCommandMain(argc, argv);

    QApplication app(argc, argv);

    // The splash stays up for the whole construction of the main window and
    // goes away also when the construction throws.
    auto splash = std::make_unique<SplashScreen>();
    splash->ShowAndPaint();

    QApplication::setApplicationName(QStringLiteral("RadUzuzi"));

    auto mainForm = std::make_unique<MainWindow>();
    splash.reset();

    mainForm->show();
    return app.exec();
}
