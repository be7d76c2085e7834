// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/paintable_match.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <algorithm>
#include <limits>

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

uint8_t PaintableMatch::Remember(uint32_t rgb) {
    const uint8_t index = Search(rgb);
    entries[SlotOf(rgb)] = rgb << 8 | index;
    return index;
}

PaintableMatch& PaintableMatch::ForThisThread() {
    thread_local PaintableMatch match;
    return match;
}

void PaintableMatch::Forget() {
    std::fill(entries.begin(), entries.end(), 0u);
}
