// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/paste_ops.h"
#include "image/game_palette.h"

#include <QTest>
#include <vector>

namespace {

// The indices lie in 1..150, so no pixel has the background index 0, one of its twins from 192 up,
// or the erase index 255. Another seed shifts the pattern: seeds 4 and 9 differ at every pixel, as
// 5 is no multiple of 150.
QImage Picture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint(1 + (x * 5 + y * 11 + seed) % 150));
    return image;
}

// A piece with every third pixel in `transparent` (and, for the background,
// some in its twin 230 as well).
QImage Piece(int width, int height, int transparent) {
    // The seed differs from those the tests give their images, so piece and image have different
    // patterns.
    QImage piece = Picture(width, height, 77);
    // The chosen pixels form diagonals: x = 0, 3, 6 in row 0, x = 1, 4, 7 in row 1. With
    // transparent 0 the odd x + y get 230, so row 0 has 0 at x = 0 and 230 at x = 3. Both have to
    // be treated as transparent.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 2 * y) % 3 == 0)
                piece.setPixel(x, y, uint((x + y) % 2 && transparent == 0 ? 230 : transparent));
    return piece;
}

// The drop as the command is written: draw the piece, then visit (i, j)
// over `pass`, both ends included, and put back the image's own pixel where
// the result has the transparent colour.
QImage LiteralDrop(const QImage& display, const QImage& piece, QPoint topLeft, const PixelRect& pass,
                   int transparent) {
    // A deep copy, because the pass below must still find the untouched pixels in `display` after
    // the piece has been drawn.
    QImage work = display.copy();
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x) {
            // A piece may hang over the edge; its pixels outside the image are skipped, since
            // setPixel needs a position within it.
            const QPoint p = topLeft + QPoint(x, y);
            if (work.rect().contains(p)) work.setPixel(p, uint(piece.pixelIndex(x, y)));
        }
    // The colours are compared through CanonicalIndex, so 0, 230 and 255 count as one. Where the
    // pass reaches beyond the piece it puts back a pixel that has not changed, which leaves the
    // result as it was.
    for (int j = pass.Top; j <= pass.Bottom; ++j)
        for (int i = pass.Left; i <= pass.Right; ++i)
            if (work.rect().contains(i, j) &&
                CanonicalIndex(uint8_t(work.pixelIndex(i, j))) == CanonicalIndex(uint8_t(transparent)))
                work.setPixel(i, j, uint(display.pixelIndex(i, j)));
    return work;
}

// Compares raw indices, so 0 and 230 count as different although they show the same colour. The
// size check comes first to keep the reads of `b` within its bounds.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y)) return false;
    return true;
}

} // namespace

// Lets PixelRect be a test data column. It has to stand outside any namespace and ahead of the
// addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(PixelRect)

class TestPasteOps : public QObject {
    Q_OBJECT

private slots:
    void sortCorners_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("last");
        QTest::addColumn<PixelRect>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("up and left") << QPoint(50, 40) << QPoint(10, 20) << PixelRect{10, 20, 50, 40}
                                     << "(10,20) - (50,40) (40-20)";
        QTest::newRow("down and right")
            << QPoint(10, 20) << QPoint(50, 40) << PixelRect{10, 20, 50, 40} << "(10,20) - (50,40) (40-20)";
        // One axis is reversed and the other is not, so the corners must be sorted axis by axis
        // and not swapped as whole points.
        QTest::newRow("down and left")
            << QPoint(50, 20) << QPoint(10, 40) << PixelRect{10, 20, 50, 40} << "(10,20) - (50,40) (40-20)";
        // Nothing is clipped to an image: the size is 5 - (-7) = 12 by 300 - 3 = 297.
        QTest::newRow("beyond the image")
            << QPoint(5, 3) << QPoint(-7, 300) << PixelRect{-7, 3, 5, 300} << "(-7,3) - (5,300) (12-297)";
        QTest::newRow("a click") << QPoint(8, 9) << QPoint(8, 9) << PixelRect{8, 9, 8, 9}
                                 << "(8,9) - (8,9) (0-0)";
    }
    void sortCorners() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, last);
        QFETCH(PixelRect, expected);
        QFETCH(QString, text);
        // SortCorners also rewrites its two arguments: after the call `press` holds the top-left
        // corner and `last` the bottom-right one. The fetched values are local copies, so the data
        // row is not affected.
        const PixelRect rect = SortCorners(press, last);
        QCOMPARE(rect, expected);
        QCOMPARE(press, QPoint(expected.Left, expected.Top));
        QCOMPARE(last, QPoint(expected.Right, expected.Bottom));
        QCOMPARE(SelectionStatusText(rect), text);
        // A rectangle is empty when either side is zero. A click has both corners on one point and
        // so selects nothing.
        QCOMPARE(rect.IsEmpty(), expected.Width() == 0 || expected.Height() == 0);
    }

    void statusTexts() {
        QCOMPARE(SelectionStatusText({10, 20, 50, 60}), QStringLiteral("(10,20) - (50,60) (40-40)"));
        // Right and Bottom are one past the last pixel, so a whole picture of 164 x 256 ends at
        // (164,256) and the size is a plain difference.
        QCOMPARE(SelectionStatusText(WholePicture(QSize(164, 256))),
                 QStringLiteral("(0,0) - (164,256) (164-256)"));
        // While dragging: the previous point as the corner, the size to the new one.
        QCOMPARE(DragStatusText({10, 20}, {30, 40}, {35, 47}), QStringLiteral("(10,20) - (30,40) (25-27)"));
        // The corners stay unsorted during a drag, so the size may be negative: 4 - 10 = -6 and 2
        // - 20 = -18. The second of the two dashes in the middle is the minus sign.
        QCOMPARE(DragStatusText({10, 20}, {30, 40}, {4, 2}), QStringLiteral("(10,20) - (30,40) (-6--18)"));
    }

    void pieceFrame_data() {
        QTest::addColumn<QPoint>("center");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<PixelRect>("frame");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QString>("text");
        // The frame is the centre plus and minus half the size, rounded down: 100 - 20 = 80 to 100
        // + 20 = 120 for a width of 41. The text gives the piece's own size, 41, and not the
        // frame's difference of 40.
        QTest::newRow("41x20") << QPoint(100, 50) << QSize(41, 20) << PixelRect{80, 40, 120, 60}
                               << QPoint(80, 40) << "(80,40) - (120,60) (41-20)";
        QTest::newRow("odd 9") << QPoint(10, 10) << QSize(9, 9) << PixelRect{6, 6, 14, 14} << QPoint(6, 6)
                               << "(6,6) - (14,14) (9-9)";
        // Sizes 8 and 9 share a frame, as both halve to 4. For 9 the column 14 is the piece's
        // last; for 8 the piece ends at 13 and column 14 is already beyond it.
        QTest::newRow("even 8") << QPoint(10, 10) << QSize(8, 8) << PixelRect{6, 6, 14, 14} << QPoint(6, 6)
                                << "(6,6) - (14,14) (8-8)";
        // The half size is 0, so the frame is empty by the PixelRect rule although the piece has
        // one pixel. Code that handles a frame must not take that for an empty piece.
        QTest::newRow("1x1") << QPoint(0, 0) << QSize(1, 1) << PixelRect{0, 0, 0, 0} << QPoint(0, 0)
                             << "(0,0) - (0,0) (1-1)";
        QTest::newRow("near the corner") << QPoint(2, 1) << QSize(10, 7) << PixelRect{-3, -2, 7, 4}
                                         << QPoint(-3, -2) << "(-3,-2) - (7,4) (10-7)";
    }
    void pieceFrame() {
        QFETCH(QPoint, center);
        QFETCH(QSize, size);
        QFETCH(PixelRect, frame);
        QFETCH(QPoint, topLeft);
        QFETCH(QString, text);
        QCOMPARE(PieceFrame(center, size), frame);
        QCOMPARE(PieceTopLeft(center, size), topLeft);
        QCOMPARE(PieceStatusText(center, size), text);
    }

    void copyPiece_data() {
        QTest::addColumn<PixelRect>("rect");
        // Right and Bottom are left out of the copy: 7 - 2 = 5 columns by 4 - 1 = 3 rows.
        QTest::newRow("inside, odd width") << PixelRect{2, 1, 7, 4};
        QTest::newRow("inside, even width") << PixelRect{2, 1, 8, 4};
        QTest::newRow("whole") << PixelRect{0, 0, 10, 6};
        QTest::newRow("over the top left") << PixelRect{-3, -2, 4, 3};
        // Of the 6 x 5 piece, the image supplies three columns (7..9) and two rows (4 and 5).
        QTest::newRow("over the bottom right") << PixelRect{7, 4, 13, 9};
        QTest::newRow("around the image") << PixelRect{-1, -1, 11, 7};
        QTest::newRow("wholly outside") << PixelRect{20, 20, 23, 22};
    }
    void copyPiece() {
        QFETCH(PixelRect, rect);
        const QImage image = Picture(10, 6, 3);
        const QImage piece = CopyPiece(image, rect);
        // The piece keeps the full size of the rectangle even where that leaves the image, so
        // positions in the piece still match the selection. The pixels with no source are set to
        // OutsideIndex.
        QCOMPARE(piece.size(), QSize(rect.Width(), rect.Height()));
        QCOMPARE(piece.format(), QImage::Format_Indexed8);
        QCOMPARE(piece.colorTable(), GameColorTable());
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x) {
                const QPoint p(rect.Left + x, rect.Top + y);
                QCOMPARE(piece.pixelIndex(x, y),
                         image.rect().contains(p) ? image.pixelIndex(p) : int(OutsideIndex));
            }
    }

    void emptySelectionDoesNothing_data() {
        QTest::addColumn<PixelRect>("rect");
        QTest::newRow("zero width") << PixelRect{3, 1, 3, 5};
        QTest::newRow("zero height") << PixelRect{1, 2, 6, 2};
        QTest::newRow("a click") << PixelRect{4, 4, 4, 4};
    }
    // An empty rectangle gives a null piece and leaves the image untouched. The pasted piece is a
    // real 3 x 3 one, so it is the rectangle that stops the paste.
    void emptySelectionDoesNothing() {
        QFETCH(PixelRect, rect);
        const QImage image = Picture(10, 6, 3);
        QVERIFY(CopyPiece(image, rect).isNull());
        QImage erased = image.copy();
        EraseSelection(erased, rect);
        QVERIFY(SamePixels(erased, image));
        QImage pasted = image.copy();
        PasteIntoRect(pasted, Piece(3, 3, 0), rect, 0);
        QVERIFY(SamePixels(pasted, image));
    }

    void erase_data() {
        QTest::addColumn<PixelRect>("rect");
        QTest::newRow("inside") << PixelRect{2, 1, 5, 4};
        QTest::newRow("over the top left") << PixelRect{-2, -3, 2, 2};
        QTest::newRow("over the bottom right") << PixelRect{8, 5, 20, 20};
        QTest::newRow("wholly outside") << PixelRect{-5, -5, -1, -1};
        QTest::newRow("whole") << PixelRect{0, 0, 10, 6};
    }
    void erase() {
        QFETCH(PixelRect, rect);
        const QImage image = Picture(10, 6, 3);
        QImage erased = image.copy();
        EraseSelection(erased, rect);
        // The same bytes in a bottom-up buffer with fill bytes.
        constexpr int stride = 12;
        // Rows are 12 bytes long: 10 pixels and 2 fill bytes. The value 9 marks what has not been
        // written.
        std::vector<uint8_t> buffer(6 * stride, 9);
        // The pointer is to the last row in memory, which is the top row of the picture, and the
        // negative stride steps back from there. Picture row y therefore lies at buffer row 5 - y.
        FillIndexRect(buffer.data() + 5 * stride, 10, 6, -stride, rect, EraseIndex);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool inside = rect.ToQRect().contains(x, y);
                QCOMPARE(erased.pixelIndex(x, y), inside ? 255 : image.pixelIndex(x, y));
                QCOMPARE(int(buffer[size_t((5 - y) * stride + x)]), inside ? 255 : 9);
            }
            // The first fill byte must keep its 9 even when the rectangle reaches past the right
            // edge, as the one ending at column 20 does.
            QCOMPARE(int(buffer[size_t((5 - y) * stride + 10)]), 9);
        }
    }

    void drop_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("center");
        QTest::addColumn<int>("transparent");
        QTest::newRow("odd, inside") << QSize(5, 3) << QPoint(6, 5) << 0;
        QTest::newRow("even, inside") << QSize(4, 4) << QPoint(6, 5) << 0;
        // The top-left is (0 - 2, -1 - 2) = (-2, -3), so of the four rows just the last one falls
        // on the image.
        QTest::newRow("past the left and top") << QSize(5, 4) << QPoint(0, -1) << 0;
        QTest::newRow("negative centre") << QSize(7, 6) << QPoint(-2, -2) << 17;
        // The piece starts at (36, 7) and the image ends at (39, 8), which leaves four columns and
        // two rows to draw.
        QTest::newRow("past the right and bottom") << QSize(6, 5) << QPoint(39, 9) << 17;
        QTest::newRow("wholly outside") << QSize(3, 3) << QPoint(40, 40) << 0;
        // The piece runs from (-2, -2) to (42, 10) and is cut off on all four sides.
        QTest::newRow("larger than the image") << QSize(45, 13) << QPoint(20, 4) << 0;
        QTest::newRow("transparent 255") << QSize(5, 5) << QPoint(6, 5) << 255;
        // 200 shares its colour with index 0, so choosing it must make the background pixels
        // transparent too, whichever of the twins they hold.
        QTest::newRow("transparent 200 is the background") << QSize(6, 5) << QPoint(5, 4) << 200;
        QTest::newRow("1x1") << QSize(1, 1) << QPoint(3, 3) << 5;
        QTest::newRow("wide, background") << QSize(37, 5) << QPoint(20, 4) << 0;
        QTest::newRow("wide, twin 250") << QSize(34, 6) << QPoint(18, 3) << 250;
        QTest::newRow("wide, colour 17") << QSize(33, 4) << QPoint(16, 2) << 17;
        QTest::newRow("wide, past the right") << QSize(50, 9) << QPoint(30, 4) << 0;
    }
    // Pixels of the transparent colour let the image show through; the pass
    // beyond an even piece's last column and row finds the image's own pixels.
    void drop() {
        QFETCH(QSize, size);
        QFETCH(QPoint, center);
        QFETCH(int, transparent);
        QImage image = Picture(40, 9, 1);
        // Image pixels in the transparent colour just right of and below the
        // piece stay as they are.
        for (int i = 0; i < 40; ++i)
            image.setPixel(i, qBound(0, center.y() + size.height() / 2, 8), 0);
        // The clamp keeps setPixel inside the image when the piece hangs over: centre 39 plus half
        // of 6 is 42, which becomes 39.
        for (int j = 0; j < 9; ++j)
            image.setPixel(qBound(0, center.x() + size.width() / 2, 39), j, 0);
        const QImage piece = Piece(size.width(), size.height(), transparent);
        QImage dropped = image.copy();
        DropPieceAt(dropped, piece, center, uint8_t(transparent));
        // Integer halves, as in PieceFrame. At centre 6 a width of 4 covers columns 4..7 while the
        // pass runs over 4..8; a width of 5 covers 4..8, the same as the pass.
        const int hw = size.width() / 2, hh = size.height() / 2;
        const QImage expected =
            LiteralDrop(image, piece, center - QPoint(hw, hh),
                        {center.x() - hw, center.y() - hh, center.x() + hw, center.y() + hh}, transparent);
        QVERIFY(SamePixels(dropped, expected));
    }

    void opaqueDraw() {
        const QImage image = Picture(8, 8, 1);
        const QImage piece = Piece(4, 3, 0);
        QImage drawn = image.copy();
        // Columns 0..2 and rows 6..7 of the image are covered. The piece's pixels of 0 and 230 are
        // written like the others, since DrawPiece takes no transparent colour.
        DrawPiece(drawn, piece, QPoint(-1, 6));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const QPoint at = QPoint(x, y) - QPoint(-1, 6);
                QCOMPARE(drawn.pixelIndex(x, y),
                         piece.rect().contains(at) ? piece.pixelIndex(at) : image.pixelIndex(x, y));
            }
    }

    void pasteExact_data() {
        QTest::addColumn<PixelRect>("rect");
        QTest::addColumn<int>("transparent");
        QTest::newRow("inside") << PixelRect{2, 1, 7, 5} << 0;
        QTest::newRow("even width") << PixelRect{2, 1, 8, 5} << 17;
        QTest::newRow("over the top left") << PixelRect{-2, -1, 3, 4} << 0;
        // Right = 13 and Bottom = 9 are just outside the 13 x 9 image, so here the pass has no
        // extra column or row to visit.
        QTest::newRow("at the right and bottom edges") << PixelRect{9, 5, 13, 9} << 0;
        QTest::newRow("reaching beyond the image") << PixelRect{10, 6, 16, 12} << 0;
    }
    // A piece of the selection's size lands pixel for pixel at its top-left;
    // the transparency pass includes the column Right and the row Bottom.
    void pasteExact() {
        QFETCH(PixelRect, rect);
        QFETCH(int, transparent);
        QImage image = Picture(13, 9, 1);
        // Puts the transparent colour on the row Bottom and, below, on the column Right, where the
        // pass meets pixels that the piece does not cover. The guard skips lines that are outside
        // the image.
        for (int i = 0; i < 13; ++i)
            if (rect.Bottom >= 0 && rect.Bottom < 9) image.setPixel(i, rect.Bottom, uint(transparent));
        for (int j = 0; j < 9; ++j)
            if (rect.Right >= 0 && rect.Right < 13) image.setPixel(rect.Right, j, uint(transparent));
        const QImage piece = Piece(rect.Width(), rect.Height(), transparent);
        QImage pasted = image.copy();
        PasteIntoRect(pasted, piece, rect, uint8_t(transparent));
        QVERIFY(SamePixels(pasted, LiteralDrop(image, piece, {rect.Left, rect.Top}, rect, transparent)));
        // ToQRect leaves out Right and Bottom, so this also demands that those two lines come
        // through the pass unchanged.
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 13; ++i)
                if (!rect.ToQRect().contains(i, j)) QCOMPARE(pasted.pixelIndex(i, j), image.pixelIndex(i, j));
    }

    void pasteStretched_data() {
        QTest::addColumn<int>("pieceSide");
        QTest::addColumn<int>("rectSide");
        QTest::addColumn<QList<int>>("sources"); // piece column (row) under each selection column (row)
        QTest::newRow("doubled") << 2 << 4 << QList<int>{0, 0, 1, 1};
        QTest::newRow("tripled") << 2 << 6 << QList<int>{0, 0, 0, 1, 1, 1};
        // Selection column i has its centre at (i + 0.5) * 6 / 3, that is 1, 3 and 5. A centre on
        // the border between two piece pixels takes the one to the right.
        QTest::newRow("halved") << 6 << 3 << QList<int>{1, 3, 5};
        // The centres fall at 0.6, 1.8, 3.0, 4.2 and 5.4, so piece column 2 is passed over.
        // Rounding from the left edges would give 0, 1, 2, 3, 4 instead.
        QTest::newRow("one pixel wider") << 6 << 5 << QList<int>{0, 1, 3, 4, 5};
        QTest::newRow("one pixel narrower") << 4 << 5 << QList<int>{0, 1, 2, 2, 3};
        QTest::newRow("into one pixel") << 5 << 1 << QList<int>{2};
    }
    // Another size fills the selection exactly, each pixel taken from the
    // piece pixel under its centre (nearest neighbour), both ways.
    void pasteStretched() {
        QFETCH(int, pieceSide);
        QFETCH(int, rectSide);
        QFETCH(QList<int>, sources);
        const QImage image = Picture(10, 9, 1);
        for (bool across : {true, false}) {
            // One axis is stretched and the other keeps its size of 2, so a mix-up of width and
            // height would show.
            const QSize pieceSize = across ? QSize(pieceSide, 2) : QSize(2, pieceSide);
            const PixelRect rect =
                across ? PixelRect{1, 3, 1 + rectSide, 5} : PixelRect{3, 1, 5, 1 + rectSide};
            QImage piece(pieceSize, QImage::Format_Indexed8);
            piece.setColorTable(GameColorTable());
            // The indices run from 160 to at most 171: different for each piece pixel, above the
            // image's 1..150 and below the background twins. A wrong source pixel can therefore
            // not pass for the right one.
            for (int y = 0; y < piece.height(); ++y)
                for (int x = 0; x < piece.width(); ++x)
                    piece.setPixel(x, y, uint(160 + y * piece.width() + x));
            QImage pasted = image.copy();
            PasteIntoRect(pasted, piece, rect, 0);
            // The paste and the stretch are held to the same source table, so the two cannot drift
            // apart in how they round.
            const QImage stretched = StretchPiece(piece, QSize(rect.Width(), rect.Height()));
            QCOMPARE(stretched.size(), QSize(rect.Width(), rect.Height()));
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 10; ++i) {
                    if (!rect.ToQRect().contains(i, j)) {
                        QCOMPARE(pasted.pixelIndex(i, j), image.pixelIndex(i, j));
                        continue;
                    }
                    const int dx = i - rect.Left, dy = j - rect.Top;
                    const QPoint source = across ? QPoint(sources[dx], dy) : QPoint(dx, sources[dy]);
                    QCOMPARE(pasted.pixelIndex(i, j), piece.pixelIndex(source));
                    QCOMPARE(stretched.pixelIndex(dx, dy), piece.pixelIndex(source));
                }
        }
    }

    void stretchedTransparency() {
        const QImage image = Picture(6, 6, 1);
        QImage piece(2, 2, QImage::Format_Indexed8);
        piece.setColorTable(GameColorTable());
        piece.setPixel(0, 0, 40);
        piece.setPixel(1, 0, 210); // the background colour, transparent with index 0
        piece.setPixel(0, 1, 41);
        piece.setPixel(1, 1, 42);
        QImage pasted = image.copy();
        PasteIntoRect(pasted, piece, {1, 1, 5, 5}, 0);
        for (int j = 1; j < 5; ++j)
            for (int i = 1; i < 5; ++i) {
                // The 2 x 2 piece is doubled from (1, 1), so its pixel (1, 0) covers columns 3..4
                // and rows 1..2, where the image shows through. Elsewhere (i - 1) / 2 finds the
                // source: column 2, row 3 comes from (0, 1), index 41.
                const int expected =
                    i >= 3 && j < 3 ? image.pixelIndex(i, j) : piece.pixelIndex((i - 1) / 2, (j - 1) / 2);
                QCOMPARE(pasted.pixelIndex(i, j), expected);
            }
    }

    // Cut leaves index 255; a piece copied from there lets the image show
    // through when pasted with the default transparent colour.
    void cutAreaIsTransparent() {
        QImage source = Picture(8, 8, 4);
        EraseSelection(source, {2, 2, 5, 5});
        // Takes a border of one pixel around the erased 3 x 3 area. The piece is later drawn at
        // (1, 1), where it was copied from, so source and target can be compared at the same
        // coordinates.
        const QImage piece = CopyPiece(source, {1, 1, 6, 6});
        const QImage target = Picture(8, 8, 9);
        QImage pasted = target.copy();
        DrawPieceTransparent(pasted, piece, {1, 1}, 0);
        for (int j = 1; j < 6; ++j)
            for (int i = 1; i < 6; ++i) {
                const bool erased = i >= 2 && i < 5 && j >= 2 && j < 5;
                QCOMPARE(pasted.pixelIndex(i, j), erased ? target.pixelIndex(i, j) : source.pixelIndex(i, j));
            }
        // With another transparent colour the erased area is pasted as it is.
        QImage opaque = target.copy();
        DrawPieceTransparent(opaque, piece, {1, 1}, 17);
        // The erased pixel arrives as 255 and is not turned into 0: drawing compares by colour but
        // writes the piece's own index.
        QCOMPARE(opaque.pixelIndex(3, 3), 255);
    }
};

// Work on QImage pixels needs no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPasteOps)
#include "test_paste_ops.moc"
