// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/command_surface.h"

#include "document/document_host.h"
#include "document/document_window.h"
#include "document/model/tool_gesture.h"
#include "document/wait_cursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

// The document's button bar; moves over it clear the position panel.
class ButtonBarWidget final : public QFrame {
public:
    // Turns the command table into actions, menus and a button bar, and keeps their state in step
    // with the active document. Each trigger or click ends in Run, which executes the command's
    // row and then calls Update. Update asks the rows' predicates again and sets visibility,
    // enabling, check marks and texts from the answers. The active document may be null, and
    // commands that need one are then hidden and not run. Actions must exist before the menus are
    // built, since menu items look them up.
    ButtonBarWidget(std::function<void()> mouseOver, QWidget* parent)
        : QFrame(parent), mouseOver(std::move(mouseOver)) {
        // Without tracking, moves would arrive only while a mouse button is held.
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        mouseOver();
        QFrame::mouseMoveEvent(e);
    }

private:
    std::function<void()> mouseOver;
};

// A spin button: two small arrow buttons one above the other.
class SpinButtonWidget final : public QWidget {
public:
    SpinButtonWidget(QWidget* parent, const std::function<void()>& up, const std::function<void()>& down)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < 2; ++i) {
            auto* button = new QToolButton(this);
            button->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
            // Holding an arrow repeats its click, so the pen size command runs again each time.
            button->setAutoRepeat(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            QObject::connect(button, &QToolButton::clicked, this, i == 0 ? up : down);
            layout->addWidget(button);
        }
    }
};

} // namespace

CommandSurface::CommandSurface(DocumentHost& host, QWidget* owner) : QObject(owner), host(host) {
    BuildActions(owner);
    for (const MenuDefinition& m : MenuBarDefinition()) {
        QMenu* menu = BuildMenu(m.Title, m.ObjectName, m.Items, owner);
        if (m.DocumentOnly) documentOnly.push_back(menu->menuAction());
        menus.append(menu);
    }
    BuildButtonBar();
    // Without a document window its items are hidden from the first Update;
    // the host calls it once it can answer the rows' questions.
    documentShown = true;
}

CommandSurface::~CommandSurface() = default;

void CommandSurface::BuildActions(QWidget* owner) {
    for (const Command& c : CommandTable()) {
        auto* a = new QAction(c.Text, owner);
        a->setObjectName(c.ObjectName);
        a->setShortcuts(c.Shortcuts);
        if (!c.Hint.isEmpty()) a->setStatusTip(c.Hint);
        a->setCheckable(c.Checkable);
        // The shortcuts act wherever the window has the focus, also for a
        // command that has no item.
        owner->addAction(a);
        connect(a, &QAction::triggered, this, [this, id = c.Id] { Run(id); });
        // Action() uses the command id as the position in this vector, so the table must list its
        // rows in the order of CommandId.
        actions.push_back(a);
    }
}

QMenu* CommandSurface::BuildMenu(const QString& title, const QString& objectName,
                                 const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(objectName);
    for (const MenuItem& item : items) {
        QAction* added = nullptr;
        switch (item.What) {
        case MenuItem::Kind::Command:
            menu->addAction(Action(item.Id));
            break;
        case MenuItem::Kind::Separator:
            added = menu->addSeparator();
            break;
        case MenuItem::Kind::RecentFiles:
            // The host may have no such menu; the item is then left out.
            if (QMenu* recent = host.RecentFilesMenu()) menu->addMenu(recent);
            break;
        case MenuItem::Kind::Submenu: {
            const Command& row = CommandRow(item.Id);
            // Recursion builds nested menus to any depth, with the submenu's title and name taken
            // from its command row.
            QMenu* sub = BuildMenu(row.Text, row.ObjectName, item.Items, menu);
            menu->addMenu(sub);
            submenus[item.Id] = sub;
            break;
        }
        }
        // Only separators set `added`; commands follow the document through their own row instead.
        if (added && item.DocumentOnly) documentOnly.push_back(added);
    }
    return menu;
}

void CommandSurface::BuildButtonBar() {
    bar = new ButtonBarWidget(
        [this] {
            // Tested at every move, because the bar outlasts the documents it serves.
            if (active) active->MouseOverButtonBar();
        },
        nullptr);
    bar->setObjectName(QStringLiteral("buttonBar"));
    static_cast<QFrame*>(bar)->setFrameShape(QFrame::NoFrame);
    bar->setGeometry(0, 0, 430, 35);
    bar->hide();
    for (const BarButton& b : ButtonBarDefinition()) {
        const Command& c = CommandRow(b.Id);
        auto* button = new QToolButton(bar);
        button->setObjectName(c.ObjectName + QStringLiteral("Button"));
        // A 25 pixel button at y = 5 leaves 5 pixels above and below in the 35 pixel bar.
        button->setGeometry(b.X, 5, 25, 25);
        button->setAutoRaise(true);
        if (c.Glyph) button->setIcon(ButtonGlyph(*c.Glyph));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(c.ButtonHint);
        button->setStatusTip(c.ButtonHint);
        BindButton(button, b.Id);
    }
    penDisplay = new QLabel(QStringLiteral("1"), bar);
    penDisplay->setObjectName(QStringLiteral("penSizeDisplay"));
    penDisplay->setGeometry(298, 6, 46, 23);
    penDisplay->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    penDisplay->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    penDisplay->setIndent(4);
    penSpin = new SpinButtonWidget(
        bar, [this] { Run(CommandId::PenSizeUp); }, [this] { Run(CommandId::PenSizeDown); });
    penSpin->setObjectName(QStringLiteral("penSizeSpin"));
    // Lies over the right end of the pen size display, inside its sunken frame: the display ends
    // at x = 344, the spin at 342.
    penSpin->setGeometry(324, 7, 18, 21);
    auto* label = new QLabel(QStringLiteral("Pen Size"), bar);
    label->setObjectName(QStringLiteral("penSizeLabel"));
    label->setGeometry(350, 5, 80, 25);
}

QAction* CommandSurface::Action(CommandId id) const {
    return actions.at(size_t(id));
}

QMenu* CommandSurface::Menu(const QString& objectName) const {
    for (QMenu* m : menus)
        if (m->objectName() == objectName) return m;
    return nullptr;
}

QMenu* CommandSurface::Submenu(CommandId id) const {
    const auto it = submenus.find(id);
    return it == submenus.end() ? nullptr : it->second;
}

QAbstractButton* CommandSurface::BarButtonOf(CommandId id) const {
    // Buttons outside the bar can be bound to the same command, so the parent is checked too.
    for (const auto& [button, bound] : buttons)
        if (bound == id && button && button->parentWidget() == bar) return button;
    return nullptr;
}

void CommandSurface::BindButton(QAbstractButton* button, CommandId id) {
    buttons.emplace_back(button, id);
    connect(button, &QAbstractButton::clicked, this, [this, id] { Run(id); });
    // Until the next Update.
    button->setEnabled(false);
}

DocumentWindow* CommandSurface::ActiveDocument() const {
    return active.data();
}

void CommandSurface::SetActiveDocument(DocumentWindow* document) {
    active = document;
    Update();
}

CommandContext CommandSurface::Context() const {
    return {host, active.data()};
}

bool CommandSurface::Shown(const Command& c) const {
    // Comes before the row's own predicate, so a command that needs a document never has Visible
    // asked without one.
    if (c.NeedsDocument && !active) return false;
    return !c.Visible || c.Visible(Context());
}

bool CommandSurface::Enabled(const Command& c) const {
    // A hidden command is also disabled, which keeps its shortcut from acting; a shown row without
    // a predicate is enabled.
    return Shown(c) && (!c.Enabled || c.Enabled(Context()));
}

bool CommandSurface::ButtonEnabled(const Command& c) const {
    if (!Shown(c)) return false;
    // A row's button rule replaces its Enabled rule for buttons, so a button and its menu item can
    // differ; being hidden still disables both.
    if (c.ButtonEnabled) return c.ButtonEnabled(Context());
    return Enabled(c);
}

void CommandSurface::Run(CommandId id) {
    const Command& c = CommandRow(id);
    if (!c.Run || (c.NeedsDocument && !active)) return;
    CommandContext context = Context();
    // The scope belongs to the document active at the start, even if the command makes another one
    // active. It closes when this block ends, before Update runs.
    if (QPointer<DocumentWindow> document = active) {
        const DocumentWindow::CommandScope scope(*document, c.EndsGesture, c.Busy);
        c.Run(context);
    } else {
        // Without a document the wait cursor is made only for a busy row and goes when the block
        // ends; with one, the scope receives the busy flag.
        std::optional<WaitCursor> hourglass;
        if (c.Busy) hourglass.emplace();
        c.Run(context);
    }
    // A command may change what any predicate answers, so everything is refreshed after each run.
    Update();
}

void CommandSurface::Update() {
    const bool withDocument = active;
    for (const Command& c : CommandTable()) {
        QAction* a = Action(c.Id);
        a->setVisible(Shown(c));
        a->setEnabled(Enabled(c));
        // setChecked does not emit triggered, so this cannot run the command again. Checked is
        // asked for hidden rows as well, so it must cope with a null document.
        if (c.Checkable) a->setChecked(c.Checked && c.Checked(Context()));
        // Shortcuts and hints are swapped only when a document appears or the last one goes, not
        // on a change from one document to another. `documentShown` must keep its old value until
        // this loop is done.
        if (withDocument != documentShown) {
            if (c.DocumentShortcuts) a->setShortcuts(withDocument ? *c.DocumentShortcuts : c.Shortcuts);
            if (c.DocumentHint) a->setStatusTip(withDocument ? *c.DocumentHint : c.Hint);
        }
    }
    // A submenu's entry in its parent menu is an action of its own, apart from the one in the
    // table, so it is enabled separately.
    for (const auto& [id, menu] : submenus)
        menu->menuAction()->setEnabled(Enabled(CommandRow(id)));
    if (withDocument != documentShown) {
        documentShown = withDocument;
        for (QAction* a : documentOnly)
            a->setVisible(withDocument);
        // The bar shows in its host's panel while a document window is active.
        if (bar->parentWidget()) bar->setVisible(withDocument);
    }
    for (const auto& [button, id] : buttons)
        if (button) button->setEnabled(ButtonEnabled(CommandRow(id)));
    // Without a document the display keeps its last number.
    if (active) penDisplay->setText(QString::number(active->Gesture().PenSize()));
}
