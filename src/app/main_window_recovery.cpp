// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

// Crash recovery in the main window: the records a program that stopped
// left are offered at the start and brought back in windows of their own;
// the records are written before a logout's questions and when a signal
// ends the program.

#include "app/document_recovery.h"
#include "app/screen_fit.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "document/model/recovery_scan.h"
#include "document/model/recovery_writer.h"
#include "document/wait_cursor.h"

#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// How long a logout or a signal waits for the records to reach the disk.
constexpr int RecordsWaitMs = RecoveryWriter::EndingWaitMs;

// While the recovered windows open and take their states, one that becomes
// active is not maximised because the active one is.
class StatesKeptOnActivation {
public:
    explicit StatesKeptOnActivation(QMdiArea* area)
        : area(area), wasSet(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    }
    ~StatesKeptOnActivation() {
        if (area) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, wasSet);
    }
    StatesKeptOnActivation(const StatesKeptOnActivation&) = delete;
    StatesKeptOnActivation& operator=(const StatesKeptOnActivation&) = delete;

private:
    QPointer<QMdiArea> area;
    bool wasSet;
};

// The record's place and size, as long as the window's title bar stays in
// the frame and the window is no larger than the frame's area or its
// picture at its zoom: a record is outside data.
QRect RecoveredPlace(const QRect& kept, QSize area, QSize fitted) {
    const QSize largest = area.expandedTo(fitted);
    const QSize size = kept.size().boundedTo(largest).expandedTo(QSize(MinVisiblePart, MinVisiblePart));
    const int left =
        std::clamp(kept.left(), MinVisiblePart - size.width(), std::max(0, area.width() - MinVisiblePart));
    const int top = std::clamp(kept.top(), 0, std::max(0, area.height() - MinVisiblePart));
    return QRect(QPoint(left, top), size);
}

} // namespace

void MainWindow::WriteRecoveryRecords() {
    recovery->WriteAll(RecordsWaitMs);
}

void MainWindow::EndWithoutQuestions() {
    if (ending) return;
    ending = true;
    recovery->KeepRecords();
    recovery->WriteAll(RecordsWaitMs);
    // As the exit stores it; not before the start has put the saved one
    // back, which would be lost.
    if (startDone) StoreDesktopAndSettings(true);
    if (programEnd) programEnd(0);
}

bool MainWindow::FindRecords() {
    auto scan = std::make_unique<RecoveryScan>(RecoveryFolder::BaseDirectory(), RecoveryScan::Which::Gone);
    // Nothing to answer for a folder that cannot be read: said once, in the hint.
    if (!scan->FolderProblems().isEmpty())
        hintPanel->setText(scan->FolderProblems().join(QStringLiteral("; ")));
    if (scan->Records().empty()) return false;
    foundRecords = std::move(scan);
    return true;
}

void MainWindow::OfferRecords() {
    // Held until answered: a second program starting meanwhile does not offer them too.
    const std::unique_ptr<RecoveryScan> scan = std::move(foundRecords);
    if (!scan) {
        OpenStartFiles();
        return;
    }
    const std::vector<FoundRecord>& found = scan->Records();
    std::vector<Dialogs::RecoverItem> items;
    for (const FoundRecord& r : found) {
        Dialogs::RecoverItem item;
        item.Caption = r.Caption();
        if (r.Record) {
            item.LastEdit = QDateTime::fromMSecsSinceEpoch(r.Record->LastEditMs);
            item.Picture = r.Record->Picture;
        }
        item.FileChanged = r.FileChanged;
        item.Problem = r.Problem;
        items.push_back(std::move(item));
    }
    const Dialogs::RecoverChoice choice = Dialogs::Current().RecoverPictures(this, items);
    const auto chosen = [&](size_t i) { return i < choice.Chosen.size() && choice.Chosen[i]; };
    QStringList problems;
    if (choice.What == Dialogs::RecoverChoice::Action::Recover) {
        const WaitCursor hourglass;
        const StatesKeptOnActivation keepStates(mdiArea);
        std::vector<std::pair<QPointer<DocumentWindow>, RecoveryWindow::State>> states;
        // The oldest first, so that the newest edit ends in the active window.
        for (size_t i = found.size(); i-- > 0;)
            if (chosen(i) && found[i].Record)
                if (DocumentWindow* d = RecoverDocument(*scan, i, problems))
                    states.emplace_back(d, found[i].Record->Window.WindowState);
        for (const auto& [window, windowState] : states) {
            if (!window) continue;
            if (windowState == RecoveryWindow::State::Maximized) window->showMaximized();
            if (windowState == RecoveryWindow::State::Minimized) window->showMinimized();
        }
        if (!states.empty() && states.back().first) mdiArea->setActiveSubWindow(states.back().first);
    } else if (choice.What == Dialogs::RecoverChoice::Action::Discard) {
        for (size_t i = 0; i < found.size(); ++i) {
            QString error;
            if (chosen(i) && !scan->Discard(i, &error)) problems << error;
        }
    }
    if (!problems.isEmpty()) Dialogs::Current().Error(this, problems.join(QLatin1Char('\n')));
    OpenStartFiles();
}

DocumentWindow* MainWindow::RecoverDocument(RecoveryScan& scan, size_t index, QStringList& problems) {
    // A copy: taking the record over changes what the scan holds.
    const RecoveryRecord record = *scan.Records()[index].Record;
    // The unchanged window the desktop restore opened for the same file gives way.
    DocumentWindow* same = record.Unnamed ? nullptr : WindowOfFile(record.FileName);
    if (same && same->Document().Modified()) same = nullptr;

    DocumentWindow* d = NewDocumentWindow();
    // Restored before its record is taken over, and not followed meanwhile:
    // a restore that fails leaves the record where it was found, for the
    // next start, and the restore itself is no edit of the user's.
    recovery->Forget(d);
    if (!d->RestoreRecovered(record)) {
        delete d;
        problems
            << QStringLiteral(
                   "Could not restore %1 from its recovery record. It is offered again at the next start.")
                   .arg(record.Caption());
        return nullptr;
    }
    QString error;
    const std::optional<uint64_t> id = scan.TakeOver(index, recovery->Writer(), &error);
    // Still opened: the picture is here now, kept in a record of its own; the
    // record found stays where it was.
    if (!id) problems << error + QStringLiteral(" It is offered again at the next start.");
    recovery->Continue(d, id, record.LastEditMs);
    delete same;
    if (record.Window.Geometry.isValid())
        d->setGeometry(RecoveredPlace(record.Window.Geometry, mdiArea->viewport()->size(), d->size()));
    if (!d->Document().IsUnnamed()) DocumentOfFile(d->Document().FileName(), d);
    return d;
}
