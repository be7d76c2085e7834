// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_capture.h"

#include "document/model/image_document.h"
#include "document/model/recovery_record_format.h"
#include "image/car_image.h"

RecoveryRecord CaptureDocument(const ImageDocument& document, const RecoveryWindow& window,
                               qint64 lastEditMs) {
    RecoveryRecord record;
    record.Picture = document.Picture();
    record.FileName = document.FileName();
    record.Unnamed = document.IsUnnamed();
    record.CarImage = document.MaskOn();
    record.Orientation = document.Orientation();
    record.Modified = document.Modified();
    record.Window = window;
    record.LastEditMs = lastEditMs;
    // The file as the document read or wrote it last: a record of a file
    // that changed since is someone else's newer file.
    if (!document.IsUnnamed() && document.KnownFileName() == document.FileName()) {
        record.HasFileStamp = true;
        record.File = document.KnownFileStamp();
    }
    const tools::UndoHistory& history = document.UndoStates();
    const int undoCount = std::max<int>(history.UndoCount(), 0);
    record.UndoSteps.reserve(size_t(undoCount));
    for (int i = 0; i < undoCount; ++i) {
        const auto& slot = history.Slot(i);
        record.UndoSteps.push_back({slot.Bitmap, slot.Orientation, slot.MaskOn, slot.Name});
    }
    record.RedoSteps.reserve(size_t(history.RedoCount()));
    for (int i = 0; i < history.RedoCount(); ++i) {
        const auto& slot = history.RedoSlot(i);
        record.RedoSteps.push_back({slot.Bitmap, slot.Orientation, slot.MaskOn, slot.Name});
    }
    return record;
}

QByteArray SavedBitmap(const QImage& picture, bool carImage, int orientation) {
    if (!carImage || orientation != 0) return RecoveryRecordFormat::PictureBitmap(picture);
    // As a save does; the copy is the writer's, the document's picture stays.
    QImage stamped = picture;
    StampReferenceColumn(stamped);
    return RecoveryRecordFormat::PictureBitmap(stamped);
}
