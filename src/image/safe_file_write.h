// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Writing a whole file so that a failure never costs the user the file that
// was there: the bytes go to a temporary file beside the target, are synced to
// the disk and only then renamed over it. Used for pictures and settings.
//
// - Symbolic links are followed to the real file, which is replaced; the
//   links stay links. A dangling link creates the file it names.
// - The replaced file's permission bits are kept, and its owner and group
//   when this process may set them.
// - A target with more than one name (hard links) is overwritten in place, so
//   that every name shows the new content; so is a writable target in a
//   directory that takes no new file (or no rename over the target). The
//   caller has the whole content ready and the space for it is reserved
//   first: a full disk fails before any old byte is overwritten, and leaves
//   the file as it was.
// - Temporary files are named after the process that writes them, so a later
//   write into the same directory removes those a killed process left.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <dirent.h>
#include <functional>
#include <sys/types.h>

enum class FileWriteResult {
    Written,      // every byte is on disk under the target's name
    CannotCreate, // nothing could be opened for writing, or the target is no writable regular file
    WriteFailed,  // the space could not be reserved, or a write, sync or close failed: a
                  // replaced target is as it was; one overwritten in place is as it was
                  // when the space was missing, and may be cut short after a failed write
};

// Writes `bytes` as the whole content of the file `path` names.
FileWriteResult WriteWholeFile(const QString& path, const QByteArray& bytes);

// Replaces the file `path` in a folder of the program's own that nobody else
// writes into (no links, no other names, one writer at a time): the bytes go
// to the temporary file ".NAME.tmp" beside it, are synced and renamed over it,
// so that after a power cut the name holds either the old bytes or all of the
// new ones. The folder, which holds the rename, is synced only with
// `syncFolder`: a caller that replaces files often syncs it once for a
// series of them (SyncFolder), and at once for a file that is new.
FileWriteResult ReplacePrivateFile(const QString& path, const QByteArray& bytes, bool syncFolder);
// Syncs the folder `directory`: the renames and removals in it reach the disk
// (through FileWriteFaults::syncDirectory in tests). The one directory sync
// of the program; a folder that cannot be opened is left as it is.
void SyncFolder(const QString& directory);
void SyncFolder(const QByteArray& directory); // the folder by its name on disk

// The system's text for the error number `error`; "unknown error" for 0.
QString ErrorText(int error);

// Closes a directory opened with opendir(), for std::unique_ptr<DIR, DirectoryCloser>.
struct DirectoryCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The name (without directory) of a temporary file of process `pid` on this
// machine; `unique` tells apart the temporaries of one process.
QString TemporaryFileName(pid_t pid, quint64 unique);

// Failures that neither root nor an ordinary disk can be made to show on
// demand, for tests. Empty functions call the system.
struct FileWriteFaults {
    bool refuseTemporary = false; // creating the temporary file fails with EACCES
    // Instead of posix_fallocate (returns 0 or an error number, as it does).
    std::function<int(int fd, off_t length)> reserve;
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> sync;
    std::function<int(int fd)> close;         // instead of ::close: must still close `fd`
    std::function<int(int fd)> syncDirectory; // instead of fsync of a directory
};
FileWriteFaults& FileWriteFaultsForTesting();
