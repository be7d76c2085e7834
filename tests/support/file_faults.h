// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Failing disks for the tests of the file writers: failures injected into
// the writer's system calls, and a real file system that is nearly full.

#include <QString>
#include <sys/types.h>

// The failures the next writes meet; all gone when it is destroyed.
class InjectedFaults {
public:
    InjectedFaults() = default;
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;
    ~InjectedFaults();

    // No temporary file can be created beside the target.
    void RefuseTemporary();
    // Writes take `bytes` more bytes, then fail as on a full disk.
    void DiskFullAfter(qsizetype bytes);
    void SyncFails();
    void CloseFails();
    // Reserving the space of a file written in place fails as on a full disk.
    void ReserveFails();
    // The faults a row of a test table names: "no temporary", "disk full
    // after N", "sync fails", "close fails", "reserve fails", joined by ", ".
    void Apply(const QString& description);

private:
    qsizetype room = 0;
};

// A small tmpfs on `folder` for the life of the object, mounted in a mount
// namespace of this thread's own, so that no mount outlives the test even
// when it crashes. Mounting needs root and is refused in some containers:
// check active() and skip.
class SmallFilesystem {
public:
    SmallFilesystem(const QString& folder, int kilobytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool active() const { return mounted; }
    // Fills it with the file `FillName` so that `bytes` (a multiple of 4096) stay free.
    bool LeaveFree(qint64 bytes);
    static constexpr const char* FillName = ".fill";

private:
    QString folder;
    bool mounted = false;
};
