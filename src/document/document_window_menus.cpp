/*
 * Builds the controls a document window brings with it: a bar of tool buttons with a pen size
 * display, and the File, Edit, Image and Zoom menus. The widgets and actions are kept in ui, and
 * their signals run DocumentWindow's handlers, several of which serve both a button and a menu
 * item. The enabled and checked states set here are starting values that do not look at the
 * document, so they have to be brought up to date as it changes. CreateMenus must run before
 * MenuGroups, which hands out the menu pointers it stored.
 */
#include "document/document_window.h"

#include "document/button_glyphs.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

// The window's button bar and its menus.

namespace {

// The window's button bar; moves over it clear the position panel.
class ButtonBarWidget final : public QFrame {
public:
    ButtonBarWidget(DocumentWindow* form, QWidget* parent) : QFrame(parent), form(form) {
        // Without tracking, Qt sends move events only while a mouse button is held, and plain
        // hovering would not reach mouseMoveEvent.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        // The window is told first; the event then takes QFrame's usual course.
        form->ChildMousePaletteMouseMove();
        QFrame::mouseMoveEvent(e);
    }

private:
    // Not owned. The bar's Qt parent is the widget passed as parent, so the window must live as
    // long as the bar can receive mouse moves.
    DocumentWindow* form;
};

// A spin button: two small arrow buttons one above the other.
class SpinButtonWidget final : public QWidget {
public:
    SpinButtonWidget(QWidget* parent, std::function<void()> up, std::function<void()> down)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The layout stacks from top to bottom, so index 0 is the upper button with the up arrow
        // and index 1 the lower one with the down arrow.
        for (int i = 0; i < 2; ++i) {
            auto* button = new QToolButton(this);
            button->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
            // A button held down keeps sending clicked, so the function runs again and again until
            // it is let go.
            button->setAutoRepeat(true);
            // A tool button has a fixed size policy by default; expanding lets the pair fill
            // whatever small area the widget is given.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // The connection keeps its own copy of the function, and with this as its context it
            // ends together with the widget.
            QObject::connect(button, &QToolButton::clicked, this, i == 0 ? up : down);
            layout->addWidget(button);
        }
    }
};

} // namespace

void DocumentWindow::CreateButtonBar() {
    // The bar is a child of client, which deletes it; the first argument is only the window to
    // notify.
    auto* palette = new ButtonBarWidget(this, client);
    palette->setFrameShape(QFrame::NoFrame);
    palette->setGeometry(0, 0, 274, 35);
    // Children created before their parent is shown appear together with it, so the buttons below
    // need no show() of their own.
    palette->hide();
    ui.ChildMousePalette = palette;
    // bar and ui.ChildMousePalette are the same widget under two names.
    bar = palette;

    // Makes one button of the bar; only the position along the bar, the glyph, the hint and the
    // starting state differ. The bar is 35 pixels high, so a 25 pixel button at y = 5 leaves 5
    // pixels above and below.
    auto makeButton = [palette](int x, BarGlyph glyph, const QString& hint, bool enabled) {
        auto* button = new QToolButton(palette);
        // Neighbours may overlap slightly: btnCut covers x 88 to 112 and btnCopy starts at 111.
        // The button created later lies on top, so the order of creation decides who gets the
        // shared columns.
        button->setGeometry(x, 5, 25, 25);
        button->setAutoRaise(true);
        button->setIcon(ButtonGlyph(glyph));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setEnabled(enabled);
        return button;
    };
    ui.SaveButton = makeButton(56, BarGlyph::Save, QStringLiteral("Save File"), true);
    ui.btnCut = makeButton(88, BarGlyph::Cut, QStringLiteral("Cut"), true);
    ui.btnCopy = makeButton(111, BarGlyph::Copy, QStringLiteral("Copy"), true);
    // Starts disabled, as the Paste submenu in CreateMenus does.
    ui.btnPaste = makeButton(135, BarGlyph::Paste, QStringLiteral("Paste as new Selection"), false);
    ui.CmZoomIn = makeButton(166, BarGlyph::ZoomIn, QStringLiteral("Increase Zoom Level"), true);
    // Starts disabled because a window begins at 100%, the lowest level ZoomTo allows.
    ui.CmZoomOut = makeButton(190, BarGlyph::ZoomOut, QStringLiteral("Decrease Zoom Level"), false);
    ui.CmCascade = makeButton(220, BarGlyph::Cascade, QStringLiteral("Cascade Windows"), true);
    ui.CmTileVert = makeButton(244, BarGlyph::TileSideBySide, QStringLiteral("Tile Horizontal"), true);
    ui.CmTileHorz = makeButton(268, BarGlyph::TileStacked, QStringLiteral("Tile Vertical"), true);
    connect(ui.SaveButton, &QToolButton::clicked, this, &DocumentWindow::CmSaveClick);
    connect(ui.btnCut, &QToolButton::clicked, this, &DocumentWindow::cmCutClick);
    connect(ui.btnCopy, &QToolButton::clicked, this, &DocumentWindow::cmCopyClick);
    // The button pastes as a new selection, the same as Ctrl+E; Ctrl+V in the menu pastes as a new
    // image.
    connect(ui.btnPaste, &QToolButton::clicked, this, &DocumentWindow::cmAsNewSelClick);
    // The zoom buttons have handlers of their own, apart from those of the Zoom In and Zoom Out
    // menu items, so a change to one pair does not reach the other by itself.
    connect(ui.CmZoomIn, &QToolButton::clicked, this, &DocumentWindow::CmZoomInClick);
    connect(ui.CmZoomOut, &QToolButton::clicked, this, &DocumentWindow::CmZoomOutClick);
    connect(ui.CmCascade, &QToolButton::clicked, this, &DocumentWindow::CmCascadeClick);
    connect(ui.CmTileVert, &QToolButton::clicked, this, &DocumentWindow::CmTileVertClick);
    connect(ui.CmTileHorz, &QToolButton::clicked, this, &DocumentWindow::CmTileHorzClick);

    // The text is a starting value and does not follow the pen size by itself.
    ui.PenDisplay = new QLabel(QStringLiteral("1"), palette);
    ui.PenDisplay->setGeometry(298, 6, 46, 23);
    ui.PenDisplay->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui.PenDisplay->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui.PenDisplay->setIndent(4);
    ui.EditButton = new SpinButtonWidget(
        palette, [this] { EditButtonUpClick(); }, [this] { EditButtonDownClick(); });
    // The spin buttons sit inside the right end of PenDisplay: they cover x 324 to 341 of its 298
    // to 343. They are created after the label and so lie above it; created earlier, they would be
    // hidden behind it.
    ui.EditButton->setGeometry(324, 7, 18, 21);
    ui.CstStatic1 = new QLabel(QStringLiteral("Pen Size"), palette);
    ui.CstStatic1->setGeometry(350, 5, 80, 25);
}

void DocumentWindow::CreateMenus() {
    // Adds one action to a menu and connects it to a handler of this window. An empty shortcut or
    // hint, passed as {}, leaves that property unset. The menu owns the action; the returned
    // pointer is for ui.
    auto item = [this](QMenu* menu, const QString& caption, const QKeySequence& shortcut, const QString& hint,
                       void (DocumentWindow::*handler)()) {
        QAction* action = menu->addAction(caption);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        if (!hint.isEmpty()) action->setStatusTip(hint);
        // triggered carries a checked flag; the handlers take no argument, and Qt drops it.
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    // The four top menus are children of this window and are deleted with it, wherever they are
    // shown.
    ui.CmFile = new QMenu(QStringLiteral("&File"), this);
    ui.CmOpen = item(ui.CmFile, QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
                     QStringLiteral("File Open"), &DocumentWindow::CmOpenClick);
    // The host's list: the same submenu as in its own File menu, which this
    // one replaces while the window is active.
    if (QMenu* recent = host->RecentFilesMenu()) ui.CmFile->addMenu(recent);
    ui.CmSave = item(ui.CmFile, QStringLiteral("&Save"), QKeySequence(Qt::Key_F2),
                     QStringLiteral("File Save"), &DocumentWindow::CmSaveClick);
    ui.CmSaveAs = item(ui.CmFile, QStringLiteral("Save &As..."), QKeySequence(Qt::Key_F12),
                       QStringLiteral("File Save As"), &DocumentWindow::CmSaveAsClick);
    ui.CmImportPicture = item(ui.CmFile, QStringLiteral("Import Picture..."), {},
                              QStringLiteral("Open a PNG, JPEG, GIF or BMP picture as a new image"),
                              &DocumentWindow::CmImportPictureClick);
    ui.CmExportPng = item(ui.CmFile, QStringLiteral("Export PNG..."), {},
                          QStringLiteral("Write the picture as a PNG file in the game palette"),
                          &DocumentWindow::CmExportPngClick);
    ui.CmFile->addSeparator();
    ui.cmClose = item(ui.CmFile, QStringLiteral("&Close"), {}, QStringLiteral("Close Window"),
                      &DocumentWindow::cmCloseClick);
    ui.CmFile->addSeparator();
    ui.CmExit = item(ui.CmFile, QStringLiteral("&Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                     QStringLiteral("Exit Program"), &DocumentWindow::CmExitClick);
    // The common keys beside the old ones, which come first: the menu shows the first.
    ui.CmSave->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_S)});
    // setShortcuts replaces the whole list, so the key already given to item() has to be repeated
    // here or it would be lost.
    ui.CmSaveAs->setShortcuts({QKeySequence(Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});

    ui.cmEdit = new QMenu(QStringLiteral("&Edit"), this);
    ui.cmUndo = item(ui.cmEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                     QStringLiteral("Undo"), &DocumentWindow::UndoButtonClick);
    // Undo and Redo both start disabled; CreateMenus does not ask the document whether there is a
    // step to take.
    ui.cmUndo->setEnabled(false);
    ui.cmRedo = item(ui.cmEdit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                     QStringLiteral("Redo"), &DocumentWindow::cmRedoClick);
    ui.cmRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    ui.cmRedo->setEnabled(false);
    ui.cmEdit->addSeparator();
    ui.cmCut = item(ui.cmEdit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                    QStringLiteral("Cut"), &DocumentWindow::cmCutClick);
    // Cut and Copy work on the selection, so both start disabled.
    ui.cmCut->setEnabled(false);
    ui.cmCopy = item(ui.cmEdit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                     QStringLiteral("Copy"), &DocumentWindow::cmCopyClick);
    ui.cmCopy->setEnabled(false);
    ui.cmPaste = ui.cmEdit->addMenu(QStringLiteral("&Paste"));
    // A submenu is switched through its menuAction. This greys the Paste entry as a whole, so its
    // three items cannot be opened from the menu whatever their own state.
    ui.cmPaste->menuAction()->setEnabled(false);
    ui.cmAsImage = item(ui.cmPaste, QStringLiteral("As &New Image"), QKeySequence(Qt::CTRL | Qt::Key_V), {},
                        &DocumentWindow::cmAsImageClick);
    ui.cmAsNewSel = item(ui.cmPaste, QStringLiteral("As New &Selection"), QKeySequence(Qt::CTRL | Qt::Key_E),
                         QStringLiteral("Paste as new Selection"), &DocumentWindow::cmAsNewSelClick);
    ui.cmIntoSel = item(ui.cmPaste, QStringLiteral("&Into Selection"), QKeySequence(Qt::CTRL | Qt::Key_L),
                        QStringLiteral("Paste into Selection"), &DocumentWindow::cmIntoSelClick);
    ui.cmClear = item(ui.cmEdit, QStringLiteral("C&lear"), {}, {}, &DocumentWindow::ClearButtonClick);
    ui.cmEdit->addSeparator();
    ui.cmSelAll = item(ui.cmEdit, QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), {},
                       &DocumentWindow::cmSelAllClick);
    ui.cmEmpty = item(ui.cmEdit, QStringLiteral("Empty Clipboard"), {}, {}, &DocumentWindow::cmEmptyClick);

    ui.Image1 = new QMenu(QStringLiteral("&Image"), this);
    ui.cmRotate = item(ui.Image1, QStringLiteral("&Rotate"), {}, {}, &DocumentWindow::cmRotateClick);
    ui.cmFlip = item(ui.Image1, QStringLiteral("&Flip"), QKeySequence(Qt::CTRL | Qt::Key_F), {},
                     &DocumentWindow::cmFlipClick);
    ui.cmMirror = item(ui.Image1, QStringLiteral("&Mirror"), QKeySequence(Qt::CTRL | Qt::Key_M), {},
                       &DocumentWindow::cmMirrorClick);
    // The foreground colour is the one that disappears, which matches the argument order in
    // DocumentWindow::ReplaceColour.
    ui.cmReplaceColour = item(ui.Image1, QStringLiteral("Replace Colour"), {},
                              QStringLiteral("Replace the foreground colour by the background colour"),
                              &DocumentWindow::cmReplaceColourClick);
    ui.cmCarImage = item(ui.Image1, QStringLiteral("Car Image..."), {},
                         QStringLiteral("Set whether the picture is a car image and its orientation"),
                         &DocumentWindow::cmCarImageClick);

    ui.CmZoom = new QMenu(QStringLiteral("&Zoom"), this);
    ui.N100Percent = item(ui.CmZoom, QStringLiteral("&100%"), {}, QStringLiteral("100%"),
                          &DocumentWindow::N100PercentClick);
    ui.N200Percent = item(ui.CmZoom, QStringLiteral("&200%"), {}, QStringLiteral("200%"),
                          &DocumentWindow::N200PercentClick);
    ui.N300Percent = item(ui.CmZoom, QStringLiteral("&300%"), {}, QStringLiteral("300%"),
                          &DocumentWindow::N300PercentClick);
    ui.N400Percent = item(ui.CmZoom, QStringLiteral("&400%"), {}, QStringLiteral("400%"),
                          &DocumentWindow::N400PercentClick);
    ui.N500Percent = item(ui.CmZoom, QStringLiteral("&500%"), {}, QStringLiteral("500%"),
                          &DocumentWindow::N500PercentClick);
    // No QActionGroup ties the five levels together, so checking one does not uncheck the others.
    // Code that changes the level must set all five marks, or two could show at once.
    for (QAction* zoom : {ui.N100Percent, ui.N200Percent, ui.N300Percent, ui.N400Percent, ui.N500Percent})
        zoom->setCheckable(true);
    // Matches the starting level, as do the disabled Zoom Out button and menu item.
    ui.N100Percent->setChecked(true);
    // The zoom buttons as menu items, for their keys; "=" is "+" without Shift.
    ui.CmZoom->addSeparator();
    ui.cmZoomInItem = item(ui.CmZoom, QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                           QStringLiteral("Increase Zoom Level"), &DocumentWindow::cmZoomInItemClick);
    ui.cmZoomInItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ui.cmZoomOutItem = item(ui.CmZoom, QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                            QStringLiteral("Decrease Zoom Level"), &DocumentWindow::cmZoomOutItemClick);
    ui.cmZoomOutItem->setEnabled(false);
}

// Pairs each top menu with a group number. Edit and Image share group 2 and stand in that order;
// no menu here has number 3. The pointers stay the window's property, so the receiver must not
// delete the menus.
QList<DocumentWindow::MenuGroup> DocumentWindow::MenuGroups() const {
    return {{1, ui.CmFile}, {2, ui.cmEdit}, {2, ui.Image1}, {4, ui.CmZoom}};
}
