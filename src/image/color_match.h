// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Fast exact nearest-colour matching onto the game palette. Every picture
// that arrives in colours (clipboard, text renderer, a foreign file's colour
// table) is turned into game indices here.

#include <QImage>
#include <QList>
#include <QRgb>
#include <array>
#include <cstdint>

// A 256-entry translation of the indices of some colour table into game
// indices. `canonical` marks the translation of the game table itself
// (0..191 kept, 192..255 to 0), which has a fast path.
struct IndexLookup {
    std::array<uint8_t, 256> map{};
    bool canonical = false;

    // dst[i] = map[src[i]] for i < n. src and dst may be the same buffer.
    void Apply(const uint8_t* src, uint8_t* dst, qsizetype n) const;

    // The translation of the game colour table.
    static const IndexLookup& Canonical();
};

class ColorMatcher {
public:
    static const ColorMatcher& Instance();

    // Nearest logical-palette entry (0..254; ties to the lowest index, so the
    // result is always 0..191). Alpha is ignored. Exactly equal to a plain
    // search over the 255 entries with squared RGB distance.
    uint8_t Nearest(QRgb color) const;

    // Maps `image` (any format; its alpha ignored) to game indices, row y of
    // the picture written to dst + y * dstStride (top-down). Indexed images go
    // through their colour table.
    void MapImage(const QImage& image, uint8_t* dst, qsizetype dstStride) const;

    // The same for the top-left `width` x `height` part of `image` (clipped
    // to the image).
    void MapImage(const QImage& image, int width, int height, uint8_t* dst, qsizetype dstStride) const;

    // The same as a new Format_Indexed8 picture with the game colour table.
    QImage ToGameIndexed(const QImage& image) const;

    // Game index of every entry of `table`; indices beyond a short table
    // count as black.
    IndexLookup TableLookup(const QList<QRgb>& table) const;

    // The instruction sets the matcher's and the index kernels run on; all
    // give the same results. The fastest the processor supports is chosen at
    // start.
    enum class Kernel { Portable, Sse2, Avx2 };
    static Kernel ActiveKernel();
    // Switches to `kernel` (tests compare them); false when the processor
    // lacks it.
    static bool SelectKernel(Kernel kernel);

    // Whether the nearest-colour tables exist yet. They are built on the
    // first colour that is not exactly a game colour, once per program.
    static bool TablesBuilt();

private:
    ColorMatcher();
    struct Impl;
    static const Impl& Tables();
};
