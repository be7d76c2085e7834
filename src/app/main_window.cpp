#include "app/main_window.h"

#include "app/about_box.h"
#include "app/color_well.h"
#include "app/glyphs.h"
#include "app/help_window.h"
#include "app/palette_window.h"
#include "app/preferences_dialog.h"
#include "app/program_icon.h"
#include "app/settings_file.h"
#include "app/speed_button_group.h"
#include "app/text_dialog.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "edit/clipboard_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

MainWindow* theMainWindow = nullptr;

constexpr int SpeedButtonSize = 25;

const QString WarningDepth = QStringLiteral("This program requires a 256 color mode.");

// The hourglass for the duration of a long operation; the previous screen
// cursor comes back however the operation ends.
class HourGlass {
public:
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, Glyph glyph, const QString& hint, int x,
                             int y) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(MakeGlyph(glyph));
    b->setIconSize(QSize(GlyphSize, GlyphSize));
    b->setGeometry(x, y, SpeedButtonSize, SpeedButtonSize);
    b->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    return b;
}

QLabel* MakeStatusPanel(const char* name, int width) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setMouseTracking(true);
    if (width > 0) l->setFixedWidth(width);
    return l;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QString& hint) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) a->setStatusTip(hint);
    return a;
}

// The directory part of a file name with its trailing separator; empty when
// the name has none.
QString DirectoryPart(const QString& fileName) {
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

MainWindow* MainWindow::Instance() {
    return theMainWindow;
}

MainWindow::MainWindow(QWidget* parent, const QString& programPath)
    : QMainWindow(parent),
      programFile(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath) {
    theMainWindow = this;
    DisplayDepth = [this] {
        const QScreen* s = screen();
        return s ? s->depth() : 32;
    };
    PreferencesExec = [](PreferencesDialog& dialog) { return dialog.exec(); };
    TextDialogExec = [](TextDialog& dialog) { return dialog.exec(); };
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("RadUzuzi"));
    // Every window of the program shows its icon: dialogs, and the document
    // windows' title bars, which take it from the application.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPixelSize(16);
    formFont.setBold(true);
    setFont(formFont);
    move(118, 104);
    resize(770, 559);
    BuildControls();
    BuildMenu();
    FormCreate();
}

MainWindow::~MainWindow() {
    // The document windows go first, while everything they may reach here
    // still exists; their activation changes are of no interest any more.
    disconnect(MdiArea, nullptr, this, nullptr);
    // Closed windows whose release is still pending are no longer listed by
    // the area, so every document below it goes.
    const QList<DocumentWindow*> documents = MdiArea->findChildren<DocumentWindow*>();
    QList<QPointer<DocumentWindow>> pending(documents.cbegin(), documents.cend());
    for (const QPointer<DocumentWindow>& d : pending) {
        if (!d) continue;
        disconnect(d, nullptr, this, nullptr);
        delete d.data();
    }
    if (theMainWindow == this) theMainWindow = nullptr;
}

void MainWindow::BuildControls() {
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A zoomed document grows beyond the frame; the frame then scrolls, as an
    // MDI client does.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiArea);

    // Top panel: the global buttons, and the host of the active document's button bar.
    ReservedPanel = new QFrame;
    ReservedPanel->setObjectName(QStringLiteral("ReservedPanel"));
    ReservedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ReservedPanel->setFixedHeight(38);
    ReservedPanel->setMinimumWidth(56);
    ReservedPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ReservedPanel->setMouseTracking(true);
    GlobalButtons = new QFrame(ReservedPanel);
    GlobalButtons->setObjectName(QStringLiteral("GlobalButtons"));
    GlobalButtons->setFrameStyle(QFrame::NoFrame);
    GlobalButtons->setGeometry(0, 0, 56, 38);
    btnFileOpen =
        MakeSpeedButton(GlobalButtons, "btnFileOpen", Glyph::FileOpen, QStringLiteral("Open File"), 4, 6);
    SpeedButton3 =
        MakeSpeedButton(GlobalButtons, "SpeedButton3", Glyph::Exit, QStringLiteral("Exit Prgram"), 29, 6);
    connect(btnFileOpen, &QToolButton::clicked, this, [this] { MDIOpenClick(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { MDICloseClick(); });

    reservedBar = new QToolBar(QStringLiteral("ReservedPanel"), this);
    reservedBar->setObjectName(QStringLiteral("ReservedBar"));
    reservedBar->setMovable(false);
    reservedBar->setFloatable(false);
    reservedBar->setContentsMargins(0, 0, 0, 0);
    reservedBar->layout()->setContentsMargins(0, 0, 0, 0);
    reservedBar->layout()->setSpacing(0);
    reservedBar->addWidget(ReservedPanel);
    addToolBar(Qt::TopToolBarArea, reservedBar);

    // Tool panel at the right.
    PCXTool = new QFrame;
    PCXTool->setObjectName(QStringLiteral("PCXTool"));
    PCXTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PCXTool->setFixedWidth(58);
    PCXTool->setMinimumHeight(266);
    PCXTool->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    PCXTool->setMouseTracking(true);

    struct ToolSpec {
        QToolButton** field;
        const char* name;
        Glyph glyph;
        const char* hint;
        int tag;
    };
    const ToolSpec tools[] = {
        {&Arrow, "Arrow", Glyph::Arrow, "", tkNone},
        {&CutButton, "CutButton", Glyph::Selection, "Selection", tkSelection},
        {&BrushButton, "BrushButton", Glyph::Pen, "Pen", tkPen},
        {&PickButton, "PickButton", Glyph::PickColor, "Pick Color", tkPickColor},
        {&SpeedButton7, "SpeedButton7", Glyph::Line, "Line", tkLine},
        {&FillButton, "FillButton", Glyph::Floodfill, "Floodfill", tkFloodfill},
        {&SpeedButton9, "SpeedButton9", Glyph::HollowRect, "Hollowed Rectangle", tkHollowRect},
        {&SpeedButton10, "SpeedButton10", Glyph::FilledRect, "Filled Rectangle", tkFilledRect},
        {&SpeedButton11, "SpeedButton11", Glyph::HollowEllipse, "Hollowed Ellipse", tkHollowEllipse},
        {&SpeedButton12, "SpeedButton12", Glyph::FilledEllipse, "Filled Ellipse", tkFilledEllipse},
        {&btnFont, "btnFont", Glyph::Text, "Text", tkHollowEllipse},
    };
    ToolGroup = new SpeedButtonGroup(this);
    int i = 0;
    for (const ToolSpec& t : tools) {
        QToolButton* b = MakeSpeedButton(PCXTool, t.name, t.glyph, QString::fromLatin1(t.hint),
                                         4 + SpeedButtonSize * (i % 2), 4 + SpeedButtonSize * (i / 2));
        b->setProperty("Tag", t.tag);
        ToolGroup->AddButton(b);
        *t.field = b;
        ++i;
    }
    ToolGroup->SetDown(Arrow);
    connect(Arrow, &QToolButton::clicked, this, [this] { ArrowClick(); });
    for (QToolButton* b : {CutButton, BrushButton, PickButton, SpeedButton7, FillButton, SpeedButton9,
                           SpeedButton10, SpeedButton11, SpeedButton12})
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonsClick(b); });
    connect(btnFont, &QToolButton::clicked, this, [this] { btnFontClick(); });

    auto makeTextButton = [this](const char* name, const QString& caption, int y) {
        auto* b = new QToolButton(PCXTool);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setGeometry(4, y, 50, 20);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        return b;
    };
    undoButton = makeTextButton("UndoButton", QStringLiteral("Undo"), 158);
    clearButton = makeTextButton("ClearButton", QStringLiteral("Clear"), 180);
    clearButton->setToolTip(QStringLiteral("Clears the whole car"));
    clearButton->setStatusTip(QStringLiteral("Clears the whole car"));
    connect(undoButton, &QToolButton::clicked, this, [this] { UndoButtonClick(); });
    connect(clearButton, &QToolButton::clicked, this, [this] { ClearButtonClick(); });

    // Colour wells: the foreground box overlaps the top left of the
    // background box, which sits 10 pixels further right and 17 lower.
    auto makeWell = [this](const char* panelName, const char* name, int x, int y,
                           std::function<uint8_t()> index) {
        auto* panel = new QFrame(PCXTool);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        panel->setGeometry(x, y, 35, 35);
        auto* well = new ColorWell(std::move(index), panel);
        well->setObjectName(QString::fromLatin1(name));
        well->setGeometry(2, 2, 31, 31);
        return well;
    };
    BackGround = makeWell("BackPanel", "BackGround", 16, 223, [this] { return state.BackIndex; });
    BackGround->setToolTip(QStringLiteral("Background Color"));
    BackGround->setStatusTip(QStringLiteral("Background Color"));
    ForeGround = makeWell("ForePanel", "ForeGround", 6, 206, [this] { return state.ForeIndex; });
    ForeGround->parentWidget()->raise();
    ForeGround->OnPaint = [this] { UpdatePanelCol(); };

    toolBar = new QToolBar(QStringLiteral("PCXTool"), this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setSpacing(0);
    toolBar->addWidget(PCXTool);
    addToolBar(Qt::RightToolBarArea, toolBar);

    // Status bar.
    Panel3 = new QStatusBar(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setSizeGripEnabled(false);
    Panel3->setFixedHeight(24);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(11);
    Panel3->setFont(statusFont);
    panelSize = MakeStatusPanel("PanelSize", 183);
    panelPos = MakeStatusPanel("PanelPos", 106);
    panelRect = MakeStatusPanel("PanelRect", 197);
    PanelCol = MakeStatusPanel("PanelCol", 135);
    PanelStatus = MakeStatusPanel("PanelStatus", 0);
    Panel3->addWidget(panelSize);
    Panel3->addWidget(panelPos);
    Panel3->addWidget(panelRect);
    Panel3->addWidget(PanelCol);
    Panel3->addWidget(PanelStatus, 1);
    setStatusBar(Panel3);

    // Mouse moves over the frame's own panels reach the active document.
    setMouseTracking(true);
    for (QObject* o :
         std::initializer_list<QObject*>{this, ReservedPanel, PCXTool, panelSize, panelPos, PanelStatus})
        o->installEventFilter(this);
}

void MainWindow::BuildMenu() {
    menuBar()->setFont(QApplication::font());

    CmFile = new QMenu(QStringLiteral("&File"), this);
    CmFile->setObjectName(QStringLiteral("CmFile"));
    MDIOpen = AddItem(CmFile, "MDIOpen", QStringLiteral("&Open"), QStringLiteral("Open File"));
    CmFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    MDIClose = AddItem(CmFile, "MDIClose", QStringLiteral("&Exit"), QStringLiteral("Exit Program"));
    connect(MDIOpen, &QAction::triggered, this, [this] { MDIOpenClick(); });
    connect(MDIClose, &QAction::triggered, this, [this] { MDICloseClick(); });

    Tools1 = new QMenu(QStringLiteral("&Options"), this);
    Tools1->setObjectName(QStringLiteral("Tools1"));
    CmShowPalette = AddItem(Tools1, "CmShowPalette", QStringLiteral("Show &Palette"),
                            QStringLiteral("Toggle Palette Window"));
    CmShowPalette->setCheckable(true);
    CmShowPalette->setChecked(true);
    connect(CmShowPalette, &QAction::toggled, this, [this](bool on) {
        if (!paletteWindow) return;
        if (on) {
            paletteWindow->show();
            paletteWindow->raise();
        } else {
            paletteWindow->hide();
        }
    });
    Tools1->addSeparator()->setObjectName(QStringLiteral("N2"));
    cmPref = AddItem(Tools1, "cmPref", QStringLiteral("Pre&ferences"), QStringLiteral("Preferences"));
    connect(cmPref, &QAction::triggered, this, [this] { cmPrefClick(); });

    CmWindow = new QMenu(QStringLiteral("&Window"), this);
    CmWindow->setObjectName(QStringLiteral("CmWindow"));
    CmTile = AddItem(CmWindow, "CmTile", QStringLiteral("&Vertical"), QStringLiteral("Tile Vertical"));
    CmTileHorz =
        AddItem(CmWindow, "CmTileHorz", QStringLiteral("&Horizontal"), QStringLiteral("Tile Horizontal"));
    CmCascade = AddItem(CmWindow, "CmCascade", QStringLiteral("&Cascade"), QStringLiteral("Cascade Windows"));
    CmArrangeIcons = AddItem(CmWindow, "CmArrangeIcons", QStringLiteral("&Arrange Icons"),
                             QStringLiteral("Arrange Icons"));
    CmCloseAll =
        AddItem(CmWindow, "CmCloseAll", QStringLiteral("C&lose All"), QStringLiteral("Close all Windows"));
    for (QAction* a : {CmTile, CmTileHorz, CmCascade, CmArrangeIcons, CmCloseAll})
        a->setEnabled(false);
    connect(CmTile, &QAction::triggered, this, [this] { CmTileClick(); });
    connect(CmTileHorz, &QAction::triggered, this, [this] { CmTileHorzClick(); });
    connect(CmCascade, &QAction::triggered, this, [this] { CmCascadeClick(); });
    connect(CmArrangeIcons, &QAction::triggered, this, [this] { CmArrangeIconsClick(); });
    connect(CmCloseAll, &QAction::triggered, this, [this] { CmCloseAllClick(); });
    connect(CmWindow, &QMenu::aboutToShow, this, [this] { RebuildWindowList(); });

    CmHelpMenu = new QMenu(QStringLiteral("&Help"), this);
    CmHelpMenu->setObjectName(QStringLiteral("CmHelpMenu"));
    CmHelp = AddItem(CmHelpMenu, "CmHelp", QStringLiteral("RadUzuzi Help"), QStringLiteral("Show the Guide"));
    CmHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(CmHelp, &QAction::triggered, this, [this] { CmHelpClick(); });
    CmAbout = AddItem(CmHelpMenu, "CmAbout", QStringLiteral("&Info"), QStringLiteral("About the Program"));
    connect(CmAbout, &QAction::triggered, this, [this] { CmAboutClick(); });

    mainMenus = {{1, CmFile}, {5, Tools1}, {9, CmWindow}, {9, CmHelpMenu}};
    MergeMenus(nullptr);
}

void MainWindow::FormCreate() {
    int paletteX = 468, paletteY = 315;
    {
        const SettingsFile ini;
        const int autoSave = ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), 0);
        state.AutoSave = autoSave >= 0 && autoSave <= 2 ? uint8_t(autoSave) : 0;
        state.ShowGrid = ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), false);
        paletteX = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("X"), 468);
        paletteY = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("Y"), 315);
        // A directory is a file name: never cut, or it would name another place.
        state.WorkDir = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("WorkDir"),
                                       QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }

    // Its file is the settings file when the program has its usual name.
    Restorer = std::make_unique<DesktopRestorer>(programFile, false, wiSize | wiLocation | wiState);

    state.TextAsImage = false;
    state.TextString = QStringLiteral("Sample");
    state.TextFont = font();
    state.TextStyleCode = 1;
    state.TextLightColor = 0xFFFFFF;
    state.TextShadowColor = 0x808080;

    // Mask bitmaps placed in the settings directory replace the built-in ones.
    CarMasks::SetProgram(CarMasks::FromBitmaps(CarMasks::LoadMaskBitmaps(SettingsDirectory())));

    paletteWindow = new PaletteWindow(this);
    paletteWindow->move(paletteX, paletteY);
    paletteWindow->show();

    cursors = std::make_unique<CursorTable>();

    connect(MdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    // A picture copied in another program while a document is active would
    // otherwise find its Paste items (and their shortcuts, which a disabled
    // submenu blocks) off until the document is activated again.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            if (DocumentWindow* d = ActiveDocument()) d->ClipboardChanged();
        });

    state.BackIndex = 31;
    state.ForeIndex = 1;
    state.TransparentIndex = 0;
    UpdatePanelCol();
    UpdateMenuItems();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void MainWindow::FormShow() {
    const int depth = DisplayDepth ? DisplayDepth() : 32;
    if (depth < 8) {
        Dialogs::Current().Warning(this, WarningDepth);
        // Closing from inside the show would cut the show short; the close
        // runs as soon as the event loop does.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The number of colours as the display reports it: -1 above 8 bits.
    const int colours = depth <= 8 ? 1 << depth : -1;
    state.PaletteDevice = colours > 16 && colours <= 256;

    RestoreDesktop(*Restorer, this, state.AutoSave, [this](const QString& fileName) {
        DocumentWindow* d = NewDocumentWindow();
        d->OpenImageFile(fileName);
    });
    // A file that fails shows its message, and the next one still opens.
    for (const QString& fileName : std::exchange(StartFiles, {})) {
        DocumentWindow* d = NewDocumentWindow();
        d->OpenImageFile(fileName);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    for (DocumentWindow* d : DocumentWindows()) {
        if (!d->FormCloseQuery()) {
            event->ignore();
            return;
        }
    }
    FormClose();
    event->accept();
    // The palette is a window of its own and would keep the program alive.
    if (paletteWindow) paletteWindow->hide();
}

void MainWindow::FormClose() {
    // Every document window is still there. A settings file that cannot be
    // written must not keep the program from ending: after the one message
    // the close goes on without further writes.
    if (!SaveDesktop(*Restorer, this, state.AutoSave)) return;
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("X"), paletteWindow->x());
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("Y"), paletteWindow->y());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), state.ShowGrid);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The hint of the menu item or control under the mouse.
        PanelStatus->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto* me = static_cast<QMouseEvent*>(event);
        FormMouseMove(watched, me->modifiers(), me->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease && watched == this) {
        const auto* me = static_cast<QMouseEvent*>(event);
        FormMouseUp(watched, me->button(), me->modifiers(), me->position().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

QAbstractButton* MainWindow::UndoButton() {
    return undoButton;
}
QAbstractButton* MainWindow::ClearButton() {
    return clearButton;
}
QWidget* MainWindow::ToolbarHost() {
    return ReservedPanel;
}

QCursor MainWindow::Cursor(int number) const {
    return cursors ? cursors->Cursor(number) : QCursor(Qt::ArrowCursor);
}

void MainWindow::InvalidateWells() {
    UpdatePanelCol();
    ForeGround->update();
    BackGround->update();
}

// The colour pick has set the index itself; the palette window only moves
// the marker of that colour.
void MainWindow::ColorPicked(int which, uint8_t index) {
    if (!paletteWindow) return;
    switch (which) {
    case pcFore:
        paletteWindow->MarkForeIndex(index);
        break;
    case pcBack:
        paletteWindow->MarkBackIndex(index);
        break;
    case pcTransparent:
        paletteWindow->MarkTransparentIndex(index);
        break;
    default:
        break;
    }
}

void MainWindow::ForeGroundPaint() {
    UpdatePanelCol();
    ForeGround->update();
}

void MainWindow::BackGroundPaint() {
    BackGround->update();
}

void MainWindow::UpdatePanelCol() {
    const uint8_t i = state.ForeIndex;
    PanelCol->setText(
        QStringLiteral("R : %1 G : %2 B : %3").arg(GameRed[i]).arg(GameGreen[i]).arg(GameBlue[i]));
}

DocumentWindow* MainWindow::NewDocumentWindow() {
    auto* document = new DocumentWindow(MdiArea, this);
    // A window that goes away without being active changes the count all the same.
    connect(document, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
    });
    document->show();
    MdiArea->setActiveSubWindow(document);
    return document;
}

QList<DocumentWindow*> MainWindow::DocumentWindows() const {
    QList<DocumentWindow*> documents;
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* d = qobject_cast<DocumentWindow*>(*it)) documents.append(d);
    return documents;
}

DocumentWindow* MainWindow::ActiveDocument() const {
    const QList<DocumentWindow*> documents = DocumentWindows();
    if (documents.isEmpty()) return nullptr;
    if (activeDocument && documents.contains(activeDocument.data())) return activeDocument.data();
    if (auto* d = qobject_cast<DocumentWindow*>(MdiArea->currentSubWindow())) return d;
    return documents.first();
}

void MainWindow::SubWindowActivated(QMdiSubWindow* window) {
    auto* now = qobject_cast<DocumentWindow*>(window);
    // When the frame loses the focus to another window (the palette, another
    // program) the area reports no active child; the document stays active.
    if (!now && activeDocument && DocumentWindows().contains(activeDocument.data())) {
        UpdateMenuItems();
        return;
    }
    DocumentWindow* previous = activeDocument.data();
    const bool changed = now != previous;
    if (changed) {
        activeDocument = now;
        if (previous) previous->ActivationChanged(false);
    }
    // Also when the active window is gone: its menus went with it.
    MergeMenus(now);
    if (changed && now) now->ActivationChanged(true);
    UpdateMenuItems();
}

void MainWindow::MergeMenus(const DocumentWindow* document) {
    QList<MenuEntry> merged;
    QList<DocumentWindow::MenuGroup> documentMenus;
    if (document) documentMenus = document->MenuGroups();
    QSet<int> replaced;
    for (const DocumentWindow::MenuGroup& g : documentMenus)
        if (g.Menu) replaced.insert(g.Group);
    for (const MenuEntry& e : mainMenus)
        if (!replaced.contains(e.Group)) merged.append(e);
    for (const DocumentWindow::MenuGroup& g : documentMenus)
        if (g.Menu) merged.append({g.Group, g.Menu});
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MenuEntry& a, const MenuEntry& b) { return a.Group < b.Group; });
    menuBar()->clear();
    for (const MenuEntry& e : merged)
        menuBar()->addMenu(e.Menu);
}

void MainWindow::UpdateMenuItems() {
    const bool any = DocumentCount() > 0;
    for (QAction* a : {CmTile, CmTileHorz, CmCascade, CmArrangeIcons, CmCloseAll})
        a->setEnabled(any);
    PCXTool->setEnabled(any);
    if (!any) {
        ToolGroup->SetDown(Arrow);
        state.CurrentTool = tkNone;
        panelSize->clear();
    }
    RebuildWindowList();
}

void MainWindow::RebuildWindowList() {
    for (QAction* a : windowList) {
        CmWindow->removeAction(a);
        delete a;
    }
    windowList.clear();
    if (windowListSeparator) {
        CmWindow->removeAction(windowListSeparator);
        delete windowListSeparator;
        windowListSeparator = nullptr;
    }
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (qobject_cast<DocumentWindow*>(w)) windows.append(w);
    if (windows.isEmpty()) return;
    windowListSeparator = CmWindow->addSeparator();
    const DocumentWindow* active = ActiveDocument();
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        QString title = w->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title;
        QAction* a = CmWindow->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == active);
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) MdiArea->setActiveSubWindow(target);
        });
        windowList.append(a);
        ++number;
    }
}

void MainWindow::SpeedButtonsClick(QAbstractButton* button) {
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    // A floating piece ends without its drop and the chosen tool is current,
    // also when its button was still down from before the placement.
    const bool placing = d->Placing();
    if (placing && !button->isChecked()) ToolGroup->SetDown(button);
    if (!button->isChecked()) {
        // The current tool's button clicked again: no tool.
        state.CurrentTool = tkNone;
        ToolGroup->SetDown(Arrow);
        d->SetToolCursor(crDefault);
        return;
    }
    const int tag = button->property("Tag").toInt();
    state.CurrentTool = uint8_t(tag);
    if (placing) d->CancelPlacement();
    int cursor = crCross;
    switch (tag) {
    case tkSelection:
        d->DropSelection();
        break;
    case tkPen:
        cursor = crPen;
        break;
    case tkPickColor:
        cursor = crPick;
        break;
    case tkFloodfill:
        cursor = crFill;
        break;
    default:
        break;
    }
    d->SetToolCursor(cursor);
}

void MainWindow::ArrowClick() {
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    d->CancelPlacement();
    d->DropSelection();
    panelRect->clear();
    if (!Arrow->isChecked()) ToolGroup->SetDown(Arrow);
    state.CurrentTool = tkNone;
    d->SetToolCursor(crDefault);
}

void MainWindow::btnFontClick() {
    // The group put the text button down; whatever the dialog does, the
    // Arrow shows pressed afterwards. The current tool is not changed here:
    // only a placement that starts makes it 10.
    struct ArrowAfterwards {
        MainWindow& form;
        ~ArrowAfterwards() { form.ToolGroup->SetDown(form.Arrow); }
    } arrowAfterwards{*this};

    // The panel is disabled without a document; a click that arrives all the
    // same has nowhere to put the text.
    if (!ActiveDocument()) return;

    QImage picture;
    const TextDialogResult result = RunTextDialog(this, state, &picture, TextDialogExec);
    if (result == TextDialogResult::Cancel) return;
    // The window active now receives the text.
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    d->TextBitmap = picture;

    if (result == TextDialogResult::PasteIntoImage) {
        d->StartTextPlacement();
        return;
    }
    // Paste As New Image goes through the clipboard, which keeps the picture
    // for later pastes; the flag lasts only for this one paste, also when an
    // error interrupts it.
    struct TextAsImageFor {
        bool& flag;
        explicit TextAsImageFor(bool& flag) : flag(flag) { flag = true; }
        ~TextAsImageFor() { flag = false; }
    } asImage(state.TextAsImage);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(PieceMimeData(d->TextBitmap).release());
    NewFromClipboard();
}

void MainWindow::ShowArrowDown() {
    ToolGroup->SetDown(Arrow);
}

void MainWindow::NewFromClipboard() {
    const ClipboardPiece piece = DocumentWindow::ClipboardPicture();
    if (!piece.Message.isEmpty()) {
        Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}

void MainWindow::UndoButtonClick() {
    const HourGlass wait;
    if (DocumentWindow* d = ActiveDocument()) d->UndoButtonClick();
}

void MainWindow::ClearButtonClick() {
    const HourGlass wait;
    if (DocumentWindow* d = ActiveDocument()) d->ClearButtonClick();
}

void MainWindow::FormMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos) {
    if (DocumentWindow* d = ActiveDocument())
        d->PaintBoxMouseMove(sender, shift, pos);
    else
        panelPos->clear();
}

void MainWindow::FormMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                             QPoint pos) {
    if (DocumentWindow* d = ActiveDocument()) d->PaintBoxMouseUp(sender, button, shift, pos);
}

void MainWindow::MDIOpenClick() {
    const Dialogs::FileChoice choice = Dialogs::Current().OpenFile(
        this, QStringLiteral("File Open"), state.WorkDir, QStringLiteral("BMP Files (*.BMP *.bmp)"),
        QStringLiteral("BMP"), OpenDialogFileName);
    // Like the dialog's own file name, the remembered one changes only with a choice.
    if (choice.Accepted) {
        OpenDialogFileName = choice.FileName;
        DocumentWindow* d = NewDocumentWindow();
        d->OpenImageFile(choice.FileName);
    }
    state.WorkDir = DirectoryPart(OpenDialogFileName);
    SettingsFile ini;
    ini.WriteString(QStringLiteral("Paths"), QStringLiteral("WorkDir"), state.WorkDir);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
}

void MainWindow::MDICloseClick() {
    close();
}

void MainWindow::CmTileClick() {
    TileMode = TileModes::Vertical;
    TileWindows(true);
}

void MainWindow::CmTileHorzClick() {
    TileMode = TileModes::Horizontal;
    TileWindows(false);
}

void MainWindow::CmCascadeClick() {
    MdiArea->cascadeSubWindows();
}

void MainWindow::TileWindows(bool sideBySide) {
    QList<QMdiSubWindow*> windows;
    bool anyMinimized = false;
    const QList<QMdiSubWindow*> all = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        QMdiSubWindow* w = *it;
        if (w->isHidden()) continue;
        if (w->isMinimized()) {
            anyMinimized = true;
            continue;
        }
        windows.append(w);
    }
    if (windows.isEmpty()) return;
    QRect area = MdiArea->viewport()->rect();
    if (anyMinimized) {
        // Leave the bottom row to the icons.
        CmArrangeIconsClick();
        area.setBottom(area.bottom() - MdiArea->fontMetrics().height() - 16);
    }
    // Up to three windows share one row (side by side) or one column;
    // more make a grid whose last lines hold the extra windows.
    const int n = int(windows.size());
    const int lines = n <= 3 ? n : int(std::ceil(std::sqrt(double(n))));
    const int base = n / lines, extra = n % lines;
    int k = 0;
    for (int line = 0; line < lines; ++line) {
        const int count = base + (line >= lines - extra ? 1 : 0);
        for (int j = 0; j < count; ++j, ++k) {
            QRect r;
            if (sideBySide) {
                const int x0 = area.left() + area.width() * line / lines,
                          x1 = area.left() + area.width() * (line + 1) / lines;
                const int y0 = area.top() + area.height() * j / count,
                          y1 = area.top() + area.height() * (j + 1) / count;
                r = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
            } else {
                const int y0 = area.top() + area.height() * line / lines,
                          y1 = area.top() + area.height() * (line + 1) / lines;
                const int x0 = area.left() + area.width() * j / count,
                          x1 = area.left() + area.width() * (j + 1) / count;
                r = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
            }
            QMdiSubWindow* w = windows[k];
            if (w->isMaximized()) w->showNormal();
            w->setGeometry(r);
        }
    }
}

void MainWindow::CmArrangeIconsClick() {
    const QRect area = MdiArea->viewport()->rect();
    int x = area.left();
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isHidden() || !w->isMinimized()) continue;
        const QSize s = w->size();
        if (x > area.left() && x + s.width() > area.right() + 1) {
            x = area.left();
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, s.height());
        w->move(x, y - s.height());
        x += s.width();
    }
}

void MainWindow::CmCloseAllClick() {
    const QList<DocumentWindow*> documents = DocumentWindows();
    // No close query: unsaved changes go without a question.
    for (auto it = documents.crbegin(); it != documents.crend(); ++it)
        (*it)->deleteLater();
}

void MainWindow::CmShowPaletteClick() {
    CmShowPalette->toggle();
}

void MainWindow::cmPrefClick() {
    RunPreferences(
        this, state.AutoSave, state.ShowGrid, [this] { InvalidateDocuments(); }, PreferencesExec);
}

void MainWindow::InvalidateDocuments() {
    // The grid is drawn by each paint, so a repaint is all a new setting needs.
    const QList<DocumentWindow*> documents = DocumentWindows();
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        (*it)->update();
        if ((*it)->PaintBox) (*it)->PaintBox->update();
    }
}

void MainWindow::CmAboutClick() {
    AboutBox about(this);
    about.exec();
}

void MainWindow::CmHelpClick() {
    if (!helpWindow) helpWindow = new HelpWindow(this);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}
