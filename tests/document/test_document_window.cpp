// SPDX-License-Identifier: GPL-3.0-or-later

// The document window: opening, display, zoom, activation, saving, closing.

#include "document/document_window.h"
#include "document/model/display_render.h"
#include "document/scroll_box.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using BmpFixture::Build;
using BmpFixture::ExpectedSave;
using BmpFixture::Picture;

// A home-orientation car picture: background everywhere (so the three
// examined corners are 97AB7F), a few painted pixels, one inside the
// protected rectangle.
QImage HomeCar() {
    // Index 0 stands for the background, so the picture starts blank. That leaves the top left,
    // top right and bottom left corners as background, which openImage needs to take it for a car
    // in orientation 0.
    QImage p = Picture(CarWidth, CarHeight, 0);
    p.scanLine(10)[10] = 5;
    p.scanLine(50)[100] = 120;
    // The pixel inside the protected rectangle. protectedAreas draws over it and expects 33 back,
    // a value that differs both from the background and from the mark.
    p.scanLine(25)[140] = 33;
    // Column 0 again, but far below the reference column, which covers rows 1 to 31. A save must
    // leave this 44 alone.
    p.scanLine(100)[0] = 44;
    p.scanLine(163)[255] = 7; // the corner the test does not examine
    return p;
}

// The same car turned to orientation 1 (164 x 256): its bottom-left corner
// is not examined.
QImage RotatedCar() {
    // Width and height change places here, so the picture is 164 wide and 256 high. A mark with x
    // of 164 or more is therefore outside it, which the loops in protectedAreas have to allow for.
    QImage p = Picture(CarHeight, CarWidth, 0);
    p.scanLine(255)[0] = 9;
    p.scanLine(20)[100] = 60;
    // The same coordinates and value as in HomeCar. In this orientation the spot is ordinary
    // picture, so a mark drawn on it must stay.
    p.scanLine(25)[140] = 33;
    return p;
}

// Writes `picture`, giving its background pixels the file index `background`
// (every entry of 0 and 192..255 has the background colour).
void WritePicture(const QString& path, const QImage& picture, uint8_t background = 255) {
    // Build asks the lambda for the file index of each pixel. Only index 0 is replaced; a painted
    // pixel such as 5 goes into the file as 5.
    const QByteArray bytes = Build(picture.width(), picture.height(), [&](int x, int y) -> uint8_t {
        const uint8_t i = picture.constScanLine(y)[x];
        return i == 0 ? background : i;
    });
    // QVERIFY returns from this helper only. The test is marked as failed, but the caller goes on
    // and opens whatever is on the disk.
    QVERIFY(BmpFixture::Write(path, bytes));
}

// Grabs a single pixel as the widget paints it, in the widget's own coordinates. The alpha byte is
// forced to 255 so that the result can be compared directly with an opaque palette colour.
QRgb ScreenPixel(QWidget* w, int x, int y) {
    return w->grab(QRect(x, y, 1, 1)).toImage().pixel(0, 0) | 0xFF000000u;
}

// processEvents does not deliver deferred deletions by itself, so they are sent explicitly first.
// Without this a window closed with deleteLater would still exist, and a QPointer to it would not
// yet be null.
void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Each test gets a fresh host, a fresh folder and newly installed scripted dialogs from init.
// Tests act through the host's commands or the window itself, then read the result from the
// document, the host's panels, the screen pixels or the file written. Queued dialog answers must
// be in place before the command that asks for them.
class TestDocumentWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    // Replaced in init, so a file written by one data row cannot be found by the next.
    std::unique_ptr<QTemporaryDir> dir;
    // Points at the object that Install returns by reference; this class does not delete it.
    ScriptedDialogs* dialogs = nullptr;

    // Gives the full path inside the test's own folder. The file need not exist, and some tests
    // rely on that.
    QString Path(const QString& name) const { return dir->filePath(name); }

    // A window with `picture` opened from a file named `name`.
    DocumentWindow* Open(const QImage& picture, const QString& name = QStringLiteral("car.bmp")) {
        // The file has to be on the disk before the window opens it. Two calls with the same name
        // overwrite one file, so tests with two windows pass different names.
        WritePicture(Path(name), picture);
        DocumentWindow* form = host->NewDocumentWindow();
        form->OpenImageFile(Path(name));
        return form;
    }

    // The zoom items, 100 % to 500 %.
    static constexpr CommandId ZoomItems[] = {CommandId::Zoom100, CommandId::Zoom200, CommandId::Zoom300,
                                              CommandId::Zoom400, CommandId::Zoom500};
    // The bar belongs to the host and is shared by the windows, so a button found here shows the
    // state of the active document, not of a particular one.
    QAbstractButton* Bar(CommandId id) const { return host->Commands().BarButtonOf(id); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // influence each other.
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        host = std::make_unique<FakeHost>();
        // The work folder ends with a slash. The save dialog must later be given exactly this
        // string as its directory.
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        host->show();
        // Waits until the host is really on the screen, since later checks depend on window
        // activation, visible regions and painted pixels.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    // The host goes first, and its windows with it. Deletions still queued are then carried out,
    // so that none runs in the middle of the next test.
    void cleanup() {
        host.reset();
        ProcessDeferredDeletes();
    }

    // Opening ----------------------------------------------------------------

    void openImage_data() {
        // The size text has two forms: with a car there is the extra "Car File" and two blanks
        // before the percentage, otherwise a single blank.
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("car");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("home car") << HomeCar() << true << 0 << "Image : 256 x 164 Car File  100%";
        QTest::newRow("rotated car") << RotatedCar() << true << 1 << "Image : 164 x 256 Car File  100%";
        QTest::newRow("300 x 200 picture") << Picture(300, 200, 0) << false << 0 << "Image : 300 x 200 100%";
        QImage twoCorners = HomeCar();
        // Paints the top right corner, so only two of the three examined corners are background.
        // The size still fits a car, yet the picture must be treated as an ordinary one.
        twoCorners.scanLine(0)[255] = 3;
        QTest::newRow("two background corners") << twoCorners << false << 0 << "Image : 256 x 164 100%";
        // All background, but one row too high. This shows that the corners alone do not make a
        // car; the size must match too.
        QTest::newRow("256 x 165") << Picture(256, 165, 0) << false << 0 << "Image : 256 x 165 100%";
    }
    void openImage() {
        QFETCH(QImage, picture);
        QFETCH(bool, car);
        QFETCH(int, orientation);
        QFETCH(QString, sizeText);
        DocumentWindow* form = Open(picture);
        QCOMPARE(form->windowTitle(), Path("car.bmp"));
        QCOMPARE(form->Document().FileName(), Path("car.bmp"));
        QVERIFY(form->Document().HasImage());
        QCOMPARE(form->Document().MaskOn(), car);
        QCOMPARE(int(form->Document().Orientation()), orientation);
        // Clear is offered for cars only, and the menu item and the host's button must agree on
        // it.
        QCOMPARE(host->Action(CommandId::Clear)->isEnabled(), car);
        QCOMPARE(host->ClearButton()->isEnabled(), car);
        QCOMPARE(host->PanelSize()->text(), sizeText);
        QVERIFY(!form->Document().Modified());
        QCOMPARE(form->Document().Picture().size(), picture.size());
        // At 100 % one image pixel is one screen pixel, so the client area and the paint box both
        // have exactly the picture's size.
        QCOMPARE(form->widget()->size(), picture.size());
        QCOMPARE(form->PaintBox()->size(), picture.size());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Opening neither masks nor alters the picture.
        for (int y = 0; y < picture.height(); ++y)
            QVERIFY(std::equal(picture.constScanLine(y), picture.constScanLine(y) + picture.width(),
                               form->Document().Picture().constScanLine(y)));
        // Follows one pixel through to the screen. For the home car it is the painted index 5; in
        // the other rows it is background.
        QCOMPARE(ScreenPixel(form->PaintBox(), 10, 10), picture.pixel(10, 10));
    }

    // A small picture gets a window wide enough for its title bar: the
    // icon, the three caption buttons and some of the caption each have
    // their own place. The picture keeps its size at the top left of the
    // client area; only the client area is wider.
    void smallPictureKeepsItsTitleBar_data() {
        // The sizes go down to a single pixel, where the window's width depends on the title bar
        // alone. The last row is wide enough for the picture to decide the width.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("zoom"); // Zoom menu item, 0 for 100 %
        QTest::newRow("30 x 20") << QSize(30, 20) << 0;
        QTest::newRow("64 x 48") << QSize(64, 48) << 0;
        QTest::newRow("1 x 1") << QSize(1, 1) << 0;
        QTest::newRow("30 x 20 at 200%") << QSize(30, 20) << 1;
        QTest::newRow("30 x 20 at 300%") << QSize(30, 20) << 2;
        QTest::newRow("300 x 200, wide enough") << QSize(300, 200) << 0;
    }
    void smallPictureKeepsItsTitleBar() {
        QFETCH(QSize, size);
        QFETCH(int, zoom);
        QImage picture = Picture(size.width(), size.height(), 9);
        picture.scanLine(0)[0] = 40;
        DocumentWindow* form = Open(picture);
        const CommandId items[] = {CommandId::Zoom100, CommandId::Zoom200, CommandId::Zoom300};
        host->Trigger(items[zoom]);
        QCoreApplication::processEvents();
        // ZoomFactor is 0 at 100 %, so it is raised to 1 before multiplying. At 300 % the factor
        // is 4, which makes a 30 x 20 picture 120 x 80 on the screen.
        const int scale = std::max<int>(form->ZoomFactor(), 1);
        const QSize shown = size * scale;

        // Describes the title bar to the style by hand, with the window's own flags, state and
        // width. The style then answers where each part would be placed, without any pixels being
        // examined.
        QStyleOptionTitleBar bar;
        bar.initFrom(form);
        bar.titleBarFlags = form->windowFlags();
        bar.titleBarState = form->windowState();
        bar.subControls = QStyle::SC_All;
        bar.text = form->windowTitle();
        bar.rect =
            QRect(0, 0, form->width(), form->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, form));
        // Collects the rectangles already checked. Each new part is compared with those before it,
        // so every pair is tested once.
        QList<QRect> parts;
        for (QStyle::SubControl part : {QStyle::SC_TitleBarSysMenu, QStyle::SC_TitleBarMinButton,
                                        QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarCloseButton}) {
            const QRect r = form->style()->subControlRect(QStyle::CC_TitleBar, &bar, part, form);
            QVERIFY2(r.isValid(), "a part of the title bar is missing");
            // QRect::right is the last column inside the rectangle, so it must be less than the
            // width, not equal to it.
            QVERIFY2(r.left() >= 0 && r.right() < form->width(),
                     "a part of the title bar is outside the window");
            for (const QRect& other : parts)
                QVERIFY2(!r.intersects(other), "two parts of the title bar overlap");
            parts << r;
        }
        // The label rectangle is what the buttons and the icon leave for the text. At least 20
        // pixels must remain, even for the 1 x 1 picture.
        const QRect caption =
            form->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, form);
        QVERIFY2(caption.width() >= 20,
                 qPrintable(QStringLiteral("caption %1 pixels wide").arg(caption.width())));

        QCOMPARE(form->PaintBox()->size(), shown);
        QCOMPARE(form->PaintBox()->mapTo(form->widget(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(form->widget()->height(), shown.height());
        // The height follows the picture exactly, but the width may exceed it, as the title bar
        // can need more. Only the 300 pixel row has to match exactly.
        QVERIFY(form->widget()->width() >= shown.width());
        if (size.width() >= 300) QCOMPARE(form->widget()->width(), shown.width());
        QCOMPARE(ScreenPixel(form->PaintBox(), 0, 0), GameColor(40));
        // The expected colour is read from the picture and not written as 9, because in the 1 x 1
        // picture the last pixel is also the first one and holds 40.
        QCOMPARE(ScreenPixel(form->PaintBox(), shown.width() - 1, shown.height() - 1),
                 GameColor(picture.pixelIndex(size.width() - 1, size.height() - 1)));
    }

    // A failed open must report one error, ask nothing and take the window away. It leaves the
    // area's list at once, but the object lives on until the deferred deletions run, hence the two
    // separate checks.
    void openMissingFileReportsAndCloses() {
        DocumentWindow* form = host->NewDocumentWindow();
        QPointer<DocumentWindow> guard(form);
        const QString missing = Path("missing.bmp");
        form->OpenImageFile(missing);
        QCOMPARE(dialogs->Texts("error"), QStringList{"Could not load " + missing + ", file not found."});
        QVERIFY(dialogs->Texts("confirm").isEmpty());
        QVERIFY(!host->Area()->subWindowList().contains(form));
        // The failing path must also take back any override cursor, just as the successful one
        // does in openImage.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        ProcessDeferredDeletes();
        QVERIFY(guard.isNull());
    }

    // After the second window fails to open, the first must be the only one left in the area, with
    // a single error shown.
    void failedOpenActivatesTheOtherWindow() {
        DocumentWindow* first = Open(HomeCar());
        DocumentWindow* second = host->NewDocumentWindow();
        second->OpenImageFile(Path("nothing-here.bmp"));
        ProcessDeferredDeletes();
        QCOMPARE(host->Area()->subWindowList(), QList<QMdiSubWindow*>{first});
        QCOMPARE(dialogs->Texts("error").size(), 1);
    }

    // Controls and menus -------------------------------------------------------

    // The document's menus stand between the host's File and Options menus.
    void menusInGroupOrder() {
        Open(HomeCar());
        QStringList titles;
        // Hidden menus are passed over, so the order tested is the one a user sees.
        for (QMenu* m : host->Commands().Menus())
            if (m->menuAction()->isVisible()) titles << m->title();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Image", "&Zoom", "&Options", "&Window", "&Help"}));
    }

    void menuItems_data() {
        // The first column is the name by which Commands finds the menu; the captions are the
        // visible texts with their access keys.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("captions"); // "-" for a separator
        QTest::newRow("File") << "fileMenu"
                              << QStringList{"&Open",         "&Save", "Save &As...", "Import Picture...",
                                             "Export PNG...", "-",     "&Close",      "-",
                                             "&Exit"};
        QTest::newRow("Edit") << "editMenu"
                              << QStringList{"&Undo",
                                             "Redo",
                                             "-",
                                             "Cu&t",
                                             "&Copy",
                                             "&Paste",
                                             "Paste Blended",
                                             "Paste Picture From File...",
                                             "C&lear",
                                             "-",
                                             "&Select All",
                                             "Empty Clipboard"};
        QTest::newRow("Image") << "imageMenu"
                               << QStringList{"&Rotate", "&Flip", "&Mirror", "Replace Colour",
                                              "Car Image..."};
        QTest::newRow("Zoom") << "zoomMenu" << QStringList{"&100%", "&200%", "&300%",    "&400%",
                                                           "&500%", "-",     "Zoom &In", "Zoom &Out"};
    }
    void menuItems() {
        QFETCH(QString, menu);
        QFETCH(QStringList, captions);
        Open(HomeCar());
        QStringList seen;
        // Hidden actions are left out. A separator has no useful text of its own, so it is written
        // as "-" to match the data.
        for (QAction* a : host->Commands().Menu(menu)->actions())
            if (a->isVisible()) seen << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(seen, captions);
    }

    void itemDetails_data() {
        // The rows describe a window in which nothing has been opened and with an empty clipboard.
        // The enabled column holds for that state only.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("open") << "&Open"
                              << "Ctrl+O"
                              << "File Open" << true;
        QTest::newRow("save") << "&Save"
                              << "F2"
                              << "File Save" << true;
        QTest::newRow("save as") << "Save &As..."
                                 << "F12"
                                 << "File Save As" << true;
        QTest::newRow("close") << "&Close"
                               << ""
                               << "Close Window" << true;
        QTest::newRow("exit") << "&Exit"
                              << "Ctrl+Q"
                              << "Exit Program" << true;
        QTest::newRow("undo") << "&Undo"
                              << "Ctrl+Z"
                              << "Undo" << false;
        QTest::newRow("cut") << "Cu&t"
                             << "Ctrl+X"
                             << "Cut" << false;
        QTest::newRow("copy") << "&Copy"
                              << "Ctrl+C"
                              << "Copy" << false;
        // This is the entry that opens the paste submenu. It is off because the clipboard is
        // empty, while the entries inside keep their own state, as the next two rows show.
        QTest::newRow("paste") << "&Paste"
                               << ""
                               << "" << false;
        QTest::newRow("as image") << "As &New Image"
                                  << "Ctrl+V"
                                  << "" << true;
        QTest::newRow("as new sel") << "As New &Selection"
                                    << "Ctrl+E"
                                    << "Paste as new Selection" << true;
        // Off once the window is active without a selection.
        QTest::newRow("into sel") << "&Into Selection"
                                  << "Ctrl+L"
                                  << "Paste into Selection" << false;
        // Enabled even though the window has no picture yet. The same goes for the image and zoom
        // commands below.
        QTest::newRow("select all") << "&Select All"
                                    << "Ctrl+A"
                                    << "" << true;
        QTest::newRow("empty") << "Empty Clipboard"
                               << ""
                               << "" << true;
        QTest::newRow("rotate") << "&Rotate"
                                << ""
                                << "" << true;
        QTest::newRow("flip") << "&Flip"
                              << "Ctrl+F"
                              << "" << true;
        QTest::newRow("mirror") << "&Mirror"
                                << "Ctrl+M"
                                << "" << true;
        QTest::newRow("import") << "Import Picture..."
                                << ""
                                << "Open a PNG, JPEG, GIF or BMP picture as a new image" << true;
        QTest::newRow("export") << "Export PNG..."
                                << ""
                                << "Write the picture as a PNG file in the game palette" << true;
        QTest::newRow("replace colour") << "Replace Colour"
                                        << ""
                                        << "Replace the foreground colour by the background colour" << true;
        QTest::newRow("100") << "&100%"
                             << ""
                             << "100%" << true;
        QTest::newRow("500") << "&500%"
                             << ""
                             << "500%" << true;
    }
    void itemDetails() {
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        // Must come before the window is created, because the paste entry and its button follow
        // the clipboard, and a leftover picture would turn them on.
        QApplication::clipboard()->clear();
        host->NewDocumentWindow(); // fresh: nothing opened yet
        QAction* found = nullptr;
        // A std::function, because the lambda has to call itself for submenus. The paste entries
        // are found only through this recursion.
        std::function<void(QMenu*)> search = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                // The search does not stop at a match, so if a caption occurred twice the last one
                // would be tested. Captions used in the data should be unique among these four
                // menus.
                if (a->text() == caption) found = a;
                if (a->menu()) search(a->menu());
            }
        };
        for (const char* menu : {"fileMenu", "editMenu", "imageMenu", "zoomMenu"})
            search(host->Commands().Menu(menu));
        QVERIFY(found);
        // toString gives the portable form, for example "Ctrl+O", so the comparison does not
        // depend on the language of the system. No shortcut gives an empty string.
        QCOMPARE(found->shortcut().toString(), shortcut);
        QCOMPARE(found->statusTip(), hint);
        QCOMPARE(found->isEnabled(), enabled);
    }

    // Pins the layout of the shared bar and its state for a fresh window: no selection, an empty
    // clipboard, 100 % zoom and a pen size of 1.
    void buttonBar() {
        QApplication::clipboard()->clear();
        host->NewDocumentWindow();
        struct Expect {
            QAbstractButton* button;
            int x;
            const char* hint;
        };
        // Only x varies between the buttons; the loop adds the common top of 5 and the size of 25
        // x 25.
        const Expect expected[] = {
            {Bar(CommandId::Save), 56, "Save File"},
            {Bar(CommandId::Cut), 88, "Cut"},
            {Bar(CommandId::Copy), 111, "Copy"},
            {Bar(CommandId::PasteAsNewSelection), 135, "Paste as new Selection"},
            {Bar(CommandId::ZoomIn), 166, "Increase Zoom Level"},
            {Bar(CommandId::ZoomOut), 190, "Decrease Zoom Level"},
            {Bar(CommandId::Cascade), 220, "Cascade Windows"},
            {Bar(CommandId::TileSideBySide), 244, "Tile Horizontal"},
            {Bar(CommandId::TileStacked), 268, "Tile Vertical"},
        };
        for (const Expect& e : expected) {
            // Checked first, as the lines after it use the pointer and would crash on a missing
            // button.
            QVERIFY(e.button);
            QCOMPARE(e.button->geometry(), QRect(e.x, 5, 25, 25));
            QCOMPARE(e.button->toolTip(), QString(e.hint));
            QCOMPARE(e.button->statusTip(), QString(e.hint));
            QVERIFY(!e.button->icon().isNull());
        }
        QVERIFY(!Bar(CommandId::PasteAsNewSelection)->isEnabled());
        // At 100 % there is no smaller step, so only zooming in is possible.
        QVERIFY(!Bar(CommandId::ZoomOut)->isEnabled());
        QVERIFY(Bar(CommandId::ZoomIn)->isEnabled());
        QVERIFY(Bar(CommandId::Save)->isEnabled());
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QString("1"));
        QCOMPARE(host->Commands().PenSizeDisplay()->geometry(), QRect(298, 6, 46, 23));
        QCOMPARE(host->Commands().PenSizeSpin()->pos(), QPoint(324, 7));
        auto* penSizeLabel = host->Commands().ButtonBar()->findChild<QLabel*>("penSizeLabel");
        QVERIFY(penSizeLabel);
        QCOMPARE(penSizeLabel->text(), QString("Pen Size"));
        // Active and without a selection: Cut and Copy are off.
        QVERIFY(!Bar(CommandId::Cut)->isEnabled());
        QVERIFY(!Bar(CommandId::Copy)->isEnabled());
    }

    void pasteFollowsTheClipboard() {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Set before the window exists, so its first state must already reflect the clipboard.
        QApplication::clipboard()->setImage(picture);
        DocumentWindow* form = host->NewDocumentWindow();
        QAction* paste = host->Commands().Submenu(CommandId::PasteMenu)->menuAction();
        QVERIFY(paste->isEnabled());
        QVERIFY(Bar(CommandId::PasteAsNewSelection)->isEnabled());
        QApplication::clipboard()->clear();
        // The window is activated again after the clipboard was emptied, and only then are the
        // paste entry and its button looked at. What is tested is the state after activation.
        form->SetActive(true);
        QVERIFY(!paste->isEnabled());
        QVERIFY(!Bar(CommandId::PasteAsNewSelection)->isEnabled());
    }

    void commandsForwardToTheMainWindow() {
        Open(HomeCar());
        host->Trigger(CommandId::Open);
        host->Trigger(CommandId::Exit);
        Bar(CommandId::Cascade)->click();
        Bar(CommandId::TileSideBySide)->click();
        // Clicked twice while the stacked button is clicked once. The two tile counters must then
        // read 2 and 1, so a mix-up between the two buttons would show.
        Bar(CommandId::TileSideBySide)->click();
        Bar(CommandId::TileStacked)->click();
        QCOMPARE(host->OpenCalls, 1);
        QCOMPARE(host->ExitCalls, 1);
        QCOMPARE(host->CascadeCalls, 1);
        QCOMPARE(host->TileCalls, 2);
        QCOMPARE(host->TileHorzCalls, 1);
    }

    // Zoom --------------------------------------------------------------------

    void zoomItems_data() {
        // The item is a position in ZoomItems, from 0 for 100 % to 4 for 500 %.
        QTest::addColumn<int>("item");
        QTest::addColumn<QSize>("paintBox");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<bool>("zoomOut");
        QTest::addColumn<QString>("text");
        QTest::newRow("100%") << 0 << QSize(256, 164) << true << false << "Image : 256 x 164 Car File  100%";
        QTest::newRow("200%") << 1 << QSize(512, 328) << true << true << "Image : 256 x 164 Car File  200%";
        // The percentage is a label and not the scale. From here on the picture is drawn at 4, 6
        // and 8 times its size: 256 x 4 gives 1024, 256 x 6 gives 1536 and 256 x 8 gives 2048.
        QTest::newRow("300%") << 2 << QSize(1024, 656) << true << true << "Image : 256 x 164 Car File  300%";
        QTest::newRow("400%") << 3 << QSize(1536, 984) << true << true << "Image : 256 x 164 Car File  400%";
        QTest::newRow("500%") << 4 << QSize(2048, 1312) << false << true
                              << "Image : 256 x 164 Car File  500%";
    }
    void zoomItems() {
        QFETCH(int, item);
        QFETCH(QSize, paintBox);
        QFETCH(bool, zoomIn);
        QFETCH(bool, zoomOut);
        QFETCH(QString, text);
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(CommandId::Zoom300); // start elsewhere, so every row changes something
        host->Trigger(ZoomItems[item]);
        QCOMPARE(form->PaintBox()->size(), paintBox);
        QCOMPARE(form->widget()->size(), paintBox);
        QCOMPARE(Bar(CommandId::ZoomIn)->isEnabled(), zoomIn);
        QCOMPARE(Bar(CommandId::ZoomOut)->isEnabled(), zoomOut);
        QCOMPARE(host->PanelSize()->text(), text);
        // Looks at all five items, so exactly the chosen one may be checked and the previous one
        // must have been cleared.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(host->Action(ZoomItems[i])->isChecked(), i == item);
    }

    // Walks the whole range with the buttons. The widths 600, 1200, 1800 and 2400 are 300 times
    // the factors 2, 4, 6 and 8, and each end must turn off its own button.
    void zoomButtonsStep() {
        DocumentWindow* form = Open(Picture(300, 200, 0));
        const QSize sizes[] = {{600, 400}, {1200, 800}, {1800, 1200}, {2400, 1600}};
        for (const QSize& s : sizes) {
            QVERIFY(Bar(CommandId::ZoomIn)->isEnabled());
            Bar(CommandId::ZoomIn)->click();
            QCOMPARE(form->PaintBox()->size(), s);
            QVERIFY(Bar(CommandId::ZoomOut)->isEnabled());
        }
        QVERIFY(!Bar(CommandId::ZoomIn)->isEnabled());
        QVERIFY(host->Action(CommandId::Zoom500)->isChecked());
        QCOMPARE(host->PanelSize()->text(), QString("Image : 300 x 200 500%"));
        // Three steps down from factor 8 go through 6 and 4 to 2, which is the 200 % item.
        for (int i = 0; i < 3; ++i)
            Bar(CommandId::ZoomOut)->click();
        QCOMPARE(host->PanelSize()->text(), QString("Image : 300 x 200 200%"));
        QVERIFY(host->Action(CommandId::Zoom200)->isChecked());
        QVERIFY(!host->Action(CommandId::Zoom100)->isChecked());
        Bar(CommandId::ZoomOut)->click();
        QCOMPARE(form->PaintBox()->size(), QSize(300, 200));
        QVERIFY(!Bar(CommandId::ZoomOut)->isEnabled());
        QVERIFY(Bar(CommandId::ZoomIn)->isEnabled());
    }

    void zoomKeepsTheCentre() {
        DocumentWindow* form = Open(HomeCar());
        form->showMaximized(); // the window keeps its size, so the bars matter
        QCoreApplication::processEvents();
        host->Trigger(CommandId::Zoom500);
        QScrollBar* hbar = form->ScrollView()->horizontalScrollBar();
        QScrollBar* vbar = form->ScrollView()->verticalScrollBar();
        // Without a range on both bars there would be nothing to scroll, and the comparison below
        // would hold for any behaviour.
        QVERIFY(hbar->maximum() > 0);
        QVERIFY(vbar->maximum() > 0);
        // A scroll bar limits the value to its range, while the formula below counts with 600 and
        // 300. The maximized window must therefore be small enough for both bars to reach these
        // values.
        hbar->setValue(600);
        vbar->setValue(300);
        // The middle of the view as a fraction of the zoomed width. With a window 400 wide this is
        // (200 + 600) / 2048, or 0.390625.
        const double fh = (form->width() / 2 + 600) / 2048.0;
        const double fv = (form->height() / 2 + 300) / 1312.0;
        host->Trigger(CommandId::Zoom300);
        // The same fraction of the new width, less half a window: in the example 1024 x 0.390625
        // is 400, and 400 - 200 leaves 200. The product is cut to a whole number and the result is
        // kept within the bar's new range.
        QCOMPARE(hbar->value(), std::clamp(int(1024 * fh) - form->width() / 2, 0, hbar->maximum()));
        QCOMPARE(vbar->value(), std::clamp(int(656 * fv) - form->height() / 2, 0, vbar->maximum()));
    }

    void gridOnlyAtHighZoomWithShowGrid_data() {
        // The grid needs both the option and a factor above 4. The 300 % row, drawn at factor 4,
        // is the highest zoom without it.
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("showGrid");
        QTest::addColumn<bool>("grid");
        QTest::newRow("300% with ShowGrid") << 2 << true << false;
        QTest::newRow("400% with ShowGrid") << 3 << true << true;
        QTest::newRow("500% with ShowGrid") << 4 << true << true;
        QTest::newRow("500% without ShowGrid") << 4 << false << false;
        QTest::newRow("200% with ShowGrid") << 1 << true << false;
    }
    void gridOnlyAtHighZoomWithShowGrid() {
        QFETCH(int, item);
        QFETCH(bool, showGrid);
        QFETCH(bool, grid);
        host->State().ShowGrid = showGrid;
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(ZoomItems[item]);
        // Used without a lower limit, since the rows start at 200 % and the factor is at least 2.
        const int f = form->ZoomFactor();
        const QImage shown = form->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(256 * f, 164 * f));
        const QRgb line = GameColor(GridIndex), background = GameColor(BackgroundIndex);
        // Without a grid the line positions must show the plain background, so one set of checks
        // serves both cases.
        const QRgb expectLine = grid ? line : background;
        QCOMPARE(shown.pixel(0, 0), expectLine);
        // Image pixel (3, 7) begins at (3f, 7f). One step down from there only the vertical line
        // can colour the point, and one step right only the horizontal one. At factor 8 the points
        // are (24, 57) and (25, 56).
        QCOMPARE(shown.pixel(3 * f, 7 * f + 1), expectLine); // vertical line
        QCOMPARE(shown.pixel(3 * f + 1, 7 * f), expectLine); // horizontal line
        QCOMPARE(shown.pixel(3 * f + 1, 7 * f + 1), background);
        // The lines end before the last row and the last column.
        QCOMPARE(shown.pixel(5 * f, 164 * f - 1), background);
        // At factor 8 the picture is 2048 x 1312. Column 2047 and row 1311 stay free of lines,
        // while column 2046 and row 1310 still carry them.
        QCOMPARE(shown.pixel(256 * f - 1, 5 * f), background);
        QCOMPARE(shown.pixel(5 * f, 164 * f - 2), expectLine);
        QCOMPARE(shown.pixel(256 * f - 2, 5 * f), expectLine);
        // The image itself, zoomed: pixel (10, 10) is palette 5.
        QCOMPARE(shown.pixel(10 * f + 1, 10 * f + f - 1), GameColor(5));
    }

    // Painting -------------------------------------------------------------------

    void protectedAreas_data() {
        // Pixels are restored only for a car in orientation 0 that has a real file name. Each of
        // the other rows breaks one of these conditions.
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("noname");
        QTest::addColumn<bool>("restored");
        QTest::newRow("orientation 0") << HomeCar() << false << true;
        QTest::newRow("orientation 1") << RotatedCar() << false << false;
        QTest::newRow("NONAME") << HomeCar() << true << false;
        QTest::newRow("no car") << Picture(256, 165, 0) << false << false;
    }
    void protectedAreas() {
        QFETCH(QImage, picture);
        QFETCH(bool, noname);
        QFETCH(bool, restored);
        DocumentWindow* form = Open(picture);
        // Both the document's name and the title are changed, as opening the file had set them to
        // the path.
        if (noname) {
            form->Document().SetFileName(UnnamedDocumentName);
            form->setWindowTitle("NONAME");
        }
        // A rubber band drawn into the display bitmap over both areas and beside them.
        const QPoint marks[] = {{140, 25}, {133, 21}, {0, 1}, {0, 31}, {100, 100}, {173, 21}, {0, 32}};
        // Draws on the displayed picture only, not on the stored image. The bounds check is needed
        // because (173, 21) lies outside the rotated car, which is 164 wide.
        form->Document().DrawOnShownPicture([&](QImage& shown) {
            for (QPoint p : marks)
                if (shown.valid(p)) shown.scanLine(p.y())[p.x()] = 77;
        });
        form->Repaint();
        for (QPoint p : marks) {
            if (!picture.rect().contains(p)) continue;
            // The rectangles themselves decide what counts as inside. For the reference column (0,
            // 1) and (0, 31) are the ends, and (0, 32) is the first pixel below it.
            const bool inside = ProtectedRect().contains(p) || ReferenceColumnRect().contains(p);
            // A restored pixel comes from the stored image: 33 at (140, 25) of the home car, where
            // the mark was 77.
            const uint8_t expected = restored && inside ? form->Document().Store().Image.pixelIndex(p) : 77;
            QCOMPARE(form->Document().WorkPicture().pixelIndex(p), int(expected));
            QCOMPARE(ScreenPixel(form->PaintBox(), p.x(), p.y()), GameColor(expected));
        }
        // Previews stay out of the document.
        QCOMPARE(form->Document().Store().Image.pixelIndex(140, 25), picture.pixelIndex(140, 25));
        // True in every row. The displayed picture keeps the mark even where it is protected; the
        // restoring happens only in the work picture that is put on the screen.
        QCOMPARE(form->Document().Picture().pixelIndex(140, 25), 77);
    }

    void selectionFrame() {
        DocumentWindow* form = Open(HomeCar());
        // The numbers are left, top, right and bottom, with right and bottom just outside. The
        // frame thus runs through columns 10 and 49 and rows 20 and 59.
        form->Document().Select({10, 20, 50, 60});
        form->Repaint();
        const QImage& w = form->Document().WorkPicture();
        // Along the top edge both frame colours must occur and no other, so a frame in one colour
        // would fail. The other three sides are only checked to be one of the two.
        QSet<int> top;
        for (int x = 10; x < 50; ++x)
            top.insert(w.pixelIndex(x, 20));
        QCOMPARE(top, (QSet<int>{FrameDarkIndex, FrameLightIndex}));
        for (int y = 20; y < 60; ++y)
            for (int x : {10, 49})
                QVERIFY(w.pixelIndex(x, y) == FrameDarkIndex || w.pixelIndex(x, y) == FrameLightIndex);
        for (int x = 10; x < 50; ++x)
            QVERIFY(w.pixelIndex(x, 59) == FrameDarkIndex || w.pixelIndex(x, 59) == FrameLightIndex);
        // The first four points lie just outside the frame. The points (11, 21) and (48, 58) are
        // just within it, which shows that the line is one pixel wide.
        for (QPoint outside :
             {QPoint(9, 20), QPoint(50, 20), QPoint(10, 19), QPoint(10, 60), QPoint(11, 21), QPoint(48, 58)})
            QCOMPARE(w.pixelIndex(outside), 0);
        // The frame exists in the work picture only, so it can be redrawn or dropped without harm
        // to the image.
        QCOMPARE(form->Document().Picture().pixelIndex(10, 20), 0);
    }

    void pieceBeingPlaced() {
        DocumentWindow* form = Open(HomeCar());
        ImageDocument& document = form->Document();
        // A pasted piece floating with its corner at the selection's.
        document.SetSelectionPiece(Picture(3, 2, 8));
        // The rectangle has the piece's size: columns 5 to 7 and rows 6 and 7, for 3 x 2 pixels.
        document.MoveSelection({5, 6, 8, 8});
        document.Compose(true);
        for (int y = 6; y < 8; ++y)
            for (int x = 5; x < 8; ++x)
                QCOMPARE(form->Document().WorkPicture().pixelIndex(x, y), 8);
        // The first column to the right of the piece. It must still be background, or the right
        // edge would have been taken as included.
        QCOMPARE(form->Document().WorkPicture().pixelIndex(8, 6), 0);
        QCOMPARE(form->Document().Picture().pixelIndex(5, 6), 0);
        // Partly beyond the picture: clipped.
        document.MoveSelection({254, 163, 257, 165});
        document.Compose(true);
        QCOMPARE(form->Document().WorkPicture().pixelIndex(255, 163), 8);
        QCOMPARE(form->Document().WorkPicture().pixelIndex(254, 162), 0);
        // Dropped or cancelled: no piece floats.
        form->Repaint();
        QCOMPARE(form->Document().WorkPicture().pixelIndex(255, 163), 7); // the car's own pixel again
    }

    // The paint box drawn into a picture of its own (its pixels written
    // straight into the target, within the part asked for): the same pixels
    // as the painter's own path gives in a grab, nothing outside the part.
    void paintBoxRendersOnlyThePartAskedFor_data() {
        // The rows cover enlarged drawing with a grid, enlarged drawing without one, and the plain
        // picture at its own size.
        QTest::addColumn<int>("zoom"); // the Zoom item, 0 = 100 %
        QTest::addColumn<bool>("grid");
        QTest::newRow("500% with grid") << 4 << true;
        QTest::newRow("300%") << 2 << false;
        QTest::newRow("100%") << 0 << false;
    }
    void paintBoxRendersOnlyThePartAskedFor() {
        QFETCH(int, zoom);
        QFETCH(bool, grid);
        host->State().ShowGrid = grid;
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(ZoomItems[zoom]);
        QCoreApplication::processEvents();
        QWidget* box = form->PaintBox();
        // The reference is a grab of the whole paint box, which the partial drawing is compared
        // with pixel by pixel.
        const QImage grabbed = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Two overlapping rectangles make a region that is not a rectangle itself. Its bounds run
        // from (13, 7) to (226, 159), and the corners that neither part covers must stay
        // untouched.
        QRegion part(QRect(13, 7, 180, 90));
        part += QRect(150, 60, 77, 100);
        const QPoint offset(25, 31);
        QImage target(400, 300, QImage::Format_RGB32);
        // A colour for "not drawn". It has to differ from what the paint box shows, otherwise a
        // pixel written by mistake would go unnoticed.
        const QRgb marker = 0xFF010203u;
        target.fill(marker);
        box->render(&target, offset, part);
        const QPoint origin = part.boundingRect().topLeft();
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                // render puts the top left of the region's bounds at the offset. Target (25, 31)
                // thus belongs to paint box point (13, 7), and this line reverses the shift for
                // every target pixel.
                const QPoint q = QPoint(x, y) - offset + origin;
                const QRgb want = part.contains(q) && grabbed.rect().contains(q) ? grabbed.pixel(q) : marker;
                if (target.pixel(x, y) != want)
                    QFAIL(qPrintable(
                        QString("target (%1,%2), paint box (%3,%4)").arg(x).arg(y).arg(q.x()).arg(q.y())));
            }
    }

    // The window's own repaint writes the zoomed picture straight into the
    // window's surface, only where the paint box shows: the visible part is
    // the zoomed picture, and the scroll bars beside it are what they draw
    // on their own.
    void repaintFillsOnlyTheVisiblePaintBox_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("grid");
        QTest::newRow("500% with grid") << 4 << true;
        QTest::newRow("200%") << 1 << false;
    }
    void repaintFillsOnlyTheVisiblePaintBox() {
        QFETCH(int, zoom);
        QFETCH(bool, grid);
        host->State().ShowGrid = grid;
        DocumentWindow* form = Open(HomeCar());
        host->Trigger(ZoomItems[zoom]);
        // Both values are odd, so they are multiples of neither 2 nor 8. Where the bars can reach
        // them, the visible part begins in the middle of an enlarged pixel, which is harder than a
        // start on a pixel edge.
        form->ScrollView()->horizontalScrollBar()->setValue(37);
        form->ScrollView()->verticalScrollBar()->setValue(21);
        // repaint draws at once, unlike update, so the window's surface is current when it is read
        // below.
        host->repaint();
        QBackingStore* store = host->backingStore();
        // The cast below is valid only if the surface is a QImage. The test needs a platform whose
        // windows are drawn in memory, and this line stops it anywhere else.
        QVERIFY(store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image);
        const QImage surface =
            static_cast<QImage*>(store->paintDevice())->convertToFormat(QImage::Format_RGB32);

        // Suits the items used here: 1 gives factor 2 and 4 gives factor 8. A new row for 300 % or
        // 400 % would need 4 or 6, which this expression does not yield.
        const int factor = zoom + 1 == 5 ? 8 : zoom + 1; // 500 % is drawn at factor 8
        std::vector<uint32_t> storage;
        const QImage& picture = form->Document().Picture();
        // Draws the complete enlarged picture apart from the window as the reference. The copy
        // holds its own pixels and so does not depend on the buffer passed in.
        const QImage zoomed =
            RenderZoomed(picture, factor, grid && factor > 4,
                         QRect(0, 0, picture.width() * factor, picture.height() * factor), storage)
                .copy();
        // What the window system shows of it: the screen cuts a large window,
        // the window's parts cut the paint box.
        const QRect onScreen(host->mapFromGlobal(host->screen()->geometry().topLeft()),
                             host->screen()->geometry().size());
        // The paint box's corner in host coordinates. It may be negative after scrolling, as the
        // corner is then outside the view.
        const QPoint box = form->PaintBox()->mapTo(host.get(), QPoint(0, 0));
        // Brings the visible region into host coordinates and cuts it at the screen. Only there
        // can the surface be expected to hold drawn pixels.
        const QRegion visible = form->PaintBox()->visibleRegion().translated(box) & onScreen;
        // Guards against an empty success: with a tiny or empty region the loops below would
        // compare next to nothing.
        QVERIFY(visible.boundingRect().width() > 100 && visible.boundingRect().height() > 50);
        for (const QRect& r : visible)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    // Back from host to paint box coordinates, which are also the coordinates of
                    // the reference. One surface pixel is taken for one widget unit, so the test
                    // assumes a device pixel ratio of 1.
                    const QPoint p = QPoint(x, y) - box;
                    if (surface.pixel(x, y) != zoomed.pixel(p))
                        QFAIL(qPrintable(QString("paint box pixel (%1,%2)").arg(p.x()).arg(p.y())));
                }
        for (QScrollBar* bar :
             {form->ScrollView()->horizontalScrollBar(), form->ScrollView()->verticalScrollBar()}) {
            QVERIFY(bar->isVisible());
            // The bar drawn on its own is the reference. If the picture spilled over onto the bar,
            // the surface would differ from it.
            const QImage own = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QPoint at = bar->mapTo(host.get(), QPoint(0, 0));
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    if (onScreen.contains(at + QPoint(x, y)) &&
                        surface.pixel(at + QPoint(x, y)) != own.pixel(x, y))
                        QFAIL(qPrintable(QString("scroll bar pixel (%1,%2)").arg(x).arg(y)));
        }
    }

    // Activation ---------------------------------------------------------------

    // One button bar in the host's top panel; it shows the active window's
    // state (its pen size, its zoom buttons), not the other one's.
    void twoWindowsMoveTheButtonBar() {
        DocumentWindow* first = Open(HomeCar(), "first.bmp");
        // Opened last, so it is the active window, and the pen size commands below go to it alone.
        DocumentWindow* second = Open(Picture(300, 200, 0), "second.bmp");
        QWidget* toolbar = host->TopPanel();
        QWidget* bar = host->Commands().ButtonBar();
        QLabel* pen = host->Commands().PenSizeDisplay();
        QCOMPARE(host->ActiveDocument(), second);
        host->Trigger(CommandId::PenSizeUp);
        host->Trigger(CommandId::PenSizeUp);
        // Each window has its own pen size. Two steps up from 1 give 3 here, while the first
        // window stays at 1.
        QCOMPARE(second->Gesture().PenSize(), 3);
        QCOMPARE(first->Gesture().PenSize(), 1);
        QCOMPARE(bar->parentWidget(), toolbar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry(), toolbar->contentsRect());
        QCOMPARE(pen->text(), QString("3"));
        // The host's own buttons stay reachable.
        QCOMPARE(toolbar->childAt(host->GlobalButtons()->geometry().center()), host->GlobalButtons());
        // The bar fills the whole panel, so it could cover the host's own buttons. Save takes
        // columns 56 to 80 and rows 5 to 29, so (70, 17) must find it.
        QCOMPARE(toolbar->childAt(QPoint(70, 17)), Bar(CommandId::Save));

        host->Area()->setActiveSubWindow(first);
        QCOMPARE(host->ActiveDocument(), first);
        QCOMPARE(bar->parentWidget(), toolbar);
        QVERIFY(bar->isVisible());
        QCOMPARE(pen->text(), QString("1"));
        QCOMPARE(host->PanelSize()->text(), QString("Image : 256 x 164 Car File  100%"));

        // Applies to the first window, now active. Going to the second and back shows that each
        // window brings its own zoom, pen size and Clear state to the shared controls.
        host->Trigger(CommandId::Zoom200);
        QVERIFY(Bar(CommandId::ZoomOut)->isEnabled());
        host->Area()->setActiveSubWindow(second);
        QCOMPARE(host->PanelSize()->text(), QString("Image : 300 x 200 100%"));
        QVERIFY(host->Action(CommandId::Zoom100)->isChecked());
        QVERIFY(!Bar(CommandId::ZoomOut)->isEnabled());
        QCOMPARE(pen->text(), QString("3"));
        QVERIFY(!host->ClearButton()->isEnabled());
        host->Area()->setActiveSubWindow(first);
        QCOMPARE(host->PanelSize()->text(), QString("Image : 256 x 164 Car File  200%"));
        QVERIFY(host->Action(CommandId::Zoom200)->isChecked());
        QVERIFY(Bar(CommandId::ZoomOut)->isEnabled());
        QCOMPARE(pen->text(), QString("1"));
        QVERIFY(host->ClearButton()->isEnabled());

        // The host panel grows: the bar still fills it.
        host->resize(host->width() + 100, host->height());
        QCoreApplication::processEvents();
        QCOMPARE(bar->geometry(), toolbar->contentsRect());
    }

    // The bar shows only while a document window is active.
    void closingTheActiveWindowTakesItsBar() {
        Open(HomeCar());
        QWidget* bar = host->Commands().ButtonBar();
        QCOMPARE(bar->parentWidget(), host->TopPanel());
        QVERIFY(bar->isVisible());
        // Nothing was changed in this document. The bar is a child of the host's panel, so it
        // outlives the window and only has to be hidden.
        host->Trigger(CommandId::Close);
        ProcessDeferredDeletes();
        QCOMPARE(host->DocumentCount(), 0);
        QVERIFY(!bar->isVisible());
    }

    void panelRectOnActivation_data() {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("text");
        // The text gives the two corners and then the size: 50 - 10 and 60 - 20 make 40-40.
        QTest::newRow("selection") << true << "(10,20) - (50,60) (40-40)";
        QTest::newRow("none") << false << "";
    }
    void panelRectOnActivation() {
        QFETCH(bool, selection);
        QFETCH(QString, text);
        DocumentWindow* form = Open(HomeCar(), "a.bmp");
        if (selection) form->Document().Select({10, 20, 50, 60});
        // Opening this one takes the activation away from the first, so that activating the first
        // again is a real change.
        DocumentWindow* other = Open(HomeCar(), "b.bmp");
        // A text that cannot come from a document. In the row without a selection, activation has
        // to clear it, not just leave the panel alone.
        host->PanelRect()->setText("stale");
        host->Area()->setActiveSubWindow(form);
        QCOMPARE(host->PanelRect()->text(), text);
        QCOMPARE(host->ActiveDocument(), form);
        for (CommandId id : {CommandId::Cut, CommandId::Copy, CommandId::PasteIntoSelection})
            QCOMPARE(host->Action(id)->isEnabled(), selection);
        QCOMPARE(Bar(CommandId::Cut)->isEnabled(), selection);
        QCOMPARE(Bar(CommandId::Copy)->isEnabled(), selection);
        Q_UNUSED(other);
    }

    void cursorOnActivation_data() {
        // The tool is given as the number behind ToolKind, so the rows depend on the order of that
        // enumeration.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("cursor");
        QTest::newRow("none") << 0 << int(crDefault);
        QTest::newRow("selection") << 1 << int(crCross);
        QTest::newRow("pen") << 2 << int(crPen);
        QTest::newRow("pick") << 3 << int(crPick);
        QTest::newRow("line") << 4 << int(crCross);
        QTest::newRow("fill") << 5 << int(crFill);
        QTest::newRow("hollow rect") << 6 << int(crCross);
        QTest::newRow("filled rect") << 7 << int(crCross);
        QTest::newRow("hollow ellipse") << 8 << int(crCross);
        QTest::newRow("filled ellipse") << 9 << int(crCross);
        // For the two placing tools activation sets no cursor. The expected shape is the crMove
        // that the test put there itself.
        QTest::newRow("place text keeps") << 10 << int(crMove);
        QTest::newRow("place paste keeps") << 11 << int(crMove);
    }
    void cursorOnActivation() {
        QFETCH(int, tool);
        QFETCH(int, cursor);
        DocumentWindow* form = Open(HomeCar());
        // Set beforehand so that "unchanged" can be told apart from "set to the default". For the
        // other tools this cursor has to be replaced.
        form->SetToolCursor(crMove);
        host->State().CurrentTool = ToolKind(tool);
        form->SetActive(true);
        QCOMPARE(int(form->Gesture().WindowTool()), tool);
        QCOMPARE(form->ScrollView()->cursor().shape(), FakeHost::CursorShape(cursor));
    }

    void activationTakesTheMainWindowsColours() {
        DocumentWindow* form = Open(HomeCar());
        host->State().ForeIndex = 40;
        host->State().BackIndex = 50;
        host->State().TransparentIndex = 60;
        // Activation may redraw the colour wells more than once, so the test only asks for an
        // increase over this count.
        const int wells = host->WellInvalidations;
        form->SetActive(true);
        QCOMPARE(int(form->Document().ForeIndex()), 40);
        QCOMPARE(int(form->Document().BackIndex()), 50);
        QCOMPARE(int(form->Document().TransparentIndex()), 60);
        QVERIFY(host->WellInvalidations > wells);
    }

    // Another window becomes the active one: the host's Undo and Clear
    // buttons and the bar no longer show the one left.
    void deactivation() {
        // This window comes first so that the car is active after it. Having neither an undo step
        // nor a car, it must turn both host buttons off when it takes over.
        DocumentWindow* other = host->NewDocumentWindow(); // nothing opened: no undo step, no car
        DocumentWindow* form = Open(HomeCar());
        form->Document().TakeSnapshot(); // an undo step is available
        // The snapshot was taken directly in the document, past the commands. Activating again
        // lets the host's Undo button catch up with it.
        form->SetActive(true);
        host->Trigger(CommandId::PenSizeUp);
        QVERIFY(host->UndoButton()->isEnabled());
        QVERIFY(host->ClearButton()->isEnabled());
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QString("2"));
        form->SetToolCursor(crPen);
        const int wells = host->WellInvalidations;
        // Called directly, without another window taking over, to see what the window does on its
        // own: the cursor goes back to the arrow and the colour wells are redrawn exactly once.
        form->SetActive(false);
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(host->WellInvalidations, wells + 1);
        // Now a real change of window. The shared pen display must go from 2 to the other window's
        // 1.
        host->Area()->setActiveSubWindow(other);
        QCOMPARE(host->ActiveDocument(), other);
        QVERIFY(!host->UndoButton()->isEnabled());
        QVERIFY(!host->ClearButton()->isEnabled());
        QCOMPARE(form->ScrollView()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(host->Commands().PenSizeDisplay()->text(), QString("1"));
    }

    // Saving -------------------------------------------------------------------

    void saveWritesTheReferenceColumn() {
        DocumentWindow* form = Open(HomeCar());
        form->Document().TakeSnapshot(); // an edit marks it modified
        host->Trigger(CommandId::Save);
        // A document with a file name is saved without a dialog or a message.
        QVERIFY(dialogs->Log.empty());
        QVERIFY(!form->Document().Modified());
        QImage expected = HomeCar();
        // The 31 values go into rows 1 to 31 of column 0. Rows 0 and 32 are not part of it, as the
        // last two checks of this test confirm.
        for (int i = 0; i < 31; ++i)
            expected.scanLine(1 + i)[0] = ReferenceColumn[size_t(i)];
        QCOMPARE(BmpFixture::Read(Path("car.bmp")), ExpectedSave(expected));
        // The window shows it too.
        for (int y = 1; y <= 31; ++y) {
            QCOMPARE(form->Document().Picture().pixelIndex(0, y), int(ReferenceColumn[size_t(y - 1)]));
            QCOMPARE(ScreenPixel(form->PaintBox(), 0, y), GameColor(ReferenceColumn[size_t(y - 1)]));
        }
        QCOMPARE(form->Document().Picture().pixelIndex(0, 0), 0);
        QCOMPARE(form->Document().Picture().pixelIndex(0, 32), 0);
    }

    void savedBytesFollowTheIndexRule() {
        // The background written as 255 whatever index the file had for it.
        QImage picture = HomeCar();
        // Written here and not through Open, because Open would use 255 for the background and the
        // change from 200 to 255 would not be tested.
        WritePicture(Path("car.bmp"), picture, 200);
        DocumentWindow* form = host->NewDocumentWindow();
        form->OpenImageFile(Path("car.bmp"));
        Bar(CommandId::Save)->click();
        const QByteArray saved = BmpFixture::Read(Path("car.bmp"));
        // The file header has 14 bytes, the info header 40 and the palette 1024, together 1078.
        // The 256 x 164 pixels add 41984, which makes 43062.
        QCOMPARE(saved.size(), 43062);
        // The numbers are stored low byte first: 36 a8 is the size 43062, 36 04 the pixel offset
        // 1078, 00 01 the width 256 and a4 the height 164.
        QCOMPARE(
            saved.left(30).toHex(' '),
            QByteArray(
                "42 4d 36 a8 00 00 00 00 00 00 36 04 00 00 28 00 00 00 00 01 00 00 a4 00 00 00 01 00 08 00"));
        // Rows are stored from the bottom up, so row y begins at 1078 + (163 - y) x 256. Row 0 is
        // the last one in the file and row 10 is number 153. A width of 256 needs no padding.
        QCOMPARE(uint8_t(saved[1078 + 163 * 256 + 5]), uint8_t(255)); // pixel (5, 0)
        QCOMPARE(uint8_t(saved[1078 + 153 * 256 + 10]), uint8_t(5));  // pixel (10, 10)
    }

    void saveRotatedCarWithoutColumn() {
        DocumentWindow* form = Open(RotatedCar());
        QCOMPARE(int(form->Document().Orientation()), 1);
        form->Document().TakeSnapshot(); // an edit marks it modified
        host->Trigger(CommandId::Save);
        QVERIFY(!form->Document().Modified());
        QCOMPARE(BmpFixture::Read(Path("car.bmp")), ExpectedSave(RotatedCar()));
        // In a home car row 5 of column 0 would now hold a value of the reference column. The
        // rotated car must still have its background there.
        QCOMPARE(form->Document().Picture().pixelIndex(0, 5), 0);
    }

    void saveOtherPicture() {
        QImage picture = Picture(300, 200, 0);
        // This pixel is where the reference column of a home car begins. In an ordinary picture it
        // must be saved as 12.
        picture.scanLine(1)[0] = 12;
        picture.scanLine(199)[299] = 150;
        Open(picture);
        host->Trigger(CommandId::Save);
        QCOMPARE(BmpFixture::Read(Path("car.bmp")), ExpectedSave(picture));
    }

    // Saving a document without a name leads to the save dialog. No file answer has been queued,
    // so the dialog counts as cancelled: the title, the modified mark and the old file must stay
    // as they were.
    void saveAsCancelledOnNoname() {
        DocumentWindow* form = Open(HomeCar());
        form->Document().SetFileName(UnnamedDocumentName);
        form->setWindowTitle("NONAME");
        form->Document().TakeSnapshot(); // an edit marks it modified
        const QByteArray before = BmpFixture::Read(Path("car.bmp"));
        host->Trigger(CommandId::Save);
        QCOMPARE(dialogs->Log.size(), size_t(1));
        QCOMPARE(dialogs->Log[0].Kind, QString("save"));
        QCOMPARE(dialogs->Log[0].Text, QString("File save as..."));
        QCOMPARE(dialogs->Log[0].Directory, host->State().WorkDir);
        QCOMPARE(dialogs->LastFilter, QString("BMP Files (*.BMP *.bmp)"));
        QCOMPARE(dialogs->LastSuffix, QString("BMP"));
        QCOMPARE(form->windowTitle(), QString("NONAME"));
        QVERIFY(form->Document().Modified());
        QCOMPARE(BmpFixture::Read(Path("car.bmp")), before);
    }

    void saveAsNewName() {
        DocumentWindow* form = Open(HomeCar());
        form->Document().TakeSnapshot(); // an edit marks it modified
        const QString target = Path("other.bmp");
        // Queued before the command runs: true stands for an accepted dialog, and the path is the
        // chosen file.
        dialogs->FileAnswers.push_back({true, target});
        host->Trigger(CommandId::SaveAs);
        QCOMPARE(form->windowTitle(), target);
        QCOMPARE(form->Document().FileName(), target);
        QVERIFY(!form->Document().Modified());
        QImage expected = HomeCar();
        for (int i = 0; i < 31; ++i)
            expected.scanLine(1 + i)[0] = ReferenceColumn[size_t(i)];
        // A save under a new name writes the reference column just like a plain save.
        QCOMPARE(BmpFixture::Read(target), ExpectedSave(expected));
        // The dialog offers the last name next time.
        host->Trigger(CommandId::SaveAs);
        QCOMPARE(dialogs->LastFileName, target);
    }

    void failedWriteKeepsModified_data() {
        // Three ways for a write to fail: the target is a folder, its folder does not exist, or
        // the file may not be written.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("a directory") << "sub" << false;
        QTest::newRow("missing directory") << "nowhere/x.bmp" << false;
        QTest::newRow("read-only file") << "locked.bmp" << true;
    }
    void failedWriteKeepsModified() {
        QFETCH(QString, target);
        QFETCH(bool, readOnly);
        // Permissions do not hold root back, so the write would succeed and the row would have
        // nothing to test.
        if (readOnly && geteuid() == 0) QSKIP("root writes read-only files");
        QVERIFY(QDir(dir->path()).mkdir("sub"));
        const QString path = Path(target);
        if (readOnly) {
            QVERIFY(BmpFixture::Write(path, "old"));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }
        DocumentWindow* form = Open(HomeCar());
        form->Document().TakeSnapshot(); // an edit marks it modified
        dialogs->FileAnswers.push_back({true, path});
        host->Trigger(CommandId::SaveAs);
        QCOMPARE(dialogs->Texts("error"), QStringList{"Could not write " + path + ", not able to open file"});
        QVERIFY(form->Document().Modified());
        // The document has taken the chosen name even though nothing was written. The modified
        // mark stays, so closing the window will still ask.
        QCOMPARE(form->windowTitle(), path);
        QCOMPARE(form->Document().FileName(), path);
        QVERIFY(host->Area()->subWindowList().contains(form));
        if (readOnly) QCOMPARE(BmpFixture::Read(path), QByteArray("old"));
    }

    // Closing ------------------------------------------------------------------

    void closeQuery_data() {
        // The good target is a path in the test's folder; the other one lies in a folder that does
        // not exist, so writing to it fails.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("noname");
        QTest::addColumn<bool>("goodTarget");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveDialogAccepts");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        using A = Dialogs::Answer;
        // Cancel is queued here, but the window must close nonetheless. This shows that an
        // unchanged document does not ask at all.
        QTest::newRow("unchanged") << false << false << true << int(A::Cancel) << false << true << false;
        QTest::newRow("no") << true << false << true << int(A::No) << false << true << false;
        QTest::newRow("cancel") << true << false << true << int(A::Cancel) << false << false << false;
        QTest::newRow("yes") << true << false << true << int(A::Yes) << false << true << true;
        // Yes alone is not enough: the window may close only after the save has succeeded,
        // otherwise the changes would be lost.
        QTest::newRow("yes, write fails") << true << false << false << int(A::Yes) << false << false << false;
        QTest::newRow("yes, NONAME, dialog cancelled")
            << true << true << true << int(A::Yes) << false << false << false;
        QTest::newRow("yes, NONAME, saved") << true << true << true << int(A::Yes) << true << true << true;
        QTest::newRow("no, NONAME") << true << true << true << int(A::No) << false << true << false;
    }
    void closeQuery() {
        QFETCH(bool, modified);
        QFETCH(bool, noname);
        QFETCH(bool, goodTarget);
        QFETCH(int, answer);
        QFETCH(bool, saveDialogAccepts);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        DocumentWindow* form = Open(HomeCar());
        QPointer<DocumentWindow> guard(form);
        const QString target = goodTarget ? Path("saved.bmp") : Path("nowhere/saved.bmp");
        form->Document().SetFileName(noname ? UnnamedDocumentName : target);
        form->setWindowTitle(noname ? QString("NONAME") : target);
        if (modified) form->Document().TakeSnapshot(); // an edit marks it modified
        // Queued in every row, also where no question is expected; the checks on the "confirm"
        // texts tell whether it was asked.
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer(answer));
        if (saveDialogAccepts) dialogs->FileAnswers.push_back({true, Path("saved.bmp")});

        // close returns whether the window accepted it. A refused close has to return false and
        // leave the window in the area.
        QCOMPARE(form->close(), closed);
        if (modified)
            QCOMPARE(dialogs->Texts("confirm"),
                     QStringList{(noname ? QString("NONAME") : target) + " is changed. Do you want save ?"});
        else
            QVERIFY(dialogs->Texts("confirm").isEmpty());
        QCOMPARE(QFile::exists(Path("saved.bmp")), written);
        // This comparison must come before the deferred deletions. After them the plain pointer
        // may refer to a deleted window, so from then on only the guard is used.
        QCOMPARE(host->Area()->subWindowList().contains(form), !closed);
        ProcessDeferredDeletes();
        QCOMPARE(guard.isNull(), closed);
        if (!closed) QVERIFY(guard->Document().Modified());
    }

    void failedSaveInCloseQueryAsksAgain() {
        DocumentWindow* form = Open(HomeCar());
        QPointer<DocumentWindow> guard(form);
        form->Document().SetFileName(Path("nowhere/x.bmp"));
        form->setWindowTitle(form->Document().FileName());
        form->Document().TakeSnapshot(); // an edit marks it modified
        // Two answers for two attempts: Yes leads to a save that fails, as the folder does not
        // exist, and No then gives up the changes.
        dialogs->ConfirmAnswers = {Dialogs::Answer::Yes, Dialogs::Answer::No};
        QVERIFY(!form->close());
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(form->close()); // answered No this time
        QCOMPARE(dialogs->Texts("confirm").size(), 2);
        ProcessDeferredDeletes();
        QVERIFY(guard.isNull());
    }

    // The Close command and close() differ: the command drops the changes without a question,
    // while close() asks first, as closeQuery shows.
    void closeCommandDiscardsWithoutAsking() {
        DocumentWindow* form = Open(HomeCar());
        QPointer<DocumentWindow> guard(form);
        form->Document().TakeSnapshot();
        // Makes a real change to the image besides the modified mark, so the unchanged file
        // afterwards proves that nothing was saved.
        form->Document().PenDot({50, 50}, 1, 9);
        const QByteArray before = BmpFixture::Read(Path("car.bmp"));
        host->Trigger(CommandId::Close);
        ProcessDeferredDeletes();
        QVERIFY(guard.isNull());
        QVERIFY(dialogs->Log.empty());
        QCOMPARE(BmpFixture::Read(Path("car.bmp")), before);
    }
};

// Provides main with a QApplication and runs the private slots as tests. The moc file has to be
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestDocumentWindow)
#include "test_document_window.moc"
