// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end: a game car through the real program under Xvfb, the round trip
// every painter makes. Opened, cleared and saved, it comes back as a car the
// next time (Clear works only on cars, and its reserved pixels are forced
// again); Image > Car Image... turns masking off, after which an edit leaves
// a repainted reserved pixel as it is. The program ends cleanly every time.

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/x_desktop.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr int ImageMenu = 2; // File, Edit, Image, ...

int IndexAt(const QString& path, QPoint p) {
    const QImage picture = CarFiles::SavedPicture(path);
    return picture.isNull() ? -1 : picture.pixelIndex(p);
}

void SetPixel(const QString& path, QPoint p, uint8_t index) {
    QImage picture = CarFiles::SavedPicture(path);
    QVERIFY(!picture.isNull());
    picture.setPixel(p, index);
    QVERIFY(BmpFixture::Write(path, BmpFixture::ExpectedSave(picture)));
}

} // namespace

class TestE2eCarRoundTrip : public QObject {
    Q_OBJECT

    XDesktop desk;
    QTemporaryDir config, work;
    QString path;

    // Starts the program on the car, runs `keys` in its main window (each a
    // step, with a pause after it), saves with F2 and exits with File > Exit.
    void Session(const QList<QStringList>& steps) {
        QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
        const QString main = desk.MainWindow();
        QVERIFY2(!main.isEmpty(), "the main window did not appear");
        QThread::msleep(800);
        for (const QStringList& keys : steps) {
            desk.Focus(main);
            desk.Keys(keys);
            QThread::msleep(600);
        }
        desk.Focus(main);
        desk.Keys({"F2"});
        QThread::msleep(800);
        desk.Focus(main);
        desk.Keys({"alt+f", "e"});
        QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
        QCOMPARE(desk.Program().exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk.Program().exitCode(), 0);
    }

private slots:
    void roundTrip() {
        QString why;
        if (!desk.Start(&why)) QSKIP(qPrintable(why));
        QVERIFY(config.isValid() && work.isValid());
        path = work.filePath("CAR.BMP");
        QVERIFY(BmpFixture::Write(path, CarFiles::Layout{}.Bytes(CarFiles::GameCar(0))));
        const QPoint free = CarFiles::FreePixel(0);
        const QPoint reserved = CarFiles::ReservedPixels(0, 1).first();
        const int forced = DocumentFixture::MaskByte(0, reserved.x(), reserved.y()) == MaskWhite
                               ? MaskWhiteIndex
                               : MaskGreyIndex;

        // A game car: Edit > Clear paints it in the foreground colour (1).
        Session({{"alt+e", "l"}});
        QCOMPARE(IndexAt(path, free), 1);
        QCOMPARE(IndexAt(path, {0, 0}), int(MaskWhiteIndex)); // the corner the mask forces
        COMPARE_PICTURES(CarFiles::SavedPicture(path),
                         DocumentFixture::Masked(CarFiles::SavedPicture(path), 0));

        // The program's own save, touched elsewhere: a car again.
        SetPixel(path, free, 45);
        SetPixel(path, reserved, 45);
        Session({{"alt+e", "l"}});
        QCOMPARE(IndexAt(path, free), 1);
        QCOMPARE(IndexAt(path, reserved), forced);

        // Masking off (the dialog opens on its check box), then an edit
        // that passes the mask: the repainted reserved pixel stays.
        SetPixel(path, reserved, 45);
        QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
        const QString main = desk.MainWindow();
        QVERIFY2(!main.isEmpty(), "the main window did not appear");
        QThread::msleep(800);
        desk.Focus(main);
        desk.Keys({"alt+i", "Up", "Return"}); // Car Image..., the last item
        const QString dialog = desk.WaitWindow("^Car Image$");
        QVERIFY2(!dialog.isEmpty(), "the car image dialog did not appear");
        desk.Focus(dialog);
        desk.Keys({"space", "Return"});
        QThread::msleep(600);
        for (int flip = 0; flip < 2; ++flip) {
            desk.Focus(main);
            desk.Keys({"ctrl+f"});
            QThread::msleep(400);
        }
        desk.Focus(main);
        desk.Keys({"F2"});
        QThread::msleep(800);
        desk.Focus(main);
        desk.Keys({"alt+f", "e"});
        QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
        QCOMPARE(desk.Program().exitCode(), 0);
        QCOMPARE(IndexAt(path, reserved), 45);

        // The same through the Image menu opened with the mouse: the dialog
        // opens on the car it knows again, the check box turns masking off,
        // and the flips leave another repainted reserved pixel alone.
        SetPixel(path, reserved, 46);
        QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
        const QString again = desk.MainWindow();
        QVERIFY2(!again.isEmpty(), "the main window did not appear");
        QThread::msleep(800);
        const QList<QRect> items = desk.OpenMenuWithMouse(again, ImageMenu);
        QVERIFY2(!items.isEmpty(), "the Image menu did not open");
        desk.Click(items.last().center()); // Car Image...
        const QString fromMenu = desk.WaitWindow("^Car Image$");
        QVERIFY2(!fromMenu.isEmpty(), "the car image dialog did not appear from the menu");
        desk.Focus(fromMenu);
        desk.Keys({"space", "Return"});
        QThread::msleep(600);
        QVERIFY2(desk.ProgramAlive(), qPrintable(desk.ProgramOutput()));
        for (int flip = 0; flip < 2; ++flip) {
            desk.Focus(again);
            desk.Keys({"ctrl+f"});
            QThread::msleep(400);
        }
        desk.Focus(again);
        desk.Keys({"F2"});
        QThread::msleep(800);
        desk.Focus(again);
        desk.Keys({"alt+f", "e"});
        QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
        QCOMPARE(desk.Program().exitCode(), 0);
        QCOMPARE(IndexAt(path, reserved), 46);
    }
};

QTEST_GUILESS_MAIN(TestE2eCarRoundTrip)
#include "test_e2e_car_round_trip.moc"
