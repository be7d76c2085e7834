// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/recent_files.h"

#include <QDir>
#include <array>

// Keeps a list of cleaned paths, newest first, and carries it to and from numbered keys of one
// settings section. Parse, Add and Remove all pass paths through QDir::cleanPath, so that plain
// string comparison can find a file already listed.
const QString RecentFiles::Section = QStringLiteral("RecentFiles");

namespace {

// 0 to 7 for "File0" to "File7" (any case), else -1.
int KeyNumber(const QString& key) {
    // Five characters leave room for one digit: "file7" gives 7, "File10" gives -1.
    if (key.size() != 5 || !key.startsWith(QLatin1String("File"), Qt::CaseInsensitive)) return -1;
    const QChar digit = key.at(4);
    if (digit < QLatin1Char('0') || digit >= QLatin1Char('0' + RecentFiles::MaxCount)) return -1;
    return digit.unicode() - '0';
}

QString KeyName(int number) {
    return QStringLiteral("File%1").arg(number);
}

} // namespace

QStringList RecentFiles::Parse(const std::vector<SettingsFile::Entry>& section) {
    std::array<QString, MaxCount> byNumber;
    std::array<bool, MaxCount> seen{};
    for (const SettingsFile::Entry& e : section) {
        const int n = KeyNumber(e.Key.trimmed());
        // A number counts as seen even when its value is empty, so an empty first "File2" still
        // shuts out a later one.
        if (n < 0 || seen[size_t(n)]) continue;
        seen[size_t(n)] = true;
        byNumber[size_t(n)] = e.Value;
    }
    QStringList files;
    for (const QString& value : byNumber) {
        // A relative path would depend on where the program was started.
        if (value.isEmpty() || !QDir::isAbsolutePath(value)) continue;
        const QString path = QDir::cleanPath(value);
        if (!files.contains(path)) files << path;
    }
    return files;
}

QString RecentFiles::MenuText(int index, const QString& path) {
    QString shown = path;
    // A menu takes a single & as the mark of a shortcut letter. The path is inserted last, so a
    // "%1" in a file name stays as it is.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

void RecentFiles::Read(const SettingsFile& ini) {
    files = Parse(ini.ReadSection(Section));
}

void RecentFiles::Write(SettingsFile& ini) const {
    // Without the erase, three files written over five would leave the old "File3" and "File4"
    // behind.
    ini.EraseSection(Section);
    for (int i = 0; i < files.size(); ++i)
        ini.WriteString(Section, KeyName(i), files[i]);
}

bool RecentFiles::Add(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean.size() > SettingsFile::MaxTextLength) return false;
    if (!files.isEmpty() && files.first() == clean) return false;
    files.removeAll(clean);
    files.prepend(clean);
    while (files.size() > MaxCount)
        files.removeLast();
    return true;
}

bool RecentFiles::Remove(const QString& path) {
    return files.removeAll(QDir::cleanPath(path)) > 0;
}
