// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Writes the recovery records of the open documents on a thread of its own,
// so that the input thread only hands over a capture (RecoveryRecord with
// shared picture handles) and goes on.
//
// - At most one write is in flight at a time; captures of a document that
//   arrive meanwhile replace each other, and only the newest is written
//   when the write ends. A capture is never held back: a crash loses at
//   most the edit in progress.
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

#include "document/model/recovery_folder.h"
#include "document/model/recovery_record.h"
#include "document/model/recovery_record_format.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RecoveryWriter : public QObject {
    Q_OBJECT
public:
    // Records go into a folder of this program's own below `base`.
    explicit RecoveryWriter(const QString& base = RecoveryFolder::BaseDirectory(), QObject* parent = nullptr);
    // Writes what is still scheduled and stops; the folder and its records
    // stay for the next start (unless Finish() removed them).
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
    struct Job {
        std::optional<RecoveryRecord> Capture; // nothing: remove the record
    };
    void Run();
    void Perform(uint64_t document, Job job);
    void Write(uint64_t document, RecoveryRecord record);
    void Report(const QString& message);
    // The renames and removals since the last sync reach the disk; the
    // records they wrote are announced.
    void SyncFolderIfNeeded();
    // A rename or removal in the folder waits for its sync.
    void FolderChanged();
    // The folder, made if needed; nullptr (reported) when it cannot be.
    RecoveryFolder* Folder(QString* error);

    const QString base;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<uint64_t, Job> pending;
    std::deque<uint64_t> order; // the documents in `pending`, first come first
    bool busy = false;
    bool stopping = false;
    bool finished = false;
    uint64_t nextId = 1;

    std::mutex folderMutex;
    std::unique_ptr<RecoveryFolder> folder;
    bool folderClosed = false; // after Finish(): no folder is made again

    // The writer thread's own.
    struct DocumentState;
    std::map<uint64_t, std::unique_ptr<DocumentState>> documents;
    bool failureReported = false;
    bool folderSyncPending = false;
    std::chrono::steady_clock::time_point folderSyncPendingSince{};
    std::vector<uint64_t> writtenUnsynced; // announced once the folder is synced

    std::thread thread;
};
