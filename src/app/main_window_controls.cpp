#include "app/main_window.h"

#include "app/color_well.h"
#include "app/glyphs.h"
#include "app/palette_window.h"
#include "app/panel_bar.h"
#include "app/speed_button_group.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <vector>

// The main window's controls and menu.

namespace {

constexpr int SpeedButtonSize = 25;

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
    if (width > 0) {
        l->setFixedWidth(width);
    } else {
        // A long hint is cut off rather than asking for room.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(0);
    }
    return l;
}

// The status bar's panels side by side from its left edge, each at its own
// width and the last one taking what is left. Placed by hand rather than by
// a layout: a window narrower than the panels cuts them off at its right
// edge, and neither the panels nor the hint in the last one make the window
// wider.
class StatusPanels final : public QWidget {
public:
    StatusPanels() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumSize(0, 0);
    }
    // `width` 0: the rest of the bar.
    void Add(QLabel* panel, int width) {
        panel->setParent(this);
        panels.push_back({panel, width});
        Arrange();
    }
    QSize sizeHint() const override {
        int width = 0;
        for (const Panel& p : panels)
            width += p.Width;
        return QSize(width, fontMetrics().height() + 6);
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Arrange();
    }

private:
    struct Panel {
        QLabel* Label;
        int Width;
    };
    void Arrange() {
        int x = 0;
        for (const Panel& p : panels) {
            const int w = p.Width > 0 ? p.Width : std::max(0, width() - x);
            p.Label->setGeometry(x, 0, w, height());
            x += w;
        }
    }
    std::vector<Panel> panels;
};

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QString& hint) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) a->setStatusTip(hint);
    return a;
}

} // namespace

void MainWindow::BuildControls() {
    ui.MdiArea = new QMdiArea(this);
    ui.MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A zoomed document grows beyond the frame; the frame then scrolls, as an
    // MDI client does.
    ui.MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(ui.MdiArea);

    // Top panel: the global buttons, and the host of the active document's button bar.
    ui.ReservedPanel = new QFrame;
    ui.ReservedPanel->setObjectName(QStringLiteral("ReservedPanel"));
    ui.ReservedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui.ReservedPanel->setFixedHeight(38);
    ui.ReservedPanel->setMinimumWidth(56);
    ui.ReservedPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui.ReservedPanel->setMouseTracking(true);
    ui.GlobalButtons = new QFrame(ui.ReservedPanel);
    ui.GlobalButtons->setObjectName(QStringLiteral("GlobalButtons"));
    ui.GlobalButtons->setFrameStyle(QFrame::NoFrame);
    ui.GlobalButtons->setGeometry(0, 0, 56, 38);
    ui.btnFileOpen =
        MakeSpeedButton(ui.GlobalButtons, "btnFileOpen", Glyph::FileOpen, QStringLiteral("Open File"), 4, 6);
    ui.SpeedButton3 =
        MakeSpeedButton(ui.GlobalButtons, "SpeedButton3", Glyph::Exit, QStringLiteral("Exit Program"), 29, 6);
    connect(ui.btnFileOpen, &QToolButton::clicked, this, [this] { MDIOpenClick(); });
    connect(ui.SpeedButton3, &QToolButton::clicked, this, [this] { MDICloseClick(); });

    reservedBar = new PanelBar(QStringLiteral("ReservedPanel"), this);
    reservedBar->setObjectName(QStringLiteral("ReservedBar"));
    reservedBar->setContentsMargins(0, 0, 0, 0);
    reservedBar->layout()->setContentsMargins(0, 0, 0, 0);
    reservedBar->layout()->setSpacing(0);
    reservedBar->addWidget(ui.ReservedPanel);
    addToolBar(Qt::TopToolBarArea, reservedBar);

    // Tool panel at the right.
    ui.PCXTool = new QFrame;
    ui.PCXTool->setObjectName(QStringLiteral("PCXTool"));
    ui.PCXTool->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui.PCXTool->setFixedWidth(58);
    ui.PCXTool->setMinimumHeight(266);
    ui.PCXTool->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    ui.PCXTool->setMouseTracking(true);

    struct ToolSpec {
        QToolButton** field;
        const char* name;
        Glyph glyph;
        const char* hint;
        ToolKind tag;
    };
    const ToolSpec tools[] = {
        {&ui.Arrow, "Arrow", Glyph::Arrow, "", ToolKind::None},
        {&ui.CutButton, "CutButton", Glyph::Selection, "Selection", ToolKind::Selection},
        {&ui.BrushButton, "BrushButton", Glyph::Pen, "Pen", ToolKind::Pen},
        {&ui.PickButton, "PickButton", Glyph::PickColor, "Pick Color", ToolKind::PickColor},
        {&ui.SpeedButton7, "SpeedButton7", Glyph::Line, "Line", ToolKind::Line},
        {&ui.FillButton, "FillButton", Glyph::Floodfill, "Floodfill", ToolKind::Floodfill},
        {&ui.SpeedButton9, "SpeedButton9", Glyph::HollowRect, "Hollowed Rectangle", ToolKind::HollowRect},
        {&ui.SpeedButton10, "SpeedButton10", Glyph::FilledRect, "Filled Rectangle", ToolKind::FilledRect},
        {&ui.SpeedButton11, "SpeedButton11", Glyph::HollowEllipse, "Hollowed Ellipse",
         ToolKind::HollowEllipse},
        {&ui.SpeedButton12, "SpeedButton12", Glyph::FilledEllipse, "Filled Ellipse", ToolKind::FilledEllipse},
        {&ui.btnFont, "btnFont", Glyph::Text, "Text", ToolKind::HollowEllipse},
    };
    ui.ToolGroup = new SpeedButtonGroup(this);
    int i = 0;
    for (const ToolSpec& t : tools) {
        QToolButton* b = MakeSpeedButton(ui.PCXTool, t.name, t.glyph, QString::fromLatin1(t.hint),
                                         4 + SpeedButtonSize * (i % 2), 4 + SpeedButtonSize * (i / 2));
        b->setProperty("Tag", int(t.tag));
        ui.ToolGroup->AddButton(b);
        *t.field = b;
        ++i;
    }
    ui.ToolGroup->SetDown(ui.Arrow);
    connect(ui.Arrow, &QToolButton::clicked, this, [this] { ArrowClick(); });
    for (QToolButton* b : {ui.CutButton, ui.BrushButton, ui.PickButton, ui.SpeedButton7, ui.FillButton,
                           ui.SpeedButton9, ui.SpeedButton10, ui.SpeedButton11, ui.SpeedButton12})
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonsClick(b); });
    connect(ui.btnFont, &QToolButton::clicked, this, [this] { btnFontClick(); });

    auto makeTextButton = [this](const char* name, const QString& caption, int y) {
        auto* b = new QToolButton(ui.PCXTool);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setGeometry(4, y, 50, 20);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        return b;
    };
    ui.UndoButton = makeTextButton("UndoButton", QStringLiteral("Undo"), 158);
    ui.ClearButton = makeTextButton("ClearButton", QStringLiteral("Clear"), 180);
    ui.ClearButton->setToolTip(QStringLiteral("Clears the whole car"));
    ui.ClearButton->setStatusTip(QStringLiteral("Clears the whole car"));
    connect(ui.UndoButton, &QToolButton::clicked, this, [this] { UndoButtonClick(); });
    connect(ui.ClearButton, &QToolButton::clicked, this, [this] { ClearButtonClick(); });

    // Colour wells: the foreground box overlaps the top left of the
    // background box, which sits 10 pixels further right and 17 lower.
    auto makeWell = [this](const char* panelName, const char* name, int x, int y,
                           std::function<uint8_t()> index) {
        auto* panel = new QFrame(ui.PCXTool);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        panel->setGeometry(x, y, 35, 35);
        auto* well = new ColorWell(std::move(index), panel);
        well->setObjectName(QString::fromLatin1(name));
        well->setGeometry(2, 2, 31, 31);
        return well;
    };
    ui.BackGround = makeWell("BackPanel", "BackGround", 16, 223, [this] { return state.BackIndex; });
    ui.BackGround->setToolTip(QStringLiteral("Background Color"));
    ui.BackGround->setStatusTip(QStringLiteral("Background Color"));
    ui.ForeGround = makeWell("ForePanel", "ForeGround", 6, 206, [this] { return state.ForeIndex; });
    ui.ForeGround->parentWidget()->raise();
    ui.ForeGround->SetOnPaint([this] { UpdatePanelCol(); });

    toolBar = new PanelBar(QStringLiteral("PCXTool"), this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setSpacing(0);
    toolBar->addWidget(ui.PCXTool);
    addToolBar(Qt::RightToolBarArea, toolBar);

    // Status bar.
    ui.Panel3 = new QStatusBar(this);
    ui.Panel3->setObjectName(QStringLiteral("Panel3"));
    ui.Panel3->setSizeGripEnabled(false);
    ui.Panel3->setFixedHeight(24);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(11);
    // Set explicitly: a child's font takes every property it leaves unset
    // from the window's font, which is bold.
    statusFont.setBold(false);
    ui.Panel3->setFont(statusFont);
    ui.PanelSize = MakeStatusPanel("PanelSize", 183);
    ui.PanelPos = MakeStatusPanel("PanelPos", 106);
    ui.PanelRect = MakeStatusPanel("PanelRect", 197);
    ui.PanelCol = MakeStatusPanel("PanelCol", 135);
    ui.PanelStatus = MakeStatusPanel("PanelStatus", 0);
    auto* panels = new StatusPanels;
    panels->setObjectName(QStringLiteral("StatusPanels"));
    panels->Add(ui.PanelSize, 183);
    panels->Add(ui.PanelPos, 106);
    panels->Add(ui.PanelRect, 197);
    panels->Add(ui.PanelCol, 135);
    panels->Add(ui.PanelStatus, 0);
    ui.Panel3->addWidget(panels, 1);
    setStatusBar(ui.Panel3);

    // Mouse moves over the frame's own panels reach the active document.
    setMouseTracking(true);
    for (QObject* o : std::initializer_list<QObject*>{this, ui.ReservedPanel, ui.PCXTool, ui.PanelSize,
                                                      ui.PanelPos, ui.PanelStatus})
        o->installEventFilter(this);
}

void MainWindow::BuildMenu() {
    menuBar()->setFont(QApplication::font());

    ui.CmFile = new QMenu(QStringLiteral("&File"), this);
    ui.CmFile->setObjectName(QStringLiteral("CmFile"));
    ui.MDIOpen = AddItem(ui.CmFile, "MDIOpen", QStringLiteral("&Open"), QStringLiteral("Open File"));
    // Filled from the settings; the documents' File menus show it too.
    ui.CmRecentFiles = ui.CmFile->addMenu(QStringLiteral("Recent Files"));
    ui.CmRecentFiles->setObjectName(QStringLiteral("CmRecentFiles"));
    ui.CmRecentFiles->menuAction()->setStatusTip(QStringLiteral("Open a Recent File"));
    ui.CmImportPicture = AddItem(ui.CmFile, "CmImportPicture", QStringLiteral("Import Picture..."),
                                 QStringLiteral("Open a PNG, JPEG, GIF or BMP picture as a new image"));
    connect(ui.CmImportPicture, &QAction::triggered, this, [this] { CmImportPictureClick(); });
    ui.CmFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    ui.MDIClose = AddItem(ui.CmFile, "MDIClose", QStringLiteral("&Exit"), QStringLiteral("Exit Program"));
    ui.MDIClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ui.MDIOpen, &QAction::triggered, this, [this] { MDIOpenClick(); });
    connect(ui.MDIClose, &QAction::triggered, this, [this] { MDICloseClick(); });

    ui.Tools1 = new QMenu(QStringLiteral("&Options"), this);
    ui.Tools1->setObjectName(QStringLiteral("Tools1"));
    ui.CmShowPalette = AddItem(ui.Tools1, "CmShowPalette", QStringLiteral("Show &Palette"),
                               QStringLiteral("Toggle Palette Window"));
    ui.CmShowPalette->setCheckable(true);
    ui.CmShowPalette->setChecked(true);
    connect(ui.CmShowPalette, &QAction::toggled, this, [this](bool on) {
        if (!paletteWindow) return;
        if (on) {
            paletteWindow->show();
            paletteWindow->raise();
        } else {
            paletteWindow->hide();
        }
    });
    ui.CmShowReserved = AddItem(ui.Tools1, "CmShowReserved", QStringLiteral("Show Reserved Pixels"),
                                QStringLiteral("Mark the pixels of car images that the game reserves"));
    ui.CmShowReserved->setCheckable(true);
    // Only a choice of the user writes the setting, not the start.
    connect(ui.CmShowReserved, &QAction::triggered, this, [this](bool on) { CmShowReservedClick(on); });
    ui.Tools1->addSeparator()->setObjectName(QStringLiteral("N2"));
    ui.cmPref = AddItem(ui.Tools1, "cmPref", QStringLiteral("Pre&ferences"), QStringLiteral("Preferences"));
    connect(ui.cmPref, &QAction::triggered, this, [this] { cmPrefClick(); });

    ui.CmWindow = new QMenu(QStringLiteral("&Window"), this);
    ui.CmWindow->setObjectName(QStringLiteral("CmWindow"));
    ui.CmTile = AddItem(ui.CmWindow, "CmTile", QStringLiteral("&Vertical"), QStringLiteral("Tile Vertical"));
    ui.CmTileHorz =
        AddItem(ui.CmWindow, "CmTileHorz", QStringLiteral("&Horizontal"), QStringLiteral("Tile Horizontal"));
    ui.CmCascade =
        AddItem(ui.CmWindow, "CmCascade", QStringLiteral("&Cascade"), QStringLiteral("Cascade Windows"));
    ui.CmArrangeIcons = AddItem(ui.CmWindow, "CmArrangeIcons", QStringLiteral("&Arrange Icons"),
                                QStringLiteral("Arrange Icons"));
    ui.CmCloseAll =
        AddItem(ui.CmWindow, "CmCloseAll", QStringLiteral("C&lose All"), QStringLiteral("Close all Windows"));
    for (QAction* a : {ui.CmTile, ui.CmTileHorz, ui.CmCascade, ui.CmArrangeIcons, ui.CmCloseAll})
        a->setEnabled(false);
    connect(ui.CmTile, &QAction::triggered, this, [this] { CmTileClick(); });
    connect(ui.CmTileHorz, &QAction::triggered, this, [this] { CmTileHorzClick(); });
    connect(ui.CmCascade, &QAction::triggered, this, [this] { CmCascadeClick(); });
    connect(ui.CmArrangeIcons, &QAction::triggered, this, [this] { CmArrangeIconsClick(); });
    connect(ui.CmCloseAll, &QAction::triggered, this, [this] { CmCloseAllClick(); });
    connect(ui.CmWindow, &QMenu::aboutToShow, this, [this] { RebuildWindowList(); });

    ui.CmHelpMenu = new QMenu(QStringLiteral("&Help"), this);
    ui.CmHelpMenu->setObjectName(QStringLiteral("CmHelpMenu"));
    ui.CmHelp =
        AddItem(ui.CmHelpMenu, "CmHelp", QStringLiteral("RadUzuzi Help"), QStringLiteral("Show the Guide"));
    ui.CmHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(ui.CmHelp, &QAction::triggered, this, [this] { CmHelpClick(); });
    ui.CmAbout =
        AddItem(ui.CmHelpMenu, "CmAbout", QStringLiteral("&Info"), QStringLiteral("About the Program"));
    connect(ui.CmAbout, &QAction::triggered, this, [this] { CmAboutClick(); });

    mainMenus = {{1, ui.CmFile}, {5, ui.Tools1}, {9, ui.CmWindow}, {9, ui.CmHelpMenu}};
    MergeMenus(nullptr);
}
