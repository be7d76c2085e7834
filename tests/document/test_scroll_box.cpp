// SPDX-License-Identifier: GPL-3.0-or-later

// The scroll box: the view follows a dragged thumb (or not), and every scroll
// request is reported with its code after it has been handled.

#include "document/scroll_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <memory>

namespace {

// One scroll report with the bar and view copied as they stood when the handler ran. The tests
// compare these copies afterwards to tell a report made before the view moved from one made after
// it.
struct Call {
    QObject* Sender;
    int Code;
    bool Horz;
    int Value;    // the bar's value when the handler ran
    // The content's own x, which goes negative as the view scrolls: a scroll of 40 pixels to the
    // right is kept as -40, so the tests negate it.
    int ContentX; // where the view stood then
    int ContentY;
};

// Fills in the style option from the bar's public getters, because QScrollBar::initStyleOption is
// protected.
QStyleOptionSlider Option(QScrollBar* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return opt;
}

// The rectangle is in the bar's own coordinates, as Send() expects. It depends on the current
// value and range, so ask again once the bar has moved.
QRect Part(QScrollBar* bar, QStyle::SubControl part) {
    const QStyleOptionSlider opt = Option(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// Delivers the event synchronously, so its handlers have run on return. `button` is the one that
// changed and `buttons` those still held afterwards, which is why a release passes the left button
// and then none.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, QPoint p) {
    Send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
// No button changes during a move, but the left one must count as held or the scroll bar ignores
// the drag.
void Drag(QWidget* w, QPoint p) {
    Send(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
void Release(QWidget* w, QPoint p) {
    Send(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestScrollBox : public QObject {
    Q_OBJECT

    std::unique_ptr<ScrollBox> box;
    // Set anew by init() before each test function or data row. Nothing in this class deletes it;
    // it is handed to the box through setWidget().
    QWidget* content = nullptr;
    std::vector<Call> calls;

    // Comparing the whole list checks the order as well, and that no extra report came.
    QList<int> Codes() const {
        QList<int> out;
        for (const Call& c : calls)
            out << c.Code;
        return out;
    }

private slots:
    // QtTest runs this before every test function and data row, so each starts unscrolled and with
    // no calls. A failed check here skips the test it prepares.
    void init() {
        box = std::make_unique<ScrollBox>();
        content = new QWidget;
        // Larger than the 300 by 240 box both ways, so both bars have a range to scroll through.
        content->resize(2000, 1500);
        box->setWidget(content);
        box->resize(300, 240);
        calls.clear();
        box->SetOnScroll([this](QObject* sender, uint16_t code, bool horz) {
            QScrollBar* bar = horz ? box->horizontalScrollBar() : box->verticalScrollBar();
            calls.push_back({sender, code, horz, bar->value(), content->x(), content->y()});
        });
        box->show();
        // The tests click at places computed from the bars' geometry, so the window has to be up
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(box->horizontalScrollBar()->isVisible());
        QVERIFY(box->verticalScrollBar()->isVisible());
    }
    void cleanup() { box.reset(); }

    void smoothByDefault() {
        ScrollBox fresh;
        QVERIFY(fresh.SmoothScrolling());
        QVERIFY(fresh.horizontalScrollBar()->hasTracking());
        fresh.SetSmoothScrolling(false);
        QVERIFY(!fresh.verticalScrollBar()->hasTracking());
    }

    void draggingTheThumbMovesTheView_data() {
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("horz");
        QTest::newRow("smooth, horizontal") << true << true;
        QTest::newRow("smooth, vertical") << true << false;
        QTest::newRow("not smooth, horizontal") << false << true;
        QTest::newRow("not smooth, vertical") << false << false;
    }
    // With tracking on, the bar's value follows each move, and the view with it. With tracking off
    // only sliderPosition moves, and the value catches up at the release.
    void draggingTheThumbMovesTheView() {
        QFETCH(bool, smooth);
        QFETCH(bool, horz);
        box->SetSmoothScrolling(smooth);
        QScrollBar* bar = horz ? box->horizontalScrollBar() : box->verticalScrollBar();
        auto viewPos = [&] { return horz ? -content->x() : -content->y(); };
        // Taken once, before the press; the moves are offsets of 10, 20 and 30 pixels from it, not
        // from the thumb's new place.
        const QPoint start = Part(bar, QStyle::SC_ScrollBarSlider).center();
        const QPoint step = horz ? QPoint(10, 0) : QPoint(0, 10);
        Press(bar, start);
        QList<int> viewAfterMove;
        for (int i = 1; i <= 3; ++i) {
            Drag(bar, start + i * step);
            if (smooth)
                QCOMPARE(viewPos(), bar->value());
            else
                QCOMPARE(viewPos(), 0);
            viewAfterMove << viewPos();
        }
        // Shows that the drag really took hold. With smooth off the view stays at 0, so the checks
        // in the loop would also pass if the thumb had never moved.
        QVERIFY(bar->sliderPosition() > 0);
        Release(bar, start + 3 * step);
        QVERIFY(viewPos() > 0);
        QCOMPARE(viewPos(), bar->value());
        QCOMPARE(bar->value(), bar->sliderPosition());

        // Three tracking moves, the final position, the end of the scroll.
        QCOMPARE(Codes(),
                 (QList<int>{scThumbTrack, scThumbTrack, scThumbTrack, scThumbPosition, scEndScroll}));
        for (const Call& c : calls) {
            QCOMPARE(c.Sender, box.get());
            QCOMPARE(c.Horz, horz);
        }
        // Tracking is reported before the view follows the thumb; the final
        // position after the view has moved.
        for (int i = 0; i < 3; ++i) {
            // If the moves leave the view at 60, 120 and 180, the three reports must hold 0, 60
            // and 120. With smooth off all three hold 0.
            const Call& c = calls[size_t(i)];
            QCOMPARE(horz ? -c.ContentX : -c.ContentY, i == 0 ? 0 : viewAfterMove[i - 1]);
        }
        // The positions have to differ, or a report made after the move would look the same as one
        // made before it.
        if (smooth) QVERIFY(viewAfterMove[0] > 0 && viewAfterMove[1] > viewAfterMove[0]);
        // Most telling with smooth off, where the view leaves 0 only at the release.
        QCOMPARE(horz ? -calls[3].ContentX : -calls[3].ContentY, viewPos());
    }

    void clicksReportAfterTheViewMoved_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("horz");
        QTest::addColumn<int>("code");
        QTest::newRow("line down") << int(QStyle::SC_ScrollBarAddLine) << false << int(scLineDown);
        // Both bars share the same codes: right is reported as scLineDown too, and only the horz
        // flag tells the axis.
        QTest::newRow("line right") << int(QStyle::SC_ScrollBarAddLine) << true << int(scLineDown);
        QTest::newRow("page down") << int(QStyle::SC_ScrollBarAddPage) << false << int(scPageDown);
        QTest::newRow("page right") << int(QStyle::SC_ScrollBarAddPage) << true << int(scPageDown);
    }
    // The release follows at once, before the bar's auto-repeat can add a second step, so one
    // click gives one scroll code and one scEndScroll.
    void clicksReportAfterTheViewMoved() {
        QFETCH(int, part);
        QFETCH(bool, horz);
        QFETCH(int, code);
        QScrollBar* bar = horz ? box->horizontalScrollBar() : box->verticalScrollBar();
        const QRect r = Part(bar, QStyle::SubControl(part));
        // A style may leave out the arrow buttons; the click would then miss the part under test.
        QVERIFY(!r.isEmpty());
        Press(bar, r.center());
        Release(bar, r.center());
        QCOMPARE(Codes(), (QList<int>{code, scEndScroll}));
        QVERIFY(calls[0].Value > 0);
        QCOMPARE(horz ? -calls[0].ContentX : -calls[0].ContentY, calls[0].Value);
        QCOMPARE(calls[0].Horz, horz);
    }

    void backwardsClicks() {
        QScrollBar* bar = box->verticalScrollBar();
        bar->setValue(bar->maximum()); // not a scroll message: nothing reported
        QVERIFY(calls.empty());
        // Starting from the maximum leaves room to go back. The page area is looked up only after
        // the line click, because that click moves the thumb.
        QRect r = Part(bar, QStyle::SC_ScrollBarSubLine);
        Press(bar, r.center());
        Release(bar, r.center());
        r = Part(bar, QStyle::SC_ScrollBarSubPage);
        Press(bar, r.center());
        Release(bar, r.center());
        QCOMPARE(Codes(), (QList<int>{scLineUp, scEndScroll, scPageUp, scEndScroll}));
        // Reports 0 and 2 are the two scrolls; 1 and 3 are their scEndScroll.
        QVERIFY(calls[2].Value < calls[0].Value);
        QVERIFY(calls[0].Value < bar->maximum());
    }

    void keysOfTheBox_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("horz");
        QTest::addColumn<int>("code");
        QTest::newRow("down") << int(Qt::Key_Down) << false << int(scLineDown);
        QTest::newRow("page down") << int(Qt::Key_PageDown) << false << int(scPageDown);
        QTest::newRow("right") << int(Qt::Key_Right) << true << int(scLineDown);
    }
    void keysOfTheBox() {
        QFETCH(int, key);
        QFETCH(bool, horz);
        QFETCH(int, code);
        QTest::keyClick(box.get(), Qt::Key(key));
        // Exactly one report: unlike a mouse click, a key is not followed by scEndScroll.
        QCOMPARE(Codes(), QList<int>{code});
        QCOMPARE(calls[0].Horz, horz);
        QVERIFY(calls[0].Value > 0); // reported after the move
    }

    void topAndBottom() {
        QScrollBar* bar = box->verticalScrollBar();
        // Sent to the bar itself, since QAbstractSlider turns End and Home into jumps to the
        // maximum and minimum. End goes first so that Home has a way to travel.
        QTest::keyClick(bar, Qt::Key_End);
        QTest::keyClick(bar, Qt::Key_Home);
        QCOMPARE(Codes(), (QList<int>{scBottom, scTop}));
        QCOMPARE(calls[0].Value, bar->maximum());
        QCOMPARE(calls[1].Value, 0);
    }

    void wheelCountsAsLines() {
        const QPoint at = box->viewport()->rect().center();
        // An angle delta of -120 is one wheel notch towards the user. However many lines the notch
        // scrolls, one scLineDown is expected.
        QWheelEvent down(QPointF(at), QPointF(box->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &down);
        QCOMPARE(Codes(), QList<int>{scLineDown});
        QVERIFY(calls[0].Value > 0);
        QCOMPARE(calls[0].Horz, false);
    }

    void noHandlerIsFine() {
        // Replaces the handler set by init(); the click must still scroll the bar.
        box->SetOnScroll(nullptr);
        QScrollBar* bar = box->horizontalScrollBar();
        const QRect r = Part(bar, QStyle::SC_ScrollBarAddLine);
        Press(bar, r.center());
        Release(bar, r.center());
        QVERIFY(bar->value() > 0);
    }

    void mouseBesideTheContent() {
        // At 100 by 80 the content leaves the points used below on the bare viewport.
        content->resize(100, 80); // the box is larger than what it holds
        QCoreApplication::processEvents();
        std::vector<std::pair<QObject*, QPoint>> downs, moves, ups;
        box->SetOnMouseDown([&](QObject* s, QMouseEvent* e) {
            downs.push_back({s, e->position().toPoint()});
        });
        box->SetOnMouseMove([&](QObject* s, QMouseEvent* e) {
            moves.push_back({s, e->position().toPoint()});
        });
        box->SetOnMouseUp([&](QObject* s, QMouseEvent* e) { ups.push_back({s, e->position().toPoint()}); });
        QWidget* viewport = box->viewport();
        // A move with no button held must be reported too. Each event has its own point, so a
        // mixed-up position would show.
        Send(viewport, QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::NoButton);
        Press(viewport, QPoint(210, 160));
        Release(viewport, QPoint(220, 170));
        QCOMPARE(moves.size(), size_t(1));
        QCOMPARE(downs.size(), size_t(1));
        QCOMPARE(ups.size(), size_t(1));
        // The event went to the viewport, yet the box is named as sender, and the position arrives
        // unchanged in viewport coordinates.
        QCOMPARE(downs[0].first, box.get());
        QCOMPARE(downs[0].second, QPoint(210, 160));
        QCOMPARE(moves[0].second, QPoint(200, 150));
        QCOMPARE(ups[0].second, QPoint(220, 170));
    }
};

// Creates the QApplication that widgets need. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestScrollBox)
#include "test_scroll_box.moc"
