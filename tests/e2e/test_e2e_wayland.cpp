// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of the real executable on Wayland (weston, with
// QT_QPA_PLATFORM=wayland). Weston's headless backend has no input devices
// (Debian's weston has no test plugin that could make some), so the smoke
// test there only looks at the screen; the test that paints runs weston
// nested in the test's own Xvfb, where xdotool's mouse and keys reach the
// program through weston's Wayland seat.

#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/weston_desktop.h"
#include "support/x_desktop.h"

#include <QImage>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

class TestE2eWayland : public QObject {
    Q_OBJECT
private slots:
    void headlessShowsThePaletteWithItsOwnCaption();
    void penDotSavedWhileThePaletteStaysUp();
};

namespace {

constexpr uint8_t Fill = 60, Marker = 150;
// The palette cell the test looks for first: column 6, row 4.
constexpr int FirstCell = 100;

// The palette window's grid on `shot`: the top-left corner of its 156 x 128
// cells, or (-1, -1) when not all 192 cells show their colours.
QPoint FindPaletteGrid(const QImage& shot) {
    const QPoint cell = FindSquare(shot, shot.rect(), GameColor(FirstCell), 8);
    if (cell.x() < 0) return {-1, -1};
    const QPoint grid = cell - QPoint(13 * (FirstCell / 16), 8 * (FirstCell % 16));
    for (int i = 0; i < 192; ++i) {
        const QPoint centre = grid + QPoint(13 * (i / 16) + 6, 8 * (i % 16) + 4);
        if (!shot.rect().contains(centre) || (shot.pixel(centre) & 0xFFFFFF) != (GameColor(i) & 0xFFFFFF))
            return {-1, -1};
    }
    return grid;
}

// Whether the palette at `grid` has its own frame, not a title bar with
// buttons: a one-pixel border around it and ten rows of one colour between
// the border and the grid.
QString OwnFrameProblem(const QImage& shot, QPoint grid) {
    auto at = [&](int x, int y) { return shot.pixel(grid.x() + x, grid.y() + y) & 0xFFFFFF; };
    const QRgb caption = at(0, -1), border = at(-1, -1);
    if (caption == border) return "no border around the caption";
    for (int y = -10; y <= -1; ++y)
        for (int x = 0; x < 156; ++x)
            if (at(x, y) != caption)
                return QStringLiteral("the caption is not plain at (%1,%2)").arg(x).arg(y);
    for (int x = -1; x <= 156; ++x)
        if (at(x, -11) != border || at(x, 128) != border) return QStringLiteral("no border at x %1").arg(x);
    for (int y = -11; y <= 128; ++y)
        if (at(-1, y) != border || at(156, y) != border) return QStringLiteral("no border at y %1").arg(y);
    return {};
}

QImage Waited(const std::function<bool(QImage*)>& shoot, const std::function<bool(const QImage&)>& ready) {
    QImage shot;
    for (int waited = 0; waited < 20000; waited += 500) {
        if (shoot(&shot) && ready(shot)) return shot;
        QThread::msleep(500);
    }
    return shot;
}

} // namespace

// Headless: the program comes up on Wayland with its picture, and the
// palette window is on the screen whole, with its own border and empty
// caption instead of Qt's title bar (which brings minimise, maximise and
// close buttons). No input reaches a headless weston, so this is all it shows.
void TestE2eWayland::headlessShowsThePaletteWithItsOwnCaption() {
    if (QStandardPaths::findExecutable("weston-screenshooter").isEmpty())
        QSKIP("weston is not installed (make test installs it)");
    WestonDesktop weston;
    QString why;
    if (!weston.StartHeadless(QSize(1024, 768), &why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("WIDE.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(256, 150, [](int, int) { return Marker; })));
    QVERIFY2(weston.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");

    const QString shotPath = work.filePath("screen.png");
    const QImage shot = Waited(
        [&](QImage* s) {
            if (!weston.Screenshot(shotPath)) return false;
            *s = QImage(shotPath);
            return !s->isNull();
        },
        [](const QImage& s) {
            return FindPaletteGrid(s).x() >= 0 && FindSquare(s, s.rect(), GameColor(Marker), 24).x() >= 0;
        });
    QVERIFY2(weston.Program().state() == QProcess::Running,
             qPrintable("raduzuzi ended: " + weston.ProgramOutput()));
    QVERIFY2(!shot.isNull(), "no screenshot from weston");
    QVERIFY2(FindSquare(shot, shot.rect(), GameColor(Marker), 24).x() >= 0,
             "the picture is not on the screen");
    const QPoint grid = FindPaletteGrid(shot);
    QVERIFY2(grid.x() >= 0, "the palette window is not on the screen whole");
    const QString problem = OwnFrameProblem(shot, grid);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Nested in Xvfb: the palette is dragged by its caption over the main window,
// the pen puts a dot on the picture with a real click, the palette is still
// above the main window after it, F2 saves and File > Exit ends the program;
// the file holds the dot, byte for byte.
void TestE2eWayland::penDotSavedWhileThePaletteStaysUp() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable("import").isEmpty()) QSKIP("ImageMagick's import is not installed");
    WestonDesktop weston;
    if (!weston.StartNested(desk, &why)) QSKIP(qPrintable(why));
    WestonDesktop::AlignPointer(desk);

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("DOT.BMP");
    const QRect block(32, 16, 32, 32);
    auto pixel = [&](int x, int y) -> uint8_t { return block.contains(x, y) ? Marker : Fill; };
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(96, 64, pixel)));
    QVERIFY2(weston.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");

    const QString shotPath = work.filePath("screen.png");
    auto shoot = [&](QImage* s) {
        if (!desk.Screenshot(shotPath)) return false;
        *s = QImage(shotPath);
        return !s->isNull();
    };
    QImage shot = Waited(shoot, [](const QImage& s) {
        return FindPaletteGrid(s).x() >= 0 && FindSquare(s, s.rect(), GameColor(Marker), 30).x() >= 0;
    });
    QVERIFY2(weston.Program().state() == QProcess::Running,
             qPrintable("raduzuzi ended: " + weston.ProgramOutput()));
    const QPoint marker = FindSquare(shot, shot.rect(), GameColor(Marker), 30);
    QVERIFY2(marker.x() >= 0, "the picture is not on the screen");
    const QPoint origin = marker - block.topLeft();
    QPoint grid = FindPaletteGrid(shot);
    QVERIFY2(grid.x() >= 0, "the palette window is not on the screen whole");
    const QString problem = OwnFrameProblem(shot, grid);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Drag the palette by its caption over the main window's work area, right of the picture.
    const QPoint target = origin + QPoint(96 + 150, 30);
    const QPoint grip = grid + QPoint(60, -5);
    desk.MoveTo(grip.x(), grip.y());
    desk.Press(1);
    for (int step = 1; step <= 8; ++step) {
        const QPoint p = grip + (target - grid) * step / 8;
        desk.MoveTo(p.x(), p.y());
    }
    desk.Release(1);
    // Weston draws the pointer into the screen: out of the way, below the picture.
    const QPoint aside = origin + QPoint(150, 250);
    desk.MoveTo(aside.x(), aside.y());
    shot =
        Waited(shoot, [&](const QImage& s) { return (FindPaletteGrid(s) - target).manhattanLength() <= 4; });
    grid = FindPaletteGrid(shot);
    QVERIFY2((grid - target).manhattanLength() <= 4,
             qPrintable(QStringLiteral("the palette is at (%1,%2), not dragged to (%3,%4)")
                            .arg(grid.x())
                            .arg(grid.y())
                            .arg(target.x())
                            .arg(target.y())));

    // The pen: its tool button, found by the foreground well (palette 1,
    // 31 x 31 pixels at (8, 208) of the tool panel).
    const QPoint well =
        FindSquare(shot, QRect(origin.x() + 96, origin.y() - 80, 1280, 1024), GameColor(1), 28);
    QVERIFY2(well.x() >= 0, "the foreground well is not on the screen");
    const QPoint pen = well - QPoint(8, 208) + QPoint(4 + 25 * 0 + 12, 4 + 25 * 1 + 12);
    desk.MoveTo(pen.x(), pen.y());
    desk.Press(1);
    desk.Release(1);
    QThread::msleep(300);
    const QPoint dot(10, 40);
    desk.MoveTo(origin.x() + dot.x(), origin.y() + dot.y());
    desk.Press(1);
    desk.Release(1);
    desk.MoveTo(aside.x(), aside.y());
    shot = Waited(shoot, [&](const QImage& s) {
        return (s.pixel(origin + dot) & 0xFFFFFF) == (GameColor(1) & 0xFFFFFF);
    });
    QCOMPARE(shot.pixel(origin + dot) & 0xFFFFFF, GameColor(1) & 0xFFFFFF);
    // A click on the picture does not bury the palette under the main window.
    QCOMPARE(FindPaletteGrid(shot), grid);

    desk.Keys({"F2"});
    QThread::msleep(800);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(weston.Program().waitForFinished(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(weston.Program().exitCode(), 0);

    QImage expected = BmpFixture::Picture(96, 64, Fill);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            expected.setPixel(x, y, pixel(x, y));
    expected.setPixel(dot, 1);
    const QByteArray saved = BmpFixture::Read(path);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), want.size());
    QCOMPARE(saved.left(1078).toHex(' '), want.left(1078).toHex(' '));
    for (int i = 1078; i < want.size(); ++i)
        if (saved[i] != want[i]) QFAIL(qPrintable(QStringLiteral("saved file differs at byte %1").arg(i)));
}

QTEST_GUILESS_MAIN(TestE2eWayland)
#include "test_e2e_wayland.moc"
