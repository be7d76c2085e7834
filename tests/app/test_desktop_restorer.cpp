// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/desktop_restorer.h"
#include "app/settings_file.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {

// Nothing has to exist at this path. With the local directory switched off, just its last part
// matters, which gives the settings file its name.
const QString Program = QStringLiteral("/opt/raduzuzi/raduzuzi");
// The items a save writes unless a test chooses others. wiDefault cannot be among them, since the
// constructor refuses it.
const WindowItems MainItems = wiSize | wiLocation | wiState;
// The tests read the saved keys straight from this section, and the settings they write by hand
// spell the same name out.
const QString Section = QStringLiteral("WindowsRestorer");
// The size the fake open routine gives every document window.
const QSize OpenSize(300, 200);

// Uses the numbers found in the _WindowState keys: 1 minimized, 2 normal, 3 maximized. Minimized
// is asked first, so a window that has both flags counts as 1.
int StateOf(const QWidget* w) {
    return w->isMinimized() ? 1 : w->isMaximized() ? 3 : 2;
}

// A main window shaped like the program's: a QMainWindow whose central widget
// is the MDI area.
struct Desktop {
    // Owns the whole widget tree. Area becomes a child of the main window, so the plain pointer is
    // good for as long as Main lives.
    std::unique_ptr<QMainWindow> Main;
    QMdiArea* Area = nullptr;

    // Opens the window with fixed bounds. Tests that expect nothing to be restored look for this
    // 770 by 559 size again, so a change here has to be made there too.
    Desktop() : Main(std::make_unique<QMainWindow>()) {
        Main->setWindowTitle(QStringLiteral("RadUzuzi"));
        Area = new QMdiArea;
        Main->setCentralWidget(Area);
        Main->setGeometry(118, 104, 770, 559);
        Main->show();
    }

    // What the open routine does on success: a new, active window of OpenSize.
    QMdiSubWindow* Add(const QString& title, bool deleteOnClose = true) {
        auto* s = new QMdiSubWindow;
        s->setWidget(new QWidget);
        // Without this attribute close() just hides the window, and it stays a child of the area.
        // The CloseHiding failure depends on that.
        s->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        Area->addSubWindow(s);
        s->setWindowTitle(title);
        s->resize(OpenSize);
        s->show();
        // Activating the new window puts it first in the list of children, ahead of the documents
        // added before it.
        Area->setActiveSubWindow(s);
        return s;
    }

    // The order is that of MdiChildren, the most recently active window first. After activating c,
    // b and a in turn, the list reads a, b, c.
    QStringList Titles() const {
        QStringList t;
        for (const QMdiSubWindow* w : DesktopRestorer::MdiChildren(Area))
            t << w->windowTitle();
        return t;
    }
};

// The ways a failed open can leave its window behind. CloseDeleting closes it and Qt deletes it
// later from the event loop, CloseHiding leaves a hidden child in the area, and Delete removes it
// before the opener returns.
enum class Failure { None, CloseDeleting, CloseHiding, Delete };

// The open routine: logs the name, makes a window; for a name in `failing` it
// gets rid of the window again the way `how` says.
OpenDocumentFunction Opener(Desktop& d, QStringList& log, const QStringList& failing = {},
                            Failure how = Failure::CloseDeleting) {
    // The desktop and the log are held by reference and must outlive the returned function. The
    // list of failing names is copied, because its default argument is a temporary that ends with
    // the call to Opener.
    return [&d, &log, failing, how](const QString& name) {
        // Logged before the outcome is decided, so the log shows attempts, failed ones included.
        log << name;
        const bool fails = failing.contains(name);
        // The window loses its delete-on-close attribute in one case: the name fails and the way
        // is CloseHiding. The close() below then leaves it in the area.
        QMdiSubWindow* s = d.Add(name, !fails || how != Failure::CloseHiding);
        if (!fails) return;
        if (how == Failure::Delete)
            delete s;
        else
            s->close();
    };
}

// A snapshot by value, so it can still be compared after the windows it came from are gone. Pos is
// relative to the MDI area's viewport, and State uses the numbers of StateOf.
struct Placement {
    QString Title;
    QPoint Pos;
    QSize Size;
    int State;
};

// Entry i matches the keys of "Form" plus i after a save, because the documents are numbered in
// the order of MdiChildren.
QList<Placement> Placements(const Desktop& d) {
    QList<Placement> out;
    for (const QMdiSubWindow* w : DesktopRestorer::MdiChildren(d.Area))
        out.append({w->windowTitle(), w->pos(), w->size(), StateOf(w)});
    return out;
}

} // namespace

// Saves and restores window layouts with real Qt widgets and a settings file in a temporary
// configuration home. Most tests build a Desktop, save it, build a second one and restore into
// that, so the settings file is the one thing that carries the layout across. The opener stands in
// for loading a document and logs the names it is asked for, and the scripted dialogs record the
// messages shown. init() gives every test row a new home and current directory, so no settings
// leak from one row to the next.
class TestDesktopRestorer : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // The current directory belongs to the whole process, so it is remembered here and put back
    // after the test.
    QString oldCwd;
    ScriptedDialogs* dialogs = nullptr;

    // Just builds the path. A test that needs the file on disk has to write it, and home must
    // already be set, which init() sees to.
    QString File(const QString& name) const { return home->Root() + "/files/" + name; }
    QString Key(const QString& key) const {
        return SettingsFile().ReadString(Section, key, QStringLiteral("<none>"));
    }
    // The fallback -99 marks a missing key. It has to differ from -1, which is a real value of
    // Count.
    int IntKey(const QString& key, int def = -99) const {
        return SettingsFile().ReadInteger(Section, key, def);
    }
    // Count holds the number of the last document, not how many there are: three documents give 2,
    // and none give -1.
    int Count() const { return SettingsFile().ReadInteger("Windows", "Count", -99); }

    // Three documents: Form0 a.bmp (active, normal), Form1 b.bmp (minimized),
    // Form2 c.bmp (normal), each moved and resized away from what the open
    // routine gave it.
    void BuildThree(Desktop& d) {
        // The files must exist because a restore skips names without a file. Two bytes are enough,
        // since the test's opener does not read them.
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            WriteBytes(File(n), "BM");
        QMdiSubWindow* a = d.Add(File("a.bmp"));
        QMdiSubWindow* b = d.Add(File("b.bmp"));
        QMdiSubWindow* c = d.Add(File("c.bmp"));
        c->setGeometry(40, 30, 250, 180);
        b->setGeometry(120, 15, 220, 170);
        // Comes after setGeometry, so that rectangle becomes the normal one. From here on the
        // window's own position and size are those of its icon.
        b->showMinimized();
        a->setGeometry(5, 90, 260, 190);
        // Activating in reverse makes a.bmp the most recent window, so the order becomes a, b, c
        // and the saved numbers Form0 to Form2 follow it.
        d.Area->setActiveSubWindow(c);
        d.Area->setActiveSubWindow(b);
        d.Area->setActiveSubWindow(a);
        QCOMPARE(d.Titles(), QStringList({File("a.bmp"), File("b.bmp"), File("c.bmp")}));
        QVERIFY(b->isMinimized());
    }

private slots:
    void init() {
        // Runs before every test row and replaces the home, so a row starts without the settings
        // of the one before.
        home.emplace();
        QVERIFY(home->isValid());
        // An empty directory of its own, so a relative name such as "NONAME" finds a file just
        // when the test has put one there.
        QVERIFY(QDir().mkpath(home->Root() + "/cwd"));
        oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(home->Root() + "/cwd"));
        dialogs = &ScriptedDialogs::Install();
    }
    void cleanup() {
        // Steps out of the directory below home before home is destroyed, so the process is not
        // left standing in a directory that may be gone.
        QDir::setCurrent(oldCwd);
        home.reset();
    }

    void constructorRejectsDefault_data() {
        QTest::addColumn<int>("items");
        // wiDefault is refused alone and also in company. The column is an int, and the test casts
        // it back to the flag type.
        QTest::newRow("default alone") << int(wiDefault);
        QTest::newRow("default with all") << int(wiDefault | wiSize | wiLocation | wiState);
        QTest::newRow("default with location") << int(wiDefault | wiLocation);
    }
    void constructorRejectsDefault() {
        QFETCH(int, items);
        try {
            DesktopRestorer r(Program, false, WindowItems(items));
            QFAIL("no exception");
        } catch (const RestorerError& e) {
            // The message is compared letter by letter, with its spelling and double spaces, so it
            // has to stay exactly as it is.
            QCOMPARE(e.Message(),
                     QStringLiteral("Attempt to initialize default window position paramaters with "
                                    "set  containing [default] item.  Default params may contain "
                                    "only members of [size, location, state].  "));
        }
    }

    // The file name is the program's base name in capitals with the extension INI:
    // "/usr/bin/paint" gives "PAINT.INI" and "RADUZUZI.EXE" gives "RADUZUZI.INI". The directory is
    // put in front just for the local variant, and its case is left alone.
    void constructorNames_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("localDir");
        QTest::addColumn<QString>("iniFileName");
        QTest::newRow("settings directory") << Program << false << "RADUZUZI.INI";
        QTest::newRow("program directory") << Program << true << "/opt/raduzuzi/RADUZUZI.INI";
        QTest::newRow("other name") << "/usr/bin/paint" << false << "PAINT.INI";
        QTest::newRow("windows name, local") << "/games/RADUZUZI.EXE" << true << "/games/RADUZUZI.INI";
        // The directory here is "/" itself, so joining must not add a second slash.
        QTest::newRow("root directory") << "/raduzuzi" << true << "/RADUZUZI.INI";
    }
    void constructorNames() {
        QFETCH(QString, program);
        QFETCH(bool, localDir);
        QFETCH(QString, iniFileName);
        const DesktopRestorer r(program, localDir, MainItems);
        QCOMPARE(r.IniFileName(), iniFileName);
        QCOMPARE(r.Section(), Section);
        QCOMPARE(r.DefaultItems(), MainItems);
    }

    // The test makes no "bin" directory itself, and the save still has to succeed. The file in the
    // configuration home must not appear as well.
    void localDirWritesBesideTheProgram() {
        const DesktopRestorer r(home->Root() + "/bin/raduzuzi", true, MainItems);
        QWidget w;
        w.setWindowTitle("x");
        QVERIFY(r.SaveWindow(&w, -1));
        QVERIFY(QFileInfo::exists(home->Root() + "/bin/RADUZUZI.INI"));
        QVERIFY(!QFileInfo::exists(home->IniPath()));
    }

    // Every key of a full save, spelt exactly and in the order written.
    void keysWritten() {
        // Plants a leftover Form7 title and a foreign section. A full save has to drop the first
        // and keep the second.
        WriteBytes(home->IniPath(), "[Options]\nAutoSave=2\n[WindowsRestorer]\nForm7_Title=/old.bmp\n");
        Desktop d;
        d.Main->setGeometry(200, 150, 640, 480);
        BuildThree(d);
        d.Area->activeSubWindow()->setWindowModified(true);
        d.Area->activeSubWindow()->setWindowTitle(File("a.bmp") + "[*]"); // the placeholder is not saved

        const DesktopRestorer r(Program, false, MainItems);
        QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        QVERIFY(dialogs->Log.empty());

        QStringList expected;
        // Four windows with six keys make 24 names. The list is compared in order, so the main
        // window has to be written before the documents.
        for (const QString p : {"MainForm", "Form0", "Form1", "Form2"})
            for (const char* k : {"_Title", "_Width", "_Height", "_Top", "_Left", "_WindowState"})
                expected << p + k;
        QCOMPARE(SettingsFile().ReadSectionKeys(Section), expected);

        QCOMPARE(Key("MainForm_Title"), QString("RadUzuzi"));
        // setGeometry() places the inner area while pos() is the corner of the frame. The expected
        // value is therefore taken from pos() and not written as 200.
        QCOMPARE(IntKey("MainForm_Left"), d.Main->pos().x());
        QCOMPARE(IntKey("MainForm_Top"), d.Main->pos().y());
        QCOMPARE(IntKey("MainForm_Width"), 640);
        QCOMPARE(IntKey("MainForm_Height"), 480);
        QCOMPARE(IntKey("MainForm_WindowState"), 2);

        const QList<Placement> saved = Placements(d);
        QCOMPARE(Key("Form0_Title"), File("a.bmp"));
        QCOMPARE(Key("Form1_Title"), File("b.bmp"));
        QCOMPARE(Key("Form2_Title"), File("c.bmp"));
        QCOMPARE(IntKey("Form0_Left"), 5);
        QCOMPARE(IntKey("Form0_Top"), 90);
        QCOMPARE(IntKey("Form0_Width"), 260);
        QCOMPARE(IntKey("Form0_Height"), 190);
        QCOMPARE(IntKey("Form0_WindowState"), 2);
        QCOMPARE(IntKey("Form1_WindowState"), 1);
        QCOMPARE(IntKey("Form1_Left"), saved[1].Pos.x()); // the icon's place
        QCOMPARE(IntKey("Form1_Width"), saved[1].Size.width());
        QCOMPARE(IntKey("Form2_Left"), 40);
        QCOMPARE(IntKey("Form2_Top"), 30);
        QCOMPARE(IntKey("Form2_Width"), 250);
        QCOMPARE(IntKey("Form2_Height"), 180);
        QCOMPARE(IntKey("Form2_WindowState"), 2);
        QCOMPARE(Count(), 2);
        // The stale key went with the erased section; other sections stay.
        QCOMPARE(SettingsFile().ReadInteger("Options", "AutoSave", -1), 2);
    }

    // A save stores its own window number as Count even when that lowers it, here from 4 to -1.
    // The main window, saved as -1, therefore has to go before the documents, or it would wipe out
    // their number.
    void saveWindowSetsCount() {
        const DesktopRestorer r(Program, false, MainItems);
        QWidget w;
        QVERIFY(r.SaveWindow(&w, 4));
        QCOMPARE(Count(), 4);
        QVERIFY(r.SaveWindow(&w, -1));
        QCOMPARE(Count(), -1);
    }

    // With the location alone, the title is still written, since a restore needs it to know which
    // file to open. Width, height and state must be absent.
    void defaultItemsChooseKeys() {
        const DesktopRestorer r(Program, false, wiLocation);
        QWidget w;
        w.setWindowTitle("T");
        QVERIFY(r.SaveWindow(&w, 0));
        QCOMPARE(SettingsFile().ReadSectionKeys(Section),
                 QStringList({"Form0_Title", "Form0_Top", "Form0_Left"}));
    }

    void closeSequence_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("documents");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("count");
        const QStringList mainKeys{"MainForm_Title", "MainForm_Width", "MainForm_Height",
                                   "MainForm_Top",   "MainForm_Left",  "MainForm_WindowState"};
        // Mode None clears the section but does not touch Count. The leftover 5 does no harm,
        // because no titles remain to be opened.
        QTest::newRow("None erases, Count stays") << 0 << 2 << QStringList() << 5;
        QTest::newRow("Desktop") << 1 << 2 << mainKeys << -1;
        // With no document to save, the -1 from the main window stays as the final Count.
        QTest::newRow("Desktop and Files, no document") << 2 << 0 << mainKeys << -1;
    }
    void closeSequence() {
        QFETCH(int, mode);
        QFETCH(int, documents);
        QFETCH(QStringList, keys);
        QFETCH(int, count);
        // Old keys for a document and for the main window. None of them may survive as they were,
        // whatever the mode.
        WriteBytes(home->IniPath(),
                   "[Windows]\nCount=5\n[WindowsRestorer]\nForm5_Title=/x.bmp\nMainForm_Left=3\n");
        Desktop d;
        for (int i = 0; i < documents; ++i)
            d.Add(File(QString::number(i)));
        const DesktopRestorer r(Program, false, MainItems);
        QVERIFY(SaveDesktop(r, d.Main.get(), uint8_t(mode)));
        QCOMPARE(SettingsFile().ReadSectionKeys(Section), keys);
        QCOMPARE(Count(), count);
    }

    // There is nothing to erase here, and clearing a missing section must not create the settings
    // file.
    void noFileWrittenInModeNone() {
        Desktop d;
        const DesktopRestorer r(Program, false, MainItems);
        QVERIFY(SaveDesktop(r, d.Main.get(), 0));
        QVERIFY(!QFileInfo::exists(home->IniPath()));
    }

    // Close in one mode, start again in the same mode.
    void roundTrip_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("mainMaximized");
        QTest::newRow("None") << 0 << false;
        QTest::newRow("Desktop") << 1 << false;
        QTest::newRow("Desktop, maximized") << 1 << true;
        QTest::newRow("Desktop and Files") << 2 << false;
        QTest::newRow("Desktop and Files, maximized") << 2 << true;
    }
    void roundTrip() {
        QFETCH(int, mode);
        QFETCH(bool, mainMaximized);
        const DesktopRestorer r(Program, false, MainItems);
        QPoint mainPos;
        QSize mainSize;
        QList<Placement> saved;
        {
            // This desktop is destroyed at the end of the block, so the second one can learn about
            // it through the settings file alone.
            Desktop d;
            d.Main->setGeometry(200, 150, 640, 480);
            mainPos = d.Main->pos();
            mainSize = d.Main->size();
            // Maximized after the position and size were noted, so mainSize holds the normal size
            // that normalGeometry() has to give back.
            if (mainMaximized) d.Main->setWindowState(Qt::WindowMaximized);
            BuildThree(d);
            saved = Placements(d);
            QVERIFY(SaveDesktop(r, d.Main.get(), uint8_t(mode)));
        }

        Desktop d;
        // Taken from the new window itself, because the frame's corner need not be the point
        // passed to setGeometry().
        const QPoint designedPos = d.Main->pos();
        QStringList log;
        RestoreDesktop(r, d.Main.get(), uint8_t(mode), Opener(d, log));
        QVERIFY(dialogs->Log.empty());

        if (mode == 0) {
            QCOMPARE(d.Main->pos(), designedPos);
            QCOMPARE(d.Main->size(), QSize(770, 559));
        } else {
            QCOMPARE(d.Main->isMaximized(), mainMaximized);
            QCOMPARE(d.Main->normalGeometry().size(), mainSize);
            if (!mainMaximized) {
                QCOMPARE(d.Main->pos(), mainPos);
                QCOMPARE(d.Main->size(), mainSize);
            }
        }

        if (mode != 2) {
            QVERIFY(log.isEmpty());
            QVERIFY(d.Titles().isEmpty());
            return;
        }
        // Documents are opened from the highest number down. Form0 comes last, so it ends up
        // active and the order of the windows is the saved one again.
        QCOMPARE(log, QStringList({File("c.bmp"), File("b.bmp"), File("a.bmp")}));
        const QList<Placement> now = Placements(d);
        QCOMPARE(now.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(now[i].Title, saved[i].Title);
            QCOMPARE(now[i].State, saved[i].State);
            QCOMPARE(now[i].Pos, saved[i].Pos);
            // a.bmp was saved as 260 by 190 but has to keep the 300 by 200 of its opener. The
            // minimized window is left out, as its size is the icon's.
            if (now[i].State == 2) QCOMPARE(now[i].Size, OpenSize);
        }
        // The next close writes the same desktop again.
        QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        QCOMPARE(Key("Form0_Title"), File("a.bmp"));
        QCOMPARE(Key("Form1_Title"), File("b.bmp"));
        QCOMPARE(Key("Form2_Title"), File("c.bmp"));
        QCOMPARE(IntKey("Form1_WindowState"), 1);
        QCOMPARE(Count(), 2);

        // Shown normal again, every document has the size its open routine gave it.
        for (QMdiSubWindow* w : DesktopRestorer::MdiChildren(d.Area)) {
            w->showNormal();
            QCOMPARE(w->size(), OpenSize);
        }
    }

    void modeChangedToNoneDuringRun() {
        const DesktopRestorer r(Program, false, MainItems);
        {
            Desktop d;
            BuildThree(d);
            QVERIFY(SaveDesktop(r, d.Main.get(), 2)); // an earlier run
        }
        {
            Desktop d;
            QStringList log;
            RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
            QCOMPARE(log.size(), 3);
            // Saving in mode None also wipes the three documents that the earlier run had stored.
            QVERIFY(SaveDesktop(r, d.Main.get(), 0)); // the user chose None
        }
        Desktop d;
        QStringList log;
        RestoreDesktop(r, d.Main.get(), 0, Opener(d, log));
        QVERIFY(log.isEmpty());
        QCOMPARE(d.Main->size(), QSize(770, 559));
    }

    // A document maximized when closing comes back maximized.
    void maximizedDocument() {
        const DesktopRestorer r(Program, false, MainItems);
        {
            Desktop d;
            WriteBytes(File("a.bmp"), "BM");
            WriteBytes(File("b.bmp"), "BM");
            // Added first, so a.bmp becomes the active window and is saved as Form0, with this one
            // as Form1.
            d.Add(File("b.bmp"))->setGeometry(30, 40, 250, 180);
            d.Add(File("a.bmp"))->showMaximized();
            QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        }
        QCOMPARE(IntKey("Form0_WindowState"), 3);
        QCOMPARE(IntKey("Form1_WindowState"), 2);
        Desktop d;
        QStringList log;
        RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
        const QList<QMdiSubWindow*> w = DesktopRestorer::MdiChildren(d.Area);
        QCOMPARE(w.size(), 2);
        QCOMPARE(w[0]->windowTitle(), File("a.bmp"));
        QVERIFY(w[0]->isMaximized());
        // A maximized document fills the area's viewport, so its geometry is compared with that
        // and not with saved numbers.
        QCOMPARE(w[0]->geometry(), d.Area->viewport()->rect());
        QVERIFY(!w[1]->isMaximized());
        QCOMPARE(w[1]->pos(), QPoint(30, 40));
        QCOMPARE(w[1]->size(), OpenSize);
    }

    // Two documents whose states differ: each gets back its own state and
    // place, and the saved one stays the active one. Maximizing or activating
    // one window in an MDI area changes the others, so the order of the steps
    // matters.
    void statesStayWithTheirWindows_data() {
        QTest::addColumn<int>("state0"); // Form0, the active one
        QTest::addColumn<int>("state1");
        QTest::newRow("normal, maximized") << 2 << 3;
        QTest::newRow("maximized, normal") << 3 << 2;
        QTest::newRow("minimized, maximized") << 1 << 3;
        QTest::newRow("maximized, minimized") << 3 << 1;
        QTest::newRow("normal, minimized") << 2 << 1;
        QTest::newRow("minimized, normal") << 1 << 2;
        QTest::newRow("both maximized") << 3 << 3;
    }
    void statesStayWithTheirWindows() {
        QFETCH(int, state0);
        QFETCH(int, state1);
        const int states[] = {state0, state1};
        // The two places lie well apart, so a position given to the wrong window shows up.
        const QPoint places[] = {{300, 200}, {40, 30}};
        const QString titles[] = {File("a.bmp"), File("b.bmp")};
        // The settings are written by hand, which allows pairs of states whatever an MDI area
        // would arrive at by itself. Count=1 is the number of the second and last document.
        QByteArray ini = "[Windows]\nCount=1\n[WindowsRestorer]\n";
        for (int i = 0; i < 2; ++i) {
            WriteBytes(titles[i], "BM");
            const QByteArray p = "Form" + QByteArray::number(i);
            ini += p + "_Title=" + titles[i].toUtf8() + "\n" + p +
                   "_Left=" + QByteArray::number(places[i].x()) + "\n" + p +
                   "_Top=" + QByteArray::number(places[i].y()) + "\n" + p +
                   "_WindowState=" + QByteArray::number(states[i]) + "\n";
        }
        WriteBytes(home->IniPath(), ini);

        Desktop d;
        QStringList log;
        const DesktopRestorer r(Program, false, MainItems);
        RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
        // Lets queued events run before the checks, so a state or activation that changes late is
        // caught as well.
        QCoreApplication::processEvents();
        QCOMPARE(log, QStringList({titles[1], titles[0]}));
        QCOMPARE(d.Titles(), QStringList({titles[0], titles[1]}));
        QCOMPARE(d.Area->activeSubWindow()->windowTitle(), titles[0]);
        const QList<QMdiSubWindow*> w = DesktopRestorer::MdiChildren(d.Area);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(StateOf(w[i]), states[i]);
            // The saved place of a maximized window cannot be seen, so its geometry is checked
            // against the viewport instead.
            if (states[i] == 3)
                QCOMPARE(w[i]->geometry(), d.Area->viewport()->rect());
            else
                QCOMPARE(w[i]->pos(), places[i]);
            if (states[i] == 2) QCOMPARE(w[i]->size(), OpenSize);
        }

        // The next close writes the same states again.
        QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        for (int i = 0; i < 2; ++i) {
            const QString p = "Form" + QString::number(i);
            QCOMPARE(Key(p + "_Title"), titles[i]);
            QCOMPARE(IntKey(p + "_WindowState"), states[i]);
            // The place is compared just for windows that are not maximized, as the others report
            // the viewport's corner.
            if (states[i] != 3) {
                QCOMPARE(IntKey(p + "_Left"), places[i].x());
                QCOMPARE(IntKey(p + "_Top"), places[i].y());
            }
        }
    }

    // A file that is gone, or that fails to open, takes no placement from the
    // others: every window that opened gets the one saved for its own file.
    void missingOrFailingFile_data() {
        QTest::addColumn<QString>("lost"); // b.bmp (Form1) is lost this way
        QTest::addColumn<int>("failure");
        QTest::newRow("file deleted") << "deleted" << int(Failure::None);
        QTest::newRow("open fails, window closed and deleted") << "fails" << int(Failure::CloseDeleting);
        QTest::newRow("open fails, window closed") << "fails" << int(Failure::CloseHiding);
        QTest::newRow("open fails, window deleted at once") << "fails" << int(Failure::Delete);
    }
    void missingOrFailingFile() {
        QFETCH(QString, lost);
        QFETCH(int, failure);
        const DesktopRestorer r(Program, false, MainItems);
        QList<Placement> saved;
        {
            Desktop d;
            BuildThree(d);
            saved = Placements(d);
            QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        }
        if (lost == "deleted") QVERIFY(QFile::remove(File("b.bmp")));

        Desktop d;
        QStringList log;
        // In the row with the deleted file, b.bmp is on the failing list too, but that has no
        // effect: the name does not reach the opener, as the log check shows.
        RestoreDesktop(r, d.Main.get(), 2, Opener(d, log, {File("b.bmp")}, Failure(failure)));
        if (lost == "deleted")
            QCOMPARE(log, QStringList({File("c.bmp"), File("a.bmp")}));
        else
            QCOMPARE(log, QStringList({File("c.bmp"), File("b.bmp"), File("a.bmp")}));

        const QList<Placement> now = Placements(d);
        // In the row that closes without deleting, the hidden window is still a child of the area,
        // yet it must not be counted.
        QCOMPARE(now.size(), 2);
        QCOMPARE(now[0].Title, File("a.bmp"));
        QCOMPARE(now[0].Pos, saved[0].Pos);
        QCOMPARE(now[0].State, 2);
        QCOMPARE(now[1].Title, File("c.bmp"));
        QCOMPARE(now[1].Pos, saved[2].Pos); // not Form1's place, not minimized
        QCOMPARE(now[1].State, 2);
        QCOMPARE(now[1].Size, OpenSize);

        // A window closed without being deleted is still a child of the area;
        // it stays closed and is not saved.
        QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        QCOMPARE(Key("Form0_Title"), File("a.bmp"));
        QCOMPARE(Key("Form1_Title"), File("c.bmp"));
        // The section is rewritten with two documents, so the third title of the earlier save has
        // to be gone.
        QCOMPARE(Key("Form2_Title"), QString("<none>"));
        QCOMPARE(Count(), 1);
    }

    // "NONAME" is a pasted image never saved: it comes back only when a file
    // of that name happens to exist in the current directory.
    void noname_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no such file") << false;
        QTest::newRow("file in the current directory") << true;
    }
    void noname() {
        QFETCH(bool, fileExists);
        const DesktopRestorer r(Program, false, MainItems);
        {
            Desktop d;
            WriteBytes(File("a.bmp"), "BM");
            d.Add(File("a.bmp"))->move(11, 12);
            // Added last and therefore active, so the unsaved image becomes Form0 and a.bmp
            // becomes Form1.
            d.Add("NONAME")->move(21, 22);
            QVERIFY(SaveDesktop(r, d.Main.get(), 2));
        }
        QCOMPARE(Key("Form0_Title"), QString("NONAME"));
        QCOMPARE(Key("Form1_Title"), File("a.bmp"));
        if (fileExists) WriteBytes(home->Root() + "/cwd/NONAME", "BM");

        Desktop d;
        QStringList log;
        RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
        if (!fileExists) {
            QCOMPARE(log, QStringList({File("a.bmp")}));
            QCOMPARE(Placements(d)[0].Pos, QPoint(11, 12));
            return;
        }
        // The name is handed to the opener as it was saved, without being made absolute, and the
        // file is found through the current directory.
        QCOMPARE(log, QStringList({File("a.bmp"), "NONAME"}));
        const QList<Placement> now = Placements(d);
        QCOMPARE(now[0].Title, QString("NONAME"));
        QCOMPARE(now[0].Pos, QPoint(21, 22));
        QCOMPARE(now[1].Pos, QPoint(11, 12));
    }

    // Titles that are empty or name a directory are skipped; a Count far above
    // the saved windows or below -1 is harmless.
    void reopenSkips() {
        // A directory with a bitmap's name exists on disk, so a check for existence alone would
        // let it through.
        QVERIFY(QDir().mkpath(home->Root() + "/files/dir.bmp"));
        WriteBytes(File("a.bmp"), "BM");
        // Form2 is missing altogether, so a gap in the numbers must not end the search. Count is
        // so large that looking up every number below it would take far too long for a test.
        WriteBytes(home->IniPath(),
                   ("[Windows]\nCount=2000000000\n[WindowsRestorer]\nForm0_Title=\nForm1_Title=" +
                    File("dir.bmp") + "\nForm3_Title=" + File("a.bmp") + "\n")
                       .toUtf8());
        const DesktopRestorer r(Program, false, MainItems);
        {
            Desktop d;
            QStringList log;
            RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
            QCOMPARE(log, QStringList({File("a.bmp")}));
        }
        // A valid title is present, but a Count below -1 means that no document is to be opened.
        WriteBytes(home->IniPath(),
                   ("[Windows]\nCount=-5\n[WindowsRestorer]\nForm0_Title=" + File("a.bmp") + "\n").toUtf8());
        Desktop d;
        QStringList log;
        RestoreDesktop(r, d.Main.get(), 2, Opener(d, log));
        QVERIFY(log.isEmpty());
    }

    void restoreWindowItems_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("startMaximized");
        QTest::addColumn<QRect>("expected"); // pos and size
        QTest::addColumn<bool>("maximized");
        const QByteArray all = "MainForm_Left=50\nMainForm_Top=60\nMainForm_Width=500\nMainForm_Height=400\n"
                               "MainForm_WindowState=2\n";
        const QRect start(118, 104, 770, 559);
        // wiDefault stands for the items given to the constructor, here size, location and state,
        // so all five keys take effect.
        QTest::newRow("default") << int(wiDefault) << all << false << QRect(50, 60, 500, 400) << false;
        QTest::newRow("location only") << int(wiLocation) << all << false << QRect(50, 60, 770, 559) << false;
        QTest::newRow("size only") << int(wiSize) << all << false << QRect(118, 104, 500, 400) << false;
        QTest::newRow("state only") << int(wiState) << QByteArray("MainForm_WindowState=3\n") << false
                                    << start << true;
        // The window starts maximized and ends normal: a missing state key is read as normal,
        // while missing bounds leave the present ones.
        QTest::newRow("missing keys: current bounds, normal")
            << int(wiDefault) << QByteArray() << true << start << false;
        // 7 is none of the known states, so the window stays maximized, unlike in the row without
        // a state key.
        QTest::newRow("unknown state keeps the state")
            << int(wiDefault) << QByteArray("MainForm_WindowState=7\n") << true << start << true;
        // "0x20" is read as hexadecimal and gives 32. "abc" is no number, so the top stays at 104.
        QTest::newRow("hex and junk values")
            << int(wiDefault) << QByteArray("MainForm_Left=0x20\nMainForm_Top=abc\n") << false
            << QRect(32, 104, 770, 559) << false;
    }
    void restoreWindowItems() {
        QFETCH(int, items);
        QFETCH(QByteArray, keys);
        QFETCH(bool, startMaximized);
        QFETCH(QRect, expected);
        QFETCH(bool, maximized);
        WriteBytes(home->IniPath(), "[WindowsRestorer]\n" + keys);
        Desktop d;
        d.Main->move(118, 104); // pos() is the frame's corner
        if (startMaximized) d.Main->setWindowState(Qt::WindowMaximized);
        const DesktopRestorer r(Program, false, MainItems);
        // The number -1 selects the keys that begin with "MainForm".
        r.RestoreWindow(d.Main.get(), WindowItems(items), -1);
        QCOMPARE(d.Main->isMaximized(), maximized);
        QCOMPARE(d.Main->pos(), expected.topLeft());
        QCOMPARE(d.Main->size(), expected.size());
    }

    // Only an MDI frame gets its size back: a document window keeps its own.
    void restoreDocumentKeepsSize() {
        WriteBytes(home->IniPath(),
                   "[WindowsRestorer]\nForm0_Left=7\nForm0_Top=8\nForm0_Width=90\nForm0_Height=80\n"
                   "Form0_WindowState=2\n");
        Desktop d;
        QMdiSubWindow* w = d.Add(File("a.bmp"));
        const DesktopRestorer r(Program, false, MainItems);
        // The settings hold no Count here. The windows already open are placed by their own
        // number, and the saved 90 by 80 is ignored.
        r.RestoreChildren(d.Main.get(), wiDefault);
        QCOMPARE(w->geometry(), QRect(QPoint(7, 8), OpenSize));
    }

    void notAnMdiFrame_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("plain widget") << "widget";
        QTest::newRow("main window without MDI area") << "main";
        QTest::newRow("document window") << "document";
    }
    void notAnMdiFrame() {
        QFETCH(QString, window);
        Desktop d;
        QWidget plain;
        QMainWindow main;
        main.setCentralWidget(new QWidget);
        // The document window does lie inside an MDI area but contains none, so it has to be
        // refused like the other two.
        QWidget* w = window == "widget" ? &plain
                     : window == "main" ? static_cast<QWidget*>(&main)
                                        : d.Add(File("a.bmp"));
        const DesktopRestorer r(Program, false, MainItems);
        // The constructor's message and this one are both fixed texts, compared in full, so the
        // wording must not change.
        const QString message = QStringLiteral("Keine MDI Kindfenster !!");
        const std::function<void()> calls[] = {
            [&] { r.SaveChildren(w); },
            [&] { r.RestoreChildren(w, wiDefault); },
            [&] { RestoreDesktop(r, w, 2, {}); },
        };
        // All three calls have to throw for the same window. The restore gets no opener, so the
        // check must come before any document is opened.
        for (const auto& call : calls) {
            try {
                call();
                QFAIL("no exception");
            } catch (const RestorerError& e) {
                QCOMPARE(e.Message(), message);
            }
        }
        // Without documents to restore the other modes need no MDI frame.
        RestoreDesktop(r, w, 1, {});
    }

    // The MDI area need not be the central widget.
    void nestedMdiArea() {
        QWidget frame;
        auto* layout = new QVBoxLayout(&frame);
        auto* area = new QMdiArea;
        layout->addWidget(area);
        auto* s = area->addSubWindow(new QWidget);
        s->setWindowTitle("doc");
        frame.show();
        const DesktopRestorer r(Program, false, MainItems);
        // The area sits in the layout of a plain widget, so it has to be found among the children
        // and not through QMainWindow.
        QCOMPARE(DesktopRestorer::MdiArea(&frame), area);
        QVERIFY(r.SaveChildren(&frame));
        QCOMPARE(Key("Form0_Title"), QString("doc"));
        QCOMPARE(Count(), 0);
    }

    void writeFailureIsReported() {
        // A plain file takes the place of the settings directory, so the directory cannot be made
        // and the write has to fail.
        WriteBytes(home->ConfigHome() + "/RadUzuzi", "not a directory");
        Desktop d;
        d.Add(File("a.bmp"));
        const DesktopRestorer r(Program, false, MainItems);
        QVERIFY(!SaveDesktop(r, d.Main.get(), 2));
        // A main window and a document were to be saved, yet one message is expected, not one for
        // each window.
        QCOMPARE(dialogs->Texts("error"), QStringList("Unable to write to " + home->IniPath()));
        QString error;
        // Called directly, SaveWindow hands the reason to its caller through the error argument.
        QVERIFY(!r.SaveWindow(d.Main.get(), -1, &error));
        QCOMPARE(error, "Unable to write to " + home->IniPath());
    }
};

// The tests show real widgets, so they need a QApplication and cannot use the main function
// without a GUI.
QTEST_MAIN(TestDesktopRestorer)
#include "test_desktop_restorer.moc"
