// SPDX-License-Identifier: GPL-3.0-or-later

// A clipboard owner that does not answer, met by the real executable under
// Xvfb: each question to it costs the window system's whole wait, so the
// program asks for the list of formats once per clipboard change, asks for
// one picture type when it pastes, and nothing when documents are switched.

#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestE2eSilentClipboard : public QObject {
    Q_OBJECT
private slots:
    void ownerAnswersOnlyItsTargets();
    void ownerAnswersNothing();
};

namespace {

QString OwnerProgram() {
    return QStringLiteral(RADUZUZI_BINARY_DIR "/tests/silent_clipboard_owner");
}

// The targets the owner was asked for, in order.
QStringList Asked(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Session {
    XDesktop desk;
    QTemporaryDir config, work;
    QString main;
    QProcess owner;
    QString log;

    // The program with two documents, then the owner taking the clipboard.
    bool Start(bool answerTargets, QString* why) {
        if (!QFileInfo(OwnerProgram()).isExecutable()) return *why = "the silent owner is not built", false;
        if (!desk.Start(why)) return false;
        if (!config.isValid() || !work.isValid()) return *why = "no temporary directory", false;
        const auto cells = [](int x, int y) { return uint8_t(1 + ((x / 8 + y / 8) % 2) * 40); };
        const QString a = work.filePath("A.BMP"), b = work.filePath("B.BMP");
        if (!BmpFixture::Write(a, BmpFixture::Build(64, 48, cells)) ||
            !BmpFixture::Write(b, BmpFixture::Build(80, 40, cells)))
            return *why = "no files", false;
        if (!desk.StartProgram(config.path(), work.path(), {a, b}))
            return *why = "raduzuzi did not start", false;
        main = desk.WaitWindow("^RadUzuzi");
        if (main.isEmpty()) return *why = "no main window", false;
        QThread::msleep(500);

        log = work.filePath("asked.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", desk.Display());
        owner.setProcessEnvironment(env);
        QStringList arguments;
        if (answerTargets) arguments << "--answer-targets";
        owner.start(OwnerProgram(), arguments << log);
        if (!owner.waitForReadyRead(10000) || !owner.readAll().startsWith("owner"))
            return *why = "the owner did not take the clipboard", false;
        return true;
    }
    // Switches between the documents a few times: each switch activates one.
    void SwitchDocuments() {
        desk.Focus(main);
        for (int i = 0; i < 4; ++i) {
            desk.Keys({"ctrl+Tab"});
            QThread::msleep(300);
        }
    }
    ~Session() {
        owner.kill();
        owner.waitForFinished(3000);
    }
};

} // namespace

// The owner lists image/png but never sends it: one list, one picture asked
// for at the paste, whose empty answer is reported.
void TestE2eSilentClipboard::ownerAnswersOnlyItsTargets() {
    Session s;
    QString why;
    if (!s.Start(true, &why)) QSKIP(qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(Asked(s.log).contains("TARGETS"), 10000);
    s.SwitchDocuments();
    s.desk.Keys({"ctrl+e"}); // Paste As New Selection
    const QString error = s.desk.WaitWindow("^Error$", 20000);
    QVERIFY2(!error.isEmpty(), "no message about the unreadable picture");
    s.desk.Focus(error);
    s.desk.Keys({"Return"});
    s.SwitchDocuments();
    QThread::msleep(500);
    QCOMPARE(Asked(s.log), QStringList({"TARGETS", "image/png"}));
}

// The owner answers nothing at all: the list is asked for once, and without
// a picture to paste nothing else is asked however often documents switch.
void TestE2eSilentClipboard::ownerAnswersNothing() {
    Session s;
    QString why;
    if (!s.Start(false, &why)) QSKIP(qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(Asked(s.log).contains("TARGETS"), 10000);
    QThread::msleep(6000); // the window system's wait for the list runs out
    s.SwitchDocuments();
    s.desk.Keys({"ctrl+e"});
    s.SwitchDocuments();
    QThread::msleep(500);
    QCOMPARE(Asked(s.log), QStringList({"TARGETS"}));
}

QTEST_MAIN(TestE2eSilentClipboard)
#include "test_e2e_silent_clipboard.moc"
