// SPDX-License-Identifier: GPL-3.0-or-later

// The fast zoomed rendering against a plain pixel-by-pixel rendering of the
// same rules, and the composition of the work bitmap.

#include "document/model/display_render.h"
#include "document/model/edit_cycle.h"
#include "document/model/picture_view.h"
#include "image/car_image.h"
#include "image/game_palette.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>

namespace {

// The fill value is a palette index, not a colour. The colour table makes the index readable as a
// game colour, and tests that look for single indices can tell each source picture by its fill.
QImage Indexed(int w, int h, uint8_t fill) {
    QImage image(w, h, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(fill);
    return image;
}

// Takes w * h values from the caller's generator, row by row, so whatever the caller draws next
// depends on the picture's size. All 256 indices can turn up.
QImage RandomPicture(QRandomGenerator& rng, int w, int h) {
    QImage image = Indexed(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uint8_t(rng.bounded(256));
    return image;
}

// The rules written out one pixel at a time: the picture stretched by the
// factor, a grid line at every multiple of the factor, vertical lines ending
// before the last row, horizontal ones before the last column.
QRgb PlainPixel(const QImage& work, int factor, bool grid, int x, int y) {
    // Factor 0 means the natural size and counts as 1 here; the grid then stays off even when
    // asked for, because a line at every pixel would leave nothing of the picture.
    const int s = factor > 0 ? factor : 1;
    const int fullW = work.width() * s, fullH = work.height() * s;
    if (grid && s > 1) {
        // With a 3x2 picture at factor 4 the full size is 12x8: (4,3) is grid, (4,7) lies in the
        // last row and shows picture pixel (1,1), and (11,4) lies in the last column and shows
        // (2,1).
        if (x % s == 0 && y < fullH - 1) return GameColor(GridIndex);
        if (y % s == 0 && x < fullW - 1) return GameColor(GridIndex);
    }
    return GameColor(work.constScanLine(y / s)[x / s]);
}

} // namespace

// Random input comes from generators with fixed seeds, so a failing round comes back the same on
// the next run. Expected results are mostly worked out here by slow, simple loops and compared
// pixel by pixel with the renderer's.
class TestDisplayRender : public QObject {
    Q_OBJECT
private slots:
    void sameAsPlainRendering_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("grid");
        // Factor 0 is paired with the grid too, which checks that the grid has no effect at
        // natural size.
        for (int f : {0, 2, 4, 6, 8})
            for (bool g : {false, true})
                QTest::addRow("factor %d%s", f, g ? " grid" : "") << f << g;
    }
    void sameAsPlainRendering() {
        QFETCH(int, factor);
        QFETCH(bool, grid);
        // Each data row gets a seed of its own: factor 0 gives 0 and 1, factor 8 gives 16 and 17.
        QRandomGenerator rng(uint32_t(factor * 2 + grid));
        // One buffer serves all rounds, so small areas follow larger ones and leftovers from an
        // earlier round would show as wrong pixels.
        std::vector<uint32_t> storage;
        for (int round = 0; round < 40; ++round) {
            const QImage work = RandomPicture(rng, 1 + rng.bounded(40), 1 + rng.bounded(30));
            const int s = factor > 0 ? factor : 1;
            const QRect full(0, 0, work.width() * s, work.height() * s);
            // Whole picture, random parts, parts reaching beyond it.
            QRect area = full;
            if (round > 0) {
                // For a full width of 10, x runs from -2 to 11 and the width from 1 to 12. The
                // area can therefore hang over any edge or miss the picture altogether.
                const int x = rng.bounded(full.width() + 4) - 2, y = rng.bounded(full.height() + 4) - 2;
                area = QRect(x, y, 1 + rng.bounded(full.width() + 2), 1 + rng.bounded(full.height() + 2));
            }
            // The result covers only this part, so its pixel (0,0) is the corner of the clipped
            // area and not of the area asked for.
            const QRect clipped = area & full;
            const QImage out = RenderZoomed(work, factor, grid, area, storage);
            // An area wholly outside gives a null image; there is nothing to put into bands
            // either, so the round ends here.
            if (clipped.isEmpty()) {
                QVERIFY(out.isNull());
                continue;
            }
            QCOMPARE(out.size(), clipped.size());
            QCOMPARE(out.format(), QImage::Format_RGB32);
            // Band by band, into one small buffer, the same pixels.
            const QImage whole = out.copy();
            // Starts out black because a new QImage has undefined pixels; a row that no band
            // delivers then differs from the whole rendering wherever that is not black.
            QImage banded(clipped.size(), QImage::Format_RGB32);
            banded.fill(0);
            int bands = 0;
            std::vector<uint32_t> bandStorage;
            // The last argument is drawn from 1 up to three times the clipped width, so it is
            // often less than one row. The bands must still come at full width and add up to the
            // same picture.
            RenderZoomedBands(
                work, factor, grid, area, bandStorage,
                [&](const QImage& band, const QPoint& at) {
                    ++bands;
                    // A failed comparison returns from the lambda only, so a band of the wrong
                    // width is not copied and the row copy below never runs past a row's end.
                    QCOMPARE(band.width(), clipped.width());
                    // The band's position is in zoomed picture coordinates; taking off the clipped
                    // top turns it into a row of the collected image. Each RGB32 pixel takes four
                    // bytes.
                    for (int y = 0; y < band.height(); ++y)
                        std::memcpy(banded.scanLine(at.y() - clipped.top() + y), band.constScanLine(y),
                                    size_t(band.width()) * 4);
                },
                1 + rng.bounded(3 * clipped.width()));
            QVERIFY(bands >= 1);
            QCOMPARE(banded, whole);
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    // Adding the clipped corner turns a place in the result into a place in the
                    // full zoomed picture, where the grid rule counts from 0.
                    const QRgb want = PlainPixel(work, factor, grid, clipped.left() + x, clipped.top() + y);
                    if (whole.pixel(x, y) != want)
                        QFAIL(qPrintable(QString("pixel (%1,%2) of %3x%4 area at (%5,%6)")
                                             .arg(x)
                                             .arg(y)
                                             .arg(clipped.width())
                                             .arg(clipped.height())
                                             .arg(clipped.left())
                                             .arg(clipped.top())));
                }
        }
    }

    void composeCopiesTheDisplay() {
        const QImage display = Indexed(20, 10, 4);
        QImage work; // null: made to size
        ComposeInput in;
        in.Display = &display;
        ComposeWorkBitmap(work, in);
        QCOMPARE(work.size(), display.size());
        QCOMPARE(work.format(), QImage::Format_Indexed8);
        QCOMPARE(work.colorTable(), GameColorTable());
        // The last pixel of the last row, so that a copy ending too early is noticed.
        QCOMPARE(work.pixelIndex(19, 9), 4);
    }

    void composeProtectedAreas() {
        QImage display = Indexed(CarWidth, CarHeight, 9);
        const QImage store = Indexed(CarWidth, CarHeight, 3);
        QImage work;
        ComposeInput in;
        // Display is filled with 9 and the protected source with 3, so the index of a composed
        // pixel tells which of the two it came from.
        in.Display = &display;
        in.ProtectedSource = &store;
        ComposeWorkBitmap(work, in);
        for (int y = 0; y < CarHeight; ++y)
            for (int x = 0; x < CarWidth; ++x) {
                // Every pixel is checked, outside as well as inside: the source must fill both
                // rectangles and must not spill over their edges.
                const bool inside = ProtectedRect().contains(x, y) || ReferenceColumnRect().contains(x, y);
                if (work.pixelIndex(x, y) != (inside ? 3 : 9))
                    QFAIL(qPrintable(QString("(%1,%2)").arg(x).arg(y)));
            }
    }

    void selectionFrameOutline_data() {
        // The QRect only carries four numbers. Built from two points it gives them back unchanged
        // through right() and bottom(), so (5,5) to (6,6) means the single pixel (5,5).
        QTest::addColumn<QRect>("bounds"); // left, top, right, bottom (exclusive)
        QTest::newRow("inside") << QRect(QPoint(3, 4), QPoint(30, 20));
        QTest::newRow("one pixel") << QRect(QPoint(5, 5), QPoint(6, 6));
        QTest::newRow("one row") << QRect(QPoint(2, 7), QPoint(25, 8));
        QTest::newRow("beyond the picture") << QRect(QPoint(-5, 5), QPoint(20, 40));
        QTest::newRow("reversed corners") << QRect(QPoint(30, 20), QPoint(3, 4));
    }
    void selectionFrameOutline() {
        QFETCH(QRect, bounds);
        const PixelRect r{bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
        QImage image = Indexed(40, 30, 0);
        DrawSelectionFrame(image, r);
        // Reversed corners are put in order first: (30,20) to (3,4) expects the same frame as
        // (3,4) to (30,20).
        const int l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
        const int t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
        int light = 0, dark = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inRect = x >= l && x < rr && y >= t && y < b;
                // Right and bottom are exclusive, hence the -1. For the frame beyond the picture,
                // -5,5 to 20,40, only the top line at y 5 and the right line at x 19 fall inside
                // the 40x30 image.
                const bool outline = inRect && (x == l || x == rr - 1 || y == t || y == b - 1);
                const int i = image.pixelIndex(x, y);
                if (outline) {
                    QVERIFY2(i == FrameDarkIndex || i == FrameLightIndex,
                             qPrintable(QString("(%1,%2)").arg(x).arg(y)));
                    (i == FrameLightIndex ? light : dark)++;
                } else {
                    // Neither the inside of the frame nor anything around it may be touched.
                    QCOMPARE(i, 0);
                }
            }
        QVERIFY(light > 0);
        // A short frame may be light all the way round, as with the single pixel; the one-row
        // frame is 23 wide and so must show dark as well.
        if (rr - l > 12 || b - t > 12) QVERIFY(dark > 0); // the gaps show the dark line
    }

    void pieceClipped() {
        const QImage display = Indexed(10, 10, 0);
        QImage piece = Indexed(4, 4, 6);
        // Two marked pixels: this one ends up left of the picture and must vanish, the other one
        // ends up in the last row and must survive.
        piece.scanLine(0)[0] = 1;
        piece.scanLine(2)[3] = 2;
        QImage work;
        ComposeInput in;
        in.Display = &display;
        in.Piece = &piece;
        // Piece pixel (px,py) lands on (px - 1, py + 7). Column 0 falls off the left edge and row
        // 3 would be row 10, below the picture.
        in.PiecePos = QPoint(-1, 7);
        ComposeWorkBitmap(work, in);
        // Here lies piece pixel (1,0). The mark at (3,2) shows at (2,9), and the last two checks
        // are just right of the piece and just above it.
        QCOMPARE(work.pixelIndex(0, 7), 6);
        QCOMPARE(work.pixelIndex(2, 9), 2);
        QCOMPARE(work.pixelIndex(3, 9), 0);
        QCOMPARE(work.pixelIndex(0, 6), 0);
    }

    // Straight into a 32-bit surface: the same pixels as the banded
    // rendering, at any place, clipped to the surface, nothing else touched.
    void directRenderingGivesTheSamePixels_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("grid");
        for (int f : {0, 2, 3, 5, 8})
            for (bool g : {false, true})
                QTest::addRow("factor %d%s", f, g ? " grid" : "") << f << g;
    }
    void directRenderingGivesTheSamePixels() {
        QFETCH(int, factor);
        QFETCH(bool, grid);
        QRandomGenerator rng(uint32_t(factor * 5 + grid + 11));
        // All three formats hold a pixel in one 32-bit word, which the raw fill and the QRgb cast
        // further down rely on.
        const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                          QImage::Format_ARGB32_Premultiplied};
        std::vector<uint32_t> storage;
        for (int round = 0; round < 40; ++round) {
            const QImage work = RandomPicture(rng, 1 + rng.bounded(40), 1 + rng.bounded(30));
            const int s = factor > 0 ? factor : 1;
            const QRect full(0, 0, work.width() * s, work.height() * s);
            const QRect area(rng.bounded(full.width() + 4) - 2, rng.bounded(full.height() + 4) - 2,
                             1 + rng.bounded(full.width() + 2), 1 + rng.bounded(full.height() + 2));
            QImage target(1 + rng.bounded(120), 1 + rng.bounded(90), formats[rng.bounded(3)]);
            // An opaque background, so the word means the same colour in the premultiplied format,
            // and any pixel written outside the target part stands out.
            target.fill(0xFF123456u);
            // The place can be up to 10 pixels left of or above the surface, or past its far
            // edges, so some rounds are cut off or miss it entirely.
            const QPoint at(rng.bounded(target.width() + 20) - 10, rng.bounded(target.height() + 20) - 10);
            // The banded rendering of the same part, put where it belongs.
            QImage expected = target.copy();
            const QRect clipped = area & full;
            // For an area outside the picture this is null with height 0; the loops do nothing and
            // the direct rendering must leave the surface as it was.
            const QImage band = RenderZoomed(work, factor, grid, area, storage);
            for (int y = 0; y < band.height(); ++y)
                for (int x = 0; x < band.width(); ++x) {
                    // The place belongs to the corner of the unclipped area. With an area starting
                    // at x -2 and a place at x 5, the picture's first column goes to x 7.
                    const QPoint p = at + (clipped.topLeft() - area.topLeft()) + QPoint(x, y);
                    if (expected.rect().contains(p))
                        reinterpret_cast<QRgb*>(expected.scanLine(p.y()))[p.x()] = band.pixel(x, y);
                }
            RenderZoomedInto(work, factor, grid, area, target, at);
            QVERIFY2(target == expected, qPrintable(QString("round %1").arg(round)));
        }
    }

    // A view painting onto a picture: straight into its pixels when the
    // painter only moves them, through the painter when it clips; the same
    // pixels either way, and only the exposed ones.
    void viewPaintsTheSameDirectlyAndThroughThePainter() {
        QRandomGenerator rng(5);
        const QImage work = RandomPicture(rng, 37, 23);
        for (const bool grid : {false, true}) {
            const int zoom = 5;
            // Two separate rectangles, so painting their common bounding box would be caught in
            // the gap between them.
            QRegion exposed(QRect(3, 4, 60, 50));
            exposed += QRect(100, 70, 40, 30);
            QImage direct(200, 140, QImage::Format_RGB32), painted(200, 140, QImage::Format_RGB32);
            direct.fill(0xFF000000u);
            painted.fill(0xFF000000u);
            {
                PictureView view;
                // The inner block ends the painter before the image is compared.
                QPainter painter(&direct);
                painter.translate(7, 9);
                view.Paint(painter, work, zoom, grid, exposed);
            }
            {
                PictureView view;
                QPainter painter(&painted);
                painter.translate(7, 9);
                // In the shifted coordinates this is exactly the whole surface. It cuts nothing
                // away; only its being set makes the view take the other path.
                painter.setClipRect(QRect(-7, -9, 200, 140)); // a clip: the painter's own path
                view.Paint(painter, work, zoom, grid, exposed);
            }
            QCOMPARE(direct, painted);
            std::vector<uint32_t> storage;
            const QImage whole = RenderZoomed(work, zoom, grid, QRect(0, 0, 37 * zoom, 23 * zoom), storage);
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x) {
                    // Undoes the painter's shift: surface pixel (10,13) is logical (3,4), the
                    // first exposed one.
                    const QPoint logical(x - 7, y - 9);
                    const bool shown = exposed.contains(logical) && whole.rect().contains(logical);
                    const QRgb want = shown ? whole.pixel(logical) : 0xFF000000u;
                    if (direct.pixel(x, y) != want) QFAIL(qPrintable(QString("pixel (%1,%2)").arg(x).arg(y)));
                }
        }
    }

    // With the reserved pixels marked, the direct path marks exactly what the
    // painter's path does, at the painter's offset and only where exposed.
    void markedTheSameDirectlyAndThroughThePainter() {
        QRandomGenerator rng(9);
        const QImage work = RandomPicture(rng, 37, 23);
        // One byte per picture pixel, row by row and without fill bytes. The overlay gets its
        // address, so the mask has to live until both paintings are done.
        std::vector<uint8_t> mask(size_t(37 * 23));
        for (uint8_t& m : mask)
            m = rng.bounded(3) == 0 ? uint8_t(255) : uint8_t(0);
        const ReservedOverlay overlay{&mask};
        // The zoomed picture is 37x23, 111x69 and 296x184. The second exposed rectangle, starting
        // at (100,70), meets it only at zoom 8; at the smaller two the exposed region reaches past
        // the picture.
        for (const int zoom : {0, 3, 8}) {
            QRegion exposed(QRect(3, 4, 60, 50));
            exposed += QRect(100, 70, 90, 60);
            QImage direct(320, 220, QImage::Format_RGB32), painted(320, 220, QImage::Format_RGB32);
            direct.fill(0xFF000000u);
            painted.fill(0xFF000000u);
            {
                PictureView view;
                QPainter painter(&direct);
                painter.translate(5, 2);
                view.Paint(painter, work, zoom, false, exposed, overlay);
            }
            {
                PictureView view;
                QPainter painter(&painted);
                painter.translate(5, 2);
                painter.setClipRect(QRect(-5, -2, 320, 220)); // a clip: the painter's own path
                view.Paint(painter, work, zoom, false, exposed, overlay);
            }
            QCOMPARE(direct, painted);
        }
    }

    // The screen's copy follows every write, also one into the very picture
    // it saw last; a picture not written since shows no change.
    void shownPictureSeesEveryWrite() {
        ShownPicture shown;
        QImage picture = Indexed(20, 10, 3);
        QCOMPARE(shown.Update(picture).size(), size_t(1)); // all of it, the first time
        QVERIFY(shown.Update(picture).empty());
        // Written in place into the same QImage object, so comparing objects alone would not
        // reveal the change.
        picture.scanLine(4)[7] = 9;
        const std::vector<QRect> changes = shown.Update(picture);
        QCOMPARE(changes.size(), size_t(1));
        QCOMPARE(changes.front(), QRect(7, 4, 1, 1));
        const QImage copy = picture; // another handle of the same pixels
        QVERIFY(shown.Update(copy).empty());
        QCOMPARE(shown.Picture().pixelIndex(7, 4), 9);
    }

    // The changes the screen's copy reports, on pictures with and without
    // fill bytes in their rows, against the rule written out: per row the
    // span from its first to its last changed pixel, rows with the same span
    // one after another making one rectangle.
    void shownPictureChangesAreThePlainSpans_data() {
        QTest::addColumn<int>("width");
        // QImage pads rows to a multiple of four bytes: 256 needs no padding, while 101 is stored
        // as 104 bytes.
        QTest::newRow("car rows, end to end") << 256;
        QTest::newRow("rows with fill bytes") << 101;
    }
    void shownPictureChangesAreThePlainSpans() {
        QFETCH(int, width);
        QRandomGenerator rng{uint32_t(width)};
        const int height = 60;
        QImage picture = RandomPicture(rng, width, height);
        ShownPicture shown;
        // The first update reports the whole picture; taking it here leaves only real differences
        // for the rounds.
        shown.Update(picture);
        for (int round = 0; round < 200; ++round) {
            const QImage before = picture.copy();
            // The picture moves to a new buffer each round, even when no patch is drawn, so new
            // memory with equal pixels must not count as a change.
            picture = picture.copy();
            for (int i = rng.bounded(6); i > 0; --i) {
                const int y = rng.bounded(height), x = rng.bounded(width);
                const int rows = rng.bounded(1, 4), columns = rng.bounded(1, 30);
                // Each write adds 1 to 200 modulo 256 and so always changes the byte, but
                // overlapping patches can bring the old value back, such as +100 and +156. The
                // expected spans are therefore found by comparing pictures, not from the patches.
                for (int yy = y; yy < std::min(height, y + rows); ++yy)
                    for (int xx = x; xx < std::min(width, x + columns); ++xx)
                        picture.scanLine(yy)[xx] = uint8_t(picture.scanLine(yy)[xx] + 1 + rng.bounded(200));
            }
            std::vector<QRect> want;
            int runTop = -1, runLeft = 0, runRight = 0;
            // Ends the open run, if there is one; runTop is -1 when there is none. The end is the
            // row after the run, and QRect's corners are inclusive: rows 4 and 5 closed at 6 give
            // a bottom of 5.
            auto close = [&](int end) {
                if (runTop >= 0) want.push_back(QRect(QPoint(runLeft, runTop), QPoint(runRight, end - 1)));
                runTop = -1;
            };
            for (int y = 0; y < height; ++y) {
                int left = -1, right = -1;
                for (int x = 0; x < width; ++x)
                    if (picture.constScanLine(y)[x] != before.constScanLine(y)[x]) {
                        // The span includes unchanged pixels between the first and last change:
                        // changes at 3 and 9 make 3 to 9.
                        if (left < 0) left = x;
                        right = x;
                    }
                if (left < 0) {
                    close(y);
                    continue;
                }
                // The same span as the row above: the run simply grows, and its height is settled
                // when it is closed.
                if (runTop >= 0 && left == runLeft && right == runRight) continue;
                close(y);
                runTop = y;
                runLeft = left;
                runRight = right;
            }
            // A run that reaches the last row has no later row to end it.
            close(height);
            // The order counts too: rectangles are expected from top to bottom.
            QCOMPARE(shown.Update(picture), want);
            // Compares only the pixels of each row; the fill bytes after them carry no picture and
            // may differ.
            for (int y = 0; y < height; ++y)
                QVERIFY(std::memcmp(shown.Picture().constScanLine(y), picture.constScanLine(y),
                                    size_t(width)) == 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestDisplayRender)
#include "test_display_render.moc"
