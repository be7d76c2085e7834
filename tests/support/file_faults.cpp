// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/file_faults.h"

#include "image/safe_file_write.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Makes file writing fail on demand, in two ways. InjectedFaults sets hooks in the one shared
// FileWriteFaults object, and its destructor puts a default one back, so that no fault reaches the
// next test. SmallFilesystem mounts a real tmpfs, which LeaveFree fills up.
InjectedFaults::~InjectedFaults() {
    FileWriteFaultsForTesting() = FileWriteFaults{};
}

void InjectedFaults::RefuseTemporary() {
    FileWriteFaultsForTesting().refuseTemporary = true;
}

void InjectedFaults::DiskFullAfter(qsizetype bytes) {
    room = bytes;
    // The hook counts down this object's `room`, so it must not outlive the object; the destructor
    // removes it.
    FileWriteFaultsForTesting().write = [this](int fd, const void* data, size_t size) -> ssize_t {
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        // A write across the limit is cut short: with room for 10 bytes, a write of 16 stores 10
        // and the next one fails.
        const ssize_t n = ::write(fd, data, std::min(size, size_t(room)));
        if (n > 0) room -= n;
        return n;
    };
}

void InjectedFaults::SyncFails() {
    FileWriteFaultsForTesting().sync = [](int) {
        errno = EIO;
        return -1;
    };
}

void InjectedFaults::CloseFails() {
    // The descriptor is really closed before the error is reported, so none leaks.
    FileWriteFaultsForTesting().close = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
}

void InjectedFaults::ReserveFails() {
    // Returns the error number itself, as posix_fallocate does, instead of setting errno.
    FileWriteFaultsForTesting().reserve = [](int, off_t) { return ENOSPC; };
}

void InjectedFaults::Apply(const QString& description) {
    for (const QString& fault : description.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (fault == QLatin1String("no temporary"))
            RefuseTemporary();
        else if (fault.startsWith(QLatin1String("disk full after ")))
            DiskFullAfter(fault.section(QLatin1Char(' '), -1).toLongLong());
        else if (fault == QLatin1String("sync fails"))
            SyncFails();
        else if (fault == QLatin1String("close fails"))
            CloseFails();
        else if (fault == QLatin1String("reserve fails"))
            ReserveFails();
        else
            qFatal("unknown fault %s", qPrintable(fault));
    }
}

SmallFilesystem::SmallFilesystem(const QString& path, int kilobytes) : folder(path) {
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    // The order matters: a namespace of its own, then private propagation so that the mount does
    // not spread to other namespaces, then the tmpfs. The first failure skips the rest.
    mounted = ::unshare(CLONE_NEWNS) == 0 &&
              ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      options.constData()) == 0;
}

SmallFilesystem::~SmallFilesystem() {
    if (mounted) ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

bool SmallFilesystem::LeaveFree(qint64 bytes) {
    const QByteArray fill = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(FillName));
    const int fd = ::open(fill.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const QByteArray block(4096, 'f');
    off_t size = 0;
    // Fills the disk until a block no longer fits. After 16 blocks, size is 65536, and leaving
    // 8192 free cuts the file to 57344.
    while (::write(fd, block.constData(), size_t(block.size())) == block.size())
        size += block.size();
    const bool ok = size >= bytes && ::ftruncate(fd, size - bytes) == 0;
    ::close(fd);
    struct statvfs fs {};
    return ok && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 &&
           qint64(fs.f_bavail) * qint64(fs.f_bsize) == bytes;
}
