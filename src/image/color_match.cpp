// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/color_match.h"

#include "image/game_palette.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The matcher answers "nearest of 192 colours" exactly, fast enough to map a
// whole clipboard picture per commit. The colour cube is cut into 64^3 cells;
// each cell keeps only the palette entries that can be nearest somewhere in
// it (an entry whose closest possible distance to the cell exceeds another
// entry's farthest possible distance never wins there). Neighbouring cells
// mostly share their short lists, so the lists are stored once per distinct
// set, packed for evaluating eight candidates at a time.

namespace {

// Entries 192..254 repeat the colour of entry 0 and so never win a tie.
constexpr int DistinctColors = 192;
constexpr int FineBits = 6;

int CellOf(int r, int g, int b, int bits) {
    const int shift = 8 - bits;
    return ((r >> shift) << (2 * bits)) | ((g >> shift) << bits) | (b >> shift);
}

struct CandidateLists {
    int bits = 0;
    std::vector<uint32_t> offset; // cell c's entries are [offset[c], offset[c + 1])
    std::vector<uint8_t> entries; // palette indices, ascending within a cell
};

// Builds the lists of one grid level; a cell's candidates can only come from
// the candidates of the coarser cell that contains it.
CandidateLists BuildLists(int bits, const CandidateLists* parent) {
    CandidateLists out;
    out.bits = bits;
    const int n = 1 << bits, side = 256 >> bits, cells = n * n * n;
    out.offset.resize(size_t(cells) + 1);
    // Each cell keeps at most its parent's list (or all colours).
    out.entries.resize(parent ? parent->entries.size() * 8 : size_t(cells) * DistinctColors);
    size_t used = 0;
    uint8_t source[DistinctColors];
    int lowerBound[DistinctColors];
    for (int c = 0; c < cells; ++c) {
        const int lo[3] = {(c >> (2 * bits)) * side, ((c >> bits) & (n - 1)) * side, (c & (n - 1)) * side};
        int count = 0;
        if (parent) {
            const int pc = CellOf(lo[0], lo[1], lo[2], parent->bits);
            for (uint32_t i = parent->offset[pc]; i < parent->offset[pc + 1]; ++i)
                source[count++] = parent->entries[i];
        } else {
            for (int e = 0; e < DistinctColors; ++e)
                source[count++] = uint8_t(e);
        }
        // Squared distances from each candidate to the nearest and to the
        // farthest point of the cell, without branches.
        const int hi[3] = {lo[0] + side - 1, lo[1] + side - 1, lo[2] + side - 1};
        int best = 1 << 30; // least farthest distance over the candidates
        for (int i = 0; i < count; ++i) {
            const int e = source[i];
            const int v[3] = {GameRed[e], GameGreen[e], GameBlue[e]};
            int near = 0, far = 0;
            for (int k = 0; k < 3; ++k) {
                const int dn = std::max(std::max(lo[k] - v[k], v[k] - hi[k]), 0);
                const int df = std::max(v[k] - lo[k], hi[k] - v[k]);
                near += dn * dn;
                far += df * df;
            }
            lowerBound[i] = near;
            best = std::min(best, far);
        }
        // "<=": an entry that can tie must stay for the index rule.
        out.offset[c] = uint32_t(used);
        uint8_t* kept = out.entries.data() + used;
        int k = 0;
        for (int i = 0; i < count; ++i) {
            kept[k] = source[i];
            k += lowerBound[i] <= best;
        }
        used += size_t(k);
    }
    out.offset[cells] = uint32_t(used);
    out.entries.resize(used);
    return out;
}

// Eight candidates in the form the distance kernels read: (red, green) and
// (blue, 0) pairs for the multiply-add, and key = |c|^2 * 256 + index. For a
// pixel p, key - 512 * (p . c) = (|p - c|^2 - |p|^2) * 256 + index, so the
// least key is the nearest entry with the lowest index on ties. A 128-bit
// kernel reads it as two halves of four.
struct alignas(32) Octet {
    int16_t redGreen[16];
    int16_t blueZero[16];
    int32_t key[8];
};

Octet MakeOctet(const uint8_t* entries, int count, int from) {
    Octet o{};
    for (int j = 0; j < 8; ++j) {
        const int t = from + j;
        const int e = entries[t < count ? t : 0]; // padding repeats the first entry
        const int r = GameRed[e], g = GameGreen[e], b = GameBlue[e];
        o.redGreen[2 * j] = int16_t(r);
        o.redGreen[2 * j + 1] = int16_t(g);
        o.blueZero[2 * j] = int16_t(b);
        o.blueZero[2 * j + 1] = 0;
        o.key[j] = ((r * r + g * g + b * b) << 8) | e;
    }
    return o;
}

// The tables by plain pointers: the kernels' callers store bytes, which the
// compiler must otherwise assume may change the vectors' own pointers.
struct View {
    const uint16_t* cellSet;   // 64^3 cells -> set number
    const uint32_t* setOctets; // set -> first octet << 8 | number of octets
    const Octet* octets;
};

uint8_t NearestPortable(View t, int r, int g, int b) {
    const uint32_t info = t.setOctets[t.cellSet[CellOf(r, g, b, FineBits)]];
    const Octet* o = t.octets + (info >> 8);
    int32_t best = INT32_MAX;
    for (unsigned i = 0; i < (info & 0xFF); ++i)
        for (int j = 0; j < 8; ++j) {
            const int dot =
                o[i].redGreen[2 * j] * r + o[i].redGreen[2 * j + 1] * g + o[i].blueZero[2 * j] * b;
            best = std::min(best, o[i].key[j] - dot * 512);
        }
    return uint8_t(best & 0xFF);
}

#if defined(__SSE2__)
inline __m128i Min32(__m128i a, __m128i b) { // SSE2 has no signed 32-bit minimum
    const __m128i less = _mm_cmplt_epi32(a, b);
    return _mm_xor_si128(b, _mm_and_si128(_mm_xor_si128(a, b), less));
}

inline __m128i Keys4(const Octet& o, int half, __m128i redGreen, __m128i blue) {
    const auto* rg = reinterpret_cast<const __m128i*>(o.redGreen) + half;
    const auto* b0 = reinterpret_cast<const __m128i*>(o.blueZero) + half;
    const auto* key = reinterpret_cast<const __m128i*>(o.key) + half;
    const __m128i dot =
        _mm_add_epi32(_mm_madd_epi16(_mm_load_si128(rg), redGreen), _mm_madd_epi16(_mm_load_si128(b0), blue));
    return _mm_sub_epi32(_mm_load_si128(key), _mm_slli_epi32(dot, 9));
}

inline uint8_t NearestSse2(View t, int r, int g, int b) {
    const uint32_t info = t.setOctets[t.cellSet[CellOf(r, g, b, FineBits)]];
    const Octet* o = t.octets + (info >> 8);
    const __m128i redGreen = _mm_set1_epi32(r | g << 16);
    const __m128i blue = _mm_set1_epi32(b);
    __m128i best = Min32(Keys4(o[0], 0, redGreen, blue), Keys4(o[0], 1, redGreen, blue));
    for (unsigned i = 1; i < (info & 0xFF); ++i)
        best = Min32(best, Min32(Keys4(o[i], 0, redGreen, blue), Keys4(o[i], 1, redGreen, blue)));
    best = Min32(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
    best = Min32(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint8_t(_mm_cvtsi128_si32(best) & 0xFF);
}
#endif

// Maps one row of 0xAARRGGBB pixels. Flat areas repeat the previous colour;
// the check costs next to nothing. Written out per kernel so that each
// kernel is inlined into a loop compiled for its instruction set.
#define RZ_MAP_ROW_BODY(kernel)                                                                              \
    uint32_t last = 0xFFFFFFFFu;                                                                             \
    uint8_t lastIndex = 0;                                                                                   \
    for (int x = 0; x < n; ++x) {                                                                            \
        const uint32_t c = src[x] & 0xFFFFFFu;                                                               \
        if (c != last) {                                                                                     \
            last = c;                                                                                        \
            lastIndex = kernel(t, int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF));                        \
        }                                                                                                    \
        dst[x] = lastIndex;                                                                                  \
    }

void MapRowPortable(View t, const QRgb* src, uint8_t* dst, int n) {
    RZ_MAP_ROW_BODY(NearestPortable)
}

#if defined(__SSE2__)
void MapRowSse2(View t, const QRgb* src, uint8_t* dst, int n) {
    RZ_MAP_ROW_BODY(NearestSse2)
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RZ_HAVE_AVX2_KERNEL 1
// Eight candidates per instruction, with a real 32-bit minimum.
__attribute__((target("avx2"))) inline uint8_t NearestAvx2(View t, int r, int g, int b) {
    const uint32_t info = t.setOctets[t.cellSet[CellOf(r, g, b, FineBits)]];
    const Octet* o = t.octets + (info >> 8);
    const __m256i redGreen = _mm256_set1_epi32(r | g << 16);
    const __m256i blue = _mm256_set1_epi32(b);
    __m256i best = _mm256_set1_epi32(INT32_MAX);
    for (unsigned i = 0; i < (info & 0xFF); ++i) {
        const __m256i dot = _mm256_add_epi32(
            _mm256_madd_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(o[i].redGreen)), redGreen),
            _mm256_madd_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(o[i].blueZero)), blue));
        best = _mm256_min_epi32(
            best, _mm256_sub_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(o[i].key)),
                                   _mm256_slli_epi32(dot, 9)));
    }
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint8_t(_mm_cvtsi128_si32(m) & 0xFF);
}

__attribute__((target("avx2"))) void MapRowAvx2(View t, const QRgb* src, uint8_t* dst, int n) {
    RZ_MAP_ROW_BODY(NearestAvx2)
}
#endif
#undef RZ_MAP_ROW_BODY

bool KernelSupported(ColorMatcher::Kernel kernel);

ColorMatcher::Kernel BestKernel() {
    for (ColorMatcher::Kernel k : {ColorMatcher::Kernel::Avx2, ColorMatcher::Kernel::Sse2})
        if (KernelSupported(k)) return k;
    return ColorMatcher::Kernel::Portable;
}

// Chosen once at start; read on every row, so a plain variable rather than
// something behind the matcher's lazily built tables.
ColorMatcher::Kernel activeKernel = BestKernel();

bool KernelSupported(ColorMatcher::Kernel kernel) {
    switch (kernel) {
    case ColorMatcher::Kernel::Portable:
        return true;
    case ColorMatcher::Kernel::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case ColorMatcher::Kernel::Avx2:
#if defined(RZ_HAVE_AVX2_KERNEL)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

} // namespace

namespace {

// The game colours themselves, each with its lowest entry: a colour that is
// exactly one of them needs no search (distance 0 wins, the lowest index on
// ties), so a file or picture in the game palette is matched by lookup.
class ExactColors {
public:
    static const ExactColors& Instance() {
        static const ExactColors colors;
        return colors;
    }
    // The lowest entry of `color` (alpha ignored), or -1.
    int Find(QRgb color) const {
        const uint32_t rgb = color & 0xFFFFFFu;
        for (uint32_t slot = Hash(rgb);; slot = (slot + 1) & (Slots - 1)) {
            if (entry[slot] < 0) return -1;
            if (key[slot] == rgb) return entry[slot];
        }
    }

private:
    static constexpr uint32_t Slots = 512; // more than twice the 192 colours
    static uint32_t Hash(uint32_t rgb) { return (rgb * 2654435761u) >> 23; }
    ExactColors() {
        entry.fill(-1);
        for (int e = 0; e < DistinctColors; ++e) {
            const uint32_t rgb = GameColor(e) & 0xFFFFFFu;
            uint32_t slot = Hash(rgb);
            while (entry[slot] >= 0 && key[slot] != rgb)
                slot = (slot + 1) & (Slots - 1);
            if (entry[slot] < 0) { // an earlier entry of the same colour stays
                key[slot] = rgb;
                entry[slot] = int16_t(e);
            }
        }
    }
    std::array<uint32_t, Slots> key{};
    std::array<int16_t, Slots> entry{};
};

} // namespace

struct ColorMatcher::Impl {
    std::vector<uint16_t> cellSet;
    std::vector<uint32_t> setOctets;
    std::vector<Octet> octets;

    Impl() {
        const CandidateLists coarse = BuildLists(4, nullptr);
        const CandidateLists mid = BuildLists(5, &coarse);
        const CandidateLists fine = BuildLists(FineBits, &mid);

        // Neighbouring cells mostly share a list: number each distinct list
        // once (open addressing on a hash of the list, sized for the worst case).
        const size_t cells = fine.offset.size() - 1;
        cellSet.resize(cells);
        std::vector<uint32_t> firstCell; // a cell that holds set s's list
        std::vector<int32_t> hashSlots(size_t(1) << 19, -1);
        const size_t slotMask = hashSlots.size() - 1;
        auto listOf = [&](size_t c) {
            return std::pair(fine.entries.data() + fine.offset[c],
                             size_t(fine.offset[c + 1] - fine.offset[c]));
        };
        auto sameList = [&](size_t a, size_t b) {
            const auto [pa, na] = listOf(a);
            const auto [pb, nb] = listOf(b);
            return na == nb && std::memcmp(pa, pb, na) == 0;
        };
        for (size_t c = 0; c < cells; ++c) {
            if (c > 0 && sameList(c, c - 1)) {
                cellSet[c] = cellSet[c - 1];
                continue;
            }
            const auto [p, n] = listOf(c);
            uint64_t hash = 1469598103934665603ull; // FNV-1a
            for (size_t i = 0; i < n; ++i)
                hash = (hash ^ p[i]) * 1099511628211ull;
            hash ^= n;
            size_t slot = size_t(hash ^ (hash >> 29)) & slotMask;
            while (hashSlots[slot] >= 0 && !sameList(firstCell[size_t(hashSlots[slot])], c))
                slot = (slot + 1) & slotMask;
            if (hashSlots[slot] < 0) {
                if (setOctets.size() > 0xFFFF) qFatal("colour matcher: too many candidate sets");
                hashSlots[slot] = int32_t(setOctets.size());
                firstCell.push_back(uint32_t(c));
                const int count = int(n);
                const int blocks = (count + 7) / 8;
                setOctets.push_back(uint32_t(octets.size()) << 8 | uint32_t(blocks));
                for (int from = 0; from < count; from += 8)
                    octets.push_back(MakeOctet(p, count, from));
            }
            cellSet[c] = uint16_t(hashSlots[slot]);
        }
    }

    View Tables() const { return {cellSet.data(), setOctets.data(), octets.data()}; }

    uint8_t Nearest(int r, int g, int b) const {
        switch (activeKernel) {
#if defined(RZ_HAVE_AVX2_KERNEL)
        case Kernel::Avx2:
            return NearestAvx2(Tables(), r, g, b);
#endif
#if defined(__SSE2__)
        case Kernel::Sse2:
            return NearestSse2(Tables(), r, g, b);
#endif
        default:
            return NearestPortable(Tables(), r, g, b);
        }
    }

    void MapRow(const QRgb* src, uint8_t* dst, int n) const {
        switch (activeKernel) {
#if defined(RZ_HAVE_AVX2_KERNEL)
        case Kernel::Avx2:
            return MapRowAvx2(Tables(), src, dst, n);
#endif
#if defined(__SSE2__)
        case Kernel::Sse2:
            return MapRowSse2(Tables(), src, dst, n);
#endif
        default:
            return MapRowPortable(Tables(), src, dst, n);
        }
    }
};

const IndexLookup& IndexLookup::Canonical() {
    static const IndexLookup lookup = [] {
        IndexLookup l;
        for (int i = 0; i < 256; ++i)
            l.map[i] = CanonicalIndex(uint8_t(i));
        l.canonical = true;
        return l;
    }();
    return lookup;
}

#if defined(RZ_HAVE_AVX2_KERNEL)
__attribute__((target("avx2"))) static qsizetype CanonicalAvx2(const uint8_t* src, uint8_t* dst,
                                                               qsizetype n) {
    const __m256i last = _mm256_set1_epi8(char(191));
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i keep = _mm256_cmpeq_epi8(_mm256_min_epu8(v, last), v); // v <= 191
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_and_si256(v, keep));
    }
    return i;
}
#endif

void IndexLookup::Apply(const uint8_t* src, uint8_t* dst, qsizetype n) const {
    qsizetype i = 0;
    if (canonical) {
#if defined(RZ_HAVE_AVX2_KERNEL)
        if (activeKernel == ColorMatcher::Kernel::Avx2) i = CanonicalAvx2(src, dst, n);
#endif
#if defined(__SSE2__)
        if (activeKernel != ColorMatcher::Kernel::Portable) {
            const __m128i last = _mm_set1_epi8(char(191));
            for (; i + 16 <= n; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                const __m128i keep = _mm_cmpeq_epi8(_mm_min_epu8(v, last), v); // v <= 191
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(v, keep));
            }
        }
#endif
        for (; i < n; ++i)
            dst[i] = CanonicalIndex(src[i]);
        return;
    }
    for (; i < n; ++i)
        dst[i] = map[src[i]];
}

ColorMatcher::ColorMatcher() = default;

namespace {
// Set once the tables exist; read by tests that check a start without them.
std::atomic<bool> tablesBuilt{false};
} // namespace

const ColorMatcher::Impl& ColorMatcher::Tables() {
    // Built on the first colour that is not exactly a game colour: a picture
    // in the game palette never pays for them.
    static const Impl tables = [] {
        Impl built;
        tablesBuilt = true;
        return built;
    }();
    return tables;
}

bool ColorMatcher::TablesBuilt() {
    return tablesBuilt;
}

const ColorMatcher& ColorMatcher::Instance() {
    static const ColorMatcher matcher;
    return matcher;
}

uint8_t ColorMatcher::Nearest(QRgb color) const {
    const int exact = ExactColors::Instance().Find(color);
    if (exact >= 0) return uint8_t(exact);
    return Tables().Nearest(qRed(color), qGreen(color), qBlue(color));
}

ColorMatcher::Kernel ColorMatcher::ActiveKernel() {
    return activeKernel;
}

bool ColorMatcher::SelectKernel(Kernel kernel) {
    if (!KernelSupported(kernel)) return false;
    activeKernel = kernel;
    return true;
}

IndexLookup ColorMatcher::TableLookup(const QList<QRgb>& table) const {
    if (table == GameColorTable()) return IndexLookup::Canonical();
    IndexLookup l;
    // Black is no game colour: matched only when a short table needs it.
    const uint8_t black = table.size() < 256 ? Nearest(qRgb(0, 0, 0)) : 0;
    for (int i = 0; i < 256; ++i)
        l.map[i] = i < table.size() ? Nearest(table[i]) : black;
    l.canonical = l.map == IndexLookup::Canonical().map;
    return l;
}

void ColorMatcher::MapImage(const QImage& image, uint8_t* dst, qsizetype dstStride) const {
    MapImage(image, image.width(), image.height(), dst, dstStride);
}

void ColorMatcher::MapImage(const QImage& image, int width, int height, uint8_t* dst,
                            qsizetype dstStride) const {
    width = std::min(width, image.width());
    height = std::min(height, image.height());
    if (width <= 0 || height <= 0) return;

    switch (image.format()) {
    case QImage::Format_Indexed8: {
        const IndexLookup lookup = TableLookup(image.colorTable());
        const uchar* bits = image.constBits();
        for (int y = 0; y < height; ++y)
            lookup.Apply(bits + y * image.bytesPerLine(), dst + y * dstStride, width);
        return;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        for (int y = 0; y < height; ++y)
            Tables().MapRow(reinterpret_cast<const QRgb*>(image.constBits() + y * image.bytesPerLine()),
                            dst + y * dstStride, width);
        return;
    default: {
        const QImage part =
            (width < image.width() || height < image.height()) ? image.copy(0, 0, width, height) : image;
        const QImage argb = part.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            Tables().MapRow(reinterpret_cast<const QRgb*>(argb.constScanLine(y)), dst + y * dstStride, width);
        return;
    }
    }
}

QImage ColorMatcher::ToGameIndexed(const QImage& image) const {
    QImage out(image.size(), QImage::Format_Indexed8);
    if (out.isNull()) return out;
    out.setColorTable(GameColorTable());
    MapImage(image, out.bits(), out.bytesPerLine());
    return out;
}
