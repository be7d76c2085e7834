// SPDX-License-Identifier: GPL-3.0-or-later

// The drawing tools of the document window: mouse dispatch, pen and colour
// pick, lines and shapes, flood fill, undo and clear. The mouse behaviour is
// driven through the real paint box and scroll box.

#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/model/tools/tool_registry.h"
#include "document/scroll_box.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"
#include "tools/draw_ops.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>

namespace {

using BmpFixture::Picture;
using DocumentFixture::Differences;
using DocumentFixture::MaskByte;
using DocumentFixture::Masked;
using DocumentFixture::MouseMove;
using DocumentFixture::MousePress;
using DocumentFixture::MouseRelease;

// Looks up the mask of orientation 0, so the answer holds for an unrotated car alone. Grey and
// white pixels both count as protected, since the test is against MaskFree and not for a
// particular colour.
bool IsProtected(int x, int y) {
    return MaskByte(0, x, y) != MaskFree;
}

// The first protected pixel of orientation 0 of the given mask value, scanning
// rows from the top, away from the reference column.
QPoint FirstProtected(uint8_t value) {
    // Starting at x = 2 also leaves room for maskAfterEveryEdit, which begins its drags two pixels
    // to the left of the pixel found here: the smallest result, 2, gives 0 and stays inside the
    // picture.
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 2; x < CarWidth; ++x)
            if (MaskByte(0, x, y) == value) return {x, y};
    // No pixel carries the value. maskAfterEveryEdit tells this from a find by testing for x >= 0
    // before it uses the point.
    return {-1, -1};
}

// A home-orientation car: background corners, stripes of colour, and
// protected pixels that do not show their fixed colours yet (opening applies
// no mask).
QImage HomeCar() {
    QImage p = Picture(CarWidth, CarHeight, 0);
    // Stripes ten rows high, taken from the last digits of the row: y = 45 gives 45 % 20 = 5 and
    // index 40, y = 50 gives 10 and index 60. Tests depend on these values, so moving the stripes
    // means checking the points they use.
    for (int y = 40; y < 140; ++y)
        for (int x = 20; x < 240; ++x)
            p.scanLine(y)[x] = uint8_t(y % 20 < 10 ? 40 : 60);
    // The loops stop one pixel short of each edge, so the corners keep the background that marks
    // the picture as a car. Index 99 on a third of the protected pixels makes a forced mask
    // visible: a picture with 99 in those places has not been masked, and Undo must bring them
    // back.
    for (int y = 1; y < CarHeight - 1; ++y)
        for (int x = 1; x < CarWidth - 1; ++x)
            if (IsProtected(x, y) && (x + y) % 3 == 0) p.scanLine(y)[x] = 99;
    p.scanLine(CarHeight - 1)[CarWidth - 1] = 7; // the corner the car test does not examine
    return p;
}

// Qt returns null when no override cursor is set, and that case is reported as the arrow. An arrow
// that was really pushed would look the same, so tests that need an empty cursor stack ask
// overrideCursor() itself.
Qt::CursorShape ScreenCursorShape() {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

// Each test function, and each of its data rows, runs between init and cleanup with a fresh host
// and directory. A test opens a picture, sets the tool in the host's shared state, sends mouse
// input and then compares two images: Document().Store().Image, the stored picture that edits
// change, and Document().Picture(), the shown one, which also carries the preview of a running
// drag.
class TestDocumentWindowTools : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    // Replaced by init, which removes the directory of the test before. The host that had it as
    // WorkDir is gone by then, because cleanup destroys the host first.
    std::unique_ptr<QTemporaryDir> dir;

    // The name matters when a test has two windows open: pressActivatesTheWindow and
    // previewLeavesNoTrace give each picture its own file, as the default would name the same one
    // twice.
    DocumentWindow* Open(const QImage& picture, const QString& name = QStringLiteral("car.bmp")) {
        return DocumentFixture::OpenPicture(*host, dir->filePath(name), picture);
    }
    // Writes the shared state directly, without going through a command or a button. It has to
    // come before the press that should use the tool; it can come before a window is open, as in
    // previewLeavesNoTrace.
    void Tool(ToolKind tool) { host->State().CurrentTool = tool; }

    // On the paint box, in its own (zoomed) coordinates.
    static void Press(DocumentWindow* f, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                      Qt::KeyboardModifiers m = Qt::NoModifier) {
        MousePress(f->PaintBox(), p, b, m);
    }
    static void Move(DocumentWindow* f, QPoint p) { MouseMove(f->PaintBox(), p); }
    static void Release(DocumentWindow* f, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        MouseRelease(f->PaintBox(), p, b);
    }
    // An empty list of moves makes a plain click. All points are in the paint box's zoomed
    // coordinates, so a test at a factor above 1 has to scale them itself.
    static void Drag(DocumentWindow* f, QPoint from, const QList<QPoint>& moves, QPoint release,
                     Qt::MouseButton b = Qt::LeftButton) {
        Press(f, from, b);
        for (QPoint p : moves)
            Move(f, p);
        Release(f, release, b);
    }
    QString PanelPos() const { return host->PanelPos()->text(); }
    QString PanelRect() const { return host->PanelRect()->text(); }

    // Gives the scroll box a client area of exactly `size`.
    static void SetScrollBoxClient(DocumentWindow* f, QSize size) {
        // Grows or shrinks the window by what the viewport lacks: a viewport of 280 x 190 that
        // should be 300 x 200 makes the window 20 wider and 10 higher. The new layout can show or
        // hide scroll bars and so change the viewport again, which is why this repeats. After six
        // rounds it gives up silently, so the caller must compare the size itself.
        for (int i = 0; i < 6 && f->ScrollView()->viewport()->size() != size; ++i) {
            f->resize(f->size() + size - f->ScrollView()->viewport()->size());
            // The layout reacts to the resize through events; without this the next round would
            // measure the old viewport and add the same difference again.
            QCoreApplication::processEvents();
        }
    }

private slots:
    void init() {
        ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        host = std::make_unique<FakeHost>();
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        // The three indices differ so that a test can tell from a pixel or a pick which colour was
        // used. The tests repeat them as plain numbers (5 for the left button, 70 for the right, 0
        // for transparent), so a change here has to be made there too.
        host->State().ForeIndex = 5;
        host->State().BackIndex = 70;
        host->State().TransparentIndex = 0;
        host->resize(1200, 900);
        host->show();
        // screenFollowsEveryEdit reads pixels back from the screen, which needs a window that is
        // really shown. When a check in init fails, Qt Test does not run the test function.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        host.reset();
        // Objects released with deleteLater wait for an event loop that does not run between
        // tests. Delivering their deletion here keeps them from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The override cursor belongs to the application and not to the host, so one left behind
        // would outlive the host and upset the next test. It is checked last, after the windows
        // have had their chance to restore it.
        QVERIFY2(!QApplication::overrideCursor(), "a screen cursor was left set");
    }

    // Mouse input ------------------------------------------------------------

    void mapAtFactor4() {
        DocumentWindow* form = Open(HomeCar());
        // This command gives a factor of 4, whatever its name says, so the paint box point (7,9)
        // becomes 7 / 4 = 1 and 9 / 4 = 2.
        host->Trigger(CommandId::Zoom300);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
        Move(form, {7, 9});
        QCOMPARE(PanelPos(), QStringLiteral("(1,2)"));
        Tool(ToolKind::Line);
        Press(form, {7, 9});
        QCOMPARE(form->Gesture().PressPoint(), QPoint(1, 2));
        // Beyond the left edge, still the paint box's move: -3 div 4 is 0.
        Move(form, {-3, 5});
        QCOMPARE(PanelPos(), QStringLiteral("(0,1)"));
        QCOMPARE(form->Gesture().LastPoint(), QPoint(0, 1));
        // Division truncates toward zero: -9 / 4 is -2, where rounding down would give -3. The
        // point is kept although it is negative, so a figure can reach past the left edge.
        Move(form, {-9, 5});
        QCOMPARE(form->Gesture().LastPoint(), QPoint(-2, 1));
        Release(form, {-9, 5});
    }

    void limitAgainstTheScrollBox_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("last");
        // The limit is the client size of the scroll box, 300 x 200, applied after the division by
        // the factor. At factor 0 nothing is divided and (350,260) is cut to (300,200). At factor
        // 2 the point is first halved to (175,130), which lies inside the limit and stays,
        // although 350 is beyond the 300 pixels of the box.
        QTest::newRow("factor 0") << 0 << QPoint(350, 260) << QPoint(300, 200);
        QTest::newRow("factor 2") << 1 << QPoint(350, 260) << QPoint(175, 130);
        QTest::newRow("factor 0, no lower limit") << 0 << QPoint(-40, -7) << QPoint(-40, -7);
    }
    void limitAgainstTheScrollBox() {
        QFETCH(int, item);
        QFETCH(QPoint, to);
        QFETCH(QPoint, last);
        DocumentWindow* form = Open(Picture(240, 180, 0), "wide.bmp");
        // The item column indexes this array: 0 selects Zoom100, which leaves a factor of 0, and 1
        // selects Zoom200 with a factor of 2.
        QAction* items[] = {host->Action(CommandId::Zoom100), host->Action(CommandId::Zoom200)};
        items[item]->trigger();
        SetScrollBoxClient(form, QSize(300, 200));
        // SetScrollBoxClient may stop before it reaches the size. The expected points are worked
        // out from exactly 300 x 200, so the row would mean nothing with another client area.
        QCOMPARE(form->ScrollView()->viewport()->size(), QSize(300, 200));
        // With both bars at zero the scroll offset plays no part in the limit.
        form->ScrollView()->horizontalScrollBar()->setValue(0);
        form->ScrollView()->verticalScrollBar()->setValue(0);
        Tool(ToolKind::Line);
        Press(form, {10, 10});
        Move(form, to);
        QCOMPARE(form->Gesture().LastPoint(), last);
        Release(form, to);
    }

    void positionPanel() {
        DocumentWindow* form = Open(HomeCar());
        form->resize(form->size() + QSize(80, 60)); // room beside the image
        QCoreApplication::processEvents();
        Move(form, {12, 34});
        QCOMPARE(PanelPos(), QStringLiteral("(12,34)"));
        // Beside the image the scroll box reports: no position.
        QWidget* viewport = form->ScrollView()->viewport();
        MouseMove(viewport, QPoint(CarWidth + 30, 20));
        QCOMPARE(PanelPos(), QString());
        // Puts a position back into the panel, so that the empty text checked next proves that the
        // button bar cleared it and is not left over from the viewport. The move before the main
        // window check serves the same end.
        Move(form, {1, 2});
        QCOMPARE(PanelPos(), QStringLiteral("(1,2)"));
        // Over the button bar and over the main window (forwarded).
        QWidget* bar = host->Commands().ButtonBar();
        const QPoint besideItsButtons(bar->width() - 10, bar->height() / 2);
        // A child at this point would be the widget the pointer is really over, and the check
        // would no longer be about the bar itself.
        QVERIFY(!bar->childAt(besideItsButtons));
        MouseMove(bar, besideItsButtons);
        QCOMPARE(PanelPos(), QString());
        Move(form, {1, 2});
        // Calls the handler with the host as the sender, which is the form in which the main
        // window's moves reach the document. The point lies far from the image but is not what
        // counts here: the sender decides that there is no position.
        form->MouseMoved(host.get(), Qt::NoModifier, QPoint(500, 500));
        QCOMPARE(PanelPos(), QString());
        // A move without a gesture leaves the picture alone.
        QVERIFY(!form->Gesture().Tracking());
        QVERIFY(!form->Document().Modified());
    }

    void pressBesideTheImage_data() {
        QTest::addColumn<int>("tool");
        // A count of -1 stands for a history without a snapshot, 1 for the first one taken. Pick
        // and fill stop before they take any when the press is beside the image.
        QTest::addColumn<int>("undoCount");
        QTest::newRow("pen") << int(ToolKind::Pen) << 1;
        QTest::newRow("pick") << int(ToolKind::PickColor) << -1;
        QTest::newRow("fill") << int(ToolKind::Floodfill) << -1;
    }
    void pressBesideTheImage() {
        QFETCH(int, tool);
        QFETCH(int, undoCount);
        DocumentWindow* form = Open(HomeCar());
        form->resize(form->size() + QSize(80, 60));
        QCoreApplication::processEvents();
        const QImage before = form->Document().Store().Image.copy();
        Tool(ToolKind(tool));
        // Fills the position panel first; otherwise the empty text expected after the press would
        // prove nothing.
        Move(form, {5, 5});
        QWidget* viewport = form->ScrollView()->viewport();
        MousePress(viewport, QPoint(CarWidth + 30, 20));
        MouseRelease(viewport, QPoint(CarWidth + 30, 20));
        QCOMPARE(PanelPos(), QString());
        QVERIFY(!form->Gesture().Tracking());
        // The pen still takes its snapshot; the marks are clipped away.
        QCOMPARE(form->Document().UndoCount(), int16_t(undoCount));
        QCOMPARE(host->State().ForeIndex, uint8_t(5));
        QVERIFY(host->Picks.isEmpty());
        // The pen paints nothing visible here, yet its edit still forces the mask, so the
        // protected pixels change from index 99 to their fixed colours. The other two tools leave
        // the picture exactly as it was opened.
        COMPARE_PICTURES(form->Document().Store().Image, (undoCount > 0 ? Masked(before) : before));
    }

    // A stroke pressed beside the image goes on in the scroll box's
    // coordinates, once per move.
    void strokeFromBesideTheImage() {
        DocumentWindow* form = Open(HomeCar());
        form->resize(form->size() + QSize(80, 60));
        QCoreApplication::processEvents();
        const QImage opened = form->Document().Store().Image.copy();
        Tool(ToolKind::Pen);
        QWidget* viewport = form->ScrollView()->viewport();
        MousePress(viewport, QPoint(CarWidth + 30, 20));
        MouseMove(viewport, QPoint(100, 100));
        MouseRelease(viewport, QPoint(100, 100));
        // The stroke is joined: the pen's line from the press beside the image to the move.
        QImage expected = opened.copy();
        // The reference repeats the stroke with the drawing functions: first the line from outside
        // the picture, then the dot at its end, and the mask last, because protected pixels must
        // win over the pen. Pen size 1 and index 5 are the values a new window and init provide.
        tools::DrawLine(expected, CarWidth + 30, 20, 100, 100, 1, 5);
        tools::PenDot(expected, 100, 100, 1, 5);
        expected = Masked(expected);
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    void trackingByTool_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("tracking");
        QTest::newRow("no tool") << int(ToolKind::None) << int(Qt::LeftButton) << false;
        // The selection tool starts a gesture with the left button and ignores the right one,
        // while the line tool tracks with the middle button too. The test then checks that the
        // release ends the gesture, whether or not one had begun.
        QTest::newRow("selection, right") << int(ToolKind::Selection) << int(Qt::RightButton) << false;
        QTest::newRow("selection, left") << int(ToolKind::Selection) << int(Qt::LeftButton) << true;
        QTest::newRow("line, middle") << int(ToolKind::Line) << int(Qt::MiddleButton) << true;
        QTest::newRow("pick, right") << int(ToolKind::PickColor) << int(Qt::RightButton) << true;
    }
    void trackingByTool() {
        QFETCH(int, tool);
        QFETCH(int, button);
        QFETCH(bool, tracking);
        DocumentWindow* form = Open(HomeCar());
        const QImage before = form->Document().Picture().copy();
        Tool(ToolKind(tool));
        Press(form, {30, 30}, Qt::MouseButton(button));
        QCOMPARE(form->Gesture().Tracking(), tracking);
        Move(form, {40, 35});
        Release(form, {40, 35}, Qt::MouseButton(button));
        QVERIFY(!form->Gesture().Tracking());
        // The line row is left out of this comparison because it does draw. For the others a
        // complete press, move and release must leave the shown picture untouched, even when the
        // selection was tracking.
        if (ToolKind(tool) == ToolKind::None || ToolKind(tool) == ToolKind::Selection ||
            ToolKind(tool) == ToolKind::PickColor) {
            COMPARE_PICTURES(form->Document().Picture(), before);
            QVERIFY(!form->Document().Modified());
        }
    }

    void penSizeSpinButton() {
        DocumentWindow* form = Open(HomeCar());
        const QList<QToolButton*> arrows = host->Commands().PenSizeSpin()->findChildren<QToolButton*>();
        QCOMPARE(arrows.size(), 2);
        // Tells the buttons apart by their arrows, so the test does not depend on the order in
        // which findChildren returns them.
        QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
        QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QStringLiteral("1"));
        up->click();
        QCOMPARE(form->Gesture().PenSize(), int16_t(2));
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QStringLiteral("2"));
        // Clicks past both ends of the range. From 2, twelve steps up would reach 14 but the size
        // stops at 10; from 10, twelve steps down would reach -2 but it stops at 1. The display
        // must follow the limited value.
        for (int i = 0; i < 12; ++i)
            up->click();
        QCOMPARE(form->Gesture().PenSize(), int16_t(10));
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QStringLiteral("10"));
        for (int i = 0; i < 12; ++i)
            down->click();
        QCOMPARE(form->Gesture().PenSize(), int16_t(1));
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QStringLiteral("1"));
    }

    // The middle button draws with the colour of the press before it (or of
    // Clear); a new window starts with index 0.
    void middleButtonColour_data() {
        QTest::addColumn<int>("before"); // 0: none, else the button of an earlier press
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("expected");
        QTest::newRow("new window") << 0 << false << 0;
        QTest::newRow("after left") << int(Qt::LeftButton) << false << 5;
        QTest::newRow("after right") << int(Qt::RightButton) << false << 70;
        // Follows the draw colour through three steps: the right press sets 70, Clear sets the
        // foreground 5, and Undo restores the picture but not the colour. The middle button
        // therefore draws with 5.
        QTest::newRow("after right, then Clear and Undo") << int(Qt::RightButton) << true << 5;
    }
    void middleButtonColour() {
        QFETCH(int, before);
        QFETCH(bool, clear);
        QFETCH(int, expected);
        DocumentWindow* form = Open(HomeCar());
        Tool(ToolKind::Pen);
        const QPoint target(120, 45);
        // The target must be free, or the mask would overwrite the mark. It must also start with
        // an index that no row expects: row 45 lies in a stripe of 40, and the expected results
        // are 0, 5 and 70.
        QVERIFY(!IsProtected(target.x(), target.y()));
        QCOMPARE(form->Document().Picture().pixelIndex(target), 40);
        // The earlier press is made elsewhere, at (100,50), so its own mark cannot be mistaken for
        // the result at the target.
        if (before) Drag(form, {100, 50}, {}, {100, 50}, Qt::MouseButton(before));
        if (clear) {
            host->Trigger(CommandId::Clear);
            host->Trigger(CommandId::Undo); // the picture back, DrawColor stays
        }
        Drag(form, target, {}, target, Qt::MiddleButton);
        QCOMPARE(form->Document().Store().Image.pixelIndex(target), expected);
    }

    // Screen cursor: the cross on the moves of a shape drag, the default after
    // it; commits leave the stack as they found it.
    void screenCursor() {
        DocumentWindow* form = Open(HomeCar());
        Tool(ToolKind::HollowEllipse);
        Press(form, {10, 10});
        // A press alone does not change the cursor; the cross comes with the first move.
        QVERIFY(!QApplication::overrideCursor());
        Move(form, {30, 20});
        QCOMPARE(ScreenCursorShape(), FakeHost::CursorShape(crCross));
        // The second move must not push a second cross. If it did, the release would take one off
        // the stack and leave the other, and the next check for an empty stack would fail.
        Move(form, {40, 30});
        QCOMPARE(ScreenCursorShape(), FakeHost::CursorShape(crCross));
        Release(form, {40, 30});
        QVERIFY(!QApplication::overrideCursor());

        // The main window's hourglass around Clear stays until it restores it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Clear runs inside somebody else's hourglass. It has to leave the stack at the same
        // depth: one cursor too few would show here as an arrow, one too many would remain after
        // the single restore below.
        host->Trigger(CommandId::Clear);
        QCOMPARE(ScreenCursorShape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(!QApplication::overrideCursor());
        Tool(ToolKind::Floodfill);
        Drag(form, {60, 60}, {}, {60, 60});
        QVERIFY(!QApplication::overrideCursor());
    }

    void pressActivatesTheWindow() {
        DocumentWindow* first = Open(HomeCar(), "first.bmp");
        DocumentWindow* second = Open(HomeCar(), "second.bmp");
        QCOMPARE(host->ActiveDocument(), second);
        Tool(ToolKind::Pen);
        // Calls the handlers directly, so Qt's own activation of a clicked MDI child plays no part
        // and the window has to activate itself. The same press must also draw: (50,50) lies in a
        // stripe of 60 and ends up as 5.
        first->MousePressed(first->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        first->MouseReleased(first->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(host->ActiveDocument(), first);
        QCOMPARE(first->Document().Store().Image.pixelIndex(50, 50), 5);
    }

    // Pen --------------------------------------------------------------------

    void penMark() {
        DocumentWindow* form = Open(HomeCar());
        const QImage opened = form->Document().Store().Image.copy();
        Tool(ToolKind::Pen);
        Drag(form, {10, 10}, {}, {10, 10});
        // Exactly one pixel, and the mask forced on the first edit.
        QImage expected = Masked(opened);
        // Set after masking, so the expected picture is right only while (10,10) is a free pixel;
        // on a protected one the mask would win over the pen.
        expected.scanLine(10)[10] = 5;
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        COMPARE_PICTURES(form->Document().Picture(), expected);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
        QVERIFY(form->Document().UndoAvailable());
        QVERIFY(host->Action(CommandId::Undo)->isEnabled());
        QVERIFY(host->UndoButton()->isEnabled());
        host->Trigger(CommandId::Undo);
        // Undo returns the picture as it was opened, unforced protected pixels included. The
        // document nevertheless stays modified, although it is equal to the opened picture again.
        COMPARE_PICTURES(form->Document().Store().Image, opened);
        QVERIFY(!host->Action(CommandId::Undo)->isEnabled());
        QVERIFY(!host->UndoButton()->isEnabled());
        QVERIFY(form->Document().Modified());
    }

    void penStrokeIsOneUndoStep() {
        DocumentWindow* form = Open(HomeCar());
        const QImage opened = form->Document().Store().Image.copy();
        Tool(ToolKind::Pen);
        // Changed while the window is already open. The document keeps its own copy of the
        // colours, so the new index has to be handed over by the activation below before the
        // stroke can use it.
        host->State().ForeIndex = 9;
        form->SetActive(true); // takes the main window's colours
        // The stroke leaves the car on purpose: 262 and 270 lie beyond its 256 columns. Points
        // outside are clipped, and the whole drag still counts as one undo step.
        Drag(form, {30, 40}, {{34, 40}, {38, 42}, {250, 60}, {262, 60}}, {270, 65});
        const QImage& image = form->Document().Store().Image;
        for (QPoint p : {QPoint(30, 40), QPoint(34, 40), QPoint(38, 42), QPoint(250, 60)}) {
            QVERIFY(!IsProtected(p.x(), p.y()));
            QCOMPARE(image.pixelIndex(p), 9);
        }
        // The marks are joined by the pen's line.
        QVERIFY(!IsProtected(32, 40));
        // Between the marks at x = 30 and x = 34 no mouse event ever fell on 32, so its colour can
        // come only from the joining line.
        QCOMPARE(image.pixelIndex(32, 40), 9);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QCOMPARE(form->Document().UndoName(), QStringLiteral("Pen"));
        host->Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Store().Image, opened);
    }

    void wideMarkIsARoundBlob() {
        DocumentWindow* form = Open(Picture(40, 40, 0), "free.bmp");
        Tool(ToolKind::Pen);
        // Four steps up from the initial size of 1 make 5.
        for (int i = 0; i < 4; ++i)
            host->Trigger(CommandId::PenSizeUp); // 5
        Drag(form, {20, 20}, {}, {20, 20});
        const QImage& image = form->Document().Store().Image;
        int painted = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.pixelIndex(x, y) == 5) {
                    ++painted;
                    // A mark of size 5 reaches two pixels from its centre on each side, so columns
                    // and rows 18 to 22 may be painted and nothing else.
                    QVERIFY(std::abs(x - 20) <= 2 && std::abs(y - 20) <= 2);
                }
        for (QPoint p : {QPoint(18, 20), QPoint(22, 20), QPoint(20, 18), QPoint(20, 22), QPoint(20, 20)})
            QCOMPARE(image.pixelIndex(p), 5);
        // The full box has 5 x 5 = 25 pixels, so fewer than 25 means that corners are missing.
        // More than 9 rules out a mark no larger than a 3 x 3 block or a bare cross, which has 9
        // pixels.
        QVERIFY(painted > 9 && painted < 25); // round, not square
    }

    // Colour pick ------------------------------------------------------------

    void pickColour_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("stored"); // the index in the display bitmap
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("index");
        QTest::newRow("left") << int(Qt::LeftButton) << false << 40 << int(PickedColor::Fore) << 40;
        QTest::newRow("shift+left") << int(Qt::LeftButton) << true << 40 << int(PickedColor::Transparent)
                                    << 40;
        QTest::newRow("right") << int(Qt::RightButton) << false << 40 << int(PickedColor::Back) << 40;
        // Shift changes the meaning of the left button alone; with the right button the background
        // is still picked.
        QTest::newRow("shift+right") << int(Qt::RightButton) << true << 40 << int(PickedColor::Back) << 40;
        // Entries 200 and 255 show the same colour as entry 0, and the pick reports 0 for them, so
        // the stored colour index is not simply the index of the pixel.
        QTest::newRow("entry 200 is entry 0")
            << int(Qt::LeftButton) << false << 200 << int(PickedColor::Fore) << 0;
        QTest::newRow("entry 255 is entry 0")
            << int(Qt::RightButton) << false << 255 << int(PickedColor::Back) << 0;
        // A which of -1 marks a row without a pick: the three indices must keep the values from
        // init and the host must receive nothing.
        QTest::newRow("middle") << int(Qt::MiddleButton) << false << 40 << -1 << 0;
    }
    void pickColour() {
        QFETCH(int, button);
        QFETCH(bool, shift);
        QFETCH(int, stored);
        QFETCH(int, which);
        QFETCH(int, index);
        DocumentWindow* form = Open(HomeCar());
        // Written to the shown picture because the store does not keep indices such as 200 and
        // 255; there the rows for them could not be tested.
        form->Document().DrawOnShownPicture([&](QImage& shown) { shown.setPixel(50, 50, uint(stored)); });
        const QImage before = form->Document().Picture().copy();
        const int wells = host->WellInvalidations;
        Tool(ToolKind::PickColor);
        Press(form, {50, 50}, Qt::MouseButton(button), shift ? Qt::ShiftModifier : Qt::NoModifier);
        Release(form, {50, 50}, Qt::MouseButton(button));
        const SharedState& s = host->State();
        // An index the row does not pick is expected to keep its value from init. Checking all
        // three shows that a pick changes one and leaves the other two, in the shared state and in
        // the document alike.
        const uint8_t fore = which == int(PickedColor::Fore) ? uint8_t(index) : 5;
        const uint8_t back = which == int(PickedColor::Back) ? uint8_t(index) : 70;
        const uint8_t transparent = which == int(PickedColor::Transparent) ? uint8_t(index) : 0;
        QCOMPARE(s.ForeIndex, fore);
        QCOMPARE(form->Document().ForeIndex(), fore);
        QCOMPARE(s.BackIndex, back);
        QCOMPARE(form->Document().BackIndex(), back);
        QCOMPARE(s.TransparentIndex, transparent);
        QCOMPARE(form->Document().TransparentIndex(), transparent);
        if (which < 0)
            QVERIFY(host->Picks.isEmpty());
        else
            QCOMPARE(host->Picks, (QList<FakeHost::Pick>{{PickedColor(which), uint8_t(index)}}));
        // The wells show the new fore- or background colour.
        QCOMPARE(host->WellInvalidations > wells,
                 which == int(PickedColor::Fore) || which == int(PickedColor::Back));
        // No pixel, no snapshot, not modified.
        COMPARE_PICTURES(form->Document().Picture(), before);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(!form->Document().Modified());
    }

    // Lines, rectangles, ellipses ------------------------------------------------

    void figureRules_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QString>("panelRect");
        // The pixels that take the drawing colour; empty: the reference
        // ellipse of the two corners.
        QTest::addColumn<QList<QPoint>>("painted");

        QList<QPoint> outline;
        // The outline of a drag from (10,10) to (20,15), with the right and bottom edges left out:
        // columns 10 to 19 and rows 10 to 14. The first loop sets the top and bottom rows, the
        // second the sides between them without repeating the corners.
        for (int x = 10; x < 20; ++x)
            outline << QPoint(x, 10) << QPoint(x, 14);
        for (int y = 11; y < 14; ++y)
            outline << QPoint(10, y) << QPoint(19, y);
        // The panel runs one move behind. After the moves to (15,12) and (20,15) it names (15,12)
        // as the end, and after a single move it names the press point twice, as the next rows
        // show.
        QTest::newRow("hollow rectangle")
            << int(ToolKind::HollowRect) << int(Qt::LeftButton) << QPoint(10, 10)
            << QList<QPoint>{{15, 12}, {20, 15}} << QPoint(20, 15) << "(10,10) - (15,12)" << outline;
        QTest::newRow("hollow rectangle reversed")
            << int(ToolKind::HollowRect) << int(Qt::LeftButton) << QPoint(20, 15) << QList<QPoint>{{10, 10}}
            << QPoint(10, 10) << "(20,15) - (20,15)" << outline;
        // The release point (33,27) has no influence on the figure, so the outline is the same as
        // for a drag that was released at (20,15).
        QTest::newRow("released elsewhere: ends at the last move")
            << int(ToolKind::HollowRect) << int(Qt::LeftButton) << QPoint(10, 10) << QList<QPoint>{{20, 15}}
            << QPoint(33, 27) << "(10,10) - (10,10)" << outline;
        QList<QPoint> line;
        for (int x = 0; x < 5; ++x)
            line << QPoint(x, 0);
        QTest::newRow("line leaves its end point out")
            << int(ToolKind::Line) << int(Qt::LeftButton) << QPoint(0, 0) << QList<QPoint>{{3, 0}, {5, 0}}
            << QPoint(5, 0) << "(0,0) - (3,0)" << line;
        QList<QPoint> filled;
        // The corners (36,5) and (30,9) are put in order first, then the right column and the
        // bottom row are dropped: columns 30 to 35, rows 5 to 8.
        for (int y = 5; y < 9; ++y)
            for (int x = 30; x < 36; ++x)
                filled << QPoint(x, y);
        QTest::newRow("filled rectangle, right button")
            << int(ToolKind::FilledRect) << int(Qt::RightButton) << QPoint(36, 5) << QList<QPoint>{{30, 9}}
            << QPoint(30, 9) << "(36,5) - (36,5)" << filled;
        QTest::newRow("filled ellipse, right button")
            << int(ToolKind::FilledEllipse) << int(Qt::RightButton) << QPoint(4, 20)
            << QList<QPoint>{{40, 39}} << QPoint(40, 39) << "(4,20) - (4,20)" << QList<QPoint>{};
        // No move was made, so there is no figure and the panel stays empty. The checks at the end
        // still apply: even this click takes a snapshot and marks the document as modified.
        QTest::newRow("click: no pixel") << int(ToolKind::HollowRect) << int(Qt::LeftButton) << QPoint(12, 12)
                                         << QList<QPoint>{} << QPoint(12, 12) << "" << QList<QPoint>{};
    }
    void figureRules() {
        QFETCH(int, tool);
        QFETCH(int, button);
        QFETCH(QPoint, press);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(QString, panelRect);
        QFETCH(QList<QPoint>, painted);

        // The size is not that of a car, so no mask is applied and the expected picture differs
        // from the opened one by the figure alone.
        QImage picture = Picture(48, 44, 0);
        // Shows that the inside of a hollow figure is left alone, which an empty background could
        // not tell apart from an inside painted with index 0.
        picture.setPixel(15, 12, 7); // inside the hollow rectangle
        DocumentWindow* form = Open(picture, "free.bmp");
        QVERIFY(!form->Document().MaskOn());
        const uint8_t color = button == Qt::LeftButton ? 5 : 70;
        QImage expected = picture.copy();
        for (QPoint p : painted)
            expected.setPixel(p, color);
        // An empty list has two meanings: with moves it stands for the ellipse row, without moves
        // for the click that paints nothing.
        if (painted.isEmpty() && !moves.isEmpty()) {
            // A solid ellipse in the background colour, touching its box.
            tools::DrawShape(expected, tools::ShapeKind::Ellipse, press.x(), press.y(), moves.last().x(),
                             moves.last().y(), true, 1, color);
            // The reference comes from the drawing code itself, so a few pixels are checked by
            // hand. For the box from (4,20) to (40,39) the centre and columns 4 and 39 are
            // painted, while the corner and column 40, the excluded right edge, stay 0.
            QCOMPARE(expected.pixelIndex(22, 29), int(color));
            QCOMPARE(expected.pixelIndex(4, 29), int(color));
            QCOMPARE(expected.pixelIndex(39, 29), int(color));
            QCOMPARE(expected.pixelIndex(4, 20), 0);
            QCOMPARE(expected.pixelIndex(40, 29), 0);
        }
        Tool(ToolKind(tool));
        // Cleared so that the click row, which expects an empty panel, does not see text from
        // opening the window.
        host->PanelRect()->setText(QString());
        Press(form, press, Qt::MouseButton(button));
        for (QPoint p : moves)
            Move(form, p);
        // During the drag only the display shows the figure.
        COMPARE_PICTURES(form->Document().Store().Image, picture);
        QCOMPARE(PanelRect(), panelRect);
        if (moves.isEmpty() || release == moves.last())
            Release(form, release, Qt::MouseButton(button));
        else // a release that arrives without a move to its point (the window system moves first)
            form->MouseReleased(form->PaintBox(), Qt::MouseButton(button), Qt::NoModifier, release);
        QVERIFY(!form->Gesture().Tracking());
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        COMPARE_PICTURES(form->Document().Picture(), expected);
        QCOMPARE(PanelRect(), panelRect); // kept after the release
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Moving back and forth leaves no trace: the same figure as one move.
    void previewLeavesNoTrace_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("penSize");
        for (int tool : {int(ToolKind::Line), int(ToolKind::HollowRect), int(ToolKind::FilledRect),
                         int(ToolKind::HollowEllipse), int(ToolKind::FilledEllipse)})
            for (int pen : {1, 4})
                QTest::addRow("tool %d, pen %d", tool, pen) << tool << pen;
    }
    void previewLeavesNoTrace() {
        QFETCH(int, tool);
        QFETCH(int, penSize);
        Tool(ToolKind(tool));
        QImage results[2];
        for (int run = 0; run < 2; ++run) {
            DocumentWindow* form = Open(HomeCar(), QStringLiteral("car%1.bmp").arg(run));
            // Counts up from the initial size of 1, so pen 4 takes three commands. The second
            // window starts at 1 again and needs the same steps.
            for (int i = 1; i < penSize; ++i)
                host->Trigger(CommandId::PenSizeUp);
            const QImage opened = form->Document().Picture().copy();
            Press(form, {30, 30});
            // The first run wanders, the second goes straight to the end point, and both must give
            // the same picture. The detour includes the point (-20,170), outside the car on two
            // sides, so the clipped part of a preview has to be taken back correctly as well.
            if (run == 0) {
                for (QPoint p : {QPoint(200, 150), QPoint(5, 3), QPoint(120, 140), QPoint(30, 30),
                                 QPoint(-20, 170), QPoint(90, 60)})
                    Move(form, p);
                // Back at the press point: the display is the picture again
                // but for the degenerate figure there.
                Move(form, {30, 30});
                QImage degenerate = opened.copy();
                // The preview does not vanish at the press point: a figure whose corners coincide
                // may still touch pixels there. Drawing the same one on a copy of the opened
                // picture allows for that with either pen size.
                tools::DrawPreview(degenerate, ToolFor(ToolKind(tool)).Info().Shape, 30, 30, 30, 30, penSize);
                COMPARE_PICTURES(form->Document().Picture(), degenerate);
            }
            Move(form, {90, 60});
            Release(form, {90, 60});
            results[run] = form->Document().Picture().copy();
        }
        COMPARE_PICTURES(results[0], results[1]);
    }

    void previewTwiceRestoresEveryPixel_data() {
        QTest::addColumn<int>("tool");
        // Runs through tool numbers 0 to 11, including those without a shape of their own, for
        // which drawing the preview twice must be harmless too.
        for (int tool = 0; tool <= 11; ++tool)
            QTest::addRow("tool %d", tool) << tool;
    }
    void previewTwiceRestoresEveryPixel() {
        QFETCH(int, tool);
        DocumentWindow* form = Open(HomeCar());
        // Every index, including those the store never keeps.
        form->Document().DrawOnShownPicture([](QImage& shown) {
            // The step of 7 has no common factor with 256, so the 256 columns of a single row
            // already hold every index once. The row term shifts the sequence so that neighbouring
            // rows differ.
            for (int y = 0; y < CarHeight; ++y)
                for (int x = 0; x < CarWidth; ++x)
                    shown.setPixel(x, y, uint((x * 7 + y * 13) % 256));
        });
        // Provides a piece of text for the tool whose preview shows one; its single pixel of 31
        // gives the preview something besides background.
        QImage text = Picture(20, 8, 0);
        text.setPixel(3, 3, 31);
        form->Document().SetTextPiece(text);
        form->Gesture().SetPenSize(3);
        const QImage before = form->Document().Picture().copy();
        Tool(ToolKind(tool));
        // Begins inside the car of 256 x 164 and ends outside it: 250 + 12 = 262 and 160 + 7 =
        // 167. Clipping has to be the same in both passes, or the second would not undo the first.
        const PixelRect rect{250, 160, 12, 7}; // reaching beyond the picture
        const auto preview = [&] {
            form->Document().DrawPreview(ToolFor(ToolKind(tool)).Info().Shape, rect,
                                         form->Gesture().PenSize());
        };
        preview();
        // Makes sure that the first pass really changed something for the tools listed. Without it
        // a preview that draws nothing would pass the comparison below.
        if (tool == 1 || tool == 4 || (tool >= 6 && tool <= 11))
            QVERIFY(Differences(form->Document().Picture(), before) != QString());
        // The second pass must cancel the first for every index, because the moves of a drag rely
        // on this to remove the old figure before showing the new one.
        preview();
        COMPARE_PICTURES(form->Document().Picture(), before);
    }

    // The mask --------------------------------------------------------------------

    void maskAfterEveryEdit_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<uint8_t>("maskValue");
        QTest::newRow("pen on a grey pixel") << int(ToolKind::Pen) << MaskGrey;
        QTest::newRow("pen on a white pixel") << int(ToolKind::Pen) << MaskWhite;
        QTest::newRow("line over a grey pixel") << int(ToolKind::Line) << MaskGrey;
        QTest::newRow("filled rectangle over a white pixel") << int(ToolKind::FilledRect) << MaskWhite;
        QTest::newRow("fill around a grey pixel") << int(ToolKind::Floodfill) << MaskGrey;
    }
    void maskAfterEveryEdit() {
        QFETCH(int, tool);
        QFETCH(uint8_t, maskValue);
        const QPoint target = FirstProtected(maskValue);
        QVERIFY(target.x() >= 0);
        // The target in the colour of its free neighbours, so that the fill
        // reaches it and runs on beyond.
        QImage picture = Picture(CarWidth, CarHeight, 0);
        DocumentWindow* form = Open(picture);
        QVERIFY(form->Document().MaskOn());
        const QImage opened = form->Document().Store().Image.copy();
        Tool(ToolKind(tool));
        // The drag starts left of the target and ends right of it, so the target lies between its
        // ends and is not itself a press point.
        const QPoint left(target.x() - 2, target.y()), right(target.x() + 3, target.y());
        if (ToolKind(tool) == ToolKind::Pen)
            Drag(form, target, {}, target);
        else if (ToolKind(tool) == ToolKind::Floodfill) {
            QPoint free = left;
            // A fill that starts on a protected pixel does nothing, as fillOnAProtectedPixel
            // shows, so the press is moved left to the nearest free one.
            while (IsProtected(free.x(), free.y()))
                free.rx()--;
            Drag(form, free, {}, free);
            QVERIFY(form->Document().Modified());
        } else
            Drag(form, {left.x(), left.y()}, {{right.x(), right.y() + 1}}, right);
        // Translates the value in the mask into the palette index the document must force there;
        // the two are different sets of numbers.
        const uint8_t forced = maskValue == MaskGrey ? MaskGreyIndex : MaskWhiteIndex;
        QCOMPARE(form->Document().Store().Image.pixelIndex(target), int(forced));
        QCOMPARE(form->Document().Picture().pixelIndex(target), int(forced));
        // Every protected pixel has its colour, the reference column is there.
        COMPARE_PICTURES(form->Document().Store().Image, Masked(form->Document().Store().Image));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        host->Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Store().Image, opened);
    }

    // Flood fill ------------------------------------------------------------------

    void fillStaysInsideA4ConnectedOutline() {
        // A diamond outline of colour 9 whose pixels touch only diagonally.
        QImage picture = Picture(40, 40, 0);
        const QPoint c(20, 20);
        // Four sides of eight pixels, all at a distance of 8 from the centre counted as |dx| +
        // |dy|: on the first side i + (8 - i) = 8. Since neighbours meet only at their corners, a
        // fill that also stepped diagonally would leak out.
        for (int i = 0; i < 8; ++i) {
            picture.setPixel(c.x() + i, c.y() - 8 + i, 9);
            picture.setPixel(c.x() + 8 - i, c.y() + i, 9);
            picture.setPixel(c.x() - i, c.y() + 8 - i, 9);
            picture.setPixel(c.x() - 8 + i, c.y() - i, 9);
        }
        picture.setPixel(25, 10, 200); // outside, the background colour by another entry
        DocumentWindow* form = Open(picture, "free.bmp");
        Tool(ToolKind::Floodfill);
        Drag(form, c, {}, c);
        const QImage& image = form->Document().Store().Image;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int d = std::abs(x - c.x()) + std::abs(y - c.y());
                // Inside the outline the foreground 5, on it the untouched 9, outside 0. The pixel
                // (25,10) is outside, at distance 5 + 10 = 15, and is expected as 0 too although
                // it was given index 200.
                const int want = d < 8 ? 5 : d == 8 ? 9 : 0;
                QCOMPARE(image.pixelIndex(x, y), want);
            }
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        host->Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Store().Image, form->Document().Picture());
        QCOMPARE(form->Document().Store().Image.pixelIndex(c), 0);
    }

    void fillTreatsEntriesOfOneColourAsOne() {
        QImage picture = Picture(30, 20, 0);
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, 10, 9); // a wall
        DocumentWindow* form = Open(picture, "free.bmp");
        // Entries 0, 200 and 255 share a colour: one area above the wall.
        form->Document().DrawOnShownPicture([](QImage& shown) {
            shown.setPixel(3, 3, 200);
            shown.setPixel(4, 3, 255);
        });
        Tool(ToolKind::Floodfill);
        Drag(form, {3, 3}, {}, {3, 3}, Qt::RightButton);
        const QImage& image = form->Document().Store().Image;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(image.pixelIndex(x, y), y < 10 ? 70 : y == 10 ? 9 : 0);
    }

    void fillWithItsOwnColourIsAnEdit() {
        // The picture already consists of the foreground index 5, so the fill changes no pixel. It
        // still takes a snapshot and marks the document as modified, unlike a fill refused on a
        // protected pixel.
        DocumentWindow* form = Open(Picture(30, 20, 5), "free.bmp");
        const QImage before = form->Document().Picture().copy();
        Tool(ToolKind::Floodfill);
        Drag(form, {3, 3}, {}, {3, 3});
        COMPARE_PICTURES(form->Document().Picture(), before);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
    }

    void fillOnAProtectedPixel_data() {
        QTest::addColumn<bool>("maskOn");
        QTest::newRow("mask on: nothing") << true;
        QTest::newRow("mask off: fills") << false;
    }
    void fillOnAProtectedPixel() {
        QFETCH(bool, maskOn);
        const QPoint target = FirstProtected(MaskGrey);
        QImage picture = Picture(CarWidth, CarHeight, 0);
        if (!maskOn) {
            // No car: two of the examined corners in another colour.
            picture.setPixel(0, 0, 9);
            picture.setPixel(CarWidth - 1, 0, 9);
        }
        DocumentWindow* form = Open(picture);
        QCOMPARE(form->Document().MaskOn(), maskOn);
        const QImage before = form->Document().Picture().copy();
        Tool(ToolKind::Floodfill);
        Drag(form, target, {}, target);
        if (maskOn) {
            COMPARE_PICTURES(form->Document().Picture(), before);
            // The fill is refused before a snapshot is taken, so the history stays at -1 and Undo
            // remains disabled.
            QCOMPARE(form->Document().UndoCount(), int16_t(-1));
            QVERIFY(!form->Document().Modified());
            QVERIFY(!host->Action(CommandId::Undo)->isEnabled());
        } else {
            QCOMPARE(form->Document().Picture().pixelIndex(target), 5);
            // A point far from the press, to show that the fill spread across the picture and did
            // not stop at the mask's outline.
            QCOMPARE(form->Document().Picture().pixelIndex(200, 150), 5);
            QCOMPARE(form->Document().UndoCount(), int16_t(1));
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    // Undo and clear -----------------------------------------------------------------

    void twelveStrokesElevenUndos() {
        DocumentWindow* form = Open(HomeCar());
        Tool(ToolKind::Pen);
        QImage afterFirst;
        for (int i = 0; i < 12; ++i) {
            Drag(form, {20 + 10 * i, 150}, {{21 + 10 * i, 150}}, {22 + 10 * i, 150});
            if (i == 0) afterFirst = form->Document().Picture().copy();
            // The history holds at most 11 snapshots. The count goes from 1 to 11 with the first
            // eleven strokes, and the twelfth pushes out the oldest one, the picture before the
            // first stroke.
            QCOMPARE(form->Document().UndoCount(), int16_t(std::min(i + 1, 11)));
        }
        for (int i = 0; i < 11; ++i) {
            QVERIFY(host->Action(CommandId::Undo)->isEnabled());
            host->Trigger(CommandId::Undo);
        }
        // Because that oldest snapshot is gone, eleven undos lead back to the picture after the
        // first stroke and not to the opened one.
        COMPARE_PICTURES(form->Document().Store().Image, afterFirst);
        COMPARE_PICTURES(form->Document().Picture(), afterFirst);
        QVERIFY(!host->Action(CommandId::Undo)->isEnabled());
        QVERIFY(!host->UndoButton()->isEnabled());
        QVERIFY(!form->Document().UndoAvailable());
        // Taking the last snapshot back sets the count to -1, the value of a new window, and not
        // to 0. The next stroke must then count as 1 again.
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(form->Document().Modified());
        // A new stroke starts the history again.
        Drag(form, {5, 150}, {}, {5, 150});
        QVERIFY(host->Action(CommandId::Undo)->isEnabled());
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    void clearAndUndo() {
        DocumentWindow* form = Open(HomeCar());
        const QImage opened = form->Document().Store().Image.copy();
        // A right click without a tool: the window draws with the background colour.
        Press(form, {1, 1}, Qt::RightButton);
        Release(form, {1, 1}, Qt::RightButton);
        // Establishes a draw colour of 70, so that the 5 checked after Clear shows that Clear
        // switched to the foreground itself.
        QCOMPARE(form->Gesture().DrawColor(), uint32_t(70));
        host->Trigger(CommandId::Clear);
        // Clear fills with the foreground index 5 and then applies the mask, so protected pixels
        // and the reference column keep their fixed colours.
        QImage cleared = Picture(CarWidth, CarHeight, 5);
        cleared = Masked(cleared);
        COMPARE_PICTURES(form->Document().Store().Image, cleared);
        COMPARE_PICTURES(form->Document().Picture(), cleared);
        QCOMPARE(form->Gesture().DrawColor(), uint32_t(5));
        QVERIFY(form->Document().Modified());
        QVERIFY(host->UndoButton()->isEnabled());
        host->Trigger(CommandId::Undo);
        // The car as it was, its protected pixels too (the mask is not forced).
        COMPARE_PICTURES(form->Document().Store().Image, opened);
        COMPARE_PICTURES(form->Document().Picture(), opened);
        QCOMPARE(ScreenCursorShape(), Qt::ArrowCursor);
    }

    void clearOnlyForCarImages() {
        DocumentWindow* form = Open(Picture(300, 200, 7), "free.bmp");
        // A picture of 300 x 200 is not a car, so the command is disabled. A disabled action would
        // not fire when triggered, which is why the command is run directly below to reach its own
        // check.
        QVERIFY(!host->Action(CommandId::Clear)->isEnabled());
        const QImage before = form->Document().Picture().copy();
        host->Commands().Run(CommandId::Clear); // as the button would, whatever its state
        COMPARE_PICTURES(form->Document().Picture(), before);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(!form->Document().Modified());
    }

    // What a rotation leaves behind, undone: size, orientation and the window.
    void undoRestoresSizeAndOrientation_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal window") << false;
        QTest::newRow("maximized window") << true;
    }
    void undoRestoresSizeAndOrientation() {
        QFETCH(bool, maximized);
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(CommandId::Zoom200);
        if (maximized) form->showMaximized();
        QCoreApplication::processEvents();
        const QImage opened = form->Document().Picture().copy();
        // Taken after the events have run, when zooming and maximizing have settled; an earlier
        // size would not be the one Undo has to restore.
        const QSize windowSize = form->size();
        host->Trigger(CommandId::Rotate);
        QCoreApplication::processEvents();
        // The rotation swaps the sides: at factor 2 the paint box becomes 328 x 512 instead of 512
        // x 328. This makes sure there is something for Undo to turn back.
        QCOMPARE(form->PaintBox()->size(), QSize(2 * CarHeight, 2 * CarWidth));
        host->Trigger(CommandId::Undo);
        QCOMPARE(form->Document().Orientation(), int16_t(0));
        COMPARE_PICTURES(form->Document().Picture(), opened);
        QCOMPARE(form->Document().Store().Image.size(), QSize(CarWidth, CarHeight));
        QCOMPARE(form->PaintBox()->size(), QSize(2 * CarWidth, 2 * CarHeight));
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 256 x 164 Car File  200%"));
        // A maximized window must stay maximized, so its state is checked there; for a normal
        // window the size from before the rotation must come back.
        if (maximized)
            QVERIFY(form->isMaximized());
        else
            QCOMPARE(form->size(), windowSize);
    }

    void everyEditMarksModified_data() {
        QTest::addColumn<int>("tool");
        for (int tool :
             {int(ToolKind::Pen), int(ToolKind::Line), int(ToolKind::Floodfill), int(ToolKind::HollowRect),
              int(ToolKind::FilledRect), int(ToolKind::HollowEllipse), int(ToolKind::FilledEllipse)})
            QTest::addRow("tool %d", tool) << tool;
    }
    void everyEditMarksModified() {
        QFETCH(int, tool);
        DocumentWindow* form = Open(HomeCar());
        Tool(ToolKind(tool));
        // One drag serves all seven tools: the fill acts at its press, the figures need the move
        // to (50,45) to have an extent.
        Drag(form, {40, 40}, {{50, 45}}, {50, 45});
        QVERIFY(form->Document().Modified());
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(host->UndoButton()->isEnabled());
    }

    // The screen --------------------------------------------------------------------

    // Repaints draw only the changed pixels; after many random edits and
    // previews the screen is still exactly a full repaint.
    void screenFollowsEveryEdit_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("grid");
        QTest::newRow("100%") << 0 << false;
        QTest::newRow("200%") << 1 << false;
        QTest::newRow("400% with grid") << 3 << true;
    }
    void screenFollowsEveryEdit() {
        QFETCH(int, item);
        QFETCH(bool, grid);
        host->State().ShowGrid = grid;
        DocumentWindow* form = Open(HomeCar());
        QAction* items[] = {host->Action(CommandId::Zoom100), host->Action(CommandId::Zoom200),
                            host->Action(CommandId::Zoom300), host->Action(CommandId::Zoom400)};
        items[item]->trigger();
        // At 100% the factor is 0, so 1 is used instead; multiplying by 0 would put all points on
        // (0,0).
        const int scale = std::max<int>(form->ZoomFactor(), 1);
        // A fixed seed for each row makes a failing step come back on the next run. The order of
        // the random calls below is part of this: adding or moving one changes all the steps that
        // follow.
        QRandomGenerator random(item + 17);
        const ToolKind tools[] = {ToolKind::Pen,          ToolKind::Line,       ToolKind::Floodfill,
                                  ToolKind::HollowRect,   ToolKind::FilledRect, ToolKind::HollowEllipse,
                                  ToolKind::FilledEllipse};
        // Picture coordinates from -10 to 99 and -10 to 89, scaled to the paint box. The negative
        // ones take strokes and previews over the left and upper edges; presses use a range that
        // starts at 0.
        auto point = [&] {
            return QPoint(random.bounded(-10, 100) * scale, random.bounded(-10, 90) * scale);
        };
        for (int step = 0; step < 40; ++step) {
            Tool(tools[random.bounded(int(std::size(tools)))]);
            form->Gesture().SetPenSize(random.bounded(1, 6));
            const Qt::MouseButton button = random.bounded(2) ? Qt::LeftButton : Qt::RightButton;
            const QPoint press(random.bounded(0, 100) * scale, random.bounded(0, 90) * scale);
            Press(form, press, button);
            const int moves = random.bounded(4);
            for (int i = 0; i < moves; ++i)
                Move(form, point());
            // One step in four, on average, keeps the button down during the comparison, so the
            // screen is also checked while a preview is showing.
            const bool release = random.bounded(4) != 0;
            if (release) Release(form, point(), button);
            // Undo after every seventh step, the first time at step 6. The button may still be
            // down then, so repainting has to be right in that state too.
            if (step % 7 == 6) host->Trigger(CommandId::Undo);
            // Handling the first round can post further events, such as repaints; the second round
            // lets them finish before the screen is read.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // What the screen shows of the visible part of the paint box.
            auto onHost = [this](QWidget* w) { return QRect(w->mapTo(host.get(), QPoint(0, 0)), w->size()); };
            const QRect box = onHost(form->PaintBox());
            // The paint box can be cut off by the scroll box and the window by the MDI area. The
            // part common to all three is what the host really shows; beyond it the grab would
            // pick up other widgets.
            const QRect visible =
                box & onHost(form->ScrollView()->viewport()) & onHost(host->Area()->viewport());
            // A small or empty area would make the comparison below pass without showing much.
            QVERIFY(visible.width() > 100 && visible.height() > 100);
            const QImage screen =
                host->screen()
                    ->grabWindow(host->winId(), visible.x(), visible.y(), visible.width(), visible.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            // Asks the paint box to draw the same area afresh, in its own coordinates, as the
            // reference. Both images get the same pixel format, so the comparison is about colours
            // and not about how they are stored.
            const QImage full = form->PaintBox()
                                    ->grab(visible.translated(-box.topLeft()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(screen.size(), full.size());
            if (screen != full)
                QFAIL(qPrintable(QStringLiteral("the screen differs after step %1").arg(step)));
            // A button kept down is released only after the comparison, so that the next step
            // starts without a gesture in progress.
            if (!release) Release(form, point(), button);
        }
    }
};

// Supplies main() with an application object for widgets. The class with Q_OBJECT is defined in
// this source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestDocumentWindowTools)
#include "test_document_window_tools.moc"
