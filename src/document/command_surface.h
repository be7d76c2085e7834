// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the user reaches the commands of the command table: one action per
// command, the menus of the menu bar, the document's button bar (with the
// pen size), and any other button bound to a command (the tool panel's Undo
// and Clear, the global Open and Exit). It belongs to the host (the main
// window), acts on the host's active document window, and brings every
// item's enabled, checked and visible state up to date from the table in
// one place. Running a command goes through one wrapper: the drag in
// progress ends where the command asks for it, the hourglass shows, the
// picture is repainted once.

#include "document/command_table.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QWidget;
class DocumentHost;
class DocumentWindow;

class CommandSurface : public QObject {
    Q_OBJECT
public:
    // The actions belong to `owner`, where their shortcuts act.
    CommandSurface(DocumentHost& host, QWidget* owner);
    ~CommandSurface() override;

    QAction* Action(CommandId id) const;
    // Runs `id` through the wrapper, as its item or button does (also when
    // they are disabled: the command tests what it needs itself).
    void Run(CommandId id);

    // The menus of the menu bar, left to right, and the one of a title.
    const QList<QMenu*>& Menus() const { return menus; }
    QMenu* Menu(const QString& objectName) const;
    // The submenu that stands for `id` (the Paste submenu).
    QMenu* Submenu(CommandId id) const;

    // The document's button bar (35 pixels high), shown while a document
    // window is active, and its buttons and pen size display.
    QWidget* ButtonBar() const { return bar; }
    QAbstractButton* BarButtonOf(CommandId id) const;
    QLabel* PenSizeDisplay() const { return penDisplay; }
    QWidget* PenSizeSpin() const { return penSpin; }

    // A button of the host's that runs `id`, and whose enabled state follows
    // the command's button rule.
    void BindButton(QAbstractButton* button, CommandId id);

    // The document window the commands act on (nullptr: none).
    void SetActiveDocument(DocumentWindow* document);
    DocumentWindow* ActiveDocument() const;

    // Every item and button follows the state now. The host calls it first
    // once it is made: before that the rows may not ask it anything.
    void Update();

private:
    void BuildActions(QWidget* owner);
    QMenu* BuildMenu(const QString& title, const QString& objectName, const std::vector<MenuItem>& items,
                     QWidget* parent);
    void BuildButtonBar();
    CommandContext Context() const;
    bool Shown(const Command& c) const;
    bool Enabled(const Command& c) const;
    bool ButtonEnabled(const Command& c) const;

    DocumentHost& host;
    QPointer<DocumentWindow> active;
    std::vector<QAction*> actions; // by id
    QList<QMenu*> menus;
    std::map<CommandId, QMenu*> submenus;
    // Items shown only with a document window: menus' actions and separators.
    std::vector<QAction*> documentOnly;
    QWidget* bar = nullptr;
    QLabel* penDisplay = nullptr;
    QWidget* penSpin = nullptr;
    std::vector<std::pair<QPointer<QAbstractButton>, CommandId>> buttons;
    bool documentShown = false; // the items of a document window show
};
