// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of every way a document window closes, in the real
// executable under Xvfb: by the menus opened with the mouse and with the
// keyboard, by the window's own keys and caption button, by the exit and by
// the desktop restore. Afterwards the program still runs, or it ended
// cleanly, and no edit went without the question.

#include "app/settings_file.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eClose : public QObject {
    Q_OBJECT
private slots:
    void closePaths_data();
    void closePaths();
    void exitAsksForTheChangedDocument_data();
    void exitAsksForTheChangedDocument();
    void restoreClosesTheWindowOfABrokenFile();
};

namespace {

uint8_t Stripes(int x, int y) {
    return uint8_t(1 + (x / 4 + y / 4) % 120);
}

// The document's menu bar while it is active: File, Edit, Image, Zoom,
// Options, Window, Help. The items of its File menu and of Window.
constexpr int FileMenu = 0, WindowMenu = 5;
constexpr int FileClose = 6, FileExit = 7, WindowCloseAll = 4;

// The titles of the documents the program saved at its exit (AutoSave 2).
QStringList SavedDocuments(const QString& ini) {
    const SettingsFile written(ini);
    QStringList titles;
    for (int i = 0;; ++i) {
        const QString t = written.ReadString("WindowsRestorer", QStringLiteral("Form%1_Title").arg(i), {});
        if (t.isEmpty()) break;
        titles << t;
    }
    return titles;
}

QString WriteSettings(const QString& configHome, const QByteArray& extra = {}) {
    const QString dir = configHome + "/RadUzuzi";
    QDir().mkpath(dir);
    const QString ini = dir + "/RADUZUZI.INI";
    BmpFixture::Write(ini, "[Options]\nAutoSave=2\n[Palette]\nX=1100\nY=800\n" + extra);
    return ini;
}

// The close button at the right end of the active document's title bar,
// found on the screen: the first long run of the active caption's blue
// below the frame's menu and button bars.
QPoint CaptionCloseButton(XDesktop& desk, const QString& mainWindow) {
    int x, y, w, h;
    if (!desk.Geometry(mainWindow, &x, &y, &w, &h)) return {-1, -1};
    const QString path =
        QDir::temp().filePath(QStringLiteral("raduzuzi-close-%1.png").arg(QCoreApplication::applicationPid()));
    if (!desk.Screenshot(path)) return {-1, -1};
    const QImage shot = QImage(path).convertToFormat(QImage::Format_RGB32);
    QFile::remove(path);
    auto blue = [&](int px, int py) {
        const QRgb c = shot.pixel(px, py);
        return qBlue(c) > 120 && qBlue(c) > qRed(c) + 60;
    };
    for (int yy = y + 50; yy < y + h - 40; ++yy) {
        int run = 0, end = -1;
        for (int xx = x; xx < x + w - 80; ++xx) {
            run = blue(xx, yy) ? run + 1 : 0;
            if (run >= 40) end = xx;
        }
        if (end < 0) continue;
        while (end + 1 < x + w && blue(end + 1, yy))
            ++end;
        // The bar's buttons sit inside its blue; the close button is the last.
        return {end - 9, yy + 9};
    }
    return {-1, -1};
}

} // namespace

// One document A.BMP, or A changed and B beside it: each way of closing the
// active one (B when there are two) leaves the program running; the exit
// afterwards saves the desktop without the closed document, and A's change,
// saved at the exit's question, is in its file.
void TestE2eClose::closePaths_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("second");
    for (bool second : {false, true}) {
        const char* suffix = second ? " (A changed, B active)" : "";
        for (const char* how : {"file menu by mouse, click", "file menu by mouse, keys", "file menu by keys",
                                "ctrl+w", "caption button", "close all by mouse", "close all by keys"})
            QTest::newRow(qPrintable(QString(how) + suffix)) << QString(how) << second;
    }
}

void TestE2eClose::closePaths() {
    QFETCH(QString, how);
    QFETCH(bool, second);
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString a = work.filePath("A.BMP"), b = work.filePath("B.BMP");
    QVERIFY(BmpFixture::Write(a, BmpFixture::Build(64, 48, Stripes)));
    QVERIFY(BmpFixture::Write(b, BmpFixture::Build(80, 40, Stripes)));
    const QByteArray original = BmpFixture::Read(a);
    const QString ini = WriteSettings(config.path());

    QStringList files = {a};
    if (second) files << b;
    QVERIFY2(desk.StartProgram(config.path(), work.path(), files), "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi$");
    QVERIFY2(!main.isEmpty(), qPrintable("no main window: " + desk.ProgramOutput()));
    QThread::msleep(1200);
    desk.Focus(main);
    if (second) {
        // Change A (a flip), then make B active again.
        desk.Keys({"ctrl+Tab"});
        QThread::msleep(300);
        desk.Keys({"ctrl+f"});
        QThread::msleep(300);
        desk.Keys({"ctrl+Tab"});
        QThread::msleep(300);
    }
    // A painter reaches the menus with the mouse in a window that holds no
    // keyboard focus: the state in which a mouse-chosen Close once crashed.
    if (how.contains("mouse") || how == "caption button")
        QVERIFY2(desk.FocusFollowsPointer(), "Debian's python3 with python3-xlib is needed");

    if (how == "file menu by mouse, click") {
        const QList<QRect> items = desk.OpenMenuWithMouse(main, FileMenu);
        QVERIFY2(items.size() > FileClose, "the File menu did not open with the mouse");
        desk.Click(items[FileClose].center());
    } else if (how == "file menu by mouse, keys") {
        QVERIFY2(!desk.OpenMenuWithMouse(main, FileMenu).isEmpty(), "the File menu did not open");
        QStringList down;
        for (int i = 0; i <= FileClose; ++i)
            down << "Down";
        desk.Keys(down << "Return");
    } else if (how == "file menu by keys") {
        desk.Keys({"alt+f", "c"});
    } else if (how == "ctrl+w") {
        desk.Keys({"ctrl+w"});
    } else if (how == "caption button") {
        const QPoint button = CaptionCloseButton(desk, main);
        QVERIFY2(button.x() >= 0, "no document caption on the screen");
        desk.Click(button);
    } else if (how == "close all by mouse") {
        const QList<QRect> items = desk.OpenMenuWithMouse(main, WindowMenu);
        QVERIFY2(items.size() > WindowCloseAll, "the Window menu did not open with the mouse");
        desk.Click(items[WindowCloseAll].center());
    } else if (how == "close all by keys") {
        desk.Keys({"alt+w", "l"});
    }
    QThread::msleep(1000);
    QVERIFY2(desk.ProgramAlive(), qPrintable("the program died: " + desk.ProgramOutput()));

    const bool closesAll = how.startsWith("close all");
    // Close All asks nothing, as it always did; the other closes ask for a
    // changed document only, and B is unchanged.
    QStringList left;
    if (second && !closesAll) left << a;
    desk.Focus(main);
    desk.Keys({"ctrl+q"});
    if (second && !closesAll) {
        // "... is changed. Do you want save ?": Yes.
        const QString question = desk.WaitWindow("^Confirm$", 10000);
        QVERIFY2(!question.isEmpty(), "the exit did not ask about the changed document");
        desk.Focus(question);
        desk.Keys({"alt+y"});
    }
    QVERIFY2(desk.WaitProgramExit(15000), "the program did not end at Ctrl+Q");
    QCOMPARE(desk.Program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(desk.Program().exitCode(), 0);
    QCOMPARE(SavedDocuments(ini), left);
    if (second && !closesAll) QVERIFY2(BmpFixture::Read(a) != original, "A's change was not saved");
}

// File > Exit by the mouse and Ctrl+Q with a changed document: the question
// comes, "No" lets the program end cleanly without writing the file.
void TestE2eClose::exitAsksForTheChangedDocument_data() {
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("file menu by mouse") << true;
    QTest::newRow("ctrl+q") << false;
}

void TestE2eClose::exitAsksForTheChangedDocument() {
    QFETCH(bool, byMouse);
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString a = work.filePath("A.BMP"), b = work.filePath("B.BMP");
    QVERIFY(BmpFixture::Write(a, BmpFixture::Build(64, 48, Stripes)));
    QVERIFY(BmpFixture::Write(b, BmpFixture::Build(80, 40, Stripes)));
    const QByteArray original = BmpFixture::Read(b);
    const QString ini = WriteSettings(config.path());

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {a, b}), "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi$");
    QVERIFY2(!main.isEmpty(), "no main window");
    QThread::msleep(1200);
    desk.Focus(main);
    desk.Keys({"ctrl+m"}); // B changed
    QThread::msleep(300);
    if (byMouse) {
        QVERIFY2(desk.FocusFollowsPointer(), "Debian's python3 with python3-xlib is needed");
        const QList<QRect> items = desk.OpenMenuWithMouse(main, FileMenu);
        QVERIFY2(items.size() > FileExit, "the File menu did not open with the mouse");
        desk.Click(items[FileExit].center());
    } else {
        desk.Keys({"ctrl+q"});
    }
    const QString question = desk.WaitWindow("^Confirm$", 10000);
    QVERIFY2(!question.isEmpty(), "the exit did not ask about the changed document");
    desk.Focus(question);
    desk.Keys({"alt+n"});
    QVERIFY2(desk.WaitProgramExit(15000), "the program did not end after No");
    QCOMPARE(desk.Program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(desk.Program().exitCode(), 0);
    QCOMPARE(BmpFixture::Read(b), original);
    QCOMPARE(SavedDocuments(ini), QStringList({b, a}));
}

// The saved desktop names a file that no longer reads: its window closes
// during the restore after the message, the other document comes back, and the program
// goes on; a close of the restored one by the mouse leaves it running too.
void TestE2eClose::restoreClosesTheWindowOfABrokenFile() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString a = work.filePath("A.BMP"), gone = work.filePath("BROKEN.BMP");
    QVERIFY(BmpFixture::Write(a, BmpFixture::Build(64, 48, Stripes)));
    QVERIFY(BmpFixture::Write(gone, "not a bitmap at all"));
    auto form = [](int i, const QString& title, int left) {
        return QStringLiteral("Form%1_Title=%2\nForm%1_Width=200\nForm%1_Height=150\nForm%1_Top=10\n"
                              "Form%1_Left=%3\nForm%1_WindowState=2\n")
            .arg(i)
            .arg(title)
            .arg(left)
            .toUtf8();
    };
    const QString ini = WriteSettings(config.path(), "[Windows]\nCount=1\n[WindowsRestorer]\n" +
                                                         form(0, gone, 10) + form(1, a, 250));

    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start");
    const QString error = desk.WaitWindow("^Error$", 15000);
    QVERIFY2(!error.isEmpty(), "no message about the broken file");
    desk.Focus(error);
    desk.Keys({"Return"});
    QThread::msleep(800);
    QVERIFY2(desk.ProgramAlive(), qPrintable("the program died: " + desk.ProgramOutput()));
    const QString main = desk.WaitWindow("^RadUzuzi$");
    QVERIFY(!main.isEmpty());
    QVERIFY2(desk.FocusFollowsPointer(), "Debian's python3 with python3-xlib is needed");
    const QList<QRect> items = desk.OpenMenuWithMouse(main, FileMenu);
    QVERIFY2(items.size() > FileClose, "the File menu did not open with the mouse");
    desk.Click(items[FileClose].center());
    QThread::msleep(800);
    QVERIFY2(desk.ProgramAlive(), qPrintable("the program died: " + desk.ProgramOutput()));
    QCOMPARE(ExitAndReadDesktop(desk, main, ini), QStringList());
}

QTEST_GUILESS_MAIN(TestE2eClose)
#include "test_e2e_close.moc"
