// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of the real executable under Xvfb, driven with xdotool.

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"
#include "tools/draw_ops.h"

#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

class TestE2eDesktop : public QObject {
    Q_OBJECT
private slots:
    void openSaveCarFile();
    void drawOnACarAt200();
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

    const QString main = desk.StartAndOpen(config.path(), work.path(), path, &why);
    QVERIFY2(!main.isEmpty(), qPrintable(why));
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
        for (int x = 0; x < CarWidth; ++x)
            expected.setPixel(x, y, CanonicalIndex(CarPixel(x, y)));
    for (int i = 0; i < int(ReferenceColumn.size()); ++i)
        expected.setPixel(0, ReferenceColumnTop + i, ReferenceColumn[size_t(i)]);
    const QByteArray saved = BmpFixture::Read(path);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), 43062);
    QCOMPARE(saved.left(54).toHex(' '), want.left(54).toHex(' '));
    for (int i = 0; i < want.size(); ++i)
        if (saved[i] != want[i]) QFAIL(qPrintable(QString("saved file differs at byte %1").arg(i)));
}

// A car for drawing on: background, stripes of colour, and a block of
// palette 150 at (40..47, 36..43) by which the test finds the picture on the
// screen.
constexpr QRect MarkerBlock(40, 36, 8, 8);
constexpr uint8_t MarkerIndex = 150;

static uint8_t DrawingCarPixel(int x, int y) {
    if (MarkerBlock.contains(x, y)) return MarkerIndex;
    if (y % 20 >= 5 && y % 20 < 10) return uint8_t(32 + x % 100);
    return (x + y) % 7 == 0 ? 200 : 255;
}

namespace {

// What the mask of orientation 0 makes of `picture`.
QImage MaskedHome(const QImage& picture) {
    QImage out = picture.copy();
    const std::vector<uint8_t>& mask = CarMasks::Program()[0];
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x) {
            const uint8_t m = mask[size_t((CarHeight - 1 - y) * CarWidth + x)];
            uint8_t& p = out.scanLine(y)[x];
            p = m == MaskWhite ? MaskWhiteIndex : m == MaskGrey ? MaskGreyIndex : CanonicalIndex(p);
        }
    for (size_t i = 0; i < ReferenceColumn.size(); ++i)
        out.scanLine(ReferenceColumnTop + int(i))[0] = ReferenceColumn[i];
    return out;
}

} // namespace

// Opens a car, zooms to 200 % with the Zoom menu, draws a filled rectangle,
// a pen stroke and a spray with the mouse, saves with F2 and checks the saved
// file byte for byte: the figures in the foreground colour (1), the sprayed
// pixels around their spot, the mask of orientation 0 with the reference
// column, the background as 255.
void TestE2eDesktop::drawOnACarAt200() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    const QString import = QStandardPaths::findExecutable("import");
    if (import.isEmpty()) QSKIP("ImageMagick's import is not installed");

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("PAINT.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(CarWidth, CarHeight, DrawingCarPixel)));

    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start");
    QVERIFY2(!desk.WaitWindow("^RadUzuzi").isEmpty(), "the main window did not appear");
    QThread::msleep(500);
    // The main window and the palette window carry the same title; the
    // palette window is the small one.
    QString main, palette;
    QRect mainRect;
    for (const QString& id : desk.Tool({"search", "--onlyvisible", "--name", "^RadUzuzi$"}).split('\n')) {
        int x, y, w, h;
        if (!desk.Geometry(id, &x, &y, &w, &h)) continue;
        if (w <= 160 && h <= 130)
            palette = id;
        else if (w * h > mainRect.width() * mainRect.height()) {
            main = id;
            mainRect = QRect(x, y, w, h);
        }
    }
    QVERIFY2(!main.isEmpty(), "no main window found");
    // The palette window stays on top: out of the way of the picture.
    if (!palette.isEmpty())
        desk.Tool({"windowmove", "--sync", palette, QString::number(mainRect.right() + 40), "20"});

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
    desk.Keys({"alt+z", "2"});
    QThread::msleep(800);

    // Where the picture and the tool panel are: the marker block, twice as
    // large at 200 %, and the foreground well (palette 1, 31 x 31 pixels at
    // (8, 208) of the tool panel).
    const QString shotPath = work.filePath("screen.png");
    QVERIFY2(desk.Screenshot(shotPath), "no screenshot");
    const QImage shot(shotPath);
    QVERIFY(!shot.isNull());
    const QPoint marker = FindSquare(shot, mainRect, GameColor(MarkerIndex), 2 * MarkerBlock.width());
    QVERIFY2(marker.x() >= 0, "the picture at 200 % is not on the screen");
    const QPoint origin = marker - 2 * MarkerBlock.topLeft();
    const QRect panelArea(mainRect.right() - 80, mainRect.top(), 81, mainRect.height());
    const QPoint well = FindSquare(shot, panelArea, GameColor(1), 28);
    QVERIFY2(well.x() >= 0, "the foreground well is not on the screen");
    const QPoint toolPanel = well - QPoint(8, 208);
    auto clickTool = [&](int index) { // the tool buttons, 25 x 25, two per row
        desk.MoveTo(toolPanel.x() + 4 + 25 * (index % 2) + 12, toolPanel.y() + 4 + 25 * (index / 2) + 12);
        desk.Press(1);
        desk.Release(1);
        QThread::msleep(200);
    };
    // The middle of image pixel p on the screen.
    auto moveTo = [&](QPoint p) { desk.MoveTo(origin.x() + 2 * p.x() + 1, origin.y() + 2 * p.y() + 1); };

    clickTool(7); // Filled Rectangle
    moveTo({60, 50});
    desk.Press(1);
    moveTo({75, 58});
    moveTo({90, 70});
    desk.Release(1);
    QThread::msleep(300);

    clickTool(2); // Pen
    const QList<QPoint> stroke = {{120, 100}, {121, 100}, {122, 101}, {130, 105}, {131, 105}};
    moveTo(stroke.first());
    desk.Press(1);
    for (int i = 1; i < stroke.size(); ++i)
        moveTo(stroke[i]);
    desk.Release(1);
    QThread::msleep(300);

    // The spray, held a while at one spot: the program's own random pixels,
    // all of them within four pen sizes of the spot.
    clickTool(11);                 // Spray, beside Text
    const QPoint sprayed(30, 140); // clear of the palette window in the middle of the screen
    moveTo(sprayed);
    desk.Press(1);
    QThread::msleep(400);
    desk.Release(1);
    QThread::msleep(300);
    QVERIFY2(desk.ProgramAlive(), qPrintable("the program died: " + desk.ProgramOutput()));

    desk.Focus(main);
    desk.Keys({"F2"});
    QThread::msleep(800);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitCode(), 0);

    QImage expected = BmpFixture::Picture(CarWidth, CarHeight, 0);
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            expected.setPixel(x, y, CanonicalIndex(DrawingCarPixel(x, y)));
    for (int y = 50; y < 70; ++y) // the rectangle covers (60, 50) .. (89, 69)
        for (int x = 60; x < 90; ++x)
            expected.setPixel(x, y, 1);
    // A stroke joins its points: the pen's line from each to the next, and
    // the mark at every one.
    for (int i = 0; i < stroke.size(); ++i) {
        if (i > 0)
            tools::DrawLine(expected, stroke[i - 1].x(), stroke[i - 1].y(), stroke[i].x(), stroke[i].y(), 1,
                            1);
        tools::PenDot(expected, stroke[i].x(), stroke[i].y(), 1, 1);
    }
    expected = MaskedHome(expected);
    const QByteArray saved = BmpFixture::Read(path);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), want.size());
    QCOMPARE(saved.left(1078).toHex(' '), want.left(1078).toHex(' '));
    int sprayedPixels = 0;
    for (int i = 1078; i < want.size(); ++i)
        if (saved[i] != want[i]) {
            const int offset = i - 1078, x = offset % CarWidth, y = CarHeight - 1 - offset / CarWidth;
            const QPoint d = QPoint(x, y) - sprayed;
            if (d.x() * d.x() + d.y() * d.y() <= 16 && uint8_t(saved[i]) == 1) {
                ++sprayedPixels;
                continue;
            }
            QFAIL(qPrintable(QString("saved file differs at byte %1: pixel (%2,%3) is %4, expected %5")
                                 .arg(i)
                                 .arg(x)
                                 .arg(y)
                                 .arg(uint8_t(saved[i]))
                                 .arg(uint8_t(want[i]))));
        }
    QVERIFY2(sprayedPixels > 0, "the spray left no pixel");
}

QTEST_GUILESS_MAIN(TestE2eDesktop)
#include "test_e2e_desktop.moc"
