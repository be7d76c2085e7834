#include "image/paintable_match.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int SlotBits = 15; // 128 KiB: stays in the second-level cache
constexpr uint32_t SlotMask = (1u << SlotBits) - 1;

inline uint32_t SlotOf(uint32_t rgb) {
    return (rgb * 2654435761u) >> (32 - SlotBits);
}

} // namespace

PaintableMatch::PaintableMatch() : entries(size_t(1) << SlotBits, 0u) {}

uint8_t PaintableMatch::Search(QRgb color) {
    // The matcher's nearest over all colours is also the nearest paintable
    // one unless it is the background itself: leaving out an entry that
    // does not win changes no winner, nor the lowest index of a tie.
    const uint8_t nearest = ColorMatcher::Instance().Nearest(color);
    if (nearest != BackgroundIndex) return nearest;
    uint8_t best = 1;
    int bestDistance = std::numeric_limits<int>::max();
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    for (int i = 1; i < 192; ++i) {
        const int dr = r - GameRed[i], dg = g - GameGreen[i], db = b - GameBlue[i];
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = uint8_t(i);
        }
    }
    return best;
}

uint8_t PaintableMatch::Nearest(QRgb color) {
    const uint32_t rgb = color & 0xFFFFFFu;
    uint32_t& slot = entries[SlotOf(rgb) & SlotMask];
    if (slot != 0 && (slot >> 8) == rgb) return uint8_t(slot & 0xFF);
    const uint8_t index = Search(rgb);
    slot = rgb << 8 | index;
    return index;
}

PaintableMatch& PaintableMatch::ForThisThread() {
    thread_local PaintableMatch match;
    return match;
}

void PaintableMatch::Forget() {
    std::fill(entries.begin(), entries.end(), 0u);
}
