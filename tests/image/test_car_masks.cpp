// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

namespace {

// Checks the eight car masks from the bitmap files to the byte arrays the program uses. The
// built-in bitmaps are loaded once and serve as the reference: the home mask is pinned by counts,
// rows and corners, and the other seven must be exact turns and mirrors of it. Further tests
// follow the conversion to bottom-up mask bytes, the replacement of single masks by files in a
// directory, and the program-wide set, which tests that change it must put back. Finally the
// generator's output is compared byte for byte with the stored files.
constexpr QRgb Black = 0x000000;
constexpr QRgb Grey = 0x808080;
constexpr QRgb White = 0xFFFFFF;

// Drops the alpha byte, since QImage reports opaque pixels as 0xFFRRGGBB and the constants above
// have zero there.
QRgb Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers that
// must tell them apart check for emptiness.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// The file is closed when the helper returns, so its bytes are written out before a test loads the
// masks.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Little-endian read. The casts to uint8_t matter where char is signed: a byte 0x80 would
// otherwise spread its sign over the upper bits.
uint32_t U16(const QByteArray& b, int at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
// The shift binds tighter than the or, so the second half lands in the upper 16 bits. Bytes 76 52
// 00 00 give 0x5276 = 21110, the size of a 256x164 mask file.
uint32_t U32(const QByteArray& b, int at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Overwrites four bytes in place, lowest first; the array must already reach at + 3.
void PutU32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(uint8_t(v >> (8 * i)));
}

// Sets pixel (x, y) of a 4-bit mask file with a 118-byte head to table index `index`.
void SetNibble(QByteArray& bmp, int orientation, int x, int y, int index) {
    // BMP rows are padded to whole 32-bit words. A width of 256 gives 128 bytes; 164 gives 656
    // bits, rounded up to 21 words or 84 bytes, the last two being padding.
    const int rowBytes = (MaskWidth[orientation] * 4 + 31) / 32 * 4;
    // Rows are stored bottom first and two pixels share a byte. Home pixel (255, 163) is in the
    // bottom row, at 118 + 0 + 127 = 245.
    const int at = 118 + (MaskHeight[orientation] - 1 - y) * rowBytes + x / 2;
    uint8_t byte = uint8_t(bmp[at]);
    // The even pixel of a pair is the high half of the byte, the odd one the low half; the
    // neighbour's half is kept.
    byte = x % 2 == 0 ? uint8_t((byte & 0x0F) | index << 4) : uint8_t((byte & 0xF0) | index);
    bmp[at] = char(byte);
}

// Compares colours rather than indices or formats, so an indexed bitmap can equal a 32-bit one.
// Different sizes are simply unequal.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Rgb(a, x, y) != Rgb(b, x, y)) return false;
    return true;
}

// Where home pixel (x, y) lies in orientation k, by the orientation table.
QPoint Oriented(int k, int x, int y) {
    // Cases 1 to 3 are clockwise quarter turns, 4 flips top and bottom, 5 swaps left and right, 6
    // and 7 mirror along the two diagonals. The home corner (0, 0) goes to (163, 0) in case 1, the
    // top right of the upright picture.
    switch (k) {
    case 1:
        return {163 - y, x};
    case 2:
        return {255 - x, 163 - y};
    case 3:
        return {y, 255 - x};
    case 4:
        return {x, 163 - y};
    case 5:
        return {255 - x, y};
    case 6:
        return {y, x};
    case 7:
        return {163 - y, 255 - x};
    default:
        return {x, y};
    }
}

// A positive angle turns clockwise because y grows downwards. Width and height change places, so
// 256x164 becomes 164x256.
QImage RotatedClockwise(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(90));
}

} // namespace

// The slots share the loaded bitmaps and the program-wide mask set. The bitmaps are not changed
// after loading; edits are made on copies.
class TestCarMasks : public QObject {
    Q_OBJECT

    std::array<QImage, 8> builtin;
    // The orientation 0 bitmap, from which the expected content of the other seven is derived.
    QImage home;

private slots:
    // Qt Test runs this once before the first test and its data function, which matters because
    // invalidOverrideIsIgnored_data already draws on home. Called without a directory, the loader
    // gives the built-in bitmaps.
    void initTestCase() {
        builtin = CarMasks::LoadMaskBitmaps();
        home = builtin[0];
    }

    // Orientation 0 carries no digit in its name, and numbers outside 0 to 7 give an empty string.
    void names() {
        QCOMPARE(CarMasks::FileName(0), QStringLiteral("XORMASK.bmp"));
        QCOMPARE(CarMasks::FileName(7), QStringLiteral("XORMASK7.bmp"));
        QCOMPARE(CarMasks::ResourcePath(0), QStringLiteral(":/masks/XORMASK.bmp"));
        QCOMPARE(CarMasks::ResourcePath(3), QStringLiteral(":/masks/XORMASK3.bmp"));
        QVERIFY(CarMasks::FileName(8).isEmpty());
        QVERIFY(CarMasks::ResourcePath(-1).isEmpty());
    }

    void builtinFileFormat_data() {
        QTest::addColumn<int>("k");
        for (int k = 0; k < 8; ++k)
            QTest::addRow("%d", k) << k;
    }
    // SetNibble and the override tests patch these files at fixed offsets, so the layout checked
    // here is what they depend on.
    void builtinFileFormat() {
        QFETCH(int, k);
        const QByteArray b = ReadAll(CarMasks::ResourcePath(k));
        const int rowBytes = (MaskWidth[k] * 4 + 31) / 32 * 4;
        // The head is 14 bytes of file header, 40 of info header and 16 colours of 4 bytes. Wide
        // masks come to 118 + 128 * 164 = 21110 bytes, upright ones to 118 + 84 * 256 = 21622.
        QCOMPARE(b.size(), 118 + rowBytes * MaskHeight[k]);
        QCOMPARE(b.left(2), QByteArray("BM"));
        QCOMPARE(U32(b, 2), uint32_t(b.size()));
        // From here the fields are the pixel offset, info header size, width, height, planes, bits
        // per pixel and compression.
        QCOMPARE(U32(b, 10), 118u);
        QCOMPARE(U32(b, 14), 40u);
        QCOMPARE(int32_t(U32(b, 18)), int32_t(MaskWidth[k]));
        // A positive height means the rows are stored from the bottom up; a negative one would
        // turn the order round.
        QCOMPARE(int32_t(U32(b, 22)), int32_t(MaskHeight[k]));
        QCOMPARE(U16(b, 26), 1u);
        QCOMPARE(U16(b, 28), 4u);
        QCOMPARE(U32(b, 30), 0u);
        const std::array<uint32_t, 16> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (int i = 0; i < 16; ++i) {
            const uint32_t bgr0 = U32(b, 54 + 4 * i);
            QCOMPARE(bgr0, vga[i]); // stored blue, green, red, 0 = RRGGBB read little-endian
        }
        // Only table indices 0, 8 and 15 are used.
        for (int y = 0; y < MaskHeight[k]; ++y)
            for (int x = 0; x < MaskWidth[k]; ++x) {
                // Here y counts rows as stored, from the bottom. That makes no difference, as
                // every pixel is visited.
                const uint8_t byte = uint8_t(b[118 + y * rowBytes + x / 2]);
                const int index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
                if (index != 0 && index != 8 && index != 15)
                    QFAIL(qPrintable(QString("index %1").arg(index)));
            }
    }

    void homeCounts() {
        QCOMPARE(home.size(), QSize(256, 164));
        int black = 0, grey = 0, white = 0;
        for (int y = 0; y < 164; ++y)
            for (int x = 0; x < 256; ++x) {
                const QRgb c = Rgb(home, x, y);
                black += c == Black;
                grey += c == Grey;
                white += c == White;
            }
        // The three counts add up to 41984 = 256 * 164, so no pixel has a fourth colour.
        QCOMPARE(black, 26722);
        QCOMPARE(grey, 3749);
        QCOMPARE(white, 11513);
    }

    // Each run is a pixel or an inclusive range followed by W for white or G for grey. Pixels that
    // no run names must be black, so a row pins all 256 columns.
    void homeRows_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("runs");
        QTest::newRow("0") << 0 << "0-2 W, 31 W, 32-63 G, 64-69 W, 70-101 G, 102-121 W, 184-202 W, 247-255 W";
        QTest::newRow("4") << 4 << "0-2 W, 31-118 W, 190-202 W, 247-255 W";
        QTest::newRow("13") << 13
                            << "0-2 W, 25-31 W, 32-63 G, 64-69 W, 70-101 G, 102-112 W, 204-234 W, 235-253 G, "
                               "254-255 W";
        QTest::newRow("21") << 21 << "0-2 W, 22-185 W, 233-234 W, 235-253 G, 254-255 W";
        QTest::newRow("28") << 28
                            << "0-2 W, 105-109 W, 131-179 W, 202-204 W, 233-234 W, 235-253 G, 254-255 W";
        QTest::newRow("70") << 70 << "0 W, 55-63 W, 118-121 W, 122-140 G, 141-143 W, 169-209 W, 226-233 W";
        QTest::newRow("100") << 100 << "0-40 W, 123-133 W, 244-255 W";
        QTest::newRow("120") << 120
                             << "0-2 W, 25-42 W, 55-85 W, 114-124 W, 158-167 W, 193 W, 194-223 G, 224 W, "
                                "250-255 W";
        QTest::newRow("163") << 163 << "0-1 W, 14-20 W, 125-135 W, 142-243 W";
    }
    void homeRows() {
        QFETCH(int, y);
        QFETCH(QString, runs);
        std::array<QRgb, 256> expected;
        expected.fill(Black);
        // The second number is optional: "193 W" leaves its group empty and the run then ends
        // where it starts, while "194-223 G" covers 30 pixels.
        static const QRegularExpression run(QStringLiteral("^(\\d+)(?:-(\\d+))? ([WG])$"));
        for (const QString& part : runs.split(QStringLiteral(", "))) {
            const QRegularExpressionMatch m = run.match(part);
            QVERIFY2(m.hasMatch(), qPrintable(part));
            const int first = m.captured(1).toInt();
            const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
            for (int x = first; x <= last; ++x)
                expected[x] = m.captured(3) == "W" ? White : Grey;
        }
        for (int x = 0; x < 256; ++x)
            if (Rgb(home, x, y) != expected[x]) QFAIL(qPrintable(QString("x = %1").arg(x)));
    }

    void homeLeftColumnAndProtectedRectAreWhite() {
        for (int y = 0; y < 164; ++y)
            QCOMPARE(Rgb(home, 0, y), White);
        const QRect r = ProtectedRect();
        // QRect built from two points includes both, so this is 40 x 8 pixels, and the loops below
        // must run up to and including bottom() and right().
        QCOMPARE(r, QRect(QPoint(133, 21), QPoint(172, 28)));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                QCOMPARE(Rgb(home, x, y), White);
    }

    void homeCorners() {
        QCOMPARE(Rgb(home, 0, 0), White);
        QCOMPARE(Rgb(home, 255, 0), White);
        QCOMPARE(Rgb(home, 0, 163), White);
        // The black corner is the free one. Several later tests recolour this very pixel, because
        // the change is certain to show.
        QCOMPARE(Rgb(home, 255, 163), Black);
    }

    void otherMasksAreExactTransforms_data() {
        QTest::addColumn<int>("k");
        for (int k = 1; k < 8; ++k)
            QTest::addRow("%d", k) << k;
    }
    void otherMasksAreExactTransforms() {
        QFETCH(int, k);
        const QImage& mask = builtin[k];
        // With the size right and each home pixel sent to a place of its own, walking the home
        // picture covers every pixel of the other mask.
        QCOMPARE(mask.size(), QSize(MaskWidth[k], MaskHeight[k]));
        for (int y = 0; y < 164; ++y)
            for (int x = 0; x < 256; ++x) {
                const QPoint to = Oriented(k, x, y);
                if (Rgb(mask, to.x(), to.y()) != Rgb(home, x, y))
                    QFAIL(qPrintable(QString("home pixel (%1, %2)").arg(x).arg(y)));
            }
    }

    // The commands reach the same orientation along different paths; the
    // masks must agree whichever path was taken.
    void commandChainsGiveTheSameMask() {
        const QImage r1 = RotatedClockwise(home);
        const QImage r2 = RotatedClockwise(r1);
        const QImage r3 = RotatedClockwise(r2);
        // Numbers 1 to 3 are one, two and three clockwise turns, and a fourth turn must lead back
        // home.
        QVERIFY(SamePixels(r1, builtin[1]));
        QVERIFY(SamePixels(r2, builtin[2]));
        QVERIFY(SamePixels(r3, builtin[3]));
        QVERIFY(SamePixels(RotatedClockwise(r3), home));
        // The first argument of mirrored swaps left and right, the second top and bottom.
        const QImage flipped = home.mirrored(false, true);
        const QImage mirrored = home.mirrored(true, false);
        QVERIFY(SamePixels(flipped, builtin[4]));
        QVERIFY(SamePixels(mirrored, builtin[5]));
        QVERIFY(SamePixels(flipped.mirrored(true, false), builtin[2])); // flip then mirror = two rotations
        QVERIFY(SamePixels(mirrored.mirrored(false, true), builtin[2]));
        // Orientations 6 and 7 are a quarter turn followed by a mirror. A home pixel (x, y) turns
        // to (163 - y, x), and swapping left and right makes that (y, x), as in Oriented.
        QVERIFY(SamePixels(r1.mirrored(true, false), builtin[6]));
        QVERIFY(SamePixels(r1.mirrored(false, true), builtin[7]));

        std::array<QImage, 8> chained = builtin;
        // A bitmap reached by another path must also convert to the same mask bytes, not merely
        // look the same.
        chained[2] = flipped.mirrored(true, false);
        QVERIFY(CarMasks::FromBitmaps(chained)[2] == CarMasks::Program()[2]);
    }

    void programMasksFollowBitmaps_data() {
        QTest::addColumn<int>("k");
        for (int k = 0; k < 8; ++k)
            QTest::addRow("%d", k) << k;
    }
    void programMasksFollowBitmaps() {
        QFETCH(int, k);
        const CarMasks& masks = CarMasks::Program();
        const int w = MaskWidth[k], h = MaskHeight[k];
        // Wide and upright masks have the same number of pixels, so one byte count fits all eight.
        QCOMPARE(masks[k].size(), size_t(CarPixelBytes));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = Rgb(builtin[k], x, y);
                const uint8_t expected = c == Black ? MaskFree : c == White ? MaskWhite : MaskGrey;
                // The bitmap is read from the top and the mask from the bottom, hence h - 1 - y.
                if (masks[k][size_t(h - 1 - y) * w + x] != expected)
                    QFAIL(qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
            }
        // The set also keeps the bitmaps it was built from, and they must come back with the same
        // colours.
        QVERIFY(SamePixels(masks.Bitmaps()[k], builtin[k]));
    }

    void fromBitmapsByteOrder() {
        // All eight bitmaps start black, so every byte that is not free below comes from one of
        // the five pixels set in bitmap 1.
        std::array<QImage, 8> bitmaps;
        for (int k = 0; k < 8; ++k) {
            bitmaps[k] = QImage(MaskWidth[k], MaskHeight[k], QImage::Format_RGB32);
            bitmaps[k].fill(Qt::black);
        }
        QImage& b = bitmaps[1];                  // 164 x 256
        b.setPixel(0, 255, qRgb(255, 255, 255)); // bottom left: first byte
        b.setPixel(1, 255, qRgb(0x80, 0x80, 0x80));
        b.setPixel(3, 254, qRgb(255, 0, 0)); // any colour but black and white counts as grey
        b.setPixel(0, 0, qRgb(255, 255, 255));
        b.setPixel(163, 0, qRgb(254, 255, 255)); // near white is still not white
        const CarMasks masks = CarMasks::FromBitmaps(bitmaps);
        const std::vector<uint8_t>& m = masks[1];
        QCOMPARE(m.size(), size_t(164 * 256));
        QCOMPARE(m[0], MaskWhite);
        QCOMPARE(m[1], MaskGrey);
        QCOMPARE(m[2], MaskFree);
        // Pixel (3, 254) is in the second row from the bottom, so it comes after one full row of
        // 164 bytes.
        QCOMPARE(m[164 + 3], MaskGrey);
        QCOMPARE(m[255 * 164], MaskWhite);
        QCOMPARE(m[256 * 164 - 1], MaskGrey);
        QCOMPARE(std::count(m.begin(), m.end(), MaskFree), qsizetype(m.size() - 5));
        // The pixels set in bitmap 1 must not show up in any other mask.
        for (int k : {0, 2, 3, 4, 5, 6, 7})
            QCOMPARE(std::count(masks[k].begin(), masks[k].end(), MaskFree), qsizetype(CarPixelBytes));
    }

    // Indexed bitmaps (as mask files load) are read through their colour
    // table; the result is the same as reading the same pixels as colours,
    // whatever the table holds: foreign colours, indices past its end.
    void indexedBitmapsReadLikeColourOnes_data() {
        QTest::addColumn<int>("tableSize");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("three mask colours") << 3 << false;
        QTest::newRow("full table with a foreign colour") << 256 << true;
        QTest::newRow("short table, indices past it") << 2 << false;
    }
    void indexedBitmapsReadLikeColourOnes() {
        QFETCH(int, tableSize);
        QFETCH(bool, foreign);
        // The seed is fixed for each data row, so a failure repeats with the same pixels.
        QRandomGenerator rng(uint32_t(tableSize) * 7 + foreign);
        std::array<QImage, 8> indexed, colours;
        for (int k = 0; k < 8; ++k) {
            QImage& b = indexed[k];
            b = QImage(MaskWidth[k], MaskHeight[k], QImage::Format_Indexed8);
            QList<QRgb> table;
            const QRgb cycle[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0x80, 0x80, 0x80)};
            for (int i = 0; i < tableSize; ++i)
                table.append(cycle[i % 3]);
            // Entry 200 would be grey by the cycle, as 200 % 3 = 2. The replacement is neither
            // black, white nor the mask grey.
            if (foreign) table[200] = qRgb(0xC0, 0xC0, 0xC0);
            b.setColorTable(table);
            // The three-colour table gets only indices 0 to 2. The other rows draw from 0 to 255,
            // which reaches the foreign entry in one and runs past the two-entry table in the
            // other.
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    b.scanLine(y)[x] = uint8_t(rng.bounded(foreign || tableSize < 3 ? 256 : 3));
            // What QImage::pixel reads: an index past the table is black.
            colours[k] = QImage(b.size(), QImage::Format_RGB32);
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x) {
                    const int i = b.constScanLine(y)[x];
                    colours[k].setPixel(x, y, i < table.size() ? table[i] : qRgb(0, 0, 0));
                }
            QCOMPARE(CarMasks::IsValidMaskBitmap(b, k), CarMasks::IsValidMaskBitmap(colours[k], k));
            // Only the foreign colour makes a bitmap invalid. Indices past the short table read as
            // black, which is a mask colour.
            QCOMPARE(CarMasks::IsValidMaskBitmap(b, k), !foreign);
        }
        // Conversion does not depend on validity: bitmaps refused above are still converted, and
        // both forms must give the same result.
        const CarMasks fromIndexed = CarMasks::FromBitmaps(indexed);
        const CarMasks fromColours = CarMasks::FromBitmaps(colours);
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(fromIndexed[k], fromColours[k]);
            QCOMPARE(fromIndexed.Forced(k), fromColours.Forced(k));
        }
    }

    void isValidMaskBitmap() {
        QVERIFY(CarMasks::IsValidMaskBitmap(home, 0));
        // Orientation 5 has the same size as home, so home passes for it too: the check looks at
        // size and colours, not at whether the drawing suits the orientation. Orientation 1 is
        // upright and refuses it.
        QVERIFY(CarMasks::IsValidMaskBitmap(home, 5));
        QVERIFY(!CarMasks::IsValidMaskBitmap(home, 1));
        QVERIFY(!CarMasks::IsValidMaskBitmap(home, 8));
        QVERIFY(!CarMasks::IsValidMaskBitmap(QImage(), 0));
        QImage fourth = home.convertToFormat(QImage::Format_RGB32);
        // A single pixel of another colour is enough to refuse the bitmap.
        fourth.setPixel(100, 100, qRgb(0xC0, 0xC0, 0xC0));
        QVERIFY(!CarMasks::IsValidMaskBitmap(fourth, 0));
    }

    void validOverrideReplacesThatMask_data() {
        QTest::addColumn<int>("k");
        QTest::addColumn<bool>("writtenByQt");
        QTest::newRow("edited mask file") << 3 << false;
        QTest::newRow("4-bit file written by another program") << 6 << true;
    }
    void validOverrideReplacesThatMask() {
        QFETCH(int, k);
        QFETCH(bool, writtenByQt);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QRgb before = Rgb(builtin[k], 5, 7);
        // The new colour always differs from the old one: black becomes grey, and grey or white
        // becomes black.
        const QRgb after = before == Black ? Grey : Black;
        QByteArray bytes;
        if (writtenByQt) {
            QImage edited = builtin[k].convertToFormat(QImage::Format_Indexed8);
            // The colour table holds opaque colours, so the alpha byte has to be put back before
            // the search.
            edited.setPixel(5, 7, uint(edited.colorTable().indexOf(0xFF000000 | after)));
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(edited.save(&buffer, "BMP"));
            // Makes sure Qt really wrote 4 bits per pixel; otherwise the row would not test what
            // its name says.
            QCOMPARE(U16(bytes, 28), 4u);
        } else {
            bytes = ReadAll(CarMasks::ResourcePath(k));
            // In the 16-colour table of the mask files 8 is grey and 0 is black.
            SetNibble(bytes, k, 5, 7, after == Grey ? 8 : 0);
        }
        // The file name alone tells the loader which orientation is replaced.
        WriteAll(dir.filePath(CarMasks::FileName(k)), bytes);

        const std::array<QImage, 8> loaded = CarMasks::LoadMaskBitmaps(dir.path());
        for (int other = 0; other < 8; ++other)
            if (other != k) QVERIFY(SamePixels(loaded[other], builtin[other]));
        QCOMPARE(Rgb(loaded[k], 5, 7), after);
        // Putting the one pixel back must give the built-in bitmap again, which shows that nothing
        // else moved.
        QImage restored = loaded[k].convertToFormat(QImage::Format_RGB32);
        restored.setPixel(5, 7, before);
        QVERIFY(SamePixels(restored, builtin[k]));
        const CarMasks masks = CarMasks::FromBitmaps(loaded);
        // Both data rows use upright masks, so pixel (5, 7) lies at (256 - 1 - 7) * 164 + 5 =
        // 40677.
        QCOMPARE(masks[k][size_t(MaskHeight[k] - 1 - 7) * MaskWidth[k] + 5],
                 after == Grey ? MaskGrey : MaskFree);
    }

    void invalidOverrideIsIgnored_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = ReadAll(CarMasks::ResourcePath(0));

        // Mask 1 is a proper file but upright, and it is going to be stored under the name of the
        // wide mask 0.
        QTest::newRow("wrong size") << ReadAll(CarMasks::ResourcePath(1));
        {
            QByteArray eightBit;
            // Edited, so that only the depth tells it from a usable file.
            QImage indexed = home.convertToFormat(QImage::Format_Indexed8);
            // Turns the black corner white, so a wrongly accepted file would differ from the
            // built-in bitmap.
            indexed.setPixel(255, 163, uint(indexed.colorTable().indexOf(0xFFFFFFFF)));
            indexed.setColorCount(256); // more than 16 entries: written with 8 bits
            QBuffer buffer(&eightBit);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(indexed.save(&buffer, "BMP"));
            QCOMPARE(U16(eightBit, 28), 8u);
            QTest::newRow("8-bit") << eightBit;
        }
        QByteArray fourth = valid;
        // Index 9 exists in the file's table but is none of the three mask colours.
        SetNibble(fourth, 0, 100, 100, 9);
        QTest::newRow("fourth colour") << fourth;
        QByteArray garbage(valid.size(), '\0');
        // A fixed pattern, the same in each run. It begins with bytes 17 and 168, so it lacks the
        // BM signature.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 151 + 17) % 251);
        QTest::newRow("garbage") << garbage;
        // The head is intact and promises 21110 bytes, but only 218 are there.
        QTest::newRow("garbage after a valid head") << (valid.left(118) + garbage.left(100));
        QTest::newRow("truncated") << valid.left(valid.size() - 1);
        {
            // A well-formed RLE4 file of an all-black 256 x 164 picture.
            QByteArray rle;
            for (int y = 0; y < 164; ++y)
                rle += QByteArray::fromHex("ff0001000000"); // 255 + 1 black pixels, end of line
            // 00 01 ends the whole picture, where 00 00 ended a line.
            rle += QByteArray::fromHex("0001");
            QByteArray compressed = valid.left(118) + rle;
            // File size, compression and data size are made to agree with the new content: 164 * 6
            // + 2 = 986 bytes of data, 1104 with the head. That leaves the compression as the
            // reason for refusal.
            PutU32(compressed, 2, uint32_t(compressed.size()));
            PutU32(compressed, 30, 2); // BI_RLE4
            PutU32(compressed, 34, uint32_t(rle.size()));
            QTest::newRow("compressed") << compressed;
        }
        QTest::newRow("empty") << QByteArray();
    }
    void invalidOverrideIsIgnored() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WriteAll(dir.filePath(CarMasks::FileName(0)), bytes);
        // A refused file must leave its own orientation with the built-in bitmap and not disturb
        // the other seven.
        const std::array<QImage, 8> loaded = CarMasks::LoadMaskBitmaps(dir.path());
        for (int k = 0; k < 8; ++k)
            QVERIFY(SamePixels(loaded[k], builtin[k]));
    }

    // A directory that does not exist is treated like one without any mask files.
    void missingOverrideDirUsesBuiltins() {
        const std::array<QImage, 8> loaded = CarMasks::LoadMaskBitmaps(QStringLiteral("/nonexistent/masks"));
        for (int k = 0; k < 8; ++k)
            QVERIFY(SamePixels(loaded[k], builtin[k]));
    }

    void setProgramReplacesTheSet() {
        std::array<QImage, 8> bitmaps = builtin;
        bitmaps[0] = home.convertToFormat(QImage::Format_RGB32);
        bitmaps[0].setPixel(255, 163, qRgb(255, 255, 255));
        CarMasks::SetProgram(CarMasks::FromBitmaps(bitmaps));
        // Masks start with the bottom row, so byte 255 is its last pixel, picture position (255,
        // 163).
        QCOMPARE(CarMasks::Program()[0][255], MaskWhite); // bottom-right of the bottom row
        // The set is shared by the whole process, so the built-in one is put back for the tests
        // that follow.
        CarMasks::SetProgram(CarMasks::FromBitmaps(builtin));
        QCOMPARE(CarMasks::Program()[0][255], MaskFree);
    }

    // The program's set comes from the source directory when it is first
    // asked for: a file put there before that counts, and a new source
    // builds the set again.
    void programSourceIsReadAtFirstUse() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The source is named while the directory is still empty. The grey pixel can only appear
        // below if reading waits for Program().
        CarMasks::SetProgramSource(dir.path());
        QByteArray bytes = ReadAll(CarMasks::ResourcePath(0));
        QCOMPARE(Rgb(builtin[0], 255, 163), Black);
        SetNibble(bytes, 0, 255, 163, 8); // bottom-right pixel grey
        WriteAll(dir.filePath(CarMasks::FileName(0)), bytes);
        QCOMPARE(CarMasks::Program()[0][255], MaskGrey); // bottom-right of the bottom row
        // Forced runs from the top down, unlike the mask bytes: the same pixel is at 163 * 256 +
        // 255 here and at 255 above. It holds the palette index to draw, not the mask code.
        QCOMPARE(CarMasks::Program().Forced(0)[size_t(163) * 256 + 255], MaskGreyIndex);
        QCOMPARE(CarMasks::Program()[1], CarMasks::FromBitmaps(builtin)[1]);
        // Naming a source again drops the set built above, so later tests see the built-in masks.
        CarMasks::SetProgramSource(QString());
        QCOMPARE(CarMasks::Program()[0][255], MaskFree);
    }

    void generatorReproducesTheCommittedFiles() {
        // The directory macros are string literals, joined to the rest of the path at compile
        // time.
        const QString generator = QStringLiteral(RADUZUZI_BINARY_DIR "/gen_masks");
        QVERIFY2(QFile::exists(generator), "build the gen_masks target first");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess process;
        process.start(generator, {dir.path()});
        QVERIFY(process.waitForFinished(60000));
        // The exit code has a meaning only after a normal exit, so that is checked first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        for (int k = 0; k < 8; ++k) {
            const QString name = CarMasks::FileName(k);
            const QByteArray generated = ReadAll(dir.filePath(name));
            // ReadAll gives an empty array for a missing file, and two missing files would compare
            // as equal.
            QVERIFY(!generated.isEmpty());
            QVERIFY2(generated == ReadAll(QStringLiteral(RADUZUZI_SOURCE_DIR "/resources/masks/") + name),
                     qPrintable(name));
            // The copy compiled into the resources is compared as well as the one in the source
            // tree, so neither can differ from the generator unnoticed.
            QVERIFY2(generated == ReadAll(CarMasks::ResourcePath(k)), qPrintable(name));
        }
    }
};

// QImage works without a GUI application, so the tests can run where there is no display.
QTEST_GUILESS_MAIN(TestCarMasks)
#include "test_car_masks.moc"
