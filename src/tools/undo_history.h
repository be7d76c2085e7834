#pragma once

// The undo history of one document window: up to 11 earlier states of its
// picture, each the displayed bitmap (with its size) and the orientation it
// had. A snapshot taken with all 11 slots in use drops the oldest. There is
// no redo.

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>

namespace tools {

class UndoHistory {
public:
    static constexpr int SlotCount = 11;

    struct Snapshot {
        QImage Bitmap;
        int16_t Orientation = 0;
    };

    // Keeps a copy of `display` and `orientation` as the newest state.
    void TakeSnapshot(const QImage& display, int16_t orientation);
    // The same without the copy: `picture` is kept as it is handed over,
    // sharing its pixels with every other handle of them. For a caller that
    // writes its pictures only through QImage's own accessors (which give the
    // writer pixels of its own while the snapshot holds the old ones), never
    // through a pixel pointer taken before the snapshot.
    void TakeSnapshot(QImage&& picture, int16_t orientation);

    // Takes the newest state out of the history and returns it; nothing when
    // the history is empty.
    std::optional<Snapshot> Undo();

    bool UndoAvailable() const { return count > 0; }
    // -1 when no snapshot is held, otherwise 1 to 11.
    int16_t UndoCount() const { return count > 0 ? int16_t(count) : int16_t(-1); }
    // Slot i, oldest at 0, newest at UndoCount() - 1.
    const Snapshot& Slot(int i) const { return states.at(size_t(i)); }

    // Frees every snapshot.
    void Clear();

private:
    std::array<Snapshot, SlotCount> states;
    int count = 0;
};

} // namespace tools
