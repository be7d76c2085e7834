#include "app/command_line.h"

#include "app/car_check_command.h"
#include "app/recover_list_command.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#ifndef RADUZUZI_VERSION
#define RADUZUZI_VERSION "0"
#endif

namespace {

const QString ProgramName = QStringLiteral("RadUzuzi");

// The name the user typed the program by, for messages.
QString CalledAs(const QStringList& arguments) {
    return arguments.isEmpty() ? QStringLiteral("raduzuzi") : QFileInfo(arguments.first()).fileName();
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Paint program for the liveries of racing-game cars: 8-bit BMP pictures in the "
                       "game's 256-colour palette."));
    // Our own help and version options: Qt's would add --help-all and end
    // the process from inside the parser.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version and exits."));
    const QCommandLineOption check(
        QStringLiteral("check"), QStringLiteral("Checks each FILE as a car file for the game and prints what "
                                                "is wrong with it; opens no window."));
    const QCommandLineOption fix(QStringLiteral("fix"),
                                 QStringLiteral("Rewrites each FILE that is a car image as the program saves "
                                                "it after an edit; opens no window."));
    const QCommandLineOption recoverList(
        QStringLiteral("recover-list"),
        QStringLiteral("Lists the pictures kept for recovery (caption, time of the last edit, whether their "
                       "program still runs); opens no window. Exit status 0, 1 when a record cannot be "
                       "read, 2 when the recovery folder cannot be read."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    parser.addOption(fix);
    parser.addOption(recoverList);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral(
            "A BMP file to open in a document window of its own; several open in the order given."),
        QStringLiteral("[FILE...]"));

    CommandLine line;
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help)) {
        line.What = CommandLine::Action::Help;
        line.Text = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.What = CommandLine::Action::Version;
        line.Text = ProgramName + QLatin1Char(' ') + QStringLiteral(RADUZUZI_VERSION) + QLatin1Char('\n');
        return line;
    }
    line.Console = parser.isSet(check) || parser.isSet(fix) || parser.isSet(recoverList);
    if (!parsed) {
        line.What = CommandLine::Action::Error;
        line.Text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                        .arg(CalledAs(arguments), parser.errorText());
        return line;
    }
    if (parser.isSet(recoverList)) {
        if (parser.isSet(check) || parser.isSet(fix) || !parser.positionalArguments().isEmpty()) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("Usage: raduzuzi --recover-list\n");
            line.ErrorStatus = RecoverListFolderFailed;
            return line;
        }
        line.What = CommandLine::Action::Recover;
        return line;
    }
    if (line.Console) {
        line.Files = parser.positionalArguments();
        if (parser.isSet(check) && parser.isSet(fix)) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("%1: --check and --fix go one at a time\n").arg(CalledAs(arguments));
            return line;
        }
        if (line.Files.isEmpty()) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("Usage: raduzuzi --check FILE...\n       raduzuzi --fix FILE...\n");
            line.ErrorStatus = CarCheckUnreadable;
            return line;
        }
        line.What = parser.isSet(check) ? CommandLine::Action::Check : CommandLine::Action::Fix;
        return line;
    }
    const QDir base(workingDirectory);
    for (const QString& name : parser.positionalArguments())
        line.Files.append(QDir::cleanPath(base.absoluteFilePath(name)));
    return line;
}

int PrintAnswer(const CommandLine& line) {
    const QByteArray text = line.Text.toLocal8Bit();
    std::FILE* out = line.What == CommandLine::Action::Error ? stderr : stdout;
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    return line.What == CommandLine::Action::Error ? line.ErrorStatus : 0;
}

std::optional<int> AnswerWithoutWindows(int& argc, char** argv) {
    // Without an option there is nothing to answer: the start goes on
    // without a core application made and thrown away first.
    bool options = false;
    for (int i = 1; i < argc && !options; ++i)
        options = argv[i][0] == '-';
    if (!options) return std::nullopt;
    const QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("RadUzuzi"));
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    switch (line.What) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return PrintAnswer(line);
    case CommandLine::Action::Check:
        return RunCarCheckCommand(CarCheckMode::Check, line.Files);
    case CommandLine::Action::Fix:
        return RunCarCheckCommand(CarCheckMode::Fix, line.Files);
    case CommandLine::Action::Recover:
        return RunRecoverListCommand();
    case CommandLine::Action::Error:
        // A console run has no second look: Qt's own options mean nothing to it.
        if (line.Console) return PrintAnswer(line);
        return std::nullopt;
    case CommandLine::Action::Run:
        break;
    }
    return std::nullopt;
}
