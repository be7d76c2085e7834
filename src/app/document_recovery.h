// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Keeps every changed document of the main window recoverable: after each
// finished edit of a changed document its state (shared picture handles,
// nothing copied) goes to the recovery writer, which writes the record on
// a thread of its own. A document that is saved, or whose window's close is
// answered (closed with "No", or after saving), has its record removed at
// that answer; a closing window is never captured again. The records stay
// when the program ends any other way than by the clean exit, which removes
// them. Each record carries the time of the document's last finished edit,
// not the time it was written.
//
// The window's place is kept too: the normal place and size (also while
// maximised or minimised), the state and the zoom. A move or a zoom alone
// rewrites the record a little later, not at every step of a drag.

#include "document/model/recovery_folder.h"
#include "document/model/recovery_record.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class DocumentWindow;
class QTimer;
class RecoveryWriter;

class DocumentRecovery : public QObject {
    Q_OBJECT
public:
    // Records go into a folder of this program's own below `base`.
    explicit DocumentRecovery(const QString& base = RecoveryFolder::BaseDirectory(),
                              QObject* parent = nullptr);
    // What is scheduled is written; the records stay unless Finish() ran.
    ~DocumentRecovery() override;
    DocumentRecovery(const DocumentRecovery&) = delete;
    DocumentRecovery& operator=(const DocumentRecovery&) = delete;

    // Follows `window`'s document from now on, under a new record id.
    void Track(DocumentWindow* window);
    // `window`'s document continues a recovered one whose last edit finished
    // at `lastEditMs`: under the record `id` (one taken over into this
    // program's folder), which is kept as it is; without one, under a new
    // record written now.
    void Continue(DocumentWindow* window, std::optional<uint64_t> id, qint64 lastEditMs);
    // `window` is no longer followed; a record it has stays as it is.
    void Forget(DocumentWindow* window);
    // The record id of `window`; nothing for a window not followed.
    std::optional<uint64_t> RecordId(const DocumentWindow* window) const;

    // Every changed document is captured now (with its window's place as it
    // is), except one in the middle of a gesture, whose record of its last
    // finished edit stands; then waits until the records are on disk. False
    // when `timeoutMs` (>= 0) ran out first.
    bool WriteAll(int timeoutMs = -1);
    // The program ends without the clean exit (a signal): from now on nothing
    // removes a record, also not the windows that go with the program.
    void KeepRecords();
    // The clean exit: the user has answered for every changed document. The
    // records and the program's folder go; nothing is written afterwards.
    void Finish();
    bool Finished() const { return finished; }

    // The writer, for taking records of a program that stopped over.
    RecoveryWriter& Writer() { return *writer; }

    // The place of `window` as a record keeps it.
    RecoveryWindow Place(const DocumentWindow* window) const;

signals:
    // A record could not be written (once, until a write succeeds again);
    // on the main thread.
    void writeFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Followed {
        uint64_t Id = 0;
        QPointer<DocumentWindow> Window;
        QRect NormalPlace;      // the last place and size while neither maximised nor minimised
        bool HasRecord = false; // something was scheduled that a removal must take back
        bool PlaceChanged = false;
        bool Closing = false;   // its close was answered: the window is on its way out
        qint64 LastEditMs = 0;  // when its last edit finished (ms since the epoch); 0 for none yet
        RecoveryWindow Written; // the place the last capture kept
    };
    void Follow(DocumentWindow* window, uint64_t id, bool hasRecord, qint64 lastEditMs);
    void Capture(Followed& followed);
    void Edited(DocumentWindow* window);
    void Saved(DocumentWindow* window);
    // The window's close was answered and it goes.
    void Closed(DocumentWindow* window);
    void Gone(DocumentWindow* window);
    // The window delivers its close event itself; whether it was accepted.
    bool DeliverClose(DocumentWindow* window, QEvent* event);
    void RememberPlace(Followed& followed);
    void CapturePlaces();

    std::unique_ptr<RecoveryWriter> writer;
    QHash<const DocumentWindow*, Followed> followed;
    QTimer* placeTimer = nullptr;
    bool keep = false;
    bool finished = false;
};
