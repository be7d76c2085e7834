// SPDX-License-Identifier: GPL-3.0-or-later

// The logout through the session manager, without one: the commit request
// answered against a fake main window and a fake request, and the real main
// window's part of it (the questions, the answered close) with scripted
// dialogs.

#include "app/main_window.h"
#include "app/session_logout.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/file_faults.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

namespace {

class FakeHost final : public SessionLogout::Host {
public:
    bool Changed = true;
    bool Answer = true; // what asking about the changed documents gives
    int Asked = 0;
    bool AnsweredWhenAsked = false; // the flag while the questions were asked
    bool Answered = false;
    int RecordsWritten = 0;
    int RecordsWrittenWhenAsked = -1; // before the questions: the records were written first
    std::function<void()> WhileAsking;

    bool HasChangedDocuments() const override { return Changed; }
    bool AskToSaveChangedDocuments() override {
        ++Asked;
        AnsweredWhenAsked = Answered;
        RecordsWrittenWhenAsked = RecordsWritten;
        if (WhileAsking) WhileAsking();
        return Answer;
    }
    void SetChangesAnswered(bool answered) override { Answered = answered; }
    void WriteRecoveryRecords() override { ++RecordsWritten; }
};

class FakeRequest final : public SessionLogout::Request {
public:
    bool Allows = true;
    int InteractionAsked = 0;
    int Released = 0;
    int Cancelled = 0;
    std::function<void()> WhileWaiting;
    QStringList Command;
    std::optional<QSessionManager::RestartHint> Hint;

    bool AllowsInteraction() override {
        ++InteractionAsked;
        if (WhileWaiting) WhileWaiting();
        return Allows;
    }
    void Release() override { ++Released; }
    void Cancel() override { ++Cancelled; }
    QStringList RestartCommand() const override { return Command; }
    void SetRestartCommand(const QStringList& command) override { Command = command; }
    void SetRestartHint(QSessionManager::RestartHint hint) override { Hint = hint; }
};

uint8_t Stripes(int x, int y) {
    return uint8_t(1 + (x / 4 + y / 4) % 120);
}

} // namespace

class TestSessionLogout : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;

    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    // A document of the file `name` in the temporary home, changed by a pen dot.
    DocumentWindow* ChangedDocument(MainWindow& f, const QString& name) {
        const QString path = home->Root() + QLatin1Char('/') + name;
        if (!BmpFixture::Write(path, BmpFixture::Build(16, 8, Stripes))) return nullptr;
        DocumentWindow* d = f.NewDocumentWindow();
        if (!d->OpenImageFile(path)) return nullptr;
        d->Document().TakeSnapshot(); // an edit marks it modified
        d->Document().PenDot(QPoint(3, 3), 1, 200);
        return d;
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }

    void cleanup() {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        home.reset();
    }

    // The commit request: the turn to ask is taken only when there is
    // something to ask; Cancel (or a save that did not happen) cancels the
    // logout; answered questions hold for the close at the end.
    void commitRequest_data() {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("allows");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("interactionAsked");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("answered");
        QTest::newRow("nothing changed") << false << true << true << 0 << 0 << false << false << false;
        QTest::newRow("no turn to ask") << true << false << true << 1 << 0 << false << false << false;
        QTest::newRow("saved or left unsaved") << true << true << true << 1 << 1 << false << true << true;
        QTest::newRow("cancelled, or the save failed")
            << true << true << false << 1 << 1 << true << false << false;
    }
    void commitRequest() {
        QFETCH(bool, changed);
        QFETCH(bool, allows);
        QFETCH(bool, answer);
        FakeHost host;
        host.Changed = changed;
        host.Answer = answer;
        FakeRequest request;
        request.Allows = allows;
        SessionLogout logout(host);
        logout.CommitData(request);
        QTEST(request.InteractionAsked, "interactionAsked");
        QTEST(host.Asked, "asked");
        QTEST(request.Cancelled > 0, "cancelled");
        QTEST(request.Released > 0, "released");
        QTEST(host.Answered, "answered");
        QTEST(logout.Answered(), "answered");
        // Every request writes the recovery records, before any question.
        QCOMPARE(host.RecordsWritten, 1);
        if (host.Asked > 0) QCOMPARE(host.RecordsWrittenWhenAsked, 1);
    }

    // The session manager went away while the program waited for its turn,
    // or while the user answered: nothing is asked, or the answers are not
    // taken for a session end that will not come.
    void connectionLost_data() {
        QTest::addColumn<bool>("whileWaiting");
        QTest::addColumn<int>("asked");
        QTest::newRow("while waiting for the turn") << true << 0;
        QTest::newRow("while the user answers") << false << 1;
    }
    void connectionLost() {
        QFETCH(bool, whileWaiting);
        FakeHost host;
        FakeRequest request;
        SessionLogout logout(host);
        if (whileWaiting)
            request.WhileWaiting = [&] { logout.ConnectionLost(); };
        else
            host.WhileAsking = [&] { logout.ConnectionLost(); };
        logout.CommitData(request);
        QTEST(host.Asked, "asked");
        QVERIFY(!host.Answered);
        QVERIFY(!logout.Answered());
        QVERIFY(logout.IsConnectionLost());
        QCOMPARE(request.Cancelled, 0);
    }

    // After the answers the user works on (the logout was cancelled by
    // another program, or has not come yet): the next close asks again.
    // Moving the mouse or letting a key go is no work.
    void userInputForgetsTheAnswers_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("forgets");
        QTest::newRow("key press") << "key press" << true;
        QTest::newRow("shortcut") << "shortcut" << true;
        QTest::newRow("mouse press") << "mouse press" << true;
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("mouse move") << "mouse move" << false;
        QTest::newRow("key release") << "key release" << false;
    }
    void userInputForgetsTheAnswers() {
        QFETCH(QString, input);
        QFETCH(bool, forgets);
        FakeHost host;
        FakeRequest request;
        SessionLogout logout(host);
        logout.CommitData(request);
        QVERIFY(host.Answered);

        QWidget widget;
        widget.show();
        const QPointF at(5, 5);
        std::unique_ptr<QEvent> event;
        if (input == "key press")
            event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        else if (input == "shortcut")
            event = std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
        else if (input == "key release")
            event = std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_N, Qt::AltModifier);
        else if (input == "mouse press")
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
        else if (input == "double click")
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
        else
            event = std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton,
                                                  Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, event.get());
        QCOMPARE(host.Answered, !forgets);
        QCOMPARE(logout.Answered(), !forgets);
    }

    // Each request asks anew: the answers of the last one do not stand for it.
    void nextRequestAsksAgain() {
        FakeHost host;
        SessionLogout logout(host);
        FakeRequest first, second;
        logout.CommitData(first);
        QVERIFY(host.Answered);
        logout.CommitData(second);
        QCOMPARE(host.Asked, 2);
        QVERIFY(!host.AnsweredWhenAsked); // the close question was not skipped meanwhile
        QVERIFY(host.Answered);
        QCOMPARE(second.Released, 1);
    }

    // A request that comes while the questions of another are open asks
    // nothing of its own.
    void requestDuringTheQuestionsAsksNothing() {
        FakeHost host;
        SessionLogout logout(host);
        FakeRequest outer, inner;
        host.WhileAsking = [&] { logout.CommitData(inner); };
        logout.CommitData(outer);
        QCOMPARE(host.Asked, 1);
        QCOMPARE(inner.InteractionAsked, 0);
        QCOMPARE(inner.Cancelled, 0);
        QCOMPARE(outer.Released, 1);
    }

    // The save-state request asks nothing and only makes the restart
    // command start this program by its full path, with Qt's session
    // arguments as they were.
    void saveStateRestartsTheProgramByItsPath() {
        FakeHost host;
        SessionLogout logout(host);
        FakeRequest request;
        request.Command = {"raduzuzi", "-session", "10abc_1700000000_1"};
        logout.SaveState(request);
        QCOMPARE(request.Command,
                 QStringList({QCoreApplication::applicationFilePath(), "-session", "10abc_1700000000_1"}));
        QCOMPARE(request.Hint, std::optional(QSessionManager::RestartIfRunning));
        QCOMPARE(host.Asked, 0);
        QCOMPARE(request.InteractionAsked, 0);
        QCOMPARE(request.Cancelled, 0);
        QVERIFY(!host.Answered);
    }

    // The main window's answer to the logout: every changed document is
    // asked about as at the exit; a save that does not happen, or Cancel,
    // keeps the session.
    void mainWindowAsksEveryChangedDocument_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("mayEnd");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("written"); // files that differ from before
        QTest::newRow("no, no") << QStringList{"no", "no"} << "" << true << 2 << 0;
        QTest::newRow("yes, no") << QStringList{"yes", "no"} << "" << true << 2 << 1;
        QTest::newRow("cancel at the first") << QStringList{"cancel"} << "" << false << 1 << 0;
        QTest::newRow("no, cancel") << QStringList{"no", "cancel"} << "" << false << 2 << 0;
        QTest::newRow("yes, the save fails")
            << QStringList{"yes"} << "disk full after 100" << false << 1 << 0;
    }
    void mainWindowAsksEveryChangedDocument() {
        QFETCH(QStringList, answers);
        QFETCH(QString, fault);
        MainWindow& f = MakeForm();
        DocumentWindow* a = ChangedDocument(f, "A.BMP");
        DocumentWindow* b = ChangedDocument(f, "B.BMP");
        QVERIFY(a && b);
        f.NewDocumentWindow(); // an empty one, asked nothing
        const QByteArray before = BmpFixture::Build(16, 8, Stripes);
        for (const QString& answer : answers)
            dialogs->ConfirmAnswers.push_back(answer == "yes"  ? Dialogs::Answer::Yes
                                              : answer == "no" ? Dialogs::Answer::No
                                                               : Dialogs::Answer::Cancel);
        QVERIFY(f.HasChangedDocuments());
        bool mayEnd = false;
        {
            InjectedFaults faults;
            faults.Apply(fault);
            mayEnd = f.AskToSaveChangedDocuments();
        }
        QTEST(mayEnd, "mayEnd");
        QTEST(int(dialogs->Texts("confirm").size()), "questions");
        int written = 0;
        for (const char* name : {"A.BMP", "B.BMP"})
            written += BmpFixture::Read(home->Root() + QLatin1Char('/') + name) != before;
        QTEST(written, "written");
        QCOMPARE(dialogs->Texts("error").size(), fault.isEmpty() ? 0 : 1);
        // Nothing closed: the session decides.
        QCOMPARE(f.DocumentCount(), 3);
        QVERIFY(f.isVisible());
    }

    void mainWindowKnowsChangedDocuments() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.HasChangedDocuments());
        DocumentWindow* d = f.NewDocumentWindow();
        QVERIFY(!f.HasChangedDocuments());
        d->Document().TakeSnapshot();
        QVERIFY(f.HasChangedDocuments());
        QVERIFY(dialogs->Log.empty());
    }

    // Once the logout's questions are answered the close at the end of the
    // session asks nothing and still stores the desktop; without the
    // answers, or after they were forgotten, it asks.
    void answeredCloseAsksNothing() {
        MainWindow& f = MakeForm();
        QVERIFY(ChangedDocument(f, "A.BMP"));
        f.SetChangesAnswered(true);
        f.SetChangesAnswered(false);
        dialogs->ConfirmAnswers = {Dialogs::Answer::Cancel};
        f.close();
        QCOMPARE(dialogs->Texts("confirm").size(), 1);
        QVERIFY(f.isVisible());

        f.SetChangesAnswered(true);
        f.close();
        QCOMPARE(dialogs->Texts("confirm").size(), 1);
        QVERIFY(!f.isVisible());
        QVERIFY(QFile::exists(home->IniPath()));
    }

    // The whole way in the program's main window: the logout asks, the
    // answer holds for the close, and a key pressed afterwards makes the
    // close ask again.
    void logoutWithTheMainWindow() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = ChangedDocument(f, "A.BMP");
        QVERIFY(a);
        SessionLogout logout(f);
        FakeRequest request;
        dialogs->ConfirmAnswers = {Dialogs::Answer::No};
        logout.CommitData(request);
        const QStringList asked = dialogs->Texts("confirm");
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().endsWith("A.BMP is changed. Do you want save ?"));
        QCOMPARE(request.Released, 1);

        QTest::keyClick(&f, Qt::Key_Shift);
        dialogs->ConfirmAnswers = {Dialogs::Answer::Cancel};
        f.close();
        QCOMPARE(dialogs->Texts("confirm").size(), 2);
        QVERIFY(f.isVisible());
    }
};

QTEST_MAIN(TestSessionLogout)
#include "test_session_logout.moc"
