// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The running program's folder of recovery records:
// $XDG_STATE_HOME/RadUzuzi/recovery/<pid>-<random>/ (default
// ~/.local/state/RadUzuzi/recovery/), with the file "lock" inside locked
// with flock() for the program's lifetime. The lock, not the process id,
// tells a scan that the program still runs, so a second program never takes
// a running one's records; the kernel drops it however the program ends.
//
// The folder is made under a dotted name and renamed to its own only once
// it is locked, and it is renamed to a dotted name again before it is
// emptied: a scan, which skips dotted names, never sees a folder without
// its lock. Records are "<id>.record".

#include <QString>
#include <cstdint>
#include <memory>

class RecoveryFolder {
public:
    // $XDG_STATE_HOME/RadUzuzi/recovery (a relative XDG_STATE_HOME is
    // ignored, as the XDG rules say), without a trailing '/'.
    static QString BaseDirectory();

    // Makes and locks a new folder below `base` (made as needed, private to
    // the user). Nothing, and `error` set, when that fails.
    static std::unique_ptr<RecoveryFolder> Create(const QString& base, QString* error);

    ~RecoveryFolder(); // unlocks; the folder and its records stay
    RecoveryFolder(const RecoveryFolder&) = delete;
    RecoveryFolder& operator=(const RecoveryFolder&) = delete;

    const QString& Path() const { return path; }
    QString RecordPath(uint64_t id) const;
    // The name of record `id` inside a folder, and the id of such a name
    // (0 for any other name: ids start at 1).
    static QString RecordFileName(uint64_t id);
    static uint64_t RecordId(const QString& fileName);
    static constexpr const char* LockFileName = "lock";

    // Removes the folder with everything in it (the program ends cleanly).
    // The lock is held until it is gone.
    bool Remove();

    // Removes the folder `path` of a program that is gone, with its lock
    // file descriptor `lockFd` held by the caller (closed here).
    static bool RemoveLocked(const QString& path, int lockFd);

private:
    RecoveryFolder(QString path, int lockFd) : path(std::move(path)), lockFd(lockFd) {}
    QString path;
    int lockFd = -1;
};
