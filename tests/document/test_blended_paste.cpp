// SPDX-License-Identifier: GPL-3.0-or-later

// A true-colour logo put on a car in the document window: Paste Blended and
// Paste Picture From File float it, the mouse, the arrow keys, the handles
// and Piece Size place and size it, a click drops it as one undo step
// blended into the car, Escape puts it away. Driven through the real paint
// box, the commands' actions and their keys; how a pixel lands is the
// core's (tests/edit/test_piece_landing.cpp) and is taken from it here.

#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/model/display_render.h"
#include "document/model/picture_view.h"
#include "document/scroll_box.h"
#include "edit/paste_ops.h"
#include "edit/piece_landing.h"
#include "edit/piece_resize.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>

namespace {

using DocumentFixture::Differences;
using DocumentFixture::MaskByte;

// A sponsor logo with soft, semi-transparent edges: a red badge, a
// half-transparent white ring, on transparency whose colour is green
// (which must never show).
QImage Logo(int width = 40, int height = 20) {
    return CarFiles::SoftLogo(width, height, 128);
}

QByteArray Png(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return bytes;
}

const std::vector<uint8_t>* HomeMask() {
    return &CarMasks::Program()[0];
}

// What the drop of `logo` at `topLeft` makes of `car`: the core's landing,
// then the mask as every edit forces it.
QImage Landed(const QImage& car, const QImage& logo, QPoint topLeft, ColorMapping mapping) {
    QImage expected = car.copy();
    LandPiece(expected, logo, topLeft, HomeMask(), mapping);
    return DocumentFixture::Masked(expected, 0);
}

// The pixels outside `rect` in which `a` and `b` differ, and the reserved
// pixels in which they differ anywhere.
QString OutsideOrReservedDifferences(const QImage& a, const QImage& b, const QRect& rect) {
    QStringList out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool reserved = MaskByte(0, x, y) != 0;
            if ((reserved || !rect.contains(x, y)) && a.pixelIndex(x, y) != b.pixelIndex(x, y))
                out << QStringLiteral("(%1,%2)%3").arg(x).arg(y).arg(reserved ? " reserved" : "");
        }
    return out.mid(0, 8).join(", ");
}

constexpr ResizeHandle AllHandles[] = {
    ResizeHandle::TopLeft,     ResizeHandle::Top,    ResizeHandle::TopRight,   ResizeHandle::Right,
    ResizeHandle::BottomRight, ResizeHandle::Bottom, ResizeHandle::BottomLeft, ResizeHandle::Left};

// The handle whose drawn square of `frame` covers `p`; None when none does.
ResizeHandle HandleDrawnAt(const QRect& frame, QPoint p) {
    for (const ResizeHandle h : AllHandles) {
        const QPoint c = HandlePixel(frame, h);
        if (std::abs(p.x() - c.x()) <= 1 && std::abs(p.y() - c.y()) <= 1) return h;
    }
    return ResizeHandle::None;
}
// The cursor over a handle.
Qt::CursorShape HandleCursor(ResizeHandle h) {
    switch (h) {
    case ResizeHandle::TopLeft:
    case ResizeHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeHandle::TopRight:
    case ResizeHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case ResizeHandle::Top:
    case ResizeHandle::Bottom:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}
bool UnderHandle(const QRect& frame, QPoint p) {
    return HandleDrawnAt(frame, p) != ResizeHandle::None;
}

} // namespace

Q_DECLARE_METATYPE(ResizeHandle)

class TestBlendedPaste : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedDialogs* dialogs = nullptr;

    // The car as the program saves it: no edit changes it beyond what it paints.
    DocumentWindow* OpenCar() {
        DocumentWindow* form =
            DocumentFixture::OpenPicture(*host, dir->filePath(QStringLiteral("car.bmp")), CarFiles::Clean(0));
        [&] { QVERIFY(form->Document().MaskOn()); }();
        return form;
    }
    QAction* Item(CommandId id) const { return host->Action(id); }

    // A picture as another program copies it: a PNG with its alpha. The
    // active window hears of it, as the main window tells it.
    void PutPng(const QImage& picture) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), Png(picture));
        QGuiApplication::clipboard()->setMimeData(data);
        if (DocumentWindow* active = host->ActiveDocument()) active->ClipboardChanged();
    }

    static void Press(DocumentWindow* f, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        DocumentFixture::MousePress(f->PaintBox(), p, Qt::LeftButton, m);
    }
    static void Move(DocumentWindow* f, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* box = f->PaintBox();
        QTest::mouseEvent(QTest::MouseMove, DocumentFixture::Window(box), Qt::NoButton, m,
                          DocumentFixture::At(box, p));
    }
    static void Release(DocumentWindow* f, QPoint p) { DocumentFixture::MouseRelease(f->PaintBox(), p); }
    static void Click(DocumentWindow* f, QPoint p) {
        Press(f, p);
        Release(f, p);
    }

    // Paste Blended of what the clipboard holds; the pointer has gone to the
    // middle of the window.
    void PasteBlended() {
        host->Trigger(CommandId::PasteBlended);
        QCoreApplication::processEvents();
    }

    // The logo floating over `form`, taken by the mouse to `center`.
    void Float(DocumentWindow* form, const QImage& logo, QPoint center) {
        PutPng(logo);
        PasteBlended();
        QVERIFY(form->BlendedPieceFloats());
        // Past it first: the window system drops a move to where the pointer
        // already is (an earlier test may have left it there).
        Move(form, center + QPoint(1, 1));
        Move(form, center);
        QCOMPARE(form->Gesture().BlendedFrame(), QRect(PieceTopLeft(center, logo.size()), logo.size()));
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QGuiApplication::clipboard()->clear();
        host = std::make_unique<FakeHost>();
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        host->resize(1200, 900);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QGuiApplication::clipboard()->clear();
        QVERIFY2(!QApplication::overrideCursor(), "a screen cursor was left set");
    }

    // The clipboard's logo floats in its own colours, shown as it will land
    // (nothing reaches the picture yet); the click drops it where it shows:
    // one undo step, the logo blended and mapped inside its rectangle only,
    // the reserved pixels as they were. Undo brings the car back.
    void pasteBlendedAndDrop_data() {
        QTest::addColumn<bool>("diffuse");
        QTest::addColumn<QPoint>("center");
        QTest::newRow("nearest, in the middle") << false << QPoint(128, 82);
        QTest::newRow("diffused, in the middle") << true << QPoint(128, 82);
        // Over the reserved pixels and beyond the picture's left edge.
        QTest::newRow("nearest, over the edge") << false << QPoint(8, 30);
        QTest::newRow("diffused, over the edge") << true << QPoint(8, 30);
    }
    void pasteBlendedAndDrop() {
        QFETCH(bool, diffuse);
        QFETCH(QPoint, center);
        host->State().ImportDiffuse = diffuse;
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo();
        // What keeps a copy of the document (the crash recovery) hears of the
        // drop, once, and of nothing before it.
        QSignalSpy edits(&form->Document(), &ImageDocument::editFinished);
        Float(form, logo, center);
        QCOMPARE(form->Document().BlendedOriginal().format(), QImage::Format_ARGB32);
        QCOMPARE(form->Document().BlendedOriginal(), logo);
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::PlaceBlended));
        QCOMPARE(form->ScrollView()->cursor().shape(), FakeHost::CursorShape(crMove));
        const QRect frame(PieceTopLeft(center, logo.size()), logo.size());
        QCOMPARE(host->PanelRect()->text(), SelectionStatusText(PixelRect::FromQRect(frame)));
        const ColorMapping mapping = diffuse ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest;
        const QImage expected = Landed(car, logo, frame.topLeft(), mapping);

        // The screen shows the landing; the picture has none of it.
        form->Repaint();
        const QImage shown = form->Document().WorkPicture();
        for (int y = 0; y < car.height(); ++y)
            for (int x = 0; x < car.width(); ++x) {
                const QPoint p(x, y);
                // Every pixel of the piece as it will land: no handle hides one.
                if (frame.contains(p))
                    QCOMPARE(shown.pixelIndex(p), expected.pixelIndex(p));
                else if (!frame.adjusted(-1, -1, 1, 1).contains(p) && !UnderHandle(frame, p))
                    QCOMPARE(shown.pixelIndex(p), car.pixelIndex(p));
            }
        COMPARE_PICTURES(form->Document().Picture(), car);
        COMPARE_PICTURES(form->Document().Store().Image, car);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QCOMPARE(edits.size(), 0);

        Click(form, center);
        QCOMPARE(edits.size(), 1);
        QVERIFY(!form->BlendedPieceFloats());
        QVERIFY(!form->Document().HasBlendedPiece());
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
        QCOMPARE(form->Document().UndoName(), QStringLiteral("Paste Blended"));
        QVERIFY(form->Document().Modified());
        const QImage after = form->Document().Picture().copy();
        COMPARE_PICTURES(after, expected);
        COMPARE_PICTURES(form->Document().Store().Image, expected);
        QVERIFY2(after != car, "the logo left no mark");
        const QString outside = OutsideOrReservedDifferences(after, car, frame);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        // The fully transparent corner of the logo left the car as it was.
        if (car.rect().contains(frame.topLeft()))
            QCOMPARE(after.pixelIndex(frame.topLeft()), car.pixelIndex(frame.topLeft()));

        host->Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Picture(), car);
        COMPARE_PICTURES(form->Document().Store().Image, car);
    }

    // The paste items as the other pastes have them: with a document window;
    // Paste Blended when the clipboard holds a picture. Piece Size shows and
    // the piece's keys act only while a blended piece floats.
    void enabledItems() {
        DocumentWindow* form = OpenCar();
        const QList<CommandId> pieceKeys = {CommandId::MovePieceLeft, CommandId::MovePieceRight,
                                            CommandId::MovePieceUp, CommandId::MovePieceDown,
                                            CommandId::CancelPiece};
        QVERIFY(Item(CommandId::PastePictureFromFile)->isVisible());
        QVERIFY(Item(CommandId::PastePictureFromFile)->isEnabled());
        QVERIFY(Item(CommandId::PasteBlended)->isVisible());
        QVERIFY(!Item(CommandId::PasteBlended)->isEnabled());
        QCOMPARE(Item(CommandId::PasteBlended)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
        QVERIFY(!Item(CommandId::PieceSize)->isVisible());
        for (CommandId id : pieceKeys)
            QVERIFY(!Item(id)->isEnabled());
        // Nothing on the clipboard: the command does nothing.
        host->Commands().Run(CommandId::PasteBlended);
        QVERIFY(!form->BlendedPieceFloats());

        PutPng(Logo());
        QVERIFY(Item(CommandId::PasteBlended)->isEnabled());
        PasteBlended();
        QVERIFY(form->BlendedPieceFloats());
        QVERIFY(Item(CommandId::PieceSize)->isVisible());
        QVERIFY(Item(CommandId::PieceSize)->isEnabled());
        QVERIFY(host->Commands()
                    .Menu(QStringLiteral("editMenu"))
                    ->actions()
                    .contains(Item(CommandId::PieceSize)));
        for (CommandId id : pieceKeys)
            QVERIFY(Item(id)->isEnabled());

        Click(form, {100, 60});
        QVERIFY(!form->BlendedPieceFloats());
        QVERIFY(!Item(CommandId::PieceSize)->isVisible());
        for (CommandId id : pieceKeys)
            QVERIFY(!Item(id)->isEnabled());

        // Without a document window the items go with the Edit menu.
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Item(CommandId::PasteBlended)->isVisible());
        QVERIFY(!Item(CommandId::PastePictureFromFile)->isVisible());
    }

    // The arrow keys move the floating logo by one pixel; the mouse then
    // takes it on from there by its own movement, and the click drops it
    // where it shows.
    void arrowKeysMoveByOnePixel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPoint>("delta");
        QTest::newRow("left") << int(Qt::Key_Left) << QPoint(-1, 0);
        QTest::newRow("right") << int(Qt::Key_Right) << QPoint(1, 0);
        QTest::newRow("up") << int(Qt::Key_Up) << QPoint(0, -1);
        QTest::newRow("down") << int(Qt::Key_Down) << QPoint(0, 1);
    }
    void arrowKeysMoveByOnePixel() {
        QFETCH(int, key);
        QFETCH(QPoint, delta);
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo();
        Float(form, logo, {120, 80});
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        const QRect start = form->Gesture().BlendedFrame();
        QTest::keyClick(form->ScrollView(), Qt::Key(key));
        QCOMPARE(form->Gesture().BlendedFrame(), start.translated(delta));
        QTest::keyClick(form->ScrollView(), Qt::Key(key));
        QCOMPARE(form->Gesture().BlendedFrame(), start.translated(delta * 2));
        QCOMPARE(host->PanelRect()->text(),
                 SelectionStatusText(PixelRect::FromQRect(start.translated(delta * 2))));
        Move(form, {123, 78});
        const QRect moved = start.translated(delta * 2 + QPoint(3, -2));
        QCOMPARE(form->Gesture().BlendedFrame(), moved);
        Click(form, {123, 78});
        COMPARE_PICTURES(form->Document().Picture(),
                         Landed(car, logo, moved.topLeft(), ColorMapping::Nearest));
        // Without a floating piece the arrows are the scroll box's again.
        QVERIFY(!Item(CommandId::MovePieceLeft)->isEnabled());
    }

    // Escape puts the logo away: no undo step, the picture and its file
    // unchanged, nothing of the logo on the screen.
    void escapeLeavesThePicture() {
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        Float(form, Logo(), {100, 70});
        Move(form, {110, 75});
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        QSignalSpy edits(&form->Document(), &ImageDocument::editFinished);
        QTest::keyClick(form->ScrollView(), Qt::Key_Escape);
        QCOMPARE(edits.size(), 0);
        QVERIFY(!form->BlendedPieceFloats());
        QVERIFY(!form->Document().HasBlendedPiece());
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QVERIFY(!form->Document().Modified());
        COMPARE_PICTURES(form->Document().Picture(), car);
        COMPARE_PICTURES(form->Document().Store().Image, car);
        form->Repaint();
        COMPARE_PICTURES(form->Document().WorkPicture(), car);
        // The next click is only a click.
        Click(form, {110, 75});
        COMPARE_PICTURES(form->Document().Picture(), car);
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
    }

    // With Shift held the pointer moves alone; over a handle it shows the
    // handle's cursor, and a drag of it gives the frame its new size, the
    // piece resized from the logo as it came. A corner keeps the
    // proportions, an edge stretches one side. The release leaves the piece
    // floating; the next click drops it at that size.
    void handleDragGivesExactSizes_data() {
        QTest::addColumn<ResizeHandle>("handle");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("cursor");
        // The logo 40 x 20 at (60, 50), its right edge at x 99, its bottom at y 69.
        QTest::newRow("bottom-right corner, wider") << ResizeHandle::BottomRight << QPoint(20, 3)
                                                    << QRect(60, 50, 60, 30) << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-left corner, smaller")
            << ResizeHandle::TopLeft << QPoint(10, 10) << QRect(80, 60, 20, 10) << int(Qt::SizeFDiagCursor);
        QTest::newRow("right edge") << ResizeHandle::Right << QPoint(-15, 7) << QRect(60, 50, 25, 20)
                                    << int(Qt::SizeHorCursor);
        QTest::newRow("left edge") << ResizeHandle::Left << QPoint(-12, 0) << QRect(48, 50, 52, 20)
                                   << int(Qt::SizeHorCursor);
        QTest::newRow("bottom edge") << ResizeHandle::Bottom << QPoint(4, 9) << QRect(60, 50, 40, 29)
                                     << int(Qt::SizeVerCursor);
        QTest::newRow("top-right corner")
            << ResizeHandle::TopRight << QPoint(-20, 0) << QRect(60, 60, 20, 10) << int(Qt::SizeBDiagCursor);
    }
    void handleDragGivesExactSizes() {
        QFETCH(ResizeHandle, handle);
        QFETCH(QPoint, drag);
        QFETCH(QRect, frame);
        QFETCH(int, cursor);
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(40, 20);
        Float(form, logo, {80, 60});
        const QRect start(60, 50, 40, 20);
        QCOMPARE(form->Gesture().BlendedFrame(), start);
        const QPoint grip = HandlePixel(start, handle);

        Move(form, grip + QPoint(1, 1), Qt::ShiftModifier);
        QCOMPARE(form->Gesture().BlendedFrame(), start);
        QCOMPARE(int(form->ScrollView()->cursor().shape()), cursor);
        Press(form, grip + QPoint(1, 1), Qt::ShiftModifier);
        Move(form, grip + QPoint(1, 1) + drag / 2);
        Move(form, grip + QPoint(1, 1) + drag);
        Release(form, grip + QPoint(1, 1) + drag);
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Document().UndoCount(), int16_t(-1));
        QCOMPARE(form->Gesture().BlendedFrame(), frame);
        QCOMPARE(form->Document().BlendedPieceSize(), frame.size());
        QCOMPARE(form->Document().BlendedPiece(), ResizePiece(logo, frame.size(), true));
        QCOMPARE(host->PanelRect()->text(), SelectionStatusText(PixelRect::FromQRect(frame)));

        // Off the handle the pointer takes the piece on again; the click drops it.
        const QPoint away = grip + QPoint(1, 1) + drag + QPoint(2, 1);
        Move(form, away);
        QCOMPARE(form->ScrollView()->cursor().shape(), FakeHost::CursorShape(crMove));
        QCOMPARE(form->Gesture().BlendedFrame(), frame.translated(2, 1));
        Click(form, away);
        COMPARE_PICTURES(form->Document().Picture(),
                         Landed(car, ResizePiece(logo, frame.size(), true), frame.topLeft() + QPoint(2, 1),
                                ColorMapping::Nearest));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    // A corner keeps the proportions of the logo as it came: a drag to a
    // tiny size and back gives the size the logo's own proportions give, not
    // those of the tiny, rounded size.
    void cornerKeepsTheLogosOwnProportions() {
        DocumentWindow* form = OpenCar();
        const QImage logo = Logo(120, 48);
        Float(form, logo, {128, 82});
        const QRect start(68, 58, 120, 48);
        QCOMPARE(form->Gesture().BlendedFrame(), start);
        // The top-left handle: the first one a point near two handles of a
        // tiny frame takes.
        const auto dragCorner = [&](QPoint drag) {
            const QPoint grip = HandlePixel(form->Gesture().BlendedFrame(), ResizeHandle::TopLeft);
            Move(form, grip, Qt::ShiftModifier);
            Press(form, grip, Qt::ShiftModifier);
            Move(form, grip + drag);
            Release(form, grip + drag);
        };
        dragCorner({113, 45});
        QCOMPARE(form->Gesture().BlendedFrame(), QRect(181, 103, 7, 3));
        // The opposite corner stays.
        dragCorner({-93, -37});
        QCOMPARE(form->Gesture().BlendedFrame(), QRect(88, 66, 100, 40));
        QCOMPARE(form->Document().BlendedPiece(), ResizePiece(logo, QSize(100, 40), true));
        QVERIFY(form->BlendedPieceFloats());
    }

    // Without Shift a click on a handle drops the piece, it does not resize it.
    void clickOnAHandleWithoutShiftDrops() {
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(40, 20);
        Float(form, logo, {80, 60});
        Click(form, {80, 60});
        QVERIFY(!form->BlendedPieceFloats());
        COMPARE_PICTURES(form->Document().Picture(), Landed(car, logo, {60, 50}, ColorMapping::Nearest));
    }

    // "Piece Size..." opens with the piece's size; its answer is the exact
    // new size, smooth or by nearest pixels, about the piece's middle, made
    // from the logo as it came (a second size loses nothing to the first).
    void pieceSizeGivesExactSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("smaller, smooth") << QSize(30, 12) << true;
        QTest::newRow("smaller, nearest") << QSize(21, 9) << false;
        QTest::newRow("larger, nearest") << QSize(61, 35) << false;
        QTest::newRow("one pixel") << QSize(1, 1) << true;
    }
    void pieceSizeGivesExactSizes() {
        QFETCH(QSize, size);
        QFETCH(bool, smooth);
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(40, 20);
        Float(form, logo, {80, 60});
        dialogs->PieceSizeAnswers.push_back({true, QSize(7, 3), false, true});
        dialogs->PieceSizeAnswers.push_back({true, size, false, smooth});
        host->Trigger(CommandId::PieceSize);
        QCOMPARE(dialogs->LastPieceSize, QSize(40, 20));
        QVERIFY(dialogs->LastPieceKeep);
        QVERIFY(dialogs->LastPieceSmooth);
        host->Trigger(CommandId::PieceSize);
        QCOMPARE(dialogs->LastPieceSize, QSize(7, 3));
        QVERIFY(!dialogs->LastPieceKeep); // the last answer's choice
        QCOMPARE(form->Document().BlendedPieceSize(), size);
        QCOMPARE(form->Document().BlendedPiece(), ResizePiece(logo, size, smooth));
        const QRect frame = form->Gesture().BlendedFrame();
        QCOMPARE(frame.size(), size);
        // About the middle of the 7 x 3 frame that the first answer left at
        // (76, 58), halves rounded down.
        const auto half = [](int a) { return int(std::floor(a / 2.0)); };
        QCOMPARE(frame.topLeft(), QPoint(76 + half(7 - size.width()), 58 + half(3 - size.height())));
        // The dialog took the pointer away: the next move does not jump the piece.
        Move(form, {200, 140});
        QCOMPARE(form->Gesture().BlendedFrame(), frame);
        Click(form, {200, 140});
        const QImage after = form->Document().Picture();
        COMPARE_PICTURES(
            after, Landed(car, ResizePiece(logo, size, smooth), frame.topLeft(), ColorMapping::Nearest));
        const QString outside = OutsideOrReservedDifferences(after, car, frame);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    // A cancelled dialog changes nothing.
    void pieceSizeCancelled() {
        DocumentWindow* form = OpenCar();
        Float(form, Logo(40, 20), {80, 60});
        host->Trigger(CommandId::PieceSize);
        QCOMPARE(dialogs->Texts("piece size").size(), 1);
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Gesture().BlendedFrame(), QRect(60, 50, 40, 20));
    }

    // A logo larger than the car starts within it, keeping its proportions;
    // every size is still made from the logo as it came.
    void largeLogoStartsWithinThePicture() {
        DocumentWindow* form = OpenCar();
        const QImage logo = Logo(480, 192);
        PutPng(logo);
        PasteBlended();
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Document().BlendedPieceSize(), QSize(256, 102));
        QCOMPARE(form->Document().BlendedOriginal().size(), QSize(480, 192));
        QCOMPARE(form->Document().BlendedPiece(), ResizePiece(logo, QSize(256, 102), true));
        dialogs->PieceSizeAnswers.push_back({true, QSize(100, 40), true, true});
        host->Trigger(CommandId::PieceSize);
        QCOMPARE(dialogs->LastPieceSize, QSize(256, 102));
        // Proportions kept in the dialog are the logo's own, not the fitted size's.
        QCOMPARE(dialogs->LastPieceProportions, QSize(480, 192));
        QCOMPARE(form->Document().BlendedPiece(), ResizePiece(logo, QSize(100, 40), true));
    }

    // Paste Picture From File: the file chosen in the dialog floats; the
    // dialog opens in the work folder with the import's colour choice and
    // that choice, changed, lasts. A file the reader refuses is reported and
    // nothing floats.
    void pictureFromFile() {
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(30, 16);
        const QString file = dir->filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(file));
        dialogs->PastePictureAnswers.push_back({true, file, true});
        host->Trigger(CommandId::PastePictureFromFile);
        QCoreApplication::processEvents(); // the pointer went to the middle
        QCOMPARE(dialogs->Texts("paste picture").size(), 1);
        QCOMPARE(dialogs->Log.back().Directory, host->State().WorkDir);
        QVERIFY(!dialogs->LastImportDiffuse);
        QVERIFY(host->State().ImportDiffuse);
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Document().BlendedMapping(), ColorMapping::ErrorDiffusion);
        // The reader gives the file's picture premultiplied.
        const QImage read =
            logo.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(form->Document().BlendedOriginal(), read);
        Move(form, {151, 91});
        Move(form, {150, 90});
        Click(form, {150, 90});
        COMPARE_PICTURES(form->Document().Picture(), Landed(car, read, PieceTopLeft({150, 90}, logo.size()),
                                                            ColorMapping::ErrorDiffusion));

        // The dialog opens with its last file and the lasting choice.
        const QString broken = dir->filePath(QStringLiteral("broken.png"));
        QVERIFY(BmpFixture::Write(broken, Png(logo).left(60)));
        dialogs->PastePictureAnswers.push_back({true, broken, true});
        host->Trigger(CommandId::PastePictureFromFile);
        QCOMPARE(dialogs->LastFileName, file);
        QVERIFY(dialogs->LastImportDiffuse);
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error").first().contains(broken));
        QVERIFY(!form->BlendedPieceFloats());

        // Cancelled: nothing.
        host->Trigger(CommandId::PastePictureFromFile);
        QVERIFY(!form->BlendedPieceFloats());
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    // A picture dropped onto the picture floats centred on the drop point.
    void droppedFileFloatsAtTheDropPoint() {
        DocumentWindow* form = OpenCar();
        host->Trigger(CommandId::Zoom300);
        const QImage logo = Logo(30, 16);
        const QString file = dir->filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(file));
        form->PlacePictureFile(file, QPoint(4 * 100 + 2, 4 * 50 + 3));
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Gesture().BlendedFrame(), QRect(PieceTopLeft({100, 50}, logo.size()), logo.size()));
        form->PlacePictureFile(dir->filePath(QStringLiteral("none.png")), QPoint(10, 10));
        QCOMPARE(dialogs->Texts("error").size(), 1);
    }

    // Tools, commands and the activation of another window end the float
    // as any placement ends: nothing committed.
    void commandsEndTheFloat() {
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        Float(form, Logo(), {100, 60});
        host->Trigger(CommandId::Mirror);
        QVERIFY(!form->BlendedPieceFloats());
        QVERIFY(!form->Document().HasBlendedPiece());
        QCOMPARE(form->Document().UndoName(), QStringLiteral("Mirror"));
        COMPARE_PICTURES(form->Document().UndoStates().Slot(0).Bitmap, car);

        Float(form, Logo(), {100, 60});
        DocumentWindow* other =
            DocumentFixture::OpenPicture(*host, dir->filePath(QStringLiteral("b.bmp")), CarFiles::Clean(0));
        QCOMPARE(host->ActiveDocument(), other);
        QVERIFY(!form->BlendedPieceFloats());
        QCOMPARE(form->Document().UndoCount(), int16_t(1));
    }

    // The composition with the logo follows every change of what it is made
    // of (the picture, the logo's place, size and colours, the work picture
    // the edits use), also where it is kept between a repaint and a paint:
    // random changes, each composition checked against the landing made
    // afresh.
    void compositionFollowsEveryChange() {
        // The document alone: no window composes in between.
        ImageDocument document;
        const QString path = dir->filePath(QStringLiteral("alone.bmp"));
        DocumentFixture::WritePicture(path, CarFiles::Clean(0));
        QCOMPARE(document.Open(path), 0);
        QVERIFY(document.MaskOn());
        const QImage logo = Logo(40, 20);
        document.SetBlendedPiece(logo);
        QRandomGenerator random(24);
        QPoint topLeft(60, 50);
        for (int step = 0; step < 120; ++step) {
            switch (random.bounded(7)) {
            case 0:
                topLeft += QPoint(random.bounded(-3, 4), random.bounded(-3, 4));
                break;
            case 1: {
                const QPoint at(topLeft.x() + random.bounded(40), topLeft.y() + random.bounded(20));
                document.Commit([at, &random](QImage& work) {
                    if (work.valid(at)) work.setPixel(at, uint(1 + random.bounded(190)));
                });
                break;
            }
            case 2:
                QVERIFY(document.ResizeBlendedPiece(QSize(20 + random.bounded(40), 10 + random.bounded(20)),
                                                    random.bounded(2) == 0));
                break;
            case 3:
                document.SetBlendedMapping(random.bounded(2) ? ColorMapping::ErrorDiffusion
                                                             : ColorMapping::Nearest);
                break;
            case 4: // another composition in the work picture
                document.Compose(BmpFixture::Picture(5, 5, uint8_t(1 + random.bounded(100))), topLeft);
                break;
            case 5: // a rubber band on the shown picture alone
                document.DrawPreview(ToolKind::Line,
                                     {topLeft.x() + random.bounded(40), topLeft.y() + random.bounded(20),
                                      random.bounded(256), random.bounded(164)},
                                     1);
                break;
            default: // nothing changed: the same again
                break;
            }
            const QImage composed = document.ComposeBlended(topLeft).copy();
            const QImage& shown = document.Picture();
            // Beside the logo: the picture as composed without it (the
            // protected areas of a car come from the store).
            QImage plain;
            ComposeInput input;
            input.Display = &shown;
            input.ProtectedSource = &document.Store().Image;
            ComposeWorkBitmap(plain, input);
            QImage landed = shown.copy();
            LandPiece(landed, document.BlendedPiece(), topLeft, HomeMask(), document.BlendedMapping());
            const QRect frame(topLeft, document.BlendedPieceSize());
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QPoint p(x, y);
                    if (frame.contains(p))
                        QVERIFY2(composed.pixelIndex(p) == landed.pixelIndex(p),
                                 qPrintable(QStringLiteral("step %1, (%2,%3)").arg(step).arg(x).arg(y)));
                    else if (!frame.adjusted(-1, -1, 1, 1).contains(p) && !UnderHandle(frame, p))
                        QVERIFY2(composed.pixelIndex(p) == plain.pixelIndex(p),
                                 qPrintable(QStringLiteral("step %1, (%2,%3)").arg(step).arg(x).arg(y)));
                }
        }
    }

    // At every zoom the handles lie on the ring outside the piece, hide none
    // of its pixels, and take the pointer over every pixel of their drawn
    // squares.
    void handlesWhereTheyAreDrawn_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("scale");
        QTest::newRow("100 %") << int(CommandId::Zoom100) << 1;
        QTest::newRow("200 %") << int(CommandId::Zoom200) << 2;
        QTest::newRow("300 %") << int(CommandId::Zoom300) << 4;
        QTest::newRow("400 %") << int(CommandId::Zoom400) << 6;
        QTest::newRow("500 %") << int(CommandId::Zoom500) << 8;
    }
    void handlesWhereTheyAreDrawn() {
        QFETCH(int, zoom);
        QFETCH(int, scale);
        DocumentWindow* form = OpenCar();
        form->showMaximized();
        host->Trigger(CommandId(zoom));
        QCoreApplication::processEvents();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(40, 20);
        PutPng(logo);
        PasteBlended();
        // The window's middle may lie beside a small zoom's picture: the
        // first move centres the piece on the pointer.
        if (!QRect(QPoint(0, 0), car.size()).contains(form->Gesture().BlendedFrame().adjusted(-4, -4, 4, 4)))
            Move(form, QPoint(128, 82) * scale);
        const QRect frame = form->Gesture().BlendedFrame();
        QCOMPARE(frame.size(), logo.size());
        const QRect around = frame.adjusted(-4, -4, 4, 4);
        QVERIFY(QRect(QPoint(0, 0), car.size()).contains(around));
        QVERIFY(form->PaintBox()->visibleRegion().contains(
            QRect(around.topLeft() * scale, around.size() * scale)));

        form->Repaint();
        const QImage shown = form->Document().WorkPicture();
        const QImage expected = Landed(car, logo, frame.topLeft(), ColorMapping::Nearest);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const QPoint p(x, y);
                if (frame.contains(p))
                    QCOMPARE(shown.pixelIndex(p), expected.pixelIndex(p));
                else if (UnderHandle(frame, p))
                    QCOMPARE(shown.pixelIndex(p),
                             int(HandlePixel(frame, HandleDrawnAt(frame, p)) == p ? FrameLightIndex
                                                                                  : FrameDarkIndex));
            }

        const auto cursorAt = [&](QPoint pixel) {
            Move(form, pixel * scale + QPoint(scale / 2, scale / 2), Qt::ShiftModifier);
            return form->ScrollView()->cursor().shape();
        };
        const QPoint middle = frame.center();
        for (const ResizeHandle h : AllHandles) {
            const QPoint c = HandlePixel(frame, h);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    QCOMPARE(cursorAt(middle), FakeHost::CursorShape(crMove));
                    QVERIFY2(cursorAt(c + QPoint(dx, dy)) == HandleCursor(h),
                             qPrintable(QStringLiteral("(%1,%2)").arg(c.x() + dx).arg(c.y() + dy)));
                }
        }
        // Where the reach is the drawn square, the piece's own corner pixel
        // is no handle: a click there drops the piece.
        if (HandleReach(scale) <= 1) {
            QCOMPARE(cursorAt(frame.topLeft()), FakeHost::CursorShape(crMove));
            QCOMPARE(cursorAt(frame.bottomRight()), FakeHost::CursorShape(crMove));
        }
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Gesture().BlendedFrame(), frame);
    }

    // A zoom or a scroll moves the picture under a pointer that stays where
    // it is: the piece stays where it is too, and the next moves take it on
    // from there by the pointer's own movement.
    void zoomOrScrollDoesNotJumpThePiece_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("zoom by the menu") << "zoom";
        QTest::newRow("zoom by Ctrl+wheel") << "ctrl wheel";
        QTest::newRow("scroll by the wheel") << "wheel";
        QTest::newRow("scroll bar moved") << "bar";
    }
    void zoomOrScrollDoesNotJumpThePiece() {
        QFETCH(QString, action);
        DocumentWindow* form = OpenCar();
        form->showMaximized();
        host->Trigger(CommandId::Zoom400);
        QCoreApplication::processEvents();
        PutPng(Logo(40, 20));
        PasteBlended();
        QWidget* box = form->PaintBox();
        QWindow* window = DocumentFixture::Window(box);
        // The pointer's place over the paint box, which the view moves.
        const auto overBox = [&](QPoint at) { return box->mapFromGlobal(window->mapToGlobal(at)); };
        // Away from the window's middle, which a zoom by the menu keeps in place.
        const QPoint pointer =
            DocumentFixture::At(box, form->Gesture().BlendedFrame().center() * 6) + QPoint(200, 100);
        const auto moveTo = [&](QPoint at) {
            QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, Qt::NoModifier, at);
        };
        moveTo(pointer + QPoint(1, 1));
        moveTo(pointer);
        const QRect frame = form->Gesture().BlendedFrame();
        const QPoint under = ImagePoint(overBox(pointer), 6);
        int scale = 6;
        if (action == "zoom") {
            host->Trigger(CommandId::Zoom500);
            scale = 8;
        } else if (action == "ctrl wheel") {
            form->WheelTurned(Qt::ControlModifier, QPoint(0, 120), QPoint(), QPointF(overBox(pointer)));
            scale = 8;
        } else if (action == "wheel") {
            form->WheelTurned(Qt::NoModifier, QPoint(0, -240), QPoint(), QPointF(overBox(pointer)));
        } else {
            QScrollBar* bar = form->ScrollView()->horizontalScrollBar();
            bar->setValue(bar->value() + 90);
        }
        QCoreApplication::processEvents();
        // The view did change under the pointer (Ctrl+wheel zooms about it).
        QCOMPARE(ImagePoint(overBox(pointer), scale) == under, action == "ctrl wheel");
        moveTo(pointer + QPoint(1, 0));
        QCOMPARE(form->Gesture().BlendedFrame(), frame);
        moveTo(pointer + QPoint(1 + 3 * scale, 0));
        QCOMPARE(form->Gesture().BlendedFrame(), frame.translated(3, 0));
        QVERIFY(form->BlendedPieceFloats());
    }

    // The same while a handle is being dragged: the size goes on from where
    // it is.
    void scrollDuringAHandleDrag() {
        DocumentWindow* form = OpenCar();
        form->showMaximized();
        host->Trigger(CommandId::Zoom400);
        QCoreApplication::processEvents();
        PutPng(Logo(40, 20));
        PasteBlended();
        QWidget* box = form->PaintBox();
        const QRect start = form->Gesture().BlendedFrame();
        const QPoint grip = HandlePixel(start, ResizeHandle::Right) * 6 + QPoint(3, 3);
        Move(form, grip, Qt::ShiftModifier);
        Press(form, grip, Qt::ShiftModifier);
        Move(form, grip + QPoint(12, 0));
        QCOMPARE(form->Gesture().BlendedFrame().size(), QSize(42, 20));
        QWindow* window = DocumentFixture::Window(box);
        const QPoint pointer = DocumentFixture::At(box, grip + QPoint(12, 0));
        QScrollBar* bar = form->ScrollView()->horizontalScrollBar();
        bar->setValue(bar->value() + 60);
        QCoreApplication::processEvents();
        QTest::mouseEvent(QTest::MouseMove, window, Qt::LeftButton, Qt::NoModifier, pointer + QPoint(1, 0));
        QCOMPARE(form->Gesture().BlendedFrame().size(), QSize(42, 20));
        QTest::mouseEvent(QTest::MouseMove, window, Qt::LeftButton, Qt::NoModifier,
                          pointer + QPoint(1 + 18, 0));
        QCOMPARE(form->Gesture().BlendedFrame().size(), QSize(45, 20));
        QTest::mouseEvent(QTest::MouseRelease, window, Qt::LeftButton, Qt::NoModifier,
                          pointer + QPoint(1 + 18, 0));
        QVERIFY(form->BlendedPieceFloats());
        QCOMPARE(form->Gesture().BlendedFrame().topLeft(), start.topLeft());
    }

    // A drop that covers no pixel of the picture is let go as Escape lets it
    // go: nothing changes, no undo step, the picture not marked changed. One
    // column on the picture is a drop.
    void dropBesideThePicture_data() {
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<bool>("lands");
        // The logo 40 x 20 from (40, 50), moved by the arrow keys.
        QTest::newRow("left of it") << QPoint(-120, 0) << false;
        QTest::newRow("just beside its left edge") << QPoint(-80, 0) << false;
        QTest::newRow("one column on it") << QPoint(-79, 0) << true;
        QTest::newRow("above it") << QPoint(0, -70) << false;
        QTest::newRow("beyond its right edge") << QPoint(216, 0) << false;
        QTest::newRow("below it") << QPoint(0, 114) << false;
        QTest::newRow("one row on it") << QPoint(0, 113) << true;
    }
    void dropBesideThePicture() {
        QFETCH(QPoint, shift);
        QFETCH(bool, lands);
        DocumentWindow* form = OpenCar();
        const QImage car = form->Document().Picture().copy();
        const QImage logo = Logo(40, 20);
        Float(form, logo, {60, 60});
        // The keys take the piece where the pointer cannot: the pointer stays
        // on the picture, and the click there does not move the piece.
        form->MoveBlendedPiece(shift);
        const QRect frame(QPoint(40, 50) + shift, logo.size());
        QCOMPARE(form->Gesture().BlendedFrame(), frame);
        QSignalSpy edits(&form->Document(), &ImageDocument::editFinished);
        Click(form, {60, 60});
        QVERIFY(!form->BlendedPieceFloats());
        QVERIFY(!form->Document().HasBlendedPiece());
        QCOMPARE(int(host->State().CurrentTool), int(ToolKind::None));
        QCOMPARE(form->Document().Modified(), lands);
        QCOMPARE(edits.size(), lands ? 1 : 0);
        QCOMPARE(form->Document().UndoCount(), int16_t(lands ? 1 : -1));
        if (lands)
            COMPARE_PICTURES(form->Document().Picture(),
                             Landed(car, logo, frame.topLeft(), ColorMapping::Nearest));
        else
            COMPARE_PICTURES(form->Document().Picture(), car);
        // The document alone: no step for a drop beside the picture.
        ImageDocument& document = form->Document();
        document.SetBlendedPiece(logo);
        QVERIFY(!document.DropBlendedPiece({-40, 0}));
        QVERIFY(!document.DropBlendedPiece({0, 164}));
        QCOMPARE(document.UndoCount(), int16_t(lands ? 1 : -1));
        QCOMPARE(document.Modified(), lands);
    }

    // At 500 % the handles take the pointer over their drawn square; the
    // move's repaint is limited to the pixels that changed.
    void zoomedHandles() {
        DocumentWindow* form = OpenCar();
        form->showMaximized();
        host->Trigger(CommandId::Zoom500);
        QCoreApplication::processEvents();
        const QImage logo = Logo(40, 20);
        PutPng(logo);
        PasteBlended();
        // Where the zoom left the view: the piece in the middle of the window.
        const QRect start = form->Gesture().BlendedFrame();
        QCOMPARE(start.size(), logo.size());
        QVERIFY(form->PaintBox()->visibleRegion().contains(QRect(start.topLeft() * 8, start.size() * 8)));
        const QPoint corner = HandlePixel(start, ResizeHandle::BottomRight) * 8;
        // One image pixel beside the corner pixel is still on the drawn handle.
        Move(form, corner + QPoint(8 + 3, 8 + 3), Qt::ShiftModifier);
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::SizeFDiagCursor);
        Move(form, corner + QPoint(16 + 3, 3), Qt::ShiftModifier);
        QCOMPARE(form->ScrollView()->cursor().shape(), FakeHost::CursorShape(crMove));
    }
};

QTEST_MAIN(TestBlendedPaste)
#include "test_blended_paste.moc"
