// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/undo_history.h"

#include <algorithm>
#include <utility>

namespace tools {

void UndoHistory::TakeSnapshot(const QImage& display, int16_t orientation, bool maskOn, const QString& name) {
    // A real copy, so that later writes into the display through raw pixel
    // pointers can never reach the snapshot.
    TakeSnapshot(display.copy(), orientation, maskOn, name);
}

void UndoHistory::TakeSnapshot(QImage&& picture, int16_t orientation, bool maskOn, const QString& name) {
    DropRedo();
    if (count == SlotCount) {
        // Full: the oldest state goes, the others move down one slot (moves
        // that only exchange the pictures' handles).
        for (int i = 0; i + 1 < SlotCount; ++i)
            states[size_t(i)] = std::move(states[size_t(i + 1)]);
        --count;
    }
    states[size_t(count)] = Snapshot{std::move(picture), orientation, maskOn, name};
    ++count;
}

std::optional<UndoHistory::Snapshot> UndoHistory::Undo() {
    DropRedo();
    if (count == 0) return std::nullopt;
    --count;
    Snapshot newest = std::exchange(states[size_t(count)], Snapshot{});
    return newest;
}

std::optional<UndoHistory::Snapshot> UndoHistory::Undo(const QImage& current, int16_t orientation,
                                                       bool maskOn) {
    if (count == 0) return std::nullopt;
    --count;
    // The slot of the state taken back keeps the picture it replaces: the
    // next redo is always at `count`.
    const QString name = states[size_t(count)].Name;
    Snapshot newest = std::exchange(states[size_t(count)], Snapshot{current, orientation, maskOn, name});
    ++redoCount;
    return newest;
}

std::optional<UndoHistory::Snapshot> UndoHistory::Redo(const QImage& current, int16_t orientation,
                                                       bool maskOn) {
    if (redoCount == 0) return std::nullopt;
    const QString name = states[size_t(count)].Name;
    Snapshot undone = std::exchange(states[size_t(count)], Snapshot{current, orientation, maskOn, name});
    ++count;
    --redoCount;
    return undone;
}

void UndoHistory::DropRedo() {
    for (int i = 0; i < redoCount; ++i)
        states[size_t(count + i)] = Snapshot{};
    redoCount = 0;
}

void UndoHistory::Restore(std::vector<Snapshot> undo, std::vector<Snapshot> redo) {
    Clear();
    const size_t undoKept = std::min(undo.size(), size_t(SlotCount));
    const size_t redoKept = std::min(redo.size(), size_t(SlotCount) - undoKept);
    for (size_t i = 0; i < undoKept; ++i)
        states[i] = std::move(undo[undo.size() - undoKept + i]);
    for (size_t i = 0; i < redoKept; ++i)
        states[undoKept + i] = std::move(redo[i]);
    count = int(undoKept);
    redoCount = int(redoKept);
}

void UndoHistory::Clear() {
    states.fill(Snapshot{});
    count = 0;
    redoCount = 0;
}

} // namespace tools
