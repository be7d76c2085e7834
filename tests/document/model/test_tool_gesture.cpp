// SPDX-License-Identifier: GPL-3.0-or-later

// The gestures of every tool on a document without any window: a scripted
// press, moves and release (in paint box pixels at a zoom) through
// ToolGesture, checked against the figure drawn the plain way with the mask
// forced after it; then many random gestures against the same plain path.

#include "document/model/image_document.h"
#include "document/model/picture_view.h"
#include "document/model/tool_gesture.h"
#include "document/model/tools/tool_registry.h"
#include "edit/paste_ops.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "tools/draw_ops.h"
#include "tools/flood_fill.h"
#include "tools/undo_history.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using BmpFixture::Picture;
using DocumentFixture::Differences;
using DocumentFixture::Masked;

// What a window does around a gesture, written down.
class RecordingHost : public GestureHost {
public:
    ToolKind CurrentTool() const override { return tool; }
    void SetCurrentTool(ToolKind t) override { tool = t; }
    void ShowArrowDown() override { ++arrowDowns; }
    void SetToolCursor(CursorNumber cursor) override { toolCursor = cursor; }
    // The cursor number is dropped, because the tests ask just whether a screen cursor is still
    // set once a gesture has ended.
    void SetScreenCursor(CursorNumber) override { screenCursor = true; }
    void ResetScreenCursor() override { screenCursor = false; }
    // Counts instead of storing: each true adds one and each false takes one away, so 0 after a
    // gesture means the calls were balanced. A bool would hide a second true that had no matching
    // false.
    void SetBusy(bool on) override { busy += on ? 1 : -1; }
    void SetRectText(const QString& text) override { rectText = text; }
    // Calls are kept in order, so comparing the whole list also catches a colour that is reported
    // twice.
    void ColorPicked(PickedColor which, uint8_t index) override { picks.append({which, index}); }
    void SelectionFinished() override { ++selectionsFinished; }
    QPoint PlacementStart() override { return start; }
    void MovePointerToPlacementStart() override {}

    ToolKind tool = ToolKind::None;
    CursorNumber toolCursor = crDefault;
    bool screenCursor = false;
    int busy = 0;
    int arrowDowns = 0;
    int selectionsFinished = 0;
    QString rectText;
    QList<QPair<PickedColor, uint8_t>> picks;
    QPoint start{100, 60};
};

// A home-orientation car: background corners, stripes of colour.
QImage HomeCar() {
    QImage p = Picture(CarWidth, CarHeight, 0);
    // Index 0 stays outside x 20..239 and y 30..139. Inside, bands of eight rows alternate: y =
    // 100 gives 100 % 16 = 4 and so index 40, while y = 40 gives 8 and so index 60. The colour
    // picking tests rely on these two rows.
    for (int y = 30; y < 140; ++y)
        for (int x = 20; x < 240; ++x)
            p.scanLine(y)[x] = uint8_t(y % 16 < 8 ? 40 : 60);
    return p;
}

// The left button paints with Fore, the right one with Back. HomeCar() uses neither index, so a
// drawn pixel always differs from what it had there.
constexpr uint8_t Fore = 5, Back = 70;

// One opened picture with the host and gesture that work on it. The gesture is built from
// references to the document and the host, so both must stay declared before it: members are
// constructed in this order and destroyed in reverse.
struct Opened {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    ImageDocument document;
    RecordingHost host;
    ToolGesture gesture{document, host};
    QImage original;

    // Goes through a real file, so the document works out the mask and orientation by itself, as
    // it does for any opened picture. `original` keeps the pixels as they were before the gesture.
    explicit Opened(const QImage& picture) : original(picture) {
        const QString path = dir->filePath(QStringLiteral("pic.bmp"));
        DocumentFixture::WritePicture(path, picture);
        QCOMPARE(document.Open(path), 0);
        document.SetColors(Fore, Back, 0);
    }
};

// The tool's figure drawn the plain way on `picture` for the gesture from
// `press` over `moves` to `release` (image pixels); false when the tool
// leaves the picture alone.
bool PlainFigure(QImage& picture, ToolKind tool, QPoint press, const QList<QPoint>& moves, QPoint release,
                 uint8_t color, int pen, const std::vector<uint8_t>* mask) {
    // A shape ends at the last move, not at the release. For press (30,40), moves (90,100) and
    // (120,130) and release (0,0) the figure runs from (30,40) to (120,130). Without moves it ends
    // where it began.
    const QPoint last = moves.isEmpty() ? press : moves.last();
    switch (tool) {
    case ToolKind::Pen: {
        // A joined stroke: each move draws the pen's line from the previous point, then the mark.
        tools::PenDot(picture, press.x(), press.y(), pen, color);
        QPoint from = press;
        // For the pen the release is one more point of the stroke, unlike for the shapes below.
        // With no moves the list holds just the release, so a click still draws one line and one
        // mark.
        for (QPoint p : moves + QList<QPoint>{release}) {
            tools::DrawLine(picture, from.x(), from.y(), p.x(), p.y(), pen, color);
            tools::PenDot(picture, p.x(), p.y(), pen, color);
            from = p;
        }
        return true;
    }
    case ToolKind::Floodfill:
        // The start pixel is tested before anything is drawn. Any result but Filled leaves the
        // picture untouched and returns false, which tells the caller to force no mask either. A
        // null mask stands for a free picture.
        if (tools::FillStart(picture, press.x(), press.y(), mask) != tools::FillResult::Filled) return false;
        tools::FloodFill(picture, press.x(), press.y(), color);
        return true;
    default: {
        const ToolShape& shape = ToolFor(tool).Info().Shape;
        // Tools without a figure draw nothing, so the caller keeps its expected picture as it is.
        if (shape.Figure == FigureKind::None) return false;
        tools::FinishShape(picture, shape, press.x(), press.y(), last.x(), last.y(), pen, color);
        return true;
    }
    }
}

} // namespace

// Every test opens its own picture in its own temporary directory, so no state passes from one
// test or data row to the next.
class TestToolGesture : public QObject {
    Q_OBJECT

private slots:
    // A script needs at least two points: the first is the press, the last the release and those
    // between are moves. An undoCount of -1 means that no undo step exists; the first step makes
    // it 1.
    void gesture_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("pen");
        QTest::addColumn<QList<QPoint>>("script"); // press, moves ..., release (paint box pixels)
        QTest::addColumn<int>("undoCount");
        QTest::addColumn<QString>("status");
        const int left = int(Qt::LeftButton), right = int(Qt::RightButton);
        auto row = [](const char* name, ToolKind tool, int button, int zoom, int pen, QList<QPoint> script,
                      int undo, const char* status) {
            QTest::newRow(name) << int(tool) << button << zoom << pen << script << undo << QString(status);
        };
        row("no tool", ToolKind::None, left, 0, 1, {{30, 40}, {60, 70}, {60, 70}}, -1, "");
        row("pen stroke", ToolKind::Pen, left, 0, 1, {{30, 40}, {31, 41}, {40, 45}, {50, 50}}, 1, "");
        row("pen at 500%, right, size 3", ToolKind::Pen, right, 8, 3, {{80, 80}, {160, 90}, {400, 300}}, 1,
            "");
        // Zoom 2 halves the script: press (20,30), moves (50,35) and (150,100). The expected text
        // ends at (50,35), because for a shape it trails one move behind the figure, which does
        // reach (150,100).
        row("line at 200%", ToolKind::Line, left, 2, 1, {{40, 60}, {100, 70}, {300, 200}, {301, 201}}, 1,
            "(20,30) - (50,35)");
        row("line, wide", ToolKind::Line, right, 0, 4, {{10, 10}, {200, 150}, {200, 150}}, 1,
            "(10,10) - (10,10)");
        // The release at (0,0) is far from the last move on purpose: a figure that wrongly
        // followed the release would show up in the comparison.
        row("hollow rectangle", ToolKind::HollowRect, left, 0, 2, {{30, 40}, {90, 100}, {120, 130}, {0, 0}},
            1, "(30,40) - (90,100)");
        // At zoom 4 the press (40,40) is image point (10,10). With a single move the trailing text
        // still names the press twice.
        row("filled rectangle at 300%", ToolKind::FilledRect, left, 4, 1, {{40, 40}, {200, 160}, {210, 170}},
            1, "(10,10) - (10,10)");
        row("hollow ellipse beyond the edge", ToolKind::HollowEllipse, left, 0, 1,
            {{200, 100}, {300, 200}, {300, 200}}, 1, "(200,100) - (200,100)");
        row("filled ellipse", ToolKind::FilledEllipse, right, 0, 1, {{60, 50}, {150, 120}, {150, 120}}, 1,
            "(60,50) - (60,50)");
        // Two points mean no move at all: the shape is drawn with both ends at (60,50), takes an
        // undo step and leaves the status text empty.
        row("a click with a shape", ToolKind::FilledRect, left, 0, 1, {{60, 50}, {60, 50}}, 1, "");
        row("fill", ToolKind::Floodfill, right, 0, 1, {{80, 100}, {80, 100}}, 1, "");
        // The mask protects (0,10), so the fill is refused and must not leave an empty undo step
        // behind.
        row("fill on a protected pixel", ToolKind::Floodfill, left, 0, 1, {{0, 10}, {0, 10}}, -1, "");
        row("fill beside the picture", ToolKind::Floodfill, left, 2, 1, {{600, 10}, {600, 10}}, -1, "");
        // The selection's text does not trail and is put in order: from (50,40) to the last move
        // (10,5) it reads top left first, then the size 50 - 10 = 40 by 40 - 5 = 35. Selecting is
        // no edit, hence -1.
        row("selection", ToolKind::Selection, left, 0, 1, {{50, 40}, {20, 10}, {10, 5}, {90, 90}}, -1,
            "(10,5) - (50,40) (40-35)");
        row("selection, right button", ToolKind::Selection, right, 0, 1, {{50, 40}, {20, 10}, {20, 10}}, -1,
            "");
        // Row 100 lies in a stripe of index 40, which is the value gesture() expects to be picked.
        row("pick", ToolKind::PickColor, left, 0, 1, {{80, 100}, {80, 100}}, -1, "");
    }
    void gesture() {
        QFETCH(int, tool);
        QFETCH(int, button);
        QFETCH(int, zoom);
        QFETCH(int, pen);
        QFETCH(QList<QPoint>, script);
        QFETCH(int, undoCount);
        QFETCH(QString, status);
        const ToolKind kind = ToolKind(tool);
        Opened car(HomeCar());
        car.host.tool = kind;
        car.gesture.SetPenSize(pen);
        QList<QPoint> points;
        // The gesture takes image pixels, so the paint box points are converted here first, the
        // same way for the document and for the plain drawing.
        for (QPoint p : script)
            points.append(ImagePoint(p, zoom));
        const QPoint press = points.first(), release = points.last();
        // Leaves out the first and last point; a script of two points gives an empty list.
        const QList<QPoint> moves = points.mid(1, points.size() - 2);

        car.gesture.Press(press, Qt::MouseButton(button), Qt::NoModifier);
        for (QPoint p : moves)
            car.gesture.Move(p);
        car.gesture.Release(release);

        const uint8_t color = button == int(Qt::LeftButton) ? Fore : Back;
        QImage expected = car.original.copy();
        const bool edited =
            PlainFigure(expected, kind, press, moves, release, color, pen, &CarMasks::Program()[0]);
        // The mask is forced only after an edit. If the tool did nothing, the document must still
        // show the picture exactly as it was opened.
        if (edited) expected = Masked(expected, 0);
        COMPARE_PICTURES(car.document.Picture(), expected);
        // Nothing of a rubber band is left, and what is shown is what the store holds.
        if (edited) COMPARE_PICTURES(car.document.Store().Image, car.document.Picture());
        QCOMPARE(int(car.document.UndoCount()), undoCount);
        // The step carries the registered name of its tool; with no step to undo the name is
        // empty.
        QCOMPARE(car.document.UndoName(), undoCount > 0 ? ToolFor(kind).Info().Name : QString());
        QCOMPARE(car.document.Modified(), undoCount > 0);
        QCOMPARE(car.host.rectText, status);
        QVERIFY(!car.gesture.Tracking());
        QCOMPARE(car.host.busy, 0);
        QVERIFY(!car.host.screenCursor);
        // Only the left button selects. The right button row runs a similar drag and must end
        // without a selection and without a SelectionFinished() call.
        QCOMPARE(car.document.HasSelection(), kind == ToolKind::Selection && button == int(Qt::LeftButton));
        QCOMPARE(car.host.selectionsFinished, car.document.HasSelection() ? 1 : 0);
        if (kind == ToolKind::PickColor)
            QCOMPARE(car.host.picks, (QList<QPair<PickedColor, uint8_t>>{{PickedColor::Fore, uint8_t(40)}}));
        else
            QVERIFY(car.host.picks.isEmpty());
    }

    void pickSetsTheDocumentsColour_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("which");
        QTest::newRow("left") << int(Qt::LeftButton) << false << int(PickedColor::Fore);
        QTest::newRow("shift+left") << int(Qt::LeftButton) << true << int(PickedColor::Transparent);
        QTest::newRow("right") << int(Qt::RightButton) << false << int(PickedColor::Back);
    }
    void pickSetsTheDocumentsColour() {
        QFETCH(int, button);
        QFETCH(bool, shift);
        QFETCH(int, which);
        Opened car(HomeCar());
        car.host.tool = ToolKind::PickColor;
        // Row 40 gives 40 % 16 = 8, so the pixel under the press has index 60.
        car.gesture.Press({100, 40}, Qt::MouseButton(button), shift ? Qt::ShiftModifier : Qt::NoModifier);
        car.gesture.Release({100, 40});
        const uint8_t picked = 60;
        // Exactly one of the three colours may change; the other two must keep the values that
        // Opened set, here Fore, Back and 0.
        QCOMPARE(car.document.ForeIndex(), which == int(PickedColor::Fore) ? picked : Fore);
        QCOMPARE(car.document.BackIndex(), which == int(PickedColor::Back) ? picked : Back);
        QCOMPARE(car.document.TransparentIndex(),
                 which == int(PickedColor::Transparent) ? picked : uint8_t(0));
        QCOMPARE(car.host.picks, (QList<QPair<PickedColor, uint8_t>>{{PickedColor(which), picked}}));
    }

    // The rubber band of a drag is in the shown picture only, never in the store.
    void dragShowsItsBandOnly() {
        Opened car(HomeCar());
        car.host.tool = ToolKind::HollowRect;
        car.gesture.Press({30, 40}, Qt::LeftButton, Qt::NoModifier);
        car.gesture.Move({90, 100});
        QVERIFY(car.host.screenCursor);
        QVERIFY(!Differences(car.document.Picture(), car.original).isEmpty());
        COMPARE_PICTURES(car.document.Store().Image, car.original);
        // The undo step must not be taken while the band is still moving, or a drag that is ended
        // early would leave a step with nothing to undo.
        QCOMPARE(car.document.UndoCount(), int16_t(-1));
        // A command ends the drag: the band goes and nothing is committed.
        car.gesture.End();
        COMPARE_PICTURES(car.document.Picture(), car.original);
        QVERIFY(!car.host.screenCursor);
        // The button is still down when End() is called, so its release arrives afterwards. It has
        // to be ignored; otherwise the rectangle would be drawn after all.
        car.gesture.Release({90, 100});
        COMPARE_PICTURES(car.document.Picture(), car.original);
        QCOMPARE(car.document.UndoCount(), int16_t(-1));
        QVERIFY(!car.document.Modified());
    }

    void pastedPieceFollowsAndDrops() {
        Opened car(HomeCar());
        QImage piece = Picture(9, 6, 77);
        piece.setPixel(4, 3, 0); // the transparent colour lets the car through
        // Starting a placement switches the host's tool and cursor by itself; the test never sets
        // them.
        car.gesture.StartPastePlacement(piece);
        QCOMPARE(car.host.tool, ToolKind::PlacePaste);
        QCOMPARE(car.host.toolCursor, crMove);
        QVERIFY(car.gesture.Placing());
        QCOMPARE(car.gesture.PasteSize(), QSize(9, 6));
        // Only the frame while it floats; the piece itself is composed over it.
        QCOMPARE(car.document.Store().Image.pixelIndex(100, 60), car.original.pixelIndex(100, 60));
        car.gesture.Move({50, 50});
        car.gesture.Move({60, 70});
        QCOMPARE(car.document.Selection(), PieceFrame({60, 70}, piece.size()));
        // The point lies 4 left of and 3 above the last move (60,70), inside the floating 9 x 6
        // piece, so the composed picture must show its index 77 there.
        QCOMPARE(car.document.Compose(true).pixelIndex(56, 67), 77);
        // Released one pixel off the last move, to tell the two points apart: the piece drops at
        // (60,70), while the status text checked below is that of (61,71).
        car.gesture.Release({61, 71});

        QImage expected = car.original.copy();
        DropPieceAt(expected, piece, {60, 70}, 0);
        COMPARE_PICTURES(car.document.Picture(), Masked(expected, 0));
        QCOMPARE(car.document.UndoCount(), int16_t(1));
        // Dropping ends the placement for the host too: the tool goes back to None, the arrow is
        // pressed once and the cursor returns to its default.
        QCOMPARE(car.host.tool, ToolKind::None);
        QCOMPARE(car.host.arrowDowns, 1);
        QCOMPARE(car.host.toolCursor, crDefault);
        QCOMPARE(car.host.rectText, PieceStatusText({61, 71}, piece.size()));
        QVERIFY(!car.gesture.Placing());
    }

    void cancelledPlacementLeavesNothing() {
        Opened car(HomeCar());
        QImage text = Picture(12, 5, 0);
        text.setPixel(3, 2, 31);
        car.gesture.StartTextPlacement(text);
        QCOMPARE(car.host.tool, ToolKind::PlaceText);
        car.gesture.Move({80, 90});
        QVERIFY(car.gesture.CancelPlacement());
        COMPARE_PICTURES(car.document.Picture(), car.original);
        QCOMPARE(car.document.UndoCount(), int16_t(-1));
        QCOMPARE(car.host.tool, ToolKind::None);
        // The first call reported true because a placement was under way; now there is none, so a
        // second call has nothing to cancel and says so.
        QVERIFY(!car.gesture.CancelPlacement());
    }

    // Many random gestures on cars in every orientation and on a free
    // picture: after each, the document shows exactly what the plain way of
    // drawing the figure and forcing the mask gives.
    void randomGesturesGiveThePlainPixels_data() {
        QTest::addColumn<int>("orientation"); // -1: a free 200 x 120 picture
        for (int o = -1; o < OrientationCount; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void randomGesturesGiveThePlainPixels() {
        QFETCH(int, orientation);
        QImage start = orientation < 0
                           ? Picture(200, 120, 0)
                           : Picture(MaskWidth[size_t(orientation)], MaskHeight[size_t(orientation)], 0);
        const int r = start.width() - 1, b = start.height() - 1;
        // Where the home picture's bottom-right corner lies in each orientation.
        const QPoint paintable[8] = {{r, b}, {0, b}, {0, 0}, {r, 0}, {r, 0}, {0, b}, {r, b}, {0, 0}};
        // Orientations 0 and 6 both colour the bottom right corner, and the rest of the picture is
        // blank, so it takes the size as well as the corner to tell them apart. The same holds for
        // 1 and 5, 2 and 7, 3 and 4.
        if (orientation >= 0) start.setPixel(paintable[orientation], 7);
        Opened doc(start);
        QCOMPARE(doc.document.MaskOn(), orientation >= 0);
        QCOMPARE(int(doc.document.Orientation()), std::max(orientation, 0));
        const std::vector<uint8_t>* mask = orientation >= 0 ? &CarMasks::Program()[orientation] : nullptr;

        // A fixed seed for each orientation (99 for the free picture) makes a failing step come
        // back on the next run.
        QRandomGenerator random(uint(orientation + 100));
        const ToolKind tools[] = {ToolKind::Pen,          ToolKind::Line,       ToolKind::Floodfill,
                                  ToolKind::HollowRect,   ToolKind::FilledRect, ToolKind::HollowEllipse,
                                  ToolKind::FilledEllipse};
        QImage expected = start.copy();
        auto point = [&] {
            // The upper bound is exclusive, so points reach from -20 to 19 pixels past the last
            // column or row. Presses, moves and releases thus fall outside the picture as well.
            return QPoint(random.bounded(-20, start.width() + 20), random.bounded(-20, start.height() + 20));
        };
        // The gestures build on one another: neither the document nor `expected` is reset, so each
        // figure is drawn over the results of the earlier ones.
        for (int step = 0; step < 60; ++step) {
            const ToolKind tool = tools[random.bounded(int(std::size(tools)))];
            const int pen = random.bounded(1, 6);
            const bool left = random.bounded(2) == 0;
            doc.host.tool = tool;
            doc.gesture.SetPenSize(pen);
            const QPoint press = point();
            QList<QPoint> moves;
            for (int i = random.bounded(4); i > 0; --i)
                moves.append(point());
            const QPoint release = point();
            doc.gesture.Press(press, left ? Qt::LeftButton : Qt::RightButton, Qt::NoModifier);
            for (QPoint p : moves)
                doc.gesture.Move(p);
            doc.gesture.Release(release);

            // A refused fill returns false and leaves `expected` alone; the document must then not
            // have changed either.
            if (PlainFigure(expected, tool, press, moves, release, left ? Fore : Back, pen, mask))
                expected = orientation >= 0 ? Masked(expected, orientation) : expected;
            QImage shown = doc.document.Picture();
            if (orientation < 0) {
                // A free picture keeps no mask; the store keeps canonical indices.
                for (int y = 0; y < expected.height(); ++y)
                    for (int x = 0; x < expected.width(); ++x)
                        expected.scanLine(y)[x] = CanonicalIndex(expected.scanLine(y)[x]);
            }
            const QString diff = Differences(shown, expected);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(diff)));
        }
    }

    // Commits, pen strokes, Rotate, Flip, Mirror and Undo in random order on
    // cars of every orientation and on a free picture: the document shows
    // exactly what the plain sequences give (the command's move done on the
    // shown picture, the mask of the new orientation forced), its store
    // holds the same, and every undo step gives back the picture it took.
    void randomCommandsGiveThePlainPixels_data() {
        QTest::addColumn<int>("orientation"); // -1: a free 200 x 120 picture
        for (int o = -1; o < OrientationCount; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void randomCommandsGiveThePlainPixels() {
        QFETCH(int, orientation);
        QImage start = orientation < 0
                           ? Picture(200, 120, 0)
                           : Picture(MaskWidth[size_t(orientation)], MaskHeight[size_t(orientation)], 0);
        const int r = start.width() - 1, b = start.height() - 1;
        const QPoint paintable[8] = {{r, b}, {0, b}, {0, 0}, {r, 0}, {r, 0}, {0, b}, {r, b}, {0, 0}};
        if (orientation >= 0) start.setPixel(paintable[orientation], 7);
        // The values differ along both axes, so a wrong turn or reflection cannot pass as the
        // right one. They stay below 180, and the block keeps clear of the corners that identify
        // the orientation.
        for (int y = 10; y < 40; ++y) // something for the moves to move
            for (int x = 5; x < 60; ++x)
                start.scanLine(y)[x] = uint8_t((x * 3 + y) % 180);
        Opened doc(start);
        const bool car = orientation >= 0;
        QCOMPARE(doc.document.MaskOn(), car);

        QRandomGenerator random(uint(orientation + 300));
        QImage expected = start.copy();
        int expectedOrientation = std::max(orientation, 0);
        struct Step {
            QImage picture;
            int orientation;
        };
        QList<Step> history; // what the undo steps must give back, oldest first
        // Reads expectedOrientation through its reference, so a transform has to update that
        // variable before calling this. For a free picture it works on a copy and maps each pixel
        // to its canonical index.
        auto settle = [&](const QImage& picture) {
            if (car) return Masked(picture, expectedOrientation);
            QImage out = picture.copy();
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x)
                    out.scanLine(y)[x] = CanonicalIndex(out.scanLine(y)[x]);
            return out;
        };
        // Must run before the action, since an undo step holds the picture and orientation from
        // before it. When all slots are in use the oldest step goes, as in the real history.
        auto snapshot = [&] {
            if (history.size() == tools::UndoHistory::SlotCount) history.removeFirst();
            history.append({doc.document.Picture().copy(), int(doc.document.Orientation())});
        };
        for (int step = 0; step < 90; ++step) {
            // 0 commits pixels, 1 draws a pen stroke, 2 to 4 rotate, flip and mirror, 5 undoes.
            const int action = random.bounded(6);
            const QString what = QStringLiteral("step %1, action %2").arg(step).arg(action);
            if (action == 0) {
                // A commit of a few pixels anywhere, 192..255 too.
                QList<QPair<QPoint, uint8_t>> pixels;
                for (int i = random.bounded(1, 6); i > 0; --i)
                    pixels.append(
                        {QPoint(random.bounded(expected.width()), random.bounded(expected.height())),
                         uint8_t(random.bounded(256))});
                // A bare Commit() takes no undo step, so there is no snapshot() here. A later
                // Undo() goes back past it to the last pen stroke or transform. If a point was
                // drawn twice, the later value wins in both loops.
                doc.document.Commit([&](QImage& work) {
                    for (const auto& [p, v] : pixels)
                        work.scanLine(p.y())[p.x()] = v;
                });
                for (const auto& [p, v] : pixels)
                    expected.scanLine(p.y())[p.x()] = v;
                expected = settle(expected);
            } else if (action == 1) {
                // A pen stroke: one undo step at its press.
                snapshot();
                doc.host.tool = ToolKind::Pen;
                const int pen = random.bounded(1, 4);
                doc.gesture.SetPenSize(pen);
                auto point = [&] {
                    // The bounds come from `expected`, not from `start`, because a rotation may
                    // have swapped width and height by now.
                    return QPoint(random.bounded(-5, expected.width() + 5),
                                  random.bounded(-5, expected.height() + 5));
                };
                const QPoint press = point();
                QList<QPoint> moves;
                for (int i = random.bounded(4); i > 0; --i)
                    moves.append(point());
                const QPoint release = point();
                doc.gesture.Press(press, Qt::LeftButton, Qt::NoModifier);
                for (QPoint p : moves)
                    doc.gesture.Move(p);
                doc.gesture.Release(release);
                // Each move (the line from the previous point, then the mark) is committed on
                // its own, so the mask follows each.
                tools::PenDot(expected, press.x(), press.y(), pen, Fore);
                expected = settle(expected);
                QPoint from = press;
                for (QPoint p : moves + QList<QPoint>{release}) {
                    tools::DrawLine(expected, from.x(), from.y(), p.x(), p.y(), pen, Fore);
                    tools::PenDot(expected, p.x(), p.y(), pen, Fore);
                    expected = settle(expected);
                    from = p;
                }
            } else if (action <= 4) {
                snapshot();
                const Transform t = action == 2   ? Transform::Rotate
                                    : action == 3 ? Transform::Flip
                                                  : Transform::Mirror;
                doc.document.ApplyTransform(t);
                // RotateImage() returns a new picture, as the size may change, while the other two
                // work in place.
                if (t == Transform::Rotate) expected = RotateImage(expected);
                if (t == Transform::Flip) FlipImage(expected);
                if (t == Transform::Mirror) MirrorImage(expected);
                expectedOrientation = OrientationAfter(t, expectedOrientation); // free pictures too
                expected = settle(expected);
            } else {
                const bool had = !history.isEmpty();
                // With no step left, Undo() must return false and change nothing; the comparisons
                // below then run against the unchanged `expected`.
                QCOMPARE(doc.document.Undo(), had);
                if (had) {
                    const Step back = history.takeLast();
                    // Taken back as it was, without settle(): the saved picture must return pixel
                    // for pixel, and forcing the mask here could hide a difference.
                    expected = back.picture;
                    expectedOrientation = back.orientation;
                }
            }
            QCOMPARE(int(doc.document.Orientation()), expectedOrientation);
            const QString diff = Differences(doc.document.Picture(), expected);
            QVERIFY2(diff.isEmpty(), qPrintable(what + QStringLiteral(": ") + diff));
            const QString stored = Differences(doc.document.Store().Image, expected);
            QVERIFY2(stored.isEmpty(), qPrintable(what + QStringLiteral(", store: ") + stored));
            // An empty history counts as -1, not 0; otherwise the number equals the steps held,
            // which snapshot() keeps within the slot count.
            QCOMPARE(doc.document.UndoCount(), int16_t(history.isEmpty() ? -1 : history.size()));
        }
    }
};

// The Q_OBJECT class is defined in this .cpp, so the generated moc file has to be included after
// it, or the test's meta-object code would not be built in.
QTEST_MAIN(TestToolGesture)
#include "test_tool_gesture.moc"
