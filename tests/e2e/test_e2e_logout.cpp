// SPDX-License-Identifier: GPL-3.0-or-later

// The logout through an X session manager, in the real executable under
// Xvfb with a session manager of the test's own (tests/e2e/tools/
// scripted_session_manager.cpp): the question about a changed document comes
// while the manager waits for the program's save, before the session ends;
// its answer decides whether the logout goes on; the end of the session asks
// nothing again; and a manager that goes away leaves the program running.

#include "app/settings_file.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <unistd.h>

class TestE2eLogout : public QObject {
    Q_OBJECT
private slots:
    void logoutAsksWhileTheManagerWaits_data();
    void logoutAsksWhileTheManagerWaits();
    void cancelledLogoutKeepsTheProgram_data();
    void cancelledLogoutKeepsTheProgram();
    void managerGoesAway_data();
    void managerGoesAway();
};

namespace {

QString ManagerProgram() {
    return QStringLiteral(RADUZUZI_BINARY_DIR "/tests/scripted_session_manager");
}

uint8_t Stripes(int x, int y) {
    return uint8_t(1 + (x / 4 + y / 4) % 120);
}

// The document's File menu, and its Exit item.
constexpr int FileMenu = 0, FileExit = 7;

// An environment variable of this process for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name(name), wasSet(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    bool wasSet;
    QByteArray old;
};

// The program with one document A.BMP (AutoSave 2), a client of the session
// manager of this test.
struct Session {
    XDesktop desk;
    QTemporaryDir config, work;
    QProcess manager;
    QStringList said; // the manager's lines so far
    QByteArray pending;
    QString a, ini, main;
    QByteArray original;

    // Xvfb and the session manager are there; false with the reason when not.
    bool Available(QString* why) {
        if (!QFileInfo(ManagerProgram()).isExecutable())
            return *why = "the scripted session manager is not built", false;
        return desk.Start(why);
    }

    bool Start(bool changed, bool holdInteract, QString* why) {
        if (!config.isValid() || !work.isValid()) return *why = "no temporary directory", false;
        a = work.filePath("A.BMP");
        original = BmpFixture::Build(64, 48, Stripes);
        if (!BmpFixture::Write(a, original)) return *why = "no file", false;
        QDir().mkpath(config.filePath("RadUzuzi"));
        ini = config.filePath("RadUzuzi/RADUZUZI.INI");
        BmpFixture::Write(ini, "[Options]\nAutoSave=2\n[Palette]\nX=1100\nY=800\n");

        // The manager's cookies go to a file of this test's own.
        const QString authority = config.filePath("ICEauthority");
        QStringList arguments{authority};
        if (holdInteract) arguments << "--hold-interact";
        manager.start(ManagerProgram(), arguments);
        if (!manager.waitForStarted(5000)) return *why = "the session manager did not start", false;
        if (!WaitSaidStart("SESSION_MANAGER=", 10000))
            return *why = "the session manager did not start", false;
        const QString address = said.first().mid(int(qstrlen("SESSION_MANAGER=")));
        {
            const ScopedVariable sessionManager("SESSION_MANAGER", address.toLocal8Bit());
            const ScopedVariable iceAuthority("ICEAUTHORITY", authority.toLocal8Bit());
            if (!desk.StartProgram(config.path(), work.path(), {a}))
                return *why = "raduzuzi did not start", false;
        }
        if (!WaitSaid("registered", 20000))
            return *why = "the program did not register with the session manager: " + desk.ProgramOutput(),
                   false;
        main = desk.WaitWindow("^RadUzuzi$");
        if (main.isEmpty()) return *why = "no main window", false;
        QThread::msleep(1200);
        desk.Focus(main);
        if (changed) {
            desk.Keys({"ctrl+f"}); // a flip
            QThread::msleep(300);
        }
        return true;
    }

    void Tell(const char* command) {
        manager.write(QByteArray(command) + '\n');
        manager.waitForBytesWritten(3000);
    }

    // Takes in what the manager wrote, waiting up to `ms` for more.
    void Collect(int ms) {
        if (manager.bytesAvailable() == 0 && !manager.waitForReadyRead(ms)) QThread::msleep(ms);
        pending += manager.readAllStandardOutput();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            said << QString::fromLocal8Bit(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    bool Said(const QString& line) const { return said.contains(line); }
    bool SaidStart(const QString& start) const {
        return std::any_of(said.cbegin(), said.cend(), [&](const QString& l) { return l.startsWith(start); });
    }
    bool WaitSaid(const QString& line, int ms = 10000) {
        for (int waited = 0; !Said(line) && waited < ms; waited += 100)
            Collect(100);
        return Said(line);
    }
    bool WaitSaidStart(const QString& start, int ms) {
        for (int waited = 0; !SaidStart(start) && waited < ms; waited += 100)
            Collect(100);
        return SaidStart(start);
    }

    // Asks the program to save for a logout and waits for its question.
    QString SaveAndWaitForTheQuestion() {
        Tell("save");
        if (!WaitSaid("interact-request")) return {};
        return desk.WaitWindow("^Confirm$", 10000);
    }

    // Answers the question `window` by its keys.
    void Answer(const QString& window, const char* key) {
        desk.Focus(window);
        desk.Keys({key});
    }

    // The exit through the File menu opened with the mouse: the question
    // about the changed document comes and No ends the program cleanly.
    bool ExitByTheMenu(QString* why) {
        if (!desk.FocusFollowsPointer()) return *why = "Debian's python3 with python3-xlib is needed", false;
        const QList<QRect> items = desk.OpenMenuWithMouse(main, FileMenu);
        if (items.size() <= FileExit) return *why = "the File menu did not open with the mouse", false;
        desk.Click(items[FileExit].center());
        const QString question = desk.WaitWindow("^Confirm$", 10000);
        if (question.isEmpty()) return *why = "the exit did not ask about the changed document", false;
        Answer(question, "alt+n");
        if (!desk.WaitProgramExit(15000)) return *why = "the program did not end after No", false;
        if (desk.Program().exitStatus() != QProcess::NormalExit || desk.Program().exitCode() != 0)
            return *why = "the program did not end cleanly: " + desk.ProgramOutput(), false;
        return true;
    }

    // The processor time the program took, in clock ticks.
    qint64 ProgramTicks() {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(desk.Program().processId()));
        if (!stat.open(QIODevice::ReadOnly)) return -1;
        const QByteArray line = stat.readAll();
        // After "pid (name)": state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
    }

    QStringList SavedDocuments() const {
        const SettingsFile written(ini);
        QStringList titles;
        for (int i = 0;; ++i) {
            const QString t =
                written.ReadString("WindowsRestorer", QStringLiteral("Form%1_Title").arg(i), {});
            if (t.isEmpty()) break;
            titles << t;
        }
        return titles;
    }

    ~Session() {
        manager.kill();
        manager.waitForFinished(3000);
    }
};

} // namespace

// The session manager asks for a shutdown save: with a changed document the
// program takes its turn and asks while the manager waits (the question is
// up before the manager has the program's answer, long before any Die);
// Yes saves, No leaves the file; the program reports the save done and
// waits, and the Die then ends it cleanly without a second question, the
// desktop stored. With nothing changed nothing is asked and no turn is taken.
void TestE2eLogout::logoutAsksWhileTheManagerWaits_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("changed, No") << true << "alt+n";
    QTest::newRow("changed, Yes") << true << "alt+y";
    QTest::newRow("nothing changed") << false << "";
}

void TestE2eLogout::logoutAsksWhileTheManagerWaits() {
    QFETCH(bool, changed);
    QFETCH(QString, answer);
    Session s;
    QString why;
    if (!s.Available(&why)) QSKIP(qPrintable(why));
    QVERIFY2(s.Start(changed, false, &why), qPrintable(why));

    if (changed) {
        const QString question = s.SaveAndWaitForTheQuestion();
        QVERIFY2(!question.isEmpty(), "no question while the session manager waits");
        s.Collect(300);
        QVERIFY2(!s.SaidStart("save-yourself-done"), "the save was reported done before the answer");
        s.Answer(question, qPrintable(answer));
        QVERIFY2(s.WaitSaid("interact-done cancel=0"), qPrintable(s.said.join('\n')));
    } else {
        s.Tell("save");
    }
    QVERIFY2(s.WaitSaid("save-yourself-done success=1"), qPrintable(s.said.join('\n')));
    if (!changed) QVERIFY2(!s.Said("interact-request"), "a turn was taken with nothing to ask");
    QVERIFY2(s.SaidStart("property RestartCommand=" RADUZUZI_BINARY_DIR "/raduzuzi -session "),
             qPrintable(s.said.join('\n')));
    QThread::msleep(500);
    QVERIFY2(s.desk.ProgramAlive(), "the program ended before the session did");

    s.Tell("die");
    if (!s.desk.WaitProgramExit(15000))
        QFAIL(s.desk.WaitWindow("^Confirm$", 500).isEmpty() ? "the program did not end at the Die"
                                                            : "the program asked a second time at the Die");
    QCOMPARE(s.desk.Program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.desk.Program().exitCode(), 0);
    QVERIFY(s.WaitSaid("closed"));
    QCOMPARE(BmpFixture::Read(s.a) != s.original, answer == "alt+y");
    QCOMPARE(s.SavedDocuments(), QStringList({s.a}));
}

// The logout does not happen: Cancel in the question cancels it (the
// manager hears it with the end of the turn and the save), or the user said
// No and another program cancelled it. Either way the program runs on after
// the manager's ShutdownCancelled, and the exit, chosen later, asks again.
void TestE2eLogout::cancelledLogoutKeepsTheProgram_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("interactDone");
    QTest::addColumn<QString>("saveDone");
    QTest::newRow("Cancel") << "Escape"
                            << "interact-done cancel=1"
                            << "save-yourself-done success=0";
    QTest::newRow("No, another program cancels") << "alt+n"
                                                 << "interact-done cancel=0"
                                                 << "save-yourself-done success=1";
}

void TestE2eLogout::cancelledLogoutKeepsTheProgram() {
    QFETCH(QString, answer);
    QFETCH(QString, interactDone);
    QFETCH(QString, saveDone);
    Session s;
    QString why;
    if (!s.Available(&why)) QSKIP(qPrintable(why));
    QVERIFY2(s.Start(true, false, &why), qPrintable(why));

    const QString question = s.SaveAndWaitForTheQuestion();
    QVERIFY2(!question.isEmpty(), "no question while the session manager waits");
    s.Answer(question, qPrintable(answer));
    QVERIFY2(s.WaitSaid(interactDone), qPrintable(s.said.join('\n')));
    QVERIFY2(s.WaitSaid(saveDone), qPrintable(s.said.join('\n')));
    s.Tell("cancel");
    QThread::msleep(800);
    QVERIFY2(s.desk.ProgramAlive(), qPrintable("the program died: " + s.desk.ProgramOutput()));
    QVERIFY(s.desk.WaitWindow("^Confirm$", 500).isEmpty());

    s.desk.Focus(s.main);
    s.desk.Keys({"ctrl+q"});
    const QString again = s.desk.WaitWindow("^Confirm$", 10000);
    QVERIFY2(!again.isEmpty(), "the exit after the cancelled logout did not ask");
    s.Answer(again, "alt+n");
    QVERIFY2(s.desk.WaitProgramExit(15000), "the program did not end after No");
    QCOMPARE(s.desk.Program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(s.desk.Program().exitCode(), 0);
    QCOMPARE(BmpFixture::Read(s.a), s.original);
}

// The session manager is killed while nothing happens, while the question
// is open, or while the program waits for its turn to ask: the program runs
// on without spinning on the broken connection, its File menu opens with the
// mouse and Exit asks about the changed document and ends it cleanly.
void TestE2eLogout::managerGoesAway_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("while nothing happens") << "idle";
    QTest::newRow("while the question is open") << "question";
    QTest::newRow("while the program waits for its turn") << "waiting";
}

void TestE2eLogout::managerGoesAway() {
    QFETCH(QString, when);
    Session s;
    QString why;
    if (!s.Available(&why)) QSKIP(qPrintable(why));
    QVERIFY2(s.Start(true, when == "waiting", &why), qPrintable(why));

    QString question;
    if (when == "question") {
        question = s.SaveAndWaitForTheQuestion();
        QVERIFY2(!question.isEmpty(), "no question while the session manager waits");
    } else if (when == "waiting") {
        s.Tell("save");
        QVERIFY(s.WaitSaid("interact-request"));
        QThread::msleep(300);
    }
    s.manager.kill();
    QVERIFY(s.manager.waitForFinished(5000));
    QThread::msleep(1500);
    QVERIFY2(s.desk.ProgramAlive(), qPrintable("the program died: " + s.desk.ProgramOutput()));

    // A loop that spins on the broken connection takes the whole processor.
    const qint64 before = s.ProgramTicks();
    QThread::sleep(2);
    const qint64 ticks = s.ProgramTicks() - before;
    QVERIFY(before >= 0);
    QVERIFY2(ticks < 2 * sysconf(_SC_CLK_TCK) / 4,
             qPrintable(QStringLiteral("the program is busy: %1 ticks in two seconds").arg(ticks)));

    if (!question.isEmpty()) {
        s.Answer(question, "alt+n");
        QThread::msleep(800);
        QVERIFY2(s.desk.ProgramAlive(), qPrintable("the program died: " + s.desk.ProgramOutput()));
    }
    QVERIFY2(s.ExitByTheMenu(&why), qPrintable(why));
    QVERIFY2(!s.desk.ProgramOutput().contains("IO error"), qPrintable(s.desk.ProgramOutput()));
    QCOMPARE(BmpFixture::Read(s.a), s.original);
}

QTEST_GUILESS_MAIN(TestE2eLogout)
#include "test_e2e_logout.moc"
