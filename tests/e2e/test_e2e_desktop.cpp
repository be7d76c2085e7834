// End-to-end tests of the real executable under Xvfb, driven with xdotool.

#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eDesktop : public QObject {
    Q_OBJECT
private slots:
    void openSaveCarFile();
};

// A car image in orientation 0: corners TL, TR, BL background (index 0, 255
// and 200 all mean 97AB7F), a few coloured stripes.
static uint8_t CarPixel(int x, int y) {
    if ((x == 0 && y == 0)) return 255;
    if (x == CarWidth - 1 && y == 0) return 0;
    if (x == 0 && y == CarHeight - 1) return 200;
    if (y % 20 < 5) return uint8_t(32 + (x % 100));
    if (x % 37 == 0) return 200;
    if (x % 41 == 0) return 255;
    return 0;
}

// Opens a car file through the Open dialog with the keyboard, saves it with
// F2, quits, and checks the saved file byte for byte.
void TestE2eDesktop::openSaveCarFile() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("CAR.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(CarWidth, CarHeight, CarPixel)));

    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi");
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(500);
    desk.Focus(main);
    desk.Keys({"alt+f", "o"});
    const QString dialog = desk.WaitWindow("File Open");
    QVERIFY2(!dialog.isEmpty(), "the open dialog did not appear");
    desk.Focus(dialog);
    QThread::msleep(300);
    desk.Type(path);
    desk.Keys({"Return"});
    QThread::msleep(1000);
    desk.Focus(main);
    desk.Keys({"F2"});
    QThread::msleep(800);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitCode(), 0);

    // What the program must write: the background as 255 and the reference
    // column at x = 0, y = 1..31. Opening applies no mask.
    QImage expected = BmpFixture::Picture(CarWidth, CarHeight, 0);
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x) expected.setPixel(x, y, CanonicalIndex(CarPixel(x, y)));
    for (int i = 0; i < int(ReferenceColumn.size()); ++i)
        expected.setPixel(0, ReferenceColumnTop + i, ReferenceColumn[size_t(i)]);
    const QByteArray saved = BmpFixture::Read(path);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), 43062);
    QCOMPARE(saved.left(54).toHex(' '), want.left(54).toHex(' '));
    for (int i = 0; i < want.size(); ++i)
        if (saved[i] != want[i]) QFAIL(qPrintable(QString("saved file differs at byte %1").arg(i)));
}

QTEST_GUILESS_MAIN(TestE2eDesktop)
#include "test_e2e_desktop.moc"
