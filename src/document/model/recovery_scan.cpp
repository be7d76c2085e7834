// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_scan.h"

#include "document/model/recovery_record_format.h"
#include "document/model/recovery_writer.h"
#include "image/safe_file_write.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds the records that programs left below a base folder, reads them and lets the caller take
// over or discard each one. The constructor tries the lock of each program folder and ScanProgram
// reads the records inside. With Which::Gone the locks taken stay in `held` until the destructor,
// and TakeOver works only on such folders; otherwise locks are dropped at once and running
// programs' records are listed too. Callers name a record by its index, so a used one is marked
// Gone instead of being erased.
bool IsDirectory(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Missing stands for any failure to open the lock file, not only for its absence.
enum class Lock { Taken, Busy, Missing };

// Tries the lock of the program folder `folder` without waiting; `fd` keeps
// it when it was taken.
Lock TryLock(const QString& folder, int operation, bool create, int* fd) {
    const QByteArray lockPath =
        QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(RecoveryFolder::LockFileName));
    *fd = ::open(lockPath.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    // flock() does not need write access, so a lock file that may only be read can still be
    // locked.
    if (*fd < 0 && errno == EACCES) *fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (*fd < 0) return Lock::Missing;
    // LOCK_NB makes a held lock fail at once instead of waiting. Any failure counts as Busy, so in
    // doubt the folder is taken for a running program's.
    if (::flock(*fd, operation | LOCK_NB) == 0) return Lock::Taken;
    ::close(*fd);
    *fd = -1;
    return Lock::Busy;
}

// Whether `folder` still holds a record file.
bool HasRecords(const QString& folder) {
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) return true; // unknown: kept
    while (const dirent* entry = ::readdir(dir.get()))
        if (RecoveryFolder::RecordId(QFile::decodeName(entry->d_name)) != 0) return true;
    return false;
}

} // namespace

RecoveryScan::RecoveryScan(const QString& base, Which which) : which(which) {
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(QFile::encodeName(base).constData()));
    if (!dir) {
        // No folder: no program has kept a record yet.
        if (errno != ENOENT)
            folderProblems.append(
                QStringLiteral("Could not read the recovery folder %1: %2.").arg(base, ErrorText(errno)));
        return;
    }
    std::vector<QString> programs, leftovers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // IsDirectory does not follow links, so a symbolic link to a folder is skipped like a
        // plain file.
        if (name == "." || name == ".." || !IsDirectory(::dirfd(dir.get()), entry->d_name)) continue;
        const QString path = base + QLatin1Char('/') + QFile::decodeName(name);
        if (name.startsWith(".new-") || name.startsWith(".gone-"))
            leftovers.push_back(path);
        else if (!name.startsWith('.'))
            programs.push_back(path);
    }
    // readdir() promises no order. Sorting here, with the stable sort below, gives records of
    // equal time the same order on each scan.
    std::sort(programs.begin(), programs.end());

    for (const QString& program : programs) {
        int fd = -1;
        // A probe of --recover-list takes the lock shared and lets it go at
        // once, before the records are read: while it holds it, a scan at
        // another program's start takes the folder for a running program's
        // and does not offer its records at that start.
        const Lock lock =
            TryLock(program, which == Which::Gone ? LOCK_EX : LOCK_SH, which == Which::Gone, &fd);
        const bool running = lock == Lock::Busy;
        if (which == Which::Gone) {
            if (running) continue;
            // The descriptor is kept open because closing it would release the lock and let
            // another scan take the same records.
            if (lock == Lock::Taken) held.push_back({program, fd});
            ScanProgram(program, false);
            continue;
        }
        // Closing also lets go of the shared lock; `fd` is -1 when none was taken.
        if (fd >= 0) ::close(fd);
        ScanProgram(program, running);
    }

    // Folders a program was making or removing when it stopped hold no
    // record to offer; one with a free lock is cleared away.
    if (which == Which::Gone) {
        for (const QString& leftover : leftovers) {
            int fd = -1;
            // The lock file is not created here, so a leftover without one is left alone.
            // RemoveLocked takes over the descriptor and closes it.
            if (TryLock(leftover, LOCK_EX, false, &fd) == Lock::Taken)
                RecoveryFolder::RemoveLocked(leftover, fd);
        }
    }

    // Readable records come first, the latest edit on top, then the unreadable ones in the order
    // found: edits at 100 and 300 and a damaged record give 300, 100, damaged.
    std::stable_sort(records.begin(), records.end(), [](const FoundRecord& a, const FoundRecord& b) {
        if (bool(a.Record) != bool(b.Record)) return bool(a.Record);
        return a.Record && a.Record->LastEditMs > b.Record->LastEditMs;
    });
}

// A held folder whose records were all taken or discarded is removed. One that still has some is
// only unlocked, so that a later scan can offer them again.
RecoveryScan::~RecoveryScan() {
    for (const HeldFolder& folder : held) {
        if (!HasRecords(folder.Path))
            RecoveryFolder::RemoveLocked(folder.Path, folder.LockFd);
        else
            ::close(folder.LockFd);
    }
}

void RecoveryScan::ScanProgram(const QString& folder, bool running) {
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        folderProblems.append(
            QStringLiteral("Could not read the recovery folder %1: %2.").arg(folder, ErrorText(errno)));
        return;
    }
    // Sorted by the number, not the text, so record 9 comes before record 10.
    std::vector<std::pair<uint64_t, QString>> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        // RecordId gives 0 for "lock", "." and other names, which skips them.
        if (const uint64_t id = RecoveryFolder::RecordId(name)) names.emplace_back(id, name);
    }
    std::sort(names.begin(), names.end());
    for (const auto& [id, name] : names) {
        FoundRecord found;
        found.Path = folder + QLatin1Char('/') + name;
        found.ProgramFolder = folder;
        found.ProgramRunning = running;
        RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(found.Path);
        // A record that cannot be read is listed too, with its reason, so that Messages can report
        // it and Discard can delete it.
        if (read.Record) {
            found.Record = std::move(read.Record);
            found.FileChanged = found.Record->FileChangedOnDisk();
        } else {
            found.Problem =
                QStringLiteral("Could not read the recovery record %1: %2.").arg(found.Path, read.Problem);
        }
        records.push_back(std::move(found));
    }
}

QStringList RecoveryScan::Messages() const {
    QStringList messages = folderProblems;
    // Once a damaged record is discarded, its message is no longer given.
    for (const FoundRecord& found : records)
        if (!found.Problem.isEmpty() && !found.Gone) messages.append(found.Problem);
    return messages;
}

bool RecoveryScan::Held(const QString& folder) const {
    return std::any_of(held.begin(), held.end(), [&](const HeldFolder& h) { return h.Path == folder; });
}

std::optional<uint64_t> RecoveryScan::TakeOver(size_t index, RecoveryWriter& writer, QString* error) {
    const auto fail = [error](const QString& text) -> std::optional<uint64_t> {
        if (error) *error = text;
        return std::nullopt;
    };
    if (index >= records.size()) return fail(QStringLiteral("No such recovery record."));
    FoundRecord& found = records[index];
    if (found.Gone) return fail(QStringLiteral("The recovery record %1 was taken already.").arg(found.Path));
    if (!found.Record) return fail(found.Problem);
    // The lock must be held by this very scan; without it another program could be using the same
    // record.
    if (which != Which::Gone || !Held(found.ProgramFolder))
        return fail(QStringLiteral("The recovery record %1 belongs to a running program.").arg(found.Path));
    const std::optional<uint64_t> id = writer.Adopt(found.Path, error);
    // Set only after success, so a take-over that failed can be tried again.
    if (id) found.Gone = true;
    return id;
}

bool RecoveryScan::Discard(size_t index, QString* error) {
    if (index >= records.size()) {
        if (error) *error = QStringLiteral("No such recovery record.");
        return false;
    }
    FoundRecord& found = records[index];
    // Discarding twice, or after a take-over, succeeds without touching the disk.
    if (found.Gone) return true;
    // This is the state found during the scan; the lock is not tried again here.
    if (found.ProgramRunning) {
        if (error)
            *error = QStringLiteral("The recovery record %1 belongs to a running program.").arg(found.Path);
        return false;
    }
    // A file that is gone already counts as deleted.
    if (::unlink(QFile::encodeName(found.Path).constData()) != 0 && errno != ENOENT) {
        if (error)
            *error = QStringLiteral("Could not delete the recovery record %1: %2.")
                         .arg(found.Path, ErrorText(errno));
        return false;
    }
    found.Gone = true;
    return true;
}
