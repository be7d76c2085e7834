// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of the palette window's place on an X11 desktop, on the
// real executable under Xvfb: a tool window of the main window (transient
// for it, never "above" the desktop), and with a real window manager
// (openbox) above the main window only: the program's messages and other
// programs come above it.

#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2ePaletteWindow : public QObject {
    Q_OBJECT
private slots:
    void toolWindowOfTheMainWindow();
    void staysBelowMessagesAndOtherPrograms();
};

namespace {

constexpr uint8_t Fill = 60, Marker = 150;

// The program's main window and palette window (the palette is 156 x 128),
// waiting until both are on the screen.
bool FindWindows(XDesktop& desk, QString* main, QRect* mainRect, QString* palette, QRect* paletteRect) {
    for (int waited = 0; waited < 20000; waited += 200) {
        main->clear();
        palette->clear();
        *mainRect = QRect();
        for (const auto& [id, rect] : desk.ProgramWindows()) {
            if (rect.size() == QSize(156, 128)) {
                *palette = id;
                *paletteRect = rect;
            } else if (rect.width() * rect.height() > mainRect->width() * mainRect->height()) {
                *main = id;
                *mainRect = rect;
            }
        }
        if (!main->isEmpty() && !palette->isEmpty() && mainRect->width() > 300) return true;
        QThread::msleep(200);
    }
    return false;
}

// Where `id` stands in the window manager's stacking order (higher is
// further up), or -1.
int Level(XDesktop& desk, const QString& id) {
    return int(desk.Stacking().indexOf(id));
}

} // namespace

// Without a window manager the window's own properties tell: the palette is
// transient for the main window (not for the program as a whole), a utility
// window, never in the "above" state, and it takes no keyboard focus.
void TestE2ePaletteWindow::toolWindowOfTheMainWindow() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("xprop is not installed (x11-utils)");

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("PIC.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(64, 48, [](int, int) { return Fill; })));
    QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
    QString main, palette;
    QRect mainRect, paletteRect;
    QVERIFY2(FindWindows(desk, &main, &mainRect, &palette, &paletteRect),
             qPrintable("the windows did not appear; the program said: " + desk.ProgramOutput()));

    const QString transient = desk.Property(palette, "WM_TRANSIENT_FOR");
    QVERIFY2(transient.contains("window id # 0x"), qPrintable(transient));
    const QString parent = transient.mid(transient.lastIndexOf("0x"));
    QCOMPARE(QString::number(parent.toULongLong(nullptr, 16)), main);
    const QString state = desk.Property(palette, "_NET_WM_STATE");
    QVERIFY2(!state.contains("_NET_WM_STATE_ABOVE"), qPrintable(state));
    QVERIFY2(!state.contains("_NET_WM_STATE_STAYS_ON_TOP"), qPrintable(state));
    QVERIFY(desk.Property(palette, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
    QVERIFY(desk.Property(palette, "WM_HINTS").contains("input focus: False"));

    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit");
    QCOMPARE(desk.Program().exitCode(), 0);
}

// Under a window manager: the palette starts above the main window and stays
// there when the picture is clicked; the program's error message comes above
// it, and so does another program's window.
void TestE2ePaletteWindow::staysBelowMessagesAndOtherPrograms() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("xprop is not installed (x11-utils)");
    const QString xmessage = QStandardPaths::findExecutable("xmessage");
    if (xmessage.isEmpty()) QSKIP("xmessage is not installed (x11-utils)");
    if (!desk.StartWindowManager(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("PIC.BMP"), broken = work.filePath("BROKEN.BMP");
    QVERIFY(BmpFixture::Write(path, BmpFixture::Build(200, 120, [](int x, int y) {
                                  return x >= 40 && x < 80 && y >= 20 && y < 60 ? Marker : Fill;
                              })));
    QVERIFY(BmpFixture::Write(broken, "BM this is no picture"));
    QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
    QString main, palette;
    QRect mainRect, paletteRect;
    QVERIFY2(FindWindows(desk, &main, &mainRect, &palette, &paletteRect),
             qPrintable("the windows did not appear; the program said: " + desk.ProgramOutput()));
    QThread::msleep(500);
    QVERIFY2(Level(desk, palette) > Level(desk, main), qPrintable(desk.Stacking().join(' ')));

    // A click on the picture brings the main window up, but not above the palette.
    const QString shotPath = work.filePath("screen.png");
    QVERIFY2(desk.Screenshot(shotPath), "no screenshot");
    const QPoint marker = FindSquare(QImage(shotPath), mainRect, GameColor(Marker), 30);
    QVERIFY2(marker.x() >= 0, "the picture is not on the screen");
    desk.MoveTo(marker.x() + 5, marker.y() + 5);
    desk.Press(1);
    desk.Release(1);
    QThread::msleep(500);
    QVERIFY2(Level(desk, palette) > Level(desk, main), qPrintable(desk.Stacking().join(' ')));

    // File > Open of a file that is no picture: its error message is above the palette.
    desk.Focus(main);
    desk.Keys({"alt+f", "o"});
    const QString open = desk.WaitWindow("File Open", 10000);
    QVERIFY2(!open.isEmpty(), "the open dialog did not appear");
    QVERIFY2(Level(desk, open) > Level(desk, palette), qPrintable(desk.Stacking().join(' ')));
    desk.Focus(open);
    QThread::msleep(300);
    desk.Keys({"ctrl+a"});
    desk.Type(broken);
    desk.Keys({"Return"});
    const QString error = desk.WaitWindow("^Error$", 10000);
    QVERIFY2(!error.isEmpty(), "the error message did not appear");
    QThread::msleep(300);
    QVERIFY2(Level(desk, error) > Level(desk, palette), qPrintable(desk.Stacking().join(' ')));
    desk.Focus(error);
    desk.Keys({"Return"});
    QThread::msleep(500);

    // Another program's window goes above the palette too.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desk.Display());
    other.setProcessEnvironment(env);
    other.start(xmessage, {"-name", "rz-other-program", "-center", "another program"});
    QVERIFY(other.waitForStarted(5000));
    QString otherWindow;
    for (int waited = 0; waited < 10000 && otherWindow.isEmpty(); waited += 200) {
        otherWindow = desk.Tool({"search", "--onlyvisible", "--classname", "rz-other-program"});
        QThread::msleep(200);
    }
    QThread::msleep(500);
    const QStringList stacking = desk.Stacking();
    other.kill();
    other.waitForFinished(3000);
    QVERIFY2(!otherWindow.isEmpty(), "the other program's window did not appear");
    QVERIFY2(stacking.indexOf(otherWindow.split('\n').last()) > stacking.indexOf(palette),
             qPrintable(otherWindow + ": " + stacking.join(' ')));

    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit");
    QCOMPARE(desk.Program().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2ePaletteWindow)
#include "test_e2e_palette_window.moc"
