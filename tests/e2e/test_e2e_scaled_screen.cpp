// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end test of the pen on a scaled screen: the real executable under
// Xvfb with QT_SCALE_FACTOR=2, where every picture pixel at 100 % is 2 x 2
// device pixels and a click on the second device pixel of a picture pixel
// comes to the program as a position with a half.

#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eScaledScreen : public QObject {
    Q_OBJECT
private slots:
    void penPaintsThePixelUnderTheLastDevicePixel();
};

// Clicks with the pen on the last device pixel (bottom right) of two picture
// pixels, saves with F2 and exits: the file holds exactly those two pixels
// in the foreground colour, not their diagonal neighbours.
void TestE2eScaledScreen::penPaintsThePixelUnderTheLastDevicePixel() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable("import").isEmpty()) QSKIP("ImageMagick's import is not installed");

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    constexpr int Scale = 2;
    constexpr uint8_t Fill = 60, Marker = 150;
    const QRect block(24, 4, 8, 8);
    auto pixel = [&](int x, int y) -> uint8_t { return block.contains(x, y) ? Marker : Fill; };
    const QString path = work.filePath("SCALED.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(40, 30, pixel)));

    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    const bool started = desk.StartProgram(config.path(), work.path(), {path});
    qunsetenv("QT_SCALE_FACTOR");
    QVERIFY2(started, "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi$");
    QVERIFY2(!main.isEmpty(), qPrintable("the main window did not appear: " + desk.ProgramOutput()));
    // Twice as large the main window is wider than the screen: into it, and
    // the palette, which may lie over the picture, out of the way.
    desk.Tool({"windowmove", "--sync", main, "0", "0"});
    desk.Tool({"windowsize", "--sync", main, "1200", "900"});
    for (const auto& [id, rect] : desk.ProgramWindows())
        if (rect.size() == QSize(156, 128) * Scale) desk.Tool({"windowmove", "--sync", id, "1000", "700"});
    QThread::msleep(800);

    const QString shotPath = work.filePath("screen.png");
    QVERIFY2(desk.Screenshot(shotPath), "no screenshot");
    const QImage shot(shotPath);
    const QPoint marker = FindSquare(shot, shot.rect(), GameColor(Marker), Scale * block.width());
    QVERIFY2(marker.x() >= 0, "the picture is not on the screen");
    const QPoint origin = marker - Scale * block.topLeft();
    // The foreground well (palette 1, 31 x 31 at (8, 208) of the tool panel)
    // finds the pen's button (the third of the two-column panel).
    const QPoint well = FindSquare(shot, shot.rect(), GameColor(1), Scale * 28);
    QVERIFY2(well.x() >= 0, "the foreground well is not on the screen");
    const QPoint pen = well + Scale * (QPoint(4 + 12, 4 + 25 + 12) - QPoint(8, 208));
    desk.MoveTo(pen.x(), pen.y());
    desk.Press(1);
    desk.Release(1);
    QThread::msleep(300);

    const QList<QPoint> dots = {{10, 20}, {3, 7}};
    for (QPoint dot : dots) {
        const QPoint last = origin + Scale * dot + QPoint(Scale - 1, Scale - 1);
        desk.MoveTo(last.x(), last.y());
        desk.Press(1);
        desk.Release(1);
        QThread::msleep(200);
    }
    desk.Focus(main);
    desk.Keys({"F2"});
    QThread::msleep(800);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitCode(), 0);

    QImage expected = BmpFixture::Picture(40, 30, Fill);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            expected.setPixel(x, y, pixel(x, y));
    for (QPoint dot : dots)
        expected.setPixel(dot, 1);
    const QByteArray saved = BmpFixture::Read(path);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        if (saved[i] != want[i]) {
            const int offset = i - 1078, stride = 40;
            QFAIL(qPrintable(QStringLiteral("saved file differs at byte %1 (pixel %2,%3)")
                                 .arg(i)
                                 .arg(offset % stride)
                                 .arg(29 - offset / stride)));
        }
}

QTEST_GUILESS_MAIN(TestE2eScaledScreen)
#include "test_e2e_scaled_screen.moc"
