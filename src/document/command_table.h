// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's commands, one row each: its id, its menu text with the
// accelerator, its shortcuts, its hint, its button on a bar (glyph and hint),
// when it may act (a function of the active document's state, the
// clipboard's and the host's) and what it runs. The menus of the main window,
// the document's button bar and the buttons of the tool panel are built from
// these rows (command_surface.h); the rows never hold widgets.

#include "document/button_glyphs.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class DocumentHost;
class DocumentWindow;

enum class CommandId : uint8_t {
    // File
    Open,
    Save,
    SaveAs,
    ImportPicture,
    ExportPng,
    Close,
    Exit,
    // Edit
    Undo,
    Redo,
    Cut,
    Copy,
    PasteMenu, // the Paste submenu itself
    PasteAsNewImage,
    PasteAsNewSelection,
    PasteIntoSelection,
    PasteBlended,
    PastePictureFromFile,
    PieceSize,
    Clear,
    SelectAll,
    EmptyClipboard,
    // Image
    Rotate,
    Flip,
    Mirror,
    ReplaceColour,
    CarImage,
    // Zoom
    Zoom100,
    Zoom200,
    Zoom300,
    Zoom400,
    Zoom500,
    ZoomIn,
    ZoomOut,
    // Options
    ShowPalette,
    ShowReservedPixels,
    Preferences,
    // Window
    TileSideBySide,
    TileStacked,
    Cascade,
    ArrangeIcons,
    CloseAll,
    // Help
    Help,
    About,
    // The button bar's pen size
    PenSizeUp,
    PenSizeDown,
    // The keys of a floating blended piece
    MovePieceLeft,
    MovePieceRight,
    MovePieceUp,
    MovePieceDown,
    CancelPiece,
};

// What a command acts on: the host (the main window) and its active
// document window, when there is one.
struct CommandContext {
    DocumentHost& Host;
    DocumentWindow* Document = nullptr;
};

struct Command {
    CommandId Id = CommandId::Open;
    // The object name of its action ("saveAction").
    QString ObjectName;
    // The menu text with its accelerator; empty for a command without an item.
    QString Text;
    QList<QKeySequence> Shortcuts; // the first one shows in the menu
    QString Hint;                  // the status bar's text while the item is under the mouse
    // The same command while a document window is active, where its item
    // is another one (File > Open has a shortcut and another hint there).
    std::optional<QList<QKeySequence>> DocumentShortcuts;
    std::optional<QString> DocumentHint;
    // The glyph and hint of its button on a bar, when it has one.
    std::optional<BarGlyph> Glyph;
    QString ButtonHint;
    // Acts on the active document window: without one its item is hidden.
    bool NeedsDocument = true;
    bool Checkable = false;
    // The wrapper around the run: a drag in progress ends first without
    // committing; the hourglass shows while it runs.
    bool EndsGesture = false;
    bool Busy = false;
    // When its item shows (and its keys act) beside NeedsDocument; empty: always.
    std::function<bool(const CommandContext&)> Visible;
    // When it may act; empty: whenever its item shows.
    std::function<bool(const CommandContext&)> Enabled;
    // ... its button, where that differs from the item.
    std::function<bool(const CommandContext&)> ButtonEnabled;
    std::function<bool(const CommandContext&)> Checked;
    std::function<void(CommandContext&)> Run;
};

// Every row, in the order of the enumeration.
const std::vector<Command>& CommandTable();
const Command& CommandRow(CommandId id);

// The menus, as rows of items.
struct MenuItem {
    enum class Kind { Command, Separator, Submenu, RecentFiles };
    Kind What = Kind::Command;
    CommandId Id = CommandId::Open; // the command, or for a submenu the command that stands for it
    std::vector<MenuItem> Items;    // a submenu's items
    // Shown only while a document window is active (a separator too).
    bool DocumentOnly = false;
};

struct MenuDefinition {
    QString Title;
    QString ObjectName;
    bool DocumentOnly = false; // the whole menu shows only with a document window
    std::vector<MenuItem> Items;
};

// The menu bar, left to right.
const std::vector<MenuDefinition>& MenuBarDefinition();

// The document's button bar: each command's button at its x position.
struct BarButton {
    CommandId Id;
    int X;
};
const std::vector<BarButton>& ButtonBarDefinition();
