// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/document_recovery.h"

#include "document/document_window.h"
#include "document/model/recovery_capture.h"
#include "document/model/recovery_writer.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>

namespace {

// A move or a resize rewrites the record once the window has stood still
// this long, not at every step of the drag.
constexpr int PlaceDelayMs = 700;

bool SamePlace(const RecoveryWindow& a, const RecoveryWindow& b) {
    return a.Geometry == b.Geometry && a.WindowState == b.WindowState && a.Zoom == b.Zoom;
}

} // namespace

DocumentRecovery::DocumentRecovery(const QString& base, QObject* parent)
    : QObject(parent), writer(std::make_unique<RecoveryWriter>(base)) {
    // Emitted on the writer's thread; shown on this one.
    connect(writer.get(), &RecoveryWriter::writeFailed, this, &DocumentRecovery::writeFailed,
            Qt::QueuedConnection);
    placeTimer = new QTimer(this);
    placeTimer->setSingleShot(true);
    placeTimer->setInterval(PlaceDelayMs);
    connect(placeTimer, &QTimer::timeout, this, [this] { CapturePlaces(); });
}

DocumentRecovery::~DocumentRecovery() {
    for (const Followed& f : std::as_const(followed))
        if (f.Window) f.Window->removeEventFilter(this);
}

void DocumentRecovery::Track(DocumentWindow* window) {
    Follow(window, writer->NewDocument(), false, 0);
}

void DocumentRecovery::Continue(DocumentWindow* window, std::optional<uint64_t> id, qint64 lastEditMs) {
    if (id) {
        Follow(window, *id, true, lastEditMs);
        return;
    }
    Follow(window, writer->NewDocument(), false, lastEditMs);
    const auto it = followed.find(window);
    if (it != followed.end() && window->Document().Modified()) Capture(*it);
}

void DocumentRecovery::Forget(DocumentWindow* window) {
    if (!followed.remove(window) || !window) return;
    disconnect(&window->Document(), nullptr, this, nullptr);
    disconnect(window, nullptr, this, nullptr);
    window->removeEventFilter(this);
}

std::optional<uint64_t> DocumentRecovery::RecordId(const DocumentWindow* window) const {
    const auto it = followed.constFind(window);
    if (it == followed.cend()) return std::nullopt;
    return it->Id;
}

void DocumentRecovery::Follow(DocumentWindow* window, uint64_t id, bool hasRecord, qint64 lastEditMs) {
    if (!window) return;
    const bool known = followed.contains(window);
    Followed& f = followed[window];
    f.Id = id;
    f.Window = window;
    f.HasRecord = hasRecord;
    f.LastEditMs = lastEditMs;
    RememberPlace(f);
    if (known) return;
    ImageDocument* document = &window->Document();
    connect(document, &ImageDocument::editFinished, this, [this, window] { Edited(window); });
    connect(document, &ImageDocument::modifiedChanged, this, [this, window](bool modified) {
        if (!modified) {
            Saved(window);
            return;
        }
        // Changed without a finished edit (a picture pasted as a new image):
        // that is its last edit until one finishes.
        const auto it = followed.find(window);
        if (it != followed.end() && it->LastEditMs == 0) it->LastEditMs = QDateTime::currentMSecsSinceEpoch();
    });
    // The zoom changes no pixel, but the record keeps it.
    connect(window, &DocumentWindow::commandStateChanged, this, [this, window] {
        const auto it = followed.find(window);
        if (it == followed.end() || !it->HasRecord || SamePlace(it->Written, Place(window))) return;
        it->PlaceChanged = true;
        placeTimer->start();
    });
    connect(window, &QObject::destroyed, this, [this, window] { Gone(window); });
    window->installEventFilter(this);
}

RecoveryWindow DocumentRecovery::Place(const DocumentWindow* window) const {
    RecoveryWindow place;
    if (!window) return place;
    place.WindowState = window->isMinimized()   ? RecoveryWindow::State::Minimized
                        : window->isMaximized() ? RecoveryWindow::State::Maximized
                                                : RecoveryWindow::State::Normal;
    const auto it = followed.constFind(window);
    place.Geometry = place.WindowState == RecoveryWindow::State::Normal ? window->geometry()
                     : it != followed.cend()                            ? it->NormalPlace
                                                                        : QRect();
    place.Zoom = window->ZoomFactor();
    return place;
}

void DocumentRecovery::RememberPlace(Followed& f) {
    if (f.Window && !f.Window->isMinimized() && !f.Window->isMaximized())
        f.NormalPlace = f.Window->geometry();
}

bool DocumentRecovery::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        auto* window = static_cast<DocumentWindow*>(watched);
        const auto it = followed.constFind(window);
        if (it == followed.cend() || it->Closing) return QObject::eventFilter(watched, event);
        if (DeliverClose(window, event)) Closed(window);
        // Delivered already: the close proceeds by the window's own answer.
        return true;
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) {
        const auto it = followed.find(static_cast<DocumentWindow*>(watched));
        if (it != followed.end()) {
            RememberPlace(*it);
            if (it->HasRecord) {
                it->PlaceChanged = true;
                placeTimer->start();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool DocumentRecovery::DeliverClose(DocumentWindow* window, QEvent* event) {
    // The window asks whether to save before it agrees to close: only once
    // it has answered is the close known to happen.
    const QPointer<DocumentWindow> alive(window);
    static_cast<QObject*>(window)->event(event);
    return alive && event->isAccepted();
}

void DocumentRecovery::Capture(Followed& f) {
    if (finished || !f.Window || f.Closing) return;
    // A document followed since it was changed, without an edit finished yet.
    const qint64 lastEdit = f.LastEditMs != 0 ? f.LastEditMs : QDateTime::currentMSecsSinceEpoch();
    RecoveryRecord capture = CaptureDocument(f.Window->Document(), Place(f.Window), lastEdit);
    f.Written = capture.Window;
    f.HasRecord = true;
    f.PlaceChanged = false;
    writer->Schedule(f.Id, std::move(capture));
}

void DocumentRecovery::Edited(DocumentWindow* window) {
    const auto it = followed.find(window);
    if (it == followed.end()) return;
    it->LastEditMs = QDateTime::currentMSecsSinceEpoch();
    if (window->Document().Modified()) Capture(*it);
}

void DocumentRecovery::Saved(DocumentWindow* window) {
    const auto it = followed.find(window);
    if (it == followed.end() || !it->HasRecord || keep) return;
    it->HasRecord = false;
    it->PlaceChanged = false;
    writer->Remove(it->Id);
}

void DocumentRecovery::Closed(DocumentWindow* window) {
    const auto it = followed.find(window);
    if (it == followed.end()) return;
    // Closed with "No", or after saving: the user has answered for it. The
    // window lingers until its deletion; a signal meanwhile keeps nothing.
    it->Closing = true;
    it->PlaceChanged = false;
    if (it->HasRecord && !keep && !finished) writer->Remove(it->Id);
    it->HasRecord = false;
}

void DocumentRecovery::Gone(DocumentWindow* window) {
    const auto it = followed.find(window);
    if (it == followed.end()) return;
    // Gone without a close event (File > Close asks nothing): the user chose it.
    if (it->HasRecord && !keep && !finished) writer->Remove(it->Id);
    followed.erase(it);
}

void DocumentRecovery::CapturePlaces() {
    for (Followed& f : followed)
        if (f.PlaceChanged && f.HasRecord && !f.Closing && f.Window && f.Window->Document().Modified() &&
            !f.Window->Gesture().Tracking() && !f.Window->Document().InStep())
            Capture(f);
}

bool DocumentRecovery::WriteAll(int timeoutMs) {
    if (finished) return true;
    placeTimer->stop();
    for (Followed& f : followed) {
        if (!f.Window || f.Closing || !f.Window->Document().Modified()) continue;
        // A drag shows its rubber band in the picture, and a stroke is half
        // done: the record of the last finished edit stands.
        if (f.Window->Gesture().Tracking() || f.Window->Document().InStep()) continue;
        Capture(f);
    }
    return writer->Flush(timeoutMs);
}

void DocumentRecovery::KeepRecords() {
    keep = true;
    // The program is ending: a disk that hangs must not keep it from it.
    writer->LimitEndingWait(RecoveryWriter::EndingWaitMs);
}

void DocumentRecovery::Finish() {
    if (finished) return;
    finished = true;
    placeTimer->stop();
    writer->Finish();
}
