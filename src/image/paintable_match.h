// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The nearest paintable game colour of a colour: entries 1..191, every game
// colour but the background 97AB7F, which paint never produces by accident
// (a pixel of it is no part of the car). Remembered: the blend of a floating
// piece meets the same colours move after move, and a search costs many
// times a look-up.

#include <QRgb>
#include <cstdint>
#include <vector>

class PaintableMatch {
public:
    PaintableMatch();

    // The nearest of entries 1..191 to `color` (alpha ignored), squared RGB
    // distance, the lowest index on ties.
    uint8_t Nearest(QRgb color) {
        const uint32_t rgb = color & 0xFFFFFFu;
        const uint32_t slot = entries[SlotOf(rgb)];
        if (slot != 0 && (slot >> 8) == rgb) return uint8_t(slot & 0xFF);
        return Remember(rgb);
    }

    // The same without the memory.
    static uint8_t Search(QRgb color);

    // The memory of the calling thread, shared by every caller on it.
    static PaintableMatch& ForThisThread();

    // Forgets every colour (benchmarks time a first use with it).
    void Forget();

private:
    static constexpr int SlotBits = 15; // 128 KiB: stays in the second-level cache
    static uint32_t SlotOf(uint32_t rgb) { return (rgb * 2654435761u) >> (32 - SlotBits); }
    uint8_t Remember(uint32_t rgb);

    // Direct-mapped: slot of a colour := rgb << 8 | index; 0 is empty (the
    // index of a paintable colour is never 0).
    std::vector<uint32_t> entries;
};
