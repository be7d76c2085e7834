// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/piece_landing.h"

#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/paintable_match.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a pixel blends to, when it is no colour to match.
constexpr uint32_t LeaveMark = 1u << 24;

// The game colours as 0xRRGGBB, by index.
const std::array<uint32_t, 256>& LiveryColors() {
    static const std::array<uint32_t, 256> colors = [] {
        std::array<uint32_t, 256> c{};
        for (int i = 0; i < 256; ++i)
            c[size_t(i)] = GameColor(i) & 0xFFFFFFu;
        return c;
    }();
    return colors;
}

inline uint32_t BlendChannel(uint32_t s, uint32_t u, uint32_t a) {
    return (s * a + u * (255 - a) + 127) / 255;
}

// `source` (0xAARRGGBB) over the livery colour `under` (0xRRGGBB).
inline uint32_t Blend(uint32_t source, uint32_t under, uint32_t a) {
    return BlendChannel((source >> 16) & 0xFF, (under >> 16) & 0xFF, a) << 16 |
           BlendChannel((source >> 8) & 0xFF, (under >> 8) & 0xFF, a) << 8 |
           BlendChannel(source & 0xFF, under & 0xFF, a);
}

// The mask row of picture row `y` (the mask's rows are bottom-up).
inline const uint8_t* MaskRow(const uint8_t* maskBits, int width, int height, int y) {
    return maskBits ? maskBits + size_t(height - 1 - y) * size_t(width) : nullptr;
}

// out[i] := code[i], or under[i] where the code is `leave`.
void SelectLanded(const uint8_t* code, const uint8_t* under, uint8_t* out, size_t n, uint8_t leave) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i marks = _mm_set1_epi8(char(leave));
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + i));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        const __m128i left = _mm_cmpeq_epi8(c, marks);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(left, u), _mm_andnot_si128(left, c)));
    }
#endif
    for (; i < n; ++i)
        out[i] = code[i] == leave ? under[i] : code[i];
}

// Floyd-Steinberg of `h` rows of `w` blends (or leave marks) into codes; pixels
// that take no part get `leave`. The error for the right-hand neighbour and
// the three for the row below that are not yet complete stay in variables,
// so that the chain from one pixel to the next runs through registers.
void DiffusePortable(const uint32_t* blends, uint8_t* codes, int w, int h, uint8_t leave) {
    PaintableMatch& match = PaintableMatch::ForThisThread();
    // The errors the row above left for this row and this row leaves for
    // the next, in sixteenths, three channels each.
    std::vector<int32_t> above(3 * size_t(w), 0), below(3 * size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = blends + size_t(y) * w;
        uint8_t* out = codes + size_t(y) * w;
        const int32_t* e = above.data();
        int32_t* done = below.data();                 // for x - 1 in the row below
        int rightR = 0, rightG = 0, rightB = 0;       // for pixel x, from x - 1
        int pendingR = 0, pendingG = 0, pendingB = 0; // for x - 1 below, from x - 2 and x - 1
        int startedR = 0, startedG = 0, startedB = 0; // for x below, from x - 1
        for (int x = 0; x < w; ++x, e += 3) {
            const uint32_t v = in[x];
            int errorR = 0, errorG = 0, errorB = 0;
            if (v & LeaveMark) {
                out[x] = leave;
            } else {
                const int r = std::clamp(int((v >> 16) & 0xFF) + ((e[0] + rightR + 8) >> 4), 0, 255);
                const int g = std::clamp(int((v >> 8) & 0xFF) + ((e[1] + rightG + 8) >> 4), 0, 255);
                const int b = std::clamp(int(v & 0xFF) + ((e[2] + rightB + 8) >> 4), 0, 255);
                const uint8_t index = match.Nearest(uint32_t(r << 16 | g << 8 | b));
                out[x] = index;
                errorR = r - GameRed[index];
                errorG = g - GameGreen[index];
                errorB = b - GameBlue[index];
            }
            rightR = 7 * errorR;
            rightG = 7 * errorG;
            rightB = 7 * errorB;
            if (x > 0) {
                done[0] = pendingR + 3 * errorR;
                done[1] = pendingG + 3 * errorG;
                done[2] = pendingB + 3 * errorB;
                done += 3;
            }
            pendingR = startedR + 5 * errorR;
            pendingG = startedG + 5 * errorG;
            pendingB = startedB + 5 * errorB;
            startedR = errorR;
            startedG = errorG;
            startedB = errorB;
        }
        done[0] = pendingR;
        done[1] = pendingG;
        done[2] = pendingB;
        std::swap(above, below);
    }
}

#if defined(__SSE2__)
// Lanes of int32, for buffers of vectors (a vector of __m128i would drop
// the type's alignment attribute from the template argument).
struct alignas(16) Channels {
    int32_t lane[4];
};

// The same with the three channels of a pixel side by side in one register
// (blue, green, red, 0): a third of the arithmetic, and the clamp to 0..255
// is the saturation of packing to bytes, which gives the colour's key too.
// A row's pixels form one chain of dependent steps, each waiting for its
// colour look-up; but a row needs the row above only two pixels ahead of
// itself, so four rows run side by side, each two pixels behind the one
// above, and their chains overlap. Every pixel gets exactly the error of the
// plain order.
void DiffuseSse2(const uint32_t* blends, uint8_t* codes, int w, int h, uint8_t leave) {
    static const std::vector<Channels> palette = [] {
        std::vector<Channels> p(256);
        for (int i = 0; i < 256; ++i)
            p[size_t(i)] = {{GameBlue[i], GameGreen[i], GameRed[i], 0}};
        return p;
    }();
    PaintableMatch& match = PaintableMatch::ForThisThread();
    // Rows run Lanes at a time, each two pixels behind the one above it.
    // buffers[k] holds the errors into row k of the group, buffers[Lanes]
    // those out of its last row into the next group's first.
    constexpr int Lanes = 4;
    const size_t width = size_t(w);
    std::vector<Channels> storage(width * (Lanes + 1));
    __m128i* buffers[Lanes + 1];
    for (int k = 0; k <= Lanes; ++k)
        buffers[k] = reinterpret_cast<__m128i*>(storage.data() + width * size_t(k));
    const auto* colors = reinterpret_cast<const __m128i*>(palette.data());
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(8);
    for (int x = 0; x < w; ++x)
        buffers[0][x] = zero;

    struct Row {
        const uint32_t* in;
        uint8_t* codes;
        const __m128i* above;
        __m128i* below;
        __m128i right, pending, started;
    };
    auto pixel = [&](Row & row, int x) __attribute__((always_inline)) {
        const uint32_t v = row.in[x];
        __m128i error = zero;
        if (v & LeaveMark) {
            row.codes[x] = leave;
        } else {
            const __m128i color =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero); // b, g, r, 0
            const __m128i received =
                _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(row.above[x], row.right), half), 4);
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(_mm_add_epi32(color, received), zero), zero);
            const uint8_t index = match.Nearest(uint32_t(_mm_cvtsi128_si32(bytes)));
            row.codes[x] = index;
            error = _mm_sub_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero), colors[index]);
        }
        if (x > 0)
            row.below[x - 1] = _mm_add_epi32(row.pending, _mm_add_epi32(_mm_add_epi32(error, error), error));
        row.right = _mm_sub_epi32(_mm_slli_epi32(error, 3), error);
        row.pending = _mm_add_epi32(row.started, _mm_add_epi32(_mm_slli_epi32(error, 2), error));
        row.started = error;
        if (x == w - 1) row.below[x] = row.pending;
    };
    for (int y = 0; y < h; y += Lanes) {
        const int n = std::min(Lanes, h - y);
        Row rows[Lanes];
        for (int k = 0; k < Lanes; ++k)
            rows[k] = {blends + size_t(y + k) * w,
                       codes + size_t(y + k) * w,
                       buffers[k],
                       buffers[k + 1],
                       zero,
                       zero,
                       zero};
        if (n == Lanes) {
            // The steps where every row has a pixel to do run without checks.
            const int last = w - 1 + 2 * (Lanes - 1);
            for (int step = 0; step <= last; ++step) {
                if (step >= 2 * (Lanes - 1) && step < w) {
#pragma GCC unroll 4
                    for (int k = 0; k < Lanes; ++k)
                        pixel(rows[k], step - 2 * k);
                    continue;
                }
                for (int k = 0; k < Lanes; ++k)
                    if (step - 2 * k >= 0 && step - 2 * k < w) pixel(rows[k], step - 2 * k);
            }
        } else {
            for (int k = 0; k < n; ++k)
                for (int x = 0; x < w; ++x)
                    pixel(rows[k], x);
        }
        std::swap(buffers[0], buffers[n]);
    }
}
#else
void DiffuseSse2(const uint32_t* blends, uint8_t* codes, int w, int h, uint8_t leave) {
    DiffusePortable(blends, codes, w, h, leave);
}
#endif

} // namespace

PieceLanding::PieceLanding(const QImage& piece) {
    SetPiece(piece);
}

void PieceLanding::SetPiece(const QImage& newPiece) {
    piece = newPiece.isNull() || newPiece.format() == QImage::Format_ARGB32
                ? newPiece
                : newPiece.convertToFormat(QImage::Format_ARGB32);
    opaqueIndex.clear();
    valid = false;
    blendsSize = QSize();
}

bool PieceLanding::Compute(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                           ColorMapping mapping) {
    if (piece.isNull() || livery.isNull() || livery.format() != QImage::Format_Indexed8) {
        valid = false;
        area = QRect();
        return false;
    }
    const QRect r = QRect(topLeft, piece.size()) & livery.rect();
    if (r.isEmpty()) {
        valid = false;
        area = QRect();
        return false;
    }
    const int lw = livery.width(), lh = livery.height();
    const uint8_t* maskBits = mask && mask->size() == size_t(lw) * size_t(lh) ? mask->data() : nullptr;
    const int w = r.width(), h = r.height();

    // The same placement over the same pixels and the same reserved ones:
    // the codes stand.
    if (valid && topLeft == lastTopLeft && mapping == lastMapping && r == area &&
        (maskBits != nullptr) == (lastMask != nullptr)) {
        bool same = true;
        for (int y = 0; y < h && same; ++y) {
            same = std::memcmp(livery.constScanLine(r.top() + y) + r.left(), under.data() + size_t(y) * w,
                               size_t(w)) == 0;
            if (same && maskBits)
                same = std::memcmp(MaskRow(maskBits, lw, lh, r.top() + y) + r.left(),
                                   reserved.data() + size_t(y) * w, size_t(w)) == 0;
        }
        if (same) return true;
    }

    area = r;
    lastTopLeft = topLeft;
    lastMapping = mapping;
    lastMask = maskBits ? mask : nullptr;
    under.resize(size_t(w) * size_t(h));
    reserved.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        std::memcpy(under.data() + size_t(y) * w, livery.constScanLine(r.top() + y) + r.left(), size_t(w));
        if (maskBits)
            std::memcpy(reserved.data() + size_t(y) * w, MaskRow(maskBits, lw, lh, r.top() + y) + r.left(),
                        size_t(w));
    }
    codes.resize(size_t(w) * size_t(h));
    if (mapping == ColorMapping::ErrorDiffusion)
        ComputeDiffused();
    else
        ComputeNearest();
    landed.resize(codes.size());
    SelectLanded(codes.data(), under.data(), landed.data(), codes.size(), Leave);
    valid = true;
    return true;
}

void PieceLanding::ComputeNearest() {
    blendsSize = QSize(); // the codes are no diffusion any more
    PaintableMatch& match = PaintableMatch::ForThisThread();
    const int pw = piece.width();
    if (opaqueIndex.empty()) {
        // Once per piece: an opaque pixel blends to its own colour wherever it lands.
        opaqueIndex.resize(size_t(pw) * size_t(piece.height()));
        // No colour of 24 bits is this one: the first pixel is always looked up.
        uint32_t lastRgb = ~0u;
        uint8_t lastIndex = 1;
        for (int y = 0; y < piece.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
            for (int x = 0; x < pw; ++x) {
                const uint32_t rgb = src[x] & 0xFFFFFFu;
                if (rgb != lastRgb) { // runs of one colour are the rule in a logo
                    lastRgb = rgb;
                    lastIndex = match.Nearest(rgb);
                }
                opaqueIndex[size_t(y) * pw + x] = lastIndex;
            }
        }
    }
    const std::array<uint32_t, 256>& colors = LiveryColors();
    const int w = area.width(), h = area.height();
    const int px0 = area.left() - lastTopLeft.x(), py0 = area.top() - lastTopLeft.y();
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(py0 + y)) + px0;
        const uint8_t* opaque = opaqueIndex.data() + size_t(py0 + y) * pw + px0;
        const uint8_t* liv = under.data() + size_t(y) * w;
        const uint8_t* res = reserved.data() + size_t(y) * w;
        uint8_t* out = codes.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = src[x], a = s >> 24;
            uint8_t code = Leave;
            if (a != 0 && !res[x]) {
                const uint32_t u = colors[liv[x]];
                if (a == 255) {
                    if ((s & 0xFFFFFFu) != u) code = opaque[x];
                } else {
                    const uint32_t b = Blend(s, u, a);
                    if (b != u) code = match.Nearest(b);
                }
            }
            out[x] = code;
        }
    }
}

void PieceLanding::ComputeDiffused() {
    const std::array<uint32_t, 256>& colors = LiveryColors();
    const int w = area.width(), h = area.height();
    const int px0 = area.left() - lastTopLeft.x(), py0 = area.top() - lastTopLeft.y();
    newBlends.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(py0 + y)) + px0;
        const uint8_t* liv = under.data() + size_t(y) * w;
        const uint8_t* res = reserved.data() + size_t(y) * w;
        uint32_t* out = newBlends.data() + size_t(y) * w;
        // The same piece pixel over the same livery pixel as the last one
        // blends the same: the rule in the flat parts of both.
        uint32_t lastSource = 0, lastBlend = LeaveMark;
        int lastUnder = -1;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = src[x];
            if (s != lastSource || liv[x] != lastUnder) {
                const uint32_t a = s >> 24;
                uint32_t v = LeaveMark;
                if (a != 0) {
                    const uint32_t u = colors[liv[x]];
                    const uint32_t b = a == 255 ? (s & 0xFFFFFFu) : Blend(s, u, a);
                    if (b != u) v = b;
                }
                lastSource = s;
                lastUnder = liv[x];
                lastBlend = v;
            }
            // Without a branch: the mask's edges come at any place.
            out[x] = res[x] ? LeaveMark : lastBlend;
        }
    }
    // The codes follow from the blends alone: the same blends, the same codes.
    if (blendsSize == area.size() && newBlends == blends) return;
    blends.swap(newBlends);
    blendsSize = area.size();

    if (ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Portable)
        DiffusePortable(blends.data(), codes.data(), w, h, Leave);
    else
        DiffuseSse2(blends.data(), codes.data(), w, h, Leave);
}

void PieceLanding::Land(QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                        ColorMapping mapping) {
    LandOnto(livery, topLeft, mask, mapping, livery);
}

void PieceLanding::LandOnto(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                            ColorMapping mapping, QImage& target) {
    if (!Compute(livery, topLeft, mask, mapping)) return;
    if (target.size() != livery.size() || target.format() != QImage::Format_Indexed8) return;
    const int w = area.width(), h = area.height();
    // `target` may be the livery itself; scanLine detaches it if it is shared.
    for (int y = 0; y < h; ++y)
        std::memcpy(target.scanLine(area.top() + y) + area.left(), landed.data() + size_t(y) * w, size_t(w));
}

void LandPiece(QImage& livery, const QImage& piece, QPoint topLeft, const std::vector<uint8_t>* mask,
               ColorMapping mapping) {
    PieceLanding landing(piece);
    landing.Land(livery, topLeft, mask, mapping);
}
