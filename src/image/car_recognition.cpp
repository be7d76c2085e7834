// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_recognition.h"

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RZ_HAVE_AVX2_COUNT 1
#endif

namespace {

// Pixels of a run of rows that the mask forces (forced index not 0) and that show
// another index; in the instruction set of `kernel`. The vector loops keep
// one counter per byte lane and sum them up before any can reach 256.
#if defined(RZ_HAVE_AVX2_COUNT)
// Returns the count of the first `done` bytes.
__attribute__((target("avx2"))) qsizetype CountForcedAvx2(const uint8_t* row, const uint8_t* forced,
                                                          qsizetype n, qsizetype& done) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    qsizetype count = 0, i = 0;
    while (i + 32 <= n) {
        __m256i counters = zero;
        for (int chunk = 0; chunk < 255 && i + 32 <= n; ++chunk, i += 32) {
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forced + i));
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
            const __m256i fine = _mm256_or_si256(_mm256_cmpeq_epi8(f, zero), _mm256_cmpeq_epi8(p, f));
            counters = _mm256_add_epi8(counters, _mm256_andnot_si256(fine, one));
        }
        const __m256i sums = _mm256_sad_epu8(counters, zero);
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    done = i;
    return count;
}
#endif

qsizetype CountForcedDifferences(const uint8_t* row, const uint8_t* forced, qsizetype n,
                                 ColorMatcher::Kernel kernel) {
    qsizetype count = 0, i = 0;
#if defined(RZ_HAVE_AVX2_COUNT)
    if (kernel == ColorMatcher::Kernel::Avx2) count += CountForcedAvx2(row, forced, n, i);
#endif
#if defined(__SSE2__)
    if (kernel != ColorMatcher::Kernel::Portable) {
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
        while (i + 16 <= n) {
            __m128i counters = zero;
            for (int chunk = 0; chunk < 255 && i + 16 <= n; ++chunk, i += 16) {
                const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(forced + i));
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
                const __m128i fine = _mm_or_si128(_mm_cmpeq_epi8(f, zero), _mm_cmpeq_epi8(p, f));
                counters = _mm_add_epi8(counters, _mm_andnot_si128(fine, one));
            }
            const __m128i sums = _mm_sad_epu8(counters, zero);
            count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        }
    }
#endif
    for (; i < n; ++i)
        count += forced[i] != 0 && row[i] != forced[i];
    return count;
}

// The program's forced indices of `orientation` when they fit its size.
const std::vector<uint8_t>* ForcedOf(int orientation) {
    if (orientation < 0 || orientation >= OrientationCount) return nullptr;
    const std::vector<uint8_t>& forced = CarMasks::Program().Forced(orientation);
    const size_t size = size_t(MaskWidth[size_t(orientation)]) * size_t(MaskHeight[size_t(orientation)]);
    return forced.size() == size ? &forced : nullptr;
}

bool HasSizeOf(const QImage& picture, int orientation) {
    return picture.width() == MaskWidth[size_t(orientation)] &&
           picture.height() == MaskHeight[size_t(orientation)];
}

QImage GameIndexed(const QImage& picture) {
    if (picture.format() == QImage::Format_Indexed8 && picture.colorTable() == GameColorTable())
        return picture;
    return ColorMatcher::Instance().ToGameIndexed(picture);
}

// The fit of FitCarMask; once more than `limit` pixels differ for certain,
// the count may stop early with some number above `limit`.
std::optional<CarMaskFit> Fit(const QImage& picture, int orientation, int limit) {
    const std::vector<uint8_t>* mask = ForcedOf(orientation);
    if (!mask || !HasSizeOf(picture, orientation) || picture.format() != QImage::Format_Indexed8)
        return std::nullopt;
    const std::vector<uint8_t>& forced = *mask;
    const int w = picture.width(), h = picture.height();
    const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
    // What the reference column and the corners can take off the row count.
    const int excused = int(ReferenceColumn.size()) + 3;
    CarMaskFit fit;
    for (int y = 0; y < h; ++y) {
        fit.Reserved += int(
            CountForcedDifferences(picture.constScanLine(y), forced.data() + qsizetype(y) * w, w, kernel));
        if (fit.Reserved - excused > limit) return fit;
    }
    if (orientation == 0)
        for (size_t k = 0; k < ReferenceColumn.size(); ++k) {
            const int y = ReferenceColumnTop + int(k);
            const uint8_t pixel = picture.constScanLine(y)[0];
            const uint8_t f = forced[size_t(y) * size_t(w)];
            if (f != 0 && pixel != f) --fit.Reserved; // the column has its own colours
            if (pixel != ReferenceColumn[k]) ++fit.Reference;
        }
    // The game ships its cars with the background in these corners; the
    // masks force them to their colour only when the program edits a car.
    for (const QPoint& c : CarTestCorners(orientation)) {
        const uint8_t pixel = picture.constScanLine(c.y())[c.x()];
        const uint8_t f = forced[size_t(c.y()) * size_t(w) + size_t(c.x())];
        if (f != 0 && pixel != f && CanonicalIndex(pixel) == BackgroundIndex) --fit.Reserved;
    }
    return fit;
}

} // namespace

std::optional<CarMaskFit> FitCarMask(const QImage& picture, int orientation) {
    return Fit(picture, orientation, std::numeric_limits<int>::max());
}

int ForcedPixelCount(int orientation) {
    static uint64_t version = std::numeric_limits<uint64_t>::max();
    static std::array<int, OrientationCount> counts{};
    if (version != CarMasks::ProgramVersion()) {
        version = CarMasks::ProgramVersion();
        for (int k = 0; k < OrientationCount; ++k) {
            const std::vector<uint8_t>* forced = ForcedOf(k);
            int n = forced
                        ? int(std::count_if(forced->begin(), forced->end(), [](uint8_t f) { return f != 0; }))
                        : 0;
            if (k == 0 && forced) // the reference column counts whatever the mask has there
                for (size_t i = 0; i < ReferenceColumn.size(); ++i)
                    n += (*forced)[size_t(ReferenceColumnTop + int(i)) * size_t(MaskWidth[0])] == 0;
            counts[size_t(k)] = n;
        }
    }
    if (orientation < 0 || orientation >= OrientationCount) return 0;
    return counts[size_t(orientation)];
}

int CarMaskTolerance(int orientation) {
    return ForcedPixelCount(orientation) / 100;
}

CarRecognition RecognizeCar(const QImage& picture, const QImage& cornerColours) {
    CarRecognition result;
    if (picture.isNull()) return result;
    const int byCorners = RecognizeCarImage(cornerColours.isNull() ? picture : cornerColours);
    if (byCorners >= 0) {
        result.Orientation = byCorners;
        result.ByCorners = true;
        return result;
    }
    bool carSize = false;
    for (int k = 0; k < OrientationCount; ++k)
        carSize = carSize || HasSizeOf(picture, k);
    if (!carSize) return result;

    const QImage indices = GameIndexed(picture);
    int best = -1, bestDifferences = 0;
    CarMaskFit bestFit;
    int runnerUp = std::numeric_limits<int>::max();
    // Beyond twice the tolerance the exact number no longer matters.
    int limit = 0;
    for (int k = 0; k < OrientationCount; ++k)
        limit = std::max(limit, 2 * CarMaskTolerance(k));
    for (int k = 0; k < OrientationCount; ++k) {
        const std::optional<CarMaskFit> fit = Fit(indices, k, limit);
        if (!fit) continue;
        const int differences = fit->Total();
        if (best < 0 || differences < bestDifferences) {
            if (best >= 0) runnerUp = bestDifferences;
            best = k;
            bestDifferences = differences;
            bestFit = *fit;
        } else {
            runnerUp = std::min(runnerUp, differences);
        }
    }
    if (best < 0) return result;
    // Another orientation within twice the tolerance would make the choice a guess.
    const int tolerance = CarMaskTolerance(best);
    if (bestDifferences <= tolerance && runnerUp > 2 * tolerance) {
        result.Orientation = best;
        result.Fit = bestFit; // counted to the end: it is within the limit
    }
    return result;
}
