// SPDX-License-Identifier: GPL-3.0-or-later

// Crash recovery in the main window, offscreen: every finished edit of a
// changed document is on disk as its record (nothing more is written when
// the program stops); the next start offers the records of a program that
// is gone and brings each chosen document back in a window of its own as it
// was (pixels, name, car state, orientation, undo and redo, place, zoom),
// changed, so that Save writes what a save before the stop would have
// written. A save, or a close with "No", removes the record; the clean exit
// removes the folder; Later keeps the records, Discard deletes them; a
// running program's records are not offered; an unreadable record is
// offered for discarding only; a failed write is said once in the hint.

#include "app/document_recovery.h"
#include "app/main_window.h"
#include "app/session_logout.h"
#include "app/settings_file.h"
#include "document/document_window.h"
#include "document/model/recovery_folder.h"
#include "document/model/recovery_record_format.h"
#include "document/model/recovery_writer.h"
#include "edit/clipboard_image.h"
#include "image/car_image.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/file_faults.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <optional>

namespace {

QImage Pattern(int width, int height, int seed) {
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5 + seed) % 180);
    return p;
}

using RecoverAction = Dialogs::RecoverChoice::Action;

Dialogs::RecoverChoice Answer(RecoverAction what, std::vector<bool> chosen = {}) {
    Dialogs::RecoverChoice c;
    c.What = what;
    c.Chosen = std::move(chosen);
    return c;
}

// A session manager's request that lets nobody be asked.
class SilentRequest final : public SessionLogout::Request {
public:
    bool AllowsInteraction() override { return false; }
    void Release() override {}
    void Cancel() override {}
    QStringList RestartCommand() const override { return {}; }
    void SetRestartCommand(const QStringList&) override {}
    void SetRestartHint(QSessionManager::RestartHint) override {}
};

// What a document showed before the program stopped.
struct Kept {
    QImage Picture;
    QString FileName;
    bool Unnamed = false;
    bool Car = false;
    int16_t Orientation = 0;
    int UndoCount = 0, RedoCount = 0;
    QImage BeforeLastEdit; // what Undo brings back
    QImage Redone;         // what Redo then brings
    QPoint Place;
    int Zoom = 0;
};

} // namespace

class TestDocumentRecovery : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
    int programEnds = 0;
    int endStatus = -1;

    QString Path(const QString& name) const { return home->Root() + QLatin1Char('/') + name; }
    QString Base() const { return RecoveryFolder::BaseDirectory(); }

    MainWindow& Start() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->SetProgramEnd([this](int status) {
            ++programEnds;
            endStatus = status;
        });
        form->resize(900, 700);
        form->show();
        // The offer of found records waits for the loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *form;
    }

    // The program stops as after a kill: what the edits wrote stays, nothing more is written.
    void Crash() {
        form->Recovery().Writer().Flush();
        form->Recovery().KeepRecords();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DocumentWindow* OpenFile(MainWindow& f, const QString& path, const QByteArray& bytes) {
        if (!BmpFixture::Write(path, bytes)) return nullptr;
        DocumentWindow* d = f.NewDocumentWindow();
        return d->OpenImageFile(path) ? d : nullptr;
    }

    // Every record file below the base folder.
    QStringList Records() const {
        QStringList found;
        for (const QString& program : QDir(Base()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& r :
                 QDir(Base() + QLatin1Char('/') + program).entryList({"*.record"}, QDir::Files))
                found << program + QLatin1Char('/') + r;
        return found;
    }

    QString RecordOf(MainWindow& f, DocumentWindow* d) {
        f.Recovery().Writer().Flush();
        const std::optional<uint64_t> id = f.Recovery().RecordId(d);
        return id ? f.Recovery().Writer().RecordPath(*id) : QString();
    }

    DocumentWindow* Recovered(MainWindow& f, const QString& caption) {
        for (DocumentWindow* d : f.DocumentWindows())
            if (d->windowTitle().contains(caption)) return d;
        return nullptr;
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
        programEnds = 0;
        endStatus = -1;
        QGuiApplication::clipboard()->clear();
    }

    void cleanup() {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        home.reset();
    }

    void recoveredWindowIsTheDocumentAsItWas_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("car") << QStringLiteral("car");
        QTest::newRow("car turned to orientation 1") << QStringLiteral("turned car");
        QTest::newRow("unnamed picture") << QStringLiteral("unnamed");
    }
    void recoveredWindowIsTheDocumentAsItWas() {
        QFETCH(QString, kind);
        const QString file = Path(QStringLiteral("CAR.BMP")), copy = Path(QStringLiteral("COPY.BMP"));
        const QByteArray original = CarFiles::Layout{}.Bytes(CarFiles::Fresh(0));
        Kept kept;
        {
            MainWindow& f = Start();
            // The same edits in two documents: one is saved before the stop,
            // and its file is what the recovered one must write.
            DocumentWindow* docs[2] = {};
            for (int i = 0; i < 2; ++i) {
                if (kind == QLatin1String("unnamed")) {
                    QGuiApplication::clipboard()->setMimeData(PieceMimeData(Pattern(90, 60, 3)).release());
                    f.PasteAsNewImage();
                    docs[i] = f.ActiveDocument();
                } else {
                    docs[i] = OpenFile(f, i == 0 ? file : copy, original);
                }
                QVERIFY(docs[i]);
                ImageDocument& doc = docs[i]->Document();
                const QPoint free = doc.MaskOn() ? CarFiles::FreePixel(0) : QPoint(10, 10);
                doc.PenDot(free, 3, 40);
                if (kind == QLatin1String("turned car")) docs[i]->ApplyTransform(Transform::Rotate);
                doc.PenDot(QPoint(free.y(), free.x()), 2, 60);
                doc.PenDot(QPoint(free.y() + 4, free.x()), 2, 70);
                docs[i]->Undo();
                docs[i]->ZoomTo(4);
                docs[i]->move(30 + 40 * i, 20);
            }
            DocumentWindow* d = docs[0];
            const ImageDocument& doc = d->Document();
            kept = {doc.Picture(),
                    doc.FileName(),
                    doc.IsUnnamed(),
                    doc.MaskOn(),
                    doc.Orientation(),
                    doc.UndoCount(),
                    doc.RedoCount(),
                    doc.UndoStates().Slot(doc.UndoCount() - 1).Bitmap,
                    doc.UndoStates().RedoSlot(0).Bitmap,
                    d->pos(),
                    d->ZoomFactor()};
            QCOMPARE(kept.Orientation, int16_t(kind == QLatin1String("turned car") ? 1 : 0));
            QCOMPARE(kept.Car, kind != QLatin1String("unnamed"));
            // The window's move came after the last edit: the record catches up a little later.
            QTRY_VERIFY_WITH_TIMEOUT(RecoveryRecordFormat::ReadFile(RecordOf(f, d))
                                             .Record.value_or(RecoveryRecord{})
                                             .Window.Geometry.topLeft() == kept.Place,
                                     5000);
            if (kept.Unnamed) dialogs->FileAnswers.push_back({true, copy});
            docs[1]->Save();
            QVERIFY(!docs[1]->Document().Modified());
            Crash();
        }
        QCOMPARE(Records().size(), 1);

        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Recover));
        MainWindow& f = Start();
        QCOMPARE(dialogs->Texts(QStringLiteral("recover")),
                 QStringList{kept.Unnamed ? UnnamedDocumentName : kept.FileName});
        QVERIFY(!dialogs->LastRecoverItems.at(0).FileChanged);
        QVERIFY(dialogs->LastRecoverItems.at(0).LastEdit.isValid());
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d);
        QCOMPARE(f.DocumentCount(), 1);
        const ImageDocument& doc = d->Document();
        QImage expected = kept.Picture;
        // A save writes the reference column, and so does the record.
        if (kept.Car && kept.Orientation == 0) StampReferenceColumn(expected);
        COMPARE_PICTURES(doc.Picture(), expected);
        QCOMPARE(doc.FileName(), kept.FileName);
        QCOMPARE(doc.IsUnnamed(), kept.Unnamed);
        QCOMPARE(doc.MaskOn(), kept.Car);
        QCOMPARE(doc.Orientation(), kept.Orientation);
        QCOMPARE(int(doc.UndoCount()), kept.UndoCount);
        QCOMPARE(doc.RedoCount(), kept.RedoCount);
        QVERIFY(doc.Modified());
        QCOMPARE(d->ZoomFactor(), kept.Zoom);
        QCOMPARE(d->pos(), kept.Place);
        QVERIFY(d->windowTitle().contains(kept.Unnamed ? UnnamedDocumentName : kept.FileName));
        // Taken over into this program's folder: a second stop keeps it.
        QCOMPARE(Records().size(), 1);
        QVERIFY(f.Recovery().RecordId(d).has_value());
        QVERIFY(QFile::exists(RecordOf(f, d)));

        // Undo and Redo step through the history the document had.
        f.Trigger(CommandId::Undo);
        COMPARE_PICTURES(doc.Picture(), kept.BeforeLastEdit);
        f.Trigger(CommandId::Redo);
        f.Trigger(CommandId::Redo);
        COMPARE_PICTURES(doc.Picture(), kept.Redone);
        f.Trigger(CommandId::Undo);

        // Saved, it writes what the save before the stop wrote.
        const QString target = kept.Unnamed ? Path(QStringLiteral("NEW.BMP")) : file;
        if (kept.Unnamed) dialogs->FileAnswers.push_back({true, target});
        f.Trigger(CommandId::Save);
        QCOMPARE(dialogs->Texts(QStringLiteral("ask")), QStringList());
        QCOMPARE(BmpFixture::Read(target), BmpFixture::Read(copy));
        QVERIFY(!doc.Modified());
        f.Recovery().Writer().Flush();
        QCOMPARE(Records(), QStringList());
    }

    // What becomes of the record of a changed document when it is saved or
    // its window closes: only a document the user has not answered for keeps one.
    void recordGoesWhenTheUserAnswered_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("saved") << QStringLiteral("save") << false;
        QTest::newRow("closed with No") << QStringLiteral("close No") << false;
        QTest::newRow("closed with Yes") << QStringLiteral("close Yes") << false;
        QTest::newRow("close cancelled") << QStringLiteral("close Cancel") << true;
        QTest::newRow("File > Close") << QStringLiteral("file close") << false;
        QTest::newRow("undone, still changed") << QStringLiteral("undo") << true;
    }
    void recordGoesWhenTheUserAnswered() {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        MainWindow& f = Start();
        const QString file = Path(QStringLiteral("FREE.BMP"));
        const QByteArray original = BmpFixture::ExpectedSave(Pattern(40, 30, 1));
        DocumentWindow* d = OpenFile(f, file, original);
        QVERIFY(d);
        // Opened and not changed: no record.
        f.Recovery().Writer().Flush();
        QCOMPARE(Records(), QStringList());
        d->Document().PenDot(QPoint(5, 5), 1, 9);
        const QString record = RecordOf(f, d);
        QVERIFY(QFile::exists(record));

        if (how == QLatin1String("save")) {
            f.Trigger(CommandId::Save);
        } else if (how.startsWith(QLatin1String("close "))) {
            dialogs->ConfirmAnswers.push_back(how.endsWith(QLatin1String("No"))    ? Dialogs::Answer::No
                                              : how.endsWith(QLatin1String("Yes")) ? Dialogs::Answer::Yes
                                                                                   : Dialogs::Answer::Cancel);
            d->close();
        } else if (how == QLatin1String("file close")) {
            f.Trigger(CommandId::Close);
        } else {
            f.Trigger(CommandId::Undo);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.Recovery().Writer().Flush();
        QCOMPARE(QFile::exists(record), kept);
        QCOMPARE(BmpFixture::Read(file) == original,
                 how != QLatin1String("save") && how != QLatin1String("close Yes"));
    }

    // A window closed with "No" lingers until its deletion; a signal that
    // ends the program meanwhile keeps the other changed documents, not it.
    void closedWithNoStaysGoneAtASignal() {
        const QString kept = Path(QStringLiteral("KEPT.BMP"));
        {
            MainWindow& f = Start();
            DocumentWindow* closed =
                OpenFile(f, Path(QStringLiteral("CLOSED.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
            DocumentWindow* other = OpenFile(f, kept, BmpFixture::ExpectedSave(Pattern(40, 30, 2)));
            QVERIFY(closed && other);
            closed->Document().PenDot(QPoint(5, 5), 1, 9);
            other->Document().PenDot(QPoint(6, 6), 1, 9);
            const QString record = RecordOf(f, closed);
            QVERIFY(QFile::exists(record));
            dialogs->ConfirmAnswers.push_back(Dialogs::Answer::No);
            QVERIFY(closed->close());
            // Not deleted yet when the signal comes.
            f.EndWithoutQuestions();
            QCOMPARE(programEnds, 1);
            f.Recovery().Writer().Flush();
            QVERIFY(!QFile::exists(record));
            QVERIFY(QFile::exists(RecordOf(f, other)));
            form.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(Records().size(), 1);
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Later));
        Start();
        QCOMPARE(dialogs->Texts(QStringLiteral("recover")), QStringList{kept});
    }

    // A record carries the time of the document's last finished edit: a
    // capture of the place or the zoom alone, the writing at a logout or a
    // signal, and the recovery itself leave that time as it was.
    void lastEditIsTheTimeOfTheEdit() {
        qint64 edited = 0;
        {
            MainWindow& f = Start();
            DocumentWindow* d =
                OpenFile(f, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
            QVERIFY(d);
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            d->Document().PenDot(QPoint(5, 5), 1, 9);
            const QString record = RecordOf(f, d);
            edited = RecoveryRecordFormat::ReadFile(record).Record.value_or(RecoveryRecord{}).LastEditMs;
            QVERIFY(edited >= before && edited <= QDateTime::currentMSecsSinceEpoch());
            // The clock moves on; only the zoom changes.
            QTest::qWait(30);
            d->ZoomTo(6);
            QTRY_COMPARE_WITH_TIMEOUT(
                RecoveryRecordFormat::ReadFile(RecordOf(f, d)).Record.value_or(RecoveryRecord{}).Window.Zoom,
                6, 5000);
            QCOMPARE(RecoveryRecordFormat::ReadFile(record).Record->LastEditMs, edited);
            SessionLogout session(f);
            SilentRequest request;
            session.CommitData(request);
            QCOMPARE(RecoveryRecordFormat::ReadFile(RecordOf(f, d)).Record->LastEditMs, edited);
            f.EndWithoutQuestions();
            QCOMPARE(RecoveryRecordFormat::ReadFile(RecordOf(f, d)).Record->LastEditMs, edited);
            form.reset();
        }
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Recover));
        {
            MainWindow& f = Start();
            QCOMPARE(dialogs->LastRecoverItems.at(0).LastEdit, QDateTime::fromMSecsSinceEpoch(edited));
            DocumentWindow* d = f.ActiveDocument();
            QVERIFY(d);
            QTest::qWait(30);
            QVERIFY(f.Recovery().WriteAll());
            QCOMPARE(RecoveryRecordFormat::ReadFile(RecordOf(f, d)).Record->LastEditMs, edited);
            Crash();
        }
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Later));
        Start();
        QCOMPARE(dialogs->LastRecoverItems.at(0).LastEdit, QDateTime::fromMSecsSinceEpoch(edited));
    }

    // The clean exit, after "No" for the changed document, leaves no folder;
    // a program that stops any other way leaves its records.
    void cleanExitRemovesTheFolder() {
        MainWindow& f = Start();
        DocumentWindow* d =
            OpenFile(f, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
        QVERIFY(d);
        d->Document().PenDot(QPoint(5, 5), 1, 9);
        QVERIFY(QFile::exists(RecordOf(f, d)));
        const QString folder = f.Recovery().Writer().FolderPath();
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::No);
        QVERIFY(f.close());
        QVERIFY(f.Recovery().Finished());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Records(), QStringList());
    }

    // A record that cannot be written (a full disk) is said once in the hint;
    // the program goes on and the next good write clears the way for the next message.
    void writeFailureIsSaidOnceInTheHint() {
        MainWindow& f = Start();
        DocumentWindow* d =
            OpenFile(f, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
        QVERIFY(d);
        d->Document().PenDot(QPoint(5, 5), 1, 9);
        const QString record = RecordOf(f, d);
        const QByteArray before = BmpFixture::Read(record);
        {
            InjectedFaults faults;
            faults.DiskFullAfter(0);
            d->Document().PenDot(QPoint(6, 6), 1, 9);
            f.Recovery().Writer().Flush();
            QTRY_VERIFY(f.HintPanel()->text().contains(QStringLiteral("not kept for recovery")));
            QVERIFY(f.HintPanel()->text().contains(record));
            f.HintPanel()->clear();
            d->Document().PenDot(QPoint(7, 7), 1, 9);
            f.Recovery().Writer().Flush();
            QCoreApplication::processEvents();
            QCOMPARE(f.HintPanel()->text(), QString());
        }
        // The old record is whole; the next edit writes again.
        QCOMPARE(BmpFixture::Read(record), before);
        d->Document().PenDot(QPoint(8, 8), 1, 9);
        f.Recovery().Writer().Flush();
        QVERIFY(BmpFixture::Read(record) != before);
        QVERIFY(RecoveryRecordFormat::ReadFile(record).Record.has_value());
    }

    // The answers of the Recover Pictures dialog: Later keeps every record
    // for the next start, Discard deletes the chosen ones, Recover leaves the
    // ones not chosen for the next start.
    void answersToTheOffer_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<bool>>("chosen");
        QTest::addColumn<int>("recovered");
        QTest::addColumn<int>("offeredAgain");
        QTest::newRow("later") << int(RecoverAction::Later) << QList<bool>{true, true} << 0 << 2;
        QTest::newRow("discard both") << int(RecoverAction::Discard) << QList<bool>{true, true} << 0 << 0;
        QTest::newRow("discard one") << int(RecoverAction::Discard) << QList<bool>{true, false} << 0 << 1;
        QTest::newRow("recover one") << int(RecoverAction::Recover) << QList<bool>{false, true} << 1 << 1;
    }
    void answersToTheOffer() {
        QFETCH(int, action);
        QFETCH(QList<bool>, chosen);
        QFETCH(int, recovered);
        QFETCH(int, offeredAgain);
        {
            MainWindow& f = Start();
            for (const char* name : {"A.BMP", "B.BMP"}) {
                DocumentWindow* d = OpenFile(f, Path(name), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
                QVERIFY(d);
                d->Document().PenDot(QPoint(5, 5), 1, 9);
            }
            Crash();
        }
        dialogs->RecoverAnswers.push_back(
            Answer(RecoverAction(action), std::vector<bool>(chosen.begin(), chosen.end())));
        {
            MainWindow& f = Start();
            QCOMPARE(dialogs->LastRecoverItems.size(), size_t(2));
            QCOMPARE(f.DocumentCount(), recovered);
            // Another stop: the recovered one is kept again, in this program's folder.
            Crash();
        }
        dialogs->Log.clear();
        MainWindow& f = Start();
        const QStringList offered = dialogs->Texts(QStringLiteral("recover"));
        QCOMPARE(offered.isEmpty() ? 0 : int(offered.first().split(QLatin1Char('\n')).size()),
                 offeredAgain + recovered);
        QCOMPARE(f.DocumentCount(), 0);
    }

    // The desktop restore reopened the file of a recovered document: the
    // recovered one takes its window's place, the file is not open twice.
    void restoredWindowOfTheFileGivesWay() {
        const QString file = Path(QStringLiteral("A.BMP"));
        SettingsFile ini(home->IniPath());
        ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), 2);
        QVERIFY(ini.UpdateFile());
        QImage edited;
        {
            MainWindow& f = Start();
            DocumentWindow* d = OpenFile(f, file, BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
            QVERIFY(d);
            d->Document().PenDot(QPoint(5, 5), 2, 9);
            edited = d->Document().Picture();
            // A signal ends it: the desktop is stored as at the exit, and the records stay.
            f.EndWithoutQuestions();
            QCOMPARE(programEnds, 1);
            QCOMPARE(endStatus, 0);
            QCOMPARE(dialogs->Log.size(), size_t(0));
            form.reset();
        }
        QCOMPARE(SettingsFile(home->IniPath())
                     .ReadString(QStringLiteral("WindowsRestorer"), QStringLiteral("Form0_Title"), {}),
                 file);
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Recover));
        MainWindow& f = Start();
        QCOMPARE(f.DocumentCount(), 1);
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d->Document().Modified());
        COMPARE_PICTURES(d->Document().Picture(), edited);
        // Opening the file again finds it open.
        f.OpenFiles({file});
        QCOMPARE(f.DocumentCount(), 1);
    }

    // The file changed on disk after the record: the offer says so, and the
    // first save of the recovered picture asks before it overwrites the file.
    void changedFileIsNotedAndAskedBeforeTheSave() {
        const QString file = Path(QStringLiteral("A.BMP"));
        {
            MainWindow& f = Start();
            DocumentWindow* d = OpenFile(f, file, BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
            QVERIFY(d);
            d->Document().PenDot(QPoint(5, 5), 2, 9);
            Crash();
        }
        const QByteArray newer = BmpFixture::ExpectedSave(Pattern(40, 30, 2));
        QVERIFY(BmpFixture::Write(file, newer));
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Recover));
        MainWindow& f = Start();
        QVERIFY(dialogs->LastRecoverItems.at(0).FileChanged);
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d);
        dialogs->AskAnswers.push_back(false);
        f.Trigger(CommandId::Save);
        QCOMPARE(dialogs->Texts(QStringLiteral("ask")).size(), 1);
        QCOMPARE(BmpFixture::Read(file), newer);
        QVERIFY(d->Document().Modified());
    }

    // A record that cannot be read is offered for discarding only, names
    // itself, stays on disk after Later and does not stop the program.
    void unreadableRecordIsOfferedForDiscarding() {
        QString why;
        QString folder;
        {
            const std::unique_ptr<RecoveryFolder> gone = RecoveryFolder::Create(Base(), &why);
            QVERIFY2(gone, qPrintable(why));
            folder = gone->Path();
        }
        const QString bad = folder + QStringLiteral("/7.record");
        QVERIFY(BmpFixture::Write(bad, QByteArray(RecoveryRecordFormat::Magic) + QByteArray(40, 'x')));
        MainWindow& f = Start();
        QCOMPARE(dialogs->LastRecoverItems.size(), size_t(1));
        const Dialogs::RecoverItem& item = dialogs->LastRecoverItems.at(0);
        QVERIFY(!item.Problem.isEmpty());
        QVERIFY2(item.Problem.contains(bad) || item.Caption == bad, qPrintable(item.Problem));
        QVERIFY(item.Picture.isNull());
        QVERIFY(QFile::exists(bad));
        // The program goes on.
        QVERIFY(OpenFile(f, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(4, 3, 1))));
        form.reset();
        dialogs->RecoverAnswers.push_back(Answer(RecoverAction::Discard));
        Start();
        QVERIFY(!QFile::exists(bad));
    }

    // Records of a program that still runs are never offered to another one.
    void runningProgramsRecordsAreNotOffered() {
        MainWindow& first = Start();
        DocumentWindow* d =
            OpenFile(first, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
        QVERIFY(d);
        d->Document().PenDot(QPoint(5, 5), 2, 9);
        QVERIFY(QFile::exists(RecordOf(first, d)));
        auto second = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                                QStringLiteral("/raduzuzi"));
        second->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs->Texts(QStringLiteral("recover")), QStringList());
        second.reset();
        QVERIFY(QFile::exists(RecordOf(first, d)));
    }

    // A signal's end asks nothing and keeps the records of the document as
    // it is now, its window's place included; the session manager's request
    // to save writes them too, before any question.
    void endingWritesTheRecordsAsTheyAreNow_data() {
        QTest::addColumn<bool>("logout");
        QTest::newRow("signal") << false;
        QTest::newRow("logout") << true;
    }
    void endingWritesTheRecordsAsTheyAreNow() {
        QFETCH(bool, logout);
        MainWindow& f = Start();
        DocumentWindow* d =
            OpenFile(f, Path(QStringLiteral("A.BMP")), BmpFixture::ExpectedSave(Pattern(40, 30, 1)));
        QVERIFY(d);
        d->Document().PenDot(QPoint(5, 5), 2, 9);
        d->ZoomTo(6);
        if (logout) {
            SessionLogout session(f);
            SilentRequest request;
            session.CommitData(request);
        } else {
            f.EndWithoutQuestions();
            QCOMPARE(programEnds, 1);
            QCOMPARE(endStatus, 0);
        }
        QCOMPARE(dialogs->Log.size(), size_t(0));
        const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(RecordOf(f, d));
        QVERIFY2(read.Record, qPrintable(read.Problem));
        QCOMPARE(read.Record->Window.Zoom, 6);
        COMPARE_PICTURES(read.Record->Picture, d->Document().Picture());
        // After the signal no window's end takes its record away.
        const QString record = RecordOf(f, d);
        form.reset();
        QCOMPARE(QFile::exists(record), !logout);
    }
};

QTEST_MAIN(TestDocumentRecovery)
#include "test_document_recovery.moc"
