// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

#include "app/color_well.h"
#include "app/glyphs.h"
#include "app/panel_bar.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"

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

// Edge length in pixels, and also the step of the tool grid, so neighbouring buttons touch. The
// two global buttons use the same step written out (4 and 29), so a new size means changing those
// positions too.
constexpr int SpeedButtonSize = 25;

// Places the button by hand at (x, y) inside `parent`, which also owns it. The caller connects the
// click.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, Glyph glyph, const QString& hint, int x,
                             int y) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(MakeGlyph(glyph));
    b->setIconSize(QSize(GlyphSize, GlyphSize));
    b->setGeometry(x, y, SpeedButtonSize, SpeedButtonSize);
    // A click must not take the keyboard focus away from the document being edited.
    b->setFocusPolicy(Qt::NoFocus);
    // An empty hint, as the arrow tool has, leaves both tips unset.
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    return b;
}

// The label has no parent yet; StatusPanels::Add gives it one. A positive width is fixed on the
// label and must equal the width passed to Add, because a fixed width overrides the geometry that
// Arrange sets. Width 0 marks the panel that takes the rest.
QLabel* MakeStatusPanel(const char* name, int width) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    // Without tracking, a label gets move events only while a button is held, and the event filter
    // would miss plain hovering.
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
    // The ignored width and the zero minimum together let the status bar squeeze this widget below
    // its size hint, so the panels never hold the window open.
    StatusPanels() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumSize(0, 0);
    }
    // `width` 0: the rest of the bar.
    void Add(QLabel* panel, int width) {
        // The label was made without a parent, so this widget owns it from here on. Labels added
        // before the first show appear together with the bar; one added later would need its own
        // show().
        panel->setParent(this);
        panels.push_back({panel, width});
        Arrange();
    }
    // Sums the fixed widths, here 183 + 106 + 197 + 135 = 621; the panel with width 0 adds
    // nothing. The height is one text line plus 6 pixels for frame and margin.
    QSize sizeHint() const override {
        int width = 0;
        for (const Panel& p : panels)
            width += p.Width;
        return QSize(width, fontMetrics().height() + 6);
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    // There is no layout to move the labels, so each resize has to place them again.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Arrange();
    }

private:
    struct Panel {
        QLabel* Label;
        int Width;
    };
    // Walks from left to right, with `x` as the next free edge. At a width of 800 the four fixed
    // panels start at 0, 183, 289 and 486, and the last one gets 800 - 621 = 179 pixels. At 500
    // the fourth panel still starts at 486 but shows only 14 pixels, and the last one gets width
    // 0. A panel with width 0 must be added last, since it leaves no room for others after it.
    void Arrange() {
        int x = 0;
        for (const Panel& p : panels) {
            const int w = p.Width > 0 ? p.Width : std::max(0, width() - x);
            p.Label->setGeometry(x, 0, w, height());
            x += w;
        }
    }
    // In order of adding, which is the order on screen. The labels are owned as child widgets, not
    // by this list.
    std::vector<Panel> panels;
};

} // namespace

void MainWindow::BuildControls() {
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A zoomed document grows beyond the frame; the frame then scrolls, as an
    // MDI client does.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea);

    // Top panel: the global buttons, and the active document's button bar.
    topPanel = new QFrame;
    topPanel->setObjectName(QStringLiteral("topPanel"));
    topPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    topPanel->setFixedHeight(38);
    topPanel->setMinimumWidth(56);
    topPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    topPanel->setMouseTracking(true);
    // The bar fills the panel; the global buttons stay over its left end,
    // where it has no buttons, and keep their clicks.
    QWidget* bar = commands->ButtonBar();
    bar->setParent(topPanel);
    bar->setGeometry(topPanel->contentsRect());
    topPanel->installEventFilter(this);
    globalButtons = new QFrame(topPanel);
    globalButtons->setObjectName(QStringLiteral("globalButtons"));
    globalButtons->setFrameStyle(QFrame::NoFrame);
    globalButtons->setGeometry(0, 0, 56, 38);
    openButton =
        MakeSpeedButton(globalButtons, "openButton", Glyph::FileOpen, QStringLiteral("Open File"), 4, 6);
    exitButton =
        MakeSpeedButton(globalButtons, "exitButton", Glyph::Exit, QStringLiteral("Exit Program"), 29, 6);
    commands->BindButton(openButton, CommandId::Open);
    commands->BindButton(exitButton, CommandId::Exit);

    topBar = new PanelBar(QStringLiteral("Top Panel"), this);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setContentsMargins(0, 0, 0, 0);
    topBar->layout()->setContentsMargins(0, 0, 0, 0);
    topBar->layout()->setSpacing(0);
    topBar->addWidget(topPanel);
    addToolBar(Qt::TopToolBarArea, topBar);

    // Tool panel at the right, from the tool registry.
    toolPanel = new ToolPanel([this] { return state.ForeIndex; }, [this] { return state.BackIndex; });
    connect(toolPanel, &ToolPanel::toolClicked, this,
            [this](ToolKind tool, bool down) { ChooseTool(tool, down); });
    commands->BindButton(toolPanel->UndoButton(), CommandId::Undo);
    commands->BindButton(toolPanel->ClearButton(), CommandId::Clear);
    toolPanel->ForegroundWell()->SetOnPaint([this] { UpdateColorPanel(); });

    toolBar = new PanelBar(QStringLiteral("Tool Panel"), this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setSpacing(0);
    toolBar->addWidget(toolPanel);
    addToolBar(Qt::RightToolBarArea, toolBar);

    // Status bar.
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setFixedHeight(24);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(11);
    // Set explicitly: a child's font takes every property it leaves unset
    // from the window's font, which is bold.
    statusFont.setBold(false);
    statusBar->setFont(statusFont);
    sizePanel = MakeStatusPanel("sizePanel", 183);
    positionPanel = MakeStatusPanel("positionPanel", 106);
    rectPanel = MakeStatusPanel("rectPanel", 197);
    colorPanel = MakeStatusPanel("colorPanel", 135);
    hintPanel = MakeStatusPanel("hintPanel", 0);
    auto* panels = new StatusPanels;
    panels->setObjectName(QStringLiteral("statusPanels"));
    panels->Add(sizePanel, 183);
    panels->Add(positionPanel, 106);
    panels->Add(rectPanel, 197);
    panels->Add(colorPanel, 135);
    panels->Add(hintPanel, 0);
    statusBar->addWidget(panels, 1);
    setStatusBar(statusBar);

    // Mouse moves over the frame's own panels reach the active document.
    setMouseTracking(true);
    for (QObject* o :
         std::initializer_list<QObject*>{this, topPanel, toolPanel, sizePanel, positionPanel, hintPanel})
        o->installEventFilter(this);
}

void MainWindow::BuildMenuBar() {
    menuBar()->setFont(QApplication::font());
    // Every menu of the command table in its place; those of a document
    // window show while one is active.
    for (QMenu* menu : commands->Menus())
        menuBar()->addMenu(menu);
    connect(Menu(QStringLiteral("windowMenu")), &QMenu::aboutToShow, this, [this] { RebuildWindowList(); });
}
