#include "tools/undo_history.h"

#include <algorithm>
#include <utility>

namespace tools {

void UndoHistory::TakeSnapshot(const QImage& display, int16_t orientation) {
    if (count == SlotCount) {
        // Full: the oldest state goes, the others move down one slot.
        std::rotate(states.begin(), states.begin() + 1, states.end());
        --count;
    }
    // A real copy, so that later writes into the display through raw pixel
    // pointers can never reach the snapshot.
    states[size_t(count)] = Snapshot{display.copy(), orientation};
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
