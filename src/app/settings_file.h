// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings file RADUZUZI.INI: sections in brackets with "key=value"
// lines, read and written with the rules of the Windows private-profile
// functions (QSettings follows other rules: case-sensitive names, escapes,
// lists). Section and key names are trimmed and case-insensitive, the first
// of duplicate keys wins, only a line whose first non-blank character is ';'
// is a comment, values are taken as they stand apart from surrounding blanks.
//
// An object is one opening of the file: the constructor reads it once, reads
// and writes work on that copy in memory, and UpdateFile()/Close() (or the
// destructor) write it back whole and atomically. Lines that no write touched
// are written back byte for byte. Keep an object only for the duration of one
// place that reads or writes; nothing is cached between places.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// $XDG_CONFIG_HOME/RadUzuzi/ (default ~/.config/RadUzuzi/), with a trailing '/'.
QString SettingsDirectory();
// SettingsDirectory() + "RADUZUZI.INI".
QString SettingsFilePath();
// The program file's name upper-cased with ".INI" ("raduzuzi" -> "RADUZUZI.INI";
// a Windows-style ".EXE" is replaced).
QString ProgramIniFileName(const QString& programPath);

class SettingsFile {
public:
    // Text values read back have at most this many characters.
    static constexpr int MaxTextLength = 255;

    // Opens SettingsFilePath().
    SettingsFile();
    // A bare file name (no directory) lives in SettingsDirectory().
    explicit SettingsFile(const QString& fileName);
    // Writes pending changes; a failure here can only be logged, so callers
    // that write call UpdateFile() themselves.
    ~SettingsFile();

    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const QString& FileName() const { return fileName; }

    // Missing section or key gives the default.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after "0x"/"0X" (0x1D4 = 468,
    // up to 0xFFFFFFFF taken as a 32-bit pattern). The whole value must be a
    // number: "12abc", "0x", "1.5" or a value out of range give the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer other than 0 is true; a missing or invalid value gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // Names of the keys of a section in file order (as spelt in the file, each once).
    QStringList ReadSectionKeys(const QString& section) const;
    struct Entry {
        QString Key;   // as spelt in the file
        QString Value; // as ReadString gives it
    };
    // The keys of a section with their values in file order, each name once
    // with the value that ReadString gives for it, in one pass: a section of
    // many keys read key by key would cost a search of the file per key.
    std::vector<Entry> ReadSection(const QString& section) const;

    // An existing key keeps its line (rewritten as "name=value" only when the
    // value changes); a new key follows the last key of its section; a new
    // section goes at the end of the file. Line breaks in a value become spaces.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" / "0"
    // Removes every section of that name with all its lines.
    void EraseSection(const QString& section);

    // Writes pending changes (creating the settings directory if needed).
    // On failure returns false and LastError() is "Unable to write to <path>";
    // the pending changes are dropped.
    bool UpdateFile();
    bool Close() { return UpdateFile(); }
    const QString& LastError() const { return lastError; }

private:
    enum class Kind { Other, Comment, Section, Key };
    struct Line {
        QByteArray text; // as in the file, without the line break
        QByteArray eol;  // "\n", "\r\n" or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed
    };

    void Load();
    static Line ParseLine(QByteArray text, QByteArray eol, bool first);
    int FindSection(const QString& name) const;
    int SectionEnd(int header) const;
    int FindKey(int header, const QString& key) const;
    void EnsureLineBreak(int index);
    Line NewLine(const QString& text) const;

    QString fileName;
    std::vector<Line> lines;
    QByteArray lineBreak = "\n"; // for new lines: the file's own style
    bool readFailed = false;     // the file exists but could not be read: never overwrite it
    bool dirty = false;
    QString lastError;
};
