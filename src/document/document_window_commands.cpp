#include "document/document_window.h"

// The document window's commands of the selection, the clipboard, the
// transforms, undo and clear, and the placements they start.

#include "document/dialogs.h"
#include "document/wait_cursor.h"
#include "edit/clipboard_watch.h"
#include "edit/paste_ops.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

// Placements and gestures ------------------------------------------------------------------------------

bool DocumentWindow::CancelPlacement() {
    const RepaintScope repaint(*this);
    return gesture.CancelPlacement();
}

void DocumentWindow::EndGesture() {
    const RepaintScope repaint(*this);
    gesture.End();
}

void DocumentWindow::StartPastePlacement() {
    if (!document.HasImage()) return;
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    const RepaintScope repaint(*this);
    gesture.StartPastePlacement(piece.Image);
}

void DocumentWindow::StartTextPlacement(const QImage& piece) {
    const RepaintScope repaint(*this);
    gesture.StartTextPlacement(piece);
}

// Commands of the selection and the clipboard -----------------------------------------------------------

ClipboardPiece DocumentWindow::ClipboardPicture() {
    return ClipboardWatch::Instance().Piece();
}

bool DocumentWindow::ClipboardHoldsBitmap() {
    return ClipboardWatch::Instance().HoldsPicture();
}

void DocumentWindow::ReportRefused(const ClipboardPiece& piece) {
    if (!piece.Message.isEmpty()) Dialogs::Current().Error(this, piece.Message);
}

void DocumentWindow::ClipboardChanged() {
    commands.Paste = ClipboardHoldsBitmap();
    UpdateCommandStates();
}

void DocumentWindow::OfferPiece(const QImage& piece) {
    commands.Paste = true;
    commands.IntoSelection = document.HasSelection();
    UpdateCommandStates();
    // The clipboard takes the data over and empties itself first.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(PieceMimeData(piece).release());
}

void DocumentWindow::cmCutClick() {
    if (!document.HasSelection() || !document.HasImage() || document.Selection().IsEmpty()) return;
    const RepaintScope repaint(*this);
    EndGesture();
    const WaitCursor hourglass;
    document.Cut();
    ResetScreenCursor();
    OfferPiece(document.SelectionPiece());
}

void DocumentWindow::cmCopyClick() {
    if (!document.HasSelection() || !document.HasImage() || document.Selection().IsEmpty()) return;
    EndGesture();
    document.Copy();
    OfferPiece(document.SelectionPiece());
}

void DocumentWindow::cmAsImageClick() {
    host->NewFromClipboard();
}

void DocumentWindow::cmAsNewSelClick() {
    StartPastePlacement();
}

void DocumentWindow::cmIntoSelClick() {
    if (!document.HasSelection() || !document.HasImage()) return;
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    const RepaintScope repaint(*this);
    EndGesture();
    const WaitCursor hourglass;
    document.PasteIntoSelection(piece.Image);
    ResetScreenCursor();
}

void DocumentWindow::cmSelAllClick() {
    const RepaintScope repaint(*this);
    EndGesture();
    document.SelectAll();
    SetCutCopy(true);
    commands.IntoSelection = ClipboardHoldsBitmap();
    UpdateCommandStates();
    SetRectText(SelectionStatusText(document.Selection()));
}

void DocumentWindow::cmEmptyClick() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    commands.Paste = false;
    UpdateCommandStates();
}

// Rotate, flip and mirror -------------------------------------------------------------------------------

void DocumentWindow::cmRotateClick() {
    TransformCommand(Transform::Rotate);
}

void DocumentWindow::cmFlipClick() {
    TransformCommand(Transform::Flip);
}

void DocumentWindow::cmMirrorClick() {
    TransformCommand(Transform::Mirror);
}

void DocumentWindow::TransformCommand(Transform transform) {
    if (!document.HasImage() || document.Picture().isNull()) return;
    const RepaintScope repaint(*this);
    EndGesture();
    const WaitCursor hourglass;
    document.ApplyTransform(transform);
    ResetScreenCursor();
}

void DocumentWindow::cmReplaceColourClick() {
    if (!document.HasImage()) return;
    const RepaintScope repaint(*this);
    EndGesture();
    const WaitCursor hourglass;
    document.ReplaceColor(document.ForeIndex(), document.BackIndex());
    ResetScreenCursor();
}

void DocumentWindow::cmCarImageClick() {
    if (!document.HasImage()) return;
    const RepaintScope repaint(*this);
    EndGesture();
    const Dialogs::CarImageChoice choice =
        Dialogs::Current().CarImage(this, document.Size(), document.MaskOn(), document.Orientation());
    if (choice.Accepted) document.SetCarImage(choice.Car, choice.Orientation);
}

// Undo and clear ------------------------------------------------------------------------------------------

void DocumentWindow::UndoButtonClick() {
    const RepaintScope repaint(*this);
    EndGesture();
    document.Undo();
}

void DocumentWindow::cmRedoClick() {
    const RepaintScope repaint(*this);
    EndGesture();
    document.Redo();
}

void DocumentWindow::ClearButtonClick() {
    if (!document.MaskOn() || !document.HasImage()) return;
    const RepaintScope repaint(*this);
    EndGesture();
    const WaitCursor hourglass;
    gesture.SetDrawColor(document.ForeIndex());
    document.Clear(document.ForeIndex());
    ResetScreenCursor();
}
