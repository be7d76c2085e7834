// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// `raduzuzi --check FILE...` and `raduzuzi --fix FILE...`: the car-file
// checker on the console, for a folder of liveries or a build script. It
// runs before any window or display exists and uses the program's own image
// store, car masks and save.

#include "image/car_file_check.h"

#include <QString>
#include <QStringList>

class QTextStream;

enum class CarCheckMode { Check, Fix };

// Exit statuses; the worst file decides.
constexpr int CarCheckAllOk = 0;
constexpr int CarCheckProblem = 1;    // some file is (or, fixing, stays) no clean car file
constexpr int CarCheckUnreadable = 2; // some file could not be read (or, fixing, written)

// Checks or fixes `files` in the order given, one line each on `out`
// ("FILE: ok" or "FILE: " and what was found); returns the exit status.
// File names are shown as EscapedFileName gives them.
int RunCarCheck(CarCheckMode mode, const QStringList& files, QTextStream& out,
                const CarCheckOptions& options = {});

// The console program, with a core application running: builds the car
// masks as the main window does, writes the lines to standard output and
// returns the exit status.
int RunCarCheckCommand(CarCheckMode mode, const QStringList& files, const CarCheckOptions& options = {});

// `name` with its control characters written as `ls -b` writes them (\n,
// \t, ... and \ooo for each byte of the others) and a backslash doubled,
// so that no name can start a line of its own or pass for another.
QString EscapedFileName(const QString& name);
