// SPDX-License-Identifier: GPL-3.0-or-later

// The resize handles on a floating piece's frame: where they sit, which one
// a point grabs, and the frame a drag of one leads to.

#include "edit/resize_handles.h"

#include <QTest>

// Makes ResizeHandle known to Qt's meta-type system, so that a test table can hold it as a column
// and QFETCH can read it back. The macro belongs outside any namespace and before the first use of
// the type in a table.
Q_DECLARE_METATYPE(ResizeHandle)

class TestResizeHandles : public QObject {
    Q_OBJECT

    // 9 x 5 pixels from (10, 20): corners (10, 20) and (18, 24), middles 14
    // and 22; the ring around it from (9, 19) to (19, 25).
    const QRect frame{10, 20, 9, 5};

private slots:
    // The frame's last column is 10 + 9 - 1 = 18 and its last row 20 + 5 - 1 = 24. Handles
    // therefore stand at x = 10 - 2 = 8, 14 or 18 + 2 = 20, and at y = 20 - 2 = 18, 22 or 24 + 2 =
    // 26.
    void handlePixel_data() {
        QTest::addColumn<ResizeHandle>("handle");
        QTest::addColumn<QPoint>("pixel");
        // Two pixels out: each square's inner side lies on the ring.
        QTest::newRow("top left") << ResizeHandle::TopLeft << QPoint(8, 18);
        QTest::newRow("top") << ResizeHandle::Top << QPoint(14, 18);
        QTest::newRow("top right") << ResizeHandle::TopRight << QPoint(20, 18);
        QTest::newRow("right") << ResizeHandle::Right << QPoint(20, 22);
        QTest::newRow("bottom right") << ResizeHandle::BottomRight << QPoint(20, 26);
        QTest::newRow("bottom") << ResizeHandle::Bottom << QPoint(14, 26);
        QTest::newRow("bottom left") << ResizeHandle::BottomLeft << QPoint(8, 26);
        QTest::newRow("left") << ResizeHandle::Left << QPoint(8, 22);
    }
    void handlePixel() {
        QFETCH(ResizeHandle, handle);
        QFETCH(QPoint, pixel);
        QCOMPARE(HandlePixel(frame, handle), pixel);
        // With a reach of 0 just the handle's own pixel counts, so this checks that HandleAt
        // undoes HandlePixel for all eight handles.
        QCOMPARE(HandleAt(frame, pixel, 0), handle);
        // The drawn square covers no pixel of the piece and touches the ring.
        const QRect square(pixel - QPoint(HandleRadius, HandleRadius),
                           QSize(2 * HandleRadius + 1, 2 * HandleRadius + 1));
        // Together the two checks hold for a HandleRadius of 1 alone. The square around (8, 18)
        // then ends at (9, 19), on the ring and one pixel short of the frame; a radius of 2 would
        // cover the corner pixel (10, 20), and 0 would miss the ring.
        QVERIFY(!square.intersects(frame));
        QVERIFY(square.intersects(frame.adjusted(-1, -1, 1, 1)));
    }

    void handleAt_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("reach");
        QTest::addColumn<ResizeHandle>("handle");
        const QRect f(10, 20, 9, 5);
        QTest::newRow("on a corner's handle") << f << QPoint(8, 18) << 1 << ResizeHandle::TopLeft;
        // The reach counts along x and y separately: (7, 17) is one pixel from (8, 18) in both
        // directions and still grabs it with a reach of 1.
        QTest::newRow("the outer corner of its square") << f << QPoint(7, 17) << 1 << ResizeHandle::TopLeft;
        QTest::newRow("on the ring at a corner") << f << QPoint(9, 19) << 1 << ResizeHandle::TopLeft;
        // (10, 20) is two pixels from the handle at (8, 18). With a reach of 1, the piece's own
        // corner pixel thus stays free of the handle.
        QTest::newRow("on the piece's corner pixel") << f << QPoint(10, 20) << 1 << ResizeHandle::None;
        QTest::newRow("beside an edge's middle") << f << QPoint(21, 22) << 1 << ResizeHandle::Right;
        QTest::newRow("on the ring at an edge's middle") << f << QPoint(14, 25) << 1 << ResizeHandle::Bottom;
        // The point is 1 across and 2 down or up from both the right handle (20, 22) and the
        // bottom-right one (20, 26). On such a tie the corner wins.
        QTest::newRow("near a corner and a middle") << f << QPoint(21, 24) << 2 << ResizeHandle::BottomRight;
        // (11, 18) lies three pixels from the top-left handle at x = 8 and three from the top
        // handle at x = 14, beyond a reach of 1.
        QTest::newRow("between two handles") << f << QPoint(11, 18) << 1 << ResizeHandle::None;
        QTest::newRow("inside the piece") << f << QPoint(14, 22) << 1 << ResizeHandle::None;
        QTest::newRow("far away") << f << QPoint(40, 40) << 3 << ResizeHandle::None;
        QTest::newRow("out of reach") << f << QPoint(9, 18) << 0 << ResizeHandle::None;
        // (5, 15) is three pixels from (8, 18) along both axes, so a reach of 3 just suffices.
        QTest::newRow("a wide reach") << f << QPoint(5, 15) << 3 << ResizeHandle::TopLeft;
        QTest::newRow("tiny frame: the corner first")
            << QRect(0, 0, 2, 2) << QPoint(-1, -1) << 1 << ResizeHandle::TopLeft;
        QTest::newRow("tiny frame: an edge") << QRect(0, 0, 3, 3) << QPoint(1, -2) << 0 << ResizeHandle::Top;
        // A frame without width has no handles, even though the point lies right at its position.
        QTest::newRow("empty frame") << QRect(5, 5, 0, 3) << QPoint(5, 5) << 2 << ResizeHandle::None;
    }
    void handleAt() {
        QFETCH(QRect, rect);
        QFETCH(QPoint, point);
        QFETCH(int, reach);
        QFETCH(ResizeHandle, handle);
        QCOMPARE(HandleAt(rect, point, reach), handle);
    }

    void handleReach_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("reach");
        // The reach is the smallest whose square, 2 * reach + 1 pixels wide, measures at least 7
        // after multiplying by the zoom. Zoom 2 needs reach 2, as 3 * 2 = 6 falls short and 5 * 2
        // = 10 does not; zoom 6 still needs reach 1, while at zoom 7 a single pixel is enough.
        QTest::newRow("1:1 as 0") << 0 << 3;
        QTest::newRow("100 %") << 1 << 3;
        QTest::newRow("factor 2") << 2 << 2;
        QTest::newRow("factor 3") << 3 << 1;
        QTest::newRow("factor 6") << 6 << 1;
        QTest::newRow("factor 7") << 7 << 0;
        QTest::newRow("500 %") << 8 << 0;
    }
    void handleReach() {
        QFETCH(int, zoom);
        QFETCH(int, reach);
        QCOMPARE(HandleReach(zoom), reach);
        // Zoom 0 counts as 1, otherwise the product would be 0 for that row.
        QVERIFY((2 * reach + 1) * std::max(zoom, 1) >= 7);
    }

    void resizedFrame_data() {
        QTest::addColumn<ResizeHandle>("handle");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QRect>("frame");
        // Every drag starts on a frame of 100 x 40 at (10, 20).
        QTest::newRow("right edge out")
            << ResizeHandle::Right << QPoint(5, 9) << false << QRect(10, 20, 105, 40);
        // The edge opposite the dragged one stays. The start's last column is 109, so moving the
        // left edge to 13 leaves 97 columns.
        QTest::newRow("left edge in") << ResizeHandle::Left << QPoint(3, 0) << false << QRect(13, 20, 97, 40);
        QTest::newRow("left edge out")
            << ResizeHandle::Left << QPoint(-4, 0) << false << QRect(6, 20, 104, 40);
        QTest::newRow("bottom edge") << ResizeHandle::Bottom << QPoint(0, 10) << false
                                     << QRect(10, 20, 100, 50);
        // A frame never turns inside out: dragged past the bottom, the top stops at the last row,
        // 20 + 40 - 1 = 59, and one row remains.
        QTest::newRow("top past the bottom")
            << ResizeHandle::Top << QPoint(0, 100) << false << QRect(10, 59, 100, 1);
        QTest::newRow("right past the left")
            << ResizeHandle::Right << QPoint(-200, 0) << false << QRect(10, 20, 1, 40);
        QTest::newRow("corner, free")
            << ResizeHandle::BottomRight << QPoint(20, 2) << false << QRect(10, 20, 120, 42);
        QTest::newRow("top-left corner, free")
            << ResizeHandle::TopLeft << QPoint(-5, 6) << false << QRect(5, 26, 105, 34);
        // The free size would be 120 x 42, a growth of 1.2 in width and 1.05 in height. The larger
        // factor leads and sets the height to 48. In the next row the free size is 102 x 60, so
        // the height's 1.5 leads and makes the width 150.
        QTest::newRow("corner, kept, the width leads")
            << ResizeHandle::BottomRight << QPoint(20, 2) << true << QRect(10, 20, 120, 48);
        QTest::newRow("corner, kept, the height leads")
            << ResizeHandle::BottomRight << QPoint(2, 20) << true << QRect(10, 20, 150, 60);
        // The corner at (109, 59) is held, so a size of 120 x 48 starts at 109 - 119 = -10 and 59
        // - 47 = 12.
        QTest::newRow("top-left corner, kept: the opposite corner stays")
            << ResizeHandle::TopLeft << QPoint(-20, -2) << true << QRect(-10, 12, 120, 48);
        QTest::newRow("right edge, kept: about the middle")
            << ResizeHandle::Right << QPoint(50, 0) << true << QRect(10, 10, 150, 60);
        // A height of 50 asks for a width of 125. The 25 extra columns are split about the middle,
        // and 10 - 12.5 = -2.5 is rounded down to -3.
        QTest::newRow("top edge, kept: about the middle")
            << ResizeHandle::Top << QPoint(0, -10) << true << QRect(-3, 10, 125, 50);
        // A width of 101 asks for a height of 40.4, which rounds to 40, so the frame does not move
        // vertically.
        QTest::newRow("left edge, kept, rounded")
            << ResizeHandle::Left << QPoint(-1, 0) << true << QRect(9, 20, 101, 40);
        QTest::newRow("corner, kept, to the smallest")
            << ResizeHandle::BottomRight << QPoint(-200, -200) << true << QRect(10, 20, 1, 1);
        QTest::newRow("no drag") << ResizeHandle::TopRight << QPoint(0, 0) << true << QRect(10, 20, 100, 40);
        QTest::newRow("no handle") << ResizeHandle::None << QPoint(30, 30) << false << QRect(10, 20, 100, 40);
    }
    void resizedFrame() {
        QFETCH(ResizeHandle, handle);
        QFETCH(QPoint, drag);
        QFETCH(bool, keep);
        QFETCH(QRect, frame);
        const QRect start(10, 20, 100, 40);
        // The drag starts on the handle's pixel, two pixels outside the frame. What counts is the
        // distance moved: if the pointer's position became the new edge, the row without a drag
        // would already grow the frame.
        const QPoint grabbed = HandlePixel(start, handle);
        QCOMPARE(ResizedFrame(start, handle, grabbed, grabbed + drag, keep), frame);
    }

    // Kept proportions are those of the piece as it came: a frame already
    // rounded to a size of other proportions does not pass its rounding on.
    void resizedFrameKeepsTheOriginalsProportions_data() {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QSize>("proportions");
        QTest::addColumn<ResizeHandle>("handle");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QRect>("frame");
        // 256 + 224 = 480 columns give 192 rows by the original's proportions. Taken from the
        // rounded start, the height would be 480 * 102 / 256 = 191.25, one row short.
        QTest::newRow("fitted, back to the full width")
            << QRect(0, 0, 256, 102) << QSize(480, 192) << ResizeHandle::BottomRight << QPoint(224, 0)
            << QRect(0, 0, 480, 192);
        QTest::newRow("from a tiny size, back to the fitted width")
            << QRect(10, 20, 7, 3) << QSize(480, 192) << ResizeHandle::BottomRight << QPoint(249, 0)
            << QRect(10, 20, 256, 102);
        // The free size is 7 x 40. Measured against 480 x 192 the height is the larger share, so
        // the width becomes 40 * 480 / 192 = 100. The corner at (106, 102) stays, which puts the
        // top left at (7, 63).
        QTest::newRow("the height leads, top-left")
            << QRect(100, 100, 7, 3) << QSize(480, 192) << ResizeHandle::TopLeft << QPoint(0, -37)
            << QRect(7, 63, 100, 40);
        // The height grows from 3 to 40 about the middle: 20 - 18.5 = 1.5, rounded down to 1.
        QTest::newRow("an edge, kept") << QRect(10, 20, 7, 3) << QSize(480, 192) << ResizeHandle::Right
                                       << QPoint(93, 0) << QRect(10, 1, 100, 40);
        // A default QSize is invalid and stands for no proportions. The start's 7 x 3 then
        // decides: 256 * 3 / 7 = 109.7 gives 110 rows, against 102 for the same drag with the
        // original's proportions above.
        QTest::newRow("no proportions: the start's")
            << QRect(10, 20, 7, 3) << QSize() << ResizeHandle::BottomRight << QPoint(249, 0)
            << QRect(10, 20, 256, 110);
    }
    void resizedFrameKeepsTheOriginalsProportions() {
        QFETCH(QRect, start);
        QFETCH(QSize, proportions);
        QFETCH(ResizeHandle, handle);
        QFETCH(QPoint, drag);
        QFETCH(QRect, frame);
        const QPoint grabbed = HandlePixel(start, handle);
        QCOMPARE(ResizedFrame(start, handle, grabbed, grabbed + drag, true, proportions), frame);
    }
};

// Rectangles, points and numbers are all these checks need, so a core application without a window
// system is enough.
QTEST_GUILESS_MAIN(TestResizeHandles)
#include "test_resize_handles.moc"
