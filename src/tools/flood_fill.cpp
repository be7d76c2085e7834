// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/flood_fill.h"

#include "image/game_palette.h"

#include <cstring>
#include <utility>

namespace tools {

namespace {

constexpr uint64_t EveryByte = 0x0101010101010101ull;

// Bit 7 of each byte set where that byte is not zero.
uint64_t NonZeroBytes(uint64_t v) {
    const uint64_t low7 = 0x7F * EveryByte;
    return (((v & low7) + low7) | v) & (0x80 * EveryByte);
}

// dst[i] := 0 where src[i] has the colour `start` (canonical), else 1; eight
// pixels at a time, as this pass touches every pixel of the picture.
void MarkRow(const uchar* src, uint8_t* dst, int width, uint8_t start) {
    int i = 0;
    if (start == 0) {
        // Entry 0 and 192..255 (the two top bits set).
        for (; i + 8 <= width; i += 8) {
            uint64_t v;
            std::memcpy(&v, src + i, 8);
            const uint64_t high = v & (v << 1) & (0x80 * EveryByte);
            const uint64_t other = (NonZeroBytes(v) & ~high) >> 7;
            std::memcpy(dst + i, &other, 8);
        }
        for (; i < width; ++i)
            dst[i] = (src[i] != 0 && src[i] < 192) ? 1 : 0;
    } else {
        const uint64_t pattern = start * EveryByte;
        for (; i + 8 <= width; i += 8) {
            uint64_t v;
            std::memcpy(&v, src + i, 8);
            const uint64_t other = NonZeroBytes(v ^ pattern) >> 7;
            std::memcpy(dst + i, &other, 8);
        }
        for (; i < width; ++i)
            dst[i] = src[i] != start ? 1 : 0;
    }
}

} // namespace

FillResult FillStart(const QImage& image, int x, int y, const std::vector<uint8_t>* mask) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return FillResult::Outside;
    const int w = image.width(), h = image.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return FillResult::Outside;
    if (mask && mask->size() == size_t(w) * size_t(h)) {
        const size_t p = size_t(h - 1 - y) * size_t(w) + size_t(x);
        if ((*mask)[p] != 0) return FillResult::Protected;
    }
    return FillResult::Filled;
}

bool FloodFill(QImage& image, int x, int y, uint8_t color) {
    if (FillStart(image, x, y, nullptr) != FillResult::Filled) return false;
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const uint8_t start = CanonicalIndex(bits[y * stride + x]);

    // `open` marks the pixels still to be filled: 0 for an unfilled pixel of
    // the start colour, 1 for any other. Filling a run closes it, so a fill
    // with a colour of the start colour ends too, and the run searches below
    // are plain byte searches.
    std::vector<uint8_t> open(size_t(w) * size_t(h));
    for (int row = 0; row < h; ++row)
        MarkRow(bits + row * stride, open.data() + size_t(row) * size_t(w), w, start);

    // Scanline fill: each seed grows into its whole run, which is filled; the
    // rows above and below get one seed per open run beside it.
    std::vector<std::pair<int, int>> seeds;
    seeds.reserve(size_t(h) * 2);
    seeds.emplace_back(x, y);
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        uint8_t* line = open.data() + size_t(sy) * size_t(w);
        if (line[sx] != 0) continue;
        const void* leftStop = memrchr(line, 1, size_t(sx));
        const int left = leftStop ? int(static_cast<const uint8_t*>(leftStop) - line) + 1 : 0;
        const void* rightStop = std::memchr(line + sx, 1, size_t(w - sx));
        const int right = rightStop ? int(static_cast<const uint8_t*>(rightStop) - line) : w; // exclusive
        std::memset(line + left, 1, size_t(right - left));
        std::memset(bits + sy * stride + left, color, size_t(right - left));
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h) continue;
            const uint8_t* next = open.data() + size_t(ny) * size_t(w);
            int i = left;
            while (i < right) {
                const void* hit = std::memchr(next + i, 0, size_t(right - i));
                if (!hit) break;
                const int j = int(static_cast<const uint8_t*>(hit) - next);
                seeds.emplace_back(j, ny);
                const void* end = std::memchr(next + j, 1, size_t(right - j));
                i = end ? int(static_cast<const uint8_t*>(end) - next) : right;
            }
        }
    }
    return true;
}

FillResult FloodFillAt(QImage& image, int x, int y, uint8_t color, const std::vector<uint8_t>* mask) {
    const FillResult result = FillStart(image, x, y, mask);
    if (result == FillResult::Filled) FloodFill(image, x, y, color);
    return result;
}

} // namespace tools
