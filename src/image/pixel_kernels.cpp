// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/pixel_kernels.h"

#include "image/color_match.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RZ_HAVE_AVX2_KERNELS 1
#endif

namespace {

#if defined(__SSE2__)
// dst row c gets src column c, for an 8 x 8 block.
inline void Transpose8x8(const uint8_t* src, qsizetype ss, uint8_t* dst, qsizetype ds) {
    auto row = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i * ss)); };
    const __m128i t0 = _mm_unpacklo_epi8(row(0), row(1));
    const __m128i t1 = _mm_unpacklo_epi8(row(2), row(3));
    const __m128i t2 = _mm_unpacklo_epi8(row(4), row(5));
    const __m128i t3 = _mm_unpacklo_epi8(row(6), row(7));
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1); // columns 0..3 of rows 0..3
    const __m128i u1 = _mm_unpackhi_epi16(t0, t1); // columns 4..7 of rows 0..3
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    const __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                          _mm_unpackhi_epi32(u1, u3)};
    for (int k = 0; k < 4; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (2 * k) * ds), v[k]);
        _mm_storeh_pi(reinterpret_cast<__m64*>(dst + (2 * k + 1) * ds), _mm_castsi128_ps(v[k]));
    }
}

// The 16 bytes in reverse order.
inline __m128i Reverse16(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
#endif

void TransposeScalar(const uint8_t* src, qsizetype ss, int rows, int cols, uint8_t* dst, qsizetype ds) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            dst[c * ds + r] = src[r * ss + c];
}

// dst[c * ds + r] = src[r * ss + c] for r < rows, c < cols. Worked in bands
// of about 64 destination rows, which stay in the first-level cache while
// every source row passes; the last block of a band or column is moved back
// to overlap its neighbour instead of falling to a byte loop (it writes the
// same bytes again, which is harmless as the buffers do not overlap). A short
// last band joins the one before, so no block reaches back into a band that
// is done; `bandDone` hears of each band once it is.
void Transpose(const uint8_t* src, qsizetype ss, int rows, int cols, uint8_t* dst, qsizetype ds,
               const std::function<void(int, int)>* bandDone) {
#if defined(__SSE2__)
    constexpr int Block = 8, Band = 64;
    if (rows < Block || cols < Block) {
        TransposeScalar(src, ss, rows, cols, dst, ds);
        if (bandDone) (*bandDone)(0, cols);
        return;
    }
    for (int c0 = 0, c1 = 0; c0 < cols; c0 = c1) {
        c1 = cols - c0 < Band + Block ? cols : c0 + Band;
        for (int r = 0;; r += Block) {
            r = std::min(r, rows - Block);
            for (int c = c0;; c += Block) {
                c = std::min(c, c1 - Block);
                Transpose8x8(src + r * ss + c, ss, dst + c * ds + r, ds);
                if (c == c1 - Block) break;
            }
            if (r == rows - Block) break;
        }
        if (bandDone) (*bandDone)(c0, c1 - c0);
    }
#else
    TransposeScalar(src, ss, rows, cols, dst, ds);
    if (bandDone) (*bandDone)(0, cols);
#endif
}

void SwapBytes(uint8_t* a, uint8_t* b, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), vb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), va);
    }
#endif
    for (; i < n; ++i)
        std::swap(a[i], b[i]);
}

#if defined(RZ_HAVE_AVX2_KERNELS)
// The 32 bytes at p in reverse order: the two 16-byte halves are loaded into
// each other's lane, then each lane is reversed in place (a lane swap after
// the load would cost more on several processors).
__attribute__((target("avx2"))) inline __m256i LoadReversed32(const uint8_t* p) {
    const __m256i backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14,
                                               13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m256i swapped = _mm256_inserti128_si256(_mm256_castsi128_si256(high), low, 1);
    return _mm256_shuffle_epi8(swapped, backwards);
}

// The outer 32-byte blocks of [i, j) swapped and reversed while at least two
// blocks remain; leaves the middle to the narrower loops.
__attribute__((target("avx2"))) void ReverseBytesAvx2(uint8_t* row, int& from, int& to) {
    // Locals: the byte stores could alias the caller's counters.
    int i = from, j = to;
    for (; j - i >= 64; i += 32, j -= 32) {
        const __m256i left = LoadReversed32(row + i);
        const __m256i right = LoadReversed32(row + j - 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), right);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j - 32), left);
    }
    from = i;
    to = j;
}
#endif

#if defined(RZ_HAVE_AVX2_KERNELS)
__attribute__((target("avx2"))) void ReverseIntoAvx2(const uint8_t* src, uint8_t* dst, int width, int& done) {
    int i = done;
    for (; i + 32 <= width; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), LoadReversed32(src + width - 32 - i));
    done = i;
}
#endif

void ReverseBytes(uint8_t* row, int width, ColorMatcher::Kernel kernel) {
    int i = 0, j = width; // [i, j) is still to be reversed
#if defined(RZ_HAVE_AVX2_KERNELS)
    if (kernel == ColorMatcher::Kernel::Avx2) ReverseBytesAvx2(row, i, j);
#endif
#if defined(__SSE2__)
    if (kernel != ColorMatcher::Kernel::Portable) {
        for (; j - i >= 32; i += 16, j -= 16) {
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), Reverse16(right));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j - 16), Reverse16(left));
        }
    }
#endif
    (void)kernel;
    std::reverse(row + i, row + j);
}

} // namespace

void ReverseRowOrder(uint8_t* rows, int height, qsizetype stride) {
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        SwapBytes(rows + top * stride, rows + bottom * stride, stride < 0 ? -stride : stride);
}

void ReverseWithinRows(uint8_t* rows, int width, int height, qsizetype stride) {
    const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
    for (int y = 0; y < height; ++y)
        ReverseBytes(rows + y * stride, width, kernel);
}

void ReverseRowInto(const uint8_t* src, uint8_t* dst, int width) {
    int i = 0; // dst[i..] takes src[width - 1 - i] downwards
#if defined(RZ_HAVE_AVX2_KERNELS)
    if (ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Avx2) ReverseIntoAvx2(src, dst, width, i);
#endif
#if defined(__SSE2__)
    if (ColorMatcher::ActiveKernel() != ColorMatcher::Kernel::Portable)
        for (; i + 16 <= width; i += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(dst + i),
                Reverse16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + width - 16 - i))));
#endif
    for (; i < width; ++i)
        dst[i] = src[width - 1 - i];
}

namespace {

#if defined(RZ_HAVE_AVX2_KERNELS)
// Whole rows in one function, so no call or dispatch is paid per row: rows
// of a car image are only 256 bytes long. A row of 32 bytes or more is
// written with aligned stores between an unaligned first and last block,
// which overlap their neighbours with the same bytes: a store that splits
// across cache lines costs about twice as much.
template <typename Block>
__attribute__((target("avx2"))) inline void RowAligned(uint8_t* d, int width, const Block& block) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), block(0));
    int x = 32 - int(reinterpret_cast<uintptr_t>(d) & 31);
    for (; x + 32 <= width; x += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + x), block(x));
    if (x < width) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + width - 32), block(width - 32));
}

__attribute__((target("avx2"))) void CopyRowsAvx2(const uint8_t* src, qsizetype ss, uint8_t* dst,
                                                  qsizetype ds, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + y * ss;
        uint8_t* d = dst + y * ds;
        if (width < 32) {
            std::memcpy(d, s, size_t(width));
            continue;
        }
        RowAligned(
            d, width, [s](int x) __attribute__((target("avx2"))) {
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            });
    }
}

// The 32 bytes at p in reverse order, from one load: each lane reversed, then
// the lanes swapped.
__attribute__((target("avx2"))) inline __m256i LoadReversed32Whole(const uint8_t* p) {
    const __m256i backwards = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14,
                                               13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), backwards);
    return _mm256_permute4x64_epi64(v, 0x4E);
}

__attribute__((target("avx2"))) void MirrorRowsAvx2(const uint8_t* src, qsizetype ss, uint8_t* dst,
                                                    qsizetype ds, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + y * ss;
        uint8_t* d = dst + y * ds;
        if (width < 32) {
            for (int x = 0; x < width; ++x)
                d[x] = s[width - 1 - x];
            continue;
        }
        // The source is read forwards, as the prefetcher likes it; the
        // destination fills from its end, aligned as RowAligned does.
        uint8_t* end = d + width - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(end), LoadReversed32Whole(s));
        int i = int(reinterpret_cast<uintptr_t>(end) & 31);
        if (i == 0) i = 32;
        for (; i + 32 <= width; i += 32)
            _mm256_store_si256(reinterpret_cast<__m256i*>(end - i), LoadReversed32Whole(s + i));
        if (i < width)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), LoadReversed32Whole(s + width - 32));
    }
}
#endif

} // namespace

namespace {

#if defined(RZ_HAVE_AVX2_KERNELS)
__attribute__((target("avx2"))) qsizetype FirstDifferenceAvx2(const uint8_t* a, const uint8_t* b,
                                                              qsizetype n) {
    qsizetype i = 0;
    auto differing = [&](qsizetype at) __attribute__((target("avx2"))) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
        return ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
    };
    for (; i + 64 <= n; i += 64) {
        const uint32_t low = differing(i), high = differing(i + 32);
        if (low | high) return i + (low ? __builtin_ctz(low) : 32 + __builtin_ctz(high));
    }
    for (; i + 32 <= n; i += 32)
        if (const uint32_t m = differing(i)) return i + __builtin_ctz(m);
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}
#endif

} // namespace

qsizetype FirstDifference(const uint8_t* a, const uint8_t* b, qsizetype n) {
    qsizetype i = 0;
#if defined(RZ_HAVE_AVX2_KERNELS)
    if (ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Avx2) return FirstDifferenceAvx2(a, b, n);
#endif
#if defined(__SSE2__)
    if (ColorMatcher::ActiveKernel() != ColorMatcher::Kernel::Portable)
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            if (const uint32_t m = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu)
                return i + __builtin_ctz(m);
        }
#endif
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

void CopyRowsFlipped(const uint8_t* src, qsizetype srcStride, uint8_t* dst, qsizetype dstStride, int width,
                     int height) {
    if (width <= 0 || height <= 0) return;
    // Walking the source from its last row up.
    const uint8_t* last = src + (height - 1) * srcStride;
#if defined(RZ_HAVE_AVX2_KERNELS)
    if (ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Avx2)
        return CopyRowsAvx2(last, -srcStride, dst, dstStride, width, height);
#endif
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + y * dstStride, last - y * srcStride, size_t(width));
}

void CopyRowsMirrored(const uint8_t* src, qsizetype srcStride, uint8_t* dst, qsizetype dstStride, int width,
                      int height) {
    if (width <= 0 || height <= 0) return;
#if defined(RZ_HAVE_AVX2_KERNELS)
    if (ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Avx2)
        return MirrorRowsAvx2(src, srcStride, dst, dstStride, width, height);
#endif
    for (int y = 0; y < height; ++y)
        ReverseRowInto(src + y * srcStride, dst + y * dstStride, width);
}

void RotateClockwise(const uint8_t* src, qsizetype srcStride, int width, int height, uint8_t* dst,
                     qsizetype dstStride) {
    if (width <= 0 || height <= 0) return;
    // dst(x, y) = src(y, height - 1 - x) is the transpose of the picture read
    // from its bottom row up.
    Transpose(src + (height - 1) * srcStride, -srcStride, height, width, dst, dstStride, nullptr);
}

void RotateClockwise(const uint8_t* src, qsizetype srcStride, int width, int height, uint8_t* dst,
                     qsizetype dstStride, const std::function<void(int first, int count)>& rowsDone) {
    if (width <= 0 || height <= 0) return;
    Transpose(src + (height - 1) * srcStride, -srcStride, height, width, dst, dstStride, &rowsDone);
}
