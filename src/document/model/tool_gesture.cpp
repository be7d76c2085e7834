// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tool_gesture.h"

#include "document/model/tools/tool_registry.h"
#include "edit/paste_ops.h"
#include "edit/picture_import.h"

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
    this->modifiers = modifiers;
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

void ToolGesture::Move(QPoint at, Qt::KeyboardModifiers modifiers) {
    this->modifiers = modifiers;
    if (!tracking) return;
    if (document.HasImage()) ToolFor(host.CurrentTool()).Move(*this, at);
    lastPoint = at;
}

void ToolGesture::Release(QPoint at) {
    if (!tracking) return;
    if (document.HasImage()) ToolFor(host.CurrentTool()).Release(*this, at);
    if (std::exchange(keepsTracking, false)) return;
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
    switch (windowTool) {
    case ToolKind::PlaceText:
        return document.TextPiece().size();
    case ToolKind::PlaceBlended:
        return document.BlendedPieceSize();
    default:
        return pasteSize;
    }
}

void ToolGesture::DrawPieceFrame(QPoint center) {
    // The placement's own tool, whatever the current tool says meanwhile.
    document.DrawPreview(ToolFor(windowTool).Info().Shape, PieceFrame(center, PieceSize()), penSize);
}

void ToolGesture::PlacementMove(QPoint at) {
    if (!Placing()) return;
    if (windowTool == ToolKind::PlaceBlended) {
        BlendedMove(at);
        return;
    }
    DrawPieceFrame(lastPoint);
    DrawPieceFrame(at);
    const QSize size = PieceSize();
    if (windowTool == ToolKind::PlacePaste) document.MoveSelection(PieceFrame(at, size));
    host.SetRectText(PieceStatusText(at, size));
    lastPoint = at; // the caller sets it as well; the press relies on it here
}

void ToolGesture::PlacementDrop(QPoint at) {
    if (!Placing()) return;
    if (windowTool == ToolKind::PlaceBlended) {
        // Dropped wholly beside the picture: let go as Escape does.
        if (!blendedFrame.intersects(QRect(QPoint(0, 0), document.Size()))) {
            CancelPlacement();
            return;
        }
        host.SetRectText(SelectionStatusText(PixelRect::FromQRect(blendedFrame)));
        {
            const Busy busy(host);
            document.DropBlendedPiece(blendedFrame.topLeft());
        }
        host.SetToolCursor(crDefault);
        FinishPlacement();
        return;
    }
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
    // Over before anyone hears of it, also when a release ends it.
    StopTracking();
    if (windowTool == ToolKind::PlaceBlended) {
        resizing = handleShown = ResizeHandle::None;
        document.SetBlendedPiece(QImage());
    }
    if (ToolFor(host.CurrentTool()).Info().Placement) {
        host.SetCurrentTool(ToolKind::None);
        host.ShowArrowDown();
        host.SetToolCursor(crDefault);
    }
    windowTool = host.CurrentTool();
    host.PlacementChanged();
}

void ToolGesture::BeginPlacement(ToolKind tool, std::optional<QPoint> center) {
    // A placement already under way ends first, without its drop.
    CancelPlacement();
    document.DropSelection();
    pressPoint = lastPoint = center ? *center : host.PlacementStart();
    host.SetToolCursor(crMove);
    host.SetCurrentTool(tool);
    windowTool = tool;
    // The piece shows at the frame from the start, not at the old selection.
    if (tool == ToolKind::PlacePaste) document.MoveSelection(PieceFrame(lastPoint, PieceSize()));
    if (tool == ToolKind::PlaceBlended) {
        resizing = handleShown = ResizeHandle::None;
        centreAtNextPointer = true;
        anchorAtNextPointer = false;
        ShowBlendedFrame(QRect(PieceTopLeft(lastPoint, PieceSize()), PieceSize()));
    }
    DrawPieceFrame(lastPoint);
    tracking = true;
    if (!center) host.MovePointerToPlacementStart();
    host.PlacementChanged();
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

// The blended piece ------------------------------------------------------------------

namespace {

bool IsCorner(ResizeHandle h) {
    return h == ResizeHandle::TopLeft || h == ResizeHandle::TopRight || h == ResizeHandle::BottomRight ||
           h == ResizeHandle::BottomLeft;
}

// a / 2 rounded toward minus infinity.
int HalfDown(int a) {
    return a >= 0 ? a / 2 : -((1 - a) / 2);
}

} // namespace

void ToolGesture::StartBlendedPlacement(const QImage& piece, std::optional<QPoint> center) {
    if (!document.HasImage() || piece.isNull()) return;
    End();
    document.SetBlendedPiece(piece);
    // A logo larger than the picture starts within it; the dialog and the
    // handles still reach every size from the picture as it came.
    const QSize fit = FitWithin(piece.size(), document.Size());
    if (fit != piece.size()) document.ResizeBlendedPiece(fit, true);
    smoothResize = true;
    BeginPlacement(ToolKind::PlaceBlended, center);
}

bool ToolGesture::BlendedFloats() const {
    return Placing() && windowTool == ToolKind::PlaceBlended;
}

void ToolGesture::ShowBlendedFrame(const QRect& frame) {
    blendedFrame = frame;
    const PixelRect rect = PixelRect::FromQRect(frame);
    document.MoveSelection(rect);
    host.SetRectText(SelectionStatusText(rect));
}

void ToolGesture::BlendedMove(QPoint at) {
    ResizeHandle under = ResizeHandle::None;
    if (resizing != ResizeHandle::None) {
        // The view moved under the pointer: the drag goes on from here.
        if (std::exchange(anchorAtNextPointer, false)) {
            resizeStart = blendedFrame;
            resizeGrab = at;
        }
        QRect frame = ResizedFrame(resizeStart, resizing, resizeGrab, at, IsCorner(resizing),
                                   document.BlendedOriginal().size());
        if (frame.size() != blendedFrame.size() && !document.ResizeBlendedPiece(frame.size(), smoothResize))
            frame = blendedFrame;
        ShowBlendedFrame(frame);
        under = resizing;
    } else if (modifiers & Qt::ShiftModifier) {
        // The pointer moves alone, to a handle perhaps; the piece goes on from
        // where it is.
        under = HandleAt(blendedFrame, at, host.HandleReach());
        centreAtNextPointer = anchorAtNextPointer = false;
    } else if (std::exchange(centreAtNextPointer, false)) {
        // As a pasted piece follows the mouse: centred on the pointer, also
        // where the window system did not let the pointer move to the start.
        const QSize size = blendedFrame.size();
        ShowBlendedFrame(QRect(PieceTopLeft(at, size), size));
        anchorAtNextPointer = false;
    } else if (!std::exchange(anchorAtNextPointer, false)) {
        ShowBlendedFrame(blendedFrame.translated(at - lastPoint));
    }
    if (under != handleShown) {
        handleShown = under;
        host.SetHandleCursor(under);
    }
    lastPoint = at;
}

void ToolGesture::BlendedPress(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers held) {
    if (button != Qt::LeftButton || !(held & Qt::ShiftModifier)) return;
    const ResizeHandle h = HandleAt(blendedFrame, at, host.HandleReach());
    if (h == ResizeHandle::None) return;
    resizing = h;
    resizeStart = blendedFrame;
    resizeGrab = at;
    if (h != handleShown) {
        handleShown = h;
        host.SetHandleCursor(h);
    }
}

void ToolGesture::BlendedRelease(QPoint at) {
    if (resizing == ResizeHandle::None) {
        PlacementDrop(at);
        return;
    }
    // The end of a resize: the piece floats on.
    resizing = ResizeHandle::None;
    keepsTracking = true;
    const ResizeHandle under =
        modifiers & Qt::ShiftModifier ? HandleAt(blendedFrame, at, host.HandleReach()) : ResizeHandle::None;
    if (under != handleShown) {
        handleShown = under;
        host.SetHandleCursor(under);
    }
}

void ToolGesture::MoveBlendedPiece(QPoint delta) {
    if (!BlendedFloats()) return;
    // Placed by the keys: the pointer takes it on from here.
    if (std::exchange(centreAtNextPointer, false)) anchorAtNextPointer = true;
    ShowBlendedFrame(blendedFrame.translated(delta));
}

void ToolGesture::AnchorAtNextPointer() {
    if (BlendedFloats() && !centreAtNextPointer) anchorAtNextPointer = true;
}

bool ToolGesture::ResizeBlendedPiece(QSize size, bool smooth) {
    if (!BlendedFloats() || !document.ResizeBlendedPiece(size, smooth)) return false;
    smoothResize = smooth;
    // About its middle.
    const QPoint topLeft = blendedFrame.topLeft() + QPoint(HalfDown(blendedFrame.width() - size.width()),
                                                           HalfDown(blendedFrame.height() - size.height()));
    ShowBlendedFrame(QRect(topLeft, size));
    return true;
}
