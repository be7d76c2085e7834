// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/text_history.h"

#include <QHash>
#include <algorithm>

// Keeps the list of used texts in one section of the settings file, each text under a key numbered
// from 0. Loading collects the section's numbered keys into a hash, then walks up from 0 until a
// number is missing or empty, so a gap ends the list. Writing therefore numbers the entries anew
// without gaps. Reading, writing and appending all trim from the front, where the oldest texts
// stand.
QString TextHistoryKey(int position) {
    return QStringLiteral("History_") + QString::number(position);
}

QStringList ReadTextHistory(const SettingsFile& ini) {
    // Position -> value of the keys spelt as TextHistoryKey spells them; a
    // key read by its name would search the whole file for each entry.
    QHash<int, QString> values;
    const QLatin1String head("History_");
    for (SettingsFile::Entry& entry : ini.ReadSection(QString::fromLatin1(TextHistorySection))) {
        // A key that is only the prefix has to go here: the digit test below would accept an empty
        // rest.
        if (entry.Key.size() <= head.size() || !entry.Key.startsWith(head, Qt::CaseInsensitive)) continue;
        const QStringView digits = QStringView(entry.Key).mid(head.size());
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const int position = digits.toInt(&ok);
        // Only the spelling TextHistoryKey writes counts: "007" reads as 7, but "7" differs from
        // "007", so the key is skipped, as is a number too large for int.
        if (ok && QString::number(position) == digits) values.insert(position, std::move(entry.Value));
    }
    QStringList history;
    for (int i = 0;; ++i) {
        const auto it = values.constFind(i);
        if (it == values.cend() || it->isEmpty()) break;
        history.append(*it);
    }
    if (history.size() > MaxTextHistory) history.remove(0, history.size() - MaxTextHistory);
    return history;
}

void WriteTextHistory(SettingsFile& ini, const QStringList& history) {
    const QString section = QString::fromLatin1(TextHistorySection);
    // Without this, a list shrinking from 5 entries to 3 would leave History_3 and History_4
    // behind, to be read as its continuation.
    ini.EraseSection(section);
    QStringList kept;
    for (const QString& entry : history) {
        // The file keeps values without their surrounding blanks.
        if (!entry.trimmed().isEmpty()) kept.append(entry);
    }
    if (kept.size() > MaxTextHistory) kept.remove(0, kept.size() - MaxTextHistory);
    for (int position = 0; position < kept.size(); ++position)
        ini.WriteString(section, TextHistoryKey(position), kept[position]);
}

bool SaveTextHistory(const QStringList& history, QString* error) {
    SettingsFile ini;
    WriteTextHistory(ini, history);
    if (ini.Close()) return true;
    if (error) *error = ini.LastError();
    return false;
}

QStringList LoadTextHistory() {
    const SettingsFile ini;
    return ReadTextHistory(ini);
}

bool AddTextToHistory(QStringList& history, const QString& text) {
    if (text.isEmpty() || history.contains(text, Qt::CaseSensitive)) return false;
    history.append(text);
    // Appending to a full list of 100 makes 101, so one entry goes from the front.
    if (history.size() > MaxTextHistory) history.remove(0, history.size() - MaxTextHistory);
    return true;
}
