// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/settings_file.h"

#include "image/safe_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtGlobal>
#include <optional>

namespace {

// A settings file is a few kilobytes; anything far larger is not ours and is
// neither loaded nor overwritten.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// ParseLine skips this mark only to recognise the first line. The mark stays in that line's stored
// text and so is written back.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Reads and writes clean names alike, so a lookup matches the trimmed names ParseLine stores. A
// line break inside a name would split its header or key line in two.
QString CleanName(const QString& name) {
    QString s = name.trimmed();
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// A line break inside a value would start a new line of the file.
QString CleanValue(const QString& value) {
    QString s = value;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// ReadSection folds names itself to spot duplicates; the two must agree on which spellings are one
// name.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A text value as read back: at most MaxTextLength characters.
QString CutText(QString value) {
    if (value.size() > SettingsFile::MaxTextLength) {
        // Do not leave half of a surrogate pair at the cut.
        qsizetype n = SettingsFile::MaxTextLength;
        // If the 255th character is a high surrogate, 254 characters are kept.
        if (value[n - 1].isHighSurrogate()) --n;
        value.truncate(n);
    }
    return value;
}

// Gives -1 for anything but an ASCII hex digit; digits of other scripts do not count.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Empty text gives nullopt, which ReadInteger relies on for missing keys. Hexadecimal takes no
// sign: "-0x10" goes to the decimal branch and fails at the 'x'.
std::optional<int> ParseInteger(const QString& s) {
    if (s.size() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X'))) {
        quint64 v = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int d = HexDigit(s[i]);
            if (d < 0) return std::nullopt;
            v = v * 16 + quint64(d);
            // Checked at every digit, so v is at most 0xFFFFFFFF before the next multiplication
            // and cannot wrap, however many digits follow.
            if (v > 0xFFFFFFFFu) return std::nullopt;
        }
        return int(quint32(v)); // a 32-bit pattern, so 0xFFFFFFFF is -1
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    // Empty text, or a sign alone.
    if (i == s.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < '0' || u > '9') return std::nullopt;
        v = v * 10 + (u - '0');
        // The sign is not applied yet, so 2147483648 must pass here for "-2147483648" to be read;
        // without the minus the range check after the loop refuses it.
        if (v > qint64(1) << 31) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
    return int(v);
}

} // namespace

QString SettingsDirectory() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("RadUzuzi/");
}

QString SettingsFilePath() {
    return SettingsDirectory() + QStringLiteral("RADUZUZI.INI");
}

// Upper-casing comes first, so ".exe" is found in any case: "/opt/Tool.exe" becomes "TOOL.EXE",
// then "TOOL.INI".
QString ProgramIniFileName(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName().toUpper();
    if (name.endsWith(QStringLiteral(".EXE"))) name.chop(4);
    return name + QStringLiteral(".INI");
}

SettingsFile::SettingsFile() : SettingsFile(SettingsFilePath()) {}

// Any slash makes the name a path used as given: "./a.ini" is relative to the current folder,
// "a.ini" to the settings directory.
SettingsFile::SettingsFile(const QString& name)
    : fileName(name.contains(QLatin1Char('/')) ? name : SettingsDirectory() + name) {
    Load();
}

SettingsFile::~SettingsFile() {
    // UpdateFile clears dirty even when it fails, so a write that the caller has already seen fail
    // is not tried again here.
    if (dirty && !UpdateFile()) qWarning("%s", qPrintable(lastError));
}

// Splits the file into lines whose text and eol, joined in order, give back the same bytes;
// UpdateFile depends on that.
void SettingsFile::Load() {
    const QFileInfo info(fileName);
    if (!info.exists()) return; // no file: every read gives its default
    QFile file(fileName);
    if (!info.isFile() || info.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)) {
        // No lines are kept, so reads give defaults, and UpdateFile refuses to write: it would
        // replace the unread content with the new lines alone.
        readFailed = true;
        return;
    }
    // One byte over the limit is asked for, so a file that grew after the size check is noticed
    // rather than cut short.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || data.size() > MaxFileSize) {
        readFailed = true;
        return;
    }

    bool breakChosen = false;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        QByteArray text, eol;
        if (nl < 0) {
            text = data.mid(start);
            start = data.size();
        } else {
            // "a=1\r\n" is kept as text "a=1" and eol "\r\n"; a '\r' elsewhere stays in the text.
            qsizetype end = nl;
            if (end > start && data[end - 1] == '\r') --end;
            text = data.mid(start, end - start);
            eol = data.mid(end, nl + 1 - end);
            start = nl + 1;
            // The first break found sets the style of added lines, even in a file of mixed breaks.
            if (!breakChosen) {
                lineBreak = eol;
                breakChosen = true;
            }
        }
        lines.push_back(ParseLine(std::move(text), std::move(eol), lines.empty()));
    }
}

// Only a trimmed copy is examined; the raw bytes go into text untouched. A line that is no
// comment, header or key stays Other: lookups pass over it, but it is written back.
SettingsFile::Line SettingsFile::ParseLine(QByteArray text, QByteArray eol, bool first) {
    Line line;
    QByteArray bytes = text;
    if (first && bytes.startsWith(Utf8Bom)) bytes.remove(0, Utf8Bom.size());
    const QString s = QString::fromUtf8(bytes).trimmed();
    line.text = std::move(text);
    line.eol = std::move(eol);
    if (s.startsWith(QLatin1Char(';'))) {
        line.kind = Kind::Comment;
    } else if (s.startsWith(QLatin1Char('['))) {
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        line.kind = Kind::Section;
        // Text after the bracket is ignored, and a missing bracket takes the rest of the line:
        // "[View] x" and "[View" both name View.
        line.name = s.mid(1, close < 0 ? -1 : close - 1).trimmed();
    } else if (const qsizetype eq = s.indexOf(QLatin1Char('=')); eq > 0) {
        line.name = s.left(eq).trimmed();
        if (!line.name.isEmpty()) {
            line.kind = Kind::Key;
            // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
            line.value = s.mid(eq + 1).trimmed();
        }
    }
    return line;
}

// Finds the first section of that name; reads and writes do not see later ones. The index holds
// only until lines are inserted or erased.
int SettingsFile::FindSection(const QString& name) const {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Kind::Section && SameName(lines[i].name, name)) return int(i);
    return -1;
}

// One past the section's last line, which is lines.size() for the last section.
int SettingsFile::SectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < lines.size() && lines[i].kind != Kind::Section)
        ++i;
    return int(i);
}

int SettingsFile::FindKey(int header, const QString& key) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines[size_t(i)].kind == Kind::Key && SameName(lines[size_t(i)].name, key)) return i;
    return -1;
}

// Needed before anything is put after a last line without a break, or "a=1" and "b=2" would be
// written as "a=1b=2".
void SettingsFile::EnsureLineBreak(int index) {
    if (lines[size_t(index)].eol.isEmpty()) lines[size_t(index)].eol = lineBreak;
}

// Parsing the new text gives it the kind, name and value that loading it from the file would give.
SettingsFile::Line SettingsFile::NewLine(const QString& text) const {
    return ParseLine(text.toUtf8(), lineBreak, false);
}

QString SettingsFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    const int header = FindSection(CleanName(section));
    if (header < 0) return defaultValue;
    const int k = FindKey(header, CleanName(key));
    if (k < 0) return defaultValue;
    // Only the returned copy is cut; the stored line keeps its full value.
    return CutText(lines[size_t(k)].value);
}

int SettingsFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    // The empty default does not parse, so a missing key ends in defaultValue just as an invalid
    // value does.
    return ParseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool SettingsFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList SettingsFile::ReadSectionKeys(const QString& section) const {
    QStringList keys;
    for (Entry& entry : ReadSection(section))
        keys << std::move(entry.Key);
    return keys;
}

std::vector<SettingsFile::Entry> SettingsFile::ReadSection(const QString& section) const {
    std::vector<Entry> entries;
    const int header = FindSection(CleanName(section));
    if (header < 0) return entries;
    const int end = SectionEnd(header);
    QSet<QString> seen; // folded names: the first of duplicate keys wins
    for (int i = header + 1; i < end; ++i) {
        const Line& line = lines[size_t(i)];
        if (line.kind != Kind::Key) continue;
        const QString folded = line.name.toCaseFolded();
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        entries.push_back({line.name, CutText(line.value)});
    }
    return entries;
}

// Changes only the lines in memory and marks them dirty; the file changes at UpdateFile or in the
// destructor.
void SettingsFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = CleanName(section);
    const QString keyName = CleanName(key);
    const QString text = CleanValue(value);
    const int header = FindSection(sectionName);

    if (header < 0) {
        if (!lines.empty()) {
            EnsureLineBreak(int(lines.size()) - 1);
            const Line& last = lines.back();
            // A blank line sets the new section apart unless the file already ends with one. The
            // reference must not be used after push_back, which may move the lines.
            if (last.kind != Kind::Other || !QString::fromUtf8(last.text).trimmed().isEmpty())
                lines.push_back(NewLine(QString()));
        }
        lines.push_back(NewLine(QLatin1Char('[') + sectionName + QLatin1Char(']')));
        lines.push_back(NewLine(keyName + QLatin1Char('=') + text));
        dirty = true;
        return;
    }

    if (const int k = FindKey(header, keyName); k >= 0) {
        Line& line = lines[size_t(k)];
        if (line.value == text) return; // nothing to change: keep the line as it is
        // The key keeps the file's spelling, not the caller's, and its own line break, which may
        // be empty or differ from lineBreak.
        Line changed = NewLine(line.name + QLatin1Char('=') + text);
        changed.eol = line.eol;
        line = std::move(changed);
        dirty = true;
        return;
    }

    // After the last key, so comments and blank lines that lead to the next
    // section stay with it.
    int after = header;
    // With no key in the section, the new line goes right below the header.
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines[size_t(i)].kind == Kind::Key) after = i;
    EnsureLineBreak(after);
    lines.insert(lines.begin() + after + 1, NewLine(keyName + QLatin1Char('=') + text));
    dirty = true;
}

void SettingsFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void SettingsFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsFile::EraseSection(const QString& section) {
    const QString name = CleanName(section);
    // Erasing shifts the indices, so each round searches afresh until no section of that name is
    // left. Comments up to the next header go too.
    for (int header = FindSection(name); header >= 0; header = FindSection(name)) {
        lines.erase(lines.begin() + header, lines.begin() + SectionEnd(header));
        dirty = true;
    }
}

bool SettingsFile::UpdateFile() {
    if (!dirty) return true;
    dirty = false;
    lastError.clear();
    const QFileInfo info(fileName);
    // readFailed is tested first, so an unreadable file is left alone and no directory is created.
    bool ok = !readFailed && QDir().mkpath(info.absolutePath());
    if (ok) {
        QByteArray text;
        for (const Line& line : lines)
            text += line.text + line.eol;
        // Every failed write, sync or close keeps the old file and is reported.
        ok = WriteWholeFile(fileName, text) == FileWriteResult::Written;
    }
    if (!ok) lastError = QStringLiteral("Unable to write to %1").arg(info.absoluteFilePath());
    return ok;
}
