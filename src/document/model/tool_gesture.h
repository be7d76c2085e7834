// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Turns the presses, moves and releases of the mouse on a document (already
// in image pixels) into the steps of the current tool, for every tool the
// same way: the tool registry's unit of the current tool does the tool's own
// work; the gesture keeps the state of the drag (its points, whether the
// button is held, the pen size, the draw colour) and the placing of floating
// pieces (the text piece, the pasted piece and the blended true-colour piece)
// until the release drops them.
// The pixels belong to the document, and everything outside the picture (the
// current tool, cursors, status texts, the colour wells, the clock of the
// ticks) to the host.

#include "document/model/image_document.h"
#include "edit/resize_handles.h"
#include "image/pixel_rect.h"
#include "tools/tool_kind.h"

#include <optional>
#include <random>

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <Qt>
#include <cstdint>

// Which of the three colours a colour pick changed.
enum class PickedColor { Fore, Back, Transparent };

// What a gesture needs from the window it runs in.
class GestureHost {
public:
    virtual ~GestureHost() = default;

    // The program's current tool (the tool buttons set it; placements set
    // it while they run and clear it at their end).
    virtual ToolKind CurrentTool() const = 0;
    virtual void SetCurrentTool(ToolKind tool) = 0;
    // A placement has ended: the Arrow button shows pressed.
    virtual void ShowArrowDown() = 0;
    // The document's own cursor (the scroll box's).
    virtual void SetToolCursor(CursorNumber cursor) = 0;
    // The screen cursor, over every control, until it is reset.
    virtual void SetScreenCursor(CursorNumber cursor) = 0;
    virtual void ResetScreenCursor() = 0;
    // The hourglass while a commit runs.
    virtual void SetBusy(bool busy) = 0;
    // The rectangle panel of the status bar.
    virtual void SetRectText(const QString& text) = 0;
    // A colour pick set `which` to `index` in the document.
    virtual void ColorPicked(PickedColor which, uint8_t index) = 0;
    // A selection was finished with the mouse.
    virtual void SelectionFinished() = 0;
    // The image point under the middle of the window, where a placement
    // starts, and the pointer moved there.
    virtual QPoint PlacementStart() = 0;
    virtual void MovePointerToPlacementStart() = 0;
    // The gesture's Tick every `milliseconds` from now on, until StopTicks.
    virtual void StartTicks(int milliseconds) { (void)milliseconds; }
    virtual void StopTicks() {}
    // The cursor over a handle of the blended piece's frame (None: the
    // placement's own cursor).
    virtual void SetHandleCursor(ResizeHandle handle) { (void)handle; }
    // How far from a handle, in image pixels, the pointer still takes it.
    virtual int HandleReach() const { return 1; }
    // A placement began or ended: what the commands may do changed.
    virtual void PlacementChanged() {}
};

class ToolGesture {
public:
    ToolGesture(ImageDocument& document, GestureHost& host);

    // The mouse, in image pixels (not clipped to the picture); a move comes
    // with the keys held.
    void Press(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Release(QPoint at);
    // The host's clock while the button is held with a tool that ticks.
    void Tick();

    // Paste As New Selection: `piece` floats over the picture until the next
    // release drops it.
    void StartPastePlacement(const QImage& piece);
    // The text piece (`piece` when given) floats until the next release.
    void StartTextPlacement(const QImage& piece = QImage());
    // Paste Blended: `piece` (true colour with alpha, as it came; one larger
    // than the picture starts shrunk to fit within it) floats centred on
    // `center`, or on the middle of the window with the pointer moved there,
    // until the next click drops it blended into the picture.
    // Meanwhile it moves with the mouse by the mouse's movement; with Shift
    // held the pointer moves alone, and a press with Shift on a handle of its
    // frame resizes it (corners keep its proportions, edges stretch it).
    void StartBlendedPlacement(const QImage& piece, std::optional<QPoint> center = std::nullopt);
    // The blended piece floats.
    bool BlendedFloats() const;
    // Where it floats: its top-left pixel and its size.
    QRect BlendedFrame() const { return blendedFrame; }
    // The arrow keys: the piece moves by `delta` pixels.
    void MoveBlendedPiece(QPoint delta);
    // "Piece Size...": the piece at `size` about its middle, resized from the
    // picture it was made from; false when that size cannot be made.
    bool ResizeBlendedPiece(QSize size, bool smooth);
    // The pointer went away without moving the piece (a dialog was up), or
    // the view moved under it (a zoom, a scroll): its next press or move
    // takes the piece (or the handle being dragged) on from where it is.
    void AnchorAtNextPointer();
    // How the handles and the dialog resize: smoothly or by nearest pixels.
    bool SmoothResize() const { return smoothResize; }
    // The handle being dragged (None: none).
    ResizeHandle ResizingHandle() const { return resizing; }
    // A piece floats over the picture.
    bool Placing() const;
    // Ends a placement without its drop: the frame goes, no undo step, the
    // current tool is 0 again if it was the placement's. False when no piece
    // floats.
    bool CancelPlacement();
    // Before a command: a drag in progress (its rubber band) or a placement
    // ends without committing anything.
    void End();

    // The window's copy of the current tool, taken at activation.
    void TakeCurrentTool() { windowTool = host.CurrentTool(); }

    int16_t PenSize() const { return int16_t(penSize); }
    // 1..10.
    void SetPenSize(int size);

    QPoint PressPoint() const { return pressPoint; }
    QPoint LastPoint() const { return lastPoint; }
    bool Tracking() const { return tracking; }
    ToolKind WindowTool() const { return windowTool; }
    uint32_t DrawColor() const { return drawColor; }
    void SetDrawColor(uint8_t color) { drawColor = color; }
    // The size of the pasted piece being placed.
    QSize PasteSize() const { return pasteSize; }
    // The next press of a tool that draws at random (the spray) starts from
    // `seed`: the same seed gives the same pixels.
    void SetRandomSeed(uint32_t seed) { nextSeed = seed; }

    // --- What the tools work with ---
    ImageDocument& Document() { return document; }
    GestureHost& Host() { return host; }
    // The press point and the last point as a rectangle.
    PixelRect Drag() const { return {pressPoint.x(), pressPoint.y(), lastPoint.x(), lastPoint.y()}; }
    // The finished drag's rectangle, its corners sorted: afterwards the press
    // point is its top left and the last point its bottom right.
    PixelRect SortDrag();
    // The current tool's rubber band over `rect`, inverted: drawn twice it is gone.
    void DrawPreview(const PixelRect& rect);
    // The floating piece follows the mouse to `at`, or is dropped there.
    void PlacementMove(QPoint at);
    void PlacementDrop(QPoint at);
    // The blended piece's press and release: a resize by a handle, or the drop.
    void BlendedPress(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void BlendedRelease(QPoint at);
    // The keys held at the last press or move.
    Qt::KeyboardModifiers Modifiers() const { return modifiers; }
    // The random numbers of this press.
    std::mt19937& Random() { return random; }

    // The hourglass for one commit; the screen cursor is reset after it.
    class Busy {
    public:
        explicit Busy(GestureHost& host) : host(host) { host.SetBusy(true); }
        ~Busy() {
            host.SetBusy(false);
            host.ResetScreenCursor();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        GestureHost& host;
    };

private:
    void BeginPlacement(ToolKind tool, std::optional<QPoint> center = std::nullopt);
    void BlendedMove(QPoint at);
    // The blended piece shows at `frame` (its size is the piece's).
    void ShowBlendedFrame(const QRect& frame);
    // The drag ends: no more ticks.
    void StopTracking();
    QSize PieceSize() const;
    void DrawPieceFrame(QPoint center); // inverts: drawn twice it is gone
    void FinishPlacement();

    ImageDocument& document;
    GestureHost& host;
    QPoint pressPoint;
    QPoint lastPoint;
    bool tracking = false;
    uint8_t drawColor = 0;
    ToolKind windowTool = ToolKind::None;
    int penSize = 1;
    QSize pasteSize;
    bool ticking = false;
    Qt::KeyboardModifiers modifiers;
    // A release that ends a resize leaves the blended piece floating.
    bool keepsTracking = false;
    QRect blendedFrame;
    ResizeHandle resizing = ResizeHandle::None;
    QRect resizeStart; // the frame as the handle was taken
    QPoint resizeGrab; // where it was taken
    bool smoothResize = true;
    // The next pointer event centres the piece on itself (the pointer may
    // not have come where a placement starts), or only takes it on from there.
    bool centreAtNextPointer = false;
    bool anchorAtNextPointer = false;
    ResizeHandle handleShown = ResizeHandle::None;
    std::mt19937 random;
    std::optional<uint32_t> nextSeed;
};
