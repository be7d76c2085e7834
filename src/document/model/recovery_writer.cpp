// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_writer.h"

#include "document/model/recovery_capture.h"
#include "document/model/recovery_record_format.h"
#include "image/safe_file_write.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::milliseconds FolderSyncInterval{1000};

QString DirectoryOf(const QString& path) {
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

struct Job {
    std::optional<RecoveryRecord> Capture; // nothing: remove the record
    // Scheduled while the document's record was being written: edits come
    // quicker than records can be written.
    bool Quick = false;
};

// How long after its last record a document that edits quicker than its
// records are written waits for the next one. An edit after a write has
// ended is written at once.
constexpr std::chrono::milliseconds QuickEditGap{25};

} // namespace

struct RecoveryWriter::Core {
    explicit Core(const QString& base, RecoveryWriter* owner) : base(base), owner(owner) {}

    void Run();
    void Work();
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
    // Calls `call` with the writer, unless the writer has let go of the thread.
    template <typename Call> void Announce(Call call);

    const QString base;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<uint64_t, Job> pending;
    std::deque<uint64_t> order; // the documents in `pending`, first come first
    bool busy = false;
    uint64_t writing = 0; // the document of the write in flight, when busy
    // When each document's last record was written; the writer thread's.
    std::map<uint64_t, std::chrono::steady_clock::time_point> lastWrite;
    bool stopping = false;
    bool finished = false;    // Finish(): what waits is dropped
    bool closed = false;      // Stop() is through: nothing is taken any more
    bool threadEnded = false; // Run() has returned
    int endingWaitMs = -1;
    uint64_t nextId = 1;

    std::mutex folderMutex;
    std::unique_ptr<RecoveryFolder> folder;
    bool folderClosed = false; // after Finish(): no folder is made again

    // Whom the thread announces to; nobody once the thread is left behind.
    std::mutex ownerMutex;
    RecoveryWriter* owner;

    // The writer thread's own.
    struct DocumentState {
        RecoveryRecordFormat::StepCache Steps;
        // The document's file as it was at its first record: a later change on
        // disk is someone else's.
        bool HasStamp = false;
        FileStamp Stamp;
    };
    std::map<uint64_t, std::unique_ptr<DocumentState>> documents;
    bool failureReported = false;
    bool folderSyncPending = false;
    std::chrono::steady_clock::time_point folderSyncPendingSince{};
    std::vector<uint64_t> writtenUnsynced; // announced once the folder is synced
};

namespace {

// The writers alive, for the exit hook. Never destroyed: a writer that goes
// after the static objects still finds it.
struct LiveWriters {
    std::mutex mutex;
    std::vector<RecoveryWriter*> writers;
};
LiveWriters& Live() {
    static LiveWriters* const live = new LiveWriters;
    return *live;
}

// exit() from anywhere: what is scheduled reaches the disk, and no thread
// writes on while the static objects go.
void StopWritersAtExit() {
    LiveWriters& live = Live();
    const std::lock_guard lock(live.mutex);
    for (RecoveryWriter* writer : live.writers)
        writer->Stop(RecoveryWriter::EndingWaitMs);
}

void HookExit() {
    static const bool hooked = [] {
        // What the thread and the hook use is made before the hook is
        // registered, so that it is destroyed (if ever) after the hook ran.
        Live();
        FileWriteFaultsForTesting();
        return std::atexit(&StopWritersAtExit) == 0;
    }();
    (void)hooked;
}

} // namespace

RecoveryWriter::RecoveryWriter(const QString& base, QObject* parent)
    : QObject(parent), core(std::make_shared<Core>(base, this)) {
    HookExit();
    thread = std::thread([core = core] { core->Run(); });
    LiveWriters& live = Live();
    const std::lock_guard lock(live.mutex);
    live.writers.push_back(this);
}

RecoveryWriter::~RecoveryWriter() {
    {
        LiveWriters& live = Live();
        const std::lock_guard lock(live.mutex);
        std::erase(live.writers, this);
    }
    int waitMs = -1;
    {
        const std::lock_guard lock(core->mutex);
        waitMs = core->endingWaitMs;
    }
    // What is scheduled is written first: the records are what a next
    // start recovers.
    Stop(waitMs);
}

void RecoveryWriter::LimitEndingWait(int timeoutMs) {
    const std::lock_guard lock(core->mutex);
    core->endingWaitMs = std::max(timeoutMs, 0);
}

bool RecoveryWriter::Stop(int timeoutMs) {
    if (!thread.joinable()) return true;
    const auto deadline = timeoutMs < 0
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = false;
    {
        std::unique_lock lock(core->mutex);
        core->idle.wait_until(lock, deadline,
                              [this] { return (core->pending.empty() && !core->busy) || core->finished; });
        core->stopping = true;
        core->wake.notify_all();
        ended = core->idle.wait_until(lock, deadline, [this] { return core->threadEnded; });
        core->closed = true;
    }
    if (ended) {
        thread.join();
        return true;
    }
    // Stuck in the file system: the thread keeps its share of the core and
    // ends when the call returns, or with the process; it no longer reaches
    // this object.
    {
        const std::lock_guard lock(core->ownerMutex);
        core->owner = nullptr;
    }
    thread.detach();
    return false;
}

uint64_t RecoveryWriter::NewDocument() {
    const std::lock_guard lock(core->mutex);
    return core->nextId++;
}

void RecoveryWriter::Schedule(uint64_t document, RecoveryRecord capture) {
    std::optional<RecoveryRecord> replaced;
    bool added = false;
    {
        const std::lock_guard lock(core->mutex);
        if (core->finished || core->closed) return;
        auto [it, isNew] = core->pending.try_emplace(document);
        added = isNew;
        if (added) core->order.push_back(document);
        // The newest capture wins; the one it replaces is let go outside the lock.
        replaced = std::exchange(it->second.Capture, std::move(capture));
        if (core->busy && core->writing == document) it->second.Quick = true;
    }
    // A capture that replaces one is found where that one waits: the writer
    // is not woken for every quick edit.
    if (added) core->wake.notify_one();
}

void RecoveryWriter::Remove(uint64_t document) {
    std::optional<RecoveryRecord> replaced;
    {
        const std::lock_guard lock(core->mutex);
        if (core->finished || core->closed) return;
        auto [it, added] = core->pending.try_emplace(document);
        if (added) core->order.push_back(document);
        replaced = std::exchange(it->second.Capture, std::nullopt);
    }
    core->wake.notify_one();
}

bool RecoveryWriter::Flush(int timeoutMs) {
    std::unique_lock lock(core->mutex);
    const auto done = [this] {
        return (core->pending.empty() && !core->busy) || core->finished || core->closed;
    };
    if (timeoutMs < 0) {
        core->idle.wait(lock, done);
        return true;
    }
    return core->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void RecoveryWriter::Finish() {
    std::map<uint64_t, Job> dropped;
    {
        std::unique_lock lock(core->mutex);
        // After Stop() the records stay: the end was not the clean one.
        if (core->finished || core->closed) return;
        dropped.swap(core->pending);
        core->order.clear();
        core->finished = true;
        core->stopping = true;
        // A write in flight ends before the folder goes.
        core->idle.wait(lock, [this] { return !core->busy; });
    }
    core->wake.notify_all();
    core->idle.notify_all();
    if (thread.joinable()) thread.join();
    const std::lock_guard lock(core->folderMutex);
    if (core->folder) core->folder->Remove();
    core->folder.reset();
    core->folderClosed = true;
}

QString RecoveryWriter::FolderPath() {
    RecoveryFolder* f = core->Folder(nullptr);
    return f ? f->Path() : QString();
}

QString RecoveryWriter::RecordPath(uint64_t document) {
    RecoveryFolder* f = core->Folder(nullptr);
    return f ? f->RecordPath(document) : QString();
}

std::optional<uint64_t> RecoveryWriter::Adopt(const QString& recordPath, QString* error) {
    QString folderError;
    RecoveryFolder* f = core->Folder(&folderError);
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
    SyncFolder(f->Path());
    SyncFolder(DirectoryOf(recordPath));
    return id;
}

RecoveryFolder* RecoveryWriter::Core::Folder(QString* error) {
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

template <typename Call> void RecoveryWriter::Core::Announce(Call call) {
    const std::lock_guard lock(ownerMutex);
    if (owner) call(*owner);
}

void RecoveryWriter::Core::Run() {
    Work();
    {
        const std::lock_guard lock(mutex);
        threadEnded = true;
    }
    idle.notify_all();
}

void RecoveryWriter::Core::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !order.empty(); });
        if (order.empty()) {
            if (stopping) return;
            continue;
        }
        // The first document that may be written now: one whose edits come
        // quicker than its records waits the gap after its last one, the
        // newest capture replacing the others meanwhile. An end writes all.
        const auto now = std::chrono::steady_clock::now();
        auto next = order.end();
        auto soonest = std::chrono::steady_clock::time_point::max();
        for (auto o = order.begin(); o != order.end(); ++o) {
            const auto last = lastWrite.find(*o);
            const auto at = last == lastWrite.end() ? now : last->second + QuickEditGap;
            if (stopping || !pending.find(*o)->second.Quick || at <= now) {
                next = o;
                break;
            }
            soonest = std::min(soonest, at);
        }
        if (next == order.end()) {
            wake.wait_until(lock, soonest);
            continue;
        }
        const uint64_t document = *next;
        order.erase(next);
        auto it = pending.find(document);
        Job job = std::move(it->second);
        pending.erase(it);
        const bool removal = !job.Capture;
        busy = true;
        writing = document;
        lock.unlock();
        Perform(document, std::move(job));
        lock.lock();
        if (removal)
            lastWrite.erase(document);
        else
            lastWrite[document] = std::chrono::steady_clock::now();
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

void RecoveryWriter::Core::Perform(uint64_t document, Job job) {
    if (job.Capture) {
        Write(document, std::move(*job.Capture));
        return;
    }
    documents.erase(document);
    const std::lock_guard lock(folderMutex);
    if (folder && ::unlink(QFile::encodeName(folder->RecordPath(document)).constData()) == 0) FolderChanged();
}

void RecoveryWriter::Core::FolderChanged() {
    if (!folderSyncPending) folderSyncPendingSince = std::chrono::steady_clock::now();
    folderSyncPending = true;
}

void RecoveryWriter::Core::SyncFolderIfNeeded() {
    if (!folderSyncPending) return;
    folderSyncPending = false;
    {
        const std::lock_guard lock(folderMutex);
        if (folder) SyncFolder(folder->Path());
    }
    for (const uint64_t document : std::exchange(writtenUnsynced, {}))
        Announce([document](RecoveryWriter& w) { emit w.recordWritten(document); });
}

void RecoveryWriter::Core::Write(uint64_t document, RecoveryRecord record) {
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
    Announce([document](RecoveryWriter& w) { emit w.recordWritten(document); });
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

void RecoveryWriter::Core::Report(const QString& message) {
    if (failureReported) return;
    failureReported = true;
    Announce([&message](RecoveryWriter& w) { emit w.writeFailed(message); });
}
