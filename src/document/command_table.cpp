// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/command_table.h"

#include "document/document_host.h"
#include "document/document_window.h"

#include <cstddef>

namespace {

using Context = const CommandContext&;

// Shorthands for the rows' functions.
ImageDocument& Doc(Context c) {
    // Dereferences Document without a test, so a rule that goes through here may only be asked
    // while a document window is active. BlendedFloats and the zoom check marks test the pointer
    // themselves and can be asked at any time.
    return c.Document->Document();
}

QList<QKeySequence> Keys(std::initializer_list<QKeySequence> keys) {
    return QList<QKeySequence>(keys);
}

// A row acting on the active document window.
Command DocumentCommand(CommandId id, const char* objectName, const QString& text,
                        QList<QKeySequence> shortcuts, const QString& hint,
                        std::function<void(CommandContext&)> run) {
    // Whatever is not set here keeps the default of Command: NeedsDocument stays true, no drag is
    // ended, no hourglass is asked for, and the empty Visible and Enabled functions put no limit
    // on the command. The callers add what differs before they push the row.
    Command c;
    c.Id = id;
    c.ObjectName = QString::fromLatin1(objectName);
    c.Text = text;
    c.Shortcuts = std::move(shortcuts);
    c.Hint = hint;
    c.Run = std::move(run);
    return c;
}

// A row of the host's own, which acts without a document window too.
Command HostCommand(CommandId id, const char* objectName, const QString& text, QList<QKeySequence> shortcuts,
                    const QString& hint, std::function<void(CommandContext&)> run) {
    // Builds the same row and then drops the need for a document window. Its run function can
    // therefore be called with a null Document and must keep to c.Host.
    Command c = DocumentCommand(id, objectName, text, std::move(shortcuts), hint, std::move(run));
    c.NeedsDocument = false;
    return c;
}

bool AnyDocument(Context c) {
    // Asks the host's count and not c.Document, so the answer can be true while no document window
    // is the active one, and the pointer is not touched.
    return c.Host.DocumentCount() > 0;
}

bool BlendedFloats(Context c) {
    // The null test comes first because this also serves as a Visible rule, which may be asked
    // while no document window is active. Without one the answer is simply false.
    return c.Document && c.Document->BlendedPieceFloats();
}

// A key of a floating blended piece: it acts only while one floats, so the
// key keeps its usual work otherwise (the arrows scroll).
Command PieceKey(CommandId id, const char* objectName, QKeySequence key,
                 std::function<void(CommandContext&)> run) {
    // The empty text means the command has no menu item; the row exists to give its action a
    // shortcut. The hint is empty for the same reason.
    Command c = DocumentCommand(id, objectName, {}, {key}, {}, std::move(run));
    // Qt does not fire the shortcut of a disabled action, so the key press goes on to the widget
    // with the focus. This rule must therefore turn false as soon as the piece is gone, or the
    // arrows and Escape would stay taken.
    c.Enabled = BlendedFloats;
    return c;
}

Command ZoomCommand(CommandId id, const char* objectName, const char* percent, int factor) {
    // The ampersand makes the first digit the accelerator: "200%" becomes the text "&200%",
    // reached with the key 2, while the hint shows the plain "200%". The factor is captured by
    // value because the row outlives this call. Inside the lambdas, c is the context they are
    // given and not the row being built.
    Command c = DocumentCommand(id, objectName, QStringLiteral("&") + QString::fromLatin1(percent), {},
                                QString::fromLatin1(percent),
                                [factor](CommandContext& c) { c.Document->ZoomTo(factor); });
    c.Checkable = true;
    // The mark is read back from the document window and not remembered here, so it also follows a
    // zoom made by the Zoom In and Zoom Out commands. With no document window the item is
    // unchecked.
    c.Checked = [factor](Context c) { return c.Document && c.Document->ZoomFactor() == factor; };
    return c;
}

Command TransformCommand(CommandId id, const char* objectName, const QString& text, QList<QKeySequence> keys,
                         Transform transform) {
    Command c = DocumentCommand(id, objectName, text, std::move(keys), {},
                                [transform](CommandContext& c) { c.Document->ApplyTransform(transform); });
    // A transform changes the whole picture, so a drag in progress is dropped first, without being
    // committed, and the hourglass shows meanwhile. Both flags only ask for this; the wrapper that
    // runs the command carries it out.
    c.EndsGesture = c.Busy = true;
    return c;
}

// The File menu.
void AddFileRows(std::vector<Command>& t) {
    {
        // The base row has no shortcut. The two Document fields set below take the place of the
        // shortcuts and the hint while a document window is active, so Ctrl+O belongs to that
        // state only. The run function is the same in both.
        Command c =
            HostCommand(CommandId::Open, "openAction", QStringLiteral("&Open"), {},
                        QStringLiteral("Open File"), [](CommandContext& c) { c.Host.OpenFileDialog(); });
        c.DocumentShortcuts = Keys({QKeySequence(Qt::CTRL | Qt::Key_O)});
        c.DocumentHint = QStringLiteral("File Open");
        t.push_back(c);
    }
    {
        // The common keys beside the old ones, which come first: the menu shows the first.
        Command c =
            DocumentCommand(CommandId::Save, "saveAction", QStringLiteral("&Save"),
                            Keys({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_S)}),
                            QStringLiteral("File Save"), [](CommandContext& c) { c.Document->Save(); });
        // The glyph and the button hint serve the button bar, where Save has a place in
        // ButtonBarDefinition(). The menu item keeps its own hint, "File Save".
        c.Glyph = BarGlyph::Save;
        c.ButtonHint = QStringLiteral("Save File");
        t.push_back(c);
    }
    t.push_back(
        DocumentCommand(CommandId::SaveAs, "saveAsAction", QStringLiteral("Save &As..."),
                        Keys({QKeySequence(Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
                        QStringLiteral("File Save As"), [](CommandContext& c) { c.Document->SaveAs(); }));
    // A host row, because it makes a new image and needs no open one. Its item stays in the File
    // menu when the document items around it are hidden.
    t.push_back(HostCommand(CommandId::ImportPicture, "importPictureAction",
                            QStringLiteral("Import Picture..."), {},
                            QStringLiteral("Open a PNG, JPEG, GIF or BMP picture as a new image"),
                            [](CommandContext& c) { c.Host.ImportPicture(); }));
    {
        Command c = DocumentCommand(CommandId::ExportPng, "exportPngAction", QStringLiteral("Export PNG..."),
                                    {}, QStringLiteral("Write the picture as a PNG file in the game palette"),
                                    [](CommandContext& c) { c.Document->ExportPng(); });
        c.EndsGesture = true; // no rubber band or floating frame goes into the file
        t.push_back(c);
    }
    t.push_back(DocumentCommand(CommandId::Close, "closeAction", QStringLiteral("&Close"), {},
                                QStringLiteral("Close Window"),
                                [](CommandContext& c) { c.Document->CloseWithoutAsking(); }));
    t.push_back(HostCommand(CommandId::Exit, "exitAction", QStringLiteral("&Exit"),
                            Keys({QKeySequence(Qt::CTRL | Qt::Key_Q)}), QStringLiteral("Exit Program"),
                            [](CommandContext& c) { c.Host.ExitProgram(); }));
}

// Undo and Redo of the Edit menu.
void AddUndoRows(std::vector<Command>& t) {
    {
        Command c = DocumentCommand(CommandId::Undo, "undoAction", QStringLiteral("&Undo"),
                                    Keys({QKeySequence(Qt::CTRL | Qt::Key_Z)}), QStringLiteral("Undo"),
                                    [](CommandContext& c) { c.Document->Undo(); });
        // No ButtonEnabled is set, so a button bound to Undo follows this same rule. It reads the
        // active document through Doc() and must not be asked without one.
        c.Enabled = [](Context c) { return Doc(c).UndoAvailable(); };
        // The drag ends before the picture is taken back a step; otherwise the undo would run in
        // the middle of a change that is not committed yet.
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }
    {
        Command c = DocumentCommand(
            CommandId::Redo, "redoAction", QStringLiteral("Redo"),
            Keys({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}),
            QStringLiteral("Redo"), [](CommandContext& c) { c.Document->Redo(); });
        // The counterpart of the Undo rule, but a separate question to the document: either of the
        // two can be available without the other.
        c.Enabled = [](Context c) { return Doc(c).RedoAvailable(); };
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }
}

// Cut, Copy and the pastes of the Edit menu.
void AddClipboardRows(std::vector<Command>& t) {
    {
        Command c = DocumentCommand(CommandId::Cut, "cutAction", QStringLiteral("Cu&t"),
                                    Keys({QKeySequence(Qt::CTRL | Qt::Key_X)}), QStringLiteral("Cut"),
                                    [](CommandContext& c) { c.Document->Cut(); });
        c.Glyph = BarGlyph::Cut;
        c.ButtonHint = QStringLiteral("Cut");
        // The item and the button have separate flags in the document's command state, so one can
        // be enabled while the other is not. Copy uses the same pair, and the two commands are
        // always offered together.
        c.Enabled = [](Context c) { return Doc(c).Commands().CutCopyItems; };
        c.ButtonEnabled = [](Context c) { return Doc(c).Commands().CutCopyButtons; };
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }
    {
        Command c = DocumentCommand(CommandId::Copy, "copyAction", QStringLiteral("&Copy"),
                                    Keys({QKeySequence(Qt::CTRL | Qt::Key_C)}), QStringLiteral("Copy"),
                                    [](CommandContext& c) { c.Document->Copy(); });
        c.Glyph = BarGlyph::Copy;
        c.ButtonHint = QStringLiteral("Copy");
        c.Enabled = [](Context c) { return Doc(c).Commands().CutCopyItems; };
        c.ButtonEnabled = [](Context c) { return Doc(c).Commands().CutCopyButtons; };
        // Ends the drag like Cut, but asks for no hourglass.
        c.EndsGesture = true;
        t.push_back(c);
    }
    {
        // This row stands for the submenu itself: it gives the title and the enabled state, and
        // its run function is empty. Calling an empty std::function throws std::bad_function_call,
        // so nothing may run this id without testing Run first.
        Command c = DocumentCommand(CommandId::PasteMenu, "pasteMenu", QStringLiteral("&Paste"), {}, {}, {});
        // Greys the submenu as a whole when there is nothing to paste. That is why two of the
        // three items inside have no Enabled rule of their own.
        c.Enabled = [](Context c) { return Doc(c).Commands().Paste; };
        t.push_back(c);
    }
    // Runs on the host, since the result is a new image, yet it is a document row: it sits in the
    // Edit menu, which shows only with a document window. The row makes no test of the clipboard,
    // so Ctrl+V can reach the host whatever the clipboard holds.
    t.push_back(DocumentCommand(CommandId::PasteAsNewImage, "pasteAsNewImageAction",
                                QStringLiteral("As &New Image"), Keys({QKeySequence(Qt::CTRL | Qt::Key_V)}),
                                {}, [](CommandContext& c) { c.Host.PasteAsNewImage(); }));
    {
        Command c = DocumentCommand(
            CommandId::PasteAsNewSelection, "pasteAsNewSelectionAction", QStringLiteral("As New &Selection"),
            Keys({QKeySequence(Qt::CTRL | Qt::Key_E)}), QStringLiteral("Paste as new Selection"),
            [](CommandContext& c) { c.Document->PasteAsNewSelection(); });
        c.Glyph = BarGlyph::Paste;
        c.ButtonHint = QStringLiteral("Paste as new Selection");
        // The button stands on the bar, outside the Paste submenu, so the greyed submenu does not
        // cover it. It needs the same clipboard test itself.
        c.ButtonEnabled = [](Context c) { return Doc(c).Commands().Paste; };
        t.push_back(c);
    }
    {
        Command c = DocumentCommand(
            CommandId::PasteIntoSelection, "pasteIntoSelectionAction", QStringLiteral("&Into Selection"),
            Keys({QKeySequence(Qt::CTRL | Qt::Key_L)}), QStringLiteral("Paste into Selection"),
            [](CommandContext& c) { c.Document->PasteIntoSelection(); });
        // Has a flag of its own because a paste into the selection depends on more than the Paste
        // flag, which already governs the submenu around it.
        c.Enabled = [](Context c) { return Doc(c).Commands().IntoSelection; };
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }
}

// The blended pastes of the Edit menu and their Piece Size.
void AddBlendedPasteRows(std::vector<Command>& t) {
    {
        Command c =
            DocumentCommand(CommandId::PasteBlended, "pasteBlendedAction", QStringLiteral("Paste Blended"),
                            Keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}),
                            QStringLiteral("Place the clipboard's picture, blended into this one"),
                            [](CommandContext& c) { c.Document->PasteBlended(); });
        // This item lies directly in the Edit menu and not in the Paste submenu, so it repeats the
        // submenu's test.
        c.Enabled = [](Context c) { return Doc(c).Commands().Paste; };
        t.push_back(c);
    }
    // No Enabled rule: the picture comes from a file, so the state of the clipboard does not
    // matter.
    t.push_back(
        DocumentCommand(CommandId::PastePictureFromFile, "pastePictureFromFileAction",
                        QStringLiteral("Paste Picture From File..."), {},
                        QStringLiteral("Place a PNG, JPEG, GIF or BMP picture, blended into this one"),
                        [](CommandContext& c) { c.Document->PastePictureFromFile(); }));
    {
        // Only while a blended piece floats.
        Command c = DocumentCommand(CommandId::PieceSize, "pieceSizeAction", QStringLiteral("Piece Size..."),
                                    {}, QStringLiteral("Set the width and height of the floating picture"),
                                    [](CommandContext& c) { c.Document->ChoosePieceSize(); });
        // Set as Visible and not as Enabled, so the item disappears from the menu instead of
        // turning grey. For the piece's keys the same function is used as Enabled, as they have no
        // item to hide.
        c.Visible = BlendedFloats;
        t.push_back(c);
    }
}

// Clear, Select All and Empty Clipboard of the Edit menu.
void AddEditRows(std::vector<Command>& t) {
    {
        Command c = DocumentCommand(CommandId::Clear, "clearAction", QStringLiteral("C&lear"), {}, {},
                                    [](CommandContext& c) { c.Document->Clear(); });
        // Clear is offered only while the document's mask is on. It has no shortcut, so it is
        // reached from the menu or from a button bound to it.
        c.Enabled = [](Context c) { return Doc(c).MaskOn(); };
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }
    {
        Command c = DocumentCommand(CommandId::SelectAll, "selectAllAction", QStringLiteral("&Select All"),
                                    Keys({QKeySequence(Qt::CTRL | Qt::Key_A)}), {},
                                    [](CommandContext& c) { c.Document->SelectAll(); });
        // Ends a drag in progress so that it does not go on over the new selection. No hourglass
        // is asked for.
        c.EndsGesture = true;
        t.push_back(c);
    }
    t.push_back(DocumentCommand(CommandId::EmptyClipboard, "emptyClipboardAction",
                                QStringLiteral("Empty Clipboard"), {}, {},
                                [](CommandContext& c) { c.Document->EmptyClipboard(); }));
}

// The Image menu.
void AddImageRows(std::vector<Command>& t) {
    // The three transforms differ only in their id, text, keys and the Transform value;
    // TransformCommand gives them the same run and the same flags.
    t.push_back(TransformCommand(CommandId::Rotate, "rotateAction", QStringLiteral("&Rotate"), {},
                                 Transform::Rotate));
    t.push_back(TransformCommand(CommandId::Flip, "flipAction", QStringLiteral("&Flip"),
                                 Keys({QKeySequence(Qt::CTRL | Qt::Key_F)}), Transform::Flip));
    t.push_back(TransformCommand(CommandId::Mirror, "mirrorAction", QStringLiteral("&Mirror"),
                                 Keys({QKeySequence(Qt::CTRL | Qt::Key_M)}), Transform::Mirror));
    {
        Command c =
            DocumentCommand(CommandId::ReplaceColour, "replaceColourAction", QStringLiteral("Replace Colour"),
                            {}, QStringLiteral("Replace the foreground colour by the background colour"),
                            [](CommandContext& c) { c.Document->ReplaceColour(); });
        // Same flags as the transforms: the drag is dropped before the colours change, and the
        // hourglass shows while they do.
        c.EndsGesture = c.Busy = true;
        t.push_back(c);
    }

    {
        Command c =
            DocumentCommand(CommandId::CarImage, "carImageAction", QStringLiteral("Car Image..."), {},
                            QStringLiteral("Set whether the picture is a car image and its orientation"),
                            [](CommandContext& c) { c.Document->ChooseCarImage(); });
        // The drag ends before ChooseCarImage() starts, so no half-done gesture is left waiting
        // while the user chooses.
        c.EndsGesture = true;
        t.push_back(c);
    }
}

// The Zoom menu and the zoom buttons.
void AddZoomRows(std::vector<Command>& t) {
    // The factor goes up by 2 for each further 100%, from 0 at 100%: 300% gives 4 and 500% gives
    // 8. ZoomTo() and ZoomFactor() must use this same scale, as the check mark compares the number
    // exactly. At a factor outside these five, none of the items is checked.
    t.push_back(ZoomCommand(CommandId::Zoom100, "zoom100Action", "100%", 0));
    t.push_back(ZoomCommand(CommandId::Zoom200, "zoom200Action", "200%", 2));
    t.push_back(ZoomCommand(CommandId::Zoom300, "zoom300Action", "300%", 4));
    t.push_back(ZoomCommand(CommandId::Zoom400, "zoom400Action", "400%", 6));
    t.push_back(ZoomCommand(CommandId::Zoom500, "zoom500Action", "500%", 8));
    {
        // The zoom buttons as menu items, for their keys; "=" is "+" without Shift.
        Command c = DocumentCommand(
            CommandId::ZoomIn, "zoomInAction", QStringLiteral("Zoom &In"),
            Keys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
            QStringLiteral("Increase Zoom Level"), [](CommandContext& c) { c.Document->ZoomIn(); });
        c.Glyph = BarGlyph::ZoomIn;
        c.ButtonHint = QStringLiteral("Increase Zoom Level");
        // Reads c.Document without a null test, unlike the check marks of the fixed zoom steps. It
        // relies on NeedsDocument being looked at first.
        c.Enabled = [](Context c) { return c.Document->CanZoomIn(); };
        t.push_back(c);
    }
    {
        Command c = DocumentCommand(CommandId::ZoomOut, "zoomOutAction", QStringLiteral("Zoom &Out"),
                                    Keys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
                                    QStringLiteral("Decrease Zoom Level"),
                                    [](CommandContext& c) { c.Document->ZoomOut(); });
        c.Glyph = BarGlyph::ZoomOut;
        c.ButtonHint = QStringLiteral("Decrease Zoom Level");
        c.Enabled = [](Context c) { return c.Document->CanZoomOut(); };
        t.push_back(c);
    }
}

// The Options menu.
void AddOptionsRows(std::vector<Command>& t) {
    {
        // Toggles by asking the host for the present state and passing its opposite. The check
        // mark below reads the same state, so item and palette window agree even when the palette
        // was shown or hidden in another way.
        Command c = HostCommand(CommandId::ShowPalette, "showPaletteAction", QStringLiteral("Show &Palette"),
                                {}, QStringLiteral("Toggle Palette Window"),
                                [](CommandContext& c) { c.Host.ShowPalette(!c.Host.PaletteShown()); });
        c.Checkable = true;
        c.Checked = [](Context c) { return c.Host.PaletteShown(); };
        t.push_back(c);
    }
    {
        Command c = HostCommand(
            CommandId::ShowReservedPixels, "showReservedPixelsAction", QStringLiteral("Show Reserved Pixels"),
            {}, QStringLiteral("Mark the pixels of car images that the game reserves"),
            [](CommandContext& c) { c.Host.ShowReservedPixels(!c.Host.State().ShowReserved); });
        // The mark comes from the host's state and not from the action. Qt flips a checkable
        // action by itself when it is triggered, so the action has to be set from this function
        // again afterwards.
        c.Checkable = true;
        c.Checked = [](Context c) { return c.Host.State().ShowReserved; };
        t.push_back(c);
    }
    t.push_back(HostCommand(CommandId::Preferences, "preferencesAction", QStringLiteral("Pre&ferences"), {},
                            QStringLiteral("Preferences"),
                            [](CommandContext& c) { c.Host.ShowPreferences(); }));
}

// The Window menu and its buttons.
void AddWindowRows(std::vector<Command>& t) {
    // Builds and pushes one row from a member function of the host that takes no arguments. The
    // lambda holds t by reference and lives only within this function; the row's own lambda copies
    // the member pointer, because it is called long after. Leaving out the glyph gives a row
    // without a button.
    auto window = [&t](CommandId id, const char* name, const QString& text, const QString& hint,
                       void (DocumentHost::*run)(), std::optional<BarGlyph> glyph = {},
                       const QString& buttonHint = {}) {
        Command c = HostCommand(id, name, text, {}, hint, [run](CommandContext& c) { (c.Host.*run)(); });
        // As host rows these items show without an active document window, so they are greyed here
        // when no document is open at all.
        c.Enabled = AnyDocument;
        c.Glyph = glyph;
        c.ButtonHint = buttonHint;
        t.push_back(c);
    };
    // The bar's buttons of the two tilings carry each other's hints, as they always did.
    window(CommandId::TileSideBySide, "tileSideBySideAction", QStringLiteral("&Vertical"),
           QStringLiteral("Tile Vertical"), &DocumentHost::TileSideBySide, BarGlyph::TileSideBySide,
           QStringLiteral("Tile Horizontal"));
    window(CommandId::TileStacked, "tileStackedAction", QStringLiteral("&Horizontal"),
           QStringLiteral("Tile Horizontal"), &DocumentHost::TileStacked, BarGlyph::TileStacked,
           QStringLiteral("Tile Vertical"));
    window(CommandId::Cascade, "cascadeAction", QStringLiteral("&Cascade"), QStringLiteral("Cascade Windows"),
           &DocumentHost::Cascade, BarGlyph::Cascade, QStringLiteral("Cascade Windows"));
    // No glyph and no button hint: Arrange Icons and Close All are menu items only and have no
    // place in ButtonBarDefinition().
    window(CommandId::ArrangeIcons, "arrangeIconsAction", QStringLiteral("&Arrange Icons"),
           QStringLiteral("Arrange Icons"), &DocumentHost::ArrangeIcons);
    window(CommandId::CloseAll, "closeAllAction", QStringLiteral("C&lose All"),
           QStringLiteral("Close all Windows"), &DocumentHost::CloseAllDocuments);
}

// The Help menu.
void AddHelpRows(std::vector<Command>& t) {
    t.push_back(HostCommand(CommandId::Help, "helpAction", QStringLiteral("RadUzuzi Help"),
                            Keys({QKeySequence(Qt::Key_F1)}), QStringLiteral("Show the Guide"),
                            [](CommandContext& c) { c.Host.ShowHelp(); }));
    t.push_back(HostCommand(CommandId::About, "aboutAction", QStringLiteral("&Info"), {},
                            QStringLiteral("About the Program"),
                            [](CommandContext& c) { c.Host.ShowAbout(); }));
}

// The button bar's pen size.
void AddPenSizeRows(std::vector<Command>& t) {
    // Neither text nor shortcut, so the two pen size commands appear in no menu and answer to no
    // key. They are rows all the same, so that the bar's pen size control can run them by id
    // through the same wrapper as the rest.
    t.push_back(DocumentCommand(CommandId::PenSizeUp, "penSizeUpAction", {}, {}, {},
                                [](CommandContext& c) { c.Document->PenSizeUp(); }));
    t.push_back(DocumentCommand(CommandId::PenSizeDown, "penSizeDownAction", {}, {}, {},
                                [](CommandContext& c) { c.Document->PenSizeDown(); }));
}

// The keys of a floating blended piece.
void AddPieceKeyRows(std::vector<Command>& t) {
    t.push_back(PieceKey(CommandId::MovePieceLeft, "movePieceLeftAction", QKeySequence(Qt::Key_Left),
                         [](CommandContext& c) {
                             // The offset is {x, y} and one unit per key press. Y grows downwards,
                             // so Up passes -1 and Down passes 1.
                             c.Document->MoveBlendedPiece({-1, 0});
                         }));
    t.push_back(PieceKey(CommandId::MovePieceRight, "movePieceRightAction", QKeySequence(Qt::Key_Right),
                         [](CommandContext& c) {
                             c.Document->MoveBlendedPiece({1, 0});
                         }));
    t.push_back(PieceKey(CommandId::MovePieceUp, "movePieceUpAction", QKeySequence(Qt::Key_Up),
                         [](CommandContext& c) {
                             c.Document->MoveBlendedPiece({0, -1});
                         }));
    t.push_back(PieceKey(CommandId::MovePieceDown, "movePieceDownAction", QKeySequence(Qt::Key_Down),
                         [](CommandContext& c) {
                             c.Document->MoveBlendedPiece({0, 1});
                         }));
    // Escape is taken only while a piece floats, by the same rule as the arrows.
    t.push_back(PieceKey(CommandId::CancelPiece, "cancelPieceAction", QKeySequence(Qt::Key_Escape),
                         [](CommandContext& c) { c.Document->CancelBlendedPiece(); }));
}

std::vector<Command> MakeTable() {
    // The order of these calls does not matter, since CommandTable() sorts the rows. What matters
    // is that each id of the enumeration gets exactly one row among them.
    std::vector<Command> t;
    AddFileRows(t);
    AddUndoRows(t);
    AddClipboardRows(t);
    AddBlendedPasteRows(t);
    AddEditRows(t);
    AddImageRows(t);
    AddZoomRows(t);
    AddOptionsRows(t);
    AddWindowRows(t);
    AddHelpRows(t);
    AddPenSizeRows(t);
    AddPieceKeyRows(t);
    return t;
}

// The values follow the order of MenuItem's fields: kind, id, the items of a submenu (none here),
// and whether it shows only with a document window.
MenuItem Item(CommandId id, bool documentOnly = false) {
    return {MenuItem::Kind::Command, id, {}, documentOnly};
}

MenuItem Separator(bool documentOnly = false) {
    // A separator runs nothing; Open merely fills the id field. The recent files entry of the File
    // menu does the same.
    return {MenuItem::Kind::Separator, CommandId::Open, {}, documentOnly};
}

} // namespace

const std::vector<Command>& CommandTable() {
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    // C++ makes the initialization of a local static happen once, even with several threads.
    static const std::vector<Command> table = [] {
        // Sorting makes position equal to id only if no id is missing or doubled. Without the row
        // of Cut (9), for example, Copy would move into place 9, and every later lookup would
        // return its neighbour. A new enumerator therefore needs its row at the same time.
        std::vector<Command> t = MakeTable();
        // Indexed by id below: every row in the order of the enumeration.
        std::sort(t.begin(), t.end(), [](const Command& a, const Command& b) { return a.Id < b.Id; });
        return t;
    }();
    return table;
}

const Command& CommandRow(CommandId id) {
    // The id is used directly as the index: Undo has the value 7 and is found in the eighth row.
    // at() throws std::out_of_range for an id past the end of the table, instead of reading beyond
    // it.
    return CommandTable().at(size_t(id));
}

const std::vector<MenuDefinition>& MenuBarDefinition() {
    using K = MenuItem::Kind;
    // Items stand in the order shown. Edit, Image and Zoom are hidden as a whole without a
    // document window, so their items need no flag. File stays, and its entries are marked one by
    // one: without a document Open, the recent files, Import Picture, one separator and Exit
    // remain. The separator before Close is marked as well, or two would stand together.
    static const std::vector<MenuDefinition> menus = {
        {QStringLiteral("&File"),
         QStringLiteral("fileMenu"),
         false,
         {Item(CommandId::Open),
          {K::RecentFiles, CommandId::Open, {}, false},
          Item(CommandId::Save, true),
          Item(CommandId::SaveAs, true),
          Item(CommandId::ImportPicture),
          Item(CommandId::ExportPng, true),
          Separator(true),
          Item(CommandId::Close, true),
          Separator(),
          Item(CommandId::Exit)}},
        {QStringLiteral("&Edit"),
         QStringLiteral("editMenu"),
         true,
         {Item(CommandId::Undo),
          Item(CommandId::Redo),
          Separator(),
          Item(CommandId::Cut),
          Item(CommandId::Copy),
          {K::Submenu,
           CommandId::PasteMenu,
           {Item(CommandId::PasteAsNewImage), Item(CommandId::PasteAsNewSelection),
            Item(CommandId::PasteIntoSelection)},
           false},
          Item(CommandId::PasteBlended),
          Item(CommandId::PastePictureFromFile),
          Item(CommandId::PieceSize),
          Item(CommandId::Clear),
          Separator(),
          Item(CommandId::SelectAll),
          Item(CommandId::EmptyClipboard)}},
        {QStringLiteral("&Image"),
         QStringLiteral("imageMenu"),
         true,
         {Item(CommandId::Rotate), Item(CommandId::Flip), Item(CommandId::Mirror),
          Item(CommandId::ReplaceColour), Item(CommandId::CarImage)}},
        {QStringLiteral("&Zoom"),
         QStringLiteral("zoomMenu"),
         true,
         {Item(CommandId::Zoom100), Item(CommandId::Zoom200), Item(CommandId::Zoom300),
          Item(CommandId::Zoom400), Item(CommandId::Zoom500), Separator(), Item(CommandId::ZoomIn),
          Item(CommandId::ZoomOut)}},
        {QStringLiteral("&Options"),
         QStringLiteral("optionsMenu"),
         false,
         {Item(CommandId::ShowPalette), Item(CommandId::ShowReservedPixels), Separator(),
          Item(CommandId::Preferences)}},
        {QStringLiteral("&Window"),
         QStringLiteral("windowMenu"),
         false,
         {Item(CommandId::TileSideBySide), Item(CommandId::TileStacked), Item(CommandId::Cascade),
          Item(CommandId::ArrangeIcons), Item(CommandId::CloseAll)}},
        {QStringLiteral("&Help"),
         QStringLiteral("helpMenu"),
         false,
         {Item(CommandId::Help), Item(CommandId::About)}},
    };
    return menus;
}

const std::vector<BarButton>& ButtonBarDefinition() {
    // X is the place on the bar in pixels. Neighbours in a group are 23 or 24 apart, and a new
    // group starts after 30 to 32: Copy at 111 and Paste at 135 belong together, Zoom In at 166
    // begins the next group. Each id listed here must have a Glyph in its row, as these nine do.
    static const std::vector<BarButton> buttons = {
        {CommandId::Save, 56},         {CommandId::Cut, 88},
        {CommandId::Copy, 111},        {CommandId::PasteAsNewSelection, 135},
        {CommandId::ZoomIn, 166},      {CommandId::ZoomOut, 190},
        {CommandId::Cascade, 220},     {CommandId::TileSideBySide, 244},
        {CommandId::TileStacked, 268},
    };
    return buttons;
}
