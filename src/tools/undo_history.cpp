#include "tools/undo_history.h"

#include <algorithm>
#include <utility>

namespace tools {

void UndoHistory::TakeSnapshot(const QImage& display, int16_t orientation) {
    // A real copy, so that later writes into the display through raw pixel
    // pointers can never reach the snapshot.
    TakeSnapshot(display.copy(), orientation);
}

void UndoHistory::TakeSnapshot(QImage&& picture, int16_t orientation) {
    if (count == SlotCount) {
        // Full: the oldest state goes, the others move down one slot (moves
        // that only exchange the pictures' handles).
        for (int i = 0; i + 1 < SlotCount; ++i)
            states[size_t(i)] = std::move(states[size_t(i + 1)]);
        --count;
    }
    states[size_t(count)] = Snapshot{std::move(picture), orientation};
    ++count;
}

std::optional<UndoHistory::Snapshot> UndoHistory::Undo() {
    if (count == 0) return std::nullopt;
    --count;
    Snapshot newest = std::exchange(states[size_t(count)], Snapshot{});
    return newest;
}

void UndoHistory::Clear() {
    states.fill(Snapshot{});
    count = 0;
}

} // namespace tools
