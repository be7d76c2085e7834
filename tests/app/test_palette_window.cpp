// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/color_well.h"
#include "app/main_window.h"
#include "app/palette_window.h"
#include "document/document_window.h"
#include "image/game_palette.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>

namespace {

// QTest's clicks take (0, 0) for "the centre of the widget", so the press is
// sent as it stands. On a scaled screen a position has a fraction: Qt hands
// a child widget its position rounded and the window's position exact, and
// so does this.
void Press(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF at) {
    // toPoint() rounds to the nearest pixel, so the two positions can name different cells: (12.5,
    // 7.5) becomes (13, 8), the corner of cell 17, while the window position still lies in cell 0.
    // The clicks rows with fractions depend on this difference.
    const QPointF rounded = at.toPoint(), scene = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, rounded, scene, global, button, button, modifiers);
    QApplication::sendEvent(widget, &press);
    // The buttons argument holds what is still down after the event: the button itself for the
    // press, none for the release. sendEvent() delivers at once, so a caller can check the outcome
    // as soon as Press() returns.
    QMouseEvent release(QEvent::MouseButtonRelease, rounded, scene, global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

// The alpha byte is forced to opaque, so pictures of different formats compare by colour alone.
QRgb Pixel(const QImage& image, QPoint p) {
    return image.pixel(p) | 0xFF000000;
}

// Builds the text expected on the main window's colour panel from the game's colour tables. The
// index isn't checked, so it must lie within them.
QString ColText(int index) {
    return QStringLiteral("R : %1 G : %2 B : %3")
        .arg(GameRed[index])
        .arg(GameGreen[index])
        .arg(GameBlue[index]);
}

// Every pixel of the 1-pixel frame along the inside of `r`.
QList<QPoint> FramePixels(const QRect& r) {
    // right() and bottom() are the last pixels inside the rectangle, hence the inclusive loops. An
    // empty rectangle gives no points, and a loop over the result then checks nothing, so compare
    // the rectangle itself first.
    QList<QPoint> points;
    for (int x = r.left(); x <= r.right(); ++x)
        points << QPoint(x, r.top()) << QPoint(x, r.bottom());
    // The corners are already in the rows above, so the columns leave them out: a 13 by 8 cell
    // gives 26 + 12 = 38 points.
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        points << QPoint(r.left(), y) << QPoint(r.right(), y);
    return points;
}

} // namespace

// Checks the palette window through a real main window: its window flags and place, the drawn grid
// and markers, and how a press on a cell reaches the shared state, the active document, the
// markers, the colour panel and the wells. The grid has 12 columns of 16 cells, each 13 by 8
// pixels, and indices run down the columns, so a position gives 16 * (x / 13) + y / 8. A new main
// window starts with foreground 1, background 31 and transparent 0, which many expected values
// below rely on.
class TestPaletteWindow : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
    // Belongs to the main window and dies with it. A test that replaces `form` must ask the new
    // window for its palette and leave this pointer alone.
    PaletteWindow* pal = nullptr;

    // Renders the grid anew at each call, so a picture taken before a change doesn't show it. The
    // fixed format keeps pixel reads uniform.
    QImage Grab() const { return pal->GridBox()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no colour choice
    // or open document carries over.
    void init() {
        dialogs = &ScriptedDialogs::Install();
        // The temporary home stands before the main window is built and, in cleanup(), goes after
        // it, so the window's whole life falls within it.
        home.emplace();
        QVERIFY(home->isValid());
        form = std::make_unique<MainWindow>();
        form->show();
        pal = form->Palette();
        QVERIFY(pal);
        // It comes on the screen after the main window.
        QTRY_VERIFY(pal->isVisible());
    }

    void cleanup() {
        form.reset();
        // Objects given to deleteLater() would otherwise outlive this test and be destroyed after
        // the temporary home is gone. Naming the event type delivers these deletions at once,
        // which a plain processEvents() doesn't promise.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        home.reset();
    }

    // The main window's own palette leaves border and title bar to the window manager, so the grid
    // fills the whole client area: 12 * 13 = 156 wide and 16 * 8 = 128 high.
    void window() {
        QVERIFY(pal->isVisible());
        QCOMPARE(pal->pos(), QPoint(468, 315));
        QCOMPARE(pal->size(), QSize(156, 128));
        // Equal limits are what keeps the user from resizing the window.
        QCOMPARE(pal->minimumSize(), pal->maximumSize());
        QCOMPARE(pal->GridBox()->geometry(), QRect(0, 0, 156, 128));
        const Qt::WindowFlags flags = pal->windowFlags();
        // The window types share bits (Tool contains those of Popup and Dialog), so the type is
        // masked out and compared as a whole; testing for a single bit would accept other types
        // too.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        // Above its owner alone: never above the program's dialogs or other programs.
        QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
        // The transient parent is the link by which the window system knows the owner. It belongs
        // to the native windows, apart from the widget parent checked below.
        QCOMPARE(pal->windowHandle()->transientParent(), form->windowHandle());
        QVERIFY(flags & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(!(flags & Qt::FramelessWindowHint));
        QCOMPARE(pal->WindowPlatform(), PaletteWindow::Platform::Stacking);
        QVERIFY(pal->CaptionRect().isEmpty());
        // With this hint Qt adds no title bar buttons by default, so the missing hints below
        // really mean missing buttons.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(pal->windowTitle(), QString());
        QCOMPARE(pal->parentWidget(), static_cast<QWidget*>(form.get()));
    }

    // The window manager keeps a window above its parent only when the parent
    // is on the screen first: the palette waits for the main window, and a
    // "Show Palette" turned off meanwhile keeps it hidden.
    void showsOnceItsOwnerIsOnTheScreen_data() {
        QTest::addColumn<bool>("toggledOff");
        QTest::newRow("shown") << false;
        QTest::newRow("turned off before the main window came") << true;
    }
    // Needs a main window that hasn't been shown yet, so it replaces the one from init(). From
    // here `pal` points to a destroyed window, and the test works with `palette` instead.
    void showsOnceItsOwnerIsOnTheScreen() {
        QFETCH(bool, toggledOff);
        form.reset(); // the one shown by init()
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form = std::make_unique<MainWindow>();
        MainWindow& later = *form;
        PaletteWindow* palette = later.Palette();
        QVERIFY(!palette->isVisible());
        if (toggledOff) later.Trigger(CommandId::ShowPalette);
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        // Gives a show that is still queued its chance to run; without it the check for a hidden
        // palette could pass just by being early.
        QCoreApplication::processEvents();
        if (toggledOff) {
            QVERIFY(!palette->isVisible());
            // With the main window already on the screen the command takes effect at once, so this
            // check doesn't wait, unlike the one in the other branch.
            later.Trigger(CommandId::ShowPalette);
            QVERIFY(palette->isVisible());
        } else {
            QTRY_VERIFY(palette->isVisible());
        }
        QCOMPARE(palette->windowHandle()->transientParent(), later.windowHandle());
        // The keyboard stays with the main window, even where the window
        // system activates every window it shows.
        QTRY_VERIFY(later.isActiveWindow());
        QVERIFY(QApplication::activeWindow() != palette);
    }

    // On Wayland the palette draws its own border and empty caption (Qt's
    // title bar there would bring minimise, maximise and close buttons); the
    // caption moves the window and chooses no colour.
    void waylandFrame() {
        // Naming the platform tests the Wayland form under whatever platform the tests run on.
        // This is a second palette beside `pal`, and it is destroyed at the end of the function,
        // before its parent.
        PaletteWindow wayland(form.get(), PaletteWindow::Platform::Wayland);
        const Qt::WindowFlags flags = wayland.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::FramelessWindowHint);
        QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
        // The grid's 156 by 128 plus a 1-pixel border on each side and a caption 10 pixels high:
        // 156 + 2 = 158 and 128 + 10 + 2 = 140. The grid therefore starts at (1, 11).
        QCOMPARE(wayland.size(), QSize(158, 140));
        QCOMPARE(wayland.minimumSize(), wayland.maximumSize());
        QCOMPARE(wayland.GridBox()->geometry(), QRect(1, 11, 156, 128));
        QCOMPARE(wayland.CaptionRect(), QRect(1, 1, 156, 10));

        const QImage image = wayland.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The two colours are read from the picture rather than fixed here. They must differ, or
        // the loops below couldn't tell the border from the caption.
        const QRgb border = Pixel(image, QPoint(0, 0)), caption = Pixel(image, QPoint(1, 1));
        QVERIFY(border != caption);
        for (int x = 0; x < 158; ++x) {
            QCOMPARE(Pixel(image, QPoint(x, 0)), border);
            QCOMPARE(Pixel(image, QPoint(x, 139)), border);
        }
        for (int y = 0; y < 140; ++y) {
            QCOMPARE(Pixel(image, QPoint(0, y)), border);
            QCOMPARE(Pixel(image, QPoint(157, y)), border);
        }
        for (int y = 1; y <= 10; ++y)
            for (int x = 1; x <= 156; ++x)
                QCOMPARE(Pixel(image, QPoint(x, y)), caption);
        // The grid below the caption, its first and last cells in place.
        QCOMPARE(Pixel(image, QPoint(1 + 6, 11 + 3 + 8 * 5)), GameColor(5));
        // x = 150 less the border is 149, in column 11; y = 134 less border and caption is 123, in
        // row 15; and 16 * 11 + 15 = 191.
        QCOMPARE(Pixel(image, QPoint(1 + 13 * 11 + 6, 11 + 8 * 15 + 3)), GameColor(191));

        // Clicks without a document change no colour, so one is opened to keep its absence from
        // being the reason why nothing is chosen.
        form->NewDocumentWindow();
        QSignalSpy chosen(&wayland, &PaletteWindow::ColorChosen);
        for (const QPointF at : {QPointF(5, 5), QPointF(80, 1), QPointF(0, 60), QPointF(157.5, 60)})
            Press(&wayland, Qt::LeftButton, Qt::NoModifier, at);
        // Two presses fell on the caption and one on each side border. The one at 157.5 rounds to
        // 158, just outside the window, while its exact position is still on the border.
        QCOMPARE(chosen.size(), 0);
        // Positions here count from the grid, not from the framed window: (13.5, 8.5) is column 1,
        // row 1, so index 17.
        Press(wayland.GridBox(), Qt::LeftButton, Qt::NoModifier, QPointF(13.5, 8.5));
        QCOMPARE(chosen.size(), 1);
        // The index is the signal's second argument.
        QCOMPARE(chosen.at(0).at(1).value<uint8_t>(), uint8_t(17));
    }

    // A compositor may give the palette the keyboard (weston does when it
    // maps it): the frame then has no active window, and documents closed
    // meanwhile go without harm.
    void documentsCloseWhileThePaletteIsActive() {
        DocumentWindow* first = form->NewDocumentWindow();
        DocumentWindow* second = form->NewDocumentWindow();
        QCOMPARE(form->ActiveDocument(), second);
        // Takes the activation away from the main window, as a compositor might, so the closing
        // below runs while the palette is the active window.
        QApplication::setActiveWindow(pal);
        QCoreApplication::processEvents();
        form->Trigger(CommandId::Close);
        // Carries out the pending deletion before the count is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form->DocumentCount(), 1);
        QCOMPARE(form->ActiveDocument(), first);
        form->Trigger(CommandId::Close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form->DocumentCount(), 0);
        QCOMPARE(form->menuBar()->actions().first()->text(), QStringLiteral("&File"));
        // The menu's action stands for it in the menu bar; the menu's own visibility would merely
        // tell whether it is open.
        QVERIFY(!form->Menu(QStringLiteral("editMenu"))->menuAction()->isVisible());
        // The program goes on: a new document works as ever.
        form->NewDocumentWindow();
        QCOMPARE(form->DocumentCount(), 1);
    }

    void gridCells() {
        // Markers out of the way, so that every cell shows its own colour
        // (an index beyond the grid has no cell, so its marker is hidden).
        pal->MarkForeIndex(200);
        pal->MarkBackIndex(200);
        pal->MarkTransparentIndex(200);
        const QImage image = Grab();
        QCOMPARE(image.size(), QSize(156, 128));
        // Checks the layout both as CellRect() reports it and as it is drawn. Index 17 gives
        // column 1, row 1, so the cell at (13, 8). The two corners and the centre show that the
        // colour reaches the cell's edges, with no grid line between neighbours.
        for (int i = 0; i < 192; ++i) {
            const QRect cell(13 * (i / 16), 8 * (i % 16), 13, 8);
            QCOMPARE(pal->CellRect(uint8_t(i)), cell);
            for (const QPoint p : {cell.topLeft(), cell.bottomRight(), cell.center()})
                QCOMPARE(Pixel(image, p), GameColor(i));
        }
        // 192 is the first index past the grid and 255 the last a byte can hold.
        QVERIFY(pal->CellRect(192).isEmpty());
        QVERIFY(pal->CellRect(255).isEmpty());
        QCOMPARE(pal->GridPicture().format(), QImage::Format_Indexed8);
        QCOMPARE(pal->GridPicture().colorTable(), GameColorTable());
        // Reads the stored index, not the colour, so two palette entries of the same colour
        // couldn't be mistaken for each other. The point (148, 123) lies in column 11, row 15.
        QCOMPARE(pal->GridPicture().pixelIndex(13 * 11 + 5, 8 * 15 + 3), 191);
    }

    void initialMarkers() {
        // Foreground 1 is the second cell of column 0; background 31 = 16 * 1 + 15 is the last
        // cell of column 1, at (13, 120).
        QCOMPARE(pal->ForeMark(), QRect(0, 8, 13, 8));
        QCOMPARE(pal->BackMark(), QRect(13, 120, 13, 8));
        QCOMPARE(pal->TransparentMark(), QRect(0, 0, 13, 8));
        const QImage image = Grab();
        for (const QPoint p : FramePixels(pal->ForeMark()))
            QCOMPARE(Pixel(image, p), PaletteWindow::ForeMarkColor);
        for (const QPoint p : FramePixels(pal->BackMark()))
            QCOMPARE(Pixel(image, p), PaletteWindow::BackMarkColor);
        for (const QPoint p : FramePixels(pal->TransparentMark()))
            QCOMPARE(Pixel(image, p), PaletteWindow::TransparentMarkColor);
        // Inside the frame the cell keeps its colour.
        QCOMPARE(Pixel(image, QPoint(1, 9)), GameColor(1));
        // The cell covers x 0 to 12 and y 8 to 15, so this point and (1, 9) are opposite corners
        // just inside the frame: a frame 2 pixels thick would fail here.
        QCOMPARE(Pixel(image, QPoint(11, 14)), GameColor(1));
    }

    // The picture is judged at cell 40, column 2 and row 8. Where markers share it, the background
    // frame covers the foreground's, and the transparent frame covers both.
    void markerOrder_data() {
        QTest::addColumn<int>("fore");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("transparent");
        QTest::addColumn<QRgb>("frame");
        QTest::newRow("fore alone") << 40 << 31 << 0 << PaletteWindow::ForeMarkColor;
        QTest::newRow("back over fore") << 40 << 40 << 0 << PaletteWindow::BackMarkColor;
        QTest::newRow("transparent over both") << 40 << 40 << 40 << PaletteWindow::TransparentMarkColor;
        QTest::newRow("transparent over fore") << 40 << 31 << 40 << PaletteWindow::TransparentMarkColor;
    }

    void markerOrder() {
        QFETCH(int, fore);
        QFETCH(int, back);
        QFETCH(int, transparent);
        QFETCH(QRgb, frame);
        pal->MarkForeIndex(uint8_t(fore));
        pal->MarkBackIndex(uint8_t(back));
        pal->MarkTransparentIndex(uint8_t(transparent));
        const QImage image = Grab();
        for (const QPoint p : FramePixels(pal->CellRect(40)))
            QCOMPARE(Pixel(image, p), frame);
        QCOMPARE(Pixel(image, pal->CellRect(40).center()), GameColor(40));
    }

    void markersForIndicesWithoutCell() {
        pal->MarkForeIndex(200);
        pal->MarkBackIndex(255);
        pal->MarkTransparentIndex(192);
        QVERIFY(pal->ForeMark().isEmpty());
        const QImage image = Grab();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = Pixel(image, QPoint(x, y));
                // Searches the whole picture, so it also relies on no cell having a marker's
                // colour.
                QVERIFY(c != PaletteWindow::ForeMarkColor && c != PaletteWindow::BackMarkColor &&
                        c != PaletteWindow::TransparentMarkColor);
            }
        // The marker shows again once its index has a cell.
        pal->MarkForeIndex(5);
        QCOMPARE(Pixel(Grab(), pal->CellRect(5).topLeft()), PaletteWindow::ForeMarkColor);
    }

    // Each row gives the press and the three indices expected afterwards. Left sets the
    // foreground, right the background and Shift with left the transparent colour; the indices not
    // chosen stay at 1, 31 and 0.
    void clicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("fore");
        QTest::addColumn<int>("back");
        QTest::addColumn<int>("transparent");
        const int left = int(Qt::LeftButton), right = int(Qt::RightButton), middle = int(Qt::MiddleButton);
        const int none = int(Qt::NoModifier), shift = int(Qt::ShiftModifier), ctrl = int(Qt::ControlModifier);
        QTest::newRow("left top left") << left << none << QPointF(0, 0) << 0 << 31 << 0;
        QTest::newRow("left bottom right") << left << none << QPointF(155, 127) << 191 << 31 << 0;
        QTest::newRow("left 13,8") << left << none << QPointF(13, 8) << 17 << 31 << 0;
        // The last pixel of column 1 in row 0: 25 / 13 = 1 and 7 / 8 = 0.
        QTest::newRow("left inside a cell") << left << none << QPointF(25, 7) << 0 + 16 << 31 << 0;
        QTest::newRow("ctrl left is fore") << left << ctrl << QPointF(13, 8) << 17 << 31 << 0;
        QTest::newRow("right 13,8") << right << none << QPointF(13, 8) << 1 << 17 << 0;
        QTest::newRow("shift right is back") << right << shift << QPointF(13, 8) << 1 << 17 << 0;
        QTest::newRow("shift left 13,8") << left << shift << QPointF(13, 8) << 1 << 31 << 17;
        QTest::newRow("middle") << middle << none << QPointF(13, 8) << 1 << 31 << 0;
        // A scaled screen (QT_SCALE_FACTOR 2, 1.5) reports positions with a
        // fraction: the last device pixels of a cell still choose that cell.
        QTest::newRow("scaled: last half pixel of cell 0")
            << left << none << QPointF(12.5, 7.5) << 0 << 31 << 0;
        // Rounded, this would be (26, 16), the corner of cell 34; the exact position is still in
        // column 1, row 1.
        QTest::newRow("scaled: last third of cell 17")
            << right << none << QPointF(25.67, 15.67) << 1 << 17 << 0;
        // Rounding gives (156, 128), outside the grid, yet the last cell must still be chosen.
        QTest::newRow("scaled: bottom right") << left << none << QPointF(155.5, 127.5) << 191 << 31 << 0;
    }

    void clicks() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QPointF, at);
        QFETCH(int, fore);
        QFETCH(int, back);
        QFETCH(int, transparent);
        // Needed for the press to have an effect, and it lets the test compare the document's
        // indices with the shared state.
        DocumentWindow* doc = form->NewDocumentWindow();
        const QImage foreBefore = form->ForegroundWell()->grab().toImage();
        const QImage backBefore = form->BackgroundWell()->grab().toImage();

        Press(pal->GridBox(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), at);

        const SharedState& s = form->State();
        QCOMPARE(int(s.ForeIndex), fore);
        QCOMPARE(int(s.BackIndex), back);
        QCOMPARE(int(s.TransparentIndex), transparent);
        QCOMPARE(int(doc->Document().ForeIndex()), fore);
        QCOMPARE(int(doc->Document().BackIndex()), back);
        QCOMPARE(int(doc->Document().TransparentIndex()), transparent);
        QCOMPARE(pal->ForeMark(), pal->CellRect(uint8_t(fore)));
        QCOMPARE(pal->BackMark(), pal->CellRect(uint8_t(back)));
        QCOMPARE(pal->TransparentMark(), pal->CellRect(uint8_t(transparent)));
        QCOMPARE(form->ColorPanel()->text(), ColText(fore));

        const QImage foreAfter = form->ForegroundWell()->grab().toImage();
        const QImage backAfter = form->BackgroundWell()->grab().toImage();
        QCOMPARE(Pixel(foreAfter, QPoint(15, 15)), GameColor(fore));
        QCOMPARE(Pixel(backAfter, QPoint(15, 15)), GameColor(back));
        // True just for the row with Shift and the left button.
        if (transparent != 0) {
            // Choosing the transparent colour leaves both wells as they were.
            QCOMPARE(foreAfter, foreBefore);
            QCOMPARE(backAfter, backBefore);
        }
    }

    void clickWritesTheActiveDocumentOnly() {
        DocumentWindow* first = form->NewDocumentWindow();
        DocumentWindow* second = form->NewDocumentWindow();
        QCOMPARE(form->ActiveDocument(), second);
        QTest::mouseClick(pal->GridBox(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
        // x = 40 is in column 3 and y = 20 in row 2, so index 50.
        QCOMPARE(int(second->Document().ForeIndex()), 16 * 3 + 2);
        QCOMPARE(int(first->Document().ForeIndex()), 1);
        // The other window takes the main window's colours when it becomes active.
        form->MdiArea()->setActiveSubWindow(first);
        QCOMPARE(int(first->Document().ForeIndex()), 16 * 3 + 2);
    }

    void clickWithoutDocumentDoesNothing() {
        QCOMPARE(form->DocumentCount(), 0);
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            QTest::mouseClick(pal->GridBox(), b, Qt::NoModifier, QPoint(13, 8));
            // Press() really reaches cell 0 here; QTest's click would go to the centre of the
            // grid.
            Press(pal->GridBox(), b, Qt::NoModifier, QPoint(0, 0));
            QTest::mouseClick(pal->GridBox(), b, Qt::ShiftModifier, QPoint(100, 100));
        }
        QCOMPARE(int(form->State().ForeIndex), 1);
        QCOMPARE(int(form->State().BackIndex), 31);
        QCOMPARE(int(form->State().TransparentIndex), 0);
        QCOMPARE(pal->ForeMark(), QRect(0, 8, 13, 8));
        QCOMPARE(pal->BackMark(), QRect(13, 120, 13, 8));
        QCOMPARE(pal->TransparentMark(), QRect(0, 0, 13, 8));
        QCOMPARE(form->ColorPanel()->text(), ColText(1));
    }

    void clickRepaintsMarkers() {
        form->NewDocumentWindow();
        // Column 4, row 9: the background moves from 31 to 16 * 4 + 9 = 73.
        QTest::mouseClick(pal->GridBox(), Qt::RightButton, Qt::NoModifier, QPoint(13 * 4 + 6, 8 * 9 + 3));
        const QImage image = Grab();
        const QRect cell = pal->CellRect(16 * 4 + 9);
        for (const QPoint p : FramePixels(cell))
            QCOMPARE(Pixel(image, p), PaletteWindow::BackMarkColor);
        // The old background cell is plain again.
        QCOMPARE(Pixel(image, pal->CellRect(31).topLeft()), GameColor(31));
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPaletteWindow)
#include "test_palette_window.moc"
