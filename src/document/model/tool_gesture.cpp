#include "document/model/tool_gesture.h"

#include "document/model/tools/tool_registry.h"
#include "edit/paste_ops.h"

#include <QRandomGenerator>
#include <algorithm>

ToolGesture::ToolGesture(ImageDocument& document, GestureHost& host) : document(document), host(host) {}

void ToolGesture::SetPenSize(int size) {
    penSize = std::clamp(size, 1, 10);
}

void ToolGesture::DrawPreview(const PixelRect& rect) {
    document.DrawPreview(ToolFor(host.CurrentTool()).Info().Shape, rect, penSize);
}

PixelRect ToolGesture::SortDrag() {
    return SortCorners(pressPoint, lastPoint);
}

void ToolGesture::Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button == Qt::LeftButton)
        drawColor = document.ForeIndex();
    else if (button == Qt::RightButton)
        drawColor = document.BackIndex();
    // A floating piece's frame moves to the press point too, so that the
    // drop finds it where it is drawn.
    if (document.HasImage()) PlacementMove(at);
    pressPoint = lastPoint = at;
    const Tool& tool = ToolFor(host.CurrentTool());
    if (tool.Kind() != ToolKind::None && tool.Tracks(button)) tracking = true;
    if (!document.HasImage()) return;
    random.seed(nextSeed ? *std::exchange(nextSeed, std::nullopt) : QRandomGenerator::global()->generate());
    tool.Press(*this, at, button, modifiers);
    if (tracking && tool.Info().TickMilliseconds > 0) {
        ticking = true;
        host.StartTicks(tool.Info().TickMilliseconds);
    }
}

void ToolGesture::Move(QPoint at) {
    if (!tracking) return;
    if (document.HasImage()) ToolFor(host.CurrentTool()).Move(*this, at);
    lastPoint = at;
}

void ToolGesture::Release(QPoint at) {
    if (!tracking) return;
    if (document.HasImage()) ToolFor(host.CurrentTool()).Release(*this, at);
    StopTracking();
}

void ToolGesture::Tick() {
    if (!tracking || !document.HasImage()) return;
    ToolFor(host.CurrentTool()).Tick(*this);
}

void ToolGesture::StopTracking() {
    tracking = false;
    if (ticking) {
        ticking = false;
        host.StopTicks();
    }
}

// Placements -------------------------------------------------------------------------

bool ToolGesture::Placing() const {
    return tracking && ToolFor(windowTool).Info().Placement;
}

QSize ToolGesture::PieceSize() const {
    return windowTool == ToolKind::PlaceText ? document.TextPiece().size() : pasteSize;
}

void ToolGesture::DrawPieceFrame(QPoint center) {
    // The placement's own tool, whatever the current tool says meanwhile.
    document.DrawPreview(ToolFor(windowTool).Info().Shape, PieceFrame(center, PieceSize()), penSize);
}

void ToolGesture::PlacementMove(QPoint at) {
    if (!Placing()) return;
    DrawPieceFrame(lastPoint);
    DrawPieceFrame(at);
    const QSize size = PieceSize();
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
    if (ToolFor(host.CurrentTool()).Info().Placement) {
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
    tracking = true;
    host.MovePointerToPlacementStart();
}

bool ToolGesture::CancelPlacement() {
    if (!Placing()) return false;
    DrawPieceFrame(lastPoint);
    StopTracking();
    FinishPlacement();
    return true;
}

void ToolGesture::End() {
    if (CancelPlacement() || !tracking) return;
    // A drag whose button is still held: what it shows goes, its release
    // then finds nothing to do.
    ToolFor(host.CurrentTool()).Abandon(*this);
    StopTracking();
    host.ResetScreenCursor();
}

void ToolGesture::StartPastePlacement(const QImage& piece) {
    if (!document.HasImage()) return;
    End();
    document.SetSelectionPiece(piece);
    pasteSize = piece.size();
    BeginPlacement(ToolKind::PlacePaste);
}

void ToolGesture::StartTextPlacement(const QImage& piece) {
    if (!document.HasImage()) return;
    // A piece already floating goes first, with its own size.
    End();
    if (!piece.isNull()) document.SetTextPiece(piece);
    if (document.TextPiece().isNull()) return;
    BeginPlacement(ToolKind::PlaceText);
}
