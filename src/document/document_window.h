// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The document window: one ImageDocument in an MDI child window. The window
// is the shell around the model: the zoom and the scrolling, the mapping of
// mouse positions to image pixels, activation, the dialogs and the close
// question, and the commands the command table runs on it. The pixels, the
// undo history and the selection belong to the document; the mouse
// gestures to its ToolGesture; the menus and the button bar to the host's
// command surface, which shows them for the active window.

#include "document/document_host.h"
#include "document/model/image_document.h"
#include "document/model/picture_view.h"
#include "document/model/tool_gesture.h"
#include "edit/clipboard_image.h"
#include "edit/transforms.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <memory>
#include <optional>

class QMdiArea;
class QPainter;
class QScrollBar;
class QTimer;
class ScrollBox;
class WaitCursor;

class DocumentWindow : public QMdiSubWindow, private GestureHost {
    Q_OBJECT
public:
    // Creates the window inside `area` (as its newest child) with `host` as
    // owner of the shared state; shown active unless `activate` is false.
    DocumentWindow(QMdiArea* area, DocumentHost* host, bool activate = true);
    ~DocumentWindow() override;

    ImageDocument& Document() { return document; }
    const ImageDocument& Document() const { return document; }
    ToolGesture& Gesture() { return gesture; }
    const ToolGesture& Gesture() const { return gesture; }
    DocumentHost* Host() const { return host; }

    // The picture and the mouse: the scroll box and the paint box in it.
    ScrollBox* ScrollView() const { return scrollView; }
    QWidget* PaintBox() const { return paintBox; }

    // --- Opening ---

    // Loads `fileName`; on failure reports the message, closes the window
    // and returns false.
    bool OpenImageFile(const QString& fileName);
    // Loads `fileName` without a word: 0, or the number of the file message
    // that says why it failed (the window then shows nothing).
    int LoadImageFile(const QString& fileName);
    // Paste As New Image, on a fresh window: shows `piece` (a picture read
    // from the clipboard, or nothing) as the new document "NONAME".
    void LoadFromClipboard(const ClipboardPiece& piece);
    // On a fresh window: the document as its crash recovery record kept it
    // (picture, name, car state, undo and redo steps; modified), shown at
    // the record's zoom. The window's place is the caller's. False, and an
    // empty window, when the record holds no picture.
    bool RestoreRecovered(const RecoveryRecord& record);

    // --- Showing ---

    // Composes the picture and repaints what changed on the screen.
    void Repaint();
    // Paints the part `exposed` of the paint box (its paint handler).
    void PaintExposed(QPainter& painter, const QRegion& exposed);
    void UpdateSizePanel();
    // 0 shows the picture 1:1; 2, 4, 6 or 8 that many times as large.
    int16_t ZoomFactor() const { return int16_t(zoomFactor); }
    bool CanZoomIn() const { return zoomFactor < 8; }
    bool CanZoomOut() const { return zoomFactor > 0; }

    // The main window made this window its active one, or another one.
    void SetActive(bool active);
    bool IsActive() const { return active; }

    // The close question: may ask to save; true when the window may close.
    bool MayClose();

    // --- The mouse ---

    // The handlers of the paint box, the scroll box and the window, and the
    // main window's forwarding; positions are those of `sender`, not
    // translated.
    void MousePressed(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseMoved(QObject* sender, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseReleased(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // The wheel over the picture or beside it, at `pos` in paint box
    // coordinates: it scrolls (sideways with Shift), and with Ctrl every full
    // notch zooms in or out as the zoom buttons do, around the pointer.
    void WheelTurned(Qt::KeyboardModifiers modifiers, QPoint angleDelta, QPoint pixelDelta, QPointF pos);
    // A move over the button bar clears the position panel.
    void MouseOverButtonBar();

    // Window coordinates to image pixels: divided by the zoom factor,
    // truncating toward zero.
    QPoint MapToImage(QPoint pos) const;

    // --- Tools ---

    // The Arrow and Selection tool buttons: no selection, Cut, Copy and Into
    // Selection may not act, repainted.
    void WithdrawSelection();
    // The text tool's Paste Into Image: the text piece floats over the
    // picture until the next release drops it.
    void StartTextPlacement(const QImage& piece = QImage());
    bool Placing() const { return gesture.Placing(); }
    bool CancelPlacement();
    // Cursor of the scroll box (a registered cursor number, crDefault the arrow).
    void SetToolCursor(CursorNumber cursor) override;

    // The clipboard's picture, mapped to game indices; refused pictures come
    // with their message.
    static ClipboardPiece ClipboardPicture();
    // Whether the clipboard offers a picture to paste.
    static bool ClipboardHoldsBitmap();
    // The clipboard's content changed while this window is the active one:
    // the Paste items follow it.
    void ClipboardChanged();

    // --- The commands the command table runs on it ---

    // Around every command: a drag in progress ends without committing
    // (`endGesture`), the hourglass shows (`busy`), and the picture is
    // repainted once at the end.
    class CommandScope {
    public:
        CommandScope(DocumentWindow& window, bool endGesture, bool busy);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        QPointer<DocumentWindow> window;
        std::unique_ptr<WaitCursor> hourglass;
    };

    void Save();
    void SaveAs();
    // Writes the image to its file; false (after the message) when it failed
    // or the user kept another program's change of the file.
    bool WriteFile();
    // File > Export PNG...: the picture as an 8-bit PNG in the game palette.
    void ExportPng();
    // "&Close": frees the window once the current event is handled, without
    // asking.
    void CloseWithoutAsking();

    void Undo();
    void Redo();
    void Clear();
    void Cut();
    void Copy();
    // Paste As New Selection: the clipboard's picture floats over the
    // picture until the next release drops it.
    void PasteAsNewSelection();
    void PasteIntoSelection();

    // --- The blended piece: a true-colour picture placed on this one ---

    // Paste Blended: the clipboard's picture, in its own colours with its
    // alpha, floats over the picture until a click drops it blended into it
    // (BlendedPieceFloats). A refused picture is reported.
    void PasteBlended();
    // Edit > Paste Picture From File...: the picture of the file chosen in
    // the dialog floats the same way; the dialog's choice of colours lasts.
    void PastePictureFromFile();
    // A picture file dropped onto the picture at `pos` (paint box pixels)
    // floats there; a file the picture reader refuses is reported.
    void PlacePictureFile(const QString& fileName, QPoint pos);
    // `picture` floats, centred on `center` (image pixels) or on the middle
    // of the window, its colours mapped as imports map them.
    void StartBlendedPlacement(const QImage& picture, std::optional<QPoint> center = std::nullopt);
    bool BlendedPieceFloats() const { return gesture.BlendedFloats(); }
    // The arrow keys while it floats.
    void MoveBlendedPiece(QPoint delta);
    // "Piece Size...": its width and height in the dialog.
    void ChoosePieceSize();
    // Escape: it goes, the picture stays as it was.
    void CancelBlendedPiece();
    void SelectAll();
    void EmptyClipboard();
    void ApplyTransform(Transform transform);
    // Image > Replace Colour: the foreground colour by the background colour
    // in the selection, or in the whole picture without one.
    void ReplaceColour();
    // Image > Car Image...: the user says whether the picture is a car image
    // and in which orientation; one undo step.
    void ChooseCarImage();

    void ZoomIn();
    void ZoomOut();
    // 0, 2, 4, 6 or 8 (100 % to 500 %).
    void ZoomTo(int factor);
    // The pen size up or down within 1..10.
    void PenSizeUp();
    void PenSizeDown();

signals:
    // What the commands may do changed (undo steps, the car state, the
    // selection's moments, the zoom).
    void commandStateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // GestureHost
    ToolKind CurrentTool() const override;
    void SetCurrentTool(ToolKind tool) override;
    void ShowArrowDown() override;
    void SetScreenCursor(CursorNumber cursor) override;
    void ResetScreenCursor() override;
    void SetBusy(bool busy) override;
    void SetRectText(const QString& text) override;
    void ColorPicked(PickedColor which, uint8_t index) override;
    void SelectionFinished() override;
    QPoint PlacementStart() override;
    void MovePointerToPlacementStart() override;
    void StartTicks(int milliseconds) override;
    void StopTicks() override;
    void SetHandleCursor(ResizeHandle handle) override;
    int HandleReach() const override;
    void PlacementChanged() override;

    // Repaints wait for the end of the handler that changed the picture, so
    // that one mouse event or command composes the picture once.
    class RepaintScope {
    public:
        explicit RepaintScope(DocumentWindow& window);
        ~RepaintScope();
        RepaintScope(const RepaintScope&) = delete;
        RepaintScope& operator=(const RepaintScope&) = delete;

    private:
        DocumentWindow& window;
    };
    // The picture changed within `area` (image pixels; null: anywhere).
    void RequestRepaint(const QRect& area = QRect());

    void ConnectDocument();
    void SetClientSize(int width, int height);
    // The paint box takes the picture's size at the zoom, and the window
    // its client size (unless maximized).
    void FitToPicture();
    void ApplyZoom();
    // One zoom step in (+1) or out (-1), as the buttons, keeping the image
    // point at `pos` (paint box coordinates) under the pointer as far as the
    // views can scroll.
    void ZoomAround(int step, QPointF pos);
    // Moves the picture `delta` pixels up and left on the screen (down and
    // right when negative): first the window's own view, then the frame's.
    void ScrollViewsBy(QPoint delta);
    // Scrolls the two bars by `delta` as far as they go; what they could not take.
    static QPoint ScrollBarsBy(QScrollBar* horizontal, QScrollBar* vertical, QPoint delta);
    // Moves the window `delta` pixels up and left in the frame (down and
    // right when negative), never up or left past the frame's top-left corner.
    void MoveWindowBy(QPoint delta);
    void ShowPosition(QObject* sender, QPoint at);
    // Before a command: the gesture in progress ends without committing.
    void EndGesture();
    // Puts `piece` on the clipboard.
    void OfferPiece(const QImage& piece);
    // Shows the refusal of a clipboard picture.
    void ReportRefused(const ClipboardPiece& piece);
    // The picture for the screen, with the piece that floats over it.
    const QImage& ComposedPicture();
    // The reserved pixels to mark on the screen: a car's mask while the
    // option is on.
    ReservedOverlay Overlay() const;

    DocumentHost* host;
    ImageDocument document;
    ToolGesture gesture;
    PictureView view;
    ScrollBox* scrollView = nullptr;
    QWidget* paintBox = nullptr;
    QWidget* client = nullptr;  // the window's client area
    QTimer* ticks = nullptr;    // the gesture's clock while a ticking tool's button is held
    QString saveDialogFileName; // the save dialog remembers its last name
    QString exportDialogFileName;
    QString pasteDialogFileName;
    bool pieceKeepsProportions = true; // the Piece Size dialog's choice
    int zoomFactor = 0;
    int wheelZoomAngle = 0;       // Ctrl+wheel turned short of a full notch
    QPointF wheelScrollRest;      // wheel scrolling short of a whole pixel
    bool active = false;          // the main window's active document
    bool screenCursorSet = false; // our entry on the application's override cursor stack
    std::unique_ptr<WaitCursor> busy;
    int repaintDepth = 0;
    bool repaintPending = false;
    // What changed since the last repaint, in image pixels.
    QRect dirtyArea;
    bool dirtyAll = false;
};
