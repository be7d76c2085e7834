// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_folder.h"

#include "image/safe_file_write.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `path` and its missing parents, each private to the user.
bool MakePath(const QByteArray& path) {
    // stat follows links, so a link to a folder is accepted as one. The recursion climbs until it
    // meets something that exists, then makes the missing levels on the way back. On failure errno
    // holds the reason, which Create reports.
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !MakePath(path.left(slash))) return false;
    // EEXIST counts as success because another process may make the same folder between the stat
    // above and this call.
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

QByteArray Parent(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArrayLiteral("/");
}

// Empties and removes the folder `path` whose lock `lockFd` is held, then
// closes the lock. The folder first leaves its name, so that no scan takes
// it for a folder whose program is gone while it is half emptied.
bool RemoveHolding(const QByteArray& path, int lockFd) {
    // For example, "/s/recovery/12-ab" becomes "/s/recovery/.gone-12-ab": same parent, so the
    // rename stays within one file system.
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray gone = path.left(slash + 1) + ".gone-" + path.mid(slash + 1);
    // If the rename fails, the folder is emptied under its old name instead.
    if (::rename(path.constData(), gone.constData()) != 0) gone = path;
    bool ok = true;
    if (const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(gone.constData())); dir) {
        // The lock file goes last: it is what keeps the folder ours.
        while (const dirent* entry = ::readdir(dir.get())) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || name == RecoveryFolder::LockFileName) continue;
            // An entry that has already vanished is no failure. Without AT_REMOVEDIR a subfolder
            // is not removed, and the rmdir below then fails as well.
            if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) != 0 && errno != ENOENT) ok = false;
        }
    } else {
        ok = false;
    }
    ::unlink((gone + '/' + RecoveryFolder::LockFileName).constData());
    if (::rmdir(gone.constData()) != 0) ok = false;
    SyncFolder(Parent(gone));
    // Closed only after the folder is gone, and on failure too, so the caller must not use the
    // descriptor again.
    if (lockFd >= 0) ::close(lockFd);
    return ok;
}

} // namespace

QString RecoveryFolder::BaseDirectory() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an empty one, so the result does not depend on the
    // working directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/RadUzuzi/recovery");
}

std::unique_ptr<RecoveryFolder> RecoveryFolder::Create(const QString& base, QString* error) {
    const QByteArray baseBytes = QFile::encodeName(base);
    const auto fail = [&](const QByteArray& where, int code) {
        if (error)
            *error = QStringLiteral("Could not make the recovery folder %1: %2")
                         .arg(QFile::decodeName(where), ErrorText(code));
        return nullptr;
    };
    if (!MakePath(baseBytes)) return fail(baseBytes, errno);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = QByteArray::number(::getpid()) + '-' +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // Built under a hidden name and renamed once the lock is held, so the folder never appears
        // under its final name unlocked.
        const QByteArray building = baseBytes + "/.new-" + name;
        const QByteArray named = baseBytes + '/' + name;
        if (::mkdir(building.constData(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return fail(building, errno);
        }
        const int fd = ::open((building + '/' + LockFileName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, since the cleanup calls below may overwrite errno.
            const int code = errno;
            if (fd >= 0) ::close(fd);
            ::unlink((building + '/' + LockFileName).constData());
            ::rmdir(building.constData());
            return fail(building, code);
        }
        struct stat st {};
        // A rename over an empty folder would replace it: a name in use is skipped.
        const bool taken = ::lstat(named.constData(), &st) == 0;
        if (taken || ::rename(building.constData(), named.constData()) != 0) {
            const int code = taken ? EEXIST : errno;
            // This also closes `fd`, so the next attempt starts with a new name and a new lock.
            RemoveHolding(building, fd);
            if (code == EEXIST || code == ENOTEMPTY) continue;
            return fail(named, code);
        }
        SyncFolder(baseBytes);
        // The object takes over `fd`; the lock lasts until its destructor or Remove closes it.
        return std::unique_ptr<RecoveryFolder>(new RecoveryFolder(QFile::decodeName(named), fd));
    }
    return fail(baseBytes, EEXIST);
}

RecoveryFolder::~RecoveryFolder() {
    // Gives up the lock but leaves the folder and its records on disk; only Remove deletes them.
    if (lockFd >= 0) ::close(lockFd);
}

QString RecoveryFolder::RecordPath(uint64_t id) const {
    return path + QLatin1Char('/') + RecordFileName(id);
}

QString RecoveryFolder::RecordFileName(uint64_t id) {
    return QString::number(id) + QStringLiteral(".record");
}

// Returns 0 for anything that is not a record name: "42.record" gives 42, "x.record" gives 0.
uint64_t RecoveryFolder::RecordId(const QString& fileName) {
    if (!fileName.endsWith(QStringLiteral(".record"))) return 0;
    const QStringView digits = QStringView(fileName).chopped(7);
    // Nineteen digits always fit into 64 bits, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 19) return 0;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
    // "042.record" is refused, so that no two names yield the same id; "0.record" falls out here
    // too.
    if (digits.startsWith(QLatin1Char('0'))) return 0;
    return digits.toULongLong();
}

bool RecoveryFolder::Remove() {
    const int fd = lockFd;
    // Cleared because RemoveHolding closes the descriptor; the destructor must not close it a
    // second time.
    lockFd = -1;
    return RemoveHolding(QFile::encodeName(path), fd);
}

bool RecoveryFolder::RemoveLocked(const QString& path, int lockFd) {
    return RemoveHolding(QFile::encodeName(path), lockFd);
}
