// SPDX-License-Identifier: GPL-3.0-or-later

// `raduzuzi --recover-list`: its command line, and its lines and exit status
// for no records, records of running and gone programs, unreadable records
// and an unreadable recovery folder.

#include "app/command_line.h"
#include "app/recover_list_command.h"
#include "document/model/recovery_writer.h"
#include "support/bmp_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <optional>

namespace {

// An empty name makes the record an unnamed one, which the listing shows as NONAME. The time
// becomes the record's last edit, so a test decides through it what each line says.
RecoveryRecord Capture(const QString& name, qint64 time) {
    RecoveryRecord r;
    r.Picture = BmpFixture::Picture(8, 8, 5);
    r.FileName = name;
    r.Unnamed = name.isEmpty();
    r.Modified = true;
    r.LastEditMs = time;
    return r;
}

// Formats in the local time zone and drops the milliseconds. Expected lines are built with this
// instead of fixed text, so they hold in whatever zone the tests run.
QString Time(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestRecoverList : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(dir.emplace().isValid());
        // Only the path is set here; the folder itself is not created, so noRecords first lists a
        // folder that does not exist, and unreadableFolderGivesStatus2 can put a file in its
        // place.
        base = dir->filePath(QStringLiteral("recovery"));
    }
    void cleanup() { dir.reset(); }

    void commandLine_data();
    void commandLine();
    void noRecords();
    void listsEveryProgramsRecords();
    void unreadableRecordGivesStatus1();
    void unreadableFolderGivesStatus2();

private:
    // The stream appends to the caller's string, so a string used for a second listing must be
    // cleared first, as noRecords does.
    int List(QString* text) {
        QTextStream out(text);
        return RunRecoverList(base, out);
    }
    std::optional<QTemporaryDir> dir;
    QString base;
};

void TestRecoverList::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("status");
    using A = CommandLine::Action;
    QTest::newRow("alone") << QStringList{QStringLiteral("--recover-list")} << int(A::Recover) << 0;
    // The status column is compared for errors only; the 0 of the row above is never read.
    QTest::newRow("with a file") << QStringList{QStringLiteral("--recover-list"), QStringLiteral("a.bmp")}
                                 << int(A::Error) << RecoverListFolderFailed;
    QTest::newRow("with --check") << QStringList{QStringLiteral("--recover-list"), QStringLiteral("--check"),
                                                 QStringLiteral("a.bmp")}
                                  << int(A::Error) << RecoverListFolderFailed;
}

void TestRecoverList::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(int, status);
    const CommandLine line =
        ParseCommandLine(QStringList{QStringLiteral("raduzuzi")} + arguments, dir->path());
    QCOMPARE(int(line.What), action);
    QVERIFY(line.Console);
    if (line.What == CommandLine::Action::Error) {
        QCOMPARE(line.ErrorStatus, status);
        QCOMPARE(line.Text, QStringLiteral("Usage: raduzuzi --recover-list\n"));
    }
    // --help tells of it.
    const CommandLine help =
        ParseCommandLine({QStringLiteral("raduzuzi"), QStringLiteral("--help")}, dir->path());
    QVERIFY(help.Text.contains(QStringLiteral("--recover-list")));
}

void TestRecoverList::noRecords() {
    QString text;
    QCOMPARE(List(&text), RecoverListOk);
    QCOMPARE(text, QStringLiteral("No recovery records in %1.\n").arg(base));
    // An empty folder of a running program is no record either.
    RecoveryWriter writer(base);
    // The writer has its folder by now, so the second listing meets a folder without records, not
    // a missing one as before.
    QVERIFY(!writer.FolderPath().isEmpty());
    text.clear();
    QCOMPARE(List(&text), RecoverListOk);
    QCOMPARE(text, QStringLiteral("No recovery records in %1.\n").arg(base));
}

void TestRecoverList::listsEveryProgramsRecords() {
    const qint64 t1 = 1700000000000, t2 = 1700000100000, t3 = 1700000200000;
    {
        // The block ends this writer's life before the listing, which turns its records into those
        // of a program not running. Flush comes first so that both are on disk by then.
        RecoveryWriter gone(base);
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/cars/OLD.BMP"), t1));
        gone.Schedule(gone.NewDocument(), Capture(QString(), t2));
        QVERIFY(gone.Flush());
    }
    // Stays alive to the end of the test, so its record counts as a running program's.
    RecoveryWriter running(base);
    running.Schedule(running.NewDocument(), Capture(QStringLiteral("/cars/NEW.BMP"), t3));
    QVERIFY(running.Flush());
    QString text;
    QCOMPARE(List(&text), RecoverListOk);
    // Newest edit first, although t1 was scheduled before t2. The times lie 100 seconds apart, so
    // they still differ when shown in whole seconds.
    QCOMPARE(text, QStringLiteral("/cars/NEW.BMP: last edit %1, program running\n"
                                  "NONAME: last edit %2, program not running\n"
                                  "/cars/OLD.BMP: last edit %3, program not running\n")
                       .arg(Time(t3), Time(t2), Time(t1)));
    // Listing takes nothing: the gone program's records are still offered.
    QString again;
    List(&again);
    QCOMPARE(again, text);
}

void TestRecoverList::unreadableRecordGivesStatus1() {
    QString folder;
    {
        RecoveryWriter gone(base);
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/cars/A.BMP"), 1700000000000));
        QVERIFY(gone.Flush());
        // Copied while the writer exists, since the path is needed after it is gone.
        folder = gone.FolderPath();
    }
    // The file is named like a record but holds other bytes. The readable record must still be
    // listed, with only the status and an extra line telling of the bad one.
    QVERIFY(BmpFixture::Write(folder + QStringLiteral("/2.record"), "not a record"));
    QString text;
    QCOMPARE(List(&text), RecoverListUnreadable);
    QCOMPARE(text, QStringLiteral("/cars/A.BMP: last edit %1, program not running\n"
                                  "Could not read the recovery record %2/2.record: it is no recovery record "
                                  "of RadUzuzi.\n")
                       .arg(Time(1700000000000), folder));
}

void TestRecoverList::unreadableFolderGivesStatus2() {
    // A plain file at the folder's path makes reading it as a directory fail, whatever the user's
    // permissions.
    QVERIFY(BmpFixture::Write(base, "a file"));
    QString text;
    QCOMPARE(List(&text), RecoverListFolderFailed);
    QCOMPARE(text, QStringLiteral("Could not read the recovery folder %1: Not a directory.\n").arg(base));
}

// Runs on QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestRecoverList)
#include "test_recover_list.moc"
