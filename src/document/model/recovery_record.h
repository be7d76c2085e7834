// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a recovery record keeps of one open document, so that it can be
// brought back after the program stopped without saving: the picture as a
// save would write it, the file name, the car state, the undo and redo steps
// and the window's place. The same struct carries the writer's input (the
// shown picture as a shared handle, no bitmap yet) and the reader's output
// (the bitmap and the picture decoded from it).

#include "image/file_stamp.h"
#include <QByteArray>

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

// One undo or redo step: the picture shown before (or, for redo, after) an
// edit, its orientation, whether it was a car image then, and the name of
// the step ("Pen", "Flip"; empty when the history gave none).
struct RecoveryStep {
    QImage Picture; // Format_Indexed8 with the game colour table
    int16_t Orientation = 0;
    bool CarImage = false;
    QString Name;
};

// The document window's place in the MDI area and its zoom factor.
struct RecoveryWindow {
    enum class State : uint8_t { Normal = 0, Maximized = 1, Minimized = 2 };
    QRect Geometry; // the normal (not maximised) place and size
    State WindowState = State::Normal;
    int Zoom = 0; // the window's zoom factor as it keeps it (0 shows 1:1)
};

struct RecoveryRecord {
    // The shown picture. For the writer a handle of the document's picture
    // (shared, not copied); read back, the picture decoded from Bitmap.
    QImage Picture;
    // The bytes a save writes for the picture. Empty in a capture: the writer
    // encodes them away from the input thread.
    QByteArray Bitmap;

    QString FileName;
    bool Unnamed = false; // never saved: FileName is the placeholder
    bool CarImage = false;
    int16_t Orientation = 0;
    bool Modified = false;
    std::vector<RecoveryStep> UndoSteps; // oldest first
    std::vector<RecoveryStep> RedoSteps; // the next one Redo brings first
    RecoveryWindow Window;
    qint64 LastEditMs = 0; // when the last edit finished, ms since the epoch (UTC)
    // The document's file as the document last knew it. Without one the
    // writer takes the file's stamp at the document's first record.
    bool HasFileStamp = false;
    FileStamp File;

    // The window caption the document had: its file name, or the
    // placeholder of a picture that was never saved.
    QString Caption() const;
    // The file on disk is not the one the document knew: someone wrote,
    // replaced or made it since. A save would overwrite a newer file.
    bool FileChangedOnDisk() const;
};
