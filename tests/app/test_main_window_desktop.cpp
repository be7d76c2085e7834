// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's desktop across a close and the next start, and its
// preferences command: real BMP files, real document windows, the settings
// file in a fresh configuration directory.

#include "app/main_window.h"
#include "app/palette_window.h"
#include "app/preferences_dialog.h"
#include "app/settings_file.h"
#include "app/text_dialog.h"
#include "app/text_history.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/window_caption.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <climits>
#include <map>
#include <memory>
#include <tuple>

namespace {

// Starts the real main window, closes it through File > Exit and starts it again, then compares
// the settings file and the restored windows with what was there before. A test usually seeds the
// file with WriteSettings, runs Start, Open and Stop, and reads the result back through Key,
// IntKey, Count and Option. The tests share the current window, the scripted dialogs and two
// temporary folders, which init creates and cleanup removes around each test row. The environment
// variables set in init must be in place before a settings path is used, and a window must be
// stopped before the saved desktop is checked.
const QString Section = QStringLiteral("WindowsRestorer");

// Deferred deletions are sent explicitly because processEvents() alone does not deliver them when
// called outside a running event loop. The null receiver means the events of all objects.
void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    // Keyed by QObject pointer because that is what the event filter receives. The widgets are not
    // owned.
    std::map<const QObject*, int> Paints;
    // The entry is made at zero so that a widget which never paints still shows up when the counts
    // are checked.
    void Watch(QWidget* w) {
        w->installEventFilter(this);
        Paints[w] = 0;
    }

protected:
    // Returning false passes the event on, so the watched widget still paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints[watched];
        return false;
    }
};

} // namespace

// Qt Test calls init and cleanup around each row of each test slot. The helpers below that use
// QVERIFY return only from themselves on a failure; the calling test goes on, with the failure
// recorded.
class TestMainWindowDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config;
    // Kept apart from the configuration folder; both are deleted from disk when their pointers are
    // reset.
    std::unique_ptr<QTemporaryDir> images;
    // Refers to the object returned by Install() and is not owned here.
    ScriptedDialogs* dialogs = nullptr;
    // Holds one window at a time. Start() constructs the new window before the assignment destroys
    // an old one, so a test that restarts calls Stop() first.
    std::unique_ptr<MainWindow> form;
    // The current directory belongs to the whole process, and noname() changes it, so it must be
    // put back for the tests that follow.
    QString savedCurrentDir;

    // Only builds the path; the file need not exist, which the tests for missing files use.
    QString Image(const QString& name) const { return images->filePath(name); }

    // The pixel values run from 1 to 150 and never reach 0: (0, 0) gives 1, (149, 0) gives 150 and
    // (150, 0) gives 1 again.
    void WriteImage(const QString& path, int width, int height) {
        QVERIFY(BmpFixture::Write(
            path, BmpFixture::Build(width, height, [](int x, int y) { return uint8_t(1 + (x + y) % 150); })));
    }

    // The configuration folder is new for each row, so the settings directory has to be created
    // first; mkpath also succeeds when it already exists.
    void WriteSettings(const QByteArray& ini) {
        QVERIFY(QDir().mkpath(SettingsDirectory()));
        QVERIFY(BmpFixture::Write(SettingsFilePath(), ini));
    }

    // Starts the program's main window: constructed, then shown once.
    MainWindow& Start() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    // File > Exit, and the program ends.
    void Stop() {
        // The action is the same path a user takes, so the saving done on close runs. If the
        // window refuses to close, the check returns early and cleanup() destroys it.
        form->Commands().Action(CommandId::Exit)->trigger();
        QVERIFY(!form->isVisible());
        form.reset();
        ProcessDeletes();
    }

    // Opens a file through the Open command.
    DocumentWindow* Open(const QString& path) {
        // The answer must be queued before the command is triggered, because the file dialog is
        // asked for within that call. The result is whichever document is active afterwards.
        dialogs->FileAnswers.push_back({true, path});
        form->Trigger(CommandId::Open);
        return form->ActiveDocument();
    }

    // Titles of the document windows, most recently active first.
    QStringList Titles() const {
        QStringList t;
        for (const DocumentWindow* d : form->DocumentWindows())
            t << d->windowTitle();
        return t;
    }

    // Shows the order in which windows were opened, which differs from the order of activation
    // that Titles() gives.
    QStringList TitlesInCreationOrder() const {
        QStringList t;
        for (const QMdiSubWindow* w : form->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            t << w->windowTitle();
        return t;
    }

    // Returns null when no title matches exactly. Tests that use the result directly compare the
    // list of titles first or have just opened the file.
    DocumentWindow* Document(const QString& title) const {
        for (DocumentWindow* d : form->DocumentWindows())
            if (d->windowTitle() == title) return d;
        return nullptr;
    }

    static QString Key(const QString& key) {
        return SettingsFile().ReadString(Section, key, QStringLiteral("<none>"));
    }
    // -99 marks a missing key; -1 would not do, since it is a real value of Count.
    static int IntKey(const QString& key) { return SettingsFile().ReadInteger(Section, key, -99); }
    static int Count() {
        return SettingsFile().ReadInteger(QStringLiteral("Windows"), QStringLiteral("Count"), -99);
    }
    static QString Option(const QString& key) {
        return SettingsFile().ReadString(QStringLiteral("Options"), key, QStringLiteral("<none>"));
    }

    // A mode-2 desktop naming a (Form0), b (Form1) and c (Form2), each with
    // its own place and a size no open routine gives.
    QByteArray SavedThree() const {
        // Count holds the highest index, not the number of windows, so 2 stands for three. Form i
        // gets Left 10 + 20i and Top 20 + 20i: Form0 lies at (10, 20), Form1 at (30, 40) and Form2
        // at (50, 60). The titles are full paths in the images folder, so the text can only be
        // built after init().
        QByteArray ini = "[Options]\nAutoSave=2\n[Windows]\nCount=2\n[WindowsRestorer]\n"
                         "MainForm_Title=RadUzuzi\nMainForm_Width=700\nMainForm_Height=500\n"
                         "MainForm_Top=70\nMainForm_Left=60\nMainForm_WindowState=2\n";
        const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
        for (int i = 0; i < 3; ++i) {
            const QByteArray p = "Form" + QByteArray::number(i);
            ini += p + "_Title=" + Image(names[i]).toUtf8() + "\n" + p + "_Width=333\n" + p +
                   "_Height=222\n" + p + "_Top=" + QByteArray::number(20 + 20 * i) + "\n" + p +
                   "_Left=" + QByteArray::number(10 + 20 * i) + "\n" + p + "_WindowState=2\n";
        }
        return ini;
    }

private slots:
    // The variables redirect the settings to the new folder, so a test neither reads nor changes
    // the settings of the user who runs it.
    void init() {
        dialogs = &ScriptedDialogs::Install();
        config = std::make_unique<QTemporaryDir>();
        images = std::make_unique<QTemporaryDir>();
        QVERIFY(config->isValid() && images->isValid());
        qputenv("XDG_CONFIG_HOME", config->path().toUtf8());
        // The recovery records of the documents stay in the test's folder too.
        qputenv("XDG_STATE_HOME", (config->path() + QStringLiteral("/state")).toUtf8());
        savedCurrentDir = QDir::currentPath();
    }

    // Runs after a failed test too. The window goes first, while its folders and the environment
    // still exist; then the process leaves the images folder before that is deleted.
    void cleanup() {
        form.reset();
        ProcessDeletes();
        QDir::setCurrent(savedCurrentDir);
        images.reset();
        config.reset();
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }

    // Each mode: three documents and a moved main window are closed, and the
    // next start brings back what the mode saved.
    void modeAcrossCloseAndStart_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("None") << 0;
        QTest::newRow("Desktop") << 1;
        QTest::newRow("Desktop and Files") << 2;
    }
    // The settings file is the only link between the two runs: the first window is destroyed
    // before the second is constructed.
    void modeAcrossCloseAndStart() {
        QFETCH(int, mode);
        WriteSettings("[Options]\nAutoSave=" + QByteArray::number(mode) + "\n");
        const QString a = Image("a.bmp"), b = Image("b.bmp"), c = Image("c.bmp");
        WriteImage(a, 40, 30);
        WriteImage(b, 50, 35);
        WriteImage(c, 60, 25);

        // Remembers the size each file gets on opening, to show later that reopening gives this
        // size again and not the saved one.
        std::map<QString, QSize> openSize;
        {
            MainWindow& f = Start();
            QCOMPARE(f.Restorer().DefaultItems(), wiSize | wiLocation | wiState);
            QCOMPARE(f.Restorer().IniFileName(), QStringLiteral("RADUZUZI.INI"));
            for (const QString& p : {a, b, c}) {
                DocumentWindow* d = Open(p);
                QVERIFY(d);
                openSize[p] = d->size();
            }
            Document(a)->move(10, 20);
            Document(b)->move(30, 40);
            Document(c)->move(50, 60);
            Document(b)->resize(200, 150); // saved, but not given back
            // After opening a, b and c the order of activity is c, b, a. Activating a moves it to
            // the front, which gives a, c, b, the order in which the forms are numbered on close.
            f.MdiArea()->setActiveSubWindow(Document(a));
            QCOMPARE(Titles(), QStringList({a, c, b}));
            f.move(60, 70);
            f.resize(700, 500);
            Stop();
        }

        // Mode None leaves no desktop at all: the section has no keys and Count is missing, so the
        // default -99 comes back.
        if (mode == 0) {
            QVERIFY(SettingsFile().ReadSectionKeys(Section).isEmpty());
            QCOMPARE(Count(), -99);
        } else {
            QCOMPARE(Key("MainForm_Title"), QStringLiteral("RadUzuzi"));
            QCOMPARE(IntKey("MainForm_Left"), 60);
            QCOMPARE(IntKey("MainForm_Top"), 70);
            QCOMPARE(IntKey("MainForm_Width"), 700);
            QCOMPARE(IntKey("MainForm_Height"), 500);
            QCOMPARE(IntKey("MainForm_WindowState"), 2);
        }
        if (mode == 1) {
            // With no documents saved the highest index is -1, even though three were open.
            QCOMPARE(Count(), -1);
            QCOMPARE(Key("Form0_Title"), QStringLiteral("<none>"));
        }
        if (mode == 2) {
            QCOMPARE(Count(), 2);
            QCOMPARE(Key("Form0_Title"), a); // the active one
            QCOMPARE(Key("Form1_Title"), c);
            QCOMPARE(Key("Form2_Title"), b);
            QCOMPARE(IntKey("Form0_Left"), 10);
            QCOMPARE(IntKey("Form0_Top"), 20);
            // The resized 200 x 150 of b is written to the file, yet after the restart its size is
            // compared with openSize.
            QCOMPARE(IntKey("Form2_Width"), 200);
            QCOMPARE(IntKey("Form2_Height"), 150);
            QCOMPARE(IntKey("Form1_WindowState"), 2);
        }

        MainWindow& f = Start();
        if (mode == 0) {
            // With nothing saved the main window comes up at its default place and size.
            QCOMPARE(f.pos(), QPoint(118, 104));
            QCOMPARE(f.size(), QSize(770, 559));
        } else {
            QCOMPARE(f.pos(), QPoint(60, 70));
            QCOMPARE(f.size(), QSize(700, 500));
        }
        if (mode < 2) {
            QCOMPARE(f.DocumentCount(), 0);
        } else {
            // Reopened Form2 first and Form0 last, which leaves the saved order.
            QCOMPARE(TitlesInCreationOrder(), QStringList({b, c, a}));
            QCOMPARE(Titles(), QStringList({a, c, b}));
            QCOMPARE(f.ActiveDocument(), Document(a));
            QCOMPARE(Document(a)->pos(), QPoint(10, 20));
            QCOMPARE(Document(c)->pos(), QPoint(50, 60));
            QCOMPARE(Document(b)->pos(), QPoint(30, 40));
            for (const QString& p : {a, b, c}) {
                QCOMPARE(Document(p)->size(), openSize[p]);
                QVERIFY(Document(p)->Document().HasImage());
            }
            // The tool panel must be usable after documents were reopened by the start, just as
            // after the Open command.
            QVERIFY(f.Tools()->isEnabled());
        }
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // The main window comes back maximized in mode Desktop.
    void maximizedMainWindow() {
        WriteSettings("[Options]\nAutoSave=1\n");
        Start().showMaximized();
        QCoreApplication::processEvents();
        QVERIFY(form->isMaximized());
        Stop();
        // 3 is the stored code for maximized, beside 2 for normal and 1 for minimized.
        QCOMPARE(IntKey("MainForm_WindowState"), 3);
        // Start() calls plain show(), which must not undo the restored state.
        QVERIFY(Start().isMaximized());
    }

    // Two documents in different states across a close and the next start:
    // each comes back with its own state and place, the active one active.
    void documentStatesAcrossCloseAndStart_data() {
        QTest::addColumn<int>("stateA"); // the active document, opened last
        QTest::addColumn<int>("stateB"); // opened first, placed at (300, 200)
        QTest::newRow("maximized over a normal one") << 3 << 2;
        QTest::newRow("maximized over a minimized one") << 3 << 1;
        QTest::newRow("minimized over a normal one") << 1 << 2;
        QTest::newRow("normal over a minimized one") << 2 << 1;
    }
    // b is opened first and a last, so a is active and is saved as Form0, while b becomes Form1.
    void documentStatesAcrossCloseAndStart() {
        QFETCH(int, stateA);
        QFETCH(int, stateB);
        WriteSettings("[Options]\nAutoSave=2\n");
        const QString a = Image("a.bmp"), b = Image("b.bmp");
        WriteImage(a, 40, 30);
        WriteImage(b, 50, 35);
        // State 2 needs no call, because a newly opened window is already normal here.
        const auto setState = [](DocumentWindow* d, int state) {
            if (state == 1) d->showMinimized();
            if (state == 3) d->showMaximized();
        };
        const auto stateOf = [](const DocumentWindow* d) {
            return d->isMinimized() ? 1 : d->isMaximized() ? 3 : 2;
        };
        QPoint placeB, placeA;
        {
            Start();
            DocumentWindow* db = Open(b);
            QVERIFY(db);
            db->move(300, 200);
            setState(db, stateB);
            // Read after the state is set, so for a minimized window this is the place of its
            // minimized form, and before a is opened. For a maximized window the place is not
            // compared.
            placeB = db->pos();
            DocumentWindow* da = Open(a);
            QVERIFY(da);
            da->move(20, 10);
            setState(da, stateA);
            placeA = da->pos();
            QCoreApplication::processEvents();
            QCOMPARE(Titles(), QStringList({a, b}));
            QCOMPARE(stateOf(da), stateA);
            QCOMPARE(stateOf(db), stateB);
            Stop();
        }
        QCOMPARE(IntKey("Form0_WindowState"), stateA);
        QCOMPARE(IntKey("Form1_WindowState"), stateB);

        MainWindow& f = Start();
        QCoreApplication::processEvents();
        QCOMPARE(Titles(), QStringList({a, b}));
        QCOMPARE(f.ActiveDocument(), Document(a));
        QCOMPARE(stateOf(Document(a)), stateA);
        QCOMPARE(stateOf(Document(b)), stateB);
        // A maximized document has to fill the area of this run, so its geometry is compared with
        // the viewport instead of a saved place.
        const QRect client = f.MdiArea()->viewport()->rect();
        for (const auto& [title, state, place] :
             {std::tuple(a, stateA, placeA), std::tuple(b, stateB, placeB)}) {
            if (state == 3)
                QCOMPARE(Document(title)->geometry(), client);
            else
                QCOMPARE(Document(title)->pos(), place);
        }
        // Shown normal again, the one saved normal is where it was.
        if (stateB == 2) {
            Document(a)->showNormal();
            QCOMPARE(Document(b)->pos(), QPoint(300, 200));
            QVERIFY(!Document(b)->isMaximized());
        }
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // Settings that no run of the program writes, but a hand or another
    // desktop may: the start costs what the file holds, every window comes
    // up within reach of the screen (offscreen: 800 x 800), and the next
    // close writes back what was shown. $A and $B stand for two pictures.
    void settingsOutOfBounds_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QRect>("main");     // pos() and size() after the start
        QTest::addColumn<QPoint>("palette"); // the palette window's pos()
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QStringList>("history"); // the text dialog's list, with a document open
        // Ends inside the [WindowsRestorer] section, so the keys appended by the rows fall into
        // it. Mode 1 keeps documents out of these rows.
        const QByteArray desktop = "[Options]\nAutoSave=1\n[WindowsRestorer]\nMainForm_WindowState=2\n";
        const QByteArray mainPlace =
            "MainForm_Left=60\nMainForm_Top=70\nMainForm_Width=700\nMainForm_Height=500\n";
        const QRect shown(60, 70, 700, 500);
        // Where the palette window comes up when the file holds no place for it.
        const QPoint palette(468, 315);
        auto place = [&](int left, int top, int width, int height) {
            return desktop + "MainForm_Left=" + QByteArray::number(left) +
                   "\nMainForm_Top=" + QByteArray::number(top) +
                   "\nMainForm_Width=" + QByteArray::number(width) +
                   "\nMainForm_Height=" + QByteArray::number(height) + "\n";
        };
        // The offscreen frame is 2 pixels wide: a 700 x 500 window is 704 x 504 outside.
        QTest::newRow("giant main window") << place(118, 104, 100000, 100000) << QRect(0, 0, 796, 796)
                                           << palette << QStringList() << QStringList();
        // The window is moved back until its outer frame just fits: 800 - 704 = 96 and 800 - 504 =
        // 296. By the same frame the giant window above is cut to 800 - 4 = 796.
        QTest::newRow("main window far right and below")
            << place(100000, 100000, 700, 500) << QRect(96, 296, 700, 500) << palette << QStringList()
            << QStringList();
        QTest::newRow("main window far left and above")
            << place(-100000, -100000, 700, 500) << QRect(0, 0, 700, 500) << palette << QStringList()
            << QStringList();
        // Only the top is corrected, from -10 to 0. The left edge stays at 50, since 50 + 704 =
        // 754 still fits.
        QTest::newRow("title bar above the screen") << place(50, -10, 700, 500) << QRect(50, 0, 700, 500)
                                                    << palette << QStringList() << QStringList();
        // The right edge would lie at 500 + 704 = 1204, beyond 800, but the window can still be
        // reached and must not be moved.
        QTest::newRow("partly over the right edge stays")
            << place(500, 100, 700, 500) << QRect(500, 100, 700, 500) << palette << QStringList()
            << QStringList();
        // Left plus width does not fit into an int here, so the limits must hold without relying
        // on that sum. The expected result is that of the giant window.
        QTest::newRow("largest values") << place(INT_MAX, INT_MIN, INT_MAX, INT_MAX) << QRect(0, 0, 796, 796)
                                        << palette << QStringList() << QStringList();
        // The palette is brought fully onto the screen, with its right edge at 800 and its top at
        // 0, while the main window keeps its own place.
        QTest::newRow("palette far right and above")
            << desktop + mainPlace + "[Palette]\nX=100000\nY=-100000\n"
            << shown << QPoint(800 - PaletteWindow::ClientWidth, 0) << QStringList() << QStringList();
        QTest::newRow("palette far left and below")
            << desktop + mainPlace + "[Palette]\nX=-2147483648\nY=2147483647\n"
            << shown << QPoint(0, 800 - PaletteWindow::ClientHeight) << QStringList() << QStringList();
        // Only two titles exist, at both ends of a range of a billion indices, so a start that
        // tried each index would take far too long. $A comes first because the lowest index is the
        // active document.
        QTest::newRow("count far above the saved windows")
            << "[Options]\nAutoSave=2\n[Windows]\nCount=999999999\n[WindowsRestorer]\n" + mainPlace +
                   "Form0_Title=$A\nForm999999999_Title=$B\n"
            << shown << palette << QStringList({"$A", "$B"}) << QStringList();
        // One more than this count does not fit into an int. The key written as "form5_title" must
        // be found as well, so case does not matter in key names.
        QTest::newRow("count at the largest integer")
            << "[Options]\nAutoSave=2\n[Windows]\nCount=2147483647\n[WindowsRestorer]\n" + mainPlace +
                   "Form2147483647_Title=$B\nform5_title=$A\n"
            << shown << palette << QStringList({"$A", "$B"}) << QStringList();
        QByteArray history = "[History]\n";
        QStringList newest;
        for (int i = 0; i < 60000; ++i) {
            history += "History_" + QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
            // Keeps the last MaxTextHistory texts, in the order of their indices, since that is
            // the part of the list expected to survive.
            if (i >= 60000 - MaxTextHistory) newest << QStringLiteral("text %1").arg(i);
        }
        // Count=0 names one window, Form0. A document is needed because the list is read from the
        // text dialog, which the test opens through a tool.
        QTest::newRow("text history of 60000 entries")
            << "[Options]\nAutoSave=2\n[Windows]\nCount=0\n[WindowsRestorer]\n" + mainPlace +
                   "Form0_Title=$A\n" + history
            << shown << palette << QStringList({"$A"}) << newest;
    }
    void settingsOutOfBounds() {
        QFETCH(QByteArray, ini);
        QFETCH(QRect, main);
        QFETCH(QPoint, palette);
        QFETCH(QStringList, documents);
        QFETCH(QStringList, history);
        WriteImage(Image("a.bmp"), 40, 30);
        WriteImage(Image("b.bmp"), 30, 20);
        // The data function runs before init() has created the folder for the row, so it can only
        // use markers; the real paths are filled in here.
        ini.replace("$A", Image("a.bmp").toUtf8()).replace("$B", Image("b.bmp").toUtf8());
        documents.replaceInStrings("$A", Image("a.bmp")).replaceInStrings("$B", Image("b.bmp"));
        WriteSettings(ini);

        MainWindow& f = Start();
        QCOMPARE(f.pos(), main.topLeft());
        QCOMPARE(f.size(), main.size());
        QVERIFY(f.Palette()->isVisible());
        QCOMPARE(f.Palette()->pos(), palette);
        QCOMPARE(Titles(), documents);
        if (!documents.isEmpty()) {
            // The starting value tells a dialog that never ran from one that showed an empty
            // history.
            QStringList listed{"<not shown>"};
            // Stands in for running the dialog: it copies the list and answers Cancel.
            f.SetTextDialogExec([&listed](TextDialog& d) {
                listed = d.History();
                return int(TextDialog::CancelResult);
            });
            f.ToolButton(ToolKind::PlaceText)->click();
            QCOMPARE(listed, history);
        }

        Stop();
        // The file now holds the corrected values. In the row for the far right, Left goes from
        // 100000 to 96.
        QCOMPARE(IntKey("MainForm_Left"), main.left());
        QCOMPARE(IntKey("MainForm_Top"), main.top());
        QCOMPARE(IntKey("MainForm_Width"), main.width());
        QCOMPARE(IntKey("MainForm_Height"), main.height());
        QCOMPARE(SettingsFile().ReadInteger("Palette", "X", -99), palette.x());
        QCOMPARE(SettingsFile().ReadInteger("Palette", "Y", -99), palette.y());
        // For two documents 1 is expected, in place of a huge count. Rows without documents skip
        // this check.
        if (!documents.isEmpty()) QCOMPARE(Count(), int(documents.size()) - 1);
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // A saved file that is gone is skipped without a word, one that no longer
    // opens is reported; the others keep the places saved for their files.
    void missingFile_data() {
        QTest::addColumn<bool>("exists"); // b.bmp is there but is no bitmap
        QTest::newRow("deleted") << false;
        QTest::newRow("not a bitmap") << true;
    }
    void missingFile() {
        QFETCH(bool, exists);
        WriteImage(Image("a.bmp"), 40, 30);
        WriteImage(Image("c.bmp"), 60, 25);
        if (exists) QVERIFY(BmpFixture::Write(Image("b.bmp"), "not a bitmap"));
        WriteSettings(SavedThree());

        MainWindow& f = Start();
        // A window whose deletion was only posted during the start would still be listed, so
        // pending deletions are carried out before the titles are compared.
        ProcessDeletes();
        QCOMPARE(Titles(), QStringList({Image("a.bmp"), Image("c.bmp")}));
        QCOMPARE(TitlesInCreationOrder(), QStringList({Image("c.bmp"), Image("a.bmp")}));
        QCOMPARE(Document(Image("a.bmp"))->pos(), QPoint(10, 20));
        // c keeps the place of Form2, (50, 60). Skipping b must not shift the places, which would
        // give c the (30, 40) of Form1.
        QCOMPARE(Document(Image("c.bmp"))->pos(), QPoint(50, 60));
        QCOMPARE(f.pos(), QPoint(60, 70));
        const QStringList errors = dialogs->Texts("error");
        if (exists) {
            QCOMPARE(errors.size(), 1);
            QVERIFY(errors.first().contains(Image("b.bmp")));
        } else {
            QVERIFY(errors.isEmpty());
        }

        Stop();
        // The close numbers the windows anew: c moves from Form2 to Form1, Count drops from 2 to
        // 1, and the old Form2 keys must be gone.
        QCOMPARE(Count(), 1);
        QCOMPARE(Key("Form0_Title"), Image("a.bmp"));
        QCOMPARE(Key("Form1_Title"), Image("c.bmp"));
        QCOMPARE(Key("Form2_Title"), QStringLiteral("<none>"));
    }

    // Qt reads "[*]" in a title as the place of its modification mark: a file
    // of that name still shows, is saved and comes back under its own name.
    void placeholderInTheFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("one") << "x[*].bmp";
        QTest::newRow("two") << "x[*][*].bmp";
        QTest::newRow("at the end") << "car.bmp[*]";
    }
    void placeholderInTheFileName() {
        QFETCH(QString, name);
        WriteSettings("[Options]\nAutoSave=2\n");
        const QString path = Image(name);
        WriteImage(path, 40, 30);
        WriteImage(Image("x.bmp"), 20, 20); // the file a lost "[*]" names
        {
            Start();
            DocumentWindow* d = Open(path);
            QVERIFY(d);
            // The title itself may differ from the path because of the placeholder, so it is
            // turned back into the plain caption before comparing.
            QCOMPARE(CaptionOfTitle(d->windowTitle()), path);
            QCOMPARE(d->Document().FileName(), path);
            // The window list and the close query name it exactly too.
            form->RebuildWindowList();
            QVERIFY(form->WindowListActions().first()->text().endsWith(path));
            // Makes the document count as changed, so that the exit has to ask. The answer No, set
            // before Stop(), lets the window close without writing the file.
            d->Document().TakeSnapshot();
            dialogs->ConfirmAnswers = {Dialogs::Answer::No};
            Stop();
            QCOMPARE(dialogs->Texts("confirm"), QStringList{path + " is changed. Do you want save ?"});
        }
        QCOMPARE(Key("Form0_Title"), path);
        Start();
        QCOMPARE(form->DocumentCount(), 1);
        // Since x.bmp exists too, a lost placeholder could open the wrong file without any error;
        // the file name reveals that.
        QCOMPARE(form->ActiveDocument()->Document().FileName(), path);
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // A never saved picture is stored as "NONAME" like any other window and
    // comes back only when a file of that name lies in the current directory.
    void noname_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("no such file") << false;
        QTest::newRow("a file of that name") << true;
    }
    void noname() {
        QFETCH(bool, fileThere);
        WriteSettings("[Options]\nAutoSave=2\n");
        const QString a = Image("a.bmp");
        WriteImage(a, 40, 30);
        {
            Start();
            QVERIFY(Open(a));
            // Created after a was opened, so it is the active window and is saved as Form0.
            form->NewDocumentWindow()->setWindowTitle(QStringLiteral("NONAME"));
            Stop();
        }
        QCOMPARE(Key("Form0_Title"), QStringLiteral("NONAME"));
        QCOMPARE(Key("Form1_Title"), a);
        QCOMPARE(Count(), 1);

        if (fileThere) WriteImage(Image("NONAME"), 20, 20);
        // The stored name has no folder and is looked up in the current directory. The file is
        // written only after the first run has ended, so that run cannot have used it.
        QVERIFY(QDir::setCurrent(images->path()));
        Start();
        // The reopened window keeps the bare name as its title, and as Form0 it stands before a.
        if (fileThere)
            QCOMPARE(Titles(), QStringList({"NONAME", a}));
        else
            QCOMPARE(Titles(), QStringList({a}));
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // Desktop and Files switched to None during a run: the close erases the
    // desktop and the next start reopens nothing.
    void changedToNoneDuringRun() {
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            WriteImage(Image(n), 30, 30);
        WriteSettings(SavedThree());
        MainWindow& f = Start();
        QCOMPARE(f.DocumentCount(), 3);
        // Replaces the modal run of the dialog, which would otherwise block the test: it picks
        // None and reports Ok.
        f.SetPreferencesExec([](PreferencesDialog& d) {
            d.AutoSaveNoneButton()->click();
            return int(QDialog::Accepted);
        });
        f.Commands().Action(CommandId::Preferences)->trigger();
        QCOMPARE(int(f.State().AutoSave), 0);
        // The option is already in the file after Ok, before the program is closed.
        QCOMPARE(Option("AutoSave"), QStringLiteral("0"));
        Stop();
        QVERIFY(SettingsFile().ReadSectionKeys(Section).isEmpty());

        MainWindow& g = Start();
        QCOMPARE(g.DocumentCount(), 0);
        // The saved place (60, 70) is gone, so the default is used again.
        QCOMPARE(g.pos(), QPoint(118, 104));
    }

    // With no documents a mode-2 close writes the main window and Count -1.
    void desktopAndFilesWithoutDocuments() {
        // The Form0 key is a leftover whose file is not expected to exist. It opens nothing, and
        // the close has to remove it.
        WriteSettings("[Options]\nAutoSave=2\n[WindowsRestorer]\nForm0_Title=/old/file.bmp\n");
        Start();
        Stop();
        QCOMPARE(Count(), -1);
        QCOMPARE(Key("MainForm_Title"), QStringLiteral("RadUzuzi"));
        QCOMPARE(Key("Form0_Title"), QStringLiteral("<none>"));
    }

    // No settings are seeded here. The start alone must not create the file, so both keys found
    // afterwards come from the accepted dialog.
    void okWithoutChangesWritesBothKeys() {
        MainWindow& f = Start();
        QVERIFY(f.Commands().Action(CommandId::Preferences)->isEnabled());
        QVERIFY(!QFile::exists(SettingsFilePath()));
        f.SetPreferencesExec([](PreferencesDialog&) { return int(QDialog::Accepted); });
        f.Commands().Action(CommandId::Preferences)->trigger();
        QCOMPARE(Option("AutoSave"), QStringLiteral("0"));
        QCOMPARE(Option("ShowGrid"), QStringLiteral("0"));
    }

    // AutoSave 7 counts as None but stays in the file through starts, closes
    // and a cancelled dialog, until the dialog is closed with Ok.
    void autoSave7KeptUntilOk() {
        WriteSettings("[Options]\nAutoSave=7\n");
        QCOMPARE(int(Start().State().AutoSave), 0);
        Stop();
        QCOMPARE(Option("AutoSave"), QStringLiteral("7"));

        MainWindow& f = Start();
        int shownMode = -1;
        // The dialog shows the effective mode, 0, while the file still holds 7. Rejecting it must
        // not write that 0 back.
        f.SetPreferencesExec([&shownMode](PreferencesDialog& d) {
            shownMode = d.AutoSaveMode();
            return int(QDialog::Rejected);
        });
        f.Commands().Action(CommandId::Preferences)->trigger();
        QCOMPARE(shownMode, 0);
        QCOMPARE(Option("AutoSave"), QStringLiteral("7"));
        // Nothing is changed in the dialog, yet Ok stores the effective mode, which finally
        // replaces the 7.
        f.SetPreferencesExec([](PreferencesDialog&) { return int(QDialog::Accepted); });
        f.Commands().Action(CommandId::Preferences)->trigger();
        QCOMPARE(Option("AutoSave"), QStringLiteral("0"));
    }

    // Ok repaints every document, so the grid appears or goes at once;
    // Cancel repaints nothing.
    void preferencesRepaintDocuments_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Cancel") << false;
    }
    void preferencesRepaintDocuments() {
        QFETCH(bool, ok);
        WriteImage(Image("a.bmp"), 40, 30);
        WriteImage(Image("b.bmp"), 30, 20);
        MainWindow& f = Start();
        PaintCounter counter;
        for (const char* n : {"a.bmp", "b.bmp"}) {
            DocumentWindow* d = Open(Image(n));
            QVERIFY(d);
            QCOMPARE(f.ActiveDocument(), d);
            // The zoom command acts on the active document, which is why the new one is checked to
            // be active first.
            f.Trigger(CommandId::Zoom500);
            counter.Watch(d->PaintBox());
        }
        // grab() paints as well, so it comes before the counting starts.
        const QImage before = Document(Image("a.bmp"))->PaintBox()->grab().toImage();
        // Paints still pending from opening, zooming and grabbing are let through before the
        // counts are set back to zero; otherwise they would be taken for the effect of the dialog.
        QTest::qWait(50);
        for (auto& [w, n] : counter.Paints)
            n = 0;

        // The grid starts switched off, so one click turns it on in the dialog; only Ok may carry
        // that over into the state.
        f.SetPreferencesExec([ok](PreferencesDialog& d) {
            d.ShowGridCheckBox()->click();
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        f.Commands().Action(CommandId::Preferences)->trigger();
        QCOMPARE(f.State().ShowGrid, ok);
        // Repaint requests are usually served by the event loop, so it has to run before the
        // counts mean anything.
        QTest::qWait(50);
        // Both documents are checked, so repainting just the active one would fail the test.
        for (const auto& [w, n] : counter.Paints) {
            if (ok)
                QVERIFY(n > 0);
            else
                QCOMPARE(n, 0);
        }
        const QImage after = Document(Image("a.bmp"))->PaintBox()->grab().toImage();
        QCOMPARE(after != before, ok); // the grid at 500 %
    }

    // The menu item runs the real modal dialog with the current settings.
    void preferencesThroughTheMenu() {
        WriteSettings("[Options]\nAutoSave=1\nShowGrid=1\n");
        MainWindow& f = Start();
        bool seen = false;
        // Answers the dialog once it is up; the timer stops with the dialog.
        QTimer answer;
        answer.setInterval(10);
        // trigger() does not return while the modal dialog is open, but the dialog's own event
        // loop still serves this timer. Until the dialog is up, the cast gives null and the next
        // tick tries again.
        connect(&answer, &QTimer::timeout, this, [&seen, &answer] {
            auto* d = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            // Stopped before any click, so that a later tick cannot answer the dialog a second
            // time.
            answer.stop();
            // The controls are read before they are changed, to show that the dialog started from
            // the values in the file.
            seen = d->windowTitle() == QStringLiteral("RadUzuzi - Preferences") &&
                   d->AutoSaveDesktopButton()->isChecked() && d->ShowGridCheckBox()->isChecked();
            d->AutoSaveDesktopAndFilesButton()->click();
            d->ShowGridCheckBox()->click();
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        });
        answer.start();
        f.Commands().Action(CommandId::Preferences)->trigger();
        // Also covers a trigger that returns without showing a dialog, where the timer would still
        // be running.
        answer.stop();
        QVERIFY(seen);
        QCOMPARE(int(f.State().AutoSave), 2);
        QVERIFY(!f.State().ShowGrid);
        QCOMPARE(Option("AutoSave"), QStringLiteral("2"));
        QCOMPARE(Option("ShowGrid"), QStringLiteral("0"));
        QVERIFY(!f.findChild<PreferencesDialog*>()); // destroyed again
    }
};

// Supplies main() with a QApplication and runs the private slots. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowDesktop)
#include "test_main_window_desktop.moc"
