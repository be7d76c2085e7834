// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/safe_file_write.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char TemporaryPrefix[] = ".raduzuzi-";
constexpr char TemporarySuffix[] = ".tmp";
constexpr int MaxLinks = 40; // the kernel's own limit for one path

ssize_t WriteCall(int fd, const void* data, size_t size) {
    const FileWriteFaults& f = FileWriteFaultsForTesting();
    return f.write ? f.write(fd, data, size) : ::write(fd, data, size);
}
int SyncCall(int fd) {
    const FileWriteFaults& f = FileWriteFaultsForTesting();
    return f.sync ? f.sync(fd) : ::fsync(fd);
}
int ReserveCall(int fd, off_t length) {
    const FileWriteFaults& f = FileWriteFaultsForTesting();
    return f.reserve ? f.reserve(fd, length) : ::posix_fallocate(fd, 0, length);
}
int CloseCall(int fd) {
    const FileWriteFaults& f = FileWriteFaultsForTesting();
    return f.close ? f.close(fd) : ::close(fd);
}

// Tells apart the temporaries of processes on other machines that share the
// directory (a home on a network drive): their process ids mean nothing here.
quint32 HostTag() {
    static const quint32 tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        quint32 h = 2166136261u; // FNV-1a: the same on every build
        for (const char* c = name; *c != '\0'; ++c) {
            h ^= uchar(*c);
            h *= 16777619u;
        }
        return h;
    }();
    return tag;
}

// The process id of a temporary file's name, when it is one of this machine's.
bool TemporaryOwner(const QByteArray& name, pid_t* pid) {
    if (!name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix)) return false;
    const QByteArray middle =
        name.mid(qsizetype(sizeof TemporaryPrefix - 1),
                 name.size() - qsizetype(sizeof TemporaryPrefix - 1) - qsizetype(sizeof TemporarySuffix - 1));
    const QList<QByteArray> parts = middle.split('-');
    if (parts.size() != 3) return false;
    bool pidOk = false, tagOk = false, uniqueOk = false;
    const qlonglong id = parts[0].toLongLong(&pidOk, 10);
    const uint tag = parts[1].toUInt(&tagOk, 16);
    parts[2].toULongLong(&uniqueOk, 16);
    if (!pidOk || !tagOk || !uniqueOk || id <= 0 || id > INT_MAX || tag != HostTag()) return false;
    *pid = pid_t(id);
    return true;
}

QByteArray DirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// `path` with every symbolic link followed; empty for a loop or an unreadable link.
QByteArray ResolveLinks(QByteArray path) {
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size()) return {};
        target.truncate(n);
        path = target.startsWith('/') ? target : DirectoryOf(path) + '/' + target;
    }
    return {};
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = WriteCall(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// Removes the temporaries of this machine's processes that are gone; those of
// live processes (this one included) are being written.
void RemoveDeadTemporaries(const QByteArray& directory) {
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(directory.constData()));
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir.get())) {
        pid_t pid = 0;
        if (!TemporaryOwner(QByteArray(entry->d_name), &pid) || pid == self) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue; // alive, or another user's live process
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

int CreateTemporary(const QByteArray& directory, mode_t mode, QByteArray* name) {
    if (FileWriteFaultsForTesting().refuseTemporary) {
        errno = EACCES;
        return -1;
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = directory + '/' +
                QFile::encodeName(TemporaryFileName(::getpid(), QRandomGenerator::global()->generate64()));
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Only root may give a file away; others may still keep its group when they
// belong to it. The mode comes after: a change of owner clears set-id bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    [[maybe_unused]] const bool owned =
        ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
    ::fchmod(fd, old.st_mode & 07777);
}

// Overwrites the file itself: used when no temporary file can take its place.
FileWriteResult WriteInPlace(const QByteArray& target, const QByteArray& bytes) {
    // Not truncated on opening: the old bytes stay until the new ones arrive.
    // The name was resolved and checked: should it have become a link or a
    // FIFO since, the opening fails rather than follow it or wait.
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FileWriteResult::CannotCreate;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileWriteResult::CannotCreate;
    }
    // With the space reserved first, a full disk fails before any old byte is lost.
    const int reserved = ReserveCall(fd, off_t(bytes.size()));
    if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG) {
        // A reservation that failed part-way may have made the file longer.
        [[maybe_unused]] const int restored = ::ftruncate(fd, st.st_size);
        CloseCall(fd);
        return FileWriteResult::WriteFailed;
    }
    bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && SyncCall(fd) == 0;
    if (CloseCall(fd) != 0) ok = false;
    return ok ? FileWriteResult::Written : FileWriteResult::WriteFailed;
}

} // namespace

FileWriteFaults& FileWriteFaultsForTesting() {
    // Never destroyed: a writer thread still running at exit() may call it.
    static FileWriteFaults* const faults = new FileWriteFaults;
    return *faults;
}

FileWriteResult ReplacePrivateFile(const QString& path, const QByteArray& bytes, bool syncFolder) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray directory = DirectoryOf(target);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray temporary = directory + "/." + target.mid(slash + 1) + ".tmp";
    if (FileWriteFaultsForTesting().refuseTemporary) return FileWriteResult::CannotCreate;
    // Not followed through a link: the folder is the program's own.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return FileWriteResult::CannotCreate;
    // The data and the size reach the disk before the rename can.
    bool ok = WriteAll(fd, bytes) && SyncCall(fd) == 0;
    if (CloseCall(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.constData());
        return FileWriteResult::WriteFailed;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return FileWriteResult::CannotCreate;
    }
    if (syncFolder) SyncFolder(directory);
    return FileWriteResult::Written;
}

void SyncFolder(const QByteArray& directory) {
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename itself reaches the disk; some file systems cannot say.
    const FileWriteFaults& f = FileWriteFaultsForTesting();
    f.syncDirectory ? f.syncDirectory(fd) : ::fsync(fd);
    ::close(fd);
}

void SyncFolder(const QString& directory) {
    SyncFolder(QFile::encodeName(directory));
}

QString ErrorText(int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

QString TemporaryFileName(pid_t pid, quint64 unique) {
    return QLatin1String(TemporaryPrefix) + QString::number(pid) + QLatin1Char('-') +
           QStringLiteral("%1").arg(HostTag(), 8, 16, QLatin1Char('0')) + QLatin1Char('-') +
           QString::number(unique, 16) + QLatin1String(TemporarySuffix);
}

FileWriteResult WriteWholeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = ResolveLinks(QFile::encodeName(path));
    if (target.isEmpty()) return FileWriteResult::CannotCreate;
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    // The rename would bypass the target's own permissions, so a file that is
    // not writable (also for root: no write bit at all) is left alone.
    if (exists &&
        (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 ||
         (old.st_mode & 0222) == 0))
        return FileWriteResult::CannotCreate;

    // A new file in its place would leave the other names of a hard-linked
    // file with the old content.
    if (exists && old.st_nlink > 1) return WriteInPlace(target, bytes);

    const QByteArray directory = DirectoryOf(target);
    RemoveDeadTemporaries(directory);
    QByteArray temporary;
    // A new file gets the usual mode (the umask applies); a replacement gets
    // the old file's, set before any byte is in it.
    const int fd = CreateTemporary(directory, exists ? 0600 : 0666, &temporary);
    if (fd < 0) return exists ? WriteInPlace(target, bytes) : FileWriteResult::CannotCreate;
    if (exists) KeepOwnerAndMode(fd, old);

    // Synced before the rename: after a power cut the name holds either the
    // old content or the whole new one, never an empty file.
    bool ok = WriteAll(fd, bytes) && SyncCall(fd) == 0;
    if (CloseCall(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.constData());
        return FileWriteResult::WriteFailed;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        // A sticky directory keeps others from replacing a file they may still write.
        if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, bytes);
        return FileWriteResult::CannotCreate;
    }
    SyncFolder(directory);
    return FileWriteResult::Written;
}
