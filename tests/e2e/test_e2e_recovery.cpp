// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end crash recovery in the real program under Xvfb. Two documents
// are edited (a car cleared and flipped, a free picture mirrored), then the
// program ends without saving: by kill -9, by SIGTERM (status 0, no
// question), or because its X server goes away. Started again with the
// same state folder, it offers the pictures in "Recover Pictures"; Recover
// (Enter on the default button, or a click on it) brings them back, and
// saving them writes the very bytes a save before the end would have
// written; Undo steps back through their history. A program that still
// runs keeps its records to itself. The program runs on after every step
// and ends cleanly.

#include "document/model/image_document.h"
#include "edit/transforms.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>

namespace {

QImage Pattern(int width, int height) {
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x / 6 + y / 4 * 5) % 150);
    return p;
}

// The middle of the dialog's default button, found on the screen by its
// blue frame in the dialog's bottom rows; (-1, -1) when there is none.
QPoint DefaultButton(XDesktop& desk, const QString& dialog) {
    int x, y, w, h;
    if (!desk.Geometry(dialog, &x, &y, &w, &h)) return {-1, -1};
    const QString path = QDir::temp().filePath(
        QStringLiteral("raduzuzi-e2e-recovery-%1.png").arg(QCoreApplication::applicationPid()));
    if (!desk.Screenshot(path)) return {-1, -1};
    const QImage shot = QImage(path).convertToFormat(QImage::Format_RGB32);
    QFile::remove(path);
    QRect frame;
    for (int yy = std::max(y, y + h - 50); yy < y + h && yy < shot.height(); ++yy)
        for (int xx = x; xx < x + w && xx < shot.width(); ++xx) {
            const QRgb c = shot.pixel(xx, yy);
            if (qBlue(c) > 120 && qBlue(c) > qRed(c) + 80) frame |= QRect(xx, yy, 1, 1);
        }
    return frame.isEmpty() ? QPoint(-1, -1) : frame.center();
}

// Every recovery record below the state folder of `configHome`.
QStringList Records(const QString& configHome) {
    QStringList found;
    QDirIterator it(configHome + "/.local/state/RadUzuzi/recovery", {"*.record"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// What the program writes for `original` after `edits`, saved.
QByteArray SavedAfter(const QString& scratch, const QByteArray& original,
                      const std::function<void(ImageDocument&)>& edits) {
    const QString in = scratch + "/in.bmp", out = scratch + "/out.bmp";
    if (!BmpFixture::Write(in, original)) return {};
    ImageDocument doc;
    if (doc.Open(in) != 0) return {};
    edits(doc);
    doc.SetFileName(out);
    if (doc.Write() != 0) return {};
    return BmpFixture::Read(out);
}

} // namespace

class TestE2eRecovery : public QObject {
    Q_OBJECT

    // The main window's keys, each a step with a pause after it.
    static void Steps(XDesktop& desk, const QString& main, const QList<QStringList>& steps) {
        for (const QStringList& keys : steps) {
            desk.Focus(main);
            desk.Keys(keys);
            QThread::msleep(500);
        }
    }

private slots:
    void editsSurviveTheEnd_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("kill -9, Enter") << QStringLiteral("kill") << false;
        QTest::newRow("kill -9, mouse") << QStringLiteral("kill") << true;
        QTest::newRow("SIGTERM") << QStringLiteral("term") << false;
        QTest::newRow("X server killed") << QStringLiteral("x") << false;
    }
    void editsSurviveTheEnd() {
        QFETCH(QString, end);
        QFETCH(bool, byMouse);
        auto desk = std::make_unique<XDesktop>();
        QString why;
        if (!desk->Start(&why)) QSKIP(qPrintable(why));
        QTemporaryDir config, work, scratch;
        QVERIFY(config.isValid() && work.isValid() && scratch.isValid());
        const QString car = work.filePath("CAR.BMP"), free = work.filePath("FREE.BMP");
        const QByteArray carBytes = CarFiles::Layout{}.Bytes(CarFiles::Fresh(0));
        const QByteArray freeBytes = BmpFixture::ExpectedSave(Pattern(96, 60));
        QVERIFY(BmpFixture::Write(car, carBytes));
        QVERIFY(BmpFixture::Write(free, freeBytes));
        // What saves before the end would have written, and after one Undo.
        const QByteArray carSaved = SavedAfter(scratch.path(), carBytes, [](ImageDocument& d) {
            d.Clear(1);
            d.ApplyTransform(Transform::Flip);
        });
        const QByteArray carUndone =
            SavedAfter(scratch.path(), carBytes, [](ImageDocument& d) { d.Clear(1); });
        const QByteArray freeSaved = SavedAfter(
            scratch.path(), freeBytes, [](ImageDocument& d) { d.ApplyTransform(Transform::Mirror); });
        QVERIFY(!carSaved.isEmpty() && !carUndone.isEmpty() && !freeSaved.isEmpty());
        QVERIFY(carSaved != carUndone && freeSaved != freeBytes);

        QVERIFY2(desk->StartProgram(config.path(), work.path(), {car, free}), "raduzuzi did not start");
        QString main = desk->MainWindow();
        QVERIFY2(!main.isEmpty(), qPrintable("no main window: " + desk->ProgramOutput()));
        QThread::msleep(1200);
        // FREE.BMP opened last and is active: mirrored; then the car cleared and flipped.
        Steps(*desk, main, {{"ctrl+m"}, {"ctrl+Tab"}, {"alt+e", "l"}});
        desk->Focus(main);
        desk->Keys({"ctrl+f"});
        // The display goes away right after the last edit, before anyone
        // could wait for its record.
        if (end != QLatin1String("x")) {
            QThread::msleep(1000);
            QCOMPARE(Records(config.path()).size(), 2);
            QCOMPARE(BmpFixture::Read(car), carBytes);
        }

        if (end == QLatin1String("kill")) {
            desk->Program().kill();
            QVERIFY(desk->WaitProgramExit(10000));
        } else if (end == QLatin1String("term")) {
            ::kill(pid_t(desk->Program().processId()), SIGTERM);
            // A question would keep it running.
            QVERIFY2(desk->WaitProgramExit(15000), "the program did not end at SIGTERM");
            QCOMPARE(desk->Program().exitStatus(), QProcess::NormalExit);
            QCOMPARE(desk->Program().exitCode(), 0);
        } else {
            desk->KillServer();
            QVERIFY2(desk->WaitProgramExit(15000), "the program did not end with its X server");
            // A new display for the next start.
            desk = std::make_unique<XDesktop>();
            QVERIFY2(desk->Start(&why), qPrintable(why));
        }
        QCOMPARE(Records(config.path()).size(), 2);
        QCOMPARE(BmpFixture::Read(car), carBytes);
        QCOMPARE(BmpFixture::Read(free), freeBytes);

        // The next start offers both.
        QVERIFY2(desk->StartProgram(config.path(), work.path()), "raduzuzi did not start again");
        const QString offer = desk->WaitWindow("^Recover Pictures$", 30000);
        QVERIFY2(!offer.isEmpty(), qPrintable("no Recover Pictures dialog: " + desk->ProgramOutput()));
        QThread::msleep(500);
        if (byMouse) {
            const QPoint button = DefaultButton(*desk, offer);
            QVERIFY2(button.x() >= 0, "the Recover button is not on the screen");
            desk->Click(button);
        } else {
            desk->Focus(offer);
            desk->Keys({"Return"});
        }
        QThread::msleep(1500);
        QVERIFY2(desk->ProgramAlive(), qPrintable("the program died: " + desk->ProgramOutput()));
        QVERIFY2(desk->WaitWindow("^Recover Pictures$", 500).isEmpty(), "the dialog is still up");
        main = desk->MainWindow();
        QVERIFY(!main.isEmpty());

        // Saved, each writes what a save before the end would have.
        Steps(*desk, main, {{"F2"}, {"ctrl+Tab"}, {"F2"}});
        QThread::msleep(500);
        QCOMPARE(BmpFixture::Read(car), carSaved);
        QCOMPARE(BmpFixture::Read(free), freeSaved);
        // Undo steps back through the kept history, and saves again.
        Steps(*desk, main, {{"ctrl+z"}, {"F2"}, {"ctrl+Tab"}, {"ctrl+z"}, {"F2"}});
        QThread::msleep(500);
        QCOMPARE(BmpFixture::Read(car), carUndone);
        QCOMPARE(BmpFixture::Read(free), freeBytes);
        QVERIFY2(desk->ProgramAlive(), qPrintable("the program died: " + desk->ProgramOutput()));

        // Everything saved: the exit asks nothing, and no record is left.
        desk->Focus(main);
        desk->Keys({"ctrl+q"});
        QVERIFY2(desk->WaitProgramExit(15000), "the program did not end at Ctrl+Q");
        QCOMPARE(desk->Program().exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk->Program().exitCode(), 0);
        QCOMPARE(Records(config.path()), QStringList());
    }

    // A second program, started while the first one runs, is not offered the
    // first one's records; once the first one is gone, the next start is.
    void runningProgramKeepsItsRecords() {
        XDesktop first, second;
        QString why;
        if (!first.Start(&why) || !second.Start(&why)) QSKIP(qPrintable(why));
        QTemporaryDir config, work;
        QVERIFY(config.isValid() && work.isValid());
        const QString car = work.filePath("CAR.BMP");
        QVERIFY(BmpFixture::Write(car, CarFiles::Layout{}.Bytes(CarFiles::Fresh(0))));

        QVERIFY2(first.StartProgram(config.path(), work.path(), {car}), "raduzuzi did not start");
        const QString main = first.MainWindow();
        QVERIFY(!main.isEmpty());
        QThread::msleep(1200);
        Steps(first, main, {{"ctrl+f"}});
        QThread::msleep(800);
        QCOMPARE(Records(config.path()).size(), 1);

        QVERIFY2(second.StartProgram(config.path(), work.path()), "the second program did not start");
        const QString other = second.MainWindow();
        QVERIFY(!other.isEmpty());
        QVERIFY2(second.WaitWindow("^Recover Pictures$", 3000).isEmpty(),
                 "a running program's records were offered");
        second.Focus(other);
        second.Keys({"ctrl+q"});
        QVERIFY(second.WaitProgramExit(15000));
        QCOMPARE(second.Program().exitCode(), 0);
        QVERIFY2(first.ProgramAlive(), "the first program died");
        QCOMPARE(Records(config.path()).size(), 1);

        first.Program().kill();
        QVERIFY(first.WaitProgramExit(10000));
        QVERIFY2(second.StartProgram(config.path(), work.path()), "the program did not start again");
        const QString offer = second.WaitWindow("^Recover Pictures$", 30000);
        QVERIFY2(!offer.isEmpty(), "the records of the program that is gone were not offered");
        // Later: nothing is lost, the program goes on and ends cleanly.
        second.Focus(offer);
        second.Keys({"Escape"});
        QThread::msleep(800);
        QVERIFY2(second.ProgramAlive(), qPrintable("the program died: " + second.ProgramOutput()));
        second.Focus(second.MainWindow());
        second.Keys({"ctrl+q"});
        QVERIFY(second.WaitProgramExit(15000));
        QCOMPARE(second.Program().exitCode(), 0);
        QCOMPARE(Records(config.path()).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestE2eRecovery)
#include "test_e2e_recovery.moc"
