// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end tests of files named on the command line: the real executable
// under Xvfb opens them after the restored desktop, in order, and a file that
// fails shows its message without stopping the next one.

#include "app/settings_file.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eCommandLine : public QObject {
    Q_OBJECT
private slots:
    void opensFilesAfterTheDesktop();
    void failedFileLetsTheNextOpen();
};

namespace {

uint8_t Checks(int x, int y) {
    return uint8_t(1 + ((x / 8 + y / 8) % 2) * 40);
}

// A settings file in mode Desktop and Files that restores `documents`.
QByteArray DesktopSettings(const QStringList& documents) {
    QByteArray s = "[Options]\nAutoSave=2\n[Windows]\nCount=0\n[WindowsRestorer]\n";
    for (int i = 0; i < documents.size(); ++i) {
        const QByteArray form = "Form" + QByteArray::number(i);
        s += form + "_Title=" + documents[i].toUtf8() + "\n" + form + "_Width=200\n" + form +
             "_Height=150\n" + form + "_Top=" + QByteArray::number(10 + 30 * i) + "\n" + form + "_Left=20\n" +
             form + "_WindowState=2\n";
    }
    return s;
}

} // namespace

// The saved desktop names one document; the command line names an absolute
// file and a relative one in a sub-folder of the working directory. All three
// are open at the end, the command line's after the restored one and in
// their order: the last file named is the active document.
void TestE2eCommandLine::opensFilesAfterTheDesktop() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    QVERIFY(QDir(work.path()).mkdir("sub"));
    const QString restored = work.filePath("RESTORED.BMP"), first = work.filePath("FIRST.BMP"),
                  second = work.filePath("sub/SECOND.BMP");
    QVERIFY(BmpFixture::Write(restored, BmpFixture::Build(40, 30, Checks)));
    QVERIFY(BmpFixture::Write(first, BmpFixture::Build(64, 48, Checks)));
    QVERIFY(BmpFixture::Write(second, BmpFixture::Build(80, 40, Checks)));
    const QString ini = config.path() + "/RadUzuzi/RADUZUZI.INI";
    QVERIFY(QDir().mkpath(config.path() + "/RadUzuzi"));
    QVERIFY(BmpFixture::Write(ini, DesktopSettings({restored})));

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {first, "sub/SECOND.BMP"}),
             "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi");
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(1500);
    QCOMPARE(ExitAndReadDesktop(desk, main, ini), QStringList({second, first, restored}));
}

// A missing file first: its message comes up once, and after OK the next
// file on the command line opens all the same.
void TestE2eCommandLine::failedFileLetsTheNextOpen() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString car = work.filePath("CAR.BMP");
    QVERIFY(BmpFixture::Write(car, BmpFixture::Build(64, 48, Checks)));
    const QString ini = config.path() + "/RadUzuzi/RADUZUZI.INI";
    QVERIFY(QDir().mkpath(config.path() + "/RadUzuzi"));
    QVERIFY(BmpFixture::Write(ini, DesktopSettings({})));

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {"MISSING.BMP", "CAR.BMP"}),
             "raduzuzi did not start");
    const QString error = desk.WaitWindow("^Error$");
    QVERIFY2(!error.isEmpty(), "the missing file showed no message");
    desk.Focus(error);
    desk.Keys({"Return"});
    const QString main = desk.WaitWindow("^RadUzuzi");
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(1500);
    QVERIFY2(desk.Tool({"search", "--onlyvisible", "--name", "^Error$"}).isEmpty(),
             "a second error box came up");
    QCOMPARE(ExitAndReadDesktop(desk, main, ini), QStringList({car}));
}

QTEST_GUILESS_MAIN(TestE2eCommandLine)
#include "test_e2e_command_line.moc"
