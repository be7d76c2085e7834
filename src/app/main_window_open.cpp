// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

// Files from outside: the open dialog, the command line, drops, the recent
// files and the desktop restore. Every request goes through one batch, which
// opens its files a few per turn of the event loop (so that the program
// answers while hundreds of files open, and a progress dialog can cancel
// them), makes an already open file's window active instead of opening it
// again, hands pictures of other formats to the import, and reports what
// failed in one message at its end.

#include "app/dropped_files.h"
#include "app/open_batch.h"
#include "app/settings_file.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "document/model/picture_view.h"
#include "document/picture_import_flow.h"
#include "document/wait_cursor.h"
#include "edit/picture_import.h"
#include "image/image_store.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QTimer>
#include <deque>

namespace {

// One turn of the event loop opens files for about this long.
constexpr int TurnMilliseconds = 30;
// A handful of files open at once, whatever that takes; batches of more
// files open in turns and show their progress, with Cancel.
constexpr int AtOnceFiles = 5;
// The failure message lists this many files at most.
constexpr int ListedFailures = 15;

// The directory part of a file name with its trailing separator; empty when
// the name has none.
QString DirectoryPart(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// Names of one file compare equal through links and "..".
QString FileKey(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// A regular file that a reader of another format takes: it goes to the
// import rather than failing as a bitmap. Never opened unless regular, so a
// FIFO cannot block here.
bool IsOtherPicture(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) return false;
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

// Whether `fileName` opens as a document: an 8-bit BMP the image store
// reads. Never opened unless regular.
bool OpensAsDocument(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) return false;
    ImageStore probe;
    probe.LoadFromFile(fileName);
    return !probe.LoadFailed;
}

QString FailureText(const QStringList& failures) {
    if (failures.size() == 1) return failures.first();
    QStringList lines = failures.mid(0, ListedFailures);
    if (failures.size() > ListedFailures)
        lines << QStringLiteral("... and %1 more.").arg(failures.size() - ListedFailures);
    return QStringLiteral("%1 files could not be opened:\n\n").arg(failures.size()) +
           lines.join(QLatin1Char('\n'));
}

} // namespace

bool MainWindow::OpeningFiles() const {
    return bool(openBatch);
}

OpenBatch& MainWindow::Batch() {
    if (!openBatch) {
        openBatch = std::make_unique<OpenBatch>();
        for (DocumentWindow* d : DocumentWindows())
            if (!d->Document().IsUnnamed() && d->Document().HasImage())
                openBatch->Open.insert(FileKey(d->Document().FileName()), d);
    }
    return *openBatch;
}

void MainWindow::OpenFiles(const QStringList& files, OpenedFrom from) {
    if (files.isEmpty() && !openBatch) return;
    OpenBatch& batch = Batch();
    for (const QString& fileName : files)
        batch.Pending.push_back({fileName, from});
    batch.Total += int(files.size());
    if (batch.Progress) batch.Progress->setMaximum(batch.Total);
    // The first turn runs now: a file or two open before the caller goes on.
    // A request that arrives while a turn runs (from a question it asks)
    // waits for the next turn.
    if (!openTurnQueued && !openTurnRunning) OpenTurn();
}

void MainWindow::OpenRecentFile(const QString& fileName) {
    OpenFiles({fileName}, OpenedFrom::RecentFiles);
}

void MainWindow::OpenRestoredFile(const QString& fileName) {
    OpenOne({fileName, OpenedFrom::Restore});
}

void MainWindow::DocumentOfFile(const QString& fileName, DocumentWindow* document) {
    if (openBatch) openBatch->Open.insert(FileKey(fileName), document);
}

DocumentWindow* MainWindow::WindowOfFile(const QString& fileName) const {
    const QString key = FileKey(fileName);
    for (DocumentWindow* d : DocumentWindows())
        if (!d->Document().IsUnnamed() && d->Document().HasImage() &&
            FileKey(d->Document().FileName()) == key)
            return d;
    return nullptr;
}

void MainWindow::OpenTurn() {
    openTurnQueued = false;
    if (!openBatch || openTurnRunning) return;
    struct Running {
        bool& flag;
        explicit Running(bool& flag) : flag(flag) { flag = true; }
        ~Running() { flag = false; }
    } running(openTurnRunning);
    OpenBatch& batch = *openBatch;
    if (batch.Progress && batch.Progress->wasCanceled()) batch.Cancelled = true;
    const WaitCursor hourglass;
    QElapsedTimer clock;
    clock.start();
    // Each window that opens asks for the area to be painted again: with
    // updates held until the turn ends the area paints once a turn, not
    // once a file.
    struct HeldUpdates {
        QWidget* area;
        const bool held;
        explicit HeldUpdates(QWidget* area) : area(area), held(area->updatesEnabled()) {
            if (held) area->setUpdatesEnabled(false);
        }
        ~HeldUpdates() {
            if (held) area->setUpdatesEnabled(true);
        }
    } heldUpdates(mdiArea);
    while (!batch.Pending.empty() && !batch.Cancelled) {
        const OpenRequest request = batch.Pending.front();
        batch.Pending.pop_front();
        if (batch.Progress) batch.Progress->setLabelText(QStringLiteral("Opening %1").arg(request.FileName));
        OpenOne(request);
        ++batch.Done;
        if (clock.elapsed() >= TurnMilliseconds && batch.Total > AtOnceFiles) break;
    }
    if (!batch.Pending.empty() && !batch.Cancelled) {
        if (!batch.Progress) {
            batch.Progress = new QProgressDialog(QStringLiteral("Opening files"), QStringLiteral("Cancel"), 0,
                                                 batch.Total, this);
            batch.Progress->setWindowTitle(QStringLiteral("RadUzuzi"));
            batch.Progress->setWindowModality(Qt::WindowModal);
            batch.Progress->setMinimumDuration(0);
            batch.Progress->setAutoClose(false);
            batch.Progress->setAutoReset(false);
            batch.Progress->show();
        }
        if (batch.Progress) batch.Progress->setValue(batch.Done);
        QueueOpenTurn();
        return;
    }
    if (!batch.Cancelled && !batch.Imports.empty()) {
        // Every picture of another format with one question, then in turns as well.
        std::vector<OpenRequest> imports = std::exchange(batch.Imports, {});
        QStringList names;
        for (const OpenRequest& r : imports)
            names << r.FileName;
        if (batch.Progress) batch.Progress->hide();
        const std::optional<bool> diffuse =
            Dialogs::Current().ImportOtherPictures(this, names, state.ImportDiffuse);
        if (diffuse) {
            if (*diffuse != state.ImportDiffuse) RememberImportDiffuse(*diffuse);
            for (OpenRequest& r : imports) {
                r.Import = true;
                r.Mapping = *diffuse ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest;
                batch.Pending.push_back(r);
            }
            if (batch.Progress) batch.Progress->show();
        }
    }
    // Files that came while the question was up.
    if (!batch.Pending.empty() && !batch.Cancelled) {
        QueueOpenTurn();
        return;
    }
    FinishBatch();
}

void MainWindow::QueueOpenTurn() {
    openTurnQueued = true;
    QTimer::singleShot(0, this, [this] { OpenTurn(); });
}

void MainWindow::OpenOne(const OpenRequest& request) {
    OpenBatch& batch = Batch();
    const QString& fileName = request.FileName;
    const bool fromUser = request.From != OpenedFrom::Restore;
    // A window opened while the active one is maximized is activated at
    // once, and so maximized in its turn, as the restore's windows are; any
    // other opens inactive, and the batch activates its last one at its end.
    const QMdiSubWindow* active = mdiArea->activeSubWindow();
    const bool activateNow = !fromUser || (active && active->isMaximized());
    if (request.Import) {
        // Too large a picture gets the import's question whether to scale it.
        const ClipboardPiece piece = ImportPictureAsking(this, fileName, request.Mapping);
        if (!piece.Ok()) {
            if (!piece.Message.isEmpty()) batch.Failures << piece.Message;
            return;
        }
        DocumentWindow* d = NewDocumentWindow(activateNow);
        d->LoadFromClipboard(piece);
        batch.Last = d;
        if (fromUser) FolderOfOpenedFile(fileName);
        return;
    }
    const QString key = FileKey(fileName);
    if (DocumentWindow* open = batch.Open.value(key)) {
        if (activateNow) mdiArea->setActiveSubWindow(open);
        batch.Last = open;
        if (request.From != OpenedFrom::Restore && recentFiles.Add(fileName)) recentFilesChanged = true;
        if (fromUser) FolderOfOpenedFile(fileName);
        return;
    }
    DocumentWindow* d = NewDocumentWindow(activateNow);
    const int message = d->LoadImageFile(fileName);
    if (message != 0) {
        // Nothing is modified, so the ordinary close asks nothing and frees it.
        d->close();
        if ((message == MsgNotBitmap || message == MsgNoPalette) && fromUser && IsOtherPicture(fileName)) {
            batch.Imports.push_back(request);
            return;
        }
        batch.Failures << FormatFileMessage(message, fileName);
        if (request.From == OpenedFrom::RecentFiles && recentFiles.Remove(fileName))
            recentFilesChanged = true;
        return;
    }
    batch.Open.insert(key, d);
    batch.Last = d;
    if (request.From != OpenedFrom::Restore && recentFiles.Add(fileName)) recentFilesChanged = true;
    if (fromUser) FolderOfOpenedFile(fileName);
}

void MainWindow::FolderOfOpenedFile(const QString& fileName) {
    const QString folder = DirectoryPart(QFileInfo(fileName).absoluteFilePath());
    if (folder.isEmpty() || folder == state.WorkDir) return;
    state.WorkDir = folder;
    workDirChanged = true;
}

void MainWindow::FinishBatch() {
    std::unique_ptr<OpenBatch> batch = std::move(openBatch);
    if (batch->Progress) {
        batch->Progress->hide();
        batch->Progress->deleteLater();
    }
    // The batch's windows opened inactive (each activation costs a pass over
    // every window): its last one becomes the active window now, and the
    // menus and the window list follow it. When that one was active before
    // the batch, the newest window is activated first, as if each had been
    // active in turn: the last one then comes to the front, first in the
    // activation order, with its own panels.
    if (DocumentWindow* last = batch->Last) {
        const QList<QMdiSubWindow*> history = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (mdiArea->activeSubWindow() == last && history.last() != last)
            mdiArea->setActiveSubWindow(history.last());
        mdiArea->setActiveSubWindow(last);
    }
    // At the start reported once the window is on the screen, so that the
    // message is not the first thing of the program there is, and the
    // settings are written after the first picture.
    pendingFailures << batch->Failures;
    if (!batch->AtStart || !startingUp) ReportPendingFailures();
}

void MainWindow::ReportPendingFailures() {
    SaveRecentFiles();
    if (pendingFailures.isEmpty()) return;
    const QString text = FailureText(std::exchange(pendingFailures, {}));
    Dialogs::Current().Error(this, text);
}

void MainWindow::StartUpShown() {
    startingUp = false;
    if (!openBatch || !openBatch->AtStart) ReportPendingFailures();
}

void MainWindow::OpenFileDialog() {
    const Dialogs::FileChoice choice = Dialogs::Current().OpenFile(
        this, QStringLiteral("File Open"), state.WorkDir, QStringLiteral("BMP Files (*.BMP *.bmp)"),
        QStringLiteral("BMP"), openDialogFileName);
    // Like the dialog's own file name, the remembered one changes only with
    // a choice; the folder of the last choice is the dialog's folder from
    // now on, also when it was cancelled. One write of the settings takes
    // the folder and the recent files together.
    if (choice.Accepted) openDialogFileName = choice.FileName;
    state.WorkDir = DirectoryPart(openDialogFileName);
    workDirChanged = true;
    if (choice.Accepted)
        OpenFiles({choice.FileName}, OpenedFrom::Dialog);
    else
        SaveRecentFiles();
}

void MainWindow::FileSaved(const QString& fileName) {
    if (recentFiles.Add(fileName)) recentFilesChanged = true;
    SaveRecentFiles();
}

void MainWindow::StoreRecentFiles(SettingsFile& ini) {
    if (workDirChanged) {
        workDirChanged = false;
        ini.WriteString(QStringLiteral("Paths"), QStringLiteral("WorkDir"), state.WorkDir);
    }
    if (!recentFilesChanged) return;
    recentFilesChanged = false;
    RebuildRecentMenu();
    recentFiles.Write(ini);
}

void MainWindow::SaveRecentFiles() {
    if (!recentFilesChanged && !workDirChanged) return;
    SettingsFile ini;
    StoreRecentFiles(ini);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
}

void MainWindow::RebuildRecentMenu() {
    QMenu* menu = recentFilesMenu;
    menu->clear(); // its own items go with it
    const QStringList& files = recentFiles.Files();
    for (int i = 0; i < files.size(); ++i) {
        QAction* a = menu->addAction(RecentFiles::MenuText(i, files[i]));
        a->setStatusTip(QStringLiteral("Open File"));
        // Opened once the menu is closed; the list and these items may change then.
        connect(
            a, &QAction::triggered, this, [this, fileName = files[i]] { OpenRecentFile(fileName); },
            Qt::QueuedConnection);
    }
    menu->menuAction()->setEnabled(!files.isEmpty());
}

bool MainWindow::AcceptFileDrag(QDropEvent* event) {
    const Qt::DropAction action = DropActionFor(event->possibleActions());
    if (action == Qt::IgnoreAction || DroppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFileDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    AcceptFileDrag(event);
}

DocumentWindow* MainWindow::PictureUnder(QPoint pos) const {
    const QWidget* under = childAt(pos);
    if (!under) return nullptr;
    for (DocumentWindow* d : DocumentWindows())
        if (d->Document().HasImage() && (under == d->PaintBox() || d->PaintBox()->isAncestorOf(under)))
            return d;
    return nullptr;
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!AcceptFileDrag(event)) return;
    const QStringList files = DroppedFiles(event->mimeData());
    const QPoint at = PointerPixel(event->position());
    // One picture onto the picture of an open document, of a kind a drop
    // elsewhere would import: placed there to be blended in. A document of
    // the program's own (a BMP it opens) opens in its window as before.
    // Done after the drop has ended, as the opens are: the source waits for
    // that end, also while a message would be up.
    DocumentWindow* target = files.size() == 1 ? PictureUnder(at) : nullptr;
    if (target && !OpensAsDocument(files.first()) && IsOtherPicture(files.first())) {
        QPointer<DocumentWindow> d(target);
        const QPoint onPicture = target->PaintBox()->mapFrom(this, at);
        QMetaObject::invokeMethod(
            this,
            [this, d, file = files.first(), onPicture] {
                if (!d) return;
                mdiArea->setActiveSubWindow(d);
                d->PlacePictureFile(file, onPicture);
            },
            Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, files] { OpenFiles(files, OpenedFrom::Drop); }, Qt::QueuedConnection);
}
