// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/tool_panel.h"

#include "app/color_well.h"
#include "app/speed_button_group.h"
#include "document/model/tools/tool_registry.h"

#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a column of tool buttons, two text buttons and two overlapping colour wells, and keeps
// one tool button down. The constructor walks the registered tools, draws each panel tool's glyph
// into a transparent pixmap and files the button under its tool kind. That map then serves both
// directions: ShowDown goes from kind to button and DownTool from button to kind, while the button
// group holds which one is down. Clicks leave the panel as toolClicked; acting on them is left to
// the receiver.
QIcon GlyphOf(const Tool& tool) {
    QPixmap pixmap(Tool::GlyphSize, Tool::GlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    tool.DrawGlyph(p);
    p.end();
    return QIcon(pixmap);
}

QToolButton* TextButton(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(50, 20);
    b->setFocusPolicy(Qt::NoFocus);
    // Nothing in the panel enables the button again; that is left to the user of UndoButton() and
    // ClearButton().
    b->setEnabled(false);
    return b;
}

} // namespace

ToolPanel::ToolPanel(std::function<uint8_t()> foreIndex, std::function<uint8_t()> backIndex, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("toolPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Two buttons of 25 pixels and 4 pixels at either side make 58.
    setFixedWidth(8 + 2 * ButtonSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMouseTracking(true);

    // Inside the frame's line: the buttons start 4 pixels from its edge.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    group = new SpeedButtonGroup(this);
    int i = 0;
    for (const Tool* tool : RegisteredTools()) {
        const Tool::Traits& t = tool->Info();
        // Skipped before `i` advances, so a tool without a button leaves no hole in the grid.
        if (!t.OnPanel) continue;
        auto* b = new QToolButton(this);
        b->setObjectName(t.ButtonName);
        b->setIcon(GlyphOf(*tool));
        b->setIconSize(QSize(Tool::GlyphSize, Tool::GlyphSize));
        b->setFixedSize(ButtonSize, ButtonSize);
        b->setFocusPolicy(Qt::NoFocus);
        if (!t.Hint.isEmpty()) {
            b->setToolTip(t.Hint);
            b->setStatusTip(t.Hint);
        }
        group->AddButton(b);
        // Fills row by row: the fourth button has i = 3 and lands in row 1, column 1.
        grid->addWidget(b, i / 2, i % 2);
        // The state is read when the click arrives, after the button has handled it, so the signal
        // carries the new state; `kind` is copied because the loop's variables are gone by then.
        connect(b, &QToolButton::clicked, this,
                [this, b, kind = t.Kind] { emit toolClicked(kind, b->isChecked()); });
        toolButtons[t.Kind] = b;
        ++i;
    }
    column->addLayout(grid);
    column->addSpacing(4);
    undoButton = TextButton("undoButton", QStringLiteral("Undo"), this);
    column->addWidget(undoButton, 0, Qt::AlignLeft);
    column->addSpacing(2);
    clearButton = TextButton("clearButton", QStringLiteral("Clear"), this);
    clearButton->setToolTip(QStringLiteral("Clears the whole car"));
    clearButton->setStatusTip(QStringLiteral("Clears the whole car"));
    column->addWidget(clearButton, 0, Qt::AlignLeft);
    column->addSpacing(6);

    // Colour wells: the foreground box overlaps the top left of the
    // background box, which sits 10 pixels further right and 17 lower.
    auto* wells = new QWidget(this);
    // Just holds both frames: the background one starts at (12, 17) and is 35 pixels square, so it
    // ends at 47 and 52.
    wells->setFixedSize(47, 52);
    auto makeWell = [wells](const char* panelName, const char* name, QPoint at,
                            std::function<uint8_t()> index) {
        auto* panel = new QFrame(wells);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        panel->setGeometry(at.x(), at.y(), 35, 35);
        auto* well = new ColorWell(std::move(index), panel);
        well->setObjectName(QString::fromLatin1(name));
        // The 2 pixels on each side leave the sunken frame visible: 2 + 31 + 2 = 35.
        well->setGeometry(2, 2, 31, 31);
        return well;
    };
    background = makeWell("backgroundPanel", "backgroundWell", QPoint(12, 17), std::move(backIndex));
    background->setToolTip(QStringLiteral("Background Color"));
    background->setStatusTip(QStringLiteral("Background Color"));
    foreground = makeWell("foregroundPanel", "foregroundWell", QPoint(2, 0), std::move(foreIndex));
    // The frame is raised, not the well: the two frames are the siblings that overlap, and the
    // well only moves within its own.
    foreground->parentWidget()->raise();
    column->addWidget(wells, 0, Qt::AlignLeft);
    column->addStretch(1);
    setMinimumHeight(column->minimumSize().height());
    // Comes last because it looks the Arrow's button up in the map filled above.
    ShowDown(ToolKind::None);
}

QToolButton* ToolPanel::ToolButton(ToolKind tool) const {
    // find() adds no entry for an unknown kind; an added null button would match in DownTool when
    // no button is down.
    const auto it = toolButtons.find(tool);
    return it == toolButtons.end() ? nullptr : it->second;
}

void ToolPanel::ShowDown(ToolKind tool) {
    // A tool without a button falls back to the Arrow's, so the previous tool's button does not
    // stay down.
    group->SetDown(ToolButton(tool) ? ToolButton(tool) : ToolButton(ToolKind::None));
}

ToolKind ToolPanel::DownTool() const {
    const QAbstractButton* down = group->DownButton();
    // With no button down the pointer is null and matches no entry, which gives None.
    for (const auto& [kind, button] : toolButtons)
        if (button == down) return kind;
    return ToolKind::None;
}
