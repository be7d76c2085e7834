// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/text_history.h"
#include "support/file_bytes.h"
#include "support/temp_config_home.h"

#include <QFileInfo>
#include <QTest>
#include <optional>

// These tests check the text history that is kept as numbered keys in the History section of a
// settings file. Most of them put exact bytes or a list in the file, then read it back through
// SettingsFile, ReadTextHistory or LoadTextHistory, while the add tests work on a list in memory.
// The tests share only the temporary configuration home, which init replaces before each of them,
// so they can run in any order. Methods ending in _data supply the rows for the test of the same
// name.
class TestTextHistory : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;

private slots:
    // Runs before every test function and before each data row. emplace destroys the previous home
    // before it builds the next, so no row sees the settings file of another.
    void init() {
        home.emplace();
        QVERIFY(home->isValid());
    }

    void keyNames() {
        QCOMPARE(TextHistoryKey(0), QString("History_0"));
        QCOMPARE(TextHistoryKey(12), QString("History_12"));
    }

    // Every row shows the same rule from another side: reading starts at History_0 and stops at
    // the first key that is missing or empty, whatever follows it.
    void read_data() {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no file") << QByteArray() << QStringList{};
        QTest::newRow("no section") << QByteArray("[Options]\nShowGrid=1\n") << QStringList{};
        QTest::newRow("empty section") << QByteArray("[History]\n[Options]\nShowGrid=1\n") << QStringList{};
        QTest::newRow("in order") << QByteArray("[History]\nHistory_0=Sample\nHistory_1=Team Red\n")
                                  << QStringList{"Sample", "Team Red"};
        QTest::newRow("gap ends the list")
            << QByteArray("[History]\nHistory_0=one\nHistory_1=two\nHistory_3=four\n")
            << QStringList{"one", "two"};
        QTest::newRow("History_1 missing")
            << QByteArray("[History]\nHistory_0=one\nHistory_2=three\n") << QStringList{"one"};
        QTest::newRow("first missing") << QByteArray("[History]\nHistory_1=two\n") << QStringList{};
        QTest::newRow("first empty") << QByteArray("[History]\nHistory_0=\nHistory_1=two\n") << QStringList{};
        QTest::newRow("empty in the middle")
            << QByteArray("[History]\nHistory_0=one\nHistory_1=\nHistory_2=three\n") << QStringList{"one"};
        // A value of three spaces comes back as empty text, so it ends the list just as
        // "History_1=" does, and "three" is not reached.
        QTest::newRow("blanks only read as empty")
            << QByteArray("[History]\nHistory_0=one\nHistory_1=   \nHistory_2=three\n") << QStringList{"one"};
        QTest::newRow("key order, not file order")
            << QByteArray("[History]\nHistory_1=second\nHistory_0=first\n") << QStringList{"first", "second"};
        QTest::newRow("names in any case")
            << QByteArray("[HISTORY]\nhistory_0=a\nHISTORY_1=b\n") << QStringList{"a", "b"};
        QTest::newRow("same text in other case kept")
            << QByteArray("[History]\nHistory_0=Red\nHistory_1=RED\n") << QStringList{"Red", "RED"};
        QTest::newRow("prefix characters kept")
            << QByteArray("[History]\nHistory_0=&Go && stop\n") << QStringList{"&Go && stop"};
        // Keys are compared as text, not as numbers: History_00 is not History_0, so "x" is
        // ignored and does not replace "y".
        QTest::newRow("leading zeros are other keys")
            << QByteArray("[History]\nHistory_00=x\nHistory_0=y\n") << QStringList{"y"};
    }
    void read() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        if (!file.isEmpty()) WriteBytes(home->IniPath(), file);
        // Created after the bytes are written, so that it reads this row's file. The two calls
        // below must agree: one reads through this object, the other finds the settings file by
        // itself.
        const SettingsFile ini;
        QCOMPARE(ReadTextHistory(ini), expected);
        QCOMPARE(LoadTextHistory(), expected);
    }

    void readLongValueIsCut() {
        WriteBytes(home->IniPath(), "[History]\nHistory_0=" + QByteArray(300, 'x') + "\nHistory_1=b\n");
        // The 300 characters are cut to 255, and the entry after the long one is still read. The
        // extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(LoadTextHistory(), (QStringList{QString(255, 'x'), "b"}));
    }

    void rewriteNumbersFromZero() {
        // History_2 missing: the list holds the first two; after the rewrite
        // the section holds exactly the list and History_3 is gone. Other
        // sections stay as they were.
        WriteBytes(home->IniPath(), "[Options]\nShowGrid=1\n\n"
                                    "[History]\nHistory_0=one\nHistory_1=two\nHistory_3=four\n\n"
                                    "[Paths]\nWorkDir=/cars/\n");
        // The gap at History_2 hides "four" from the list, so the save below drops it for good and
        // "three" takes the number 2.
        QStringList list = LoadTextHistory();
        QCOMPARE(list, (QStringList{"one", "two"}));
        QVERIFY(AddTextToHistory(list, "three"));
        QString error;
        QVERIFY(SaveTextHistory(list, &error));
        QVERIFY(error.isEmpty());

        const SettingsFile ini;
        QCOMPARE(ini.ReadSectionKeys("History"), (QStringList{"History_0", "History_1", "History_2"}));
        QCOMPARE(ini.ReadString("History", "History_0", "?"), QString("one"));
        QCOMPARE(ini.ReadString("History", "History_1", "?"), QString("two"));
        QCOMPARE(ini.ReadString("History", "History_2", "?"), QString("three"));
        // The default differs from the old value "four", so getting it back proves that the key is
        // gone.
        QCOMPARE(ini.ReadString("History", "History_3", "missing"), QString("missing"));
        QCOMPARE(ini.ReadBool("Options", "ShowGrid", false), true);
        QCOMPARE(ini.ReadString("Paths", "WorkDir", ""), QString("/cars/"));
        QCOMPARE(ReadTextHistory(ini), list);
    }

    void rewriteExactFile() {
        WriteBytes(home->IniPath(), "[History]\nHistory_5=old\nHistory_0=zero\n");
        QVERIFY(SaveTextHistory({"Sample", "sample", "a=b"}));
        // Comparing whole bytes also catches a leftover History_5, a wrong key order or changed
        // line ends. The value "a=b" is written unescaped and still reads back whole, so only the
        // first equals sign separates key from value.
        QCOMPARE(ReadBytes(home->IniPath()),
                 QByteArray("[History]\nHistory_0=Sample\nHistory_1=sample\nHistory_2=a=b\n"));
        QCOMPARE(LoadTextHistory(), (QStringList{"Sample", "sample", "a=b"}));
    }

    void rewriteEmptyListErasesSection() {
        WriteBytes(home->IniPath(), "[History]\nHistory_0=one\n[Options]\nAutoSave=1\n");
        QVERIFY(SaveTextHistory({}));
        const SettingsFile ini;
        QVERIFY(ini.ReadSectionKeys("History").isEmpty());
        QCOMPARE(ini.ReadInteger("Options", "AutoSave", 0), 1);
    }

    void rewriteSkipsEntriesThatReadBackEmpty() {
        // A blank entry would end the list when it is read back and lose
        // every entry after it.
        QVERIFY(SaveTextHistory({"one", "", "   ", "four"}));
        const SettingsFile ini;
        // Numbers are given only to the entries that are kept: "four" is fourth in the list but
        // becomes History_1, leaving no gap.
        QCOMPARE(ini.ReadSectionKeys("History"), (QStringList{"History_0", "History_1"}));
        QCOMPARE(ReadTextHistory(ini), (QStringList{"one", "four"}));
    }

    void writeIsPendingUntilClosed() {
        WriteBytes(home->IniPath(), "[History]\nHistory_0=one\n");
        {
            // WriteTextHistory changes only this object at first. Reading through it already gives
            // "two" while the file on disk still holds "one"; Close brings the change to the file.
            SettingsFile ini;
            WriteTextHistory(ini, {"two"});
            QCOMPARE(ReadTextHistory(ini), QStringList{"two"});
            QCOMPARE(ReadBytes(home->IniPath()), QByteArray("[History]\nHistory_0=one\n"));
            QVERIFY(ini.Close());
        }
        QCOMPARE(LoadTextHistory(), QStringList{"two"});
    }

    void saveFailureIsReported() {
        // The configuration home is a file, so the settings directory cannot
        // be made.
        WriteBytes(home->ConfigHome(), "not a directory");
        QString error;
        QVERIFY(!SaveTextHistory({"one"}, &error));
        QCOMPARE(error, QString("Unable to write to " + QFileInfo(SettingsFilePath()).absoluteFilePath()));
        // The failed save must leave the file that stands in the directory's place untouched.
        QCOMPARE(ReadBytes(home->ConfigHome()), QByteArray("not a directory"));
    }

    void add_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new text appended")
            << QStringList{"one"} << "two" << true << QStringList{"one", "two"};
        QTest::newRow("to an empty list") << QStringList{} << "Sample" << true << QStringList{"Sample"};
        QTest::newRow("same letters, same case")
            << QStringList{"Red", "Blue"} << "Red" << false << QStringList{"Red", "Blue"};
        QTest::newRow("same letters, other case")
            << QStringList{"Red", "Blue"} << "RED" << true << QStringList{"Red", "Blue", "RED"};
        QTest::newRow("empty text") << QStringList{"Red"} << "" << false << QStringList{"Red"};
        QTest::newRow("blank differs from empty")
            << QStringList{"Red"} << " Red" << true << QStringList{"Red", " Red"};
        QTest::newRow("prefixes are letters too")
            << QStringList{"&Go"} << "Go" << true << QStringList{"&Go", "Go"};
    }
    void add() {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(bool, added);
        QFETCH(QStringList, expected);
        // The list is changed in place, so the next line checks the same object: grown by the text
        // when true is returned, unchanged when false.
        QCOMPARE(AddTextToHistory(list, text), added);
        QCOMPARE(list, expected);
    }

    // The list keeps the newest MaxTextHistory texts: each text added beyond
    // them pushes out the oldest, the first of the list.
    void newestTextsKept() {
        // The numbers below depend on this limit: of 150 texts the last 100 stay, which are those
        // from index 50. "text 100" is the first to push one out, "text 0".
        QCOMPARE(MaxTextHistory, 100);
        QStringList list, newest;
        for (int i = 0; i < 150; ++i) {
            QVERIFY(AddTextToHistory(list, QString("text %1").arg(i)));
            if (i >= 50) newest << QString("text %1").arg(i);
        }
        QCOMPARE(list, newest);
        QVERIFY(SaveTextHistory(list));
        QCOMPARE(LoadTextHistory(), newest);
    }

    // A longer list, from the file or handed to the writer, keeps its last
    // MaxTextHistory entries in their order.
    void longListsCut_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("read") << true;
        QTest::newRow("written") << false;
    }
    void longListsCut() {
        QFETCH(bool, fromFile);
        QStringList all, newest;
        QByteArray file = "[History]\n";
        // With 250 entries and a limit of 100, the first 150 are dropped, so the expected list
        // runs from t150 to t249.
        for (int i = 0; i < 250; ++i) {
            all << QString("t%1").arg(i);
            file += "History_" + QByteArray::number(i) + "=t" + QByteArray::number(i) + "\n";
            if (i >= 150) newest << QString("t%1").arg(i);
        }
        if (fromFile)
            WriteBytes(home->IniPath(), file);
        else
            QVERIFY(SaveTextHistory(all));
        QCOMPARE(LoadTextHistory(), newest);
        // The remaining checks concern the section written by SaveTextHistory, and the "read" row
        // has saved nothing.
        if (fromFile) return;
        const SettingsFile ini;
        QCOMPARE(ini.ReadSectionKeys("History").size(), 100);
        // The kept entries are renumbered from zero: t150 moves from index 150 to History_0, and
        // t249 to History_99.
        QCOMPARE(ini.ReadString("History", "History_0", "-"), QString("t150"));
        QCOMPARE(ini.ReadString("History", "History_99", "-"), QString("t249"));
    }
};

// Runs the tests with a QCoreApplication, so they need no display; a test that used widgets would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestTextHistory)
#include "test_text_history.moc"
