/*
 * Turns mouse presses, moves and releases into drawing, colour picking, selecting or placing on
 * the document. Press records the start point and, for the left and right buttons, the colour;
 * Move follows while tracking is set, and Release commits and clears it. Rubber bands and piece
 * frames are inverted onto the picture, so drawing one again at lastPoint erases it; lastPoint
 * must therefore keep the point last drawn until that erase is done. Mouse events are sorted by
 * the host's current tool, while a floating piece is drawn and sized by windowTool.
 */
#include "document/model/tool_gesture.h"

#include "edit/paste_ops.h"

#include <algorithm>

ToolGesture::ToolGesture(ImageDocument& document, GestureHost& host) : document(document), host(host) {}

void ToolGesture::SetPenSize(int size) {
    penSize = std::clamp(size, 1, 10);
}

// The host's tool and the pen size go along with the rectangle, so an erasing call has to run
// under the same tool and size as the call that drew.
void ToolGesture::DrawPreview(const PixelRect& rect) {
    document.DrawPreview(host.CurrentTool(), rect, penSize);
}

void ToolGesture::Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button == Qt::LeftButton)
        drawColor = document.ForeIndex();
    else if (button == Qt::RightButton)
        drawColor = document.BackIndex();
    // A floating piece's frame moves to the press point too, so that the
    // drop finds it where it is drawn.
    if (document.HasImage()) PlacementMove(at);
    // Set only after PlacementMove, which needs the old lastPoint to erase the frame.
    pressPoint = lastPoint = at;
    const ToolKind tool = host.CurrentTool();
    if (tool != ToolKind::None) tracking = true;
    // Move and Release then return at once, and SelectionPress leaves the old selection alone.
    if (tool == ToolKind::Selection && button == Qt::RightButton) tracking = false;
    if (!document.HasImage()) return;

    switch (tool) {
    case ToolKind::Selection:
        SelectionPress(button);
        break;
    case ToolKind::Pen:
        // One snapshot serves the whole stroke: Move and Release add their dots without taking
        // another.
        document.TakeSnapshot();
        document.PenDot(at, penSize, drawColor);
        break;
    case ToolKind::PickColor:
        PickColor(at, button, modifiers);
        break;
    case ToolKind::Floodfill: {
        const Busy busy(host);
        document.Fill(at, drawColor);
        break;
    }
    default:
        // A band of a single point, so that the first Move has something to erase.
        if (IsFigureTool(tool) && tracking) DrawPreview({at.x(), at.y(), at.x(), at.y()});
        break;
    }
}

void ToolGesture::Move(QPoint at) {
    if (!tracking) return;
    const ToolKind tool = host.CurrentTool();
    if (document.HasImage()) {
        switch (tool) {
        case ToolKind::Selection:
            SelectionMove(at);
            break;
        case ToolKind::Pen:
            document.PenDot(at, penSize, drawColor);
            break;
        case ToolKind::PlaceText:
        case ToolKind::PlacePaste:
            PlacementMove(at);
            break;
        default:
            if (IsFigureTool(tool)) {
                host.SetScreenCursor(crCross);
                // Drag() still ends at the previous point, so this call erases and the next one
                // draws. Pressed at (10,10), last at (20,15) and now at (30,25), it inverts
                // 10,10-20,15 away and then shows 10,10-30,25; lastPoint becomes (30,25) below for
                // the next erase.
                DrawPreview(Drag());
                DrawPreview({pressPoint.x(), pressPoint.y(), at.x(), at.y()});
                host.SetRectText(QStringLiteral("(%1,%2) - (%3,%4)")
                                     .arg(pressPoint.x())
                                     .arg(pressPoint.y())
                                     .arg(lastPoint.x())
                                     .arg(lastPoint.y()));
            }
            break;
        }
    }
    lastPoint = at;
}

void ToolGesture::Release(QPoint at) {
    if (!tracking) return;
    const ToolKind tool = host.CurrentTool();
    if (document.HasImage()) {
        switch (tool) {
        case ToolKind::Selection:
            SelectionRelease();
            break;
        case ToolKind::Pen:
            document.PenDot(at, penSize, drawColor);
            break;
        case ToolKind::PlaceText:
        case ToolKind::PlacePaste:
            PlacementDrop(at);
            break;
        default:
            if (IsFigureTool(tool)) {
                // The figure ends at the last move point, not at the release.
                DrawPreview(Drag());
                // Leaving this scope also resets the screen cursor, which takes away the cross set
                // in Move.
                const Busy busy(host);
                document.DrawFigure(tool, pressPoint, lastPoint, penSize, drawColor);
            }
            break;
        }
    }
    tracking = false;
}

void ToolGesture::PickColor(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Press has already read drawColor, so a picked colour does not change it until a later press.
    // Shift matters for the left button alone.
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const std::optional<uint8_t> index = document.ColorAt(at);
    if (!index) return; // beside the image there is no colour to take
    if (button == Qt::LeftButton && modifiers.testFlag(Qt::ShiftModifier)) {
        document.SetTransparentIndex(*index);
        host.ColorPicked(PickedColor::Transparent, *index);
    } else if (button == Qt::LeftButton) {
        document.SetForeIndex(*index);
        host.ColorPicked(PickedColor::Fore, *index);
    } else {
        document.SetBackIndex(*index);
        host.ColorPicked(PickedColor::Back, *index);
    }
}

// Selection tool -------------------------------------------------------------------

void ToolGesture::SelectionPress(Qt::MouseButton button) {
    // The middle button tracks without touching the old selection.
    if (!tracking || button != Qt::LeftButton) return;
    document.DropSelection(); // the old frame goes with the repaint
    host.SetRectText(QString());
    DrawPreview(Drag());
}

void ToolGesture::SelectionMove(QPoint at) {
    DrawPreview(Drag());
    DrawPreview({pressPoint.x(), pressPoint.y(), at.x(), at.y()});
    host.SetRectText(DragStatusText(pressPoint, lastPoint, at));
}

void ToolGesture::SelectionRelease() {
    // The release point is not used: the selection ends at the last move.
    DrawPreview(Drag());
    host.SelectionFinished();
    // A drag may run up or left: from (50,40) to (20,10) the press point is the lower right
    // corner, so the corners are sorted before they become a selection.
    const PixelRect rect = SortCorners(pressPoint, lastPoint);
    document.Select(rect);
    host.SetRectText(SelectionStatusText(rect));
}

// Placements -------------------------------------------------------------------------

bool ToolGesture::Placing() const {
    // Both are needed, since tracking is also set during ordinary drags.
    return tracking && IsPlacement(windowTool);
}

QSize ToolGesture::PieceSize() const {
    // The text size is read from the document each time, the pasted size from the copy kept here.
    // Changing either while a frame is showing would make the erase miss it.
    return windowTool == ToolKind::PlaceText ? document.TextPiece().size() : pasteSize;
}

void ToolGesture::DrawPieceFrame(QPoint center) {
    // The placement's own tool, whatever the current tool says meanwhile.
    document.DrawPreview(windowTool, PieceFrame(center, PieceSize()), penSize);
}

void ToolGesture::PlacementMove(QPoint at) {
    if (!Placing()) return;
    DrawPieceFrame(lastPoint);
    DrawPieceFrame(at);
    const QSize size = PieceSize();
    // The pasted piece is the document's selection and has to follow the frame; for the text piece
    // only the frame moves.
    if (windowTool == ToolKind::PlacePaste) document.MoveSelection(PieceFrame(at, size));
    host.SetRectText(PieceStatusText(at, size));
    lastPoint = at; // the caller sets it as well; the press relies on it here
}

void ToolGesture::PlacementDrop(QPoint at) {
    if (!Placing()) return;
    DrawPieceFrame(lastPoint);
    host.SetRectText(PieceStatusText(at, PieceSize()));
    {
        const Busy busy(host);
        if (windowTool == ToolKind::PlaceText) {
            // The piece lands where the last move left the frame; the release point only reaches
            // the status text. Last moved to (40,30) and released at (42,30), it drops at (40,30).
            document.DropTextPiece(lastPoint);
        } else {
            pasteSize = document.SelectionPiece().size();
            document.DropPastedPiece(lastPoint);
        }
    }
    host.SetToolCursor(crDefault);
    FinishPlacement();
}

void ToolGesture::FinishPlacement() {
    // A tool chosen while the piece floated is kept. In both cases windowTool then takes the
    // current tool, which ends Placing().
    if (IsPlacement(host.CurrentTool())) {
        host.SetCurrentTool(ToolKind::None);
        host.ShowArrowDown();
        host.SetToolCursor(crDefault);
    }
    windowTool = host.CurrentTool();
}

void ToolGesture::BeginPlacement(ToolKind tool) {
    // A placement already under way ends first, without its drop.
    CancelPlacement();
    document.DropSelection();
    pressPoint = lastPoint = host.PlacementStart();
    host.SetToolCursor(crMove);
    host.SetCurrentTool(tool);
    windowTool = tool;
    // The piece shows at the frame from the start, not at the old selection.
    if (tool == ToolKind::PlacePaste) document.MoveSelection(PieceFrame(lastPoint, PieceSize()));
    DrawPieceFrame(lastPoint);
    // No button is held during a placement, so tracking starts here rather than in Press. It is
    // set before the pointer jumps, so that a Move caused by the jump finds a frame to erase.
    tracking = true;
    host.MovePointerToPlacementStart();
}

bool ToolGesture::CancelPlacement() {
    if (!Placing()) return false;
    // Must come before FinishPlacement, which overwrites windowTool and with it the tool and size
    // the frame was drawn with.
    DrawPieceFrame(lastPoint);
    tracking = false;
    FinishPlacement();
    return true;
}

void ToolGesture::End() {
    if (CancelPlacement() || !tracking) return;
    // A drag whose button is still held: its rubber band goes, its release
    // then finds nothing to do.
    const ToolKind tool = host.CurrentTool();
    if (tool == ToolKind::Selection || IsFigureTool(tool)) DrawPreview(Drag());
    tracking = false;
    host.ResetScreenCursor();
}

void ToolGesture::StartPastePlacement(const QImage& piece) {
    if (!document.HasImage()) return;
    // Runs before pasteSize changes: a floating 40 x 30 piece needs its frame erased at 40 x 30,
    // not at the new piece's size.
    End();
    document.SetSelectionPiece(piece);
    pasteSize = piece.size();
    BeginPlacement(ToolKind::PlacePaste);
}

void ToolGesture::StartTextPlacement(const QImage& piece) {
    if (!document.HasImage()) return;
    // A piece already floating goes first, with its own size.
    End();
    // A null piece means the document's present text piece is used again. If there is none, no
    // placement starts, although the gesture before it has already ended.
    if (!piece.isNull()) document.SetTextPiece(piece);
    if (document.TextPiece().isNull()) return;
    BeginPlacement(ToolKind::PlaceText);
}
