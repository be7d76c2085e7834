// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/document_window.h"

// The commands that the command table runs on a document window: undo,
// clear, the selection and the clipboard, the transforms and Replace Colour,
// and the placements they start. The table's wrapper (CommandScope) ends a
// drag first where the command asks for it, shows the hourglass and
// repaints once.

#include "document/dialogs.h"
#include "document/wait_cursor.h"
#include "edit/clipboard_watch.h"
#include "edit/paste_ops.h"
#include "edit/picture_reader.h"

#include <QClipboard>
#include <QMimeData>

DocumentWindow::CommandScope::CommandScope(DocumentWindow& window, bool endGesture, bool busy)
    : window(&window) {
    // The count goes up before the drag ends, so a repaint that ending the drag asks for waits for
    // the destructor.
    ++window.repaintDepth;
    if (endGesture) window.EndGesture();
    if (busy) hourglass = std::make_unique<WaitCursor>();
}

DocumentWindow::CommandScope::~CommandScope() {
    // Members are destroyed only after the destructor's body, so without this reset the hourglass
    // would still show during the cursor reset and the repaint below.
    hourglass.reset();
    if (!window) return;
    // A command that showed the hourglass also ends the screen cursor of
    // the drag it ended.
    window->ResetScreenCursor();
    // Only the outermost scope repaints. With two nested scopes the depth is 2; the inner one
    // lowers it to 1 and leaves repaintPending alone, the outer one reaches 0 and paints once. The
    // decrement stands first in the condition, so it happens even with nothing pending.
    if (--window->repaintDepth == 0 && window->repaintPending) window->Repaint();
}

// Placements and gestures ------------------------------------------------------------------------------

bool DocumentWindow::CancelPlacement() {
    const RepaintScope repaint(*this);
    return gesture.CancelPlacement();
}

void DocumentWindow::EndGesture() {
    const RepaintScope repaint(*this);
    gesture.End();
}

void DocumentWindow::PasteAsNewSelection() {
    if (!document.HasImage()) return;
    // This placement takes the clipboard piece's Image; PasteBlended takes the Original of a
    // true-colour piece instead.
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    // The scope opens after the checks, so the message for a refused piece is shown outside it.
    const RepaintScope repaint(*this);
    gesture.StartPastePlacement(piece.Image);
}

void DocumentWindow::StartTextPlacement(const QImage& piece) {
    const RepaintScope repaint(*this);
    gesture.StartTextPlacement(piece);
}

// The blended piece -----------------------------------------------------------------------------------

void DocumentWindow::StartBlendedPlacement(const QImage& picture, std::optional<QPoint> center) {
    // PasteBlended, PastePictureFromFile and PlacePictureFile all end here. Only PlacePictureFile
    // gives a center; the other two leave it empty.
    if (!document.HasImage() || picture.isNull()) return;
    const RepaintScope repaint(*this);
    // The mapping is set before the placement starts, so the floating piece has it from the
    // beginning.
    document.SetBlendedMapping(host->State().ImportDiffuse ? ColorMapping::ErrorDiffusion
                                                           : ColorMapping::Nearest);
    // A large picture is shrunk to start with.
    const WaitCursor hourglass;
    gesture.StartBlendedPlacement(picture, center);
}

void DocumentWindow::PasteBlended() {
    if (!document.HasImage()) return;
    // Declared outside the block so that the hourglass is gone before ReportRefused may open a
    // dialog, while the piece lives on.
    ClipboardPiece piece;
    {
        const WaitCursor hourglass;
        piece = ClipboardWatch::Instance().TrueColourPiece();
    }
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    StartBlendedPlacement(piece.Original);
}

void DocumentWindow::PastePictureFromFile() {
    if (!document.HasImage()) return;
    const Dialogs::ImportChoice choice = Dialogs::Current().PastePictureFile(
        this, host->State().WorkDir, pasteDialogFileName, host->State().ImportDiffuse);
    // A cancelled dialog changes neither the remembered file name nor the diffusion setting.
    if (!choice.Accepted) return;
    pasteDialogFileName = choice.FileName;
    // This must come before StartBlendedPlacement, which takes the mapping from host->State() and
    // not from choice. The setting is passed on even if the file then turns out to be unreadable.
    if (choice.Diffuse != host->State().ImportDiffuse) host->RememberImportDiffuse(choice.Diffuse);
    PictureRead read;
    {
        const WaitCursor hourglass;
        read = ReadPictureFile(choice.FileName);
    }
    if (!read.Ok()) {
        Dialogs::Current().Error(this, read.Message);
        return;
    }
    StartBlendedPlacement(read.Picture);
}

// pos is a point in paintBox's coordinates; MapToImage turns it into the image point handed on as
// the center.
void DocumentWindow::PlacePictureFile(const QString& fileName, QPoint pos) {
    if (!document.HasImage()) return;
    PictureRead read;
    {
        const WaitCursor hourglass;
        read = ReadPictureFile(fileName);
    }
    if (!read.Ok()) {
        Dialogs::Current().Error(this, read.Message);
        return;
    }
    StartBlendedPlacement(read.Picture, MapToImage(pos));
}

void DocumentWindow::MoveBlendedPiece(QPoint delta) {
    const RepaintScope repaint(*this);
    gesture.MoveBlendedPiece(delta);
}

void DocumentWindow::ChoosePieceSize() {
    if (!gesture.BlendedFloats()) return;
    const Dialogs::PieceSizeChoice choice =
        Dialogs::Current().PieceSize(this, document.BlendedPieceSize(), document.BlendedOriginal().size(),
                                     pieceKeepsProportions, gesture.SmoothResize());
    // The pointer went to the dialog and back: the piece stays where it is.
    gesture.AnchorAtNextPointer();
    // The anchoring above comes before this test because a cancelled dialog has drawn the pointer
    // away just the same.
    if (!choice.Accepted) return;
    // Kept for the next time the dialog opens, even if the resize below fails.
    pieceKeepsProportions = choice.KeepProportions;
    const RepaintScope repaint(*this);
    bool resized = false;
    {
        // The hourglass covers only the resize and ends before the error message can open; the
        // repaint scope spans both.
        const WaitCursor hourglass;
        resized = gesture.ResizeBlendedPiece(choice.Size, choice.Smooth);
    }
    if (!resized)
        Dialogs::Current().Error(this, QStringLiteral("The piece cannot be made %1 x %2 pixels.")
                                           .arg(choice.Size.width())
                                           .arg(choice.Size.height()));
}

void DocumentWindow::CancelBlendedPiece() {
    // CancelPlacement by itself would also end a placement of another kind, such as a pasted
    // selection or a text, so the test limits this command to the blended piece.
    if (gesture.BlendedFloats()) CancelPlacement();
}

// The selection and the clipboard ---------------------------------------------------------------------

ClipboardPiece DocumentWindow::ClipboardPicture() {
    return ClipboardWatch::Instance().Piece();
}

bool DocumentWindow::ClipboardHoldsBitmap() {
    return ClipboardWatch::Instance().HoldsPicture();
}

// A refusal with an empty message stays silent.
void DocumentWindow::ReportRefused(const ClipboardPiece& piece) {
    if (!piece.Message.isEmpty()) Dialogs::Current().Error(this, piece.Message);
}

void DocumentWindow::ClipboardChanged() {
    document.ClipboardChanged(ClipboardHoldsBitmap());
}

void DocumentWindow::OfferPiece(const QImage& piece) {
    // The clipboard takes the data over and empties itself first.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(PieceMimeData(piece).release());
}

void DocumentWindow::Cut() {
    // The piece is fetched after the cut, so SelectionPiece must still give the cut pixels once
    // document.Cut() has returned true. On false the clipboard keeps what it had.
    if (document.Cut()) OfferPiece(document.SelectionPiece());
}

void DocumentWindow::Copy() {
    if (document.Copy()) OfferPiece(document.SelectionPiece());
}

void DocumentWindow::PasteIntoSelection() {
    if (!document.HasSelection() || !document.HasImage()) return;
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    // This changes the document directly and starts no placement, unlike PasteAsNewSelection.
    document.PasteIntoSelection(piece.Image);
}

void DocumentWindow::SelectAll() {
    document.SelectAll(ClipboardHoldsBitmap());
    // The text is made after SelectAll so that it describes the new selection.
    SetRectText(SelectionStatusText(document.Selection()));
}

void DocumentWindow::EmptyClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    // The document is told false outright, without asking ClipboardWatch again.
    document.ClipboardChanged(false);
}

// The picture's commands -----------------------------------------------------------------------------

void DocumentWindow::ApplyTransform(Transform transform) {
    document.ApplyTransform(transform);
}

void DocumentWindow::ReplaceColour() {
    // The first index is the colour to be replaced, the second the one that takes its place.
    document.ReplaceColor(document.ForeIndex(), document.BackIndex());
}

void DocumentWindow::ChooseCarImage() {
    if (!document.HasImage()) return;
    const Dialogs::CarImageChoice choice =
        Dialogs::Current().CarImage(this, document.Size(), document.MaskOn(), document.Orientation());
    if (choice.Accepted) document.SetCarImage(choice.Car, choice.Orientation);
}

void DocumentWindow::Undo() {
    document.Undo();
}

void DocumentWindow::Redo() {
    document.Redo();
}

void DocumentWindow::Clear() {
    // A picture without the mask is left as it is, even when there is an image.
    if (!document.MaskOn() || !document.HasImage()) return;
    gesture.SetDrawColor(document.ForeIndex());
    document.Clear(document.ForeIndex());
}

void DocumentWindow::PenSizeUp() {
    gesture.SetPenSize(gesture.PenSize() + 1);
    // Emitted whether or not SetPenSize changed the size.
    emit commandStateChanged();
}

void DocumentWindow::PenSizeDown() {
    gesture.SetPenSize(gesture.PenSize() - 1);
    emit commandStateChanged();
}
