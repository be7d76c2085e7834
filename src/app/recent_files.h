// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The recent files: the last files opened or saved, newest first, as full
// paths. The settings file keeps them in the section "RecentFiles" under the
// keys "File0" (the newest) to "File7".

#include "app/settings_file.h"

#include <QString>
#include <QStringList>
#include <vector>

class RecentFiles {
public:
    static constexpr int MaxCount = 8;
    static const QString Section;

    // The list that the section's keys give: "File0" to "File7" in the order
    // of their numbers, whatever their order in the file, with a key's first
    // value winning. Empty values, paths that are not absolute, repeats of
    // an earlier path and every other key are left out.
    static QStringList Parse(const std::vector<SettingsFile::Entry>& section);
    // The menu text of entry `index` (0 for the newest): "&1 <path>" .. "&8 <path>".
    static QString MenuText(int index, const QString& path);

    // Reads the section; replaces the list.
    void Read(const SettingsFile& ini);
    // Replaces the section with the list (nothing of it for an empty list).
    void Write(SettingsFile& ini) const;

    // `path` goes to the front (from wherever it was); the oldest beyond
    // MaxCount drops off. False when the list stays as it was, also for a
    // path longer than the settings file gives back whole.
    bool Add(const QString& path);
    // False when `path` was not listed.
    bool Remove(const QString& path);

    const QStringList& Files() const { return files; }

private:
    QStringList files;
};
