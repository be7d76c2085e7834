// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/image_store.h"

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/pixel_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// One row of the mask rule: a pixel with a forced index (10 or 17, 0 for
// none) takes it, any other keeps its index, made canonical unless the row is
// known to be canonical; in the instruction set of `kernel`.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RZ_HAVE_AVX2_MASK 1
__attribute__((target("avx2"))) int MaskRowAvx2(uint8_t* row, const uint8_t* forced, int n, bool canonical) {
    const __m256i last = _mm256_set1_epi8(char(191)), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forced + i));
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        if (!canonical) v = _mm256_and_si256(v, _mm256_cmpeq_epi8(_mm256_min_epu8(v, last), v));
        v = _mm256_blendv_epi8(f, v, _mm256_cmpeq_epi8(f, zero)); // v where nothing is forced
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), v);
    }
    return i;
}
#endif

void MaskRow(uint8_t* row, const uint8_t* forced, int n, bool canonical, ColorMatcher::Kernel kernel) {
    int i = 0;
#if defined(RZ_HAVE_AVX2_MASK)
    if (kernel == ColorMatcher::Kernel::Avx2) i = MaskRowAvx2(row, forced, n, canonical);
#endif
#if defined(__SSE2__)
    if (kernel != ColorMatcher::Kernel::Portable) {
        const __m128i last = _mm_set1_epi8(char(191)), zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(forced + i));
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            if (!canonical) v = _mm_and_si128(v, _mm_cmpeq_epi8(_mm_min_epu8(v, last), v));
            const __m128i free = _mm_cmpeq_epi8(f, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                             _mm_or_si128(_mm_and_si128(free, v), _mm_andnot_si128(free, f)));
        }
    }
#endif
    for (; i < n; ++i)
        row[i] = forced[i] != 0 ? forced[i] : CanonicalIndex(row[i]);
}

// The reference column of the home orientation, into a picture of its size.
void WriteReferenceColumn(uchar* bits, qsizetype bpl) {
    for (size_t k = 0; k < ReferenceColumn.size(); ++k)
        bits[(ReferenceColumnTop + qsizetype(k)) * bpl] = ReferenceColumn[k];
}

// The forced indices of the program's mask of `orientation` for `picture`,
// or nullptr when the picture does not have the orientation's size.
const std::vector<uint8_t>* ForcedMask(const QImage& picture, int orientation) {
    if (orientation < 0 || orientation >= OrientationCount || picture.isNull()) return nullptr;
    const int w = MaskWidth[orientation], h = MaskHeight[orientation];
    if (picture.width() != w || picture.height() != h) return nullptr;
    const std::vector<uint8_t>& forced = CarMasks::Program().Forced(orientation);
    return forced.size() == size_t(w) * size_t(h) ? &forced : nullptr;
}

// The mask rule on `count` rows of a picture from row `first`: forced pixels
// take their index, the others are made canonical unless known to be.
void MaskRowRange(uchar* bits, qsizetype bpl, int w, const std::vector<uint8_t>* forced, int first, int count,
                  bool canonical, ColorMatcher::Kernel kernel) {
    if (!forced && canonical) return;
    const IndexLookup& lookup = IndexLookup::Canonical();
    for (int y = first; y < first + count; ++y) {
        uchar* row = bits + y * bpl;
        if (forced)
            MaskRow(row, forced->data() + qsizetype(y) * w, w, canonical, kernel);
        else
            lookup.Apply(row, row, w);
    }
}

// The plain quarter turn clockwise (indices as they are).
QImage RotateImageOf(const QImage& image) {
    QImage turned(image.height(), image.width(), QImage::Format_Indexed8);
    if (turned.isNull()) return turned;
    turned.setColorTable(image.colorTable());
    RotateClockwise(image.constBits(), image.bytesPerLine(), image.width(), image.height(), turned.bits(),
                    turned.bytesPerLine());
    return turned;
}

// Whether the program's mask of `to` is exactly the mask of `from` moved by
// `move`; worked out once per mask set and question.
bool MaskMovesWith(ImageStore::PixelMove move, int from, int to) {
    static uint64_t version = 0;
    static std::array<std::array<std::array<int8_t, OrientationCount>, OrientationCount>, 3> known{};
    if (version != CarMasks::ProgramVersion()) {
        version = CarMasks::ProgramVersion();
        for (auto& a : known)
            for (auto& b : a)
                b.fill(-1);
    }
    if (from < 0 || from >= OrientationCount || to < 0 || to >= OrientationCount) return false;
    int8_t& answer = known[size_t(move)][size_t(from)][size_t(to)];
    if (answer < 0) {
        const std::vector<uint8_t>& a = CarMasks::Program().Forced(from);
        const std::vector<uint8_t>& b = CarMasks::Program().Forced(to);
        const int w = MaskWidth[from], h = MaskHeight[from];
        std::vector<uint8_t> moved(a.size());
        bool fits = a.size() == size_t(w) * size_t(h) && b.size() == a.size();
        if (fits) {
            switch (move) {
            case ImageStore::PixelMove::Flip:
                for (int y = 0; y < h; ++y)
                    std::memcpy(moved.data() + size_t(y) * w, a.data() + size_t(h - 1 - y) * w, size_t(w));
                fits = MaskWidth[to] == w;
                break;
            case ImageStore::PixelMove::Mirror:
                for (int y = 0; y < h; ++y)
                    ReverseRowInto(a.data() + size_t(y) * w, moved.data() + size_t(y) * w, w);
                fits = MaskWidth[to] == w;
                break;
            case ImageStore::PixelMove::Rotate:
                RotateClockwise(a.data(), w, w, h, moved.data(), h);
                fits = MaskWidth[to] == h;
                break;
            }
        }
        answer = fits && moved == b ? 1 : 0;
    }
    return answer == 1;
}

} // namespace

ImageStore::ImageStore() {
    ColorRefs = GameColorRefs();
}

void ImageStore::EnsureGameImage() {
    if (Image.isNull()) return;
    // The store's own canonical picture has the game table: no list to compare.
    if (KnownCanonical()) return;
    if (Image.format() == QImage::Format_Indexed8 && Image.colorTable() == GameColorTable()) return;
    Image = ColorMatcher::Instance().ToGameIndexed(Image);
    MarkCanonical();
}

void ImageStore::RebuildBuffers() {
    BuildFileHeader();
    BuildInfoHeader();
    PixelBufferSize = uint32_t(uint64_t(std::max(Image.height(), 0)) * Stride);
    indexBuffer.assign(PixelBufferSize, 0);
    indexStale = false;
}

void ImageStore::CopyImageToIndex() {
    indexStale = false;
    if (indexBuffer.size() != PixelBufferSize) indexBuffer.assign(PixelBufferSize, 0);
    const int w = Image.width(), h = Image.height();
    const IndexLookup& canonical = IndexLookup::Canonical();
    const uchar* bits = Image.constBits();
    const qsizetype bpl = Image.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        uint8_t* index = indexBuffer.data() + qsizetype(h - 1 - y) * Stride;
        const uchar* row = bits + y * bpl;
        canonical.Apply(row, index, w);
        if (std::memcmp(row, index, size_t(w)) != 0) { // someone drew 192..255: store them as 0
            std::memcpy(Image.scanLine(y), index, size_t(w));
            bits = Image.constBits(); // the write may have detached a shared picture
        }
    }
    MarkCanonical();
}

void ImageStore::SyncIndexBuffer() const {
    indexStale = false;
    if (indexBuffer.size() != PixelBufferSize) indexBuffer.assign(PixelBufferSize, 0);
    // Clamped, in case a caller has resized Image behind the store's back.
    if (Stride == 0) return;
    const qsizetype rows = std::min<qsizetype>(Image.height(), qsizetype(indexBuffer.size() / Stride));
    const size_t width = std::min<size_t>(size_t(std::max(Image.width(), 0)), Stride);
    const uchar* bits = Image.constBits();
    const qsizetype bpl = Image.bytesPerLine();
    for (qsizetype y = 0; y < rows; ++y)
        std::memcpy(indexBuffer.data() + (rows - 1 - y) * Stride, bits + y * bpl, width);
}

bool ImageStore::BuffersMatch() const {
    const uint32_t stride = RowStride(uint32_t(std::max(Image.width(), 0)));
    return Stride == stride && PixelBufferSize == uint64_t(std::max(Image.height(), 0)) * stride;
}

void ImageStore::RefreshIndexBuffer() {
    EnsureGameImage();
    if (!BuffersMatch()) RebuildBuffers();
    CopyImageToIndex();
}

void ImageStore::SetFromBitmap(const QImage& picture) {
    if (Image.isNull() || picture.isNull()) return;
    const QImage source = picture; // a shared handle: `picture` may be Image itself
    EnsureGameImage();
    const int w = Image.width(), h = Image.height();
    if (source.width() >= w && source.height() >= h && !Image.isDetached()) {
        // Every pixel is replaced: a fresh picture saves copying a shared one.
        QImage fresh(w, h, QImage::Format_Indexed8);
        fresh.setColorTable(GameColorTable());
        Image = fresh;
    }
    // A smaller source (callers never hand one) leaves the rest as it was.
    uchar* bits = Image.bits();
    const qsizetype bpl = Image.bytesPerLine();
    ColorMatcher::Instance().MapImage(source, w, h, bits, bpl);
    if (source.width() < w || source.height() < h || !BuffersMatch()) {
        RefreshIndexBuffer();
        return;
    }
    indexStale = true; // mapped pixels are canonical already: the index rows are plain copies
    MarkCanonical();
}

void ImageStore::ReplaceImage(const QImage& source) {
    Image = ColorMatcher::Instance().ToGameIndexed(source); // canonical already
    BuildFileHeader();
    BuildInfoHeader();
    PixelBufferSize = uint32_t(uint64_t(std::max(Image.height(), 0)) * Stride);
    // Zero-filled to the new size when next asked for; a buffer of the same
    // length may hold another stride, whose fill bytes must start at 0 again.
    if (indexBuffer.size() != PixelBufferSize || Image.width() % 4 != 0) indexBuffer.clear();
    indexStale = true;
    MarkCanonical();
}

void ImageStore::ApplyMask(int orientation) {
    const std::vector<uint8_t>* mask = ForcedFor(orientation);
    if (!mask) return;
    const std::vector<uint8_t>& forced = *mask;
    const int w = Image.width(), h = Image.height();
    EnsureGameImage();
    if (!BuffersMatch()) RebuildBuffers();

    // A picture the store left canonical needs no second look at its indices.
    const bool canonical = KnownCanonical();
    uchar* bits = Image.bits();
    const qsizetype bpl = Image.bytesPerLine();
    const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
    for (int y = 0; y < h; ++y)
        MaskRow(bits + y * bpl, forced.data() + qsizetype(y) * w, w, canonical, kernel);
    if (orientation == 0) WriteReferenceColumn(bits, bpl);
    indexStale = true;
    MarkCanonical();
    MarkMasked(orientation);
}

const std::vector<uint8_t>* ImageStore::ForcedFor(int orientation) const {
    return ForcedMask(Image, orientation);
}

bool ImageStore::KnownMasked(int orientation) const {
    return !Image.isNull() && Image.cacheKey() == maskedKey && orientation == maskedOrientation &&
           maskedVersion == CarMasks::ProgramVersion();
}

void ImageStore::MarkMasked(int orientation) {
    maskedKey = Image.isNull() ? -1 : Image.cacheKey();
    maskedOrientation = orientation;
    maskedVersion = CarMasks::ProgramVersion();
}

void ImageStore::SizeChanged() {
    BuildFileHeader();
    BuildInfoHeader();
    PixelBufferSize = uint32_t(uint64_t(std::max(Image.height(), 0)) * Stride);
    // Zero-filled to the new size when next asked for; a buffer of the same
    // length may hold another stride, whose fill bytes must start at 0 again.
    if (indexBuffer.size() != PixelBufferSize || Image.width() % 4 != 0) indexBuffer.clear();
}

void ImageStore::FlipAndMask(int maskOrientation, QImage* spare) {
    MoveAndMask(PixelMove::Flip, maskOrientation, spare);
}

void ImageStore::MirrorAndMask(int maskOrientation, QImage* spare) {
    MoveAndMask(PixelMove::Mirror, maskOrientation, spare);
}

void ImageStore::RotateAndMask(int maskOrientation, QImage* spare) {
    MoveAndMask(PixelMove::Rotate, maskOrientation, spare);
}

void ImageStore::MoveAndMask(PixelMove move, int maskOrientation, QImage* spare) {
    if (Image.isNull()) return;
    EnsureGameImage();
    const bool canonical = KnownCanonical();
    const int from = KnownMasked(maskedOrientation) ? maskedOrientation : -1;
    const int w = Image.width(), h = Image.height();
    const bool turn = move == PixelMove::Rotate;
    // Into a new picture: one read and one write of each pixel, whether or
    // not an undo step shares the old one.
    const QSize size(turn ? h : w, turn ? w : h);
    QImage moved;
    if (spare && spare->size() == size && spare->format() == QImage::Format_Indexed8 && spare->isDetached() &&
        spare->colorTable() == GameColorTable()) {
        moved.swap(*spare);
    } else {
        moved = QImage(size, QImage::Format_Indexed8);
        moved.setColorTable(GameColorTable());
    }
    if (moved.isNull()) {
        switch (move) {
        case PixelMove::Flip:
            FlipRows();
            break;
        case PixelMove::Mirror:
            MirrorRows();
            break;
        case PixelMove::Rotate:
            ReplaceImage(RotateImageOf(Image));
            break;
        }
        ApplyMask(maskOrientation);
        return;
    }
    const std::vector<uint8_t>* forced = ForcedMask(moved, maskOrientation);
    // A canonical picture masked for the orientation it comes from already
    // carries the new mask once moved, when the new mask is the old one
    // moved the same way (as the built-in masks are): no pixel needs a look.
    const bool carried = forced && canonical && from >= 0 && MaskMovesWith(move, from, maskOrientation);
    const bool rowsNeedRules = (forced && !carried) || !canonical;
    const uchar* src = Image.constBits();
    const qsizetype srcBpl = Image.bytesPerLine(), dstBpl = moved.bytesPerLine();
    uchar* dst = moved.bits();
    const int dw = moved.width();
    const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
    auto rules = [&](int first, int count) {
        if (rowsNeedRules)
            MaskRowRange(dst, dstBpl, dw, carried ? nullptr : forced, first, count, canonical, kernel);
    };
    if (turn) {
        RotateClockwise(src, srcBpl, w, h, dst, dstBpl, rules);
    } else {
        // In bands of rows, each band given the rules while it is in the
        // first-level cache.
        const int band = rowsNeedRules ? 16 : h;
        for (int y0 = 0; y0 < h; y0 += band) {
            const int rows = std::min(band, h - y0);
            if (move == PixelMove::Mirror)
                CopyRowsMirrored(src + y0 * srcBpl, srcBpl, dst + y0 * dstBpl, dstBpl, w, rows);
            else
                CopyRowsFlipped(src + (h - y0 - rows) * srcBpl, srcBpl, dst + y0 * dstBpl, dstBpl, w, rows);
            rules(y0, rows);
        }
    }
    if (carried && from == 0) {
        // The old reference column is no mask colour: where it went, the new
        // mask rules.
        for (size_t k = 0; k < ReferenceColumn.size(); ++k) {
            const int y = ReferenceColumnTop + int(k);
            const QPoint at = move == PixelMove::Flip     ? QPoint(0, h - 1 - y)
                              : move == PixelMove::Mirror ? QPoint(w - 1, y)
                                                          : QPoint(h - 1 - y, 0);
            const uint8_t f = (*forced)[size_t(at.y()) * size_t(dw) + size_t(at.x())];
            if (f != 0) dst[at.y() * dstBpl + at.x()] = f;
        }
    }
    if (forced && maskOrientation == 0) WriteReferenceColumn(dst, dstBpl);
    Image.swap(moved);
    if (!BuffersMatch()) SizeChanged();
    indexStale = true;
    MarkCanonical();
    if (forced) MarkMasked(maskOrientation);
}

void ImageStore::TakeEdited(QImage& picture, int maskOrientation) {
    const std::vector<uint8_t>* forced = ForcedFor(maskOrientation);
    const bool takeOver = !Image.isNull() && !picture.isNull() && Image.format() == QImage::Format_Indexed8 &&
                          picture.format() == QImage::Format_Indexed8 && picture.size() == Image.size() &&
                          picture.bytesPerLine() == Image.bytesPerLine() && picture.isDetached() &&
                          picture.colorTable() == GameColorTable() &&
                          Image.colorTable() == GameColorTable() && KnownCanonical() && BuffersMatch() &&
                          (!forced || KnownMasked(maskOrientation));
    if (!takeOver) {
        handedBackKey = -1;
        changedAll = true;
        SetFromBitmap(picture);
        ApplyMask(maskOrientation);
        return;
    }
    // Rows equal to Image's are canonical and masked already.
    const int w = Image.width(), h = Image.height();
    const qsizetype bpl = Image.bytesPerLine();
    const uchar* before = Image.constBits();
    const uchar* after = picture.constBits();
    changedRows.clear();
    changedAll = false;
    if (bpl == w) {
        // Rows without fill bytes lie end to end: one scan runs to the next
        // difference, over the unchanged rows in between.
        const qsizetype n = qsizetype(w) * h;
        for (qsizetype at = 0; at < n;) {
            at += FirstDifference(before + at, after + at, n - at);
            if (at >= n) break;
            const int y = int(at / w);
            changedRows.push_back(y);
            at = qsizetype(y + 1) * w;
        }
    } else {
        for (int y = 0; y < h; ++y)
            if (std::memcmp(before + y * bpl, after + y * bpl, size_t(w)) != 0) changedRows.push_back(y);
    }
    Image.swap(picture);
    if (!changedRows.empty()) {
        uchar* bits = Image.bits();
        const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
        for (const int y : changedRows)
            MaskRowRange(bits, bpl, w, forced, y, 1, false, kernel);
        if (forced && maskOrientation == 0) WriteReferenceColumn(bits, bpl);
    }
    indexStale = true;
    MarkCanonical();
    if (forced) MarkMasked(maskOrientation);
    // `picture` now differs from Image in the changed rows only.
    handedBackKey = picture.cacheKey();
    handedBackImageKey = Image.cacheKey();
}

std::pair<int, int> ImageStore::ChangedRowSpan() const {
    if (changedAll) return {0, Image.height() - 1};
    if (changedRows.empty()) return {0, -1};
    return {changedRows.front(), changedRows.back()};
}

void ImageStore::CopyImageInto(QImage& picture) const {
    if (Image.isNull()) {
        picture = QImage();
        return;
    }
    const bool sameShape = picture.size() == Image.size() && picture.format() == Image.format() &&
                           picture.bytesPerLine() == Image.bytesPerLine() && picture.isDetached() &&
                           picture.colorTable() == Image.colorTable();
    if (!sameShape) {
        picture = Image.copy();
        return;
    }
    const bool handedBack = picture.cacheKey() == handedBackKey && Image.cacheKey() == handedBackImageKey;
    const uchar* from = Image.constBits();
    uchar* to = picture.bits();
    const qsizetype bpl = Image.bytesPerLine();
    if (!handedBack) {
        std::memcpy(to, from, size_t(Image.sizeInBytes()));
        return;
    }
    for (const int y : changedRows)
        std::memcpy(to + y * bpl, from + y * bpl, size_t(bpl));
}

void ImageStore::InitFromImage() {
    LoadFailed = false;
    EnsureGameImage();
    RebuildBuffers();
    CopyImageToIndex();
}

void ImageStore::EraseRect(const QRect& rect) {
    if (Image.isNull() || rect.isEmpty()) return;
    EnsureGameImage();
    const QRect area = rect.intersected(Image.rect());
    if (!area.isEmpty()) {
        uchar* bits = Image.bits();
        const qsizetype bpl = Image.bytesPerLine();
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memset(bits + y * bpl + area.left(), BackgroundIndex, size_t(area.width()));
    }
    RefreshIndexBuffer();
}

void ImageStore::FlipRows() {
    if (Image.isNull()) return;
    EnsureGameImage();
    // The rows change places in Image itself; the index buffer (whose fill
    // bytes are always 0, so they move unseen) follows when it is asked for.
    const bool canonical = KnownCanonical();
    ReverseRowOrder(Image.bits(), Image.height(), Image.bytesPerLine());
    PixelsMoved(canonical);
}

void ImageStore::MirrorRows() {
    if (Image.isNull()) return;
    EnsureGameImage();
    const bool canonical = KnownCanonical();
    ReverseWithinRows(Image.bits(), Image.width(), Image.height(), Image.bytesPerLine());
    PixelsMoved(canonical);
}

bool ImageStore::KnownCanonical() const {
    return !Image.isNull() && Image.cacheKey() == canonicalKey;
}

void ImageStore::MarkCanonical() {
    canonicalKey = Image.isNull() ? -1 : Image.cacheKey();
}

void ImageStore::PixelsMoved(bool canonical) {
    if (!canonical) { // someone drew 192..255 straight into Image: they become 0
        const IndexLookup& lookup = IndexLookup::Canonical();
        uchar* bits = Image.bits();
        const qsizetype bpl = Image.bytesPerLine();
        for (int y = 0; y < Image.height(); ++y)
            lookup.Apply(bits + y * bpl, bits + y * bpl, Image.width());
    }
    if (!BuffersMatch()) {
        BuildFileHeader();
        BuildInfoHeader();
        PixelBufferSize = uint32_t(uint64_t(std::max(Image.height(), 0)) * Stride);
        indexBuffer.clear(); // zero-filled to the new size when next asked for
    }
    indexStale = true;
    MarkCanonical();
}
