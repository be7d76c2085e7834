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
    uint8_t Nearest(QRgb color);

    // The same without the memory.
    static uint8_t Search(QRgb color);

    // The memory of the calling thread, shared by every caller on it.
    static PaintableMatch& ForThisThread();

    // Forgets every colour (benchmarks time a first use with it).
    void Forget();

private:
    // Direct-mapped: slot of a colour := rgb << 8 | index; 0 is empty (the
    // index of a paintable colour is never 0).
    std::vector<uint32_t> entries;
};
