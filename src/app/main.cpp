// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/recover_pictures_dialog.h"
#include "app/session_logout.h"
#include "app/splash_screen.h"
#include "app/start_warmup.h"
#include "app/termination_signals.h"

#include <QApplication>
#include <QDir>
#include <memory>

int main(int argc, char** argv) {
    // --help, --version, --check and --fix need no display.
    if (const std::optional<int> answered = AnswerWithoutWindows(argc, argv)) return *answered;

    // The font configuration is read beside the application's own set-up.
    StartWarmup warmup;
    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style ...) out by now.
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (line.What != CommandLine::Action::Run) return PrintAnswer(line);
    warmup.ApplicationCreated();
    Dialogs::SetRecoverPicturesDialog(&RecoverPicturesDialog::Ask);

    // The splash stays up for the whole construction of the main window and
    // goes away also when the construction throws.
    auto splash = std::make_unique<SplashScreen>();
    splash->ShowAndPaint();
    warmup.FirstWindowShown();

    QApplication::setApplicationName(QStringLiteral("RadUzuzi"));
    // Lets the desktop match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.raduzuzi"));

    auto mainForm = std::make_unique<MainWindow>();
    mainForm->SetStartFiles(line.Files);
    splash.reset();

    // A logout asks about the changed documents while the session manager waits.
    SessionLogout logout(*mainForm);
    logout.Attach(app);

    // SIGTERM, SIGINT and SIGHUP keep every changed picture for the next
    // start and end the program with status 0, asking nothing.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, mainForm.get(),
                     [form = mainForm.get()] { form->EndWithoutQuestions(); });

    mainForm->show();
    const int status = app.exec();
    warmup.Finish();
    return status;
}
