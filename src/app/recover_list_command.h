// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// `raduzuzi --recover-list`: the recovery records below the recovery folder
// on the console, one line each, without a display: the document's caption,
// the time of its last edit and whether the program that wrote it still
// runs (a running program's records are its own; only those of a program
// that is gone are offered at the next start).

#include <QString>

class QTextStream;

// Exit statuses.
constexpr int RecoverListOk = 0;           // every record was read (also when there is none)
constexpr int RecoverListUnreadable = 1;   // some record could not be read
constexpr int RecoverListFolderFailed = 2; // the recovery folder could not be read

// Lists the records below `base`; returns the exit status. Lines:
//   CAPTION: last edit 2025-03-01 14:05:09, program running|not running[, file changed since]
//   Could not read the recovery record PATH: WHY.
// and "No recovery records in BASE." when there is none.
int RunRecoverList(const QString& base, QTextStream& out);

// The console program: lists the records of RecoveryFolder::BaseDirectory()
// on standard output and returns the exit status.
int RunRecoverListCommand();
