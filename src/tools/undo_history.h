// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The undo history of one document window: up to 11 earlier states of its
// picture, each the displayed bitmap (with its size), the orientation it had
// and whether it was a car image (its mask on). A snapshot taken with all 11 slots in use drops the oldest.
//
// The states that Undo took back wait in the same slots for Redo: an undo
// moves the picture it replaces into the slot it took its state from, so the
// history never holds more than 11 pictures, undone ones included. A new
// snapshot drops the undone states.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

class UndoHistory {
public:
    static constexpr int SlotCount = 11;

    struct Snapshot {
        QImage Bitmap;
        int16_t Orientation = 0;
        bool MaskOn = false;
        // The edit that came after this state ("Pen", "Flip", ...): what an
        // undo of it takes back, and what a redo brings again.
        QString Name;
    };

    // Keeps a copy of `display`, `orientation` and `maskOn` as the newest
    // state, before the edit `name`; the undone states are gone.
    void TakeSnapshot(const QImage& display, int16_t orientation, bool maskOn = false,
                      const QString& name = {});
    // The same without the copy: `picture` is kept as it is handed over,
    // sharing its pixels with every other handle of them. For a caller that
    // writes its pictures only through QImage's own accessors (which give the
    // writer pixels of its own while the snapshot holds the old ones), never
    // through a pixel pointer taken before the snapshot.
    void TakeSnapshot(QImage&& picture, int16_t orientation, bool maskOn = false, const QString& name = {});

    // Takes the newest state out of the history and returns it; nothing when
    // the history is empty. The undone states are gone (nothing to redo to).
    std::optional<Snapshot> Undo();
    // Undo that keeps `current` (the picture shown now, which the returned
    // state replaces, its orientation and mask) for Redo, under the name of
    // the edit undone. The picture is kept as it is, not copied.
    std::optional<Snapshot> Undo(const QImage& current, int16_t orientation, bool maskOn = false);
    // The state the last undo replaced comes back; `current` becomes the
    // newest undo state again. Nothing when there is nothing to redo.
    std::optional<Snapshot> Redo(const QImage& current, int16_t orientation, bool maskOn = false);

    bool UndoAvailable() const { return count > 0; }
    // -1 when no snapshot is held, otherwise 1 to 11.
    int16_t UndoCount() const { return count > 0 ? int16_t(count) : int16_t(-1); }
    // Slot i, oldest at 0, newest at UndoCount() - 1.
    const Snapshot& Slot(int i) const { return states.at(size_t(i)); }

    bool RedoAvailable() const { return redoCount > 0; }
    // 0 to 11 - the undo states held.
    int RedoCount() const { return redoCount; }
    // Undone state i, the next one Redo brings back at 0.
    const Snapshot& RedoSlot(int i) const { return states.at(size_t(count + i)); }

    // Frees every snapshot.
    void Clear();
    // The history becomes `undo` (oldest first) and `redo` (the next one Redo
    // brings first), as a document kept them before the program stopped. What
    // does not fit into the slots goes: the oldest undo states first, then
    // the redo states farthest from the picture.
    void Restore(std::vector<Snapshot> undo, std::vector<Snapshot> redo);

private:
    void DropRedo();

    // Undo states at 0 .. count - 1, then the undone ones, the next to redo first.
    std::array<Snapshot, SlotCount> states;
    int count = 0;
    int redoCount = 0;
};

} // namespace tools
