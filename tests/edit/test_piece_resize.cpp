// SPDX-License-Identifier: GPL-3.0-or-later

// A true-colour piece resized to an exact size, smoothly or by nearest
// pixels, and the sizes that keep its proportions.

#include "edit/piece_resize.h"

#include <QTest>
#include <vector>

namespace {

// Stores the value as it is given, alpha included. With one colour everywhere, a resize that mixes
// neighbours must still return that very colour.
QImage Uniform(QSize size, QRgb color) {
    QImage piece(size, QImage::Format_ARGB32);
    piece.fill(color);
    return piece;
}

// A row or block of distinct colours: pixel (x, y) is 0xFF0000xy.
QImage Numbered(int width, int height) {
    QImage piece(width, height, QImage::Format_ARGB32);
    // The blue byte holds the column in its high half and the row in its low half, so pixel (1, 2)
    // becomes 0xFF000012. That stays unique while x and y are both below 16; the tables here use
    // at most 4 columns and 3 rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            piece.setPixel(x, y, 0xFF000000u | uint(x << 4 | y));
    return piece;
}

} // namespace

// Qt Test runs a slot named with _data first and then calls its partner once for each row the
// table holds. A column's name and type must match the QFETCH that reads it.
class TestPieceResize : public QObject {
    Q_OBJECT

private slots:
    void exactSize_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("made");
        const struct {
            const char* name;
            QSize from, to;
            bool made;
        } cases[] = {
            {"a large logo down to the car", {480, 192}, {200, 80}, true},
            {"grown unevenly", {3, 3}, {7, 5}, true},
            {"down to one pixel", {200, 80}, {1, 1}, true},
            {"one pixel grown", {1, 1}, {64, 64}, true},
            {"the same size", {10, 10}, {10, 10}, true},
            {"to the largest side", {5, 7}, {MaxPieceSide, 1}, true},
            {"no width", {5, 5}, {0, 5}, false},
            {"no height", {5, 5}, {5, -1}, false},
            {"beyond the largest side", {5, 5}, {5, MaxPieceSide + 1}, false},
        };
        // The nine cases run once smoothly and once by nearest pixels, 18 rows in all, because the
        // result's size, its format and the refusal of a bad size must not depend on the method.
        for (const auto& c : cases)
            for (const bool smooth : {true, false})
                QTest::addRow("%s, %s", c.name, smooth ? "smooth" : "nearest")
                    << c.from << c.to << smooth << c.made;
    }
    void exactSize() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, smooth);
        QFETCH(bool, made);
        // Opaque, so that no rounding through a premultiplied form can change it, and with three
        // different channel values, so that swapped channels would show.
        const QRgb color = 0xFF3080C0;
        const QImage resized = ResizePiece(Uniform(from, color), to, smooth);
        // A null image is the sign that a size was refused. Those rows end at the next line, since
        // there is no size, format or pixel left to compare.
        QCOMPARE(!resized.isNull(), made);
        if (!made) return;
        QCOMPARE(resized.size(), to);
        QCOMPARE(resized.format(), QImage::Format_ARGB32);
        // The comparison is exact even for smooth results. A failure names the position and prints
        // the colour in hexadecimal, which a plain comparison inside the loop would not do.
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                if (resized.pixel(x, y) != color)
                    QFAIL(qPrintable(
                        QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(resized.pixel(x, y), 8, 16)));
    }

    void nothingToResize() {
        // A null piece has nothing to scale and gives a null image although the size asked for is
        // valid.
        QVERIFY(ResizePiece(QImage(), QSize(4, 4), true).isNull());
        // Any format comes out as ARGB32.
        QImage rgb(4, 4, QImage::Format_RGB32);
        rgb.fill(0xFF102030);
        const QImage resized = ResizePiece(rgb, QSize(2, 6), false);
        QCOMPARE(resized.format(), QImage::Format_ARGB32);
        // Pixel (1, 5) is the last one of the 2 x 6 result, so the colour has to reach the far
        // corner after the change of format.
        QCOMPARE(resized.pixel(1, 5), QRgb(0xFF102030));
    }

    // Each new pixel takes the piece pixel under its centre.
    void nearestPixels_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QList<int>>("columns"); // source x of each new column
        QTest::addColumn<QList<int>>("rows");    // source y of each new row
        QTest::newRow("doubled") << QSize(4, 1) << QSize(8, 1) << QList<int>{0, 0, 1, 1, 2, 2, 3, 3}
                                 << QList<int>{0};
        // The centre of new column x lies at (x + 0.5) * 4 / 2 in the source: 1.0 and 3.0. A
        // centre exactly between two pixels belongs to the right one, hence columns 1 and 3 and
        // not 0 and 2.
        QTest::newRow("halved") << QSize(4, 1) << QSize(2, 1) << QList<int>{1, 3} << QList<int>{0};
        // The centres lie at 0.67, 2.0 and 3.33, so source column 1 is skipped.
        QTest::newRow("four to three") << QSize(4, 1) << QSize(3, 1) << QList<int>{0, 2, 3} << QList<int>{0};
        // The centres lie at 0.3, 0.9, 1.5, 2.1 and 2.7; cutting off the fraction gives 0, 0, 1,
        // 2, 2.
        QTest::newRow("three to five")
            << QSize(3, 1) << QSize(5, 1) << QList<int>{0, 0, 1, 2, 2} << QList<int>{0};
        // Width and height scale independently. The columns have centres 0.33, 1.0 and 1.67, the
        // rows 0.75 and 2.25, so row 1 of the source does not appear.
        QTest::newRow("both ways") << QSize(2, 3) << QSize(3, 2) << QList<int>{0, 1, 1} << QList<int>{0, 2};
    }
    void nearestPixels() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, rows);
        const QImage source = Numbered(from.width(), from.height());
        const QImage resized = ResizePiece(source, to, false);
        QCOMPARE(resized.size(), to);
        // The lists need one entry for each new column and row, as they are indexed by the new
        // pixel's position without a check.
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                QCOMPARE(resized.pixel(x, y), source.pixel(columns[x], rows[y]));
    }

    // Smooth mixes neighbours; the colour of fully transparent pixels (here
    // green) never shows beside the opaque ones (here red).
    void smoothWeighsByAlpha_data() {
        QTest::addColumn<QSize>("to");
        // The edge between red and transparent lies at source x = 20. At 17 wide, column 8 covers
        // about 18.8 to 21.2 of the source and so has to mix both sides. At 90 wide, column 44 has
        // its centre at 19.8, between the centres of source columns 19 and 20.
        QTest::newRow("smaller") << QSize(17, 9);
        QTest::newRow("larger") << QSize(90, 45);
    }
    void smoothWeighsByAlpha() {
        QFETCH(QSize, to);
        QImage piece(40, 20, QImage::Format_ARGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                piece.setPixel(x, y, x < 20 ? 0xFFFF0000 : 0x0000FF00);
        const QImage resized = ResizePiece(piece, to, true);
        QCOMPARE(resized.size(), to);
        int mixed = 0;
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const QRgb p = resized.pixel(x, y);
                // A fully transparent pixel may carry any colour, because it cannot be seen. From
                // the faintest visible pixel on, green must be exactly 0; averaging the channels
                // without regard to alpha would leave green along the edge.
                if (qAlpha(p) == 0) continue;
                QCOMPARE(qGreen(p), 0);
                QCOMPARE(qBlue(p), 0);
                mixed += qAlpha(p) < 255;
            }
        QVERIFY(mixed > 0); // the edge is soft
        // The corners lie far from the edge, so the opaque side must stay pure red and the other
        // side fully transparent.
        QCOMPARE(resized.pixel(0, 0), QRgb(0xFFFF0000));
        QCOMPARE(qAlpha(resized.pixel(to.width() - 1, 0)), 0);
    }

    void smoothAverages() {
        QImage piece(2, 1, QImage::Format_ARGB32);
        piece.setPixel(0, 0, 0xFF000000);
        piece.setPixel(1, 0, 0xFFFFFFFF);
        const QRgb mean = ResizePiece(piece, QSize(1, 1), true).pixel(0, 0);
        // The exact mean of 0 and 255 is 127.5. The range leaves room for rounding but rules out
        // taking just one of the two pixels, which would give 0 or 255.
        QVERIFY2(qRed(mean) >= 120 && qRed(mean) <= 135, qPrintable(QString::number(qRed(mean))));
    }

    void proportions_data() {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The height is width * original height / original width, here 200 * 192 / 480 = 80. The
        // next rows round 5 * 2 / 3 = 3.33 to 3 and 3 * 2 / 4 = 1.5 to 2. One pixel of width gives
        // 0.4, which is raised to 1, and 2 * 4096 / 1 = 8192 is held to MaxPieceSide.
        QTest::newRow("a logo to the car's size") << QSize(480, 192) << 200 << 80;
        QTest::newRow("a third rounds down") << QSize(3, 2) << 5 << 3;
        QTest::newRow("a half rounds up") << QSize(4, 2) << 3 << 2;
        QTest::newRow("at least one pixel") << QSize(200, 80) << 1 << 1;
        QTest::newRow("no more than the largest side") << QSize(1, 4096) << 2 << MaxPieceSide;
        QTest::newRow("square") << QSize(100, 100) << 37 << 37;
    }
    void proportions() {
        QFETCH(QSize, original);
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(ProportionalHeight(original, width), height);
        // The same rule the other way round.
        QCOMPARE(ProportionalWidth(original.transposed(), width), height);
    }

    // A caller that keeps the premultiplied form of its piece gets exactly
    // the pixels of a resize from the plain one; a premultiplied form that
    // does not fit the piece is not used.
    void fromBothForms_data() {
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("fitting");
        QTest::newRow("smaller, smooth") << QSize(23, 9) << true << true;
        QTest::newRow("larger, smooth") << QSize(61, 40) << true << true;
        QTest::newRow("smaller, nearest") << QSize(23, 9) << false << true;
        QTest::newRow("another picture's form, smooth") << QSize(23, 9) << true << false;
        // The target is the piece's own size. The row asks that the calls agree with one another
        // here too, where no scaling is needed.
        QTest::newRow("as it is") << QSize(48, 20) << true << true;
    }
    void fromBothForms() {
        QFETCH(QSize, to);
        QFETCH(bool, smooth);
        QFETCH(bool, fitting);
        // Soft edges: every alpha, colours that differ where it is low.
        QImage piece(48, 20, QImage::Format_ARGB32);
        // No channel leaves its byte: x * 5 ends at 235, 255 - y * 12 at 27, and the other two are
        // masked. Many pixels have a low alpha, where the premultiplied form holds the colour
        // coarsely, so a difference between the two ways would show.
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                piece.setPixel(x, y, qRgba(x * 5, 255 - y * 12, (x * y) & 0xFF, (x * 37 + y * 11) & 0xFF));
        // The form that does not fit is an opaque green 10 x 10 picture. Were it used for the 48 x
        // 20 piece, the result would be green and the comparison below would fail.
        const QImage premultiplied =
            fitting ? piece.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    : Uniform(QSize(10, 10), 0xFF00FF00).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage resized = ResizePiece(piece, premultiplied, to, smooth);
        QCOMPARE(resized.format(), QImage::Format_ARGB32);
        QCOMPARE(resized, ResizePiece(piece, to, smooth));
        // A null premultiplied form is also allowed and must give the same pixels, so a caller
        // need not have one ready.
        QCOMPARE(ResizePiece(piece, QImage(), to, smooth), resized);
    }
};

// The generated moc code is included after the class because a class with Q_OBJECT that is
// declared in a .cpp file needs it in the same translation unit.
QTEST_MAIN(TestPieceResize)
#include "test_piece_resize.moc"
