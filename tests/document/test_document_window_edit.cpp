// SPDX-License-Identifier: GPL-3.0-or-later

// The selection tool, the floating pieces, the clipboard commands and Rotate,
// Flip and Mirror of the document window. The mouse behaviour is driven
// through the real paint box.

#include "document/command_surface.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "document/model/tools/tool_registry.h"
#include "document/scroll_box.h"
#include "edit/clipboard_image.h"
#include "edit/paste_ops.h"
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
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <memory>

namespace {

using BmpFixture::Picture;
using DocumentFixture::Differences;
using DocumentFixture::Masked;

// Indices 1..190 that differ from their neighbours.
QImage Pattern(int width, int height, int seed = 0) {
    QImage p = Picture(width, height, 0);
    // The steps of 7 across and 31 down are not multiples of 190, so pixels side by side or one
    // above the other differ: (0,0) gives 1, (1,0) gives 8 and (0,1) gives 32. Index 0 does not
    // occur, so even a picture of car size made here has no background corners and is not taken
    // for a car.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 7 + y * 31 + seed) % 190);
    return p;
}

// A home-orientation car: background corners, a pattern inside.
QImage HomeCar() {
    QImage p = Picture(CarWidth, CarHeight, 0);
    // Rows 20 to 149 and columns 10 to 244 get indices 1 to 150; the rest stays 0. The margin
    // keeps all four corners in the background colour, which is what makes the window treat the
    // opened picture as a car.
    for (int y = 20; y < 150; ++y)
        for (int x = 10; x < 245; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 11) % 150);
    return p;
}

// The same size turned upright (orientation 1 and its like): 164 x 256.
QImage UprightCar() {
    QImage p = Picture(CarHeight, CarWidth, 0);
    // The same idea with the sides exchanged: the pattern covers columns 20 to 149 and rows 10 to
    // 244, so the corners stay 0 in the upright shape as well.
    for (int y = 10; y < 245; ++y)
        for (int x = 20; x < 150; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 5 + y * 3) % 150);
    return p;
}

// A car in `orientation`: every corner in the background colour but the one
// that the masks of that orientation leave paintable, which the car test
// does not examine.
QImage CarIn(int orientation) {
    // The width of the orientation's mask tells whether the picture stands upright: a mask as wide
    // as CarHeight needs the 164 x 256 shape.
    const bool upright = MaskWidth[size_t(orientation)] == CarHeight;
    QImage p = upright ? UprightCar() : HomeCar();
    // Turning clockwise takes the home corner (r,b) to (0,b), then (0,0), then (r,0), which are
    // entries 0 to 3. Flip takes it to (r,0) and mirror to (0,b), entries 4 and 5; turning those
    // two once more gives (r,b) and (0,0), entries 6 and 7.
    const int r = p.width() - 1, b = p.height() - 1;
    // Where the home picture's bottom-right corner lies in each orientation.
    const QPoint paintable[8] = {{r, b}, {0, b}, {0, 0}, {r, 0}, {r, 0}, {0, b}, {r, b}, {0, 0}};
    // Index 7 in this corner is what tells the orientations of one shape apart. The wide pictures
    // (0, 2, 4, 5) each colour a different corner, and so do the upright ones (1, 3, 6, 7), so
    // shape and corner together name one orientation.
    p.setPixel(paintable[orientation], 7);
    return p;
}

QImage Solid(int width, int height, uint8_t index) {
    return Picture(width, height, index);
}

// The clipboard belongs to the application, not to a test, so what one test puts there outlives it
// until init or cleanup clears it.
QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

void PutPiece(const QImage& piece) {
    // QClipboard::setMimeData takes ownership of the object, hence release(): a smart pointer that
    // kept it would delete it a second time.
    Clipboard()->setMimeData(PieceMimeData(piece).release());
}

// A picture as another program offers it: PNG only, in its own colours.
void PutForeignPng(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QVERIFY in a helper returns from the helper alone. If the PNG cannot be written, the test is
    // marked as failed but goes on with the old clipboard contents, so later failures of the same
    // test may only follow from this one.
    QVERIFY(QImageWriter(&buffer, "png").write(picture));
    // The clipboard becomes the owner, so there is no delete here. The mime data keeps its own
    // share of the bytes, which lets the local array go out of scope.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    Clipboard()->setMimeData(data);
}

// The piece on the clipboard, as a paste would read it.
QImage ClipboardPieceImage() {
    return PieceFromMimeData(Clipboard()->mimeData()).Image;
}

// The piece of `image` inside `rect`.
QImage Region(const QImage& image, const QRect& rect) {
    // Callers give left, top, width and height, so QRect(10, 20, 40, 20) names the same pixels as
    // the selection (10,20) - (50,40).
    return CopyPiece(image, PixelRect::FromQRect(rect));
}

// The numbers go in as they are. Right and bottom are one past the last pixel of a selection,
// unlike QRect::right(), which is left + width - 1.
PixelRect LTRB(int l, int t, int r, int b) {
    return {l, t, r, b};
}

bool Same(const PixelRect& a, const PixelRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

QString Text(const PixelRect& r) {
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// A macro and not a function, so that a failure is reported at the line of the test and returns
// from the test itself. The arguments are written out twice and may be evaluated more than once,
// so they must have no side effects.
#define COMPARE_RECT(actual, expected)                                                                       \
    QVERIFY2(Same(actual, expected), qPrintable(Text(actual) + " not " + Text(expected)))

} // namespace

// The slots below are the tests; a slot whose name ends in _data fills the table of rows for the
// test of the same name. One object serves the whole run, so init builds a new host, directory and
// clipboard state before each test and each row, and cleanup takes them down again. Most tests
// open a picture, send mouse events or commands, then compare the stored image, the shown picture,
// the undo count and the panel texts.
class TestDocumentWindowEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    // Assigning a new directory in init deletes the old one from disk. By then cleanup has
    // destroyed the host, so no document window of the previous test still refers to a file in it.
    std::unique_ptr<QTemporaryDir> dir;
    // Not owned: it points to the object that ScriptedDialogs::Install returns by reference. Tests
    // read its log to see which messages were shown.
    ScriptedDialogs* dialogs = nullptr;

    // The default name gives the same path every time within a test, so tests that hold several
    // pictures open pass a name for each.
    DocumentWindow* Open(const QImage& picture, const QString& name = QStringLiteral("pic.bmp")) {
        return DocumentFixture::OpenPicture(*host, dir->filePath(name), picture);
    }
    // Writes the state directly, so nothing else that pressing a tool button may bring about, such
    // as ending a selection, happens here.
    void Tool(ToolKind tool) { host->State().CurrentTool = tool; }
    QString PanelRect() const { return host->PanelRect()->text(); }

    // The active document's items and buttons, as the host shows them.
    QAction* Item(CommandId id) const { return host->Action(id); }
    // The menu item and the bar button of one command are enabled separately, which is why many
    // tests ask for both. A window that has just been created even holds different states for the
    // two.
    QAbstractButton* Button(CommandId id) const { return host->Commands().BarButtonOf(id); }
    QAction* PasteMenu() const { return host->Commands().Submenu(CommandId::PasteMenu)->menuAction(); }

    static void Press(DocumentWindow* f, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        DocumentFixture::MousePress(f->PaintBox(), p, b);
    }
    static void Move(DocumentWindow* f, QPoint p) { DocumentFixture::MouseMove(f->PaintBox(), p); }
    static void Release(DocumentWindow* f, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        DocumentFixture::MouseRelease(f->PaintBox(), p, b);
    }
    // The release comes at the last move, or at the starting point if there are no moves. Tests
    // that need a release elsewhere call MouseReleased themselves.
    static void Drag(DocumentWindow* f, QPoint from, const QList<QPoint>& moves,
                     Qt::MouseButton b = Qt::LeftButton) {
        Press(f, from, b);
        for (QPoint p : moves)
            Move(f, p);
        Release(f, moves.isEmpty() ? from : moves.last(), b);
    }
    // A selection dragged with the selection tool.
    void Select(DocumentWindow* f, QPoint from, QPoint to) {
        // The one move to the end point is essential: the selection tool takes its second corner
        // from the last move and not from the release, so a press and a release alone would not
        // carry the point `to`.
        Tool(ToolKind::Selection);
        Drag(f, from, {to});
    }

    // The display differs from the store's picture only by an inverted frame
    // of tool 11 around `center` for a piece of `size`.
    static QString FrameOnly(DocumentWindow* f, QPoint center, QSize size) {
        // copy() makes a deep copy, so the frame is drawn into a picture of the test's own and not
        // into the store. The result lists the differing pixels and is empty when there are none;
        // a frame left behind at an earlier position shows up in it as well.
        QImage expected = f->Document().Store().Image.copy();
        const PixelRect r = PieceFrame(center, size);
        tools::DrawPreview(expected, ToolFor(ToolKind::PlacePaste).Info().Shape, r.Left, r.Top, r.Right,
                           r.Bottom, 1);
        return Differences(f->Document().Picture(), expected);
    }

private slots:
    void init() {
        // Comes before the host is created, so that a message shown from the start on is logged
        // and does not open a real dialog that would wait for a user.
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Cleared before any window exists, because a new window sets its Paste state from the
        // clipboard as it finds it.
        Clipboard()->clear();
        host = std::make_unique<FakeHost>();
        // QTemporaryDir::path() has no separator at its end, so one is added here.
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        host->resize(1200, 900);
        host->show();
        // The wait returns false if the window does not come up in time. The test then fails here
        // and does not run against a host that is not on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        // The host goes first, and with it the document windows. Objects handed to deleteLater
        // would otherwise wait for an event loop, so the next line delivers their deletion now,
        // before the next test begins.
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clipboard()->clear();
        // An override cursor holds for the whole application and would outlast the host, so a
        // command that sets one and does not restore it is caught in the test that ran it.
        QVERIFY2(!QApplication::overrideCursor(), "a screen cursor was left set");
    }

    // Selection tool ---------------------------------------------------------

    void dragSortsCorners_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QList<QPoint>>("moves");
        // The text while dragging joins two moments: the second point is the move before the last,
        // while the size is already the last point minus the press. For the first row that is
        // (30,30) with 10 - 50 = -40 and 20 - 40 = -20. A minus sign after the separating dash
        // gives the double dash.
        QTest::addColumn<QString>("moveText");
        QTest::addColumn<QRect>("selection"); // left, top, width, height
        QTest::addColumn<QString>("text");
        QTest::newRow("up and left") << QPoint(50, 40) << QList<QPoint>{{30, 30}, {10, 20}}
                                     << "(50,40) - (30,30) (-40--20)" << QRect(10, 20, 40, 20)
                                     << "(10,20) - (50,40) (40-20)";
        QTest::newRow("down and right")
            << QPoint(10, 20) << QList<QPoint>{{49, 59}, {50, 60}} << "(10,20) - (49,59) (40-40)"
            << QRect(10, 20, 40, 40) << "(10,20) - (50,60) (40-40)";
        // The corners are sorted but not clipped to the image: from (-6,-4) to (20,10) is 26 wide
        // and 14 high.
        QTest::newRow("beyond the image")
            << QPoint(20, 10) << QList<QPoint>{{0, 0}, {-6, -4}} << "(20,10) - (0,0) (-26--14)"
            << QRect(-6, -4, 26, 14) << "(-6,-4) - (20,10) (26-14)";
    }
    void dragSortsCorners() {
        QFETCH(QPoint, from);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QString, moveText);
        QFETCH(QRect, selection);
        QFETCH(QString, text);
        DocumentWindow* form = Open(Pattern(120, 90));
        const QImage before = form->Document().Picture().copy();
        Tool(ToolKind::Selection);
        Press(form, from);
        // The press alone empties the panel; a text appears with the moves.
        QCOMPARE(PanelRect(), QString());
        for (QPoint p : moves)
            Move(form, p);
        QCOMPARE(PanelRect(), moveText);
        QVERIFY(!form->Document().HasSelection());
        // The release point is not used (a real release there would come after a move).
        form->MouseReleased(form->PaintBox(), Qt::LeftButton, Qt::NoModifier, moves.last() + QPoint(7, 3));
        QVERIFY(form->Document().HasSelection());
        // Right and bottom are computed as left + width and top + height, since QRect::right() and
        // bottom() would be one too small for an exclusive edge.
        COMPARE_RECT(form->Document().Selection(),
                     LTRB(selection.left(), selection.top(), selection.left() + selection.width(),
                          selection.top() + selection.height()));
        // The release also rewrites the points of the gesture with the sorted corners. In the
        // first row the press was at (50,40), yet afterwards PressPoint is (10,20) and LastPoint
        // is (50,40).
        QCOMPARE(form->Gesture().PressPoint(), selection.topLeft());
        QCOMPARE(form->Gesture().LastPoint(),
                 selection.topLeft() + QPoint(selection.width(), selection.height()));
        QCOMPARE(form->Document().SelectionPiece().size(), selection.size());
        QCOMPARE(PanelRect(), text);
        QVERIFY(!form->Gesture().Tracking());
        // The rubber band is gone; the frame is drawn only for the screen.
        COMPARE_PICTURES(form->Document().Picture(), before);
        for (QAction* a : {Item(CommandId::Cut), Item(CommandId::Copy),
                           Item(CommandId::PasteIntoSelection)}) // with an empty clipboard too
            QVERIFY(a->isEnabled());
        QVERIFY(Button(CommandId::Cut)->isEnabled() && Button(CommandId::Copy)->isEnabled());
        QVERIFY(!form->Document().Modified());
        // The undo count is -1 as long as no step is recorded, and the first step takes it to 1,
        // not 0. Undoing that single step brings back -1.
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
    }

    void selectionFrameIsDrawnForTheScreenOnly() {
        DocumentWindow* form = Open(Pattern(120, 90));
        Select(form, {10, 20}, {50, 40});
        // The frame goes into the work picture when the window repaints. Calling Repaint here
        // makes the test independent of whether a paint event has already come.
        form->Repaint();
        bool dark = false, light = false;
        // Rows 20 and 39 are the first and the last row of the selection, and columns 10 to 49 its
        // full width, because 50 and 40 are exclusive. The frame alternates between two colours,
        // so every pixel must be one of them and both must turn up.
        for (int x = 10; x < 50; ++x)
            for (int y : {20, 39}) {
                const int i = form->Document().WorkPicture().pixelIndex(x, y);
                QVERIFY2(i == FrameDarkIndex || i == FrameLightIndex, qPrintable(QString::number(x)));
                dark |= i == FrameDarkIndex;
                light |= i == FrameLightIndex;
            }
        QVERIFY(dark && light);
        QCOMPARE(form->Document().WorkPicture().pixelIndex(30, 30),
                 form->Document().Picture().pixelIndex(30, 30));
        QCOMPARE(form->Document().WorkPicture().pixelIndex(50, 30),
                 form->Document().Picture().pixelIndex(50, 30)); // right exclusive
        // Compared with a newly made pattern, as the stored image must be untouched even in the
        // corner where the frame begins.
        QCOMPARE(form->Document().Store().Image.pixelIndex(10, 20), Pattern(120, 90).pixelIndex(10, 20));
    }

    void clickMakesEmptySelection() {
        DocumentWindow* form = Open(Pattern(120, 90));
        // A picture unlike anything in the document, put on the clipboard as a witness: if Copy or
        // Cut wrote even an empty piece, it would be gone.
        const QImage marker = Solid(3, 2, 44);
        PutPiece(marker);
        Select(form, {30, 30}, {30, 30});
        // A selection with no area still counts as a selection, so Cut and Copy are enabled and
        // have to cope with a size of 0 x 0 themselves.
        QVERIFY(form->Document().HasSelection());
        COMPARE_RECT(form->Document().Selection(), LTRB(30, 30, 30, 30));
        QCOMPARE(PanelRect(), QStringLiteral("(30,30) - (30,30) (0-0)"));
        QVERIFY(Item(CommandId::Cut)->isEnabled() && Item(CommandId::Copy)->isEnabled());
        // Cut and Copy of no pixels do nothing: the clipboard keeps its piece.
        host->Trigger(CommandId::Copy);
        host->Trigger(CommandId::Cut);
        COMPARE_PICTURES(ClipboardPieceImage(), marker);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(!form->Document().Modified());
    }

    void otherButtonsKeepOrEndTheSelection() {
        DocumentWindow* form = Open(Pattern(120, 90));
        Select(form, {10, 20}, {50, 40});
        const QString text = PanelRect();
        // The right button does nothing with the selection tool.
        Drag(form, {60, 60}, {{70, 80}}, Qt::RightButton);
        QVERIFY(form->Document().HasSelection());
        COMPARE_RECT(form->Document().Selection(), LTRB(10, 20, 50, 40));
        QCOMPARE(PanelRect(), text);
        // The middle button keeps the old selection until its release.
        Press(form, {60, 60}, Qt::MiddleButton);
        QVERIFY(form->Document().HasSelection());
        QCOMPARE(PanelRect(), text);
        Move(form, {70, 80});
        Release(form, {70, 80}, Qt::MiddleButton);
        // With the middle button the new rectangle replaces the old one at the release, from its
        // own press (60,60) to its last move (70,80).
        COMPARE_RECT(form->Document().Selection(), LTRB(60, 60, 70, 80));
        // A left press ends the selection at once.
        Press(form, {5, 5});
        QVERIFY(!form->Document().HasSelection());
        QCOMPARE(PanelRect(), QString());
        Release(form, {5, 5});
        COMPARE_PICTURES(form->Document().Picture(), form->Document().Store().Image);
    }

    // Cut and Copy -------------------------------------------------------------

    void copyOffersPngThenBmp() {
        const QImage picture = Pattern(300, 200);
        DocumentWindow* form = Open(picture);
        // init has emptied the clipboard, so everything that needs a picture on it starts
        // disabled. Copy must switch these on without the window being activated again.
        QVERIFY(!PasteMenu()->isEnabled());
        QVERIFY(!Button(CommandId::PasteAsNewSelection)->isEnabled());
        Select(form, {10, 20}, {50, 40});
        Button(CommandId::Copy)->click();
        const QStringList formats = Clipboard()->mimeData()->formats();
        // Guards the index in the next line. The order matters as well: a program that takes the
        // first format it understands gets the PNG.
        QVERIFY(formats.size() >= 2);
        QCOMPARE(formats[0], QStringLiteral("image/png"));
        QVERIFY(formats.contains(QStringLiteral("image/bmp")));
        COMPARE_PICTURES(ClipboardPieceImage(), Region(picture, QRect(10, 20, 40, 20)));
        COMPARE_PICTURES(form->Document().SelectionPiece(), Region(picture, QRect(10, 20, 40, 20)));
        QVERIFY(PasteMenu()->isEnabled());
        QVERIFY(Button(CommandId::PasteAsNewSelection)->isEnabled());
        QVERIFY(Item(CommandId::PasteIntoSelection)->isEnabled());
        COMPARE_PICTURES(form->Document().Store().Image, picture);
        QVERIFY(!form->Document().Modified());
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
    }

    void copyReachingBeyondTheImage() {
        const QImage picture = Pattern(40, 30);
        DocumentWindow* form = Open(picture);
        // Dragged from (30,20) to (-4,-2), the selection is 34 x 22 and begins 4 columns and 2
        // rows outside the image. Image pixel (0,0) therefore lies at (4,2) in the piece, and what
        // lies outside is filled with OutsideIndex.
        Select(form, {30, 20}, {-4, -2});
        host->Trigger(CommandId::Copy);
        const QImage piece = ClipboardPieceImage();
        QCOMPARE(piece.size(), QSize(34, 22));
        QCOMPARE(piece.pixelIndex(4, 2), picture.pixelIndex(0, 0));
        QCOMPARE(piece.pixelIndex(0, 0), int(OutsideIndex));
    }

    void cutErasesToTheBackground() {
        const QImage car = HomeCar();
        DocumentWindow* form = Open(car);
        Select(form, {100, 60}, {140, 90});
        host->Trigger(CommandId::Cut);
        QImage erased = car.copy();
        for (int y = 60; y < 90; ++y)
            for (int x = 100; x < 140; ++x)
                erased.setPixel(x, y, 0);
        // A cut in a car ends with the mask of the orientation, here 0. The expected picture is
        // therefore the erased one with the mask applied, not merely the car with a hole in it.
        COMPARE_PICTURES(form->Document().Store().Image, Masked(erased, 0));
        COMPARE_PICTURES(form->Document().Picture(), form->Document().Store().Image);
        // The cut pixels, as the picture showed them.
        COMPARE_PICTURES(ClipboardPieceImage(), Region(car, QRect(100, 60, 40, 30)));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
        QVERIFY(form->Document().HasSelection());
        QVERIFY(Item(CommandId::PasteIntoSelection)->isEnabled() &&
                Button(CommandId::PasteAsNewSelection)->isEnabled());
        form->Repaint();
        for (QPoint p : {QPoint(100, 60), QPoint(101, 60), QPoint(139, 89)}) { // the frame stays
            const int i = form->Document().WorkPicture().pixelIndex(p);
            QVERIFY(i == FrameDarkIndex || i == FrameLightIndex);
        }
        // Once more on the same rectangle: background, and the pixels the mask forced.
        Button(CommandId::Cut)->click();
        COMPARE_PICTURES(ClipboardPieceImage(), Region(Masked(erased, 0), QRect(100, 60, 40, 30)));
        // The second cut records a step of its own, although the rectangle had been erased before.
        QCOMPARE(form->Document().UndoCount(), int16_t(2));
        host->Trigger(CommandId::Undo);
        host->Trigger(CommandId::Undo);
        // The result is the car as it was opened, not Masked(car, 0): the first snapshot was taken
        // before both the erasing and the mask.
        COMPARE_PICTURES(form->Document().Picture(), car);
    }

    // An erased area (index 255, the colour of index 0) is transparent when a
    // piece that holds it is pasted with the default transparent colour.
    void erasedAreaShowsThroughAPaste() {
        const QImage picture = Pattern(160, 100);
        DocumentWindow* form = Open(picture);
        // The cut leaves a 10 x 10 hole, and the copy then takes 5 pixels more on each side. The
        // piece is 20 x 20 and has the hole from (5,5) to (14,14), with picture pixels all round
        // it.
        Select(form, {10, 10}, {20, 20});
        host->Trigger(CommandId::Cut);
        Select(form, {5, 5}, {25, 25});
        host->Trigger(CommandId::Copy);
        host->Trigger(CommandId::PasteAsNewSelection);
        // Starting a placement moves the real pointer. Its event is taken here, before the test
        // sends its own moves; arriving later, it would carry the piece away from the expected
        // place.
        QCoreApplication::processEvents(); // the pointer moved to the middle
        Move(form, {100, 60});
        Press(form, {100, 60});
        Release(form, {100, 60});
        // The piece (20 x 20) lies from (90, 50); its erased part from (95, 55).
        const QImage result = form->Document().Store().Image;
        QCOMPARE(result.pixelIndex(92, 52), picture.pixelIndex(7, 7));   // the piece
        QCOMPARE(result.pixelIndex(97, 57), picture.pixelIndex(97, 57)); // shows through
        QCOMPARE(result.pixelIndex(104, 64), picture.pixelIndex(104, 64));
        // The first pixel after the hole: (105,65) is (15,15) in the piece, which was copied from
        // (20,20) of the picture.
        QCOMPARE(result.pixelIndex(105, 65), picture.pixelIndex(20, 20));
    }

    // Floating pieces --------------------------------------------------------------

    void placementFollowsAndDrops_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("last");
        // The frame runs from the centre minus half the size to the centre plus half the size,
        // with the halves rounded down. For 41 x 20 around (100,50) these are 20 and 10, which
        // gives 80 to 120 and 40 to 60.
        QTest::addColumn<QRect>("frame"); // left, top, right, bottom as a rect from the corners
        QTest::addColumn<QString>("text");
        QTest::newRow("41 x 20") << QSize(41, 20) << QPoint(100, 50) << QRect(QPoint(80, 40), QPoint(120, 60))
                                 << "(80,40) - (120,60) (41-20)";
        QTest::newRow("odd 9") << QSize(9, 9) << QPoint(60, 60) << QRect(QPoint(56, 56), QPoint(64, 64))
                               << "(56,56) - (64,64) (9-9)";
        // Half of 8 and half of 9 are both 4, so this frame equals that of the row before. For an
        // even size the frame reaches one pixel beyond the piece, which covers 56 to 63 here,
        // while the text gives the size of the piece.
        QTest::newRow("even 8") << QSize(8, 8) << QPoint(60, 60) << QRect(QPoint(56, 56), QPoint(64, 64))
                                << "(56,56) - (64,64) (8-8)";
    }
    void placementFollowsAndDrops() {
        QFETCH(QSize, size);
        QFETCH(QPoint, last);
        QFETCH(QRect, frame);
        QFETCH(QString, text);
        const QImage picture = Pattern(200, 120);
        DocumentWindow* form = Open(picture);
        // A selection made beforehand, so that the test can see the placement end it.
        Select(form, {1, 1}, {5, 5});
        PutPiece(Solid(size.width(), size.height(), 77));
        // click() does nothing on a disabled button, so the button is enabled by hand. The test
        // then does not depend on whether the change of the clipboard has reached the window.
        Button(CommandId::PasteAsNewSelection)->setEnabled(true);
        Button(CommandId::PasteAsNewSelection)->click();
        QCoreApplication::processEvents(); // the pointer moved to the middle
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::PlacePaste));
        QCOMPARE(int(form->Gesture().WindowTool()), int(ToolKind::PlacePaste));
        QVERIFY(form->Gesture().Tracking());
        QVERIFY(!form->Document().HasSelection());
        QCOMPARE(form->Gesture().PasteSize().width(), size.width());
        QCOMPARE(form->Gesture().PasteSize().height(), size.height());
        QCOMPARE(form->ScrollView()->cursor().shape(), FakeHost::CursorShape(crMove));
        // The frame is already there before the test's first move, around the point the placement
        // started from.
        const QString atStart = FrameOnly(form, form->Gesture().LastPoint(), size);
        QVERIFY2(atStart.isEmpty(), qPrintable(atStart));

        // Two moves in a row: the frame of the first must be taken away again when the second is
        // drawn, and the FrameOnly check further down would show any remains of it.
        Move(form, last - QPoint(3, 2));
        Move(form, last);
        COMPARE_RECT(form->Document().Selection(),
                     LTRB(frame.left(), frame.top(), frame.right(), frame.bottom()));
        QCOMPARE(PanelRect(), text);
        // Floating: opaque on the screen, the frame inverted in the display,
        // nothing in the image.
        form->Repaint();
        QCOMPARE(form->Document().WorkPicture().pixelIndex(frame.topLeft() + QPoint(1, 1)), 77);
        QCOMPARE(form->Document().WorkPicture().pixelIndex(frame.topLeft() +
                                                           QPoint(size.width() - 1, size.height() - 1)),
                 77);
        const QString floating = FrameOnly(form, last, size);
        QVERIFY2(floating.isEmpty(), qPrintable(floating));
        COMPARE_PICTURES(form->Document().Store().Image, picture);

        // The press moves nothing; the release drops the piece at the last point
        // the window saw, and shows its own point's frame in the panel.
        Press(form, last);
        form->MouseReleased(form->PaintBox(), Qt::LeftButton, Qt::NoModifier, last + QPoint(2, 1));
        QImage expected = picture.copy();
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                expected.setPixel(frame.left() + x, frame.top() + y, 77);
        // The piece begins at the top-left corner of the frame, and each of its pixels is drawn,
        // as index 77 is not the transparent colour here.
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        COMPARE_PICTURES(form->Document().Picture(), expected); // no frame left
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
        QVERIFY(!form->Gesture().Tracking());
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(int(form->Gesture().WindowTool()), int(ToolKind::None));
        QCOMPARE(host->ArrowDownCalls, 1);
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!form->Document().HasSelection());
        // The drop shows the release point's frame in the panel.
        QCOMPARE(PanelRect(), PieceStatusText(last + QPoint(2, 1), size));
    }

    void pressDuringPlacementOnlyMovesThePoints() {
        const QImage picture = Pattern(200, 120);
        DocumentWindow* form = Open(picture);
        PutPiece(Solid(10, 6, 77));
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        Move(form, {100, 50});
        // A press away from the last move takes the piece there at once but does not drop it:
        // still tracking, no undo step, and the frame is now around (30,30).
        Press(form, {30, 30});
        QVERIFY(form->Gesture().Tracking());
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QCOMPARE(form->Gesture().PressPoint(), QPoint(30, 30));
        const QString frame = FrameOnly(form, {30, 30}, {10, 6});
        QVERIFY2(frame.isEmpty(), qPrintable(frame));
        Release(form, {30, 30});
        QImage expected = picture.copy();
        // Half of 10 x 6 is 5 and 3, so the piece centred on (30,30) begins at (25,27).
        DrawPiece(expected, Solid(10, 6, 77), {25, 27});
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        COMPARE_PICTURES(form->Document().Picture(), expected);
    }

    // The main window forwards its moves and releases (its own coordinates).
    void placementOverTheMainWindow() {
        const QImage picture = Pattern(200, 120);
        DocumentWindow* form = Open(picture);
        host->Trigger(CommandId::Zoom200);
        PutPiece(Solid(41, 20, 77));
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        // The host's coordinates are halved at 200%, so (300,140) becomes the centre (150,70) and
        // the 41 x 20 piece has the frame 130 to 170 and 60 to 80.
        form->MouseMoved(host.get(), Qt::NoModifier, QPoint(300, 140));
        COMPARE_RECT(form->Document().Selection(), LTRB(130, 60, 170, 80));
        // The release is at (250,200) in the picture, beyond its 200 x 120 pixels. That point
        // reaches the panel text alone; the piece drops where the last move had put it, at
        // (130,60).
        form->MouseReleased(host.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
        QCOMPARE(PanelRect(), QStringLiteral("(230,190) - (270,210) (41-20)"));
        QImage expected = picture.copy();
        DrawPiece(expected, Solid(41, 20, 77), {130, 60});
        COMPARE_PICTURES(form->Document().Store().Image, expected);
    }

    // Commands and the activation of another window end a placement without
    // committing it.
    void commandsEndThePlacement() {
        const QImage picture = Pattern(200, 120);
        DocumentWindow* form = Open(picture);
        PutPiece(Solid(20, 10, 77));
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        Move(form, {100, 50});
        // The command first ends the placement and then does its own work, so the picture is
        // flipped without the piece. The undo count of 1 further down belongs to the flip, not to
        // a drop.
        host->Trigger(CommandId::Flip);
        QVERIFY(!form->Gesture().Tracking());
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(int(form->Gesture().WindowTool()), int(ToolKind::None));
        QCOMPARE(host->ArrowDownCalls, 1);
        QImage flipped = picture.mirrored(false, true);
        COMPARE_PICTURES(form->Document().Store().Image, flipped);
        COMPARE_PICTURES(form->Document().Picture(), flipped);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        COMPARE_PICTURES(form->Document().UndoStates().Slot(0).Bitmap, picture); // the snapshot has no frame
        // A click where the piece had floated must leave the image as it is, since the tool and
        // the gesture have both ended.
        Press(form, {100, 50});
        Release(form, {100, 50});
        COMPARE_PICTURES(form->Document().Store().Image, flipped);

        // Another placement, of another size, replaces the first one: one frame only.
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        Move(form, {60, 40});
        // The second piece has another size on purpose. Removing the old frame with the size of
        // the new piece would leave parts of it in the picture.
        PutPiece(Solid(7, 4, 78));
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        QVERIFY(form->Gesture().Tracking());
        const QString one = FrameOnly(form, form->Gesture().LastPoint(), {7, 4});
        QVERIFY2(one.isEmpty(), qPrintable(one));

        // Opening the other picture activates its window, and this ends the placement in the first
        // one; nothing is dropped there, so its undo count stays at 1.
        DocumentWindow* other = Open(picture, "other.bmp");
        QCOMPARE(host->ActiveDocument(), other);
        QVERIFY(!form->Gesture().Tracking());
        COMPARE_PICTURES(form->Document().Picture(), form->Document().Store().Image);
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(int(other->Gesture().WindowTool()), int(ToolKind::None));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    void pasteWithoutPicture() {
        DocumentWindow* form = Open(Pattern(100, 80));
        Select(form, {10, 10}, {30, 30});
        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        QVERIFY(!form->Gesture().Tracking());
        // With nothing to paste, the command must stop before it changes anything: tool, cursor
        // and selection stay as they were. Unlike an unreadable picture, an empty clipboard raises
        // no message.
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::Selection));
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::ArrowCursor); // as it was
        QVERIFY(form->Document().HasSelection());
        host->Trigger(CommandId::PasteIntoSelection);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(dialogs->Log.empty());
    }

    // A picture type offered with no data (an empty file copied, or an owner
    // that gave nothing) is a picture that cannot be read, not silence: each
    // paste command says so, and nothing is pasted.
    void emptyPictureIsReported_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "image/png";
        QTest::newRow("bmp") << "image/bmp";
    }
    void emptyPictureIsReported() {
        QFETCH(QString, type);
        const QImage picture = Pattern(100, 80);
        DocumentWindow* form = Open(picture);
        Select(form, {10, 10}, {30, 30});
        auto* data = new QMimeData;
        // The type is listed in the mime data even though its data is empty, so the check for an
        // offered picture succeeds and the failure comes when the picture is read.
        data->setData(type, QByteArray());
        Clipboard()->setMimeData(data);
        form->ClipboardChanged();          // as the main window passes the change on
        QVERIFY(PasteMenu()->isEnabled()); // a picture type is offered
        // Counted beforehand, because Paste As New Image must not leave an empty window behind
        // when it fails.
        const int windows = int(host->Area()->subWindowList().size());

        // Ctrl+V, Ctrl+E, Ctrl+L.
        Item(CommandId::PasteAsNewImage)->trigger();
        Item(CommandId::PasteAsNewSelection)->trigger();
        Item(CommandId::PasteIntoSelection)->trigger();
        const QString message = PictureUnreadableMessage();
        QCOMPARE(dialogs->Texts("error"), QStringList({message, message, message}));
        QCOMPARE(int(host->Area()->subWindowList().size()), windows);
        QVERIFY(!form->Gesture().Tracking());
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        COMPARE_PICTURES(form->Document().Store().Image, picture);
    }

    void tooLargePictureIsRefused_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("refused");
        // The limit is 16384 pixels for each side. Both sides are tried one pixel above it, and
        // the last row sits exactly on it and must still be accepted.
        QTest::newRow("16385 wide") << QSize(16385, 2) << true;
        QTest::newRow("16385 high") << QSize(1, 16385) << true;
        QTest::newRow("16384 wide") << QSize(16384, 1) << false;
    }
    void tooLargePictureIsRefused() {
        QFETCH(QSize, size);
        QFETCH(bool, refused);
        const QImage picture = Pattern(100, 80);
        DocumentWindow* form = Open(picture);
        Select(form, {10, 10}, {30, 30});
        QImage big(size, QImage::Format_RGB32);
        big.fill(GameColor(33));
        PutForeignPng(big);
        const QString message = PictureTooLargeMessage(size);
        const int windows = int(host->Area()->subWindowList().size());

        host->Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        QCOMPARE(form->Gesture().Tracking(), !refused);
        if (!refused) {
            // In the accepted case the piece is now floating. The placement is cancelled and the
            // piece must still have its full size, so it was not cut down to the limit.
            form->CancelPlacement();
            QCOMPARE(form->Document().SelectionPiece().size(), size);
            QVERIFY(dialogs->Log.empty());
            return;
        }
        // The refusal comes before the tool changes, so the selection and its tool are still in
        // use and Paste Into Selection can be tried next.
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::Selection));
        QVERIFY(form->Document().HasSelection());
        host->Trigger(CommandId::PasteIntoSelection);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        host->Trigger(CommandId::PasteAsNewImage);
        QCOMPARE(int(host->Area()->subWindowList().size()), windows);
        QCOMPARE(dialogs->Texts("error"), QStringList({message, message, message}));
        QVERIFY(message.contains(QStringLiteral("16384")));
        COMPARE_PICTURES(form->Document().Store().Image, picture);
        QVERIFY(!form->Document().Modified());
    }

    // Paste Into Selection -------------------------------------------------------

    void pasteIntoSelection_data() {
        QTest::addColumn<QSize>("pieceSize");
        QTest::newRow("exact size") << QSize(20, 15);
        QTest::newRow("one wider: stretched") << QSize(21, 15);
        QTest::newRow("smaller: stretched") << QSize(7, 4);
    }
    void pasteIntoSelection() {
        QFETCH(QSize, pieceSize);
        const QImage picture = Pattern(100, 80);
        DocumentWindow* form = Open(picture);
        // Dragged from the bottom right to the top left, so the paste also depends on the sorted
        // corners. The selection is (10,10) - (30,25), 20 x 15 pixels.
        Select(form, {30, 25}, {10, 10});
        // The seed matters. The picture at (10,10) has 10 * 7 + 10 * 31 = 380, a multiple of 190,
        // so from there it repeats the unseeded pattern from (0,0). An unseeded piece of the exact
        // size would equal what lies under it, and the test could not see whether anything was
        // pasted.
        const QImage piece = Pattern(pieceSize.width(), pieceSize.height(), 50);
        PutPiece(piece);
        host->Trigger(CommandId::PasteIntoSelection);
        QImage expected = picture.copy();
        DrawPiece(expected, StretchPiece(piece, QSize(20, 15)), {10, 10});
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        // The last pixel of the selection takes the last pixel of the piece, so nothing is shifted
        // or lost at the far edges when no stretching is needed.
        if (pieceSize == QSize(20, 15)) QCOMPARE(expected.pixelIndex(29, 24), piece.pixelIndex(19, 14));
        QCOMPARE(form->Document().Store().Image.pixelIndex(30, 24),
                 picture.pixelIndex(30, 24)); // right exclusive
        QVERIFY(form->Document().HasSelection());
        COMPARE_RECT(form->Document().Selection(), LTRB(10, 10, 30, 25));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
    }

    // The transparent colour lets the image show through, and the pass over
    // the column Right and the row Bottom leaves the image as it is there.
    void pasteIntoSelectionTransparency() {
        QImage picture = Pattern(100, 80);
        // The column and the row just past the selection (10,10) - (30,25) hold the transparent
        // index. Any pixel of the piece that got there would change the 7.
        for (int i = 0; i < 40; ++i) {
            picture.setPixel(30, i, 7); // the column x = Right
            picture.setPixel(i, 25, 7); // the row y = Bottom
        }
        DocumentWindow* form = Open(picture);
        host->State().TransparentIndex = 7;
        form->SetActive(true); // takes the main window's colours
        QCOMPARE(form->Document().TransparentIndex(), uint8_t(7));
        Select(form, {10, 10}, {30, 25});
        QImage piece = Solid(20, 15, 90);
        // Row 5 of the piece is transparent. It lands on row 10 + 5 = 15 of the image, which is
        // why (12,15) must keep its old pixel while (12,12) becomes 90.
        for (int x = 0; x < 20; ++x)
            piece.setPixel(x, 5, 7);
        PutPiece(piece);
        host->Trigger(CommandId::PasteIntoSelection);
        const QImage result = form->Document().Store().Image;
        QCOMPARE(result.pixelIndex(12, 12), 90);
        QCOMPARE(result.pixelIndex(12, 15), picture.pixelIndex(12, 15)); // shows through
        for (int i = 0; i < 40; ++i) {
            QCOMPARE(result.pixelIndex(30, i), 7);
            QCOMPARE(result.pixelIndex(i, 25), 7);
        }
    }

    void pasteIntoSelectionNeedsASelection() {
        DocumentWindow* form = Open(Pattern(100, 80));
        PutPiece(Solid(5, 5, 90));
        QVERIFY(!Item(CommandId::PasteIntoSelection)->isEnabled());
        host->Commands().Run(
            CommandId::PasteIntoSelection); // its own guard, as code or a button would run it
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(!form->Document().Modified());
    }

    // Select All, Empty Clipboard and the enabling of the items --------------------

    void selectAll_data() {
        QTest::addColumn<bool>("picture");
        QTest::newRow("picture on the clipboard") << true;
        QTest::newRow("empty clipboard") << false;
    }
    void selectAll() {
        QFETCH(bool, picture);
        DocumentWindow* form = Open(UprightCar());
        if (picture) PutPiece(Solid(2, 2, 5));
        host->Trigger(CommandId::SelectAll);
        QVERIFY(form->Document().HasSelection());
        COMPARE_RECT(form->Document().Selection(), LTRB(0, 0, 164, 256));
        QCOMPARE(PanelRect(), QStringLiteral("(0,0) - (164,256) (164-256)"));
        QVERIFY(Item(CommandId::Cut)->isEnabled() && Item(CommandId::Copy)->isEnabled());
        QVERIFY(Button(CommandId::Cut)->isEnabled() && Button(CommandId::Copy)->isEnabled());
        // Here Paste Into Selection follows the clipboard. After a selection made with the mouse
        // it is enabled even when the clipboard is empty, as dragSortsCorners shows.
        QCOMPARE(Item(CommandId::PasteIntoSelection)->isEnabled(), picture);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
    }

    void enablingTable() {
        // At creation: Paste by the clipboard, Cut and Copy items off, their
        // buttons on, Into Selection on. A window not yet active keeps these
        // states in its document; the host's items show the active window's.
        for (bool picture : {false, true}) {
            // The empty clipboard has to be tried first. The piece put there in the second pass
            // also stays for the windows opened after the loop, which need it for their Paste
            // items.
            if (picture) PutPiece(Solid(2, 2, 5));
            DocumentWindow created(nullptr, host.get()); // not activated
            const ImageDocument::ClipboardCommands& states = created.Document().Commands();
            QCOMPARE(states.Paste, picture);
            QVERIFY(!states.CutCopyItems);
            QVERIFY(states.CutCopyButtons);
            QVERIFY(states.IntoSelection);
        }
        DocumentWindow* first = Open(Pattern(60, 40), "first.bmp");
        DocumentWindow* second = Open(Pattern(60, 40), "second.bmp");

        // Activation: exactly the clipboard and the selection.
        host->Area()->setActiveSubWindow(first);
        QCOMPARE(host->ActiveDocument(), first);
        QVERIFY(PasteMenu()->isEnabled() && Button(CommandId::PasteAsNewSelection)->isEnabled());
        for (CommandId id : {CommandId::Cut, CommandId::Copy, CommandId::PasteIntoSelection})
            QVERIFY(!Item(id)->isEnabled());
        QVERIFY(!Button(CommandId::Cut)->isEnabled() && !Button(CommandId::Copy)->isEnabled());

        // Empty Clipboard: this window's Paste items only, until activation.
        host->Trigger(CommandId::EmptyClipboard);
        QVERIFY(!HasClipboardPicture(Clipboard()->mimeData()));
        QVERIFY(!PasteMenu()->isEnabled() && !Button(CommandId::PasteAsNewSelection)->isEnabled());
        // The second window still holds the state from before the clipboard was emptied. Its
        // activation below corrects it, so each window reads the clipboard anew when it becomes
        // active.
        QVERIFY(second->Document().Commands().Paste);
        host->Area()->setActiveSubWindow(second);
        QCOMPARE(host->ActiveDocument(), second);
        QVERIFY(!PasteMenu()->isEnabled() && !Button(CommandId::PasteAsNewSelection)->isEnabled());

        // A selection with the mouse, then Copy: everything on.
        Select(second, {5, 5}, {20, 20});
        host->Trigger(CommandId::Copy);
        QVERIFY(PasteMenu()->isEnabled() && Button(CommandId::PasteAsNewSelection)->isEnabled());
        QVERIFY(Item(CommandId::PasteIntoSelection)->isEnabled());
        // Going to the other window and back makes the second one work out its states again. Its
        // selection has survived, so the commands are enabled and its rectangle is back in the
        // panel.
        host->Area()->setActiveSubWindow(first);
        host->Area()->setActiveSubWindow(second);
        QCOMPARE(host->ActiveDocument(), second);
        for (CommandId id : {CommandId::Cut, CommandId::Copy, CommandId::PasteIntoSelection})
            QVERIFY(Item(id)->isEnabled());
        QCOMPARE(PanelRect(), QStringLiteral("(5,5) - (20,20) (15-15)"));

        // The Arrow and Selection buttons end the selection.
        second->WithdrawSelection();
        for (CommandId id : {CommandId::Cut, CommandId::Copy, CommandId::PasteIntoSelection})
            QVERIFY(!Item(id)->isEnabled());
        QVERIFY(!Button(CommandId::Cut)->isEnabled() && !Button(CommandId::Copy)->isEnabled());
        // Cut run without a selection (as code or a button would, whatever the item's state) does nothing.
        host->Commands().Run(CommandId::Cut);
        QCOMPARE(second->Document().UndoCount(), int16_t(-1));
    }

    // Rotate, Flip and Mirror ------------------------------------------------------

    void fourRotates() {
        DocumentWindow* form = Open(HomeCar());
        QVERIFY(form->Document().MaskOn());
        const QSize client = form->widget()->size();
        // After an odd number of turns the picture stands upright, and after the fourth the
        // orientation is 0 again. The window and the paint box exchange their sides each time
        // along with the picture.
        for (int k = 1; k <= 4; ++k) {
            Item(CommandId::Rotate)->trigger();
            QCOMPARE(int(form->Document().Orientation()), k % 4);
            const QSize size = k % 2 ? QSize(CarHeight, CarWidth) : QSize(CarWidth, CarHeight);
            QCOMPARE(form->Document().Picture().size(), size);
            QCOMPARE(form->Document().Store().Image.size(), size);
            QCOMPARE(form->PaintBox()->size(), size);
            QCOMPARE(form->widget()->size(), k % 2 ? client.transposed() : client);
            QCOMPARE(host->PanelSize()->text(),
                     QStringLiteral("Image : %1 x %2 Car File  100%").arg(size.width()).arg(size.height()));
            // Applying the mask of the present orientation to the stored image once more must
            // change nothing, so each turn has already applied it.
            COMPARE_PICTURES(form->Document().Store().Image, Masked(form->Document().Store().Image, k % 4));
        }
        // Four turns give the home car under the home mask alone. The masks used on the way must
        // therefore have touched the same pixels of the car, each in its own orientation.
        COMPARE_PICTURES(form->Document().Store().Image, Masked(HomeCar(), 0));
        QCOMPARE(form->Document().UndoCount(), int16_t(4));
    }

    void rotateMovesCorners() {
        QImage picture = Pattern(CarWidth, CarHeight); // not a car: no background corners
        picture.setPixel(0, 0, 101);
        picture.setPixel(0, CarHeight - 1, 102);
        DocumentWindow* form = Open(picture);
        QVERIFY(!form->Document().MaskOn());
        host->Trigger(CommandId::Rotate);
        // A clockwise turn takes the top-left corner to the top right, column 163 of the 164, and
        // the bottom-left corner to the top left. Turning the other way would exchange these
        // places.
        QCOMPARE(form->Document().Picture().pixelIndex(163, 0), 101);
        QCOMPARE(form->Document().Picture().pixelIndex(0, 0), 102);
        COMPARE_PICTURES(form->Document().Store().Image, picture.transformed(QTransform().rotate(90)));
    }

    void rotateAtZoomSizesThePaintBox() {
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(CommandId::Zoom200);
        host->Trigger(CommandId::Rotate);
        // The paint box grows with the zoom, to 328 x 512 here, while the panel keeps giving the
        // size of the picture itself.
        QCOMPARE(form->PaintBox()->size(), QSize(2 * CarHeight, 2 * CarWidth));
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 164 x 256 Car File  200%"));
    }

    void flipThenMirrorIsTwoRotates() {
        const QImage home = HomeCar();
        DocumentWindow* a = Open(home, "a.bmp");
        // Commands go to the active document, which is the window opened last. Each group of
        // commands must therefore follow its own Open directly.
        host->Trigger(CommandId::Flip);
        host->Trigger(CommandId::Mirror);
        DocumentWindow* b = Open(home, "b.bmp");
        host->Trigger(CommandId::Rotate);
        host->Trigger(CommandId::Rotate);
        QCOMPARE(int(a->Document().Orientation()), 2);
        QCOMPARE(int(b->Document().Orientation()), 2);
        COMPARE_PICTURES(a->Document().Store().Image, b->Document().Store().Image);
        COMPARE_PICTURES(a->Document().Store().Image, Masked(home.mirrored(true, true), 2));

        // The same comparison for a flip followed by a turn, and a turn followed by a mirror. In
        // the orientation table the first goes 0, 4, 6 and the second 0, 1, 6.
        DocumentWindow* c = Open(home, "c.bmp");
        host->Trigger(CommandId::Flip);
        host->Trigger(CommandId::Rotate);
        DocumentWindow* d = Open(home, "d.bmp");
        host->Trigger(CommandId::Rotate);
        host->Trigger(CommandId::Mirror);
        QCOMPARE(int(c->Document().Orientation()), 6);
        QCOMPARE(int(d->Document().Orientation()), 6);
        COMPARE_PICTURES(c->Document().Store().Image, d->Document().Store().Image);
    }

    void orientationTable_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("command"); // a Transform
        QTest::addColumn<int>("expected");
        // The row is the orientation before the command, and the columns are rotate, flip and
        // mirror. Flip and mirror undo themselves: 1 flips to 7 and 7 flips to 1. Rotate runs in
        // two rings, 0 1 2 3 and 4 6 5 7, so a changed entry must still fit its partners.
        const int table[8][3] = {{1, 4, 5}, {2, 7, 6}, {3, 5, 4}, {0, 6, 7},
                                 {6, 0, 2}, {7, 2, 0}, {5, 3, 1}, {4, 1, 3}};
        const char* names[] = {"rotate", "flip", "mirror"};
        for (int o = 0; o < 8; ++o)
            for (int c = 0; c < 3; ++c)
                QTest::addRow("%d %s", o, names[c]) << o << c << table[o][c];
    }
    void orientationTable() {
        QFETCH(int, start);
        QFETCH(int, command);
        QFETCH(int, expected);
        DocumentWindow* form = Open(CarIn(start));
        QVERIFY(form->Document().MaskOn());
        // Opening the picture has to find the orientation from its shape and its one coloured
        // corner; without this the expected value would say nothing about the command.
        QCOMPARE(int(form->Document().Orientation()), start);
        const QImage before = form->Document().Picture().copy();
        // The order must match both the columns of the table and the values of Transform, because
        // `command` indexes this array and is compared with the enumerators below.
        QAction* items[] = {Item(CommandId::Rotate), Item(CommandId::Flip), Item(CommandId::Mirror)};
        items[command]->trigger();
        QCOMPARE(int(form->Document().Orientation()), expected);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QVERIFY(form->Document().Modified());
        // The pixels moved as the command says, then the mask of the new orientation.
        QImage moved = before;
        if (command == int(Transform::Rotate)) moved = before.transformed(QTransform().rotate(90));
        if (command == int(Transform::Flip)) moved = before.mirrored(false, true);
        if (command == int(Transform::Mirror)) moved = before.mirrored(true, false);
        // Brings the moved picture to 8-bit indices with the game's colour table whatever format
        // Qt returned, since the mask and the comparison work on indices.
        moved = moved.convertToFormat(QImage::Format_Indexed8, GameColorTable());
        COMPARE_PICTURES(form->Document().Store().Image, Masked(moved, expected));
        COMPARE_PICTURES(form->Document().Picture(), form->Document().Store().Image);
    }

    void undoAfterRotate() {
        const QImage home = HomeCar();
        DocumentWindow* form = Open(home);
        const QSize client = form->widget()->size();
        host->Trigger(CommandId::Rotate);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        host->Trigger(CommandId::Undo);
        QCOMPARE(int(form->Document().Orientation()), 0);
        QCOMPARE(form->Document().Picture().size(), QSize(CarWidth, CarHeight));
        QCOMPARE(form->widget()->size(), client);
        // Undo brings back the unmasked car. The mask applied with the turn is undone together
        // with it, and so are the orientation and the size of the window.
        COMPARE_PICTURES(form->Document().Picture(), home);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
    }

    void mirrorAndFlipOfAFreeSizePicture() {
        const QImage picture = Pattern(13, 5);
        DocumentWindow* form = Open(picture);
        host->Trigger(CommandId::Mirror);
        COMPARE_PICTURES(form->Document().Store().Image, picture.mirrored(true, false));
        // The index rows: 13 pixels reversed, the 3 fill bytes still 0.
        const std::vector<uint8_t>& rows = form->Document().Store().IndexBuffer();
        // A row of 13 pixels is filled up to 16 bytes, a multiple of 4, so five rows take 80
        // bytes.
        QCOMPARE(rows.size(), size_t(16 * 5));
        for (int y = 0; y < 5; ++y) {
            // The buffer holds the rows from the bottom up: row 0 of the image starts at byte 64
            // and row 4 at byte 0. Within a row, the mirrored pixel x comes from column 12 - x.
            const uint8_t* row = rows.data() + (4 - y) * 16;
            for (int x = 0; x < 13; ++x)
                QCOMPARE(int(row[x]), picture.pixelIndex(12 - x, y));
            QCOMPARE(int(row[13]) + row[14] + row[15], 0);
        }
        host->Trigger(CommandId::Flip);
        COMPARE_PICTURES(form->Document().Store().Image, picture.mirrored(true, true));
        // Mirror takes orientation 0 to 5, and flip takes 5 to 2.
        QCOMPARE(int(form->Document().Orientation()), 2); // the table holds for any picture; no mask applies
        QCOMPARE(form->Document().UndoCount(), int16_t(2));
    }

    void transformsKeepTheSelection() {
        DocumentWindow* form = Open(HomeCar());
        Select(form, {10, 20}, {50, 40});
        host->Trigger(CommandId::Rotate);
        host->Trigger(CommandId::Mirror);
        QVERIFY(form->Document().HasSelection());
        // The rectangle keeps its numbers and is not turned with the picture, so after these
        // commands it encloses other pixels than before.
        COMPARE_RECT(form->Document().Selection(), LTRB(10, 20, 50, 40));
    }

    // Paste As New Image -------------------------------------------------------------

    void pasteAsNewImage_data() {
        QTest::addColumn<QImage>("picture"); // in its own colours
        QTest::addColumn<bool>("car");
        QImage home(CarWidth, CarHeight, QImage::Format_RGB32);
        home.fill(GameColor(0));
        for (int y = 30; y < 90; ++y)
            for (int x = 40; x < 200; ++x)
                home.setPixel(x, y, GameColor(60 + x % 50));
        home.setPixel(CarWidth - 1, CarHeight - 1, GameColor(5)); // not examined
        home.setPixel(150, 25, GameColor(33));                    // protected: the mask is not applied
        QTest::newRow("car") << home << true;
        QImage corner = home;
        // One coloured corner among those the car test examines is enough to make this a plain
        // picture, although its size is that of a car.
        corner.setPixel(CarWidth - 1, 0, GameColor(5));
        QTest::newRow("top-right corner coloured") << corner << false;
        QImage near = home;
        near.setPixel(0, CarHeight - 1, 0xFF97AB7E); // maps to index 0, but is another colour
        QTest::newRow("corner of a nearby colour") << near << false;
        // A picture opened from a file may be a car in the upright shape, but a pasted one counts
        // as a car only in the home shape, even with all corners in the background colour.
        QImage upright(CarHeight, CarWidth, QImage::Format_RGB32);
        upright.fill(GameColor(0));
        QTest::newRow("164 x 256") << upright << false;
        QImage other(30, 20, QImage::Format_RGB32);
        other.fill(qRgb(200, 10, 10));
        QTest::newRow("free size") << other << false;
    }
    void pasteAsNewImage() {
        QFETCH(QImage, picture);
        QFETCH(bool, car);
        DocumentWindow* form = Open(Pattern(40, 30));
        PutForeignPng(picture);
        host->Trigger(CommandId::PasteAsNewImage);
        auto* pasted = host->ActiveDocument();
        QVERIFY(pasted && pasted != form);
        QCOMPARE(pasted->windowTitle(), QStringLiteral("NONAME"));
        QVERIFY(pasted->Document().HasImage());
        QVERIFY(pasted->Document().Modified());
        QCOMPARE(pasted->Document().MaskOn(), car);
        QCOMPARE(int(pasted->Document().Orientation()), 0);
        QCOMPARE(Item(CommandId::Clear)->isEnabled(), car);
        // The expected picture takes the nearest game colour for each pixel and has no mask
        // applied, not even for the car, so the pixel in the protected area must survive the
        // paste.
        QImage mapped = Picture(picture.width(), picture.height(), 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                mapped.setPixel(x, y, NearestGameIndex(picture.pixel(x, y)));
        COMPARE_PICTURES(pasted->Document().Picture(), mapped);
        COMPARE_PICTURES(pasted->Document().Store().Image, mapped);
        QCOMPARE(pasted->PaintBox()->size(), picture.size());
        // A small picture's window is wider, for its title bar.
        QCOMPARE(pasted->widget()->height(), picture.height());
        QVERIFY(pasted->widget()->width() >= picture.width());
        if (picture.width() >= 256) QCOMPARE(pasted->widget()->width(), picture.width());
        // The new document counts as modified, yet there is nothing to undo: the paste itself is
        // not recorded as a step.
        QCOMPARE(pasted->Document().UndoCount(), int16_t(-1));
        // The car text brings a space at each end, so two spaces stand before the zoom of a car
        // and one before that of any other picture.
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : %1 x %2%3 100%")
                                                .arg(picture.width())
                                                .arg(picture.height())
                                                .arg(car ? " Car File " : ""));
        QVERIFY(!QApplication::overrideCursor());
    }

    void pasteAsNewImageWithoutPicture() {
        // Called on the host directly. With no picture on the clipboard a window opens all the
        // same, but without an image, and the commands that follow must each leave it alone.
        host->PasteAsNewImage();
        DocumentWindow* pasted = host->ActiveDocument();
        QVERIFY(pasted);
        QCOMPARE(pasted->windowTitle(), QStringLiteral("NONAME"));
        QVERIFY(!pasted->Document().HasImage());
        // Nothing to select, turn or place in it.
        host->Trigger(CommandId::SelectAll);
        host->Trigger(CommandId::Flip);
        // The clipboard now does hold a piece, so the placement can fail to start only because the
        // window has no image to put it on.
        PutPiece(Solid(3, 3, 9));
        host->Trigger(CommandId::PasteAsNewSelection);
        QVERIFY(!pasted->Gesture().Tracking());
        QCOMPARE(pasted->Document().UndoCount(), int16_t(-1));
    }

    // A text picture pasted as a new image goes through the store twice.
    void textAsImageFlipsTwice() {
        QImage picture(CarWidth, CarHeight, QImage::Format_RGB32);
        picture.fill(GameColor(0));
        for (int x = 20; x < 120; ++x)
            picture.setPixel(x, 10, GameColor(77));
        PutForeignPng(picture);
        host->State().TextAsImage = true;
        host->PasteAsNewImage();
        host->State().TextAsImage = false;
        DocumentWindow* pasted = host->ActiveDocument();
        QVERIFY(pasted->Document().MaskOn());
        QImage mapped = Picture(CarWidth, CarHeight, 0);
        for (int x = 20; x < 120; ++x)
            mapped.setPixel(x, 10, 77);
        // The store ends upright again because the two flips cancel out, 0 to 4 and back to 0.
        // Unlike an ordinary paste the picture is masked here, since each flip applies the mask of
        // its new orientation.
        COMPARE_PICTURES(pasted->Document().Store().Image, Masked(mapped, 0));
        QCOMPARE(int(pasted->Document().Orientation()), 0);
        // Each flip is a step of its own, so one undo stops halfway: orientation 4, with the
        // picture upside down under the mask of that orientation.
        QCOMPARE(pasted->Document().UndoCount(), int16_t(2));
        host->Trigger(CommandId::Undo);
        QCOMPARE(int(pasted->Document().Orientation()), 4);
        COMPARE_PICTURES(pasted->Document().Picture(), Masked(mapped.mirrored(false, true), 4));
    }

    // While it floats, the whole text piece shows over the picture, as a
    // pasted piece does, and only its frame is drawn into the shown picture.
    void floatingTextShowsWhole() {
        const QImage picture = Pattern(120, 80);
        DocumentWindow* form = Open(picture);
        QImage text = Solid(11, 7, 31); // white background
        for (int x = 2; x < 9; ++x)
            text.setPixel(x, 3, 1); // a dark stroke
        form->StartTextPlacement(text);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        // Half of 11 x 7 is 5 and 3, so the piece and its frame lie from (55,41) to (65,47). With
        // odd sizes the frame falls on the outermost pixels of the piece.
        Move(form, {60, 44});
        form->Repaint();
        const QImage& shown = form->Document().WorkPicture();
        // All pixels of the piece are compared, background and edge included. The piece is thus
        // laid over the frame in the work picture, and its background is not yet transparent.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x)
                QCOMPARE(shown.pixelIndex(55 + x, 41 + y), text.pixelIndex(x, y));
        QCOMPARE(shown.pixelIndex(54, 40), picture.pixelIndex(54, 40));
        // Under the piece the shown picture holds the picture and the frame only.
        QImage framed = picture.copy();
        tools::DrawPreview(framed, ToolFor(ToolKind::PlaceText).Info().Shape, 55, 41, 65, 47, 1);
        COMPARE_PICTURES(form->Document().Picture(), framed);
        // The screen shows the piece too.
        const QImage screen = form->PaintBox()->grab().toImage();
        // The masking drops the alpha byte, which may differ between a grabbed image and the
        // colour table; red, green and blue are compared.
        QCOMPARE(screen.pixel(55 + 1, 41 + 1) & 0xFFFFFF, GameColor(31) & 0xFFFFFF);
        form->CancelPlacement();
        form->Repaint();
        COMPARE_PICTURES(form->Document().WorkPicture(), picture);
    }

    // The text piece floats like a pasted one; its background is transparent.
    void textPlacement() {
        const QImage picture = Pattern(120, 80);
        DocumentWindow* form = Open(picture);
        QImage text = Solid(11, 7, 31); // white background
        for (int x = 2; x < 9; ++x)
            text.setPixel(x, 3, 1); // a dark stroke
        form->StartTextPlacement(text);
        QCoreApplication::processEvents(); // the pointer moved to the middle
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::PlaceText));
        QCOMPARE(int(form->Gesture().WindowTool()), int(ToolKind::PlaceText));
        Move(form, {50, 40});
        QCOMPARE(PanelRect(), QStringLiteral("(45,37) - (55,43) (11-7)"));
        COMPARE_PICTURES(form->Document().Store().Image, picture);
        Press(form, {50, 40});
        Release(form, {50, 40});
        QImage expected = picture.copy();
        // Only the stroke reaches the image. The piece begins at (45,37), so its row 3 lies on row
        // 40, and columns 2 to 8 become 47 to 53; the background of index 31 leaves the picture as
        // it was.
        for (int x = 2; x < 9; ++x)
            expected.setPixel(45 + x, 40, 1);
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        COMPARE_PICTURES(form->Document().Picture(), expected);
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }
};

// Provides main() with the QApplication that the widgets and the clipboard need, and runs the
// slots on a single object of the class. The .moc file has to be included here because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentWindowEdit)
#include "test_document_window_edit.moc"
