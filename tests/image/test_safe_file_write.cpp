// SPDX-License-Identifier: GPL-3.0-or-later

// Saves over a file with more than one name (hard links): every name shows
// what was saved, through the program's save and through --fix, and a disk
// that has no room for the new content leaves the old one under every name.

#include "app/car_check_command.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "image/safe_file_write.h"
#include "support/car_files.h"
#include "support/file_bytes.h"
#include "support/file_faults.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat Status(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool HardLink(const QString& from, const QString& to) {
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QImage GamePicture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uint8_t(1 + (x * 7 + y * 3 + seed) % 191);
    return image;
}

// Everything in a folder but `names`: what a save left behind.
QStringList Leftovers(const QString& dir, const QStringList& names) {
    QStringList all =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        all.removeAll(name);
    return all;
}

} // namespace

class TestSafeFileWrite : public QObject {
    Q_OBJECT

private slots:
    // A car file "car.bmp" with the other names `links` (some reached
    // through a symbolic link "sym.bmp" when `throughSymlink`), saved under
    // `saved` with the faults `fault`.
    void hardLinks_data() {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QSize>("size"); // of the new picture
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("oldKept"); // after a failure: every name still holds the old bytes

        const QSize car(256, 164), small(4, 4), large(256, 240);
        QTest::newRow("one other name") << QStringList{"copy.bmp"} << "car.bmp" << car << "" << 0 << false;
        QTest::newRow("saved under the other name")
            << QStringList{"copy.bmp"} << "copy.bmp" << car << "" << 0 << false;
        QTest::newRow("three names") << QStringList{"a.bmp", "sub/b.bmp"} << "car.bmp" << car << "" << 0
                                     << false;
        QTest::newRow("through a symbolic link")
            << QStringList{"copy.bmp"} << "sym.bmp" << car << "" << 0 << false;
        QTest::newRow("new content shorter")
            << QStringList{"copy.bmp"} << "car.bmp" << small << "" << 0 << false;
        QTest::newRow("new content longer")
            << QStringList{"copy.bmp"} << "car.bmp" << large << "" << 0 << false;
        QTest::newRow("no room for it")
            << QStringList{"copy.bmp"} << "car.bmp" << large << "reserve fails" << 4 << true;
        QTest::newRow("disk fails while writing")
            << QStringList{"copy.bmp"} << "car.bmp" << car << "disk full after 4096" << 4 << false;
        QTest::newRow("sync fails") << QStringList{"copy.bmp"} << "car.bmp" << car << "sync fails" << 4
                                    << false;
    }
    void hardLinks() {
        QFETCH(QStringList, links);
        QFETCH(QString, saved);
        QFETCH(QSize, size);
        QFETCH(QString, fault);
        QFETCH(int, message);
        QFETCH(bool, oldKept);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString car = dir.filePath("car.bmp");
        ImageStore before;
        before.ReplaceImage(GamePicture(256, 164, 1));
        const QByteArray old = before.EncodeFile();
        WriteBytes(car, old);
        QVERIFY(QFile::setPermissions(car, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup));
        for (const QString& link : links)
            QVERIFY(HardLink(car, dir.filePath(link)));
        QVERIFY(QFile::link("copy.bmp", dir.filePath("sym.bmp")));
        const ino_t inode = Status(car).st_ino;
        const QStringList names = links + QStringList{"car.bmp"};

        ImageStore store;
        store.ReplaceImage(GamePicture(size.width(), size.height(), 2));
        const QByteArray expected = store.EncodeFile();
        {
            InjectedFaults faults;
            faults.Apply(fault);
            store.SaveToFile(dir.filePath(saved));
        }
        QCOMPARE(int(store.ErrorCode), message);

        // Still one file under every name, its mode kept, nothing left beside it.
        for (const QString& name : names) {
            const struct stat st = Status(dir.filePath(name));
            QCOMPARE(st.st_ino, inode);
            QCOMPARE(qsizetype(st.st_nlink), names.size());
            QCOMPARE(st.st_mode & 0777, mode_t(0640));
        }
        QCOMPARE(Leftovers(dir.path(), names + QStringList{"sub", "sym.bmp"}), QStringList());
        QCOMPARE(Leftovers(dir.filePath("sub"), {"b.bmp"}), QStringList());
        QVERIFY(QFileInfo(dir.filePath("sym.bmp")).isSymLink());

        const QByteArray now = ReadBytes(car);
        if (message == 0) QCOMPARE(now, expected);
        if (oldKept) QCOMPARE(now, old);
        for (const QString& name : names)
            QCOMPARE(ReadBytes(dir.filePath(name)), now);
    }

    // A real disk too full for the longer content: the reservation fails
    // before a byte is written, and the file keeps its old bytes and length.
    void fullDiskKeepsEveryName() {
        QTemporaryDir dir;
        const QString disk = dir.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        SmallFilesystem small(disk, 128);
        if (!small.active()) QSKIP("no right to mount a file system here");
        const QString car = disk + "/car.bmp", copy = disk + "/copy.bmp";
        ImageStore before;
        before.ReplaceImage(GamePicture(4, 4, 1));
        const QByteArray old = before.EncodeFile();
        WriteBytes(car, old);
        QVERIFY(HardLink(car, copy));
        QVERIFY(small.LeaveFree(8192)); // a car file needs 43 062 bytes

        ImageStore store;
        store.ReplaceImage(GamePicture(256, 164, 2));
        store.SaveToFile(copy);
        QCOMPARE(store.ErrorCode, uint16_t(4));
        QCOMPARE(ReadBytes(car), old);
        QCOMPARE(ReadBytes(copy), old);

        QVERIFY(QFile::remove(disk + "/" + SmallFilesystem::FillName));
        store.SaveToFile(copy);
        QCOMPARE(store.ErrorCode, uint16_t(0));
        QCOMPARE(ReadBytes(car), store.EncodeFile());
        QCOMPARE(Status(car).st_ino, Status(copy).st_ino);
    }

    // --fix rewrites the file under every name.
    void fixKeepsHardLinks() {
        const TempConfigHome home;
        QVERIFY(home.isValid());
        QTemporaryDir dir;
        const QString car = dir.filePath("car.bmp"), copy = dir.filePath("copy.bmp");
        CarFiles::Layout runLength;
        runLength.RunLength = true;
        const QImage picture = CarFiles::Clean(0);
        WriteBytes(car, runLength.Bytes(picture));
        QVERIFY(HardLink(car, copy));

        QString text;
        QTextStream out(&text);
        QCOMPARE(RunCarCheck(CarCheckMode::Fix, {car}, out), CarCheckAllOk);
        out.flush();
        QVERIFY2(text.startsWith(car + QStringLiteral(": fixed: ")), qPrintable(text));
        const QByteArray fixed = CarFiles::Layout{}.Bytes(picture);
        QCOMPARE(ReadBytes(car), fixed);
        QCOMPARE(ReadBytes(copy), fixed);
        QCOMPARE(Status(car).st_ino, Status(copy).st_ino);
    }

    // One name: the save still goes through a new file moved into place.
    void singleNameIsReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath("car.bmp");
        WriteBytes(path, "the previous save");
        const ino_t inode = Status(path).st_ino;
        QCOMPARE(WriteWholeFile(path, "new"), FileWriteResult::Written);
        QCOMPARE(ReadBytes(path), QByteArray("new"));
        QVERIFY(Status(path).st_ino != inode);
    }
};

QTEST_MAIN(TestSafeFileWrite)
#include "test_safe_file_write.moc"
