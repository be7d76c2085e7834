// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The file format of a recovery record, little-endian throughout:
//
//   header, 24 bytes
//     0  8  magic 89 52 5A 52 0D 0A 1A 0A ("\x89RZR\r\n\x1a\n")
//     8  4  format version (1)
//    12  4  payload length L: the file is exactly 24 + L bytes
//    16  4  CRC-32 (zlib's) of the payload
//    20  4  0
//   payload
//     i64 time of the last edit (ms since the epoch, UTC)
//     u32 flags: 1 unnamed, 2 car image, 4 modified, 8 file stamp present
//     i16 orientation (0..7), u16 0
//     file stamp: u8 exists, u8[7] 0, i64 size, u8 hash present, u8[3] 0,
//                 u8[20] SHA-1 of the file's bytes (zeros without one)
//     window: i32 left, top, width, height; u8 state (0 normal, 1 maximised,
//             2 minimised), u8[3] 0; i32 zoom factor
//     str  file name
//     blob the BMP file a save writes
//     u32  undo steps U, u32 redo steps R
//     U + R steps, undo steps oldest first, then redo steps next first:
//       u32 width, u32 height, i16 orientation, u8 car image, u8 0,
//       str name, blob the step's picture as a BMP file of the store's
//       encoding (as a save writes it, but never with a reference column
//       added)
//   str:  u32 byte count, UTF-8
//   blob: u8 encoding (0 stored, 1 zlib), u8[3] 0, u32 decoded length,
//         u32 stored length, the stored bytes
//
// The reader checks every length against what is left and against the
// limits below before it allocates anything, and refuses foreign, damaged,
// cut and oversized records with a reason.

#include "document/model/recovery_record.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>

class RecoveryRecordFormat {
public:
    static constexpr int Version = 1;
    static constexpr int HeaderBytes = 24;
    static constexpr char Magic[9] = "\x89RZR\r\n\x1a\n";

    // Limits: a record beyond any of them is refused unread.
    static constexpr qint64 MaxRecordBytes = qint64(1) << 30;
    static constexpr int MaxSide = 16384; // the largest picture the program takes in
    static constexpr int MaxSteps = 64;
    static constexpr int MaxNameBytes = 4096;
    static constexpr int MaxFileNameBytes = 65536;
    // Everything the pictures of one record decode to, together.
    static constexpr qint64 MaxDecodedBytes = qint64(4) << 30;
    // zlib cannot pack more than about 1032 bytes into one: a blob that
    // claims more is damaged, whatever its checksum.
    static constexpr qint64 MaxPackRatio = 1032;

    // Packed step pictures by their picture's cache key: a record of a
    // document is written again after every edit, and its steps are the
    // same pictures as last time, the newest one being last time's shown
    // picture. Encode() keeps the entries it used and drops the others.
    class StepCache {
    public:
        void Clear() { entries.clear(); }
        size_t Size() const { return entries.size(); }

    private:
        friend class RecoveryRecordFormat;
        std::unordered_map<qint64, QByteArray> entries;
    };

    // The record's bytes. Record.Bitmap must hold the saved BMP bytes of
    // Record.Picture (when that is set).
    static QByteArray Encode(const RecoveryRecord& record, StepCache* cache = nullptr);

    struct ReadResult {
        std::optional<RecoveryRecord> Record;
        QString Problem; // why there is none: "it is cut short", ...
    };
    // The record in `bytes` (a whole file).
    static ReadResult Decode(const QByteArray& bytes);
    // Reads the record file `path`: only a regular file, refused by its
    // header before its body is read.
    static ReadResult ReadFile(const QString& path);

    // The BMP file the image store writes for `picture`, as it is.
    static QByteArray PictureBitmap(const QImage& picture);
    // The picture of a BMP file as the program writes it (8 bits, 1078-byte
    // headers, rows bottom-up) as canonical game indices; a null picture
    // when the bytes are no such file.
    static QImage DecodeSavedBitmap(const QByteArray& bytes);
};
