// SPDX-License-Identifier: GPL-3.0-or-later

// Options > Show Reserved Pixels: the pixels a car's mask forces, marked on
// the screen at every zoom and nowhere else.

#include "document/document_window.h"
#include "document/model/display_render.h"
#include "document/model/picture_view.h"
#include "document/scroll_box.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <QTest>
#include <memory>

namespace {

using DocumentFixture::MaskByte;

// A car in many colours: every paintable entry appears under the mask
// somewhere, the three examined corners are background.
QImage ColourfulCar(int width = CarWidth, int height = CarHeight) {
    // Colours run through 1 + (3x + y) % 191, so 1..191 and never 0: pixel (60, 50) gets 1 + 230 %
    // 191 = 40. Background therefore appears only where it is set by hand below.
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 3 + y) % 191);
    // With all four corners at 0 the picture can also be built with width and height swapped, as
    // the tests of the turned orientations do.
    p.scanLine(0)[0] = 0;
    p.scanLine(0)[width - 1] = 0;
    p.scanLine(height - 1)[0] = 0;
    p.scanLine(height - 1)[width - 1] = 0;
    return p;
}

// Stays squared to keep to integers, so limits must be squared as well. The largest result, 3 *
// 255 * 255 = 195075, fits an int.
int SquaredDistance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Every screen pixel of `shown` (the paint box at `factor`) against `picture`
// and the mask of `orientation` (none: -1): the game colour of its image
// pixel, marked where the mask forces it. Empty when all agree.
QString ScreenAgainstMask(const QImage& shown, const QImage& picture, int factor, int orientation) {
    // Factor 0 stands for 100%, one screen pixel for each image pixel; the other factors are the
    // magnification itself.
    const int scale = factor > 0 ? factor : 1;
    // Checked first because the loops below run over the screen: a larger screen would lead to
    // image pixels outside the picture.
    if (shown.size() != picture.size() * scale) return QStringLiteral("screen has the wrong size");
    for (int y = 0; y < shown.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            // Integer division finds the image pixel under a screen pixel: at factor 8, screen
            // (803, 487) belongs to image pixel (100, 60).
            const int ix = x / scale, iy = y / scale;
            const QRgb plain = GameColor(picture.pixelIndex(ix, iy));
            // The test for -1 must come first, as it keeps MaskByte from being called with an
            // orientation that does not exist.
            const bool reserved = orientation >= 0 && MaskByte(orientation, ix, iy) != MaskFree;
            // The overlay gets screen coordinates, not image coordinates, because the hatch is
            // spaced in screen pixels.
            const QRgb expected = reserved ? ReservedOverlayColor(plain, x, y) : plain;
            // The top byte of an RGB32 pixel carries no colour, so it is set to opaque before the
            // comparison.
            if ((row[x] | 0xFF000000u) != expected)
                return QStringLiteral("screen (%1,%2) of image pixel (%3,%4): %5 not %6")
                    .arg(x)
                    .arg(y)
                    .arg(ix)
                    .arg(iy)
                    .arg(row[x] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(expected & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

// Pending events go first, so that a zoom or layout change has reached the paint box. The
// conversion to RGB32 lets ScreenAgainstMask read the rows as QRgb.
QImage Grab(DocumentWindow* form) {
    QCoreApplication::processEvents();
    return form->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Objects handed to deleteLater() wait for a DeferredDelete event, which processEvents() alone can
// leave in the queue. A null receiver sends it to every object that waits.
void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// The tests climb from the colour function through rendering without a window to the real window,
// and end with what must stay free of the mark. QTest runs init() and cleanup() around each test
// and each data row, so no option, window or file carries over.
class TestReservedOverlay : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    // Replaced in the next init(), after cleanup() has destroyed the host, so the folder outlives
    // the windows that have files in it open.
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedDialogs* dialogs = nullptr;

    QString Path(const QString& name) const { return dir->filePath(name); }
    // Two documents in one test need different names, or the second picture would go to the path
    // of the first.
    DocumentWindow* Open(const QImage& picture, const QString& name = QStringLiteral("car.bmp")) {
        return DocumentFixture::OpenPicture(*host, Path(name), picture);
    }
    // Works through the host's commands, hence the check that `form` is the active document. A
    // failed QCOMPARE here leaves only this helper: the test is marked as failed, but its
    // remaining lines still run.
    void Zoom(DocumentWindow* form, int factor) {
        QCOMPARE(host->ActiveDocument(), form);
        const CommandId items[] = {CommandId::Zoom100, CommandId::Zoom200, CommandId::Zoom300,
                                   CommandId::Zoom400, CommandId::Zoom500};
        // Factors 0, 2, 4, 6 and 8 pick items 0 to 4, so factor 8 is the Zoom500 command. An odd
        // factor would pick a neighbour and fail the check below; 10 would read past the array.
        host->Trigger(items[factor / 2]);
        QCOMPARE(int(form->ZoomFactor()), factor);
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        host = std::make_unique<FakeHost>();
        // QTemporaryDir::path() has no slash at its end, so one is added.
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        host->show();
        // screenKeepsUpWithChanges reads the real screen, which needs the window to be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        // The windows must be gone before the deferred deletes are flushed, so that whatever their
        // destruction posts is handled now and not during the next test.
        host.reset();
        ProcessDeferredDeletes();
    }

    // The look ------------------------------------------------------------------

    // A painter must never take a marked pixel for a game colour: the tint of
    // every game colour is far from all of them, and so is the hatch.
    void markIsNoGameColour() {
        int closest = std::numeric_limits<int>::max();
        for (int c = 0; c < 192; ++c)
            for (int x = 0; x < 4; ++x) {
                // Four neighbouring x cover the width of the 4 x 4 hatch block. Entries above 191
                // are left out as a base because they share the background's colour with entry 0.
                const QRgb marked = ReservedOverlayColor(GameColor(c), x, 1);
                for (int g = 0; g < 256; ++g)
                    closest = std::min(closest, SquaredDistance(marked, GameColor(g)));
            }
        // Both sides are squared: a difference of (20, 20, 20) gives 1200 and passes the limit of
        // 1024, while (18, 18, 18) gives 972 and fails.
        QVERIFY2(closest >= 32 * 32, qPrintable(QString::number(closest)));
    }

    // The hatch keeps its spacing in screen pixels: a quarter of every 4 x 4
    // block, at every zoom, the same whatever the colour below; every other
    // marked pixel is tinted.
    void hatchCoversAQuarter() {
        // 1001 and 13 are no multiples of 4, so blocks that start in the middle of the pattern are
        // counted as well.
        for (int blockX : {0, 40, 1001})
            for (int blockY : {0, 13}) {
                int hatched = 0;
                for (int y = blockY; y < blockY + 4; ++y)
                    for (int x = blockX; x < blockX + 4; ++x) {
                        const QRgb onDark = ReservedOverlayColor(GameColor(1), x, y);
                        const QRgb onWhite = ReservedOverlayColor(GameColor(31), x, y);
                        // A hatch pixel is recognised by ignoring what lies below: it looks the
                        // same on a dark and on a white entry, while a tinted pixel differs
                        // between them.
                        if (onDark == onWhite) ++hatched;
                        QVERIFY(onDark != GameColor(1));
                        QVERIFY(onWhite != GameColor(31));
                    }
                QCOMPARE(hatched, 4);
            }
    }

    // Bands of any size and place mark exactly the pixels of the mask.
    void bandsFollowTheMask_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("bandPixels");
        QTest::addColumn<QRect>("area");
        // A band limit of 1 << 30 pixels is far above the area, so everything arrives in one band.
        QTest::newRow("100%, one band") << 0 << 0 << (1 << 30) << QRect(0, 0, 256, 164);
        QTest::newRow("100%, small bands, inside") << 0 << 0 << 777 << QRect(3, 5, 100, 77);
        // The area starts inside an image pixel: screen (13, 9) is 5 columns and 1 row into image
        // pixel (1, 1), so a band may not assume that it begins on a pixel's edge.
        QTest::newRow("800%, small bands, odd start") << 8 << 0 << 5000 << QRect(13, 9, 301, 207);
        // With a car of 256 x 164 the screen is 2048 x 1312, which leaves 148 x 112 pixels of this
        // area.
        QTest::newRow("800%, reaching beyond") << 8 << 0 << 64 * 1024 << QRect(1900, 1200, 400, 400);
        QTest::newRow("400%, orientation 3") << 6 << 3 << 4096 << QRect(0, 100, 984, 300);
        QTest::newRow("200%, orientation 6") << 2 << 6 << 333 << QRect(5, 480, 300, 32);
    }
    void bandsFollowTheMask() {
        QFETCH(int, factor);
        QFETCH(int, orientation);
        QFETCH(int, bandPixels);
        QFETCH(QRect, area);
        // The picture takes its size from the mask, since a mask of another size marks nothing.
        const QImage picture = ColourfulCar(MaskWidth[size_t(orientation)], MaskHeight[size_t(orientation)]);
        const int scale = factor > 0 ? factor : 1;
        // The mark is drawn by the kernel of the processor's instruction set.
        const ColorMatcher::Kernel active = ColorMatcher::ActiveKernel();
        // The kernel is shared state, and QFAIL returns from the middle of the loops; the guard
        // restores the kernel on that path too.
        const auto restore = qScopeGuard([active] { ColorMatcher::SelectKernel(active); });
        for (const ColorMatcher::Kernel kernel :
             {ColorMatcher::Kernel::Portable, ColorMatcher::Kernel::Avx2}) {
            // A kernel that cannot be selected is skipped, so a machine without AVX2 checks the
            // portable one alone.
            if (!ColorMatcher::SelectKernel(kernel)) continue;
            QImage screen(picture.size() * scale, QImage::Format_RGB32);
            // A known filler shows whether anything was drawn outside the requested area.
            screen.fill(0xFF123456u);
            std::vector<uint32_t> storage;
            RenderZoomedBands(
                picture, factor, false, area, storage,
                [&](const QImage& band, const QPoint& at) {
                    QImage marked = band;
                    // `at` is the band's place on the screen. Mask and hatch are both worked out
                    // from it, which is what makes them continue across the seams between bands.
                    DrawReservedOverlay(marked, at, factor, CarMasks::Program()[orientation], picture.size());
                    // The temporary painter ends with this statement, so `screen` is free again
                    // before the next band.
                    QPainter(&screen).drawImage(at, marked);
                },
                bandPixels);
            const QRect drawn = area & screen.rect();
            // Runs over the whole screen and not just the area, so stray pixels are found too.
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    const int ix = x / scale, iy = y / scale;
                    const QRgb plain = GameColor(picture.pixelIndex(ix, iy));
                    const bool reserved = MaskByte(orientation, ix, iy) != MaskFree;
                    QRgb expected = reserved ? ReservedOverlayColor(plain, x, y) : plain;
                    if (!drawn.contains(x, y)) expected = 0xFF123456u; // nothing outside the area
                    if ((screen.pixel(x, y) | 0xFF000000u) != expected)
                        QFAIL(
                            qPrintable(QStringLiteral("kernel %1: (%2,%3)").arg(int(kernel)).arg(x).arg(y)));
                }
        }
    }

    // A car mask laid over a picture of another size would mark the wrong pixels.
    void maskOfAnotherSizeMarksNothing() {
        const QImage picture = ColourfulCar(300, 200);
        std::vector<uint32_t> storage;
        // copy() gives `plain` its own pixels, independent of the buffer in `storage`.
        const QImage plain = RenderZoomed(picture, 2, false, QRect(0, 0, 600, 400), storage).copy();
        QImage band = plain.copy();
        DrawReservedOverlay(band, QPoint(0, 0), 2, CarMasks::Program()[0], picture.size());
        QCOMPARE(band, plain);
    }

    // What is drawn again -------------------------------------------------------

    void overlayChangeRedrawsAllPixelChangeOnlyItself() {
        const QImage picture = ColourfulCar();
        // An overlay is told apart by its mask; without one nothing is marked.
        const ReservedOverlay none, home{&CarMasks::Program()[0]}, flipped{&CarMasks::Program()[4]};
        PictureView view;
        QImage target(512, 328, QImage::Format_RGB32);
        {
            // The first paint gives the view a look to compare with. The block ends the painter
            // before Refresh is called.
            QPainter painter(&target);
            view.Paint(painter, picture, 2, false, QRegion(0, 0, 512, 328), home);
        }
        // The same look: only the changed pixel.
        QImage changed = picture.copy();
        // This pixel was 40, so 7 is a real change. At factor 2 it covers the 2 x 2 screen pixels
        // from (120, 100).
        changed.scanLine(50)[60] = 7;
        PictureView::Damage damage = view.Refresh(changed, 2, false, home);
        QVERIFY(!damage.Whole);
        QCOMPARE(damage.Region, QRegion(120, 100, 2, 2));
        // Another mask (the orientation changed) or none (the option went off): all of it.
        QVERIFY(view.Refresh(changed, 2, false, flipped).Whole);
        // The picture is the same as in the calls before, so the overlay alone accounts for the
        // full redraw. Each call is measured against the look of the previous one: home to
        // flipped, then flipped to none.
        QVERIFY(view.Refresh(changed, 2, false, none).Whole);
    }

    // The window ----------------------------------------------------------------

    void screenAgainstTheMask_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<bool>("edited");
        QTest::newRow("100%") << 0 << false << false;
        QTest::newRow("100%, after an edit") << 0 << false << true;
        QTest::newRow("500% (8 times)") << 8 << false << false;
        QTest::newRow("500%, after an edit") << 8 << false << true;
        QTest::newRow("100%, orientation 1") << 0 << true << false;
        QTest::newRow("300%, orientation 1, after an edit") << 4 << true << true;
    }
    void screenAgainstTheMask() {
        QFETCH(int, factor);
        QFETCH(bool, rotated);
        QFETCH(bool, edited);
        host->State().ShowReserved = true;
        // Swapped sides are what make the document take the car for orientation 1.
        const QImage picture = rotated ? ColourfulCar(CarHeight, CarWidth) : ColourfulCar();
        DocumentWindow* form = Open(picture);
        const int orientation = rotated ? 1 : 0;
        QCOMPARE(int(form->Document().Orientation()), orientation);
        if (edited) form->Document().PenDot(QPoint(100, 60), 3, 44); // the mask is forced from now on
        Zoom(form, factor);
        // Compared with the document's picture and not with `picture`, because an edit also
        // changes the pixels that the mask forces.
        const QString diff = ScreenAgainstMask(Grab(form), form->Document().Picture(), factor, orientation);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void notShownWhenOffOrNoCar_data() {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QImage>("picture");
        QTest::newRow("option off, car") << false << ColourfulCar();
        QImage noCar = ColourfulCar();
        // The two lower corners stay background, which is not enough for a car.
        noCar.scanLine(0)[0] = 5; // two background corners only
        noCar.scanLine(0)[CarWidth - 1] = 5;
        QTest::newRow("option on, no car") << true << noCar;
    }
    void notShownWhenOffOrNoCar() {
        QFETCH(bool, option);
        QFETCH(QImage, picture);
        host->State().ShowReserved = option;
        DocumentWindow* form = Open(picture);
        // The smallest and the largest zoom; -1 expects plain game colours everywhere.
        for (int factor : {0, 8}) {
            Zoom(form, factor);
            const QString diff = ScreenAgainstMask(Grab(form), form->Document().Picture(), factor, -1);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    // The option changes while the window is open: the next paint shows it.
    void optionSwitchedWhileOpen() {
        DocumentWindow* form = Open(ColourfulCar());
        Zoom(form, 2);
        // Makes sure that the option starts switched off, otherwise the next step would prove
        // nothing.
        QVERIFY(ScreenAgainstMask(Grab(form), form->Document().Picture(), 2, -1).isEmpty());
        host->State().ShowReserved = true;
        form->Repaint(); // what the main window's toggle leads to
        QString diff = ScreenAgainstMask(Grab(form), form->Document().Picture(), 2, 0);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        host->State().ShowReserved = false;
        // This time just the paint box is updated, so the paint itself has to look up the option.
        form->PaintBox()->update();
        diff = ScreenAgainstMask(Grab(form), form->Document().Picture(), 2, -1);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Flip, Mirror and Rotate move the car to another orientation; the mark
    // follows its mask.
    void followsTheOrientation_data() {
        QTest::addColumn<int>("transform"); // 0 rotate, 1 flip, 2 mirror
        QTest::addColumn<int>("orientation");
        QTest::newRow("rotate") << 0 << 1;
        QTest::newRow("flip") << 1 << 4;
        QTest::newRow("mirror") << 2 << 5;
    }
    void followsTheOrientation() {
        QFETCH(int, transform);
        QFETCH(int, orientation);
        host->State().ShowReserved = true;
        DocumentWindow* form = Open(ColourfulCar());
        Zoom(form, 2);
        // The order must match the numbers in the `transform` column.
        const CommandId items[] = {CommandId::Rotate, CommandId::Flip, CommandId::Mirror};
        host->Trigger(items[transform]);
        // Checked before the pixels, so that a wrong orientation is not reported as a wrong mark.
        QCOMPARE(int(form->Document().Orientation()), orientation);
        const QString diff = ScreenAgainstMask(Grab(form), form->Document().Picture(), 2, orientation);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // What the window system shows is what a full repaint would draw, after
    // each change: the option, pixels, the orientation.
    void screenKeepsUpWithChanges() {
        DocumentWindow* form = Open(ColourfulCar());
        Zoom(form, 4);
        // Puts a widget's rectangle into the host's coordinates, so that rectangles of different
        // widgets can be intersected.
        auto onHost = [this](QWidget* w) { return QRect(w->mapTo(host.get(), QPoint(0, 0)), w->size()); };
        auto check = [&](const char* step) {
            // The second round handles what the first one posted, such as repaints asked for
            // during an event.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const QRect box = onHost(form->PaintBox());
            // The zoomed picture can be larger than the window, and the screen shows only what
            // both the scroll box and the document area let through.
            const QRect visible =
                box & onHost(form->ScrollView()->viewport()) & onHost(host->Area()->viewport());
            // Keeps the comparison from passing on an empty or tiny piece.
            QVERIFY(visible.width() > 100 && visible.height() > 100);
            // Reads what the partial repaints have left on the screen, whereas grab() below draws
            // the same piece afresh. A region that was not redrawn shows up as a difference.
            const QImage screen =
                host->screen()
                    ->grabWindow(host->winId(), visible.x(), visible.y(), visible.width(), visible.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            const QImage full = form->PaintBox()
                                    ->grab(visible.translated(-box.topLeft()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            QVERIFY2(screen == full, step);
        };
        check("opened");
        host->State().ShowReserved = true;
        form->Repaint();
        check("option on");
        // The first edit also forces the mask, so more pixels than the dot may need a redraw.
        form->Document().PenDot(QPoint(20, 20), 4, 55);
        check("pen dot");
        host->Trigger(CommandId::Flip);
        check("flip");
        host->Trigger(CommandId::Rotate);
        check("rotate");
        host->State().ShowReserved = false;
        form->Repaint();
        check("option off");
    }

    // Never in the document -------------------------------------------------------

    void fileClipboardAndUndoUntouched() {
        const QImage picture = ColourfulCar();
        DocumentWindow* plain = Open(picture, QStringLiteral("plain.bmp"));
        plain->Document().PenDot(QPoint(30, 40), 2, 99);
        host->Trigger(CommandId::Save);
        // The reference: same picture and same pen dot, saved while the option is off.
        const QByteArray withoutMark = BmpFixture::Read(Path("plain.bmp"));

        host->State().ShowReserved = true;
        DocumentWindow* marked = Open(picture, QStringLiteral("marked.bmp"));
        Zoom(marked, 8);
        marked->Document().PenDot(QPoint(30, 40), 2, 99);
        // Painting before the save gives the mark its chance to leak into the picture.
        Grab(marked); // painted with the mark
        host->Trigger(CommandId::Save);
        QVERIFY(dialogs->Texts("error").isEmpty());
        QCOMPARE(BmpFixture::Read(Path("marked.bmp")), withoutMark);
        QCOMPARE(BmpFixture::Read(Path("marked.bmp")), BmpFixture::ExpectedSave(plain->Document().Picture()));

        // The clipboard takes the picture's indices.
        host->Trigger(CommandId::SelectAll);
        host->Trigger(CommandId::Copy);
        const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
        QCOMPARE(copied.format(), QImage::Format_Indexed8);
        COMPARE_PICTURES(copied, marked->Document().Picture());
        // Reads the clipboard back the way the program does, in addition to the raw image above.
        const ClipboardPiece back = DocumentWindow::ClipboardPicture();
        QVERIFY(back.Ok());
        COMPARE_PICTURES(back.Image, marked->Document().Picture());

        // Undo brings back the picture of the snapshot, free of any mark.
        marked->WithdrawSelection();
        // A deep copy, taken after the pen dot: one undo must take back the fill and keep the dot.
        const QImage before = marked->Document().Picture().copy();
        QVERIFY(marked->Document().Fill(QPoint(200, 100), 31));
        Grab(marked);
        QTest::mouseClick(host->UndoButton(), Qt::LeftButton);
        COMPARE_PICTURES(marked->Document().Picture(), before);
        // The screen must show the restored picture with the mark still on it.
        const QString diff = ScreenAgainstMask(Grab(marked), before, 8, 0);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(TestReservedOverlay)
#include "test_reserved_overlay.moc"
