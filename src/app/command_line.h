// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's command line: `raduzuzi [FILE...]`, with --help and
// --version, and the car-file checker `raduzuzi --check FILE...` and
// `raduzuzi --fix FILE...` (with --keep-indices and --orientation N), and
// `raduzuzi --recover-list`. All but the plain start are answered before the
// window system is reached, so they work without a display.

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Action {
        Run,     // start the program and open Files
        Help,    // print Text on standard output and end
        Version, // print Text on standard output and end
        Error,   // print Text on standard error and end with ErrorStatus
        Check,   // check Files as car files on the console
        Fix,     // rewrite Files as the program saves car files
        Recover, // list the recovery records on the console (--recover-list)
    };
    Action What = Action::Run;
    // The files to open, absolute and in the order given; for Check and Fix
    // as given, since their lines name each file as the user typed it.
    QStringList Files;
    // The run is a console one (--check, --fix or --recover-list was given),
    // also when the rest of the line is wrong: it is answered without windows.
    bool Console = false;
    int ErrorStatus = 1;
    // Check and Fix: --keep-indices, and the orientation of --orientation N
    // (-1 without it).
    bool KeepIndices = false;
    int Orientation = -1;
    // What to print for every action but Run, ending in a newline.
    QString Text;
};

// Parses `arguments`, the program's name first (as QCoreApplication::arguments()
// gives them). Relative file names are resolved against `workingDirectory`.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory);

// Prints the text of a Help, Version or Error answer where it belongs and
// returns the program's exit code.
int PrintAnswer(const CommandLine& line);

// Looks at the arguments with a core application only, before any GUI
// platform is loaded, and answers --help and --version there. The exit code
// when the run ends here; nothing when the program goes on. Errors wait for
// the second look after QApplication has taken out Qt's own options, unless
// no window system is named (no display): then the line is judged without
// Qt's options here, since the second look would never come.
std::optional<int> AnswerWithoutWindows(int& argc, char** argv);

// `arguments` without the options that QApplication and its platform plugins
// take for themselves (-platform NAME, -style NAME or -style=NAME, -reverse,
// -display NAME ..., also written with two dashes). Leaves out rather more
// than Qt takes, never less, so a line this finds wrong is wrong for Qt too.
QStringList WithoutToolkitOptions(const QStringList& arguments);
