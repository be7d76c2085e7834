// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line.h"

#include "app/car_check_command.h"
#include "app/recover_list_command.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <iterator>

#ifndef RADUZUZI_VERSION
// Used when the build defines no version; --version then prints "RadUzuzi 0".
#define RADUZUZI_VERSION "0"
#endif

namespace {

// Turns the program's arguments into a CommandLine that says what to do, and answers the runs that
// need no window. AnswerWithoutWindows is the early step: it parses under a temporary core
// application, then prints a text, runs a console command, or returns nothing so that the start
// goes on. ParseCommandLine itself prints nothing and runs nothing; it reports problems as an
// Error action with text and status, which PrintAnswer writes out. Since the toolkit's own options
// are unknown to the parser, a failed windowed line may be parsed a second time with
// WithoutToolkitOptions applied.
const QString ProgramName = QStringLiteral("RadUzuzi");

// The name the user typed the program by, for messages.
QString CalledAs(const QStringList& arguments) {
    // Only the last path component is kept, so "/usr/bin/raduzuzi" shows as "raduzuzi"; an empty
    // list has no first element to read and gets the fixed name.
    return arguments.isEmpty() ? QStringLiteral("raduzuzi") : QFileInfo(arguments.first()).fileName();
}

// The options of QApplication, QGuiApplication and the X11 and Wayland
// plugins, by name without dashes: those followed by a value, then those
// standing alone.
constexpr const char* ToolkitOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "display",
    "geometry",
    "title",
    "icon",
    "name",
    "visual",
    "style",
    "stylesheet",
    "qmljsdebugger",
    "testability",
};
constexpr const char* ToolkitFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};

template <size_t N> bool Listed(const QString& name, const char* const (&names)[N]) {
    // The comparison is exact and case-sensitive, so "Style" is not taken for "style".
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* listed) { return name == QLatin1String(listed); });
}

// The name of option `argument` without its dashes and any "=value"; empty
// for an argument that is no option.
QString OptionName(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('-'))) return {};
    // Two dashes are tested before one is assumed: "--style=fusion" and "-style=fusion" both give
    // "style". A lone "-" or "--" gives an empty name, which callers treat as no option.
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) name.truncate(equals);
    return name;
}

// A window system is named: a display in the environment, a platform
// chosen there or on the command line, or an X display given to Qt.
bool WindowSystemNamed(const QStringList& arguments) {
    // A variable that is set but empty counts as not set.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = OptionName(arguments[i]);
        if (name == QStringLiteral("platform") || name == QStringLiteral("display")) return true;
    }
    return false;
}

} // namespace

QStringList WithoutToolkitOptions(const QStringList& arguments) {
    QStringList kept;
    // For example, "raduzuzi -style fusion -reverse a.bmp" becomes "raduzuzi a.bmp": the style
    // option takes its value with it and the flag goes alone.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program's name gets an empty option name, so it is kept whatever it looks like; the
        // parser expects it in first place.
        const QString name = i == 0 ? QString() : OptionName(argument);
        const bool valueAttached = argument.contains(QLatin1Char('='));
        if (!name.isEmpty() && Listed(name, ToolkitOptionsWithValue)) {
            // When the option is the last argument there is no value to skip; the index then just
            // passes the end and the loop stops.
            if (!valueAttached) ++i; // the value follows
            continue;
        }
        // A flag takes no value, so "-reverse=1" is not recognised here and stays in the list for
        // the parser to judge.
        if (!name.isEmpty() && !valueAttached && Listed(name, ToolkitFlags)) continue;
        kept.append(argument);
    }
    return kept;
}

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
    const QCommandLineOption keepIndices(
        QStringLiteral("keep-indices"),
        QStringLiteral("With --fix: replaces the colour table by the game palette and keeps every pixel's "
                       "index, instead of giving each pixel the game colour of its table entry; --check "
                       "then reports what such a fix changes."));
    // The value name in the third argument makes the option take a value; without it the 5 in
    // "--orientation 5" would be parsed as a FILE.
    const QCommandLineOption orientation(
        QStringLiteral("orientation"),
        QStringLiteral("With --check or --fix: takes each FILE for a car of orientation N (0 to 7)."),
        QStringLiteral("N"));
    const QCommandLineOption recoverList(
        QStringLiteral("recover-list"),
        QStringLiteral("Lists the pictures kept for recovery (caption, time of the last edit, whether their "
                       "program still runs); opens no window. Exit status 0, 1 when a record cannot be "
                       "read, 2 when the recovery folder cannot be read."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    parser.addOption(fix);
    parser.addOption(keepIndices);
    parser.addOption(orientation);
    parser.addOption(recoverList);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral(
            "A BMP file to open in a document window of its own; several open in the order given."),
        QStringLiteral("[FILE...]"));

    CommandLine line;
    // parse() only reports failure, where process() would print the error and end the program. The
    // result is looked at further down, after help and version, so "--help --bogus" still prints
    // the help.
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
    // The checker's own options make a console run too: they mean nothing to a window.
    line.Console = parser.isSet(check) || parser.isSet(fix) || parser.isSet(keepIndices) ||
                   parser.isSet(orientation) || parser.isSet(recoverList);
    // Tested only after Console is set, so that AnswerWithoutWindows can tell a wrong console
    // line, which it answers at once, from a wrong windowed one.
    if (!parsed) {
        line.What = CommandLine::Action::Error;
        line.Text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                        .arg(CalledAs(arguments), parser.errorText());
        return line;
    }
    if (parser.isSet(recoverList)) {
        // The listing takes no files and cannot be combined with a check or a fix.
        if (parser.isSet(check) || parser.isSet(fix) || !parser.positionalArguments().isEmpty()) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("Usage: raduzuzi --recover-list\n");
            // Replaces the default status 1 with the recovery command's own failure status.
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
        // Reached when only --keep-indices or --orientation made this a console run, so there is
        // no action for them to modify.
        if (!parser.isSet(check) && !parser.isSet(fix)) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("%1: --keep-indices and --orientation go with --check or --fix\n")
                            .arg(CalledAs(arguments));
            line.ErrorStatus = CarCheckUnreadable;
            return line;
        }
        if (parser.isSet(orientation)) {
            bool number = false;
            const int value = parser.value(orientation).toInt(&number);
            // The flag is needed besides the range test: toInt() gives 0 for text such as "abc",
            // which would otherwise pass as orientation 0.
            if (!number || value < 0 || value > 7) {
                line.What = CommandLine::Action::Error;
                line.Text = QStringLiteral("%1: --orientation takes a number from 0 to 7, not '%2'\n")
                                .arg(CalledAs(arguments), parser.value(orientation));
                line.ErrorStatus = CarCheckUnreadable;
                return line;
            }
            line.Orientation = value;
        }
        line.KeepIndices = parser.isSet(keepIndices);
        // Checked after the options, so a bad orientation value is reported before a missing file.
        if (line.Files.isEmpty()) {
            line.What = CommandLine::Action::Error;
            line.Text = QStringLiteral("Usage: raduzuzi --check FILE...\n       raduzuzi --fix FILE...\n"
                                       "Before the files: --orientation N (0 to 7); --keep-indices.\n");
            line.ErrorStatus = CarCheckUnreadable;
            return line;
        }
        line.What = parser.isSet(check) ? CommandLine::Action::Check : CommandLine::Action::Fix;
        return line;
    }
    // A windowed run from here on; What keeps its default, Run. In /home/u/work the name
    // "../a.bmp" becomes /home/u/a.bmp, while a name that is already absolute keeps its place and
    // is only tidied.
    const QDir base(workingDirectory);
    for (const QString& name : parser.positionalArguments())
        line.Files.append(QDir::cleanPath(base.absoluteFilePath(name)));
    return line;
}

int PrintAnswer(const CommandLine& line) {
    // Converts to the encoding of the user's locale; the byte count is taken after this step
    // because it can differ from the number of characters.
    const QByteArray text = line.Text.toLocal8Bit();
    std::FILE* out = line.What == CommandLine::Action::Error ? stderr : stdout;
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    // ErrorStatus counts only for errors; its default of 1 must not turn a help or version answer
    // into a failure.
    return line.What == CommandLine::Action::Error ? line.ErrorStatus : 0;
}

std::optional<int> AnswerWithoutWindows(int& argc, char** argv) {
    // Without an option there is nothing to answer: the start goes on
    // without a core application made and thrown away first.
    bool options = false;
    // Looks at the first character only, so a lone "-" also counts; that costs a core application
    // and a parse but does not change the outcome.
    for (int i = 1; i < argc && !options; ++i)
        options = argv[i][0] == '-';
    if (!options) return std::nullopt;
    // Lives until this function returns, so it is gone before the caller can create its
    // QApplication; Qt allows one application object at a time.
    const QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("RadUzuzi"));
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    switch (line.What) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return PrintAnswer(line);
    case CommandLine::Action::Check:
    case CommandLine::Action::Fix:
        // Check and Fix share one command and differ in the mode passed; its result becomes the
        // exit code.
        return RunCarCheckCommand(line.What == CommandLine::Action::Check ? CarCheckMode::Check
                                                                          : CarCheckMode::Fix,
                                  line.Files, CarCheckOptions{line.KeepIndices, line.Orientation});
    case CommandLine::Action::Recover:
        return RunRecoverListCommand();
    case CommandLine::Action::Error: {
        // A console run has no second look: Qt's own options mean nothing to it.
        if (line.Console) return PrintAnswer(line);
        // Without a display QApplication would end the program before the
        // second look, so a line that stays wrong without Qt's options is
        // answered here, as the second look answers it on a display.
        const QStringList arguments = QCoreApplication::arguments();
        // With a display, "-style fusion a.bmp" fails the first parse but goes on to the window
        // start, where QApplication takes its options out.
        if (WindowSystemNamed(arguments)) return std::nullopt;
        // Without one, the same line parses once the style option is removed and the start goes
        // on, while "--bogus a.bmp" is still wrong and is printed here.
        const CommandLine bare = ParseCommandLine(WithoutToolkitOptions(arguments), QDir::currentPath());
        if (bare.What == CommandLine::Action::Error) return PrintAnswer(bare);
        return std::nullopt;
    }
    case CommandLine::Action::Run:
        break;
    }
    // The parsed line is dropped with its Files, so the caller has to parse the arguments again to
    // learn what to open.
    return std::nullopt;
}
