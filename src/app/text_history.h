// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The text tool's list of earlier texts, kept in section "History" of the
// settings file as History_0, History_1, ... without gaps.

#include "app/settings_file.h"

#include <QString>
#include <QStringList>

inline constexpr char TextHistorySection[] = "History";

// The list keeps the newest texts up to this many; the oldest (the first
// ones) go.
inline constexpr int MaxTextHistory = 100;

// "History_" followed by `position` in decimal.
QString TextHistoryKey(int position);

// The keys in order from History_0 up to the first empty or missing one, the
// last MaxTextHistory of them. Read in one pass over the section.
QStringList ReadTextHistory(const SettingsFile& ini);

// Replaces the section by the list, one key per entry numbered from 0 in list
// order (pending until the file is updated), the last MaxTextHistory entries
// at most. Entries that would read back empty (empty or only blanks) are left
// out: they would end the list early and lose every entry after them.
void WriteTextHistory(SettingsFile& ini, const QStringList& history);

// Opens the settings file, rewrites the section and writes the file. False
// with the file's error text in `error` when it cannot be written.
bool SaveTextHistory(const QStringList& history, QString* error = nullptr);
// Opens the settings file, reads the list and closes it.
QStringList LoadTextHistory();

// A text that was used: appended unless it is empty or the list already holds
// it with the same letters in the same case; the oldest entries go beyond
// MaxTextHistory. True when it was appended.
bool AddTextToHistory(QStringList& history, const QString& text);
