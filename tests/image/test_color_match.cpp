// SPDX-License-Identifier: GPL-3.0-or-later

// The nearest-colour matcher must give exactly what a plain search over the
// 255 logical-palette entries gives (squared RGB distance, lowest index on
// ties), for every kind of picture it is handed.

#include "image/color_match.h"
#include "image/game_palette.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <climits>

namespace {

// The plain search the fast matcher must agree with.
int BruteNearest(QRgb c) {
    // Squared distances suffice because the square root would not change the order; the largest, 3
    // * 255 * 255 = 195075, fits easily in an int.
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < LogicalPaletteSize; ++i) {
        const int dr = qRed(c) - GameRed[i], dg = qGreen(c) - GameGreen[i], db = qBlue(c) - GameBlue[i];
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first entry found, so of several equally near colours
        // the lowest index wins. With <= the highest would win and the tie test would expect the
        // wrong entry.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The column name must stay the one USE_KERNEL fetches. The kernel travels as a plain int, so the
// enum needs no registration with Qt's type system.
void AddKernelColumn() {
    QTest::addColumn<int>("kernel");
}

const char* KernelName(ColorMatcher::Kernel k) {
    switch (k) {
    case ColorMatcher::Kernel::Portable:
        return "portable";
    case ColorMatcher::Kernel::Sse2:
        return "sse2";
    case ColorMatcher::Kernel::Avx2:
        return "avx2";
    }
    // Reached only by a value outside the listed enumerators.
    return "?";
}

// Both the shared kernel rows and the mapImage rows are built from this list; a kernel left out
// here is not compared with the plain search.
constexpr ColorMatcher::Kernel AllKernels[] = {ColorMatcher::Kernel::Portable, ColorMatcher::Kernel::Sse2,
                                               ColorMatcher::Kernel::Avx2};

// Runs the current test with the kernel of its data row (skips one the
// processor lacks).
#define USE_KERNEL()                                                                                         \
    do {                                                                                                     \
        QFETCH(int, kernel);                                                                                 \
        if (!ColorMatcher::SelectKernel(ColorMatcher::Kernel(kernel)))                                       \
            QSKIP("the processor lacks this kernel");                                                        \
    } while (false)

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// Selecting a kernel changes state shared by the whole process, so cleanup() puts the starting
// kernel back after each run; tests without kernel rows therefore run on that one.
class TestColorMatch : public QObject {
    Q_OBJECT

    static void kernels() {
        // Being no slot, this is not run as a test itself; the _data slots call it to get one row
        // per kernel.
        AddKernelColumn();
        for (ColorMatcher::Kernel k : AllKernels)
            QTest::newRow(KernelName(k)) << int(k);
    }

    // The kernel active before any test selects another. It is read in initTestCase(), because
    // later the active kernel may be one a test has forced.
    ColorMatcher::Kernel chosen = ColorMatcher::Kernel::Portable;

private slots:
    void initTestCase() { chosen = ColorMatcher::ActiveKernel(); }
    void cleanup() { QVERIFY(ColorMatcher::SelectKernel(chosen)); }

    void gameColoursMatchThemselves_data() { kernels(); }
    void gameColoursMatchThemselves();
    void randomColoursMatchBruteForce_data() { kernels(); }
    void randomColoursMatchBruteForce();
    void tiesGoToTheLowestIndex_data() { kernels(); }
    void tiesGoToTheLowestIndex();
    void cubeCornersAndEdges_data() { kernels(); }
    void cubeCornersAndEdges();
    void fastestKernelIsChosen();
    void alphaIsIgnored();
    void mapImage_data();
    void mapImage();
    void mapImagePart();
    void tableLookup();
    void lookupApplyInPlace_data() { kernels(); }
    void lookupApplyInPlace();
};

void TestColorMatch::gameColoursMatchThemselves() {
    // USE_KERNEL has to be a macro: QSKIP returns from the function it stands in, so from a helper
    // function the test would carry on with the wrong kernel.
    USE_KERNEL();
    const ColorMatcher& m = ColorMatcher::Instance();
    // The loop covers all 256 byte values, not just the entries the plain search visits, so
    // indices that have a lower equivalent must come back as that one, as 200 comes back as 0.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(m.Nearest(GameColor(i))), int(CanonicalIndex(uint8_t(i))));
    QCOMPARE(int(m.Nearest(qRgb(0x97, 0xAB, 0x7F))), 0);
    QCOMPARE(int(NearestGameIndex(GameColor(200))), 0);
}

void TestColorMatch::randomColoursMatchBruteForce() {
    USE_KERNEL();
    const ColorMatcher& m = ColorMatcher::Instance();
    // A fixed seed gives the same colours on every run, so a failure can be repeated.
    QRandomGenerator rng(12345);
    for (int n = 0; n < 300000; ++n) {
        const QRgb c = rng.generate() | 0xFF000000u;
        // QCOMPARE would report only the two indices; the explicit message also names the colour
        // that failed.
        if (m.Nearest(c) != BruteNearest(c))
            QFAIL(qPrintable(QString("colour %1: %2, expected %3")
                                 .arg(c & 0xFFFFFF, 6, 16, QChar('0'))
                                 .arg(m.Nearest(c))
                                 .arg(BruteNearest(c))));
    }
    // Near every game colour, where several entries compete.
    for (int i = 0; i < 192; ++i)
        for (int n = 0; n < 200; ++n) {
            // bounded(25) yields 0 to 24, so each channel moves by -12 to +12; 250 + 12 is held at
            // 255.
            auto jitter = [&](int v) { return std::clamp(v + int(rng.bounded(25)) - 12, 0, 255); };
            const QRgb c = qRgb(jitter(GameRed[i]), jitter(GameGreen[i]), jitter(GameBlue[i]));
            QCOMPARE(int(m.Nearest(c)), BruteNearest(c));
        }
}

void TestColorMatch::tiesGoToTheLowestIndex() {
    USE_KERNEL();
    // The midpoint of two game colours (where it is a whole colour) is as
    // near to both; the plain search keeps the lower index.
    const ColorMatcher& m = ColorMatcher::Instance();
    int ties = 0;
    for (int i = 0; i < 192; ++i)
        for (int j = i + 1; j < 192; ++j) {
            const int r = GameRed[i] + GameRed[j], g = GameGreen[i] + GameGreen[j],
                      b = GameBlue[i] + GameBlue[j];
            // An odd sum has no whole midpoint: 10 and 13 add up to 23, while 10 and 14 give 12,
            // two away from each.
            if (r % 2 || g % 2 || b % 2) continue;
            const QRgb c = qRgb(r / 2, g / 2, b / 2);
            const int expected = BruteNearest(c);
            // A third colour may lie nearer to the midpoint than either of the pair. Only when i
            // itself wins is this a real tie that the lower index decided.
            if (expected == i) ++ties;
            QCOMPARE(int(m.Nearest(c)), expected);
        }
    QVERIFY(ties > 100); // the case really is exercised
}

void TestColorMatch::cubeCornersAndEdges() {
    USE_KERNEL();
    const ColorMatcher& m = ColorMatcher::Instance();
    // Both ends of the range and neighbours on either side of multiples of 4 and 64, where a
    // matcher that groups colours into blocks could slip; 14 values per channel give 2744 colours.
    const int values[] = {0, 1, 3, 4, 63, 64, 127, 128, 191, 192, 251, 252, 254, 255};
    for (int r : values)
        for (int g : values)
            for (int b : values)
                QCOMPARE(int(m.Nearest(qRgb(r, g, b))), BruteNearest(qRgb(r, g, b)));
}

void TestColorMatch::fastestKernelIsChosen() {
    const ColorMatcher::Kernel k = chosen;
    QVERIFY(ColorMatcher::SelectKernel(k));
    // A refused selection shows that the processor lacks the kernel, so nothing faster than the
    // starting one was passed over.
    if (k != ColorMatcher::Kernel::Avx2) QVERIFY(!ColorMatcher::SelectKernel(ColorMatcher::Kernel::Avx2));
    if (k == ColorMatcher::Kernel::Portable) QVERIFY(!ColorMatcher::SelectKernel(ColorMatcher::Kernel::Sse2));
}

void TestColorMatch::alphaIsIgnored() {
    const ColorMatcher& m = ColorMatcher::Instance();
    QCOMPARE(int(m.Nearest(qRgba(0xFF, 0xFF, 0xFF, 0))), 31);
    QCOMPARE(int(m.Nearest(qRgba(0x97, 0xAB, 0x7F, 0x10))), 0);
}

void TestColorMatch::mapImage_data() {
    AddKernelColumn();
    QTest::addColumn<QImage>("picture");
    QList<std::pair<QByteArray, QImage>> rows;

    QRandomGenerator rng(7);
    // 37 is no multiple of 4 or 8, so code taking several pixels at once has a remainder in each
    // row, and the RGB888 rows end in a padding byte.
    QImage rgb(37, 11, QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            rgb.setPixel(x, y, rng.generate() | 0xFF000000u);
    rows.append({"RGB32", rgb});

    QImage argb(9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            argb.setPixel(x, y, rng.generate());
    rows.append({"ARGB32", argb});

    rows.append({"RGB888", rgb.convertToFormat(QImage::Format_RGB888)});
    rows.append({"RGB16", rgb.convertToFormat(QImage::Format_RGB16)});

    QImage game(16, 16, QImage::Format_Indexed8);
    game.setColorTable(GameColorTable());
    // Each index appears once: 200 lands in row 12, column 8.
    for (int i = 0; i < 256; ++i)
        game.scanLine(i / 16)[i % 16] = uint8_t(i);
    rows.append({"game indices", game});

    // The same indices under random colours: copying the indices through would give wrong results,
    // so the table has to be consulted.
    QImage foreign = game;
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(rng.generate() | 0xFF000000u);
    foreign.setColorTable(table);
    rows.append({"foreign table", foreign});

    QImage flat(40, 3, QImage::Format_RGB32); // runs of one colour
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x)
            flat.setPixel(x, y, x < 20 ? GameColor(45) : qRgb(1, 2, 3));
    rows.append({"flat runs", flat});
    for (ColorMatcher::Kernel k : AllKernels)
        for (const auto& [name, picture] : rows)
            QTest::newRow(QByteArray(KernelName(k) + QByteArray(" ") + name).constData())
                << int(k) << picture;
}

void TestColorMatch::mapImage() {
    USE_KERNEL();
    QFETCH(QImage, picture);
    const QImage mapped = ColorMatcher::Instance().ToGameIndexed(picture);
    QCOMPARE(mapped.format(), QImage::Format_Indexed8);
    QCOMPARE(mapped.colorTable(), GameColorTable());
    QCOMPARE(mapped.size(), picture.size());
    // The expected index comes from the picture as handed over, so colours already coarsened by
    // RGB16 are judged as they now are.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(int(mapped.constScanLine(y)[x]), BruteNearest(picture.pixel(x, y)));
}

void TestColorMatch::mapImagePart() {
    QImage rgb(10, 10, QImage::Format_RGB32);
    rgb.fill(GameColor(31));
    // 99 marks untouched bytes. With 6 columns written at a stride of 8, columns 6 and 7 and rows
    // 10 to 19 must keep it.
    std::vector<uint8_t> out(8 * 20, 99);
    ColorMatcher::Instance().MapImage(rgb, 6, 20, out.data(), 8); // taller than the picture: clipped
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(int(out[size_t(y * 8 + x)]), (y < 10 && x < 6) ? 31 : 99);
}

void TestColorMatch::tableLookup() {
    const ColorMatcher& m = ColorMatcher::Instance();
    const IndexLookup game = m.TableLookup(GameColorTable());
    // Canonical does not mean that every index maps to itself: 191 stays, but 200 becomes 0.
    QVERIFY(game.canonical);
    QCOMPARE(int(game.map[200]), 0);
    QCOMPARE(int(game.map[191]), 191);

    // A short table: the missing entries count as black (nearest 131313).
    const IndexLookup shortTable = m.TableLookup({GameColor(31), qRgb(0xDF, 0x3F, 0x4C)});
    QVERIFY(!shortTable.canonical);
    QCOMPARE(int(shortTable.map[0]), 31);
    QCOMPARE(int(shortTable.map[1]), 45);
    QCOMPARE(int(shortTable.map[2]), 1);
    QCOMPARE(int(shortTable.map[255]), 1);

    // The game colours in another dress (alpha differs) translate the same.
    QList<QRgb> translucent;
    // The mask turns alpha FF into 80 and leaves the colour bits alone.
    for (QRgb c : GameColorTable())
        translucent.append(c & 0x80FFFFFFu);
    QVERIFY(m.TableLookup(translucent).canonical);
}

void TestColorMatch::lookupApplyInPlace() {
    USE_KERNEL();
    std::vector<uint8_t> bytes(100);
    // The values run from 150 to 249 without wrapping, crossing the limit at position 42: 191 is
    // kept, 192 becomes 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(150 + i);
    // Source and destination are the same buffer, so each byte must be read before it is
    // overwritten.
    IndexLookup::Canonical().Apply(bytes.data(), bytes.data(), qsizetype(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        QCOMPARE(int(bytes[i]), 150 + int(i) >= 192 ? 0 : 150 + int(i));
}

// The pictures need no window system, so a core application is enough. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestColorMatch)
#include "test_color_match.moc"
