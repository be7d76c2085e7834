// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Writes the recovery records of the open documents on a thread of its own,
// so that the input thread only hands over a capture (RecoveryRecord with
// shared picture handles) and goes on.
//
// - At most one write is in flight at a time; captures of a document that
//   arrive meanwhile replace each other, and only the newest is written
//   when the write ends. A capture that comes while no record of its
//   document is being written is written at once: a crash loses at most the
//   edit in progress. Only a document that edits quicker than its records
//   are written (a capture came during its own write) waits 25 ms after its
//   last record for the next, so that a machine-speed run of edits keeps
//   neither the disk nor a processor busy.
// - Each record is encoded there (the saved bitmap, the packed steps) and
//   written as a whole (temporary file, fsync, rename): after a power cut
//   the old record or the new one is there, never a torn one. The folder,
//   which holds the renames, is synced when a record first appears there,
//   and else once whenever the writer has nothing more to do: a quick run of
//   edits costs one sync of the folder, not one per record.
// - A failure (a full disk, an unwritable folder) is reported once through
//   writeFailed, and again only after a write has succeeded since; the
//   record written before stays as it was.
// - The program's folder (RecoveryFolder) is made when the first record is
//   written, or when FolderPath() or Adopt() need it.
// - The process may end by exit() from anywhere (Qt's xcb plugin calls
//   exit(1) when the display goes away): an exit hook then writes what is
//   scheduled, waiting at most EndingWaitMs, and stops the thread before
//   static objects are destroyed.
// - The thread shares what it works on with the writer (nothing is freed
//   while it runs): when an end must not wait longer (a signal, exit()) and
//   the thread is stuck in the file system, it is left to end on its own and
//   no longer reaches the writer object.

#include "document/model/recovery_folder.h"
#include "document/model/recovery_record.h"
#include "document/model/recovery_record_format.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

class RecoveryWriter : public QObject {
    Q_OBJECT
public:
    // Records go into a folder of this program's own below `base`.
    explicit RecoveryWriter(const QString& base = RecoveryFolder::BaseDirectory(), QObject* parent = nullptr);
    // Writes what is still scheduled and stops (waiting as long as that
    // takes, or as LimitEndingWait() said); the folder and its records stay
    // for the next start (unless Finish() removed them).
    ~RecoveryWriter() override;
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // How long an end other than the clean exit (a signal, a logout, a lost
    // display) waits for the records to reach the disk.
    static constexpr int EndingWaitMs = 5000;

    // A new id for a document's record; ids are never reused in one run.
    uint64_t NewDocument();

    // Hands over the document's state after a finished edit; returns at once.
    // `capture` has an empty Bitmap (the writer encodes it).
    void Schedule(uint64_t document, RecoveryRecord capture);
    // The document's record goes (it was saved, or closed without saving);
    // a capture still waiting is dropped.
    void Remove(uint64_t document);

    // Waits until everything scheduled before is on disk, the folder synced
    // (or failed); false when `timeoutMs` (>= 0) ran out first.
    bool Flush(int timeoutMs = -1);
    // The program ends cleanly: what waits is dropped, the folder with every
    // record is removed. Nothing is written afterwards.
    void Finish();
    // The program ends without the clean exit: the destructor waits at most
    // `timeoutMs` for what is scheduled, and for the thread to stop.
    void LimitEndingWait(int timeoutMs);
    // Writes what is scheduled and stops the thread, waiting at most
    // `timeoutMs` (< 0: as long as it takes); nothing is written afterwards.
    // False when the time ran out: the thread is left to end on its own.
    bool Stop(int timeoutMs);

    // The program's folder, made now if needed; empty when it cannot be made.
    QString FolderPath();
    // The record file of `document` (empty without a folder).
    QString RecordPath(uint64_t document);
    // Moves the record file `recordPath` (found by a scan) into this
    // program's folder as the record of a new document, whose id it returns;
    // nothing, and `error` set, when it cannot be moved.
    std::optional<uint64_t> Adopt(const QString& recordPath, QString* error);

    // The work of one record, on the calling thread: the saved bitmap when
    // the record has none, the record encoded (steps packed once through
    // `cache`), written whole and synced as `path`. The folder is synced
    // too when the record is new there; a replaced record leaves that to
    // the caller (FolderSyncPending).
    struct RecordWrite {
        bool Written = false;
        QString Problem;     // when not: "could not write PATH (No space left on device)"
        qsizetype Bytes = 0; // the record's size
        bool FolderSyncPending = false;
    };
    static RecordWrite WriteRecord(const QString& path, RecoveryRecord& record,
                                   RecoveryRecordFormat::StepCache* cache);

signals:
    // A record could not be written; `message` says which and why. Emitted on
    // the writer's thread: connect with a queued (or the automatic) connection.
    void writeFailed(const QString& message);
    // The record of `document` is on disk, synced with the folder that names
    // it (emitted on the writer's thread).
    void recordWritten(quint64 document);

private:
    // Everything the thread works on, shared with it.
    struct Core;
    std::shared_ptr<Core> core;
    std::thread thread;
};
