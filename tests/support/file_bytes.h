// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Files written and read byte by byte, for fixtures and for checking what the
// program wrote.

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path`, making its folders first; a failure fails the test.
void WriteBytes(const QString& path, const QByteArray& bytes);

// The file's bytes; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
