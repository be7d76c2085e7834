#pragma once

// `raduzuzi --check FILE...` and `raduzuzi --fix FILE...`: the car-file
// checker on the console, for a folder of liveries or a build script. It
// runs before any window or display exists and uses the program's own image
// store, car masks and save.

#include <QStringList>

class QTextStream;

enum class CarCheckMode { Check, Fix };

// Exit statuses; the worst file decides.
constexpr int CarCheckAllOk = 0;
constexpr int CarCheckProblem = 1;    // some file is (or, fixing, stays) no clean car file
constexpr int CarCheckUnreadable = 2; // some file could not be read (or, fixing, written)

// Checks or fixes `files` in the order given, one line each on `out`
// ("FILE: ok" or "FILE: " and what was found); returns the exit status.
int RunCarCheck(CarCheckMode mode, const QStringList& files, QTextStream& out);

// Whether the command line asks for the checker: its first argument is
// --check or --fix.
bool IsCarCheckCommand(int argc, char** argv);

// The console program: reads the command line (everything after the mode is
// a file; a first "--" is skipped), builds the car masks as the main window
// does, writes the lines to standard output and returns the exit status.
int CarCheckCommandMain(int argc, char** argv);
