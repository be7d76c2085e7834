// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end test of the desktop restorer: the real executable under Xvfb
// reopens the documents its settings file names and writes them back at exit.

#include "app/settings_file.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eRestore : public QObject {
    Q_OBJECT
private slots:
    void reopensTwoDocuments();
};

namespace {

uint8_t Stripes(int x, int y) {
    return uint8_t(1 + (x / 4 + y / 4) % 120);
}

// xdotool takes a regular expression: the path stands for itself.
QString Exactly(const QString& text) {
    return QRegularExpression::escape(text);
}

} // namespace

// Mode Desktop and Files with two saved documents, the first one maximized:
// both come back (a maximized document's title shows in the frame's title,
// the only title xdotool can see), Ctrl+Tab makes the second one active, and
// File > Exit writes the desktop again in the new order.
void TestE2eRestore::reopensTwoDocuments() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString a = work.filePath("FIRST.BMP"), b = work.filePath("SECOND.BMP");
    QVERIFY(BmpFixture::Write(a, BmpFixture::Build(64, 48, Stripes)));
    QVERIFY(BmpFixture::Write(b, BmpFixture::Build(80, 40, Stripes)));

    const QString iniDir = config.path() + "/RadUzuzi";
    QVERIFY(QDir().mkpath(iniDir));
    const QString ini = iniDir + "/RADUZUZI.INI";
    const QByteArray settings = "[Options]\nAutoSave=2\nShowGrid=0\n"
                                "[Palette]\nX=1000\nY=600\n"
                                "[Windows]\nCount=1\n"
                                "[WindowsRestorer]\n"
                                "MainForm_Title=RadUzuzi\nMainForm_Width=820\nMainForm_Height=620\n"
                                "MainForm_Top=40\nMainForm_Left=30\nMainForm_WindowState=2\n"
                                "Form0_Title=" +
                                a.toUtf8() +
                                "\nForm0_Width=300\nForm0_Height=250\nForm0_Top=10\nForm0_Left=20\n"
                                "Form0_WindowState=3\n"
                                "Form1_Title=" +
                                b.toUtf8() +
                                "\nForm1_Width=300\nForm1_Height=250\nForm1_Top=90\nForm1_Left=150\n"
                                "Form1_WindowState=2\n";
    QVERIFY(BmpFixture::Write(ini, settings));

    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start");
    const QString first = desk.WaitWindow("^RadUzuzi - \\[" + Exactly(a) + "\\]$");
    QVERIFY2(!first.isEmpty(), "the first document did not come back maximized");
    QThread::msleep(500);
    desk.Focus(first);
    desk.Keys({"ctrl+Tab"});
    const QString second = desk.WaitWindow("^RadUzuzi - \\[" + Exactly(b) + "\\]$", 10000);
    QVERIFY2(!second.isEmpty(), "the second document did not come back");

    desk.Focus(second);
    desk.Keys({"alt+f", "e"}); // the document's File menu
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitCode(), 0);

    const SettingsFile written(ini);
    auto text = [&written](const char* key) { return written.ReadString("WindowsRestorer", key, "<none>"); };
    auto number = [&written](const char* key) { return written.ReadInteger("WindowsRestorer", key, -99); };
    QCOMPARE(written.ReadInteger("Windows", "Count", -99), 1);
    // Numbered by activation: the active (second) document is Form0 now.
    QCOMPARE(text("Form0_Title"), b);
    QCOMPARE(number("Form0_WindowState"), 3);
    QCOMPARE(text("Form1_Title"), a);
    QCOMPARE(number("Form1_WindowState"), 2);
    QCOMPARE(text("Form2_Title"), QStringLiteral("<none>"));
    for (const char* key : {"Form0_Width", "Form0_Height", "Form0_Top", "Form0_Left", "Form1_Width",
                            "Form1_Height", "Form1_Top", "Form1_Left"})
        QVERIFY2(number(key) != -99, key);
    // The main window was put where the file said and saved from there.
    QCOMPARE(number("MainForm_Left"), 30);
    QCOMPARE(number("MainForm_Top"), 40);
    QCOMPARE(number("MainForm_Width"), 820);
    QCOMPARE(number("MainForm_Height"), 620);
    QCOMPARE(number("MainForm_WindowState"), 2);
    QVERIFY(text("MainForm_Title").startsWith("RadUzuzi"));
    QCOMPARE(written.ReadInteger("Palette", "X", -99), 1000);
    QCOMPARE(written.ReadInteger("Palette", "Y", -99), 600);
    QCOMPARE(written.ReadString("Options", "AutoSave", "<none>"), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestE2eRestore)
#include "test_e2e_restore.moc"
