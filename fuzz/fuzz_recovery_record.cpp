// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes to the recovery record reader: as a whole file, as a
// record's payload behind a header with the right length and checksum (a
// fuzzer would not find those by itself), and as changes to a good record
// of a few small pictures, sealed again. Besides the sanitizers' checks, a
// record the reader accepts must keep within the format's limits, and
// written again it must read back the same.

#include "document/model/recovery_record_format.h"
#include "image/game_palette.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void Put32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

QImage Picture(int width, int height, int seed) {
    QImage p(width, height, QImage::Format_Indexed8);
    p.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t((x * 3 + y * 5 + seed) % 192);
    return p;
}

// A good record of small pictures: a named file, two undo steps, one redo.
const QByteArray& GoodRecord() {
    static const QByteArray bytes = [] {
        RecoveryRecord r;
        r.Picture = Picture(9, 7, 0);
        r.Bitmap = RecoveryRecordFormat::PictureBitmap(r.Picture);
        r.FileName = QStringLiteral("/cars/CAR.BMP");
        r.CarImage = true;
        r.Orientation = 3;
        r.Modified = true;
        r.HasFileStamp = true;
        r.File.Exists = true;
        r.Window.Geometry = QRect(1, 2, 300, 200);
        r.UndoSteps.push_back({Picture(7, 9, 1), 2, true, QStringLiteral("Pen")});
        r.UndoSteps.push_back({Picture(9, 7, 2), 3, true, QStringLiteral("Rotate")});
        r.RedoSteps.push_back({Picture(5, 5, 3), 0, false, QStringLiteral("Fill")});
        return RecoveryRecordFormat::Encode(r);
    }();
    return bytes;
}

void Seal(QByteArray& b) {
    const int h = RecoveryRecordFormat::HeaderBytes;
    Put32(b, 12, uint32_t(b.size() - h));
    Put32(b, 16,
          uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(b.constData() + h), size_t(b.size() - h))));
}

void CheckRecord(const RecoveryRecordFormat::ReadResult& read) {
    if (!read.Record) {
        Check(!read.Problem.isEmpty());
        return;
    }
    const RecoveryRecord& r = *read.Record;
    Check(r.Orientation >= 0 && r.Orientation < 8);
    Check(!r.Picture.isNull() && r.Picture.width() <= RecoveryRecordFormat::MaxSide &&
          r.Picture.height() <= RecoveryRecordFormat::MaxSide);
    Check(r.UndoSteps.size() + r.RedoSteps.size() <= size_t(RecoveryRecordFormat::MaxSteps));
    const RecoveryRecordFormat::ReadResult again =
        RecoveryRecordFormat::Decode(RecoveryRecordFormat::Encode(r));
    Check(again.Record.has_value());
    Check(again.Record->Bitmap == r.Bitmap && again.Record->FileName == r.FileName);
    Check(again.Record->UndoSteps.size() == r.UndoSteps.size() &&
          again.Record->RedoSteps.size() == r.RedoSteps.size());
    for (size_t i = 0; i < r.UndoSteps.size(); ++i)
        Check(again.Record->UndoSteps[i].Picture == r.UndoSteps[i].Picture);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckRecord(RecoveryRecordFormat::Decode(input));

    QByteArray sealed(RecoveryRecordFormat::HeaderBytes, '\0');
    sealed.replace(qsizetype(0), qsizetype(8), RecoveryRecordFormat::Magic, qsizetype(8));
    Put32(sealed, 8, RecoveryRecordFormat::Version);
    Put32(sealed, 12, uint32_t(size));
    Put32(sealed, 16, uint32_t(crc32_z(0, data, size)));
    sealed.append(input);
    CheckRecord(RecoveryRecordFormat::Decode(sealed));

    // Byte changes (two bytes of offset, one to add) to the good record, and
    // its end cut or lengthened by the first byte.
    QByteArray changed = GoodRecord();
    const int payload = int(changed.size()) - RecoveryRecordFormat::HeaderBytes;
    for (size_t i = 1; i + 2 < size; i += 3) {
        const int at = RecoveryRecordFormat::HeaderBytes + (data[i] | data[i + 1] << 8) % payload;
        changed[at] = char(changed[at] + char(data[i + 2]));
    }
    if (size > 0 && (data[0] & 0x80))
        changed.chop(data[0] & 0x7F);
    else if (size > 0)
        changed.append(QByteArray(data[0] & 0x0F, char(data[0])));
    Seal(changed);
    CheckRecord(RecoveryRecordFormat::Decode(changed));
    return 0;
}
