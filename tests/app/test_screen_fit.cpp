// SPDX-License-Identifier: GPL-3.0-or-later

// Places and sizes from the settings file made to fit the screen: the rule
// alone, on areas of any place and size, and the screen it finds.

#include "app/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <climits>

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    // pos is the top left corner of the frame and size is the window inside the frame. On each
    // axis a window keeps its place while 64 pixels of it, or the whole of a smaller one, lie in
    // the area. Otherwise it moves just far enough to lie inside. A top edge above the area is
    // moved down however much of the window shows.
    void fitIntoArea_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1280, 1024);
        // A second screen right of the first, below a 30-pixel panel.
        const QRect second(1280, 30, 1920, 1050);
        // The margins are left, top, right and bottom, so this frame adds 8 to the width and 28 to
        // the height.
        const QMargins none, decorated(4, 24, 4, 4);
        QTest::newRow("inside: kept")
            << QPoint(118, 104) << QSize(770, 559) << none << screen << QRect(118, 104, 770, 559);
        QTest::newRow("partly over the right edge: kept")
            << QPoint(1280 - 64, 100) << QSize(770, 559) << none << screen << QRect(1216, 100, 770, 559);
        // Here 64 columns and 64 rows still show, the least that is enough: x is -770 + 64 = -706
        // and y is 1024 - 64 = 960.
        QTest::newRow("partly over the left and bottom edges: kept")
            << QPoint(-770 + 64, 1024 - 64) << QSize(770, 559) << none << screen
            << QRect(-706, 960, 770, 559);
        // One pixel fewer than 64 moves the window: x becomes 1280 - 770 = 510, while y has enough
        // and stays 100.
        QTest::newRow("too little on the right: moved inside")
            << QPoint(1280 - 63, 100) << QSize(770, 559) << none << screen << QRect(510, 100, 770, 559);
        QTest::newRow("too little at the bottom: moved inside")
            << QPoint(10, 1024 - 63) << QSize(770, 559) << none << screen << QRect(10, 465, 770, 559);
        QTest::newRow("top edge above the area: moved down only")
            << QPoint(300, -1) << QSize(770, 559) << none << screen << QRect(300, 0, 770, 559);
        QTest::newRow("small window wholly inside: kept")
            << QPoint(1280 - 40, 1024 - 30) << QSize(40, 30) << none << screen << QRect(1240, 994, 40, 30);
        // Only 39 of the 40 columns would show, and a window narrower than 64 must show whole, so
        // x goes back to 1240.
        QTest::newRow("small window one pixel out: moved")
            << QPoint(1280 - 39, 1024 - 30) << QSize(40, 30) << none << screen << QRect(1240, 994, 40, 30);
        QTest::newRow("far away") << QPoint(100000, 100000) << QSize(770, 559) << none << screen
                                  << QRect(510, 465, 770, 559);
        QTest::newRow("far away, other side")
            << QPoint(-100000, -100000) << QSize(770, 559) << none << screen << QRect(0, 0, 770, 559);
        QTest::newRow("giant size shrinks, then lies inside")
            << QPoint(118, 104) << QSize(100000, 100000) << none << screen << QRect(0, 0, 1280, 1024);
        // The width is cut from 2000 to 1280, and the cut axis also moves inside: x becomes 0
        // although 1180 columns would show at 100. The height fits, so y stays.
        QTest::newRow("one side too large")
            << QPoint(100, 100) << QSize(2000, 300) << none << screen << QRect(0, 100, 1280, 300);
        QTest::newRow("size of zero or less is one pixel")
            << QPoint(10, 10) << QSize(-5, 0) << none << screen << QRect(10, 10, 1, 1);
        // pos plus size does not fit in an int here, so the rule must not add them as ints before
        // limiting them.
        QTest::newRow("extreme values") << QPoint(INT_MAX, INT_MIN) << QSize(INT_MAX, INT_MAX) << none
                                        << screen << QRect(0, 0, 1280, 1024);
        QTest::newRow("extreme values, other side")
            << QPoint(INT_MIN, INT_MAX) << QSize(INT_MIN, INT_MIN) << none << screen << QRect(0, 1023, 1, 1);
        // The frame takes its share of the area: 1280 - 4 - 4 = 1272 and 1024 - 24 - 4 = 996.
        QTest::newRow("frame counts: size inside it shrinks")
            << QPoint(0, 0) << QSize(1280, 1024) << decorated << screen << QRect(0, 0, 1272, 996);
        // With its frame the window is 778 by 587, so the corner lands at 1280 - 778 = 502 and
        // 1024 - 587 = 437.
        QTest::newRow("frame counts: moved with it")
            << QPoint(2000, 2000) << QSize(770, 559) << decorated << screen << QRect(502, 437, 770, 559);
        QTest::newRow("second screen: inside kept")
            << QPoint(1500, 200) << QSize(770, 559) << none << second << QRect(1500, 200, 770, 559);
        QTest::newRow("second screen: under its panel")
            << QPoint(1500, 10) << QSize(770, 559) << none << second << QRect(1500, 30, 770, 559);
        QTest::newRow("second screen: left of it")
            << QPoint(100, 200) << QSize(770, 559) << none << second << QRect(1280, 200, 770, 559);
    }
    void fitIntoArea() {
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        QFETCH(QMargins, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(FitIntoArea(pos, size, frame, area), expected);
    }

    // Offscreen there is one screen: every place lands on it.
    void screenOfThePlace() {
        const QScreen* primary = QGuiApplication::primaryScreen();
        QVERIFY(primary);
        const QRect available = primary->availableGeometry();
        QVERIFY(!available.isEmpty());
        for (const QPoint pos : {QPoint(10, 10), QPoint(100000, -100000), QPoint(INT_MAX, INT_MAX)})
            QCOMPARE(AvailableAreaAt(pos, QSize(INT_MAX, INT_MAX), QMargins()), available);
    }

    // A window that was never shown has no frame yet; the fit is the rule's.
    void fitOnScreen() {
        QWidget window;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the edge
        // from which the size is taken off.
        QCOMPARE(FitOnScreen(&window, QPoint(100000, 100000), QSize(100, 50)),
                 QRect(available.right() + 1 - 100, available.bottom() + 1 - 50, 100, 50));
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
