// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a document knows of the file it read or wrote last: whether it
// existed, its size and a hash of its bytes. A save compares it with the
// file as it is now, so that another program's edit of the same file is
// never overwritten without a question.

#include <QByteArray>
#include <QString>

struct FileStamp {
    bool Exists = false;
    qint64 Size = 0;
    QByteArray Hash; // SHA-1 of the bytes

    // The file `path` names as it is now. Only a regular file is read (a
    // FIFO never blocks here); anything else counts as not there, and a file
    // far larger than any picture is judged by its size alone.
    static FileStamp Of(const QString& path);
    // The stamp a file holding `bytes` has.
    static FileStamp OfBytes(const QByteArray& bytes);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
