// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/settings_file.h"
#include "support/file_bytes.h"
#include "support/file_faults.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Operations as text: "W|section|key|value" writes a string, "E|section" erases.
void Apply(SettingsFile& ini, const QStringList& ops) {
    // The operations run in the order given, which matters to the rows that erase a section and
    // then write it again.
    for (const QString& op : ops) {
        // Empty parts are kept, so "W|A|K|" gives four parts and writes an empty value. A value
        // with a bar in it would be cut at the bar, so the rows must not use one.
        const QStringList p = op.split(QLatin1Char('|'));
        // The QFAIL at the end of this chain returns from Apply only. The calling test runs on,
        // already marked as failed.
        if (p[0] == QLatin1String("W"))
            ini.WriteString(p[1], p[2], p[3]);
        else if (p[0] == QLatin1String("E"))
            ini.EraseSection(p[1]);
        else
            QFAIL(qPrintable("bad op " + op));
    }
}

// About 12 KB of settings, as a long text history makes them.
QByteArray LongSettings(char letter) {
    // The text depends on nothing but the letter, so a file of 'a' rewritten by RewriteHistory
    // with 'b' must equal LongSettings('b') byte for byte.
    QByteArray text = "[Options]\nAutoSave=1\n\n[History]\n";
    // The loop stops at the first length of 12288 or more. After the 32 bytes of the head, an
    // entry takes 71 to 73 bytes, which gives History_0 to History_169 and 12332 bytes in all.
    for (int i = 0; text.size() < 12 * 1024; ++i)
        text += "History_" + QByteArray::number(i) + "=" + QByteArray(60, letter) + "\n";
    return text;
}

// Writes every history entry of LongSettings with `letter`.
void RewriteHistory(SettingsFile& ini, char letter) {
    // The key list is fetched once, before the first write, so the writes do not disturb the loop.
    // [Options] is left alone.
    for (const QString& key : ini.ReadSectionKeys("History"))
        ini.WriteString("History", key, QString(60, QLatin1Char(letter)));
}

// Hidden and System are asked for so that a temporary file with a leading dot or a link that leads
// nowhere is listed too. Sorting by name lets two listings be compared directly.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// stat follows links, so for a link this is the inode of the file at the end of the chain. 0 means
// that the path could not be read.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// The tests compare whole files byte by byte, because the class promises to leave alone what it
// was not asked to change. Each test function and data row works in a temporary home of its own,
// made by init.
class TestSettingsFile : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;

    // Puts raw bytes in place without going through SettingsFile, so that odd layouts reach the
    // parser unchanged. It has to run before a SettingsFile is opened, since an opening keeps the
    // copy it read.
    void Fixture(const QByteArray& bytes) { WriteBytes(home->IniPath(), bytes); }

private slots:
    void init() {
        // emplace destroys the home of the previous test before it builds the new one, so no
        // settings file is carried over from row to row.
        home.emplace();
        QVERIFY(home->isValid());
    }

    void paths_data() {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expectedDir"); // relative to the temporary directory
        QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/config") << "/config/RadUzuzi/";
        // A slash at the end of the variable must not give a double slash in the path.
        QTest::newRow("XDG_CONFIG_HOME with slash") << QByteArray("/config/") << "/config/RadUzuzi/";
        QTest::newRow("unset") << QByteArray() << "/home/.config/RadUzuzi/";
        // A relative value is treated like an unset one: both lead to .config in the home
        // directory.
        QTest::newRow("relative is ignored") << QByteArray("rel/cfg") << "/home/.config/RadUzuzi/";
    }
    void paths() {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expectedDir);
        // An empty column stands for a variable that is not set at all. An absolute value is put
        // below the temporary root, a relative one is passed on as it is.
        if (xdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg.startsWith('/') ? home->Root().toUtf8() + xdg : xdg);
        QCOMPARE(SettingsDirectory(), home->Root() + expectedDir);
        QCOMPARE(SettingsFilePath(), home->Root() + expectedDir + "RADUZUZI.INI");
        QCOMPARE(SettingsFile().FileName(), SettingsFilePath());
        // A bare file name means the settings directory. A name with a directory in it is taken
        // from the current directory instead, as writeFailureNamesTheFullPath shows.
        QCOMPARE(SettingsFile("RADUZUZI.INI").FileName(), SettingsFilePath());
    }

    // The name is made from the part after the last slash, without a final .exe in either case, in
    // capitals and with .INI added.
    void programIniFileName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "raduzuzi"
                              << "RADUZUZI.INI";
        QTest::newRow("with directory") << "/opt/rad/bin/raduzuzi"
                                        << "RADUZUZI.INI";
        QTest::newRow("windows name") << "C:/GAMES/RADUZUZI.EXE"
                                      << "RADUZUZI.INI";
        QTest::newRow("lower exe") << "raduzuzi.exe"
                                   << "RADUZUZI.INI";
        // Only .exe is taken off. Cutting at the last dot would turn this name into
        // RADUZUZI-1.INI.
        QTest::newRow("dot kept") << "raduzuzi-1.3"
                                  << "RADUZUZI-1.3.INI";
    }
    void programIniFileName() {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(ProgramIniFileName(program), expected);
    }

    void defaultsWithoutFile() {
        {
            // The object lives in a block of its own so that its destructor has run before the
            // directory is looked for. Neither the reads, nor UpdateFile with nothing pending, nor
            // the destructor may create it.
            SettingsFile ini;
            QCOMPARE(ini.ReadInteger("Options", "AutoSave", 0), 0);
            QCOMPARE(ini.ReadBool("Options", "ShowGrid", false), false);
            QCOMPARE(ini.ReadInteger("Palette", "X", 468), 468);
            QCOMPARE(ini.ReadInteger("Palette", "Y", 315), 315);
            QCOMPARE(ini.ReadString("Paths", "WorkDir", "/opt/rad/"), QString("/opt/rad/"));
            QCOMPARE(ini.ReadInteger("Windows", "Count", -1), -1);
            QVERIFY(ini.ReadSectionKeys("Options").isEmpty());
            QVERIFY(ini.UpdateFile());
        }
        // Reading alone creates nothing.
        QVERIFY(!QFileInfo::exists(home->ConfigHome()));
    }

    // No valid row expects 99, so a result of 99 can only be the default, given because the text
    // was refused.
    void readInteger_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected"); // the default is 99
        QTest::newRow("decimal") << "468" << 468;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("plus sign") << "+5" << 5;
        QTest::newRow("blanks around") << "  12\t" << 12;
        // 0x1D4 is 1 * 256 + 13 * 16 + 4 = 468.
        QTest::newRow("hex") << "0x1D4" << 468;
        QTest::newRow("hex upper prefix, mixed digits") << "0X1d4" << 468;
        QTest::newRow("hex zero") << "0x0" << 0;
        // Hex gives the 32 bits of the number, not its size: with all bits set the int is -1.
        // Decimal text has to lie within the int range instead.
        QTest::newRow("hex full pattern") << "0xFFFFFFFF" << -1;
        // The value is limited, not the number of digits: sixteen digits are accepted because the
        // leading ones are zeros.
        QTest::newRow("hex leading zeros") << "0x00000000000001D4" << 468;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 alone does not fit in an int.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("empty") << "" << 99;
        QTest::newRow("text") << "abc" << 99;
        // The whole text has to be a number. The leading 12 is not taken on its own.
        QTest::newRow("trailing junk") << "12abc" << 99;
        QTest::newRow("inner blank") << "1 2" << 99;
        QTest::newRow("fraction") << "1.5" << 99;
        QTest::newRow("sign alone") << "-" << 99;
        QTest::newRow("double sign") << "--1" << 99;
        QTest::newRow("prefix alone") << "0x" << 99;
        QTest::newRow("bad hex digit") << "0x1G" << 99;
        // No sign is accepted on a hex number, neither after the prefix here nor before it in the
        // next row.
        QTest::newRow("signed hex") << "0x-5" << 99;
        QTest::newRow("negative hex") << "-0x5" << 99;
        QTest::newRow("pascal hex") << "$1D4" << 99;
        QTest::newRow("too large") << "2147483648" << 99;
        QTest::newRow("too small") << "-2147483649" << 99;
        QTest::newRow("far too large") << "99999999999999999999999" << 99;
        // This needs 33 bits, one more than the largest pattern accepted above.
        QTest::newRow("hex too large") << "0x100000000" << 99;
        // This is a digit in Unicode but not one of 0 to 9, so a test for digits that goes by
        // Unicode classes would wrongly accept it.
        QTest::newRow("non-ascii digit") << QString::fromUtf8("\u0663") << 99;
    }
    void readInteger() {
        QFETCH(QString, value);
        QFETCH(int, expected);
        Fixture("[Palette]\nX=" + value.toUtf8() + "\n");
        SettingsFile ini;
        QCOMPARE(ini.ReadInteger("Palette", "X", 99), expected);
    }

    // A bool is read as an integer, and anything but zero is true. In the rows with a valid number
    // the default is the opposite of the expected result, so falling back to it would show.
    void readBool_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("5 is true") << QByteArray("ShowGrid=5") << false << true;
        QTest::newRow("1 is true") << QByteArray("ShowGrid=1") << false << true;
        QTest::newRow("-1 is true") << QByteArray("ShowGrid=-1") << false << true;
        QTest::newRow("hex 0x10 is true") << QByteArray("ShowGrid=0x10") << false << true;
        QTest::newRow("0 is false") << QByteArray("ShowGrid=0") << true << false;
        QTest::newRow("hex zero is false") << QByteArray("ShowGrid=0x0") << true << false;
        QTest::newRow("abc gives default true") << QByteArray("ShowGrid=abc") << true << true;
        QTest::newRow("abc gives default false") << QByteArray("ShowGrid=abc") << false << false;
        // Words are not numbers, so this gives the default, not true.
        QTest::newRow("word true is invalid") << QByteArray("ShowGrid=true") << false << false;
        QTest::newRow("empty gives default") << QByteArray("ShowGrid=") << true << true;
        QTest::newRow("missing gives default") << QByteArray("Other=1") << true << true;
    }
    void readBool() {
        QFETCH(QByteArray, line);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        Fixture("[Options]\n" + line + "\n");
        SettingsFile ini;
        QCOMPARE(ini.ReadBool("Options", "ShowGrid", defaultValue), expected);
    }

    // The default is a text that no row stores, which tells a missing key from one that is present
    // with an empty value.
    void readString_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // default is "<default>"
        const QByteArray simple = "[Options]\nAutoSave=2\n";
        QTest::newRow("plain") << simple << "Options"
                               << "AutoSave"
                               << "2";
        QTest::newRow("section case") << simple << "OPTIONS"
                                      << "AutoSave"
                                      << "2";
        QTest::newRow("key case") << simple << "options"
                                  << "autosave"
                                  << "2";
        QTest::newRow("caller's names trimmed") << simple << " Options "
                                                << "\tAutoSave "
                                                << "2";
        // Blanks go from inside the brackets, around the key and around the value. Blanks within a
        // value stay, as the next row shows.
        QTest::newRow("file's names and value trimmed")
            << QByteArray("  [ options ]  \n   autoSAVE \t=   2  \n") << "Options"
            << "AutoSave"
            << "2";
        QTest::newRow("inner blanks of a value kept") << QByteArray("[P]\nK=  a  b  \n") << "P"
                                                      << "K"
                                                      << "a  b";
        QTest::newRow("first duplicate key wins")
            << QByteArray("[Options]\nAutoSave=1\nautosave=2\n") << "Options"
            << "AutoSave"
            << "1";
        // Section names match without regard to case, so [a] repeats [A]. The search uses the
        // first of them.
        QTest::newRow("first duplicate section wins")
            << QByteArray("[A]\nK=1\n[B]\nK=3\n[a]\nK=2\nL=4\n") << "A"
            << "K"
            << "1";
        // The search does not go on to a second section of the same name, even when the first one
        // lacks the key. The write rows below rely on the same choice.
        QTest::newRow("key of a later duplicate section is not seen")
            << QByteArray("[A]\nK=1\n[a]\nL=4\n") << "A"
            << "L"
            << "<default>";
        QTest::newRow("semicolon line is a comment") << QByteArray("[Options]\n;AutoSave=1\n") << "Options"
                                                     << "AutoSave"
                                                     << "<default>";
        QTest::newRow("indented semicolon line is a comment")
            << QByteArray("[Options]\n  ;AutoSave=1\n") << "Options"
            << "AutoSave"
            << "<default>";
        // Only a semicolon starts a comment. The hash is part of the key, which also decides where
        // write() puts a new key after such a line.
        QTest::newRow("hash is no comment") << QByteArray("[Options]\n#AutoSave=1\n") << "Options"
                                            << "#AutoSave"
                                            << "1";
        QTest::newRow("semicolon inside a value is kept")
            << QByteArray("[Paths]\nWorkDir=/a;b ; not a comment\n") << "Paths"
            << "WorkDir"
            << "/a;b ; not a comment";
        QTest::newRow("no escapes") << QByteArray("[P]\nK=C:\\TEMP\\new\\\n") << "P"
                                    << "K"
                                    << "C:\\TEMP\\new\\";
        QTest::newRow("quotes kept") << QByteArray("[P]\nK=\"x\"\n") << "P"
                                     << "K"
                                     << "\"x\"";
        // QSettings would split this value at the comma. Here the text comes back whole.
        QTest::newRow("no lists") << QByteArray("[P]\nK=a, b\n") << "P"
                                  << "K"
                                  << "a, b";
        // The line is split at its first equals sign, and later ones belong to the value.
        QTest::newRow("equals sign in value") << QByteArray("[P]\nK=a=b\n") << "P"
                                              << "K"
                                              << "a=b";
        // A key that is present with nothing after the equals sign gives an empty text.
        // ReadInteger and ReadBool do fall back to the default for the same line.
        QTest::newRow("empty value is no default") << QByteArray("[P]\nK=\n") << "P"
                                                   << "K"
                                                   << "";
        QTest::newRow("key before any section") << QByteArray("K=1\n[P]\n") << "P"
                                                << "K"
                                                << "<default>";
        QTest::newRow("line without equals is no key") << QByteArray("[P]\nK\n") << "P"
                                                       << "K"
                                                       << "<default>";
        QTest::newRow("key does not leak into next section") << QByteArray("[A]\n[B]\nK=1\n") << "A"
                                                             << "K"
                                                             << "<default>";
        QTest::newRow("CRLF file") << QByteArray("[P]\r\nK=abc\r\nL=1\r\n") << "P"
                                   << "K"
                                   << "abc";
        QTest::newRow("last line without break") << QByteArray("[P]\nK=abc") << "P"
                                                 << "K"
                                                 << "abc";
        // The mark stands directly before the bracket. If it were not skipped, the first line
        // would not be seen as a section header.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[P]\nK=1\n") << "P"
                                   << "K"
                                   << "1";
        // The two bytes C3 BC are one character in UTF-8, so the value is decoded when read, not
        // taken byte by byte.
        QTest::newRow("UTF-8 value") << QByteArray("[P]\nK=/home/j\xC3\xBCrgen/\n") << "P"
                                     << "K" << QString::fromUtf8("/home/j\u00FCrgen/");
        QTest::newRow("missing section") << simple << "Palette"
                                         << "AutoSave"
                                         << "<default>";
        QTest::newRow("missing key") << simple << "Options"
                                     << "ShowGrid"
                                     << "<default>";
    }
    void readString() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Fixture(file);
        SettingsFile ini;
        QCOMPARE(ini.ReadString(section, key, "<default>"), expected);
    }

    // The limit of 255 counts QChars, the 16-bit units of a QString, not bytes or visible
    // characters.
    void textLimit_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString a255(255, QLatin1Char('a'));
        QTest::newRow("254") << QString(254, 'b') << QString(254, 'b');
        QTest::newRow("255 kept") << a255 << a255;
        QTest::newRow("256 cut") << a255 + "z" << a255;
        QTest::newRow("300 cut") << a255 + QString(45, 'z') << a255;
        // The cut never splits a surrogate pair.
        const QString clef = QString::fromUtf8("\U0001D11E");
        // The clef takes two QChars, so the text has 256. A cut at 255 would leave half of the
        // pair, and the whole clef is dropped instead, which leaves 254.
        QTest::newRow("surrogate at the cut") << QString(254, 'c') + clef << QString(254, 'c');
    }
    void textLimit() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        {
            SettingsFile ini;
            ini.WriteString("History", "History_0", value);
            QVERIFY(ini.UpdateFile());
            // The limit holds at once for the object that wrote the text, not only after the file
            // is read again.
            QCOMPARE(ini.ReadString("History", "History_0", ""), expected);
        }
        // The file holds the whole text; only reading is limited.
        QVERIFY(ReadBytes(home->IniPath()).contains("History_0=" + value.toUtf8() + "\n"));
        SettingsFile again;
        QCOMPARE(again.ReadString("History", "History_0", ""), expected);
    }

    // The limit applies to text from the file. A default of 302 characters comes back whole.
    void defaultIsNotCut() {
        const QString longDir = "/" + QString(300, 'd') + "/";
        QCOMPARE(SettingsFile().ReadString("Paths", "WorkDir", longDir), longDir);
    }

    // Each row gives the file before, the operations and the exact bytes expected after them.
    // Lines that no operation touches must come through unchanged, with their blanks, comments and
    // line breaks.
    void write_data() {
        QTest::addColumn<QByteArray>("before"); // empty: no file
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QByteArray>("after");

        // Holds what a careless rewrite would lose: comments, blank lines, blanks around an equals
        // sign, a hash line that is a key, and a number in hex.
        const QByteArray typical = "; RadUzuzi settings\n"
                                   "\n"
                                   "[Options]\n"
                                   "AutoSave = 7  \n"
                                   "ShowGrid=0\n"
                                   "#Hash=not a comment\n"
                                   "\n"
                                   "; the palette window\n"
                                   "[Palette]\n"
                                   "X=0x1D4\n"
                                   "Y=315\n"
                                   "\n"
                                   "[Paths]\n"
                                   "WorkDir=/cars/\n";

        QTest::newRow("new file") << QByteArray()
                                  << QStringList{"W|Options|AutoSave|1", "W|Options|ShowGrid|0"}
                                  << QByteArray("[Options]\nAutoSave=1\nShowGrid=0\n");
        // A new section goes to the end with a blank line before it. Y comes last but joins the
        // [Palette] that is already there, ahead of [Options].
        QTest::newRow("new sections in order of writing")
            << QByteArray() << QStringList{"W|Palette|X|468", "W|Options|ShowGrid|1", "W|Palette|Y|315"}
            << QByteArray("[Palette]\nX=468\nY=315\n\n[Options]\nShowGrid=1\n");
        QTest::newRow("change one key, rest untouched")
            << typical << QStringList{"W|Options|ShowGrid|1"}
            << QByteArray(typical).replace("ShowGrid=0\n", "ShowGrid=1\n");
        // The new value is compared with the trimmed old one. When they are equal the line is not
        // rebuilt, so "AutoSave = 7  " keeps its blanks and the hex number its form.
        QTest::newRow("same value leaves the line as it is")
            << typical << QStringList{"W|Options|AutoSave|7", "W|Palette|X|0x1D4"} << typical;
        // A changed line is built anew as key=value, so the indent and the blanks around the
        // equals sign go, but the key stays in the file's lower case. The header line is not
        // touched.
        QTest::newRow("changed line keeps the file's spelling of the key")
            << QByteArray("[options]\n  autosave = 7\n") << QStringList{"W|OPTIONS|AutoSave|1"}
            << QByteArray("[options]\nautosave=1\n");
        QTest::newRow("AutoSave 7 stays when other keys are written")
            << typical << QStringList{"W|Palette|X|500", "W|Palette|Y|300", "W|Options|ShowGrid|1"}
            << QByteArray(typical)
                   .replace("X=0x1D4\nY=315\n", "X=500\nY=300\n")
                   .replace("ShowGrid=0\n", "ShowGrid=1\n");
        // The hash line counts as the last key of [Options], so Extra goes below it. It must stay
        // above the blank line and the comment that introduce [Palette].
        QTest::newRow("new key after the last key of its section")
            << typical << QStringList{"W|Options|Extra|x"}
            << QByteArray(typical).replace("#Hash=not a comment\n", "#Hash=not a comment\nExtra=x\n");
        QTest::newRow("new key in the last section")
            << typical << QStringList{"W|Paths|Other|y"} << typical + "Other=y\n";
        // With no key to follow, the new line goes directly below the header, ahead of the
        // comment.
        QTest::newRow("new key in a section with no keys")
            << QByteArray("[A]\n; about A\n\n[B]\nK=1\n") << QStringList{"W|a|N|2"}
            << QByteArray("[A]\nN=2\n; about A\n\n[B]\nK=1\n");
        QTest::newRow("new section at the end") << typical << QStringList{"W|History|History_0|Sample text"}
                                                << typical + "\n[History]\nHistory_0=Sample text\n";
        // The blank line at the end already separates the sections, so no second one is added.
        QTest::newRow("new section after a blank last line")
            << QByteArray("[A]\nK=1\n\n") << QStringList{"W|B|L|2"} << QByteArray("[A]\nK=1\n\n[B]\nL=2\n");
        // The old last line must get its break first, or the two keys would run together as
        // K=1L=2.
        QTest::newRow("file without final line break, new key")
            << QByteArray("[A]\nK=1") << QStringList{"W|A|L|2"} << QByteArray("[A]\nK=1\nL=2\n");
        // Changing the last line does not add the break that was missing.
        QTest::newRow("file without final line break, changed key")
            << QByteArray("[A]\nK=1") << QStringList{"W|A|K|2"} << QByteArray("[A]\nK=2");
        QTest::newRow("file without final line break, new section")
            << QByteArray("[A]\nK=1") << QStringList{"W|B|L|2"} << QByteArray("[A]\nK=1\n\n[B]\nL=2\n");
        // The file's own line break is used for the added key, the blank line and the new header
        // alike.
        QTest::newRow("CRLF file keeps CRLF")
            << QByteArray("[A]\r\nK=1\r\n") << QStringList{"W|A|K|3", "W|A|L|2", "W|B|M|4"}
            << QByteArray("[A]\r\nK=3\r\nL=2\r\n\r\n[B]\r\nM=4\r\n");
        QTest::newRow("first duplicate key is the one changed")
            << QByteArray("[A]\nK=1\nk=2\n") << QStringList{"W|A|K|3"} << QByteArray("[A]\nK=3\nk=2\n");
        // The new key has to go into the first [A], because reading looks nowhere else.
        QTest::newRow("first duplicate section is the one changed")
            << QByteArray("[A]\nK=1\n[A]\nK=2\n") << QStringList{"W|A|L|3"}
            << QByteArray("[A]\nK=1\nL=3\n[A]\nK=2\n");
        // Each break character becomes one blank, so the \r\n before X leaves two. Without this
        // the text could start a section of its own in the file.
        QTest::newRow("line break in a value cannot add lines")
            << QByteArray() << QStringList{"W|A|K|one\n[Evil]\r\nX=1"}
            << QByteArray("[A]\nK=one [Evil]  X=1\n");
        // These bytes cannot be decoded as UTF-8 and encoded again without loss. They survive only
        // if untouched lines are kept as bytes.
        QTest::newRow("bytes that are not UTF-8 survive")
            << QByteArray("; caf\xE9\n[A]\nK=\xFF\xFE\n[B]\nL=1\n") << QStringList{"W|B|L|2"}
            << QByteArray("; caf\xE9\n[A]\nK=\xFF\xFE\n[B]\nL=2\n");
        QTest::newRow("BOM survives") << QByteArray("\xEF\xBB\xBF[A]\nK=1\n") << QStringList{"W|A|K|2"}
                                      << QByteArray("\xEF\xBB\xBF[A]\nK=2\n");
        // A section runs from its header to the line before the next header. The blank line after
        // Y=315 goes with it, while the comment above [Palette] belongs to [Options] and stays.
        QTest::newRow("erase a middle section keeps the others")
            << typical << QStringList{"E|palette"}
            << QByteArray(
                   "; RadUzuzi settings\n\n[Options]\nAutoSave = 7  \nShowGrid=0\n#Hash=not a comment\n\n"
                   "; the palette window\n[Paths]\nWorkDir=/cars/\n");
        QTest::newRow("erase the last section")
            << typical << QStringList{"E|Paths"} << typical.left(typical.indexOf("[Paths]"));
        QTest::newRow("erase a missing section changes nothing")
            << typical << QStringList{"E|History"} << typical;
        // Reading and writing use the first section of a name, but erasing takes them all. If it
        // did not, the second [h] would become the first and its old keys would show up again.
        QTest::newRow("erase removes every duplicate")
            << QByteArray("[H]\nA=1\n[K]\nB=2\n[h]\nC=3\n") << QStringList{"E|H"} << QByteArray("[K]\nB=2\n");
        // Erasing forgets the old place, so the rewritten section comes last, and History_1 does
        // not come back with it.
        QTest::newRow("erase and rewrite puts the section at the end")
            << QByteArray("[History]\nHistory_0=old\nHistory_1=older\n[Options]\nAutoSave=1\n")
            << QStringList{"E|History", "W|History|History_0|new"}
            << QByteArray("[Options]\nAutoSave=1\n\n[History]\nHistory_0=new\n");
        QTest::newRow("empty value written")
            << QByteArray("[A]\nK=1\n") << QStringList{"W|A|K|"} << QByteArray("[A]\nK=\n");
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, ops);
        QFETCH(QByteArray, after);
        if (!before.isEmpty()) Fixture(before);
        {
            // The block ends before the file is compared, so the bytes are those left after the
            // destructor, which must not add anything to what UpdateFile wrote.
            SettingsFile ini;
            Apply(ini, ops);
            QVERIFY2(ini.UpdateFile(), qPrintable(ini.LastError()));
        }
        QCOMPARE(ReadBytes(home->IniPath()), after);
    }

    // UpdateFile is not called here, so the file is written by the destructor at the end of the
    // block.
    void typedWrites() {
        {
            SettingsFile ini;
            ini.WriteInteger("Windows", "Count", -1);
            ini.WriteInteger("Palette", "X", 468);
            ini.WriteBool("Options", "ShowGrid", true);
            ini.WriteBool("Options", "AutoSave", false);
        }
        QCOMPARE(
            ReadBytes(home->IniPath()),
            QByteArray("[Windows]\nCount=-1\n\n[Palette]\nX=468\n\n[Options]\nShowGrid=1\nAutoSave=0\n"));
        SettingsFile ini;
        QCOMPARE(ini.ReadInteger("Windows", "Count", 0), -1);
        QCOMPARE(ini.ReadBool("Options", "ShowGrid", false), true);
    }

    // ReadBool turns 5 into true and WriteBool stores true as 1. The texts 5 and 1 differ, so the
    // line is rewritten, unlike one whose value stays the same.
    void showGridFiveWrittenBackAsOne() {
        Fixture("[Options]\nShowGrid=5\n");
        SettingsFile ini;
        const bool grid = ini.ReadBool("Options", "ShowGrid", false);
        QVERIFY(grid);
        ini.WriteBool("Options", "ShowGrid", grid);
        QVERIFY(ini.Close());
        QCOMPARE(ReadBytes(home->IniPath()), QByteArray("[Options]\nShowGrid=1\n"));
    }

    void readSectionKeys_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("expected");
        // The second mainform_left differs only in case and is left out. The comment is no key,
        // and Later stands in a repeated section that is not searched.
        QTest::newRow("file order, each once")
            << "WindowsRestorer"
            << QStringList{"MainForm_Title", "MainForm_Left", "Form0_Left", "Form0_Title"};
        QTest::newRow("section name case")
            << "windowsrestorer"
            << QStringList{"MainForm_Title", "MainForm_Left", "Form0_Left", "Form0_Title"};
        QTest::newRow("missing section") << "History" << QStringList{};
        QTest::newRow("empty section") << "Empty" << QStringList{};
    }
    void readSectionKeys() {
        QFETCH(QString, section);
        QFETCH(QStringList, expected);
        Fixture(
            "[WindowsRestorer]\nMainForm_Title=RadUzuzi\n; note\nMainForm_Left=3\nmainform_left=4\n"
            "Form0_Left=5\nForm0_Title=a.bmp\n[Empty]\n\n[Windows]\nCount=0\n[WindowsRestorer]\nLater=1\n");
        const SettingsFile ini;
        QCOMPARE(ini.ReadSectionKeys(section), expected);
        // The whole section at once gives each key with what ReadString gives.
        const std::vector<SettingsFile::Entry> entries = ini.ReadSection(section);
        // Both sizes are brought to qsizetype because QCOMPARE needs the same type on both sides.
        QCOMPARE(qsizetype(entries.size()), expected.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(entries[i].Key, expected[qsizetype(i)]);
            // ReadSection and ReadString must agree on each key, so that a caller can replace a
            // loop of single reads by one call.
            QCOMPARE(entries[i].Value, ini.ReadString(section, expected[qsizetype(i)], "<none>"));
        }
    }

    // Values of a section read at once are cut as ReadString cuts them.
    void readSectionCutsLongValues() {
        Fixture("[History]\nHistory_0=" + QByteArray(300, 'x') + "\nHistory_1=b\n");
        // The SettingsFile is gone at the end of this statement, so the entries have to own their
        // texts.
        const std::vector<SettingsFile::Entry> entries = SettingsFile().ReadSection("History");
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].Value, QString(SettingsFile::MaxTextLength, 'x'));
        QCOMPARE(entries[1].Value, QString("b"));
    }

    void directoryCreatedWhenFirstWritten() {
        // Several levels are missing here, so the write has to create the whole path and not just
        // the last directory.
        home->SetConfigHome(home->Root() + "/not/yet/there");
        {
            SettingsFile ini;
            QCOMPARE(ini.ReadInteger("Options", "AutoSave", 0), 0);
        }
        QVERIFY(!QFileInfo::exists(home->ConfigHome()));
        {
            SettingsFile ini;
            ini.WriteInteger("Options", "AutoSave", 2);
            QVERIFY(ini.UpdateFile());
        }
        QVERIFY(QFileInfo(home->ConfigHome() + "/RadUzuzi").isDir());
        QCOMPARE(ReadBytes(home->IniPath()), QByteArray("[Options]\nAutoSave=2\n"));
        // No stray temporary files next to it.
        QCOMPARE(QDir(home->ConfigHome() + "/RadUzuzi")
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"RADUZUZI.INI"});
    }

    void eachObjectIsOneOpening() {
        // The destructor writes what is pending; a later opening sees it.
        {
            SettingsFile ini;
            ini.WriteString("Paths", "WorkDir", "/cars/");
        }
        // This object is opened before the second write and read again after it. It must not look
        // at the file a second time, or settings could change under a caller halfway through
        // reading them.
        SettingsFile reader;
        QCOMPARE(reader.ReadString("Paths", "WorkDir", ""), QString("/cars/"));
        // Another opening writes; this one keeps the copy it read.
        {
            SettingsFile writer;
            writer.WriteString("Paths", "WorkDir", "/other/");
        }
        QCOMPARE(reader.ReadString("Paths", "WorkDir", ""), QString("/cars/"));
        QCOMPARE(SettingsFile().ReadString("Paths", "WorkDir", ""), QString("/other/"));
    }

    void writeFailure_data() {
        QTest::addColumn<QString>("blocker"); // made a regular file, relative to the config home
        QTest::addColumn<bool>("blockerIsDirectory");
        // Tests may run as root, so a read-only directory would not stop the
        // write; a regular file where a directory must be does.
        QTest::newRow("settings directory is a file") << "/RadUzuzi" << false;
        QTest::newRow("config home is a file") << "" << false;
        QTest::newRow("settings file is a directory") << "/RadUzuzi/RADUZUZI.INI" << true;
    }
    void writeFailure() {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsDirectory);
        if (blockerIsDirectory) {
            // The child keeps the directory from being empty, and finding it again at the end
            // shows that the failed write removed nothing.
            QVERIFY(QDir().mkpath(home->ConfigHome() + blocker + "/inside"));
        } else {
            WriteBytes(home->ConfigHome() + blocker, "not a directory\n");
        }
        SettingsFile ini;
        // What cannot be opened reads like a missing file: the default comes back, and only the
        // write reports a failure.
        QCOMPARE(ini.ReadInteger("Options", "AutoSave", 0), 0);
        ini.WriteInteger("Options", "AutoSave", 1);
        QVERIFY(!ini.UpdateFile());
        QCOMPARE(ini.LastError(), "Unable to write to " + home->IniPath());
        // Nothing pending any more: the failure is reported once, and the
        // obstacle is untouched.
        QVERIFY(ini.UpdateFile());
        if (blockerIsDirectory)
            QVERIFY(QFileInfo(home->ConfigHome() + blocker + "/inside").isDir());
        else
            QCOMPARE(ReadBytes(home->ConfigHome() + blocker), QByteArray("not a directory\n"));
    }

    void writeFailureNamesTheFullPath() {
        // A relative file name is reported by its absolute path.
        const QString oldCurrent = QDir::currentPath();
        // The current directory belongs to the whole process. It is set back below before the
        // first check that follows the write, since a failed check returns at once.
        QVERIFY(QDir::setCurrent(home->Root()));
        // A regular file stands where the path needs a directory, so the write must fail.
        WriteBytes(home->Root() + "/plain", "x");
        SettingsFile ini("plain/sub/RADUZUZI.INI");
        ini.WriteBool("Options", "ShowGrid", true);
        const bool written = ini.Close();
        QDir::setCurrent(oldCurrent);
        QVERIFY(!written);
        QCOMPARE(ini.LastError(), "Unable to write to " + home->Root() + "/plain/sub/RADUZUZI.INI");
    }

    // One set-up for the ways a write can go: 12 KB of settings with mode 640
    // in `real`, RADUZUZI.INI itself or a chain of links to it, every history
    // entry rewritten under `fault`.
    void writeFaults_data() {
        QTest::addColumn<bool>("linked"); // RADUZUZI.INI -> l2.ini -> real.ini
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("inPlace"); // the file keeps its inode
        // The usual write goes through a temporary file that takes the place of the old one. The
        // inode is therefore checked only in rows that write in place.
        QTest::newRow("plain file") << false << "" << true << false;
        QTest::newRow("chain of links") << true << "" << true << false;
        QTest::newRow("no temporary: in place") << false << "no temporary" << true << true;
        QTest::newRow("no temporary: in place through links") << true << "no temporary" << true << true;
        // 4096 bytes are about a third of the 12332 that the settings take, so the write breaks
        // off in the middle.
        QTest::newRow("disk full after 4096 bytes") << false << "disk full after 4096" << false << false;
        QTest::newRow("disk full after 4096 bytes, through links")
            << true << "disk full after 4096" << false << false;
        QTest::newRow("disk full at once") << false << "disk full after 0" << false << false;
        QTest::newRow("sync fails") << false << "sync fails" << false << false;
        QTest::newRow("close fails") << false << "close fails" << false << false;
        // Without a temporary file the old text is overwritten as the write goes on, so after this
        // failure the test does not compare the contents.
        QTest::newRow("in place, disk full")
            << false << "no temporary, disk full after 4096" << false << true;
    }
    void writeFaults() {
        QFETCH(bool, linked);
        QFETCH(QString, fault);
        QFETCH(bool, written);
        QFETCH(bool, inPlace);
        const QString dir = home->ConfigHome() + "/RadUzuzi";
        const QString real = linked ? dir + "/real.ini" : home->IniPath();
        const QByteArray old = LongSettings('a');
        WriteBytes(real, old);
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(real, mode));
        if (linked) {
            // The link targets are relative and count from the directory of the link. The write
            // must follow both links and change real.ini, not put a file in the place of a link.
            QVERIFY(QFile::link("l2.ini", home->IniPath()));
            QVERIFY(QFile::link("real.ini", dir + "/l2.ini"));
        }
        // Taken after the links are made and before the write, so any extra or lost entry later
        // comes from UpdateFile.
        const QStringList before = Entries(dir);
        const ino_t inode = Inode(real);

        SettingsFile ini;
        // Opening and rewriting happen before the faults are set, so the faults meet nothing but
        // UpdateFile.
        RewriteHistory(ini, 'b');
        bool ok = false;
        {
            // The faults last only for this block. The checks below read the files without them.
            InjectedFaults faults;
            faults.Apply(fault);
            ok = ini.UpdateFile();
        }
        QCOMPARE(ok, written);
        QCOMPARE(Entries(dir), before); // no temporary left, the links still links
        if (linked) {
            // symLinkTarget gives the next link of the chain, not its end, so each link is checked
            // on its own.
            QCOMPARE(QFileInfo(home->IniPath()).symLinkTarget(), dir + "/l2.ini");
            QCOMPARE(QFileInfo(dir + "/l2.ini").symLinkTarget(), real);
        }
        if (written) {
            QCOMPARE(ReadBytes(real), LongSettings('b'));
            // The mask drops the four bits that Qt uses for the rights of the current user. They
            // depend on who runs the test, while the bits for owner, group and others must be
            // kept.
            QCOMPARE(QFile::permissions(real) & 0xF0FF, mode & 0xF0FF);
            if (inPlace) QCOMPARE(Inode(real), inode);
        } else {
            // The message names the path the program uses, not real.ini, even when links lie
            // between them.
            QCOMPARE(ini.LastError(), "Unable to write to " + home->IniPath());
            if (!inPlace) QCOMPARE(ReadBytes(real), old);
        }
    }

    void fullDiskKeepsTheOldFile() {
        const QString dir = home->ConfigHome() + "/RadUzuzi";
        // The directory has to exist before a file system can be mounted on it.
        QVERIFY(QDir().mkpath(dir));
        SmallFilesystem small(dir, 64);
        if (!small.active()) QSKIP("no right to mount a file system here");
        const QByteArray old = LongSettings('a');
        WriteBytes(home->IniPath(), old);
        // The old file stays until the new one is complete, so both need room at once. 8192 free
        // bytes cannot hold the 12332 of the new one.
        QVERIFY(small.LeaveFree(8192)); // less than the new file needs
        {
            SettingsFile ini;
            RewriteHistory(ini, 'b');
            QVERIFY(!ini.UpdateFile());
            QCOMPARE(ini.LastError(), "Unable to write to " + home->IniPath());
        }
        QCOMPARE(ReadBytes(home->IniPath()), old);
        QCOMPARE(Entries(dir), QStringList({SmallFilesystem::FillName, "RADUZUZI.INI"}));

        // With room again the same change is written.
        QVERIFY(QFile::remove(dir + "/" + SmallFilesystem::FillName));
        // A new object reads the old file again and makes the same change. The first one dropped
        // its pending changes when the write failed, as writeFailure shows.
        SettingsFile ini;
        RewriteHistory(ini, 'b');
        QVERIFY(ini.UpdateFile());
        QCOMPARE(ReadBytes(home->IniPath()), LongSettings('b'));
    }
};

// The settings need no window system, so a QCoreApplication without a screen is enough here.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
