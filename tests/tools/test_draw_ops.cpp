// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/tool_registry.h"
#include "image/game_palette.h"
#include "tools/draw_ops.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <climits>

using tools::ShapeKind;

namespace {

// The index figures are painted with. It must differ from BackgroundIndex, because Render and
// Inked tell figure from ground by the index alone.
constexpr uint8_t Ink = 5;

// The format has to be Indexed8: nothingToDraw expects the drawing routines to leave a picture of
// another format untouched, so other tests would see no ink at all.
QImage Picture(int width, int height, uint8_t fill = BackgroundIndex) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(fill);
    return image;
}

// Every index 0..255 somewhere, in no regular order.
QImage NoisePicture(int width, int height, quint32 seed) {
    QImage image = Picture(width, height);
    // The generator is seeded by the caller, so a test gets the same noise on each run and a
    // failing case can be repeated.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar(random.bounded(256));
    return image;
}

// The picture as rows of '#' (pixels of `ink`) and '.' (others).
QString Render(const QImage& image, uint8_t ink = Ink) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += image.constScanLine(y)[x] == ink ? '#' : '.';
        rows << row;
    }
    // No newline follows the last row. Rows joins its strings the same way, so the two can be
    // compared directly, and figures() can work out the height as the number of newlines plus one.
    return rows.join('\n');
}

QString Rows(std::initializer_list<const char*> rows) {
    QStringList list;
    for (const char* r : rows)
        list << QString::fromLatin1(r);
    return list.join('\n');
}

// Compares raw indices, not colours, so a swap between two entries of the same colour still counts
// as a change. `after` must be at least as large as `before`, whose size sets the loops.
QSet<QPoint> Changed(const QImage& before, const QImage& after) {
    QSet<QPoint> changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.constScanLine(y)[x] != after.constScanLine(y)[x]) changed.insert(QPoint(x, y));
    return changed;
}

QSet<QPoint> Inked(const QImage& image, uint8_t ink = Ink) {
    QSet<QPoint> inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.constScanLine(y)[x] == ink) inked.insert(QPoint(x, y));
    return inked;
}

// Turns the points half way round a centre given by the sums of the opposite edges, which avoids
// fractions: for columns 13..16 the sum is 29, so 13 becomes 16 and 14 becomes 15.
QSet<QPoint> Mirrored(const QSet<QPoint>& points, int sumX, int sumY) {
    QSet<QPoint> mirrored;
    for (const QPoint& p : points)
        mirrored.insert(QPoint(sumX - p.x(), sumY - p.y()));
    return mirrored;
}

// The figure and the rubber band of the tool `tool` of the tool registry.
ToolShape Shape(ToolKind tool) {
    return ToolFor(tool).Info().Shape;
}

// Draws a committed figure of `tool` (4, 6..9) or a pen mark (2).
void Draw(QImage& image, int tool, int x1, int y1, int x2, int y2, int pen, uint8_t color = Ink) {
    // A pen mark needs one point, so x2 and y2 are ignored for tool 2. The other numbers go
    // through the registry to FinishShape, which paints nothing for a tool without a committed
    // figure; hugeCoordinates relies on that when it passes 1, 10 and 11.
    if (tool == 2)
        tools::PenDot(image, x1, y1, pen, color);
    else
        tools::FinishShape(image, Shape(ToolKind(tool)), x1, y1, x2, y2, pen, color);
}

// Weighted brightness in whole numbers. The weights add up to 1000, so a grey entry gives its own
// level back: 100 in all three channels gives 100000 / 1000 = 100.
int Brightness(int i) {
    return (299 * GameRed[i] + 587 * GameGreen[i] + 114 * GameBlue[i]) / 1000;
}

} // namespace

// Qt Test runs each slot once per row of the matching _data slot, or once when there is none.
// Tools are given as plain numbers and cast to ToolKind, so the tables depend on the numeric
// values of that enum. Expected results come from hand-drawn rows, from symmetry and extent rules,
// from the same figure on a larger picture, or from comparing a preview with its committed figure.
class TestDrawOps : public QObject {
    Q_OBJECT

private slots:
    // Small figures, pixel by pixel.
    void figures_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QRect>("corners"); // x1, y1 as topLeft, x2, y2 as width, height
        QTest::addColumn<int>("pen");
        QTest::addColumn<QString>("expected");
        auto add = [](const char* name, int tool, int x1, int y1, int x2, int y2, int pen,
                      std::initializer_list<const char*> rows) {
            // QRect only carries four numbers here. It does not reorder them, so width() and
            // height() hand back x2 and y2 even when these are zero or lie left of or above the
            // start.
            QTest::newRow(name) << tool << QRect(x1, y1, x2, y2) << pen << Rows(rows);
        };
        // A line with pen 1 paints its start but not its end: (0,0)-(5,0) covers columns 0..4,
        // while the way back covers 5..1. Its pixels therefore depend on the direction, unlike
        // those of the wider pens in wideLines.
        add("line (0,0)-(5,0) leaves out its end", 4, 0, 0, 5, 0, 1, {"#####...", "........"});
        add("line (5,0)-(0,0) leaves out (0,0)", 4, 5, 0, 0, 0, 1, {".#####..", "........"});
        add("line to its own start draws nothing", 4, 3, 1, 3, 1, 1, {"........", "........"});
        // At x = 1 the exact height is 0.5 and at x = 3 it is 1.5; both ties go to the smaller y,
        // giving rows 0 and 1. The reversed line below settles its ties the same way, so the two
        // differ only in which end is left out.
        add("shallow line, halves go up", 4, 0, 0, 4, 2, 1, {"##......", "..##....", "........"});
        add("same line reversed", 4, 4, 2, 0, 0, 1, {".#......", "..##....", "....#..."});
        // Here y is the leading axis. The exact x is 0.25, 0.5 and 0.75 in rows 1 to 3, and the
        // tie in row 2 goes to the smaller x, so the step comes in row 3.
        add("steep line, halves go left", 4, 0, 0, 1, 4, 1, {"#.", "#.", "#.", ".#", ".."});
        add("diagonal", 4, 0, 0, 3, 3, 1, {"#...", ".#..", "..#.", "...."});
        add("vertical upwards", 4, 1, 3, 1, 0, 1, {"...", ".#.", ".#.", ".#."});
        // Boxes leave out the larger x and y: 2..5 by 1..4 paints columns 2..4 and rows 1..3. The
        // next case swaps the corners and must give the same pixels, so the routine has to order
        // them first.
        add("filled rectangle", 7, 2, 1, 5, 4, 1, {"......", "..###.", "..###.", "..###.", "......"});
        add("filled rectangle from the lower right", 7, 5, 4, 2, 1, 1,
            {"......", "..###.", "..###.", "..###.", "......"});
        add("hollow rectangle one pixel wide", 6, 1, 0, 2, 3, 1, {".#.", ".#.", ".#.", "..."});
        // With x1 equal to x2 the box holds no column, so nothing is painted, not even a single
        // stroke. The ellipse of no height follows the same rule.
        add("rectangle of no width", 6, 1, 0, 1, 3, 1, {"...", "...", "...", "..."});
        add("filled ellipse 5x3", 9, 0, 0, 5, 3, 1, {".###.", "#####", ".###.", "....."});
        add("hollow ellipse 5x3", 8, 0, 0, 5, 3, 1, {".###.", "#...#", ".###.", "....."});
        add("filled circle 7x7", 9, 7, 7, 0, 0, 1,
            {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###..", "......."});
        add("hollow circle 7x7", 8, 0, 7, 7, 0, 1,
            {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###..", "......."});
        add("ellipse of no height", 9, 0, 2, 5, 2, 1, {".....", ".....", "....."});
        add("flat ellipse reaches the box ends", 8, 0, 0, 9, 2, 1, {"#########", "#########", "........."});
        add("filled ellipse 9x4", 9, 0, 0, 9, 4, 1, {"..#####..", "#########", "#########", "..#####.."});
        add("hollow ellipse 9x4", 8, 9, 4, 0, 0, 1, {"..#####..", "##.....##", "##.....##", "..#####.."});
        add("ellipse one column wide", 8, 1, 0, 2, 3, 1, {".#.", ".#.", ".#.", "..."});
        add("ellipse 4x4", 9, 0, 0, 4, 4, 1, {".##.", "####", "####", ".##."});
        add("hollow ellipse 3x3", 8, 0, 0, 3, 3, 1, {".#.", "#.#", ".#.", "..."});
        add("pen 1", 2, 2, 1, 0, 0, 1, {".....", "..#..", "....."});
        // An even pen has no middle pixel and reaches one further to the left and up: pen 2 at
        // (2,2) covers 1..2 on both axes, and pen 4 at (3,3) covers 1..4. An odd pen is centred,
        // as pen 3 at (2,2) covers 1..3.
        add("pen 2", 2, 2, 2, 0, 0, 2, {".....", ".##..", ".##..", ".....", "....."});
        add("pen 3", 2, 2, 2, 0, 0, 3, {".....", ".###.", ".###.", ".###.", "....."});
        add("pen 4", 2, 3, 3, 0, 0, 4, {"......", "..##..", ".####.", ".####.", "..##..", "......"});
        add("pen 5", 2, 2, 2, 0, 0, 5, {".###.", "#####", "#####", "#####", ".###."});
        add("wide line, round ends", 4, 2, 2, 6, 2, 3,
            {".......", ".######", ".######", ".######", "......."});
        // The box covers columns 1..5, and pen 2 puts one pixel of each band outside it: columns
        // 0..1 on the left and 5..6 on the right, leaving 2..4 open.
        add("rectangle pen 2 halves about the box edge", 6, 1, 1, 6, 5, 2,
            {"#######", "#######", "##...##", "##...##", "#######", "#######"});
        // The box covers columns 2..7. Pen 3 is centred on the one-pixel outline, so the bands
        // take columns 1..3 and 6..8, and just columns 4..5 of row 4 stay open.
        add("rectangle pen 3 about the 1-pixel outline", 6, 2, 2, 8, 7, 3,
            {"..........", ".########.", ".########.", ".########.", ".###..###.", ".########.", ".########.",
             ".########.", ".........."});
    }
    void figures() {
        QFETCH(int, tool);
        QFETCH(QRect, corners);
        QFETCH(int, pen);
        QFETCH(QString, expected);
        // The picture takes its size from the expected drawing, so a new case needs rows of equal
        // length and enough empty margin to show stray pixels.
        const int height = int(expected.count('\n')) + 1;
        const int width = int(expected.indexOf('\n') < 0 ? expected.size() : expected.indexOf('\n'));
        QImage image = Picture(width, height);
        Draw(image, tool, corners.x(), corners.y(), corners.width(), corners.height(), pen);
        QCOMPARE(Render(image), expected);
    }

    // The hollow rectangle from (10, 10) to (20, 15), from any corner:
    // outline columns 10..19, rows 10..14; the pixels inside keep their colours.
    void hollowRectangleFromAnyCorner_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("top left first") << QPoint(10, 10) << QPoint(20, 15);
        QTest::newRow("bottom right first") << QPoint(20, 15) << QPoint(10, 10);
        QTest::newRow("bottom left first") << QPoint(10, 15) << QPoint(20, 10);
        QTest::newRow("top right first") << QPoint(20, 10) << QPoint(10, 15);
    }
    void hollowRectangleFromAnyCorner() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        // On noise, a pixel wrongly written inside or outside the outline shows up, which a plain
        // ground of one index could hide.
        const QImage before = NoisePicture(32, 24, 7);
        QImage image = before;
        tools::DrawShape(image, ShapeKind::Rectangle, from.x(), from.y(), to.x(), to.y(), false, 1, 200);
        // Checks all 32 x 24 = 768 pixels: the outline is 2 * 10 + 2 * 3 = 26 of them, and the
        // other 742 must keep their index.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool outline =
                    x >= 10 && x <= 19 && y >= 10 && y <= 14 && (x == 10 || x == 19 || y == 10 || y == 14);
                const uchar expected = outline ? 200 : before.constScanLine(y)[x];
                QCOMPARE(image.constScanLine(y)[x], expected);
            }
    }

    // Pen sizes 1..10: outlines stay symmetric about the box, every band is
    // exactly the pen wide, and it reaches pen / 2 pixels out of the box.
    void wideOutlines_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("pen");
        for (int tool : {6, 7, 8, 9})
            for (int pen = 1; pen <= 10; ++pen)
                QTest::addRow("tool %d pen %d", tool, pen) << tool << pen;
    }
    void wideOutlines() {
        QFETCH(int, tool);
        QFETCH(int, pen);
        // The boxes are a wide one of 41 x 31, a narrow one of 6 x 36 and one of 2 x 2, where the
        // bands from opposite sides merge and no hole is left.
        for (const QRect box : {QRect(QPoint(20, 20), QPoint(60, 50)), QRect(QPoint(25, 22), QPoint(30, 57)),
                                QRect(QPoint(30, 30), QPoint(31, 31))}) {
            // The box covers columns left..right, rows top..bottom.
            QImage image = Picture(90, 80);
            // The figure leaves out its larger x and y, so 1 is added to the inclusive right and
            // bottom edges. Drawing from the lower right corner to the upper left also checks that
            // the order of corners does not matter.
            Draw(image, tool, box.right() + 1, box.bottom() + 1, box.left(), box.top(), pen);
            const QSet<QPoint> inked = Inked(image);
            QVERIFY(!inked.isEmpty());
            // Reflecting a column is sumX - x: for the box 20..60 the sum is 80, so 20 and 60
            // change places and 40 stays.
            const int sumX = box.left() + box.right(), sumY = box.top() + box.bottom();
            QSet<QPoint> flippedX, flippedY;
            for (const QPoint& p : inked) {
                flippedX.insert(QPoint(sumX - p.x(), p.y()));
                flippedY.insert(QPoint(p.x(), sumY - p.y()));
            }
            QVERIFY(flippedX == inked);
            QVERIFY(flippedY == inked);
            // Extent on the middle row and column.
            const int midY = sumY / 2, midX = sumX / 2;
            int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
            for (const QPoint& p : inked) {
                if (p.y() == midY) minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
                if (p.x() == midX) minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
            }
            // The division rounds down, so pens 4 and 5 both reach two pixels out: the box 20..60
            // becomes 18..62. Pen 1 stays on the box edge. Filled figures must grow by the same
            // amount as hollow ones.
            QCOMPARE(minX, box.left() - pen / 2);
            QCOMPARE(maxX, box.right() + pen / 2);
            QCOMPARE(minY, box.top() - pen / 2);
            QCOMPARE(maxY, box.bottom() + pen / 2);
            // The band can be measured only where a hole remains; otherwise the count would run on
            // across the opposite band. The 2 x 2 box never qualifies, and the 6-pixel-wide one
            // does so just for pens 1 and 2.
            if (tool == 6 && box.width() > 2 * pen && box.height() > 2 * pen) {
                int band = 0;
                // Counts from the outer edge to the first open pixel. For the box starting at 20,
                // pen 4 covers 18..21, which makes four.
                for (int x = minX; x <= maxX && inked.contains(QPoint(x, midY)); ++x)
                    ++band;
                QCOMPARE(band, pen);
                int top = 0;
                for (int y = minY; y <= maxY && inked.contains(QPoint(midX, y)); ++y)
                    ++top;
                QCOMPARE(top, pen);
            }
        }
    }

    // Wide lines: the same pixels both ways, pen rows across a horizontal line.
    void wideLines_data() {
        QTest::addColumn<int>("pen");
        for (int pen = 2; pen <= 10; ++pen)
            QTest::addRow("pen %d", pen) << pen;
    }
    void wideLines() {
        QFETCH(int, pen);
        // Slanted, nearly flat, nearly upright and level lines, each drawn both ways. Rounding
        // that depended on the direction would show as differing rows.
        for (const QLine line :
             {QLine(5, 7, 40, 30), QLine(3, 40, 45, 38), QLine(20, 2, 22, 45), QLine(8, 25, 40, 25)}) {
            QImage forward = Picture(50, 50), backward = Picture(50, 50);
            tools::DrawLine(forward, line.x1(), line.y1(), line.x2(), line.y2(), pen, Ink);
            tools::DrawLine(backward, line.x2(), line.y2(), line.x1(), line.y1(), pen, Ink);
            QCOMPARE(Render(forward), Render(backward));
        }
        QImage image = Picture(50, 50);
        tools::DrawLine(image, 8, 25, 40, 25, pen, Ink);
        // Column 24 is the middle of the line from 8 to 40, 16 pixels from either end, so the
        // shape of the ends cannot change the count even for pen 10.
        int rows = 0;
        for (int y = 0; y < 50; ++y)
            rows += image.constScanLine(y)[24] == Ink;
        QCOMPARE(rows, pen);
        // Each pen mark is the same blob, pen pixels across.
        QImage dot = Picture(30, 30);
        tools::PenDot(dot, 15, 15, pen, Ink);
        const QSet<QPoint> blob = Inked(dot);
        int minX = INT_MAX, maxX = INT_MIN;
        for (const QPoint& p : blob)
            minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
        QCOMPARE(maxX - minX + 1, pen);
        // The same sum serves for both axes because the mark was placed at x = y = 15, so its rows
        // span the same range as its columns. Moving the mark off the diagonal would need a
        // separate sum for the rows.
        QVERIFY(Mirrored(blob, minX + maxX, minX + maxX) == blob);
    }

    // Figures partly or wholly outside the picture give exactly the part of
    // the same figure drawn on a larger picture.
    void clipping_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("pen");
        for (int tool : {2, 4, 6, 7, 8, 9})
            for (int pen : {1, 2, 5, 10})
                QTest::addRow("tool %d pen %d", tool, pen) << tool << pen;
    }
    void clipping() {
        QFETCH(int, tool);
        QFETCH(int, pen);
        // The margin M must exceed the furthest overhang plus half the widest pen, or the large
        // picture would clip too. The figures reach 30 pixels past both the left and the right
        // edge, and pen 10 adds 5, so 35 of the 40 are used.
        constexpr int W = 20, H = 15, M = 40;
        const QList<QRect> figures = {
            {-5, -3, 12, 9},  {15, 10, 27, 22},   {-30, 7, 50, 8}, {-1, -1, W, H},   {W - 1, H - 1, -6, 30},
            {W, 0, W + 5, H}, {-10, -10, -1, -1}, {3, -20, 7, 40}, {-20, 14, 39, 3},
        };
        for (const QRect& f : figures) {
            QImage small = Picture(W, H), large = Picture(W + 2 * M, H + 2 * M);
            Draw(small, tool, f.x(), f.y(), f.width(), f.height(), pen);
            Draw(large, tool, f.x() + M, f.y() + M, f.width() + M, f.height() + M, pen);
            // Cutting the window at (M, M) undoes the shift of the second drawing, so both strings
            // show the same W x H pixels.
            QCOMPARE(Render(small), Render(large.copy(M, M, W, H)));
        }
    }

    // Coordinates far outside the picture: no fault, and the visible part is right.
    void hugeCoordinates() {
        // Several pairs span more than an int can hold: INT_MAX - INT_MIN overflows, so a width
        // taken in plain int arithmetic would be undefined behaviour.
        const QList<std::array<int, 4>> corners = {
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
            {{INT_MAX, 3, INT_MIN, 3}},
            {{-1000000000, 5, 1000000000, 5}},
            {{INT_MIN, 0, 5, 5}},
            {{7, INT_MAX, 7, INT_MIN}},
            {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
            {{-70000, -70000, 70000, 70000}},
            {{-40000, 30, 40000, -30}},
        };
        for (const auto& c : corners)
            for (int tool : {1, 2, 4, 6, 7, 8, 9, 10, 11})
                for (int pen : {1, 2, 7, 10}) {
                    QImage image = Picture(16, 12);
                    // This call just has to return, within reasonable time; what remains visible
                    // is checked with single figures below the loops.
                    Draw(image, tool, c[0], c[1], c[2], c[3], pen);
                    QImage preview = NoisePicture(16, 12, 3);
                    const QImage before = preview;
                    tools::DrawPreview(preview, Shape(ToolKind(tool)), c[0], c[1], c[2], c[3], pen);
                    // The second identical call has to undo the first even at these extremes, so
                    // both must clip to the same pixels.
                    tools::DrawPreview(preview, Shape(ToolKind(tool)), c[0], c[1], c[2], c[3], pen);
                    QCOMPARE(preview, before);
                }
        QImage image = Picture(16, 12);
        // The line crosses all 16 columns of row 3. The end it leaves out lies far outside, so no
        // gap appears in the picture.
        tools::DrawLine(image, INT_MAX, 3, INT_MIN, 3, 1, Ink);
        QCOMPARE(Inked(image).size(), 16);
        image = Picture(16, 12);
        tools::DrawLine(image, 4, -1000000000, 4, 1000000000, 1, Ink);
        QCOMPARE(Inked(image).size(), 12);
        image = Picture(16, 12);
        tools::DrawShape(image, ShapeKind::Rectangle, -100000, -100000, 100000, 100000, true, 1, Ink);
        QCOMPARE(Inked(image).size(), 16 * 12);
        image = Picture(16, 12);
        // The bands of the hollow box run about 100000 pixels away and are 10 wide, so none of
        // them reaches the picture, while the filled box above covers all 16 * 12 = 192 pixels.
        tools::DrawShape(image, ShapeKind::Rectangle, -100000, -100000, 100000, 100000, false, 10, Ink);
        QVERIFY(Inked(image).isEmpty());
        image = Picture(16, 12);
        tools::DrawShape(image, ShapeKind::Ellipse, -100000, -100000, 100000, 100000, false, 1, Ink);
        QVERIFY(Inked(image).isEmpty());
        // Drawn on the picture just proved empty, so the 192 inked pixels all come from this call.
        tools::DrawShape(image, ShapeKind::Ellipse, -100000, -100000, 100000, 100000, true, 1, Ink);
        QCOMPARE(Inked(image).size(), 16 * 12);
    }

    // Figures write exactly the index they are given.
    void exactIndices_data() {
        QTest::addColumn<int>("color");
        for (int color : {0, 1, 17, 191, 192, 200, 255})
            QTest::addRow("index %d", color) << color;
    }
    void exactIndices() {
        QFETCH(int, color);
        for (int tool : {2, 4, 6, 7, 8, 9}) {
            // The ground index 31 is not among the tested indices; if it were, figure and ground
            // could not be told apart.
            QImage image = Picture(12, 12, 31);
            Draw(image, tool, 2, 2, 9, 9, 3, uint8_t(color));
            const QSet<QPoint> inked = Inked(image, uint8_t(color));
            QVERIFY(!inked.isEmpty());
            // The picture has 12 * 12 = 144 pixels. If figure and ground add up to that, no third
            // index was written, such as another entry of the same colour.
            QCOMPARE(inked.size() + Inked(image, 31).size(), 144);
        }
    }

    // A preview drawn twice leaves every pixel as it was, for every tool.
    void previewTwiceRestores_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("pen");
        for (int tool = 0; tool <= 11; ++tool)
            for (int pen : {1, 2, 3, 6, 10})
                QTest::addRow("tool %d pen %d", tool, pen) << tool << pen;
    }
    void previewTwiceRestores() {
        QFETCH(int, tool);
        QFETCH(int, pen);
        // A QRect made from two points keeps them as given, so the second entry really runs from
        // lower right to upper left. The others add a single point, boxes crossing the edges and
        // one only a pixel wide.
        const QList<QRect> rects = {
            {QPoint(5, 5), QPoint(30, 20)},   {QPoint(30, 20), QPoint(5, 5)},
            {QPoint(10, 10), QPoint(10, 10)}, {QPoint(-8, -4), QPoint(12, 9)},
            {QPoint(35, 2), QPoint(50, 30)},  {QPoint(7, 3), QPoint(8, 25)},
        };
        for (const QRect& r : rects) {
            QImage canvas = NoisePicture(40, 28, 11);
            const QImage before = canvas;
            // Right and bottom as given, not Qt's inclusive edges.
            const int left = r.topLeft().x(), top = r.topLeft().y();
            const int right = r.bottomRight().x(), bottom = r.bottomRight().y();
            tools::DrawPreview(canvas, Shape(ToolKind(tool)), left, top, right, bottom, pen);
            tools::DrawPreview(canvas, Shape(ToolKind(tool)), left, top, right, bottom, pen);
            QCOMPARE(canvas, before);
        }
        // A drag: erase the old band and draw the new one, back and forth.
        QImage canvas = NoisePicture(40, 28, 12);
        const QImage before = canvas;
        QPoint last(4, 4);
        // The first band has no size, but it must still be drawn: the loop starts by erasing the
        // band at `last`, and calls have to come in pairs.
        tools::DrawPreview(canvas, Shape(ToolKind(tool)), 4, 4, last.x(), last.y(), pen);
        for (const QPoint p : {QPoint(20, 10), QPoint(-3, 30), QPoint(39, 27), QPoint(10, 4), QPoint(4, 4)}) {
            // Erasing is drawing the same band again, so it needs exactly the arguments of the
            // previous draw. `last` may therefore change only after this call.
            tools::DrawPreview(canvas, Shape(ToolKind(tool)), 4, 4, last.x(), last.y(), pen);
            tools::DrawPreview(canvas, Shape(ToolKind(tool)), 4, 4, p.x(), p.y(), pen);
            last = p;
        }
        // Takes away the band left by the final step of the drag; without it one unpaired
        // inversion could remain.
        tools::DrawPreview(canvas, Shape(ToolKind(tool)), 4, 4, last.x(), last.y(), pen);
        QCOMPARE(canvas, before);
    }

    // The preview of a line or shape inverts exactly the pixels that the
    // committed figure paints; selection and placement frames are 1 pixel wide.
    void previewCoversTheFigure_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("figureTool");
        QTest::addColumn<int>("pen");
        QTest::addColumn<int>("figurePen");
        for (int tool : {4, 6, 7, 8, 9})
            for (int pen : {1, 2, 5, 10})
                QTest::addRow("tool %d pen %d", tool, pen) << tool << tool << pen << pen;
        // Frames are compared with a hollow rectangle of pen 1 whatever pen is set, so pen 6 must
        // not thicken them.
        for (int tool : {1, 10, 11})
            for (int pen : {1, 6})
                QTest::addRow("frame %d pen %d", tool, pen) << tool << 6 << pen << 1;
        // Tool 0 has no committed figure, so the expected set is empty and the preview must change
        // no pixel.
        for (int tool : {0, 2, 3, 5})
            QTest::addRow("none %d", tool) << tool << 0 << 3 << 3;
    }
    void previewCoversTheFigure() {
        QFETCH(int, tool);
        QFETCH(int, figureTool);
        QFETCH(int, pen);
        QFETCH(int, figurePen);
        for (const QLine l :
             {QLine(6, 5, 31, 19), QLine(31, 19, 6, 5), QLine(-4, 22, 14, -2), QLine(9, 9, 9, 9),
              QLine(12, 3, 13, 20), QLine(3, 12, 30, 14), QLine(20, 2, 23, 26)}) {
            QImage canvas = NoisePicture(40, 28, 5);
            const QImage before = canvas;
            tools::DrawPreview(canvas, Shape(ToolKind(tool)), l.x1(), l.y1(), l.x2(), l.y2(), pen);
            QImage figure = Picture(40, 28);
            tools::FinishShape(figure, Shape(ToolKind(figureTool)), l.x1(), l.y1(), l.x2(), l.y2(), figurePen,
                               Ink);
            // Comparing sets works because PreviewInvert has no fixed point: a pixel inverted once
            // must differ. One inverted twice, say where two marks of a wide pen overlap, would
            // look unchanged and be missing, so the preview has to touch each pixel just once.
            QVERIFY(Changed(before, canvas) == Inked(figure));
            for (const QPoint& p : Changed(before, canvas))
                QCOMPARE(canvas.pixelIndex(p), int(tools::PreviewInvert(uchar(before.pixelIndex(p)))));
        }
    }

    // The inversion is its own inverse, has no fixed point and always changes
    // the colour visibly, also for the entries that share the background colour.
    void inversionTable() {
        int weakest = 255;
        for (int i = 0; i < 256; ++i) {
            const uint8_t partner = tools::PreviewInvert(uint8_t(i));
            // This is what lets a second DrawPreview erase the first: if i maps to p, then p has
            // to map back to i.
            QCOMPARE(int(tools::PreviewInvert(partner)), i);
            QVERIFY(partner != i);
            // A different index is not enough, since two entries can hold the same colour, and a
            // band drawn with such a pair could not be seen.
            QVERIFY(GameColor(partner) != GameColor(i));
            weakest = std::min(weakest, std::abs(Brightness(partner) - Brightness(i)));
        }
        // The smallest difference over all 256 entries is checked once, after the loop, so the
        // failure message gives the weakest contrast of the whole table.
        QVERIFY2(weakest >= 40, qPrintable(QString::number(weakest)));
        // The car background, the most common colour, gets a stronger contrast.
        for (int i : {0, 192, 200, 255})
            QVERIFY(std::abs(Brightness(tools::PreviewInvert(uint8_t(i))) - Brightness(i)) >= 50);
    }

    // Tools without a committed figure leave the picture alone, and so does
    // every routine on a picture that is not one of indices.
    void nothingToDraw() {
        // Tool 2 belongs here as well: FinishShape paints nothing for it, as its marks come from
        // PenDot. The numbers 12 and 255 lie beyond the 0..11 used elsewhere, and the registry
        // lookup must still return an entry for them.
        for (int tool : {0, 1, 2, 3, 5, 10, 11, 12, 255}) {
            QImage image = Picture(10, 10);
            tools::FinishShape(image, Shape(ToolKind(tool)), 1, 1, 8, 8, 3, Ink);
            QVERIFY(Inked(image).isEmpty());
        }
        QImage rgb(10, 10, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        const QImage before = rgb;
        tools::PenDot(rgb, 5, 5, 3, Ink);
        tools::DrawLine(rgb, 0, 0, 9, 9, 1, Ink);
        tools::DrawShape(rgb, ShapeKind::Ellipse, 0, 0, 9, 9, true, 1, Ink);
        tools::DrawPreview(rgb, Shape(ToolKind::FilledRect), 0, 0, 9, 9, 1);
        QCOMPARE(rgb, before);
        // A null image has no pixel rows at all, so the routines must return before they ask for
        // one.
        QImage empty;
        tools::PenDot(empty, 0, 0, 1, Ink);
        tools::DrawPreview(empty, Shape(ToolKind::HollowRect), 0, 0, 5, 5, 1);
        QVERIFY(empty.isNull());
    }
};

// Runs without a GUI application object, which is enough because QImage works in memory and needs
// no display.
QTEST_GUILESS_MAIN(TestDrawOps)
#include "test_draw_ops.moc"
