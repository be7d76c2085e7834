// SPDX-License-Identifier: GPL-3.0-or-later

// Opening files from outside (the command line, drops, Recent Files, the open
// dialog, the restore) through the main window's batches: a file that is open
// already only becomes active, many files open in turns with a progress
// dialog and Cancel, the failures of a batch come in one message after the
// main window is on the screen, pictures of other formats are imported, and
// the open dialog follows the folder of a file opened from outside.

#include "app/main_window.h"
#include "app/settings_file.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QProgressDialog>
#include <QTest>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

void ProcessEvents() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestOpenFiles : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;

    MainWindow& NewForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        return *form;
    }
    MainWindow& MakeForm() {
        NewForm().show();
        ProcessEvents();
        return *form;
    }

    // A small picture file in the temporary home.
    QString Picture(const QString& name, int width = 12) const {
        const QString path = home->Root() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        [&] {
            QVERIFY(BmpFixture::Write(
                path, BmpFixture::Build(width, 8, [](int x, int) { return uint8_t(4 + x); })));
        }();
        return path;
    }

    void WaitForBatch(MainWindow& f) {
        for (int i = 0; i < 2000 && f.OpeningFiles(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ProcessEvents();
    }

    static QStringList Titles(MainWindow& f) {
        QStringList titles;
        for (DocumentWindow* d : f.DocumentWindows())
            titles << d->Document().FileName();
        return titles;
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

    // A file that is open already is not opened again, however it comes and
    // however it is named: its window becomes active.
    void openFileBecomesActive_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("command line") << int(OpenedFrom::CommandLine) << false;
        QTest::newRow("drop") << int(OpenedFrom::Drop) << false;
        QTest::newRow("recent files") << int(OpenedFrom::RecentFiles) << false;
        QTest::newRow("open dialog") << int(OpenedFrom::Dialog) << false;
        QTest::newRow("drop of a link to it") << int(OpenedFrom::Drop) << true;
    }
    void openFileBecomesActive() {
        QFETCH(int, from);
        QFETCH(bool, throughLink);
        const QString a = Picture("A.BMP"), b = Picture("B.BMP");
        QString again = a;
        if (throughLink) {
            again = home->Root() + QStringLiteral("/sub/../LINK.BMP");
            QVERIFY(QFile::link(a, home->Root() + QStringLiteral("/LINK.BMP")));
            QDir(home->Root()).mkdir(QStringLiteral("sub"));
        }
        MainWindow& f = MakeForm();
        f.OpenFiles({a, b}, OpenedFrom::CommandLine);
        QCOMPARE(f.ActiveDocument()->Document().FileName(), b);
        DocumentWindow* first = f.DocumentWindows().last();
        if (OpenedFrom(from) == OpenedFrom::Dialog) {
            dialogs->FileAnswers.push_back({true, again});
            f.Trigger(CommandId::Open);
        } else {
            f.OpenFiles({again, again}, OpenedFrom(from));
        }
        WaitForBatch(f);
        QCOMPARE(f.DocumentCount(), 2);
        QCOMPARE(f.ActiveDocument(), first);
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // The saved desktop names G1.BMP, and so does the command line: G1 opens
    // once, start after start, and the saved desktop does not grow.
    void restoredFileIsNotOpenedAgain() {
        const QString g1 = Picture("G1.BMP");
        WriteBytes(SettingsFilePath(), "[Options]\nAutoSave=2\n");
        for (int start = 0; start < 4; ++start) {
            MainWindow& f = NewForm();
            f.SetStartFiles({g1});
            f.show();
            ProcessEvents();
            WaitForBatch(f);
            QCOMPARE(f.DocumentCount(), 1);
            QVERIFY(f.close());
            ProcessEvents();
            const SettingsFile ini;
            QCOMPARE(ini.ReadString("WindowsRestorer", "Form0_Title", {}), g1);
            QCOMPARE(ini.ReadString("WindowsRestorer", "Form1_Title", "<none>"), QStringLiteral("<none>"));
            form.reset();
            ProcessEvents();
        }
    }

    // Many files: the first ones open at once, the rest in later turns of
    // the event loop with a progress dialog, and what failed is one message
    // that names the first files and counts the others.
    void manyFilesOpenInTurns() {
        // More than one turn opens, however fast the machine.
        constexpr int count = 150;
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << Picture(QStringLiteral("many/F%1.BMP").arg(i));
        QStringList missing;
        for (int i = 0; i < 20; ++i)
            missing << home->Root() + QStringLiteral("/gone/M%1.BMP").arg(i);
        MainWindow& f = MakeForm();
        f.OpenFiles(files + missing, OpenedFrom::Drop);
        QVERIFY(f.OpeningFiles());
        QVERIFY(f.DocumentCount() < count);
        QVERIFY(f.findChild<QProgressDialog*>());
        WaitForBatch(f);
        QVERIFY(!f.OpeningFiles());
        QCOMPARE(f.DocumentCount(), count);
        const QStringList errors = dialogs->Texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("20 files could not be opened:")),
                 qPrintable(errors[0]));
        QVERIFY(errors[0].contains(FormatFileMessage(MsgNotFound, missing.first())));
        QVERIFY(errors[0].contains(QStringLiteral("... and 5 more.")));
        QVERIFY(!errors[0].contains(missing.last()));
        QCOMPARE(f.ActiveDocument()->Document().FileName(), files.last());
    }

    // A batch opens its windows without activating each one; at its end the
    // windows stand where, and stack as, they would had each been opened
    // and activated in turn, the last file's window is the active one, and
    // the main window follows it: its size panel, the window list and its
    // checkmark.
    void batchEndsWithTheLastWindowActive_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("lastOpenBefore");
        QTest::addColumn<bool>("maximizedBefore");
        QTest::newRow("3 files, at once") << 3 << false << false;
        QTest::newRow("100 files, in turns") << 100 << false << false;
        QTest::newRow("100 files, the last one open before") << 100 << true << false;
        QTest::newRow("100 files over a maximized window") << 100 << false << true;
    }
    void batchEndsWithTheLastWindowActive() {
        QFETCH(int, count);
        QFETCH(bool, lastOpenBefore);
        QFETCH(bool, maximizedBefore);
        // The last picture has a size of its own, so that the size panel
        // shows whose it is.
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << Picture(QStringLiteral("batch/F%1.BMP").arg(i), i == count - 1 ? 20 : 12);
        const QString before = Picture("BEFORE.BMP");
        QStringList creation = files;
        if (lastOpenBefore)
            creation = QStringList{files.last()} + files.mid(0, count - 1);
        else
            creation.prepend(before);

        // Where each window stands when every one is opened and activated
        // by itself.
        std::vector<QRect> places;
        std::vector<bool> maximized;
        {
            MainWindow& f = MakeForm();
            QCOMPARE(f.DocumentCount(), 0);
            for (const QString& file : creation) {
                DocumentWindow* d = f.NewDocumentWindow();
                QCOMPARE(d->LoadImageFile(file), 0);
                if (maximizedBefore && file == creation.first()) d->showMaximized();
            }
            QList<QMdiSubWindow*> windows = f.findChild<QMdiArea*>()->subWindowList(QMdiArea::CreationOrder);
            for (QMdiSubWindow* w : windows) {
                places.push_back(w->geometry());
                maximized.push_back(w->isMaximized());
            }
            form.reset();
            ProcessEvents();
        }

        MainWindow& f = MakeForm();
        QCOMPARE(f.DocumentCount(), 0);
        f.OpenFiles({creation.first()}, OpenedFrom::Drop);
        WaitForBatch(f);
        if (maximizedBefore) f.ActiveDocument()->showMaximized();
        f.OpenFiles(files, OpenedFrom::Drop);
        QCOMPARE(f.OpeningFiles(), count > 5);
        WaitForBatch(f);
        QVERIFY(!f.OpeningFiles());
        QVERIFY(f.isVisible());

        QMdiArea* area = f.findChild<QMdiArea*>();
        const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(int(windows.size()), creation.size());
        for (int i = 0; i < windows.size(); ++i) {
            auto* d = qobject_cast<DocumentWindow*>(windows[i]);
            QVERIFY(d);
            QCOMPARE(d->Document().FileName(), creation[i]);
            QVERIFY(d->windowTitle().contains(QFileInfo(creation[i]).fileName()));
            QVERIFY(d->isVisible());
            QVERIFY(d->isEnabled());
            QCOMPARE(d->geometry(), places[i]);
            QCOMPARE(d->isMaximized(), maximized[i]);
        }
        DocumentWindow* last = qobject_cast<DocumentWindow*>(windows[lastOpenBefore ? 0 : count]);
        QCOMPARE(last->Document().FileName(), files.last());
        QCOMPARE(area->activeSubWindow(), last);
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), last);
        QCOMPARE(f.ActiveDocument(), last);
        for (DocumentWindow* d : f.DocumentWindows())
            QCOMPARE(d->IsActive(), d == last);
        QCOMPARE(f.PanelText(StatusPanel::Size), QStringLiteral("Image : 20 x 8 100%"));

        // Most recently active first: the last file, then the others from
        // the newest back.
        QStringList history{files.last()};
        for (auto it = creation.crbegin(); it != creation.crend(); ++it)
            if (*it != files.last()) history << *it;
        QCOMPARE(Titles(f), history);

        const QList<QAction*> list = f.WindowListActions();
        QCOMPARE(int(list.size()), creation.size());
        for (int i = 0; i < list.size(); ++i) {
            QVERIFY2(list[i]->text().contains(QFileInfo(creation[i]).fileName()),
                     qPrintable(list[i]->text()));
            QCOMPARE(list[i]->isChecked(), windows[i] == last);
        }
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // Cancel in the progress dialog: the files open so far stay open, the
    // rest is not opened, and the program goes on as before.
    void cancelStopsTheBatch() {
        QStringList files;
        for (int i = 0; i < 60; ++i)
            files << Picture(QStringLiteral("many/F%1.BMP").arg(i));
        MainWindow& f = MakeForm();
        f.OpenFiles(files, OpenedFrom::Drop);
        QProgressDialog* progress = f.findChild<QProgressDialog*>();
        QVERIFY(progress);
        progress->cancel();
        WaitForBatch(f);
        const int opened = f.DocumentCount();
        QVERIFY(opened > 0 && opened < 60);
        QVERIFY(dialogs->Texts("error").isEmpty());
        f.OpenFiles({files.last()}, OpenedFrom::Drop);
        QCOMPARE(f.DocumentCount(), opened + 1);
    }

    // Files named on the command line that do not open are reported once the
    // main window is on the screen, not before it, in one message.
    void startFailuresWaitForTheWindow() {
        const QString dir = home->Root() + QStringLiteral("/adir");
        QVERIFY(QDir().mkpath(dir));
        MainWindow& f = NewForm();
        f.SetStartFiles({home->Root() + QStringLiteral("/missing.bmp"), dir});
        f.show();
        QVERIFY(dialogs->Texts("error").isEmpty());
        for (int i = 0; i < 100 && dialogs->Texts("error").isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error")[0].startsWith(QStringLiteral("2 files could not be opened:")));
    }

    // A PNG or a true-colour BMP from outside goes through the import after
    // one question for all of them: new unnamed pictures in game colours,
    // and no empty window. Declined, nothing opens and nothing is reported.
    void otherFormatsAreImported_data() {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("nearest") << std::optional<bool>(false);
        QTest::newRow("diffused") << std::optional<bool>(true);
        QTest::newRow("declined") << std::optional<bool>();
    }
    void otherFormatsAreImported() {
        QFETCH(std::optional<bool>, answer);
        QImage logo(20, 10, QImage::Format_RGB32);
        logo.fill(qRgb(200, 30, 30));
        const QString png = home->Root() + QStringLiteral("/logo.png");
        const QString bmp24 = home->Root() + QStringLiteral("/true.bmp");
        QVERIFY(logo.save(png));
        QVERIFY(logo.save(bmp24, "BMP"));
        const QString car = Picture("A.BMP");
        MainWindow& f = MakeForm();
        dialogs->ImportOtherAnswers.push_back(answer);
        f.OpenFiles({png, car, bmp24}, OpenedFrom::Drop);
        WaitForBatch(f);
        QCOMPARE(dialogs->LastImportOthers, QStringList({png, bmp24}));
        QVERIFY(dialogs->Texts("error").isEmpty());
        const QList<DocumentWindow*> documents = f.DocumentWindows();
        QCOMPARE(documents.size(), answer ? 3 : 1);
        for (DocumentWindow* d : documents) {
            QVERIFY(d->Document().HasImage());
            if (d->Document().FileName() == car) continue;
            QVERIFY(d->Document().IsUnnamed());
            QCOMPARE(d->Document().Size(), QSize(20, 10));
        }
    }

    // A file opened from outside makes its folder the open dialog's.
    void openedFileSetsTheDialogFolder_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("follows");
        QTest::newRow("command line") << int(OpenedFrom::CommandLine) << true;
        QTest::newRow("drop") << int(OpenedFrom::Drop) << true;
        QTest::newRow("recent files") << int(OpenedFrom::RecentFiles) << true;
        QTest::newRow("restore") << int(OpenedFrom::Restore) << false;
    }
    void openedFileSetsTheDialogFolder() {
        QFETCH(int, from);
        QFETCH(bool, follows);
        const QString a = Picture("cars/A.BMP");
        const QString folder = home->Root() + QStringLiteral("/cars/");
        MainWindow& f = MakeForm();
        const QString before = f.State().WorkDir;
        f.OpenFiles({a}, OpenedFrom(from));
        WaitForBatch(f);
        QCOMPARE(f.DocumentCount(), 1);
        QCOMPARE(f.State().WorkDir, follows ? folder : before);
        QCOMPARE(SettingsFile().ReadString("Paths", "WorkDir", "<none>"),
                 follows ? folder : QStringLiteral("<none>"));
        dialogs->FileAnswers.push_back({false, {}});
        f.Trigger(CommandId::Open);
        QCOMPARE(dialogs->Log.back().Directory, follows ? folder : before);
    }

    // A FIFO among the files neither blocks the program nor is taken for a
    // picture of another format.
    void fifoIsRefused() {
        const QString fifo = home->Root() + QStringLiteral("/pipe.bmp");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        MainWindow& f = MakeForm();
        f.OpenFiles({fifo}, OpenedFrom::Drop);
        WaitForBatch(f);
        QCOMPARE(f.DocumentCount(), 0);
        QCOMPARE(dialogs->Texts("error"), QStringList({FormatFileMessage(MsgNotBitmap, fifo)}));
        QVERIFY(dialogs->Texts("import others").isEmpty());
    }
};

QTEST_MAIN(TestOpenFiles)
#include "test_open_files.moc"
