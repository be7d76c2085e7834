// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of the desktop's ways into the program, on the real
// executable under Xvfb: files dropped from a file manager (an XDND source
// sending text/uri-list), Ctrl+wheel zoom, and the recent files across a
// restart.

#include "app/settings_file.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

class TestE2eDesktopInput : public QObject {
    Q_OBJECT
private slots:
    void droppedFilesOpen();
    void ctrlWheelZoomsTo200();
    void recentFilesSurviveARestart();
};

namespace {

constexpr uint8_t Fill = 60, Marker = 150;

// A picture of `Fill` with a block of `Marker` at `block`, by which the test
// finds it on the screen.
QByteArray MarkedPicture(int width, int height, QRect block) {
    return BmpFixture::Build(width, height,
                             [block](int x, int y) { return block.contains(x, y) ? Marker : Fill; });
}

// The main window (the palette window has the same title but is small),
// with the palette window moved out of its way.
QString FindMainWindow(XDesktop& desk, QRect* rect) {
    if (desk.WaitWindow("^RadUzuzi$").isEmpty()) return {};
    QThread::msleep(800);
    QString main, palette;
    for (const QString& id : desk.Tool({"search", "--onlyvisible", "--name", "^RadUzuzi$"}).split('\n')) {
        int x, y, w, h;
        if (!desk.Geometry(id, &x, &y, &w, &h)) continue;
        if (w <= 160 && h <= 130)
            palette = id;
        else if (w * h > rect->width() * rect->height()) {
            main = id;
            *rect = QRect(x, y, w, h);
        }
    }
    if (!palette.isEmpty())
        desk.Tool({"windowmove", "--sync", palette, QString::number(rect->right() + 40), "20"});
    return main;
}

QImage Shot(XDesktop& desk, const QString& dir, const QString& name) {
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!desk.Screenshot(path)) return {};
    return QImage(path);
}

// The python with python3-xlib (the Debian one), or empty.
QString XlibPython() {
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin", "/bin"});
    if (python.isEmpty()) return {};
    QProcess check;
    check.start(python, {"-c", "import Xlib"});
    return check.waitForFinished(10000) && check.exitCode() == 0 ? python : QString();
}

// Drops `data` of MIME type `type` on `window` at screen point `at` with the
// XDND source; what the source reports ("accepted <action>", "finished",
// "refused").
QStringList Drop(XDesktop& desk, const QString& python, const QString& window, QPoint at, const QString& type,
                 const QString& data) {
    desk.MoveTo(at.x(), at.y()); // a drag brings the pointer along
    QProcess source;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desk.Display());
    source.setProcessEnvironment(env);
    source.start(python, {QStringLiteral(RADUZUZI_SOURCE_DIR "/tests/support/xdnd_source.py"), window,
                          QString::number(at.x()), QString::number(at.y()), type, data});
    if (!source.waitForFinished(30000)) return {"<no answer>"};
    QStringList said = QString::fromUtf8(source.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (source.exitCode() != 0) said << QStringLiteral("<exit %1>").arg(source.exitCode());
    return said;
}

QString UriList(const QStringList& paths) {
    QString list;
    for (const QString& p : paths)
        list += QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded) + QStringLiteral("\r\n");
    return list;
}

QStringList RecentFilesIn(const QString& ini) {
    const SettingsFile written(ini);
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        const QString f = written.ReadString("RecentFiles", QStringLiteral("File%1").arg(i), {});
        if (!f.isEmpty()) files << f;
    }
    return files;
}

} // namespace

// One file from the command line; a file dropped on its picture and one on
// the empty frame open as documents; a web address and plain text are
// refused. The desktop written at exit lists all three, the dropped ones
// last active, and so do the recent files.
void TestE2eDesktopInput::droppedFilesOpen() {
    const QString python = XlibPython();
    if (python.isEmpty()) QSKIP("python3-xlib is not installed (make test installs it)");
    const QString import = QStandardPaths::findExecutable("import");
    if (import.isEmpty()) QSKIP("ImageMagick's import is not installed");
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString one = work.filePath("ONE.BMP"), two = work.filePath("TWO.BMP"),
                  three = work.filePath("my cars/THREE & CO.BMP");
    QVERIFY(QDir(work.path()).mkdir("my cars"));
    QVERIFY(BmpFixture::Write(one, MarkedPicture(64, 48, QRect(0, 0, 64, 48))));
    QVERIFY(BmpFixture::Write(two, MarkedPicture(80, 40, QRect(0, 0, 0, 0))));
    QVERIFY(BmpFixture::Write(three, MarkedPicture(50, 30, QRect(0, 0, 0, 0))));
    const QString ini = config.path() + "/RadUzuzi/RADUZUZI.INI";
    QVERIFY(QDir().mkpath(config.path() + "/RadUzuzi"));
    QVERIFY(BmpFixture::Write(ini, "[Options]\nAutoSave=2\n[Windows]\nCount=0\n"));

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {one}), "raduzuzi did not start");
    QRect mainRect;
    const QString main = FindMainWindow(desk, &mainRect);
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(500);
    const QImage shot = Shot(desk, work.path(), "start");
    const QPoint picture = FindSquare(shot, mainRect, GameColor(Marker), 40);
    QVERIFY2(picture.x() >= 0, "the first picture is not on the screen");

    // Over the document's picture.
    QCOMPARE(Drop(desk, python, main, picture + QPoint(20, 20), "text/uri-list", UriList({two})),
             QStringList({"accepted XdndActionCopy", "finished"}));
    QThread::msleep(800);
    // Over the empty frame, below the windows and left of the tool panel.
    const QPoint empty(mainRect.right() - 160, mainRect.bottom() - 60);
    QCOMPARE(Drop(desk, python, main, empty, "text/uri-list", UriList({three})),
             QStringList({"accepted XdndActionCopy", "finished"}));
    QThread::msleep(800);
    QCOMPARE(Drop(desk, python, main, empty, "text/uri-list", "http://example.com/CAR.BMP\r\n"),
             QStringList({"refused"}));
    QCOMPARE(Drop(desk, python, main, empty, "text/plain", one), QStringList({"refused"}));
    QThread::msleep(500);
    QVERIFY2(desk.Tool({"search", "--onlyvisible", "--name", "^Error$"}).isEmpty(), "a drop showed an error");

    QCOMPARE(ExitAndReadDesktop(desk, main, ini), QStringList({three, two, one}));
    QCOMPARE(RecentFilesIn(ini), QStringList({three, two, one}));
}

// Ctrl+wheel over the picture zooms it to 200 %: the picture is twice as
// large and the size panel shows what the Zoom menu's 200% shows; the other
// way back at 100 % it shows the first text again.
void TestE2eDesktopInput::ctrlWheelZoomsTo200() {
    const QString import = QStandardPaths::findExecutable("import");
    if (import.isEmpty()) QSKIP("ImageMagick's import is not installed");
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("ZOOM.BMP");
    const QRect block(24, 16, 8, 8);
    QVERIFY(BmpFixture::Write(path, MarkedPicture(96, 64, block)));
    QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
    QRect mainRect;
    const QString main = FindMainWindow(desk, &mainRect);
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(500);

    // The size panel: the first 183 pixels of the 24-pixel status bar.
    const QRect panel(mainRect.left() + 2, mainRect.bottom() - 21, 178, 18);
    const QImage at100 = Shot(desk, work.path(), "at100");
    const QPoint marker = FindSquare(at100, mainRect, GameColor(Marker), block.width());
    QVERIFY2(marker.x() >= 0, "the picture is not on the screen");
    const QPoint origin = marker - block.topLeft();

    desk.MoveTo(origin.x() + 27, origin.y() + 19);
    desk.Tool({"keydown", "ctrl"});
    desk.Tool({"click", "4"}); // one notch away from the user
    desk.Tool({"keyup", "ctrl"});
    QThread::msleep(800);
    const QImage wheeled = Shot(desk, work.path(), "wheeled");
    QVERIFY2(FindSquare(wheeled, mainRect, GameColor(Marker), 2 * block.width()).x() >= 0,
             "the picture is not twice as large");
    QVERIFY2(wheeled.copy(panel) != at100.copy(panel), "the size panel did not change");

    desk.Focus(main);
    desk.Keys({"alt+z", "1"});
    QThread::msleep(300);
    desk.Keys({"alt+z", "2"});
    QThread::msleep(800);
    const QImage byMenu = Shot(desk, work.path(), "menu200");
    QVERIFY2(byMenu.copy(panel) == wheeled.copy(panel), "the size panel does not say 200%");

    const QImage again = Shot(desk, work.path(), "again");
    const QPoint zoomed = FindSquare(again, mainRect, GameColor(Marker), 2 * block.width());
    QVERIFY(zoomed.x() >= 0);
    desk.MoveTo(zoomed.x() + 3, zoomed.y() + 3);
    desk.Tool({"keydown", "ctrl"});
    desk.Tool({"click", "5"}); // towards the user
    desk.Tool({"keyup", "ctrl"});
    QThread::msleep(800);
    const QImage back = Shot(desk, work.path(), "back");
    QVERIFY2(back.copy(panel) == at100.copy(panel), "the size panel does not say 100% again");
    QVERIFY(FindSquare(back, mainRect, GameColor(Marker), 2 * block.width()).x() < 0);

    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit");
}

// A file opened from the command line is in the recent files of the next
// run: its File > Recent Files entry 1 opens it.
void TestE2eDesktopInput::recentFilesSurviveARestart() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString path = work.filePath("RECENT.BMP");
    QVERIFY(BmpFixture::Write(path, MarkedPicture(40, 30, QRect(0, 0, 4, 4))));
    const QString ini = config.path() + "/RadUzuzi/RADUZUZI.INI";

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {path}), "raduzuzi did not start");
    QRect mainRect;
    QString main = FindMainWindow(desk, &mainRect);
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit");
    QCOMPARE(RecentFilesIn(ini), QStringList({path}));

    // The next run restores no documents of its own but writes them at exit.
    {
        SettingsFile settings(ini);
        settings.WriteInteger("Options", "AutoSave", 2);
        QVERIFY(settings.UpdateFile());
    }
    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start again");
    mainRect = QRect();
    main = FindMainWindow(desk, &mainRect);
    QVERIFY2(!main.isEmpty(), "the main window did not appear again");
    desk.Focus(main);
    desk.Keys({"alt+f", "Down", "Right", "1"});
    QThread::msleep(1000);
    QCOMPARE(ExitAndReadDesktop(desk, main, ini), QStringList({path}));
}

QTEST_GUILESS_MAIN(TestE2eDesktopInput)
#include "test_e2e_desktop_input.moc"
