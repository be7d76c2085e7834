// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_writer.h"

#include "document/model/recovery_capture.h"
#include "document/model/recovery_record_format.h"
#include "image/safe_file_write.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

struct RecoveryWriter::DocumentState {
    RecoveryRecordFormat::StepCache Steps;
    // The document's file as it was at its first record: a later change on
    // disk is someone else's.
    bool HasStamp = false;
    FileStamp Stamp;
};

namespace {

constexpr std::chrono::milliseconds FolderSyncInterval{1000};

QString ErrorText(int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

void SyncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString DirectoryOf(const QString& path) {
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

} // namespace

RecoveryWriter::RecoveryWriter(const QString& base, QObject* parent) : QObject(parent), base(base) {
    thread = std::thread([this] { Run(); });
}

RecoveryWriter::~RecoveryWriter() {
    {
        std::unique_lock lock(mutex);
        // What is scheduled is written first: the records are what a next
        // start recovers.
        idle.wait(lock, [this] { return (pending.empty() && !busy) || finished; });
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

uint64_t RecoveryWriter::NewDocument() {
    const std::lock_guard lock(mutex);
    return nextId++;
}

void RecoveryWriter::Schedule(uint64_t document, RecoveryRecord capture) {
    std::optional<RecoveryRecord> replaced;
    bool added = false;
    {
        const std::lock_guard lock(mutex);
        if (finished) return;
        auto [it, isNew] = pending.try_emplace(document);
        added = isNew;
        if (added) order.push_back(document);
        // The newest capture wins; the one it replaces is let go outside the lock.
        replaced = std::exchange(it->second.Capture, std::move(capture));
    }
    // A capture that replaces one is found where that one waits: the writer
    // is not woken for every quick edit.
    if (added) wake.notify_one();
}

void RecoveryWriter::Remove(uint64_t document) {
    std::optional<RecoveryRecord> replaced;
    {
        const std::lock_guard lock(mutex);
        if (finished) return;
        auto [it, added] = pending.try_emplace(document);
        if (added) order.push_back(document);
        replaced = std::exchange(it->second.Capture, std::nullopt);
    }
    wake.notify_one();
}

bool RecoveryWriter::Flush(int timeoutMs) {
    std::unique_lock lock(mutex);
    const auto done = [this] { return (pending.empty() && !busy) || finished; };
    if (timeoutMs < 0) {
        idle.wait(lock, done);
        return true;
    }
    return idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void RecoveryWriter::Finish() {
    std::map<uint64_t, Job> dropped;
    {
        std::unique_lock lock(mutex);
        if (finished) return;
        dropped.swap(pending);
        order.clear();
        finished = true;
        stopping = true;
        // A write in flight ends before the folder goes.
        idle.wait(lock, [this] { return !busy; });
    }
    wake.notify_all();
    idle.notify_all();
    if (thread.joinable()) thread.join();
    const std::lock_guard lock(folderMutex);
    if (folder) folder->Remove();
    folder.reset();
    folderClosed = true;
}

QString RecoveryWriter::FolderPath() {
    RecoveryFolder* f = Folder(nullptr);
    return f ? f->Path() : QString();
}

QString RecoveryWriter::RecordPath(uint64_t document) {
    RecoveryFolder* f = Folder(nullptr);
    return f ? f->RecordPath(document) : QString();
}

std::optional<uint64_t> RecoveryWriter::Adopt(const QString& recordPath, QString* error) {
    QString folderError;
    RecoveryFolder* f = Folder(&folderError);
    if (!f) {
        if (error) *error = folderError;
        return std::nullopt;
    }
    const uint64_t id = NewDocument();
    const QString target = f->RecordPath(id);
    const QByteArray from = QFile::encodeName(recordPath), to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        // Another file system (a folder moved by hand): copied, then removed.
        QFile source(recordPath);
        if (code != EXDEV || !source.open(QIODevice::ReadOnly) ||
            WriteWholeFile(target, source.readAll()) != FileWriteResult::Written) {
            if (error)
                *error = QStringLiteral("Could not move the recovery record %1 to %2: %3")
                             .arg(recordPath, target, ErrorText(code));
            return std::nullopt;
        }
        ::unlink(from.constData());
    }
    SyncDirectory(f->Path());
    SyncDirectory(DirectoryOf(recordPath));
    return id;
}

RecoveryFolder* RecoveryWriter::Folder(QString* error) {
    const std::lock_guard lock(folderMutex);
    if (folderClosed) {
        if (error) *error = QStringLiteral("The recovery folder is closed: the program is ending");
        return nullptr;
    }
    if (!folder) {
        QString why;
        folder = RecoveryFolder::Create(base, &why);
        if (!folder && error) *error = why;
    }
    return folder.get();
}

void RecoveryWriter::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !order.empty(); });
        if (order.empty()) {
            if (stopping) return;
            continue;
        }
        const uint64_t document = order.front();
        order.pop_front();
        auto it = pending.find(document);
        Job job = std::move(it->second);
        pending.erase(it);
        busy = true;
        lock.unlock();
        Perform(document, std::move(job));
        lock.lock();
        // Nothing more to do now: the folder once for the whole run, and
        // at least once a second while edits keep coming.
        if (folderSyncPending && (order.empty() || std::chrono::steady_clock::now() - folderSyncPendingSince >
                                                       FolderSyncInterval)) {
            lock.unlock();
            SyncFolderIfNeeded();
            lock.lock();
        }
        busy = false;
        idle.notify_all();
        if (stopping && (finished || order.empty())) return;
    }
}

void RecoveryWriter::Perform(uint64_t document, Job job) {
    if (job.Capture) {
        Write(document, std::move(*job.Capture));
        return;
    }
    documents.erase(document);
    const std::lock_guard lock(folderMutex);
    if (folder && ::unlink(QFile::encodeName(folder->RecordPath(document)).constData()) == 0) FolderChanged();
}

void RecoveryWriter::FolderChanged() {
    if (!folderSyncPending) folderSyncPendingSince = std::chrono::steady_clock::now();
    folderSyncPending = true;
}

void RecoveryWriter::SyncFolderIfNeeded() {
    if (!folderSyncPending) return;
    folderSyncPending = false;
    {
        const std::lock_guard lock(folderMutex);
        if (folder) SyncFolder(folder->Path());
    }
    for (const uint64_t document : std::exchange(writtenUnsynced, {}))
        emit recordWritten(document);
}

void RecoveryWriter::Write(uint64_t document, RecoveryRecord record) {
    QString folderError;
    RecoveryFolder* f = Folder(&folderError);
    if (!f) {
        Report(folderError + QStringLiteral("; edits are not kept for recovery."));
        return;
    }
    std::unique_ptr<DocumentState>& state = documents[document];
    if (!state) state = std::make_unique<DocumentState>();
    if (!record.HasFileStamp) {
        if (!state->HasStamp && !record.Unnamed) {
            state->Stamp = FileStamp::Of(record.FileName);
            state->HasStamp = true;
        }
        record.HasFileStamp = state->HasStamp;
        record.File = state->Stamp;
    }
    const RecordWrite written = WriteRecord(f->RecordPath(document), record, &state->Steps);
    if (!written.Written) {
        Report(QStringLiteral("Edits of %1 are not kept for recovery: %2.")
                   .arg(record.Caption(), written.Problem));
        return;
    }
    failureReported = false;
    if (written.FolderSyncPending) {
        FolderChanged();
        writtenUnsynced.push_back(document);
        return;
    }
    emit recordWritten(document);
}

RecoveryWriter::RecordWrite RecoveryWriter::WriteRecord(const QString& path, RecoveryRecord& record,
                                                        RecoveryRecordFormat::StepCache* cache) {
    RecordWrite outcome;
    if (record.Bitmap.isEmpty())
        record.Bitmap = SavedBitmap(record.Picture, record.CarImage, record.Orientation);
    const QByteArray bytes = RecoveryRecordFormat::Encode(record, cache);
    outcome.Bytes = bytes.size();
    if (bytes.size() > RecoveryRecordFormat::MaxRecordBytes) {
        outcome.Problem = QStringLiteral("its record would be too large");
        return outcome;
    }
    errno = 0;
    // A record that is new needs its folder synced at once: there is no old
    // one to fall back on.
    struct stat st {};
    const bool replaces = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    const FileWriteResult result = ReplacePrivateFile(path, bytes, !replaces);
    const int code = errno;
    outcome.Written = result == FileWriteResult::Written;
    outcome.FolderSyncPending = outcome.Written && replaces;
    if (!outcome.Written)
        outcome.Problem = QStringLiteral("could not write %1 (%2)").arg(path, ErrorText(code));
    return outcome;
}

void RecoveryWriter::Report(const QString& message) {
    if (failureReported) return;
    failureReported = true;
    emit writeFailed(message);
}
