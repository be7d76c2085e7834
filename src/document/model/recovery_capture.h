// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Taking what a recovery record needs from a document, on the input thread
// and at almost no cost (picture handles are shared, not copied), and the
// part of writing it that the writer does away from the input thread.

#include "document/model/recovery_record.h"

#include <QByteArray>
#include <QImage>

class ImageDocument;

// The document as it is now with its window's place, its last edit finished
// at `lastEditMs` (ms since the epoch). Each undo and redo step keeps its
// name, orientation and car flag, as the history holds them.
RecoveryRecord CaptureDocument(const ImageDocument& document, const RecoveryWindow& window,
                               qint64 lastEditMs);

// The bytes a save writes for `picture` (game indices) of a document with
// this car state: in orientation 0 a car carries the reference column.
QByteArray SavedBitmap(const QImage& picture, bool carImage, int orientation);
