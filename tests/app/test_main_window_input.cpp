// SPDX-License-Identifier: GPL-3.0-or-later

// Files dropped from other programs and the standard keys of the main window
// and its documents.

#include "app/dropped_files.h"
#include "app/main_window.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <optional>

namespace {

void ProcessEvents() {
    // Deferred deletes are sent first, because processEvents leaves them waiting when no event
    // loop is running. Tests that count documents or look at closed windows depend on this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// What a drag brings: `urls` as text/uri-list, or only `text` when no URLs.
std::unique_ptr<QMimeData> Offer(const QStringList& urls, const QString& text = {}) {
    auto data = std::make_unique<QMimeData>();
    // Each format is set only when there is something to put in it, so two empty arguments give
    // mime data without any format, as the "nothing" row needs.
    if (!urls.isEmpty()) {
        QList<QUrl> list;
        for (const QString& u : urls)
            list << QUrl(u);
        data->setUrls(list);
    }
    if (!text.isEmpty()) data->setText(text);
    return data;
}

// Keeps the order given. The lists are compared element by element, so a menu that carries the
// right keys in another order fails.
QList<QKeySequence> Keys(std::initializer_list<QKeyCombination> keys) {
    QList<QKeySequence> list;
    for (QKeyCombination k : keys)
        list << QKeySequence(k);
    return list;
}

} // namespace

// Tests build a window with MakeForm, put pictures in the temporary home with Picture and send
// keys through Type. Dialog answers are queued in the scripted dialogs before the key that asks
// for them, because the question is answered while the key is being handled.
class TestMainWindowInput : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    // Declared after the temporary home, so it is destroyed before the home if cleanup is not
    // reached.
    std::unique_ptr<MainWindow> form;

    MainWindow& MakeForm() {
        // A window from an earlier call is destroyed only after the new one is built; a test that
        // wants them apart resets form first.
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns a reference. The lambda takes that return, so a failure is recorded and MakeForm
        // still goes on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(form.get())); }();
        return *form;
    }

    // Writes a picture filled with index 4 and returns its full path. The path comes back even
    // when writing fails; the failure is recorded by the QVERIFY inside the lambda. The same name
    // used twice gives the same file.
    QString Picture(const QString& name, int width = 12, int height = 8) const {
        const QString path = home->Root() + QLatin1Char('/') + name;
        [&] {
            QVERIFY(BmpFixture::Write(path,
                                      BmpFixture::Build(width, height, [](int, int) { return uint8_t(4); })));
        }();
        return path;
    }

    // A key as the user types it into the active window.
    void Type(QKeyCombination key) {
        // Without a focused widget, as may happen when no document is open, the key goes to the
        // frame. MakeForm must have run before, or the fallback is null.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        // Lets a close or other queued work finish, so the caller can check the result at once.
        ProcessEvents();
    }

    // An open document with a changed picture.
    DocumentWindow* Changed(MainWindow& f, const QString& path) {
        f.OpenFiles({path});
        // This is the opened document only if opening worked; otherwise it is whichever was active
        // before, or null. Callers that open a first document can test for null.
        DocumentWindow* d = f.ActiveDocument();
        // Drawn through the document instead of the mouse, which gives one undoable change
        // whatever tool is chosen.
        if (d) d->Document().DrawFigure(ToolKind::FilledRect, {1, 1}, {5, 5}, 1, 9);
        return d;
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }
    void cleanup() {
        // The window and whatever it left for deferred deletion must be gone before the temporary
        // home is removed.
        form.reset();
        ProcessEvents();
        home.reset();
    }

    void droppedFiles_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("one file") << QStringList{"file:///tmp/cars/A.BMP"} << QString()
                                  << QStringList{"/tmp/cars/A.BMP"};
        // The names are in reverse alphabetical order, so a result that was sorted would fail.
        QTest::newRow("files in order")
            << QStringList{"file:///b.bmp", "file:///a.bmp"} << QString() << QStringList{"/b.bmp", "/a.bmp"};
        // Percent escapes are decoded as UTF-8: %20 is a space, %26 is & and the two bytes %C3%BC
        // make one ü.
        QTest::newRow("escaped") << QStringList{"file:///my%20cars/R%26D%20%C3%BC.bmp"} << QString()
                                 << QStringList{QString::fromUtf8("/my cars/R&D ü.bmp")};
        QTest::newRow("this machine")
            << QStringList{"file://localhost/tmp/A.BMP"} << QString() << QStringList{"/tmp/A.BMP"};
        // A host other than localhost makes the URL not local, although its scheme is file.
        QTest::newRow("another machine")
            << QStringList{"file://server/share/A.BMP"} << QString() << QStringList{};
        QTest::newRow("web") << QStringList{"http://example.com/A.BMP"} << QString() << QStringList{};
        QTest::newRow("ftp") << QStringList{"ftp://example.com/A.BMP"} << QString() << QStringList{};
        // One URL that is not a local file refuses the whole drop; the local one beside it is not
        // picked out.
        QTest::newRow("a file and a web page")
            << QStringList{"file:///a.bmp", "https://example.com/b.bmp"} << QString() << QStringList{};
        QTest::newRow("relative") << QStringList{"file:A.BMP"} << QString() << QStringList{};
        // Plain text is not read as a path, even when it looks like one.
        QTest::newRow("text naming a file") << QStringList{} << "/tmp/A.BMP" << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QString() << QStringList{};
    }
    void droppedFiles() {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QCOMPARE(DroppedFiles(Offer(urls, text).get()), files);
        QVERIFY(DroppedFiles(nullptr).isEmpty());
    }

    void dropAction_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("taken");
        QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::CopyAction);
        // Copy wins whenever it is offered. Link is the second choice, and a move is not taken
        // because the source would then remove its file.
        QTest::newRow("copy or move") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::CopyAction);
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
        QTest::newRow("none") << 0 << int(Qt::IgnoreAction);
    }
    // The flags travel as int, a type that the test data columns take without registration.
    void dropAction() {
        QFETCH(int, offered);
        QFETCH(int, taken);
        QCOMPARE(int(DropActionFor(Qt::DropActions(offered))), taken);
    }

    // The main window takes a drag of local files as a copy (the drop
    // cursor shows) and refuses other drags, which then show no drop cursor.
    void dragEnter_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("accepted");
        const int copyMove = int(Qt::CopyAction | Qt::MoveAction);
        QTest::newRow("files") << QStringList{"file:///tmp/A.BMP", "file:///tmp/B.BMP"} << QString()
                               << copyMove << true;
        QTest::newRow("web") << QStringList{"http://example.com/A.BMP"} << QString() << copyMove << false;
        QTest::newRow("text") << QStringList{} << "some text" << copyMove << false;
        QTest::newRow("file, move only")
            << QStringList{"file:///tmp/A.BMP"} << QString() << int(Qt::MoveAction) << false;
    }
    void dragEnter() {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(int, offered);
        QFETCH(bool, accepted);
        MainWindow& f = MakeForm();
        QVERIFY(f.acceptDrops());
        // The events below keep only a pointer to this data, so it must live until the last one is
        // sent.
        const auto data = Offer(urls, text);
        QDragEnterEvent enter(QPoint(300, 200), Qt::DropActions(offered), data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        if (accepted) QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // Each stage of a drag is answered on its own event, so the move and the drop are checked
        // apart from the enter.
        QDragMoveEvent move(QPoint(310, 210), Qt::DropActions(offered), data.get(), Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&f, &move);
        QCOMPARE(move.isAccepted(), accepted);
        // Sent in the refused rows too, to show that the window turns down a drop by itself
        // without relying on the earlier refusal.
        QDropEvent drop(QPointF(310, 210), Qt::DropActions(offered), data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&f, &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        // The files are opened after the drop event has returned, so the error appears only once
        // queued events have run.
        ProcessEvents();
        QCOMPARE(f.DocumentCount(), 0); // the named files do not exist; nothing was tried for a refusal
        // What failed comes in one message that names every file.
        QCOMPARE(dialogs->Texts("error").size(), accepted ? 1 : 0);
        // toLocalFile gives the path as the message shows it, without the scheme.
        for (const QString& url : urls)
            if (accepted) QVERIFY(dialogs->Texts("error").first().contains(QUrl(url).toLocalFile()));
    }

    // A drop opens its files once the drop is over, in order, as the command
    // line does: a file that fails shows its message and the next one still
    // opens; the opened ones are recent files.
    void dropOpensTheFiles() {
        const QString a = Picture("A.BMP", 20, 10), b = Picture("B.BMP", 30, 12);
        const QString gone = home->Root() + QStringLiteral("/GONE.BMP");
        MainWindow& f = MakeForm();
        // The missing file stands between the two good ones, so B opening proves that the failure
        // did not stop the rest.
        const auto data = Offer({QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(gone).toString(),
                                 QUrl::fromLocalFile(b).toString()});
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        QVERIFY(enter.isAccepted());
        QApplication::sendEvent(&f, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        // sendEvent has returned, but opening waits in the event queue until ProcessEvents below.
        QCOMPARE(f.DocumentCount(), 0); // not while the drop is still going on
        ProcessEvents();
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error").first().contains(gone));
        QCOMPARE(f.DocumentCount(), 2);
        QCOMPARE(f.ActiveDocument()->windowTitle(), b);
        // The newest comes first, so B precedes A, and the file that failed is not listed.
        QCOMPARE(f.Recent().Files(), QStringList({b, a}));
    }

    // The keys beside the old ones, as the menus carry them (the first is the
    // one a menu shows), with a document and without.
    void menuKeys() {
        MainWindow& f = MakeForm();
        // Checked before any document is open and again after, because the menu in use may differ
        // between the two states.
        QCOMPARE(f.Commands().Action(CommandId::Exit)->shortcuts(), Keys({Qt::CTRL | Qt::Key_Q}));
        f.OpenFiles({Picture("A.BMP")});
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d);
        QCOMPARE(f.Commands().Action(CommandId::Save)->shortcuts(), Keys({Qt::Key_F2, Qt::CTRL | Qt::Key_S}));
        QCOMPARE(f.Commands().Action(CommandId::SaveAs)->shortcuts(),
                 Keys({Qt::Key_F12, Qt::CTRL | Qt::SHIFT | Qt::Key_S}));
        QCOMPARE(f.Commands().Action(CommandId::Exit)->shortcuts(), Keys({Qt::CTRL | Qt::Key_Q}));
        QCOMPARE(f.Commands().Action(CommandId::Redo)->shortcuts(),
                 Keys({Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}));
        QCOMPARE(f.Commands().Action(CommandId::Undo)->shortcuts(), Keys({Qt::CTRL | Qt::Key_Z}));
        // On many keyboards plus is Shift with the equal key, so Ctrl+= lets the user zoom in
        // without Shift.
        QCOMPARE(f.Commands().Action(CommandId::ZoomIn)->shortcuts(),
                 Keys({Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}));
        QCOMPARE(f.Commands().Action(CommandId::ZoomOut)->shortcuts(), Keys({Qt::CTRL | Qt::Key_Minus}));
        QCOMPARE(f.Commands().Action(CommandId::ZoomIn)->statusTip(), QStringLiteral("Increase Zoom Level"));
        QCOMPARE(f.Commands().Action(CommandId::ZoomOut)->statusTip(), QStringLiteral("Decrease Zoom Level"));
        // "&Close" closes without asking: it carries no key.
        QVERIFY(f.Commands().Action(CommandId::Close)->shortcuts().isEmpty());
    }

    // The keys typed into the program do their commands.
    void savingKeys() {
        MainWindow& f = MakeForm();
        const QString a = Picture("A.BMP");
        DocumentWindow* d = Changed(f, a);
        QVERIFY(d && d->Document().Modified());
        Type(Qt::CTRL | Qt::Key_S);
        QVERIFY(!d->Document().Modified());
        // The document already has a file name, so Save writes to it without asking for one.
        QVERIFY(dialogs->Texts("save").isEmpty());
        // Queued before the key, since the file dialog takes its answer while the key is being
        // handled.
        dialogs->FileAnswers.push_back({true, home->Root() + QStringLiteral("/B.BMP")});
        Type(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QCOMPARE(dialogs->Texts("save"), QStringList({"File save as..."}));
        // After Save As the document goes by its new path, which the title shows.
        QCOMPARE(d->windowTitle(), home->Root() + QStringLiteral("/B.BMP"));
        // The old keys still do it.
        d->Document().TakeSnapshot();
        Type(Qt::Key_F2);
        QVERIFY(!d->Document().Modified());
    }

    void zoomKeys() {
        MainWindow& f = MakeForm();
        f.OpenFiles({Picture("A.BMP")});
        DocumentWindow* d = f.ActiveDocument();
        Type(Qt::CTRL | Qt::Key_Equal);
        QCOMPARE(d->ZoomFactor(), int16_t(2));
        QVERIFY(f.SizePanel()->text().endsWith(QStringLiteral("200%")));
        Type(Qt::CTRL | Qt::Key_Plus);
        QCOMPARE(d->ZoomFactor(), int16_t(4));
        // Two presses go from 4 through 6 to 8, the top of the range for these keys.
        Type(Qt::CTRL | Qt::Key_Plus);
        Type(Qt::CTRL | Qt::Key_Plus);
        QCOMPARE(d->ZoomFactor(), int16_t(8));
        QVERIFY(!f.Commands().Action(CommandId::ZoomIn)->isEnabled());
        Type(Qt::CTRL | Qt::Key_Plus); // disabled as its button
        QCOMPARE(d->ZoomFactor(), int16_t(8));
        // The way down uses the same steps of 2: 8 becomes 6, then 4, 2 and at last 0, where Zoom
        // Out is disabled.
        for (int factor : {6, 4, 2, 0}) {
            Type(Qt::CTRL | Qt::Key_Minus);
            QCOMPARE(d->ZoomFactor(), int16_t(factor));
        }
        QVERIFY(!f.Commands().BarButtonOf(CommandId::ZoomOut)->isEnabled());
        QVERIFY(!f.Commands().Action(CommandId::ZoomOut)->isEnabled());
        // At the lower end the key must do nothing, as it did at the upper end.
        Type(Qt::CTRL | Qt::Key_Minus);
        QCOMPARE(d->ZoomFactor(), int16_t(0));
        // The Zoom menu's items follow the buttons set by the percent items.
        f.Trigger(CommandId::Zoom500);
        QVERIFY(!f.Commands().Action(CommandId::ZoomIn)->isEnabled());
        QVERIFY(f.Commands().Action(CommandId::ZoomOut)->isEnabled());
    }

    void redoKeys_data() {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Ctrl+Y") << (Qt::CTRL | Qt::Key_Y);
        QTest::newRow("Ctrl+Shift+Z") << (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    }
    void redoKeys() {
        QFETCH(QKeyCombination, key);
        MainWindow& f = MakeForm();
        DocumentWindow* d = Changed(f, Picture("A.BMP"));
        // A deep copy taken before the undo, to compare with the picture after the redo.
        const QImage changed = d->Document().Picture().copy();
        Type(Qt::CTRL | Qt::Key_Z);
        QVERIFY(d->Document().Picture() != changed);
        QVERIFY(d->Document().RedoAvailable());
        Type(key);
        QCOMPARE(d->Document().Picture(), changed);
        // There was one step to redo, so using it leaves none, while the change can be undone
        // again.
        QVERIFY(!d->Document().RedoAvailable());
        QVERIFY(f.UndoButton()->isEnabled());
    }

    // Ctrl+Q asks as Exit does: with a changed picture, Cancel keeps the
    // program, No ends it. Without documents the main menu's Exit has it.
    void exitKey() {
        MainWindow& f = MakeForm();
        Type(Qt::CTRL | Qt::Key_Q);
        QVERIFY(!f.isVisible());
        // Destroys the closed window before the next one is made, so the two do not exist side by
        // side.
        form.reset();

        MainWindow& g = MakeForm();
        DocumentWindow* d = Changed(g, Picture("A.BMP"));
        const QString question = d->windowTitle() + QStringLiteral(" is changed. Do you want save ?");
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::Cancel);
        Type(Qt::CTRL | Qt::Key_Q);
        // The log keeps all questions of the test, so the second Ctrl+Q below brings the count to
        // 2: after Cancel the program asks again.
        QCOMPARE(dialogs->Texts("confirm"), QStringList({question}));
        QVERIFY(g.isVisible());
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::No);
        Type(Qt::CTRL | Qt::Key_Q);
        QCOMPARE(dialogs->Texts("confirm").size(), 2);
        QVERIFY(!g.isVisible());
    }

    // Ctrl+W closes the active document as its close box does: a changed
    // picture asks first (Cancel keeps it, No closes it), an unchanged one
    // closes at once, and the other documents stay.
    void closeKey() {
        MainWindow& f = MakeForm();
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        // B is opened first so that the changed A is the active document when Ctrl+W is typed.
        f.OpenFiles({b});
        DocumentWindow* changed = Changed(f, a);
        QCOMPARE(f.DocumentCount(), 2);
        const QString question = a + QStringLiteral(" is changed. Do you want save ?");
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::Cancel);
        Type(Qt::CTRL | Qt::Key_W);
        QCOMPARE(dialogs->Texts("confirm"), QStringList({question}));
        QCOMPARE(f.DocumentCount(), 2);
        // Cancel leaves the changed document open and active, which lets the next Ctrl+W reach it
        // again.
        QCOMPARE(f.ActiveDocument(), changed);
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::No);
        Type(Qt::CTRL | Qt::Key_W);
        QCOMPARE(dialogs->Texts("confirm").size(), 2);
        QCOMPARE(f.DocumentCount(), 1);
        QCOMPARE(f.ActiveDocument()->windowTitle(), b);
        Type(Qt::CTRL | Qt::Key_W);
        // Still 2 from the earlier questions: B was not changed, so it closed without asking.
        QCOMPARE(dialogs->Texts("confirm").size(), 2);
        QCOMPARE(f.DocumentCount(), 0);
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainWindowInput)
#include "test_main_window_input.moc"
