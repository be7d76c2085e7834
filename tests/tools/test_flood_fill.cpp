// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "tools/flood_fill.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <climits>
#include <deque>

using tools::FillResult;

namespace {

// A picture from rows of characters: '.' is index 0, '#' index 3, 'o' index
// 200 (the colour of entry 0), 'x' index 9.
QImage FromRows(std::initializer_list<const char*> rows) {
    const int height = int(rows.size());
    // The first row sets the width, so the list must not be empty and no later row may be shorter,
    // or r[x] would read past its end.
    const int width = int(std::strlen(*rows.begin()));
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < width; ++x) {
            const char c = r[x];
            // A '*' gives 7, the same value as Fill. A character not listed here becomes 0, just
            // like '.'.
            image.scanLine(y)[x] = c == '#' ? 3 : c == 'o' ? 200 : c == 'x' ? 9 : c == '*' ? 7 : 0;
        }
        ++y;
    }
    return image;
}

// The picture back as rows: '.' 0, '#' 3, 'o' 200, 'x' 9, '*' 7 (the fill colour).
QString ToRows(const QImage& image) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            const uchar v = image.constScanLine(y)[x];
            // An index outside the five known ones turns into '?', which no expected drawing
            // contains, so a stray value fails the comparison.
            row += v == 3 ? '#' : v == 200 ? 'o' : v == 9 ? 'x' : v == 7 ? '*' : v == 0 ? '.' : '?';
        }
        rows << row;
    }
    return rows.join('\n');
}

QString Rows(std::initializer_list<const char*> rows) {
    QStringList list;
    for (const char* r : rows)
        list << QString::fromLatin1(r);
    return list.join('\n');
}

// The starting pictures use indices 0, 3, 9 and 200, so a 7 in the result can only come from the
// fill.
constexpr uint8_t Fill = 7;

// A plain breadth-first 4-connected fill, the reference for the fast one.
void ReferenceFill(QImage& image, int x, int y, uint8_t color) {
    const int w = image.width(), h = image.height();
    // The area is defined by colour, not by index: CanonicalIndex brings entries of the same
    // colour to one value, so a start on 0 also takes in 200. The start point must lie inside the
    // picture, as it is not checked here.
    const uint8_t start = CanonicalIndex(image.constScanLine(y)[x]);
    // Visited pixels need a record of their own. When the fill colour equals the colour of the
    // area, a painted pixel still matches `start`, and without this record the search would go
    // round for ever.
    std::vector<bool> seen(size_t(w * h));
    std::deque<QPoint> queue{QPoint(x, y)};
    seen[size_t(y * w + x)] = true;
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        image.scanLine(p.y())[p.x()] = color;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = p + d;
            // The bounds come first, since the flat index of a point outside would address another
            // pixel or run off the vector.
            if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h || seen[size_t(n.y() * w + n.x())])
                continue;
            if (CanonicalIndex(image.constScanLine(n.y())[n.x()]) != start) continue;
            // Marked on entering the queue, not on leaving it; otherwise a pixel with two queued
            // neighbours would be queued twice.
            seen[size_t(n.y() * w + n.x())] = true;
            queue.push_back(n);
        }
    }
}

// A mask for `image` in index-buffer order, protecting the pixels listed.
std::vector<uint8_t> MaskProtecting(const QImage& image, std::initializer_list<QPoint> points,
                                    uint8_t value = MaskWhite) {
    std::vector<uint8_t> mask(size_t(image.width() * image.height()), MaskFree);
    // The mask stores the bottom row first. In a 4 x 3 picture the point (1, 0) goes to byte (3 -
    // 1 - 0) * 4 + 1 = 9. The points must lie inside the picture.
    for (const QPoint& p : points)
        mask[size_t((image.height() - 1 - p.y()) * image.width() + p.x())] = value;
    return mask;
}

} // namespace

// Covers the fill with a mask (FloodFillAt), the check of the start pixel (FillStart) and the
// plain fill (FloodFill). Small drawn pictures pin down the rules for connection, colour and
// protection; random pictures are then compared with ReferenceFill, which is simple enough to
// check by reading.
class TestFloodFill : public QObject {
    Q_OBJECT

private slots:
    void fills_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inside a closed outline")
            << FromRows({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}) << QPoint(3, 2)
            << Rows({".......", ".#####.", ".#***#.", ".#***#.", ".#####.", "......."});
        // The outline lacks its corner at (5, 4), which touches the inner pixel (4, 3) only
        // diagonally. The fill goes to the four direct neighbours, and both (5, 3) and (4, 4) are
        // outline.
        QTest::newRow("a one-pixel diagonal gap does not let the fill out")
            << FromRows({".......", ".#####.", ".#...#.", ".#...#.", ".####..", "......."}) << QPoint(2, 2)
            << Rows({".......", ".#####.", ".#***#.", ".#***#.", ".####..", "......."});
        QTest::newRow("outside around the outline")
            << FromRows({".......", ".#####.", ".#...#.", ".####..", "......."}) << QPoint(0, 0)
            << Rows({"*******", "*#####*", "*#...#*", "*####**", "*******"});
        QTest::newRow("the outline itself")
            << FromRows({".......", ".#####.", ".#...#.", ".####..", "......."}) << QPoint(1, 3)
            << Rows({".......", ".*****.", ".*...*.", ".****..", "......."});
        // Indices 0 and 200 at the left join into one area of eight pixels. The 'o' at (4, 1) and
        // the dots below it have the same colour but stay, because '#' and 'x' cut them off.
        QTest::newRow("entries 0 and 200 are one colour, starting on 0")
            << FromRows({"..oo#x", "o.##ox", "oo#..x"}) << QPoint(0, 0)
            << Rows({"****#x", "**##ox", "**#..x"});
        QTest::newRow("entries 0 and 200 are one colour, starting on 200")
            << FromRows({"..oo#x", "o.##ox", "oo#..x"}) << QPoint(0, 2)
            << Rows({"****#x", "**##ox", "**#..x"});
        QTest::newRow("a winding corridor")
            << FromRows({"x.x...", "x.x.x.", "x...x.", "xxxxx.", "......"}) << QPoint(1, 0)
            << Rows({"x*x***", "x*x*x*", "x***x*", "xxxxx*", "******"});
        QTest::newRow("one pixel") << FromRows({"x#x", "#.#", "x#x"}) << QPoint(1, 1)
                                   << Rows({"x#x", "#*#", "x#x"});
    }
    void fills() {
        QFETCH(QImage, picture);
        QFETCH(QPoint, start);
        QFETCH(QString, expected);
        QCOMPARE(tools::FloodFillAt(picture, start.x(), start.y(), Fill, nullptr), FillResult::Filled);
        QCOMPARE(ToRows(picture), expected);
    }

    // Filling an area with a colour of its own colour still ends, writes the
    // given index everywhere in the area and changes no colour.
    void fillWithItsOwnColour() {
        QImage image = FromRows({"..oo#x", "o.##ox", "oo#..x"});
        QVERIFY(tools::FloodFill(image, 1, 1, 200));
        QCOMPARE(ToRows(image), Rows({"oooo#x", "oo##ox", "oo#..x"}));
        // The area already holds index 9, so nothing changes, yet the call still reports success:
        // true means that the fill ran, not that a pixel became different.
        QVERIFY(tools::FloodFill(image, 5, 0, 9));
        QCOMPARE(ToRows(image), Rows({"oooo#x", "oo##ox", "oo#..x"}));
    }

    void outsideThePicture_data() {
        QTest::addColumn<QPoint>("point");
        QTest::newRow("left") << QPoint(-1, 2);
        QTest::newRow("above") << QPoint(2, -1);
        // The picture is 6 x 3, so 6 is the first column outside. A check of the flat index alone
        // would let this through, since 0 * 6 + 6 is the pixel (0, 1).
        QTest::newRow("right") << QPoint(6, 0);
        QTest::newRow("below") << QPoint(0, 3);
        QTest::newRow("far") << QPoint(INT_MAX, INT_MIN);
    }
    void outsideThePicture() {
        QFETCH(QPoint, point);
        const QImage before = FromRows({"..oo#x", "o.##ox", "oo#..x"});
        QImage image = before;
        // This mask protects nothing, so the result Outside comes from the position alone, with or
        // without a mask.
        const auto mask = MaskProtecting(image, {});
        QCOMPARE(tools::FloodFillAt(image, point.x(), point.y(), Fill, &mask), FillResult::Outside);
        QCOMPARE(tools::FloodFillAt(image, point.x(), point.y(), Fill, nullptr), FillResult::Outside);
        QVERIFY(!tools::FloodFill(image, point.x(), point.y(), Fill));
        QCOMPARE(image, before);
    }

    // A press on a protected pixel does nothing with the mask, fills without.
    // The mask is read bottom-up: row y of the picture is mask row h - 1 - y.
    void protectedStart_data() {
        QTest::addColumn<int>("maskValue");
        QTest::newRow("white") << int(MaskWhite);
        // Grey protects a start as firmly as white.
        QTest::newRow("grey") << int(MaskGrey);
    }
    void protectedStart() {
        QFETCH(int, maskValue);
        const QImage before = FromRows({"....", "....", "...."});
        QImage image = before;
        // The protected point is byte 9 of the mask. A reader going top-down would look at byte 1
        // for (1, 0), find it free and let the fill start, so this check fixes the row order.
        const auto mask = MaskProtecting(image, {QPoint(1, 0)}, uint8_t(maskValue));
        QCOMPARE(tools::FillStart(image, 1, 0, &mask), FillResult::Protected);
        QCOMPARE(tools::FloodFillAt(image, 1, 0, Fill, &mask), FillResult::Protected);
        QCOMPARE(image, before);
        // Mask byte 1 belongs to the bottom row's pixel (1, 2), which is free.
        QCOMPARE(tools::FillStart(image, 1, 2, &mask), FillResult::Filled);
        QCOMPARE(tools::FloodFillAt(image, 1, 0, Fill, nullptr), FillResult::Filled);
        QCOMPARE(ToRows(image), Rows({"****", "****", "****"}));
    }

    // The area runs through protected pixels of the start colour and reaches
    // the paintable pixels beyond; protected pixels of another colour stop it.
    void throughProtectedPixels() {
        QImage image = FromRows({"..x...", "..x...", "......"});
        const auto mask = MaskProtecting(image, {QPoint(2, 0), QPoint(2, 1), QPoint(2, 2)});
        QCOMPARE(tools::FloodFillAt(image, 0, 0, Fill, &mask), FillResult::Filled);
        // The fill gets to the right half through (2, 2), which is protected but has the start
        // colour, and paints that pixel too. The mask decides about the start; after that only
        // colour sets the limits.
        QCOMPARE(ToRows(image), Rows({"**x***", "**x***", "******"}));

        // Same mask, but (2, 2) now has another colour, so column 2 closes off the right half.
        QImage blocked = FromRows({"..x...", "..x...", "..x..."});
        QCOMPARE(tools::FloodFillAt(blocked, 0, 0, Fill, &mask), FillResult::Filled);
        QCOMPARE(ToRows(blocked), Rows({"**x...", "**x...", "**x..."}));
    }

    // A mask of another size does not describe the picture and is not read.
    void maskOfAnotherSize() {
        QImage image = FromRows({"....", "...."});
        // Three bytes for eight pixels. The start (3, 0) would be byte (2 - 1 - 0) * 4 + 3 = 7,
        // past the end, and since all bytes are white, a mask that was used could not give Filled.
        const std::vector<uint8_t> shortMask(3, MaskWhite);
        QCOMPARE(tools::FloodFillAt(image, 3, 0, Fill, &shortMask), FillResult::Filled);
        QCOMPARE(ToRows(image), Rows({"****", "****"}));
    }

    // The program's own car mask: the protected rectangle's pixels refuse a
    // fill, a paintable pixel of a car image fills.
    void programCarMask() {
        QImage car(CarWidth, CarHeight, QImage::Format_Indexed8);
        car.setColorTable(GameColorTable());
        car.fill(0);
        const auto& mask = CarMasks::Program()[0];
        const QRect protectedRect = ProtectedRect();
        QCOMPARE(tools::FillStart(car, protectedRect.x() + 3, protectedRect.y() + 2, &mask),
                 FillResult::Protected);
        QCOMPARE(tools::FillStart(car, 0, 100, &mask), FillResult::Protected);
        // Find a paintable pixel from the mask itself.
        const auto free = std::find(mask.begin(), mask.end(), MaskFree);
        QVERIFY(free != mask.end());
        // Turns a mask position back into a picture point, the reverse of MaskProtecting: the
        // remainder is the column, and the quotient counts rows from the bottom.
        const int p = int(free - mask.begin());
        QCOMPARE(tools::FillStart(car, p % CarWidth, CarHeight - 1 - p / CarWidth, &mask),
                 FillResult::Filled);
    }

    // The scanline fill gives exactly the pixels of a plain breadth-first fill.
    void matchesPlainFill_data() {
        QTest::addColumn<int>("colours");
        QTest::newRow("two colours") << 2;
        QTest::newRow("three colours") << 3;
        QTest::newRow("five colours") << 5;
    }
    void matchesPlainFill() {
        QFETCH(int, colours);
        QRandomGenerator random(uint(colours) * 7919u);
        // The order matters, as the first `colours` entries are used. With two, the picture holds
        // just 0 and 200, which are one colour, so the fill must cover all of it; further entries
        // break it into areas.
        const uint8_t palette[] = {0, 200, 3, 255, 9};
        for (int round = 0; round < 60; ++round) {
            // Sizes run from 1 x 1 to 70 x 50, so single rows and columns can occur as well.
            const int w = 1 + int(random.bounded(70)), h = 1 + int(random.bounded(50));
            QImage image(w, h, QImage::Format_Indexed8);
            image.setColorTable(GameColorTable());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.scanLine(y)[x] = palette[random.bounded(colours)];
            const int x = int(random.bounded(w)), y = int(random.bounded(h));
            // Chosen from all five entries, so the fill colour can match the area it starts in, as
            // in fillWithItsOwnColour.
            const uint8_t color = palette[random.bounded(5)];
            // The copy is taken before either fill. QImage shares its pixels until one side
            // writes, so each fill works on its own picture.
            QImage expected = image;
            ReferenceFill(expected, x, y, color);
            QVERIFY(tools::FloodFill(image, x, y, color));
            QCOMPARE(image, expected);
        }
    }

    // A whole car image of one colour fills completely.
    void wholeCarImage() {
        QImage car(CarWidth, CarHeight, QImage::Format_Indexed8);
        car.setColorTable(GameColorTable());
        car.fill(0);
        // The largest single area in these tests: the fill has to reach all edges from a point
        // inside, without running out of stack or queue space.
        QVERIFY(tools::FloodFill(car, 100, 80, 31));
        QImage expected = car;
        expected.fill(31);
        QCOMPARE(car, expected);
    }
};

QTEST_GUILESS_MAIN(TestFloodFill)
#include "test_flood_fill.moc"
