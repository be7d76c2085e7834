/*
 * Measures how far a BMP file is from the bytes the store would write for the same car, words the
 * differences and makes the picture conform. InspectCarFile lets the store read the pixels, takes
 * the header fields and colour table from the raw bytes, then finds the orientation and counts the
 * pixels that disagree with its mask. CarFileProblems turns those findings into text without
 * looking at the file again. FixCarPicture works on the picture the store still holds, so it
 * follows an inspection with the same store and takes the orientation found there.
 */
#include "image/car_file_check.h"

#include "image/bmp_layout.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"

#include <QPoint>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The target attribute lets one function use AVX2 while the rest of the file is built for the
// baseline, so the choice has to be made at run time through `kernel`.
#define RZ_HAVE_AVX2_COUNT 1
#endif

namespace {

// The layout the game reads.
constexpr uint32_t GameHeaderSize = bmp::InfoHeaderBytes;
constexpr uint32_t GamePixelOffset = bmp::StandardPixelOffset;
using bmp::FileHeaderBytes;
using bmp::StandardTableOffset;
using bmp::TableEntries;

// Little-endian. A field that does not lie wholly inside the bytes reads as 0, so a short file
// needs no length check in the callers.
uint32_t Get16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
// Needs all four bytes, so a field cut in half gives 0 and not its lower part. Bytes 36 04 00 00
// give 0x0436, which is 1078.
uint32_t Get32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// Offsets count from the start of the file, whose info header begins at byte 14. The height at 22
// is signed, and a negative one means that the top row is stored first.
void ReadLayout(const QByteArray& bytes, CarFileFindings& f) {
    f.PixelOffset = Get32(bytes, 10);
    f.HeaderSize = Get32(bytes, 14);
    f.TopDown = int32_t(Get32(bytes, 22)) < 0;
    f.BitsPerPixel = uint16_t(Get16(bytes, 28));
    f.Compression = Get32(bytes, 30);
}

// Counted in the table the reader colours the pixels with: right after a
// 40-, 108- or 124-byte header up to the pixels when the pixel offset allows,
// else the game's 256 entries at 54.
int CountPaletteDifferences(const QByteArray& bytes, uint32_t headerSize, uint32_t pixelOffset) {
    const qsizetype size = bytes.size();
    qsizetype start = StandardTableOffset, end = StandardTableOffset + 4 * TableEntries;
    if ((headerSize == 40 || headerSize == 108 || headerSize == 124) &&
        qsizetype(pixelOffset) >= FileHeaderBytes + qsizetype(headerSize) && qsizetype(pixelOffset) <= size) {
        // With a 40-byte header and pixels at 1078 the table runs from 54 to 1078, 256 entries.
        // With pixels at 118 it ends there and has (118 - 54) / 4 = 16 entries.
        start = FileHeaderBytes + headerSize;
        end = std::min<qsizetype>(pixelOffset, start + 4 * TableEntries);
    }
    // A file that ends inside the table keeps only its whole entries; the division below drops a
    // partial one.
    end = std::min(end, size);
    const int entries = end > start ? int((end - start) / 4) : 0;
    // Missing entries count as differences from the start, so a table of 16 correct entries gives
    // 240.
    int differences = TableEntries - entries;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = data + start + 4 * i; // blue, green, red, 0
        if (e[0] != GameBlue[size_t(i)] || e[1] != GameGreen[size_t(i)] || e[2] != GameRed[size_t(i)] ||
            e[3] != 0)
            ++differences;
    }
    return differences;
}

// Compares position by position, and each byte by which one array is longer counts as a
// difference. One inserted byte can therefore make nearly everything behind it differ.
qsizetype CountByteDifferences(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype differences = std::max(a.size(), b.size()) - common;
    const char* pa = a.constData();
    const char* pb = b.constData();
    if (std::memcmp(pa, pb, size_t(common)) == 0) return differences; // the usual case, at memory speed
    for (qsizetype i = 0; i < common; ++i)
        differences += pa[i] != pb[i];
    return differences;
}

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
        // A lane gains at most 1 per chunk, so after 255 chunks it holds at most 255. One more
        // could wrap it to 0 and lose 256 pixels from the count.
        for (int chunk = 0; chunk < 255 && i + 32 <= n; ++chunk, i += 32) {
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forced + i));
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
            // A lane is all ones where the mask forces nothing or the pixel already matches. The
            // andnot below then leaves a 1 just in the lanes that differ.
            const __m256i fine = _mm256_or_si256(_mm256_cmpeq_epi8(f, zero), _mm256_cmpeq_epi8(p, f));
            counters = _mm256_add_epi8(counters, _mm256_andnot_si256(fine, one));
        }
        // The sum of absolute differences against zero adds each group of eight lanes into a
        // 64-bit part, at most 8 * 255 = 2040.
        const __m256i sums = _mm256_sad_epu8(counters, zero);
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    // The caller goes on from here; fewer than 32 bytes are left.
    done = i;
    return count;
}
#endif

qsizetype CountForcedDifferences(const uint8_t* row, const uint8_t* forced, qsizetype n,
                                 ColorMatcher::Kernel kernel) {
    qsizetype count = 0, i = 0;
#if defined(RZ_HAVE_AVX2_COUNT)
    // `i` is moved past the counted bytes, so the loops below take only the rest. A row of 164
    // pixels gives 160 here, none to the 16-byte loop and 4 to the last one.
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
            // Each half of the sum is at most 2040, so reading its low 32 bits loses nothing.
            count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        }
    }
#endif
    for (; i < n; ++i)
        count += forced[i] != 0 && row[i] != forced[i];
    return count;
}

// The two counts are kept apart because they are reported as separate problems; the search for the
// best orientation compares their sum.
struct MaskFit {
    int Reserved = 0;
    int Reference = 0;
    int Total() const { return Reserved + Reference; }
};

// How far a game-index picture of the orientation's size is from what its
// mask (and in orientation 0 the reference column) makes of it.
MaskFit FitMask(const QImage& picture, int orientation) {
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    const std::vector<uint8_t>& forced = CarMasks::Program().Forced(orientation);
    const ColorMatcher::Kernel kernel = ColorMatcher::ActiveKernel();
    MaskFit fit;
    for (int y = 0; y < h; ++y)
        fit.Reserved +=
            CountForcedDifferences(picture.constScanLine(y), forced.data() + qsizetype(y) * w, w, kernel);
    if (orientation == 0)
        for (size_t k = 0; k < ReferenceColumn.size(); ++k) {
            const int y = ReferenceColumnTop + int(k);
            const uint8_t pixel = picture.constScanLine(y)[0];
            const uint8_t f = forced[size_t(y) * size_t(w)];
            // Takes back exactly what the loop above counted for this pixel, under the same
            // condition, so Reserved cannot fall below 0 and no pixel is counted twice.
            if (f != 0 && pixel != f) --fit.Reserved; // the column has its own colours
            if (pixel != ReferenceColumn[k]) ++fit.Reference;
        }
    return fit;
}

// The mask's forced corners carry the background or the colour the mask
// forces there. The masks force exactly the three corners the car test
// examines, so this is the car test with the masked colours allowed.
bool CornersFitMask(const QImage& picture, int orientation) {
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    const std::vector<uint8_t>& forced = CarMasks::Program().Forced(orientation);
    const std::array<QPoint, 4> corners = {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                                           QPoint(w - 1, h - 1)};
    int examined = 0;
    for (const QPoint& c : corners) {
        const uint8_t f = forced[size_t(c.y()) * size_t(w) + size_t(c.x())];
        // A forced index of 0 means that the mask leaves this corner paintable, so it says nothing
        // about the orientation.
        if (f == 0) continue;
        ++examined;
        const uint8_t pixel = picture.constScanLine(c.y())[c.x()];
        if (pixel != BackgroundIndex && pixel != f) return false;
    }
    // Without a forced corner there is no evidence for a car, so the picture is refused.
    return examined > 0;
}

// While Orientation is -1, Fit carries no meaning: its zeros do not stand for a perfect fit.
struct CarFit {
    int Orientation = -1;
    MaskFit Fit;
};

// Expects game indices, since the mask comparisons work on index values and not on colours.
CarFit FindCar(const QImage& picture) {
    CarFit best;
    const int program = RecognizeCarImage(picture);
    if (program >= 0) { // the program's own test decides where it holds
        best.Orientation = program;
        best.Fit = FitMask(picture, program);
        return best;
    }
    // Four orientations share each size: a 256 x 164 picture is tried as 0, 2, 4 and 5, a 164 x
    // 256 one as 1, 3, 6 and 7.
    for (int k = 0; k < OrientationCount; ++k) {
        if (picture.width() != MaskWidth[size_t(k)] || picture.height() != MaskHeight[size_t(k)]) continue;
        if (!CornersFitMask(picture, k)) continue;
        const MaskFit fit = FitMask(picture, k);
        // Strictly less, so the lowest orientation number wins a tie.
        if (best.Orientation < 0 || fit.Total() < best.Fit.Total()) {
            best.Orientation = k;
            best.Fit = fit;
        }
        if (best.Fit.Total() == 0) break; // no later orientation fits better
    }
    return best;
}

// The colour table must match as well as the format, because the same index under another table is
// another colour and would be compared wrongly with the mask.
QImage GameIndexed(const QImage& picture) {
    if (picture.format() == QImage::Format_Indexed8 && picture.colorTable() == GameColorTable())
        return picture;
    return ColorMatcher::Instance().ToGameIndexed(picture);
}

bool IsCarSize(int width, int height) {
    return (width == CarWidth && height == CarHeight) || (width == CarHeight && height == CarWidth);
}

// Fills the lowest-numbered marker, %1, with the count. A %2 in the text stays for the caller's
// own arg().
QString Counted(qsizetype n, const char* one, const char* many) {
    return QString::fromLatin1(n == 1 ? one : many).arg(n);
}

} // namespace

bool CarFileFindings::LayoutDiffers() const {
    return BitsPerPixel != 8 || Compression != 0 || HeaderSize != GameHeaderSize ||
           PixelOffset != GamePixelOffset || TopDown;
}

// Testing OtherDifferences alone would not do: it also stays 0 when something else differs,
// because it is not counted then.
bool CarFileFindings::AsProgramSaves() const {
    return Readable() && IsCar() && !LayoutDiffers() && PaletteDifferences == 0 && ReservedDifferences == 0 &&
           ReferenceDifferences == 0 && OtherDifferences == 0;
}

CarFileFindings InspectCarFile(const QByteArray& fileBytes, ImageStore& store) {
    CarFileFindings f;
    store.LoadFromData(fileBytes);
    // For a refused file the other fields keep their defaults, which describe a correct layout, so
    // callers must look at Readable() first.
    if (store.LoadFailed) {
        f.ReaderMessage = store.ErrorCode;
        return f;
    }
    // The store's own picture is left as read; the mapped one serves the comparison.
    const QImage picture = GameIndexed(store.Image);
    f.Width = picture.width();
    f.Height = picture.height();
    ReadLayout(fileBytes, f);
    f.PaletteDifferences = CountPaletteDifferences(fileBytes, f.HeaderSize, f.PixelOffset);
    const CarFit car = FindCar(picture);
    f.Orientation = car.Orientation;
    // A picture that is no car still gets its size, layout and colour table reported, but has no
    // mask to be measured against.
    if (!f.IsCar()) return f;
    f.ReservedDifferences = car.Fit.Reserved;
    f.ReferenceDifferences = car.Fit.Reference;
    // With all of that in order the fix changes no pixel, so the program's
    // save is the store's encoding of the picture as read.
    if (!f.LayoutDiffers() && f.PaletteDifferences == 0 && car.Fit.Total() == 0)
        f.OtherDifferences = CountByteDifferences(store.EncodeFile(), fileBytes);
    return f;
}

QString TurnedCarProblem(int orientation) {
    static const char* const turns[] = {
        "",
        "rotated 90 degrees clockwise",
        "rotated 180 degrees",
        "rotated 90 degrees counter-clockwise",
        "flipped top to bottom",
        "mirrored left to right",
        "transposed",
        "transposed across the other diagonal",
    };
    // Also keeps the index inside `turns`, which has one entry per orientation.
    if (orientation <= 0 || orientation >= OrientationCount) return QString();
    return QStringLiteral("turned car in orientation %1 (%2)")
        .arg(orientation)
        .arg(QString::fromLatin1(turns[orientation]));
}

QString NotCarProblem(int width, int height) {
    // A picture of either car size can have failed only at the corners, so the size is not named
    // as the reason.
    if (IsCarSize(width, height))
        return QStringLiteral("not a car image (its corners do not have the background colour 97AB7F)");
    return QStringLiteral("not a car image (%1 x %2, not 256 x 164)").arg(width).arg(height);
}

QStringList CarFileProblems(const CarFileFindings& f) {
    QStringList problems;
    // An empty list therefore does not prove a good file; the caller has to tell a refused one
    // apart by Readable().
    if (!f.Readable()) return problems;
    if (!f.IsCar())
        problems << NotCarProblem(f.Width, f.Height);
    else if (f.Orientation != 0)
        problems << TurnedCarProblem(f.Orientation);
    if (f.BitsPerPixel != 8) problems << QStringLiteral("%1 bits per pixel, not 8").arg(f.BitsPerPixel);
    if (f.Compression == 1)
        problems << QStringLiteral("run-length compressed, not uncompressed");
    else if (f.Compression != 0)
        problems << QStringLiteral("compression %1, not uncompressed").arg(f.Compression);
    if (f.HeaderSize != GameHeaderSize)
        problems << QStringLiteral("header size %1, not 40").arg(f.HeaderSize);
    if (f.PixelOffset != GamePixelOffset)
        problems << QStringLiteral("pixel offset %1, not 1078").arg(f.PixelOffset);
    if (f.TopDown) problems << QStringLiteral("rows stored top-down, not bottom-up");
    if (f.PaletteDifferences > 0)
        problems << Counted(f.PaletteDifferences, "%1 colour-table entry differs from the game palette",
                            "%1 colour-table entries differ from the game palette");
    // The remaining counts were made against an orientation's mask or the program's save and exist
    // for cars only.
    if (!f.IsCar()) return problems;
    if (f.ReservedDifferences > 0)
        problems << Counted(f.ReservedDifferences,
                            "%1 reserved pixel differs from the mask of orientation %2",
                            "%1 reserved pixels differ from the mask of orientation %2")
                        .arg(f.Orientation);
    if (f.ReferenceDifferences > 0)
        problems << Counted(f.ReferenceDifferences, "%1 wrong pixel in the reference column",
                            "%1 wrong pixels in the reference column");
    if (f.OtherDifferences > 0)
        problems << Counted(f.OtherDifferences, "%1 other byte differs from the program's save",
                            "%1 other bytes differ from the program's save");
    return problems;
}

// Maps the picture first, so a true-colour one can be judged too; the picture passed in is not
// changed.
int CarFileOrientation(const QImage& picture) {
    if (picture.isNull()) return -1;
    return FindCar(GameIndexed(picture)).Orientation;
}

void FixCarPicture(ImageStore& store, int orientation) {
    // The commit of an edit that draws nothing: the store takes the shown
    // picture over and forces the mask.
    const QImage shown = store.Image;
    // `shown` holds its own reference to the pixels, so they stay valid while the store replaces
    // its picture.
    store.SetFromBitmap(shown);
    store.ApplyMask(orientation);
    // The save: the shown picture carries the reference column in the home
    // orientation, and the store takes it over whole.
    QImage saved = store.Image;
    // Has to follow ApplyMask: the mask may force pixels in this column, and stamping earlier
    // would let it overwrite them. Writing detaches `saved`, so the store sees the column only
    // through ReplaceImage.
    if (orientation == 0) StampReferenceColumn(saved);
    store.ReplaceImage(saved);
}
