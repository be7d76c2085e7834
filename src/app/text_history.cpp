#include "app/text_history.h"

QString TextHistoryKey(int position) {
    return QStringLiteral("History_") + QString::number(position);
}

QStringList ReadTextHistory(const SettingsFile& ini) {
    QStringList history;
    const QString section = QString::fromLatin1(TextHistorySection);
    for (int i = 0;; ++i) {
        const QString value = ini.ReadString(section, TextHistoryKey(i), QString());
        if (value.isEmpty()) break;
        history.append(value);
    }
    return history;
}

void WriteTextHistory(SettingsFile& ini, const QStringList& history) {
    const QString section = QString::fromLatin1(TextHistorySection);
    ini.EraseSection(section);
    int position = 0;
    for (const QString& entry : history) {
        // The file keeps values without their surrounding blanks.
        if (entry.trimmed().isEmpty()) continue;
        ini.WriteString(section, TextHistoryKey(position++), entry);
    }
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
    return true;
}
