// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Finds the recovery records that programs left below the recovery base
// folder: at start, those of programs that are gone (their folder's lock is
// free), to offer them back; for --recover-list, every program's.
//
// Nothing found stops anything: an unreadable folder and every record that
// cannot be read (cut short, damaged, foreign, too large) give a message
// naming it, and such a record stays on disk until the user discards it.

#include "document/model/recovery_folder.h"
#include "document/model/recovery_record.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class RecoveryWriter;

struct FoundRecord {
    QString Path;          // the record file
    QString ProgramFolder; // the folder of the program that wrote it
    bool ProgramRunning = false;
    std::optional<RecoveryRecord> Record; // nothing when it could not be read
    QString Problem;                      // then the message that says why, naming the record
    // The document's file changed on disk since the document knew it.
    bool FileChanged = false;
    // Taken over or discarded: the record is no longer where it was found.
    bool Gone = false;

    // The document's caption, or the record file's path when it could not be read.
    QString Caption() const { return Record ? Record->Caption() : Path; }
};

class RecoveryScan {
public:
    enum class Which {
        // The records of programs that are gone. Their folders stay locked
        // by this scan until it is destroyed, so that a second program
        // starting meanwhile does not offer them too.
        Gone,
        // Every program's records, running or not; nothing is locked or
        // removed.
        All,
    };

    explicit RecoveryScan(const QString& base = RecoveryFolder::BaseDirectory(), Which which = Which::Gone);
    // Unlocks the folders; those of gone programs left without records are removed.
    ~RecoveryScan();
    RecoveryScan(const RecoveryScan&) = delete;
    RecoveryScan& operator=(const RecoveryScan&) = delete;

    // Newest last edit first; records that could not be read last.
    const std::vector<FoundRecord>& Records() const { return records; }
    // Every message: the folders that could not be read, then the records.
    QStringList Messages() const;
    // The folders that could not be read, one message each.
    const QStringList& FolderProblems() const { return folderProblems; }

    // Moves record `index` into `writer`'s folder, as the record of the new
    // document whose id it returns (after recovering it). Only a record of a
    // gone program that was read; nothing, and `error` set, otherwise.
    std::optional<uint64_t> TakeOver(size_t index, RecoveryWriter& writer, QString* error = nullptr);
    // Deletes record `index` (readable or not); false, and `error` set,
    // when it cannot be deleted.
    bool Discard(size_t index, QString* error = nullptr);

private:
    struct HeldFolder {
        QString Path;
        int LockFd = -1;
    };
    void ScanProgram(const QString& folder, bool running);
    bool Held(const QString& folder) const;

    Which which;
    std::vector<FoundRecord> records;
    QStringList folderProblems;
    std::vector<HeldFolder> held;
};
