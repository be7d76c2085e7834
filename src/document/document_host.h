// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a document window needs of the main window: the shared drawing state
// and a few requests (a status text, a cursor, a picked colour), and the
// main window's commands that the command table runs. The main window
// implements it; document code never includes the main window's header and
// never sees its controls. The host outlives its document windows: it
// destroys them before its own destructor ends.

#include "document/model/tool_gesture.h"
#include "tools/tool_kind.h"

#include <QCursor>
#include <QFont>
#include <QRgb>
#include <QString>
#include <cstdint>

class DocumentWindow;
class QMenu;
class QWidget;

// The shared drawing state that the main window owns.
struct SharedState {
    ToolKind CurrentTool = ToolKind::None;
    uint8_t ForeIndex = 1;
    uint8_t BackIndex = 31;
    uint8_t TransparentIndex = 0;
    uint8_t AutoSave = 0;
    bool ShowGrid = false;
    QString WorkDir;
    bool PaletteDevice = false;
    QString TextString = QStringLiteral("Sample");
    QFont TextFont;
    QRgb TextColor = 0x000000; // the font's colour, which the font dialog chooses
    int16_t TextStyleCode = 1;
    QRgb TextLightColor = 0xFFFFFF;
    QRgb TextShadowColor = 0x808080;
    bool TextAsImage = false;
    // Options > Show Reserved Pixels: car documents mark the pixels their
    // mask forces, on the screen only.
    bool ShowReserved = false;
    // The import dialog's colour rule: error diffusion rather than the
    // nearest colour. Pictures pasted blended land by it too.
    bool ImportDiffuse = false;
};

// The status bar panels a document writes.
enum class StatusPanel { Size, Position, Rect };

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    virtual SharedState& State() = 0;

    virtual QString PanelText(StatusPanel panel) const = 0;
    virtual void SetPanelText(StatusPanel panel, const QString& text) = 0;
    // Repaint both colour wells.
    virtual void InvalidateWells() = 0;
    // The registered cursor of `number` (crDefault gives the arrow).
    virtual QCursor Cursor(int number) const = 0;
    // The colour pick has set colour `which` to `index` in the document and
    // in State(): move the palette window's marker of that colour. The wells
    // are repainted through InvalidateWells.
    virtual void ColorPicked(PickedColor which, uint8_t index) {
        (void)which;
        (void)index;
    }

    // A placement has ended and CurrentTool is None again: show the Arrow
    // button pressed, which raises the other tool buttons.
    virtual void ShowArrowDown() {}

    // What the commands may do changed in `document` (its undo steps, its
    // selection, its zoom, ...): the items and buttons follow if it is the
    // active one.
    virtual void CommandStatesChanged(DocumentWindow* document) { (void)document; }

    // The user chose the colour rule of imports (error diffusion or not):
    // it lasts, and the settings keep it for the next start.
    virtual void RememberImportDiffuse(bool diffuse) { State().ImportDiffuse = diffuse; }

    // The recent files as a submenu that the host owns, fills and opens
    // from. Nothing when there is none.
    virtual QMenu* RecentFilesMenu() { return nullptr; }
    // The picture was written to `fileName`: the recent files take it.
    virtual void FileSaved(const QString& fileName) { (void)fileName; }

    // `document` is being destroyed: from now on nothing may reach it. Called
    // first thing in its destructor, before the MDI area reports the change
    // of the active window that the destruction causes.
    virtual void DocumentDestroying(DocumentWindow* document) { (void)document; }

    // The number of document windows.
    virtual int DocumentCount() const = 0;

    // The host's own commands, which the command table runs.
    // File > Open: the open dialog, and the file it chooses opened.
    virtual void OpenFileDialog() = 0;
    // File > Import Picture...: a new document from a picture file (PNG, JPEG, GIF, BMP, ...).
    virtual void ImportPicture() = 0;
    // File > Exit: the main window closes, asking every document first.
    virtual void ExitProgram() = 0;
    // Paste As New Image: a new document window filled from the clipboard.
    virtual void PasteAsNewImage() = 0;
    // The Window menu's arrangements.
    virtual void TileSideBySide() = 0;
    virtual void TileStacked() = 0;
    virtual void Cascade() = 0;
    virtual void ArrangeIcons() {}
    // Window > Close All: every document window goes without a question.
    virtual void CloseAllDocuments() {}
    // The Options and Help menus.
    virtual void ShowPalette(bool shown) { (void)shown; }
    virtual bool PaletteShown() const { return false; }
    virtual void ShowReservedPixels(bool shown) { (void)shown; }
    virtual void ShowPreferences() {}
    virtual void ShowHelp() {}
    virtual void ShowAbout() {}
};
