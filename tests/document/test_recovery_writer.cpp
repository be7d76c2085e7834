// SPDX-License-Identifier: GPL-3.0-or-later

// The recovery writer and the scan of the recovery folders: records written
// away from the input thread, the newest capture winning while a write is
// in flight, removed records, a full disk or an unwritable folder reported
// once with the old record whole; the folders of two programs kept apart by
// their locks; records found after a program is gone, taken over, discarded,
// and unreadable ones kept with a message naming them.

#include "document/model/recovery_capture.h"
#include "document/model/recovery_folder.h"
#include "document/model/recovery_record_format.h"
#include "document/model/recovery_scan.h"
#include "document/model/recovery_writer.h"
#include "image/safe_file_write.h"
#include "support/bmp_fixture.h"
#include "support/file_faults.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QImage Pattern(int width, int height, int seed) {
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x + y * 7 + seed) % 180);
    return p;
}

// A capture of a free picture named `name`, its last edit at `time`.
RecoveryRecord Capture(const QString& name, qint64 time, int seed = 0) {
    RecoveryRecord r;
    r.Picture = Pattern(32, 24, seed);
    r.FileName = name;
    r.Modified = true;
    r.LastEditMs = time;
    r.UndoSteps.push_back({Pattern(32, 24, seed + 1), 0, false, QStringLiteral("Pen")});
    return r;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The program folders below `base` (dotted ones left out).
QStringList Programs(const QString& base) {
    return QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::optional<RecoveryRecord> ReadRecord(const QString& path) {
    return RecoveryRecordFormat::ReadFile(path).Record;
}

// Holds the writer's next sync until Release(): a write stays in flight.
class SyncGate {
public:
    SyncGate() {
        FileWriteFaultsForTesting().sync = [this](int fd) {
            std::unique_lock lock(mutex);
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            return ::fsync(fd);
        };
    }
    ~SyncGate() {
        Release();
        FileWriteFaultsForTesting() = FileWriteFaults{};
    }
    // Waits until a write waits at the gate.
    bool WaitForWrite() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return waiting > 0; });
    }
    void Release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool open = false;
};

} // namespace

class TestRecoveryWriter : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(dir.emplace().isValid());
        base = dir->filePath(QStringLiteral("state/RadUzuzi/recovery"));
    }
    void cleanup() { dir.reset(); }

    void baseFollowsXdgStateHome_data();
    void baseFollowsXdgStateHome();
    void writesIntoALockedFolderOfItsOwn();
    void newestCaptureWinsWhileAWriteIsInFlight();
    void aRunOfWritesSyncsTheFolderOnce();
    void onlyQuickEditsWait();
    void removedRecordIsGone();
    void cleanEndRemovesTheFolder();
    void fullDiskKeepsTheOldRecord_data();
    void fullDiskKeepsTheOldRecord();
    void unwritableFolderIsReportedOnce();
    void runningProgramsKeepTheirRecords();
    void twoStartsDoNotShareAGoneProgram();
    void takeOverMovesTheRecord();
    void discardDeletesTheRecord();
    void unreadableRecordsStayAndAreNamed();
    void unreadableFolderIsReported();
    void leftoverFoldersAreCleared();
    void changedFileIsNoticed();
    void exitWritesWhatIsScheduled();
    void endAfterASignalDoesNotWaitForAStuckDisk();

private:
    std::optional<QTemporaryDir> dir;
    QString base;
};

void TestRecoveryWriter::baseFollowsXdgStateHome_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/somewhere/state/")
                         << QStringLiteral("/somewhere/state/RadUzuzi/recovery");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("HOME/.local/state/RadUzuzi/recovery");
    QTest::newRow("relative is ignored")
        << QByteArray("rel/state") << QStringLiteral("HOME/.local/state/RadUzuzi/recovery");
}

void TestRecoveryWriter::baseFollowsXdgStateHome() {
    QFETCH(QByteArray, state);
    QFETCH(QString, expected);
    const QByteArray oldState = qgetenv("XDG_STATE_HOME"), oldHome = qgetenv("HOME");
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("HOME", dir->path().toUtf8());
    if (state.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", state);
    const QString got = RecoveryFolder::BaseDirectory();
    qputenv("HOME", oldHome);
    if (hadState)
        qputenv("XDG_STATE_HOME", oldState);
    else
        qunsetenv("XDG_STATE_HOME");
    QCOMPARE(got, QString(expected).replace(QStringLiteral("HOME"), dir->path()));
}

void TestRecoveryWriter::writesIntoALockedFolderOfItsOwn() {
    RecoveryWriter writer(base);
    QSignalSpy written(&writer, &RecoveryWriter::recordWritten);
    const uint64_t a = writer.NewDocument(), b = writer.NewDocument();
    QVERIFY(a != b);
    writer.Schedule(a, Capture(QStringLiteral("/pics/A.BMP"), 1000));
    writer.Schedule(b, Capture(QStringLiteral("/pics/B.BMP"), 2000));
    QVERIFY(writer.Flush());
    QCOMPARE(written.count(), 2);
    const QString folder = writer.FolderPath();
    QCOMPARE(QFileInfo(folder).absolutePath(), base);
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(Entries(folder),
             QStringList({QStringLiteral("1.record"), QStringLiteral("2.record"), QStringLiteral("lock")}));
    QCOMPARE(ReadRecord(writer.RecordPath(a))->FileName, QStringLiteral("/pics/A.BMP"));
    QCOMPARE(ReadRecord(writer.RecordPath(b))->LastEditMs, 2000);
    // Nobody else may take the folder while the program runs.
    const int fd =
        ::open(QFile::encodeName(folder + QStringLiteral("/lock")).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    ::close(fd);
}

void TestRecoveryWriter::newestCaptureWinsWhileAWriteIsInFlight() {
    RecoveryWriter writer(base);
    QSignalSpy written(&writer, &RecoveryWriter::recordWritten);
    const uint64_t id = writer.NewDocument();
    {
        SyncGate gate;
        writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 1));
        QVERIFY(gate.WaitForWrite());
        // Edits that come while the first write is on its way.
        for (int i = 2; i <= 30; ++i)
            writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), i, i));
        QVERIFY(!writer.Flush(50));
        gate.Release();
        QVERIFY(writer.Flush());
    }
    // The first and the newest, nothing between.
    QCOMPARE(written.count(), 2);
    const std::optional<RecoveryRecord> r = ReadRecord(writer.RecordPath(id));
    QVERIFY(r);
    QCOMPARE(r->LastEditMs, 30);
    QCOMPARE(r->Picture.pixelIndex(0, 0), Pattern(32, 24, 30).pixelIndex(0, 0));
}

// A record that first appears syncs its folder at once (there is no old one
// to fall back on); records replaced in a quick run share one sync of the
// folder when the writer has nothing more to do, and are announced after it.
// No temporary file is left behind.
void TestRecoveryWriter::aRunOfWritesSyncsTheFolderOnce() {
    RecoveryWriter writer(base);
    QSignalSpy written(&writer, &RecoveryWriter::recordWritten);
    // Made first: its own sync in the base folder is not one of the records'.
    QVERIFY(!writer.FolderPath().isEmpty());
    std::atomic<int> folderSyncs{0};
    FileWriteFaultsForTesting().syncDirectory = [&](int fd) {
        ++folderSyncs;
        return ::fsync(fd);
    };
    const uint64_t a = writer.NewDocument(), b = writer.NewDocument();
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 1));
    QVERIFY(writer.Flush());
    QCOMPARE(folderSyncs.load(), 1);
    writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 1));
    QVERIFY(writer.Flush());
    QCOMPARE(folderSyncs.load(), 2);
    QCOMPARE(written.count(), 2);
    {
        SyncGate gate;
        writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 2));
        QVERIFY(gate.WaitForWrite());
        writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 3));
        writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 4));
        // Written, but not yet named on disk for sure: not announced.
        QCOMPARE(written.count(), 2);
        gate.Release();
        QVERIFY(writer.Flush());
    }
    FileWriteFaultsForTesting().syncDirectory = {};
    QCOMPARE(folderSyncs.load(), 3);
    QCOMPARE(written.count(), 5);
    QCOMPARE(ReadRecord(writer.RecordPath(a))->LastEditMs, 4);
    QCOMPARE(ReadRecord(writer.RecordPath(b))->LastEditMs, 3);
    QCOMPARE(Entries(writer.FolderPath()),
             QStringList({QStringLiteral("1.record"), QStringLiteral("2.record"), QStringLiteral("lock")}));
}

// A capture that comes while its document's record is being written waits
// for the quick-edit gap; another document's goes first, at once. The
// synced temporary files tell the order of the writes.
void TestRecoveryWriter::onlyQuickEditsWait() {
    RecoveryWriter writer(base);
    const uint64_t a = writer.NewDocument(), b = writer.NewDocument();
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 1));
    writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 1));
    QVERIFY(writer.Flush());
    std::mutex mutex;
    std::condition_variable changed;
    QStringList synced;
    bool open = false;
    FileWriteFaultsForTesting().sync = [&](int fd) {
        char target[PATH_MAX] = {};
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        std::unique_lock lock(mutex);
        synced << QFileInfo(QString::fromLocal8Bit(target, n > 0 ? int(n) : 0)).fileName();
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        return ::fsync(fd);
    };
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 2));
    {
        std::unique_lock lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(20), [&] { return !synced.isEmpty(); }));
    }
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 3)); // during A's own write
    writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 3));
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    QVERIFY(writer.Flush());
    FileWriteFaultsForTesting() = FileWriteFaults{};
    const auto temporary = [&](uint64_t d) {
        return QLatin1Char('.') + QFileInfo(writer.RecordPath(d)).fileName() + QStringLiteral(".tmp");
    };
    QCOMPARE(synced, QStringList({temporary(a), temporary(b), temporary(a)}));
    QCOMPARE(ReadRecord(writer.RecordPath(a))->LastEditMs, 3);
    QCOMPARE(ReadRecord(writer.RecordPath(b))->LastEditMs, 3);
}

void TestRecoveryWriter::removedRecordIsGone() {
    RecoveryWriter writer(base);
    const uint64_t a = writer.NewDocument(), b = writer.NewDocument();
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 1));
    writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 1));
    QVERIFY(writer.Flush());
    writer.Remove(a);
    // A capture still waiting goes with the removal.
    writer.Schedule(b, Capture(QStringLiteral("/b.bmp"), 2));
    writer.Remove(b);
    QVERIFY(writer.Flush());
    QCOMPARE(Entries(writer.FolderPath()), QStringList{QStringLiteral("lock")});
    // Edited again after a save: a record again.
    writer.Schedule(a, Capture(QStringLiteral("/a.bmp"), 3));
    QVERIFY(writer.Flush());
    QCOMPARE(ReadRecord(writer.RecordPath(a))->LastEditMs, 3);
}

void TestRecoveryWriter::cleanEndRemovesTheFolder() {
    QString kept;
    {
        RecoveryWriter writer(base);
        writer.Schedule(writer.NewDocument(), Capture(QStringLiteral("/a.bmp"), 1));
        QVERIFY(writer.Flush());
        kept = writer.FolderPath();
    }
    // Without Finish (a signal, a session end) the records stay.
    QCOMPARE(Entries(kept), QStringList({QStringLiteral("1.record"), QStringLiteral("lock")}));
    QString removed;
    {
        RecoveryWriter writer(base);
        writer.Schedule(writer.NewDocument(), Capture(QStringLiteral("/a.bmp"), 1));
        QVERIFY(writer.Flush());
        removed = writer.FolderPath();
        writer.Schedule(1, Capture(QStringLiteral("/a.bmp"), 2));
        writer.Finish();
        // Nothing is written after the end.
        writer.Schedule(1, Capture(QStringLiteral("/a.bmp"), 3));
        QVERIFY(writer.Flush());
        // Nor is a folder made again.
        QVERIFY(writer.FolderPath().isEmpty());
    }
    QVERIFY(!QFileInfo::exists(removed));
    QCOMPARE(Programs(base), QStringList{QFileInfo(kept).fileName()});
    QCOMPARE(Entries(base), QStringList{QFileInfo(kept).fileName()});
}

void TestRecoveryWriter::fullDiskKeepsTheOldRecord_data() {
    QTest::addColumn<QString>("faults");
    QTest::newRow("disk full at once") << QStringLiteral("disk full after 0");
    QTest::newRow("disk full halfway") << QStringLiteral("disk full after 100");
    QTest::newRow("sync fails") << QStringLiteral("sync fails");
    QTest::newRow("close fails") << QStringLiteral("close fails");
}

void TestRecoveryWriter::fullDiskKeepsTheOldRecord() {
    QFETCH(QString, faults);
    RecoveryWriter writer(base);
    QSignalSpy failed(&writer, &RecoveryWriter::writeFailed);
    const uint64_t id = writer.NewDocument();
    writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 1, 1));
    QVERIFY(writer.Flush());
    const QByteArray old = BmpFixture::Read(writer.RecordPath(id));
    QVERIFY(!old.isEmpty());
    {
        InjectedFaults injected;
        injected.Apply(faults);
        writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 2, 2));
        QVERIFY(writer.Flush());
        writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 3, 3));
        QVERIFY(writer.Flush());
    }
    // Reported once, naming the picture and the record; the old record whole.
    QCOMPARE(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(
        message.startsWith(QStringLiteral("Edits of /a.bmp are not kept for recovery: could not write ") +
                           writer.RecordPath(id)),
        qPrintable(message));
    QCOMPARE(BmpFixture::Read(writer.RecordPath(id)), old);
    QCOMPARE(Entries(writer.FolderPath()), QStringList({QStringLiteral("1.record"), QStringLiteral("lock")}));
    // The disk has room again: written, and a later failure is news again.
    writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 4, 4));
    QVERIFY(writer.Flush());
    QCOMPARE(ReadRecord(writer.RecordPath(id))->LastEditMs, 4);
    {
        InjectedFaults injected;
        injected.Apply(faults);
        writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), 5, 5));
        QVERIFY(writer.Flush());
    }
    QCOMPARE(failed.count(), 2);
}

void TestRecoveryWriter::unwritableFolderIsReportedOnce() {
    // The state folder's place is taken by a file.
    QVERIFY(BmpFixture::Write(dir->filePath(QStringLiteral("state")), "not a folder"));
    RecoveryWriter writer(base);
    QSignalSpy failed(&writer, &RecoveryWriter::writeFailed);
    const uint64_t id = writer.NewDocument();
    for (int i = 0; i < 3; ++i) {
        writer.Schedule(id, Capture(QStringLiteral("/a.bmp"), i));
        QVERIFY(writer.Flush());
    }
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("Could not make the recovery folder %1: Not a directory; edits are not kept for "
                            "recovery.")
                 .arg(base));
    QVERIFY(writer.FolderPath().isEmpty());
    QString error;
    QVERIFY(!writer.Adopt(dir->filePath(QStringLiteral("x.record")), &error));
    QVERIFY(error.startsWith(QStringLiteral("Could not make the recovery folder")));
}

void TestRecoveryWriter::runningProgramsKeepTheirRecords() {
    RecoveryWriter first(base), second(base);
    first.Schedule(first.NewDocument(), Capture(QStringLiteral("/first.bmp"), 1));
    second.Schedule(second.NewDocument(), Capture(QStringLiteral("/second.bmp"), 2));
    QVERIFY(first.Flush() && second.Flush());
    QVERIFY(first.FolderPath() != second.FolderPath());
    {
        const RecoveryScan scan(base);
        QVERIFY(scan.Records().empty());
        QVERIFY(scan.Messages().isEmpty());
    }
    {
        // Listed, as running, and left alone.
        const RecoveryScan all(base, RecoveryScan::Which::All);
        QCOMPARE(all.Records().size(), size_t(2));
        QVERIFY(all.Records()[0].ProgramRunning && all.Records()[1].ProgramRunning);
        QCOMPARE(all.Records()[0].Caption(), QStringLiteral("/second.bmp")); // the newest edit first
    }
    QCOMPARE(Programs(base).size(), 2);
}

void TestRecoveryWriter::twoStartsDoNotShareAGoneProgram() {
    QString goneFolder;
    {
        RecoveryWriter gone(base);
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/gone.bmp"), 5));
        QVERIFY(gone.Flush());
        goneFolder = gone.FolderPath();
    }
    RecoveryWriter running(base);
    running.Schedule(running.NewDocument(), Capture(QStringLiteral("/running.bmp"), 6));
    QVERIFY(running.Flush());

    std::optional<RecoveryScan> firstStart(std::in_place, base);
    QCOMPARE(firstStart->Records().size(), size_t(1));
    const FoundRecord& found = firstStart->Records()[0];
    QCOMPARE(found.Caption(), QStringLiteral("/gone.bmp"));
    QVERIFY(!found.ProgramRunning);
    QCOMPARE(found.ProgramFolder, goneFolder);
    QCOMPARE(found.Path, goneFolder + QStringLiteral("/1.record"));
    {
        // A second program starting meanwhile is not offered the same records.
        const RecoveryScan secondStart(base);
        QVERIFY(secondStart.Records().empty());
    }
    // "Later": the record stays for the next start.
    firstStart.reset();
    const RecoveryScan nextStart(base);
    QCOMPARE(nextStart.Records().size(), size_t(1));
}

void TestRecoveryWriter::takeOverMovesTheRecord() {
    QString goneFolder;
    {
        RecoveryWriter gone(base);
        const uint64_t a = gone.NewDocument(), b = gone.NewDocument();
        gone.Schedule(a, Capture(QStringLiteral("/a.bmp"), 10, 1));
        gone.Schedule(b, Capture(QStringLiteral("/b.bmp"), 20, 2));
        QVERIFY(gone.Flush());
        goneFolder = gone.FolderPath();
    }
    RecoveryWriter writer(base);
    const uint64_t own = writer.NewDocument();
    {
        RecoveryScan scan(base);
        QCOMPARE(scan.Records().size(), size_t(2));
        QCOMPARE(scan.Records()[0].Caption(), QStringLiteral("/b.bmp"));
        QString error;
        const std::optional<uint64_t> id = scan.TakeOver(0, writer, &error);
        QVERIFY2(id, qPrintable(error));
        QVERIFY(*id != own);
        const std::optional<RecoveryRecord> moved = ReadRecord(writer.RecordPath(*id));
        QVERIFY(moved);
        QCOMPARE(moved->FileName, QStringLiteral("/b.bmp"));
        QVERIFY(!QFileInfo::exists(scan.Records()[0].Path));
        QVERIFY(!scan.TakeOver(0, writer, &error));
        // The other one is kept (recovered later, or not at all).
    }
    QVERIFY(QFileInfo::exists(goneFolder + QStringLiteral("/1.record")));
    {
        RecoveryScan scan(base);
        QCOMPARE(scan.Records().size(), size_t(1));
        QVERIFY(scan.TakeOver(0, writer));
    }
    // Emptied, the gone program's folder goes.
    QVERIFY(!QFileInfo::exists(goneFolder));
    QCOMPARE(Programs(base), QStringList{QFileInfo(writer.FolderPath()).fileName()});
    // A record of a running program is never taken.
    RecoveryWriter other(base);
    other.Schedule(other.NewDocument(), Capture(QStringLiteral("/c.bmp"), 30));
    QVERIFY(other.Flush());
    RecoveryScan all(base, RecoveryScan::Which::All);
    QString error;
    for (size_t i = 0; i < all.Records().size(); ++i)
        QVERIFY(!all.TakeOver(i, writer, &error));
}

void TestRecoveryWriter::discardDeletesTheRecord() {
    QString goneFolder;
    {
        RecoveryWriter gone(base);
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/a.bmp"), 1));
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/b.bmp"), 2));
        QVERIFY(gone.Flush());
        goneFolder = gone.FolderPath();
    }
    {
        RecoveryScan scan(base);
        QCOMPARE(scan.Records().size(), size_t(2));
        QVERIFY(scan.Discard(0));
        QVERIFY(!QFileInfo::exists(scan.Records()[0].Path));
        QVERIFY(QFileInfo::exists(scan.Records()[1].Path));
    }
    {
        RecoveryScan scan(base);
        QCOMPARE(scan.Records().size(), size_t(1));
        QCOMPARE(scan.Records()[0].Caption(), QStringLiteral("/a.bmp"));
        QVERIFY(scan.Discard(0));
    }
    QVERIFY(!QFileInfo::exists(goneFolder));
    QVERIFY(Entries(base).isEmpty());
}

void TestRecoveryWriter::unreadableRecordsStayAndAreNamed() {
    QString goneFolder;
    {
        RecoveryWriter gone(base);
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/good.bmp"), 1));
        gone.Schedule(gone.NewDocument(), Capture(QStringLiteral("/cut.bmp"), 2));
        QVERIFY(gone.Flush());
        goneFolder = gone.FolderPath();
    }
    const QString cut = goneFolder + QStringLiteral("/2.record");
    QVERIFY(QFile::resize(cut, QFileInfo(cut).size() / 2));
    const QString foreign = goneFolder + QStringLiteral("/3.record");
    QVERIFY(BmpFixture::Write(foreign, "hello"));
    // Other files are none of the scan's business.
    QVERIFY(BmpFixture::Write(goneFolder + QStringLiteral("/notes.txt"), "x"));
    const QStringList expected = {
        QStringLiteral("Could not read the recovery record %1: it is cut short.").arg(cut),
        QStringLiteral("Could not read the recovery record %1: it is no recovery record of RadUzuzi.")
            .arg(foreign),
    };
    {
        RecoveryScan scan(base);
        QCOMPARE(scan.Records().size(), size_t(3));
        QCOMPARE(scan.Records()[0].Caption(), QStringLiteral("/good.bmp"));
        QCOMPARE(scan.Messages(), expected);
        QVERIFY(!scan.Records()[1].Record);
        QCOMPARE(scan.Records()[1].Caption(), cut);
        QString error;
        RecoveryWriter writer(base);
        QVERIFY(!scan.TakeOver(1, writer, &error));
        QCOMPARE(error, expected[0]);
        QVERIFY(scan.TakeOver(0, writer));
    }
    {
        // Still there at the next start, with the same messages, until discarded.
        RecoveryScan scan(base);
        QCOMPARE(scan.Messages(), expected);
        for (size_t i = 0; i < scan.Records().size(); ++i)
            if (!scan.Records()[i].Record) QVERIFY(scan.Discard(i));
        QVERIFY(scan.Messages().isEmpty());
    }
    // With its last record the gone program's folder goes, whatever else was in it.
    QVERIFY(!QFileInfo::exists(goneFolder));
}

void TestRecoveryWriter::unreadableFolderIsReported() {
    QVERIFY(QDir().mkpath(QFileInfo(base).absolutePath()));
    QVERIFY(BmpFixture::Write(base, "a file where the folder belongs"));
    const RecoveryScan scan(base);
    QVERIFY(scan.Records().empty());
    QCOMPARE(
        scan.Messages(),
        QStringList{QStringLiteral("Could not read the recovery folder %1: Not a directory.").arg(base)});
    QCOMPARE(scan.FolderProblems().size(), 1);
    // No folder at all is no problem: nothing was ever kept.
    const RecoveryScan none(dir->filePath(QStringLiteral("nothing")));
    QVERIFY(none.Messages().isEmpty());
}

void TestRecoveryWriter::leftoverFoldersAreCleared() {
    // A program stopped while it made its folder, another while it removed its own.
    QVERIFY(QDir().mkpath(base + QStringLiteral("/.new-1-ab")));
    QVERIFY(BmpFixture::Write(base + QStringLiteral("/.new-1-ab/lock"), ""));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/.gone-2-cd")));
    QVERIFY(BmpFixture::Write(base + QStringLiteral("/.gone-2-cd/lock"), ""));
    QVERIFY(BmpFixture::Write(base + QStringLiteral("/.gone-2-cd/1.record"), "old"));
    // A program that stopped before its first record.
    QVERIFY(QDir().mkpath(base + QStringLiteral("/3-ef")));
    QVERIFY(BmpFixture::Write(base + QStringLiteral("/3-ef/lock"), ""));
    {
        const RecoveryScan scan(base);
        QVERIFY(scan.Records().empty());
        QVERIFY(scan.Messages().isEmpty());
    }
    QVERIFY(Entries(base).isEmpty());
}

void TestRecoveryWriter::changedFileIsNoticed() {
    const QString file = dir->filePath(QStringLiteral("CAR.BMP"));
    const QString untouched = dir->filePath(QStringLiteral("SAME.BMP"));
    QVERIFY(BmpFixture::Write(file, "first"));
    QVERIFY(BmpFixture::Write(untouched, "same"));
    {
        RecoveryWriter gone(base);
        const uint64_t a = gone.NewDocument(), b = gone.NewDocument();
        gone.Schedule(a, Capture(file, 1));
        gone.Schedule(b, Capture(untouched, 2));
        QVERIFY(gone.Flush());
        // Someone else writes the file between two edits: the record keeps
        // the file as the document first knew it.
        QVERIFY(BmpFixture::Write(file, "second, longer"));
        gone.Schedule(a, Capture(file, 3));
        QVERIFY(gone.Flush());
    }
    const RecoveryScan scan(base);
    QCOMPARE(scan.Records().size(), size_t(2));
    QCOMPARE(scan.Records()[0].Caption(), file);
    QVERIFY(scan.Records()[0].FileChanged);
    QCOMPARE(scan.Records()[1].Caption(), untouched);
    QVERIFY(!scan.Records()[1].FileChanged);
}

// The process ends by exit() with the writer still alive (Qt's xcb plugin
// does so when the display goes away): the capture handed over just before
// is on disk all the same.
void TestRecoveryWriter::exitWritesWhatIsScheduled() {
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Kept where a leak check finds it: exit() destroys nothing of it.
        static RecoveryWriter* const writer = new RecoveryWriter(base);
        writer->Schedule(writer->NewDocument(), Capture(QStringLiteral("/a.bmp"), 77, 5));
        std::exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    const QStringList programs = Programs(base);
    QCOMPARE(programs.size(), 1);
    const std::optional<RecoveryRecord> r =
        ReadRecord(base + QLatin1Char('/') + programs.first() + QStringLiteral("/1.record"));
    QVERIFY(r);
    QCOMPARE(r->LastEditMs, 77);
    QCOMPARE(r->Picture.pixelIndex(3, 2), Pattern(32, 24, 5).pixelIndex(3, 2));
}

// After a signal the end waits for a write only so long: a write stuck in
// the file system (here the record's temporary file is a FIFO nobody reads)
// does not keep the program from ending, and the thread it leaves behind
// ends on its own once the write returns.
void TestRecoveryWriter::endAfterASignalDoesNotWaitForAStuckDisk() {
    auto writer = std::make_unique<RecoveryWriter>(base);
    const uint64_t id = writer->NewDocument();
    const QString folder = writer->FolderPath();
    QVERIFY(!folder.isEmpty());
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/.1.record.tmp"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    writer->Schedule(id, Capture(QStringLiteral("/a.bmp"), 1));
    QVERIFY(!writer->Flush(100));

    // Should the end wait for the write after all, the write is let go at
    // last, and it shows that it was.
    std::atomic<bool> letGo{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool writerGone = false;
    int reader = -1;
    std::thread safetyNet([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::seconds(30), [&] { return writerGone; })) return;
        letGo = true;
        reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    writer->LimitEndingWait(200);
    writer.reset();
    const bool waitedForTheWrite = letGo;
    {
        const std::lock_guard lock(mutex);
        writerGone = true;
    }
    ended.notify_all();
    safetyNet.join();
    QVERIFY2(!waitedForTheWrite, "the end waited for the stuck write");

    // The write returns: the thread left behind fails it, removes its
    // temporary file and ends, touching nothing of the writer.
    if (reader < 0) reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFile::decodeName(fifo)), 20000);
    ::close(reader);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/1.record")));
}

QTEST_MAIN(TestRecoveryWriter)
#include "test_recovery_writer.moc"
