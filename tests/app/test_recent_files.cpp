// SPDX-License-Identifier: GPL-3.0-or-later

// File > Recent Files: the parser of the settings keys, the list's rules,
// and the list in the main window: read at start, written at every open and
// save, shown in the File menu with and without a document.

#include "app/main_window.h"
#include "app/recent_files.h"
#include "app/settings_file.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>
#include <optional>

namespace {

using Entries = std::vector<SettingsFile::Entry>;

// The items a menu shows now (those of a document window are hidden without one).
QList<QAction*> Visible(const QMenu* menu) {
    QList<QAction*> shown;
    for (QAction* a : menu->actions())
        if (a->isVisible()) shown << a;
    return shown;
}

QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : Visible(menu))
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

void ProcessEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(Entries)

class TestRecentFiles : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;

    // A main window as the program makes it, not shown yet.
    MainWindow& NewForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        return *form;
    }

    MainWindow& MakeForm() {
        NewForm().show();
        QCoreApplication::processEvents();
        return *form;
    }

    // A small picture file in the temporary home.
    QString Picture(const QString& name) const {
        const QString path = home->Root() + QLatin1Char('/') + name;
        [&] {
            QVERIFY(BmpFixture::Write(path, BmpFixture::Build(12, 8, [](int, int) { return uint8_t(4); })));
        }();
        return path;
    }

    // The list as the settings file holds it now.
    QStringList Stored() const { return RecentFiles::Parse(SettingsFile().ReadSection("RecentFiles")); }

    // Triggers the entry `index` of the Recent Files menu and lets it run.
    void Choose(int index) {
        Visible(form->RecentFilesMenu()).at(index)->trigger();
        ProcessEvents();
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }
    void cleanup() {
        form.reset();
        ProcessEvents();
        home.reset();
    }

    void parse_data() {
        QTest::addColumn<Entries>("section");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << Entries{} << QStringList{};
        QTest::newRow("by number, not by line")
            << Entries{{"File2", "/c.bmp"}, {"File0", "/a.bmp"}, {"File1", "/b.bmp"}}
            << QStringList{"/a.bmp", "/b.bmp", "/c.bmp"};
        QTest::newRow("all eight") << Entries{{"File0", "/0"}, {"File1", "/1"}, {"File2", "/2"},
                                              {"File3", "/3"}, {"File4", "/4"}, {"File5", "/5"},
                                              {"File6", "/6"}, {"File7", "/7"}}
                                   << QStringList{"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7"};
        QTest::newRow("gaps close") << Entries{{"File6", "/g.bmp"}, {"File1", "/b.bmp"}}
                                    << QStringList{"/b.bmp", "/g.bmp"};
        QTest::newRow("any case") << Entries{{"file1", "/b"}, {"FILE0", "/a"}} << QStringList{"/a", "/b"};
        QTest::newRow("first of a number wins")
            << Entries{{"File0", "/first"}, {"file0", "/second"}} << QStringList{"/first"};
        QTest::newRow("empty values") << Entries{{"File0", ""}, {"File1", "/b"}} << QStringList{"/b"};
        QTest::newRow("relative paths")
            << Entries{{"File0", "CAR.BMP"}, {"File1", "cars/b.bmp"}, {"File2", "/c"}} << QStringList{"/c"};
        QTest::newRow("repeats once, the newer place")
            << Entries{{"File0", "/cars/a.bmp"}, {"File1", "/cars/b.bmp"}, {"File2", "/cars/./a.bmp"}}
            << QStringList{"/cars/a.bmp", "/cars/b.bmp"};
        QTest::newRow("other keys") << Entries{{"File8", "/8"},  {"File", "/f"},    {"Filex", "/x"},
                                               {"File-1", "/m"}, {"File00", "/00"}, {"File10", "/10"},
                                               {"Files", "/s"},  {"Other", "/o"},   {"0", "/z"},
                                               {"XFile1", "/y"}, {"File3", "/ok"}}
                                    << QStringList{"/ok"};
        QTest::newRow("blanks, ampersands and other scripts")
            << Entries{{"File0", "/my cars/R&D.bmp"}, {"File1", "/home/jürgen/Wagen.BMP"}}
            << QStringList{"/my cars/R&D.bmp", "/home/jürgen/Wagen.BMP"};
    }
    void parse() {
        QFETCH(Entries, section);
        QFETCH(QStringList, files);
        QCOMPARE(RecentFiles::Parse(section), files);
    }

    // Read through the settings file's own rules: trimmed names and values,
    // the first of duplicate keys, other sections untouched.
    void readFromTheSettingsFile() {
        WriteBytes(SettingsFilePath(), "[Options]\r\nAutoSave=0\r\n[RecentFiles]\r\n  File1 =  /b.bmp  \r\n"
                                       "File0=/a.bmp\r\nfile0=/ignored.bmp\r\n[Paths]\r\nWorkDir=/w/\r\n");
        RecentFiles recent;
        recent.Read(SettingsFile());
        QCOMPARE(recent.Files(), QStringList({"/a.bmp", "/b.bmp"}));
    }

    void addAndRemove() {
        RecentFiles recent;
        QVERIFY(recent.Add("/a.bmp"));
        QVERIFY(recent.Add("/b.bmp"));
        QVERIFY(!recent.Add("/b.bmp")); // already the newest
        QVERIFY(recent.Add("/x/../a.bmp"));
        QCOMPARE(recent.Files(), QStringList({"/a.bmp", "/b.bmp"}));
        for (int i = 0; i < 8; ++i)
            QVERIFY(recent.Add(QStringLiteral("/%1.bmp").arg(i)));
        QCOMPARE(recent.Files().size(), RecentFiles::MaxCount);
        QCOMPARE(recent.Files().first(), QStringLiteral("/7.bmp"));
        QVERIFY(!recent.Files().contains("/a.bmp")); // the oldest went
        QVERIFY(!recent.Files().contains("/b.bmp"));
        QVERIFY(recent.Remove("/3.bmp"));
        QVERIFY(!recent.Remove("/3.bmp"));
        QCOMPARE(recent.Files().size(), 7);
        // A path the settings file could not give back whole is not listed.
        QVERIFY(!recent.Add(QLatin1Char('/') + QString(SettingsFile::MaxTextLength, QLatin1Char('x'))));
        QCOMPARE(recent.Files().size(), 7);
    }

    void menuText_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("newest") << 0 << "/cars/a.bmp"
                                << "&1 /cars/a.bmp";
        QTest::newRow("oldest") << 7 << "/b.bmp"
                                << "&8 /b.bmp";
        QTest::newRow("ampersand shown") << 2 << "/R&D/c.bmp"
                                         << "&3 /R&&D/c.bmp";
    }
    void menuText() {
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QCOMPARE(RecentFiles::MenuText(index, path), text);
    }

    // The section is replaced whole, the rest of the file stays as it was;
    // what is written reads back as the same list.
    void writeReplacesTheSection() {
        const QByteArray before = "; mine\n[Options]\nAutoSave=1\n";
        WriteBytes(SettingsFilePath(),
                   before + "[RecentFiles]\nFile0=/old0\nFile5=/old5\nFile7=/old7\n[Paths]\nWorkDir=/w/\n");
        RecentFiles recent;
        recent.Add("/b.bmp");
        recent.Add("/a.bmp");
        {
            SettingsFile ini;
            recent.Write(ini);
            QVERIFY(ini.UpdateFile());
        }
        const QByteArray after = ReadBytes(SettingsFilePath());
        QVERIFY2(after.startsWith(before + "[Paths]\nWorkDir=/w/\n"), after.constData());
        QVERIFY(!after.contains("old"));
        QCOMPARE(Stored(), QStringList({"/a.bmp", "/b.bmp"}));
        QCOMPARE(SettingsFile().ReadString("RecentFiles", "File0", {}), QStringLiteral("/a.bmp"));
        QCOMPARE(SettingsFile().ReadString("RecentFiles", "File1", {}), QStringLiteral("/b.bmp"));
    }

    // The main File menu: "Recent Files" after "&Open", filled at start from
    // the settings file; without entries it is disabled.
    void mainMenuFromTheSettings() {
        WriteBytes(SettingsFilePath(), "[RecentFiles]\nFile0=/cars/a.bmp\nFile1=/cars/R&D.bmp\n");
        MainWindow& f = MakeForm();
        QCOMPARE(Texts(f.Menu(QStringLiteral("fileMenu"))),
                 QStringList({"&Open", "Recent Files", "Import Picture...", "-", "&Exit"}));
        QCOMPARE(Visible(f.Menu(QStringLiteral("fileMenu"))).at(1), f.RecentFilesMenu()->menuAction());
        QCOMPARE(f.RecentFilesMenu()->title(), QStringLiteral("Recent Files"));
        QCOMPARE(Texts(f.RecentFilesMenu()), QStringList({"&1 /cars/a.bmp", "&2 /cars/R&&D.bmp"}));
        QVERIFY(f.RecentFilesMenu()->menuAction()->isEnabled());
        form.reset();

        home.emplace();
        QVERIFY(home->isValid());
        MainWindow& empty = MakeForm();
        QVERIFY(Texts(empty.RecentFilesMenu()).isEmpty());
        QVERIFY(!empty.RecentFilesMenu()->menuAction()->isEnabled());
    }

    // Opened with File > Open, from the command line and saved under a new
    // name: each goes to the front of the list and into the settings file
    // at once; the ninth pushes the oldest out.
    void opensAndSavesAreRecorded() {
        const QString a = Picture("A.BMP"), b = Picture("B.BMP"), c = Picture("C.BMP");
        MainWindow& f = MakeForm();
        dialogs->FileAnswers.push_back({true, a});
        f.Trigger(CommandId::Open);
        QCOMPARE(Stored(), QStringList({a}));
        QCOMPARE(SettingsFile().ReadString("Paths", "WorkDir", {}), home->Root() + QLatin1Char('/'));

        f.OpenFiles({b, c});
        QCOMPARE(Stored(), QStringList({c, b, a}));
        QCOMPARE(f.Recent().Files(), QStringList({c, b, a}));

        const QString saved = home->Root() + QStringLiteral("/SAVED.BMP");
        dialogs->FileAnswers.push_back({true, saved});
        f.Trigger(CommandId::SaveAs);
        QVERIFY(QFile::exists(saved));
        QCOMPARE(Stored(), QStringList({saved, c, b, a}));
        // Saving the file that is the newest already changes nothing.
        f.Trigger(CommandId::Save);
        QCOMPARE(Stored(), QStringList({saved, c, b, a}));

        QStringList more;
        for (int i = 0; i < 5; ++i)
            more << Picture(QStringLiteral("M%1.BMP").arg(i));
        f.OpenFiles(more);
        QCOMPARE(Stored().size(), RecentFiles::MaxCount);
        QCOMPARE(Stored().first(), more.last());
        QVERIFY(!Stored().contains(a));
        QCOMPARE(Texts(f.RecentFilesMenu()).first(), RecentFiles::MenuText(0, more.last()));
    }

    // Files named on the command line are listed at once; the settings file
    // gets them when the window's first picture is out, or at the latest when
    // the window closes.
    void startFilesAreStoredAfterTheFirstPicture() {
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        NewForm().SetStartFiles({a, b});
        form->show();
        QCOMPARE(form->DocumentCount(), 2);
        QCOMPARE(form->Recent().Files(), QStringList({b, a}));
        QVERIFY(Stored().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_COMPARE(Stored(), QStringList({b, a}));
        form.reset();

        // Closed before any event ran.
        home.emplace();
        QVERIFY(home->isValid());
        const QString c = Picture("C.BMP");
        NewForm().SetStartFiles({c});
        form->show();
        QVERIFY(Stored().isEmpty());
        QVERIFY(form->close());
        QCOMPARE(Stored(), QStringList({c}));
    }

    // A file that does not open is not recorded; the restore of the desktop
    // records nothing either.
    void failuresAndTheRestoreAreNotRecorded() {
        const QString a = Picture("A.BMP");
        WriteBytes(SettingsFilePath(),
                   "[Options]\nAutoSave=2\n[Windows]\nCount=0\n[WindowsRestorer]\nForm0_Title=" + a.toUtf8() +
                       "\n");
        MainWindow& f = MakeForm();
        QCOMPARE(f.DocumentCount(), 1);
        QVERIFY(f.Recent().Files().isEmpty());
        f.OpenFiles({home->Root() + "/MISSING.BMP"});
        ProcessEvents();
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(f.Recent().Files().isEmpty());
        QVERIFY(Stored().isEmpty());
    }

    // Choosing an entry opens it as File > Open does and makes it the
    // newest; a file that is gone shows the open routine's message and leaves
    // the list and the settings file.
    void choosingAnEntry() {
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        const QString gone = home->Root() + QStringLiteral("/GONE.BMP");
        WriteBytes(SettingsFilePath(), "[RecentFiles]\nFile0=" + a.toUtf8() + "\nFile1=" + gone.toUtf8() +
                                           "\nFile2=" + b.toUtf8() + "\n");
        MainWindow& f = MakeForm();
        Choose(2);
        QCOMPARE(f.DocumentCount(), 1);
        QCOMPARE(f.ActiveDocument()->windowTitle(), b);
        QCOMPARE(Stored(), QStringList({b, a, gone}));

        Choose(2);
        QCOMPARE(dialogs->Texts("error"), QStringList({FormatFileMessage(MsgNotFound, gone)}));
        QCOMPARE(f.DocumentCount(), 1);
        QCOMPARE(f.Recent().Files(), QStringList({b, a}));
        QCOMPARE(Stored(), QStringList({b, a}));
        QCOMPARE(Texts(f.RecentFilesMenu()),
                 QStringList({RecentFiles::MenuText(0, b), RecentFiles::MenuText(1, a)}));
    }

    // While a document is active the File menu shows its items too: the
    // Recent Files submenu stays after "&Open", and opens from there.
    void documentFileMenuHasTheList() {
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        WriteBytes(SettingsFilePath(), "[RecentFiles]\nFile0=" + b.toUtf8() + "\n");
        MainWindow& f = MakeForm();
        f.OpenFiles({a});
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d);
        QMenu* file = f.Menu(QStringLiteral("fileMenu"));
        QCOMPARE(f.menuBar()->actions().first(), file->menuAction());
        const QList<QAction*> items = Visible(file);
        QCOMPARE(items.at(1), f.RecentFilesMenu()->menuAction());
        QCOMPARE(items.at(0), f.Commands().Action(CommandId::Open));
        QCOMPARE(items.at(2), f.Commands().Action(CommandId::Save));
        QCOMPARE(Texts(f.RecentFilesMenu()),
                 QStringList({RecentFiles::MenuText(0, a), RecentFiles::MenuText(1, b)}));
        Choose(1);
        QCOMPARE(f.DocumentCount(), 2);
        QCOMPARE(f.ActiveDocument()->windowTitle(), b);
        // The list goes on with the windows: closing them all leaves it whole.
        f.Trigger(CommandId::CloseAll);
        ProcessEvents();
        QCOMPARE(f.DocumentCount(), 0);
        QCOMPARE(Texts(f.RecentFilesMenu()),
                 QStringList({RecentFiles::MenuText(0, b), RecentFiles::MenuText(1, a)}));
        QCOMPARE(Visible(f.Menu(QStringLiteral("fileMenu"))).at(1), f.RecentFilesMenu()->menuAction());
    }

    // A settings file that cannot be written: each open or save shows the
    // settings file's message once (File > Open writes its directory and the
    // list together), and the menu keeps the list all the same.
    void failedWriteShowsItsMessage() {
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        WriteBytes(home->ConfigHome() + QStringLiteral("/RadUzuzi"), "not a directory");
        MainWindow& f = MakeForm();
        const QString message = "Unable to write to " + SettingsFilePath();
        f.OpenFiles({a});
        QCOMPARE(dialogs->Texts("error"), QStringList({message}));
        dialogs->FileAnswers.push_back({true, b});
        f.Trigger(CommandId::Open);
        QCOMPARE(dialogs->Texts("error"), QStringList({message, message}));
        QCOMPARE(Texts(f.RecentFilesMenu()),
                 QStringList({RecentFiles::MenuText(0, b), RecentFiles::MenuText(1, a)}));
        f.ActiveDocument()->Document().TakeSnapshot();
        f.Trigger(CommandId::Save);                          // b is the newest already: nothing to write
        QVERIFY(!f.ActiveDocument()->Document().Modified()); // the save ran
        QCOMPARE(dialogs->Texts("error").size(), 2);
    }
};

QTEST_MAIN(TestRecentFiles)
#include "test_recent_files.moc"
