#pragma once

// The document window: one ImageDocument in an MDI child window. The window
// is the shell around the model: its menus and button bar, the zoom and the
// scrolling, the mapping of mouse positions to image pixels, activation and
// the docking of its button bar in the main window, the dialogs and the
// close query. The pixels, the undo history and the selection belong to the
// document; the mouse gestures to its ToolGesture.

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

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPainter;
class QScrollBar;
class QWheelEvent;
class QToolButton;
class ScrollBox;
class WaitCursor;

class DocumentWindow : public QMdiSubWindow, private GestureHost {
    Q_OBJECT
public:
    // Creates the window inside `area` (as its newest child) with `host` as
    // owner of the shared state and of the toolbar host panel.
    DocumentWindow(QMdiArea* area, DocumentHost* host);
    ~DocumentWindow() override;

    ImageDocument& Document() { return document; }
    const ImageDocument& Document() const { return document; }
    ToolGesture& Gesture() { return gesture; }
    const ToolGesture& Gesture() const { return gesture; }
    DocumentHost* Host() const { return host; }

    // Loads `fileName`; on failure reports the message, closes the window
    // and returns false.
    bool OpenImageFile(const QString& fileName);
    // Loads `fileName` without a word: 0, or the number of the file message
    // that says why it failed (the window then shows nothing).
    int LoadImageFile(const QString& fileName);
    // Paste As New Image, on a fresh window: shows `piece` (a picture read
    // from the clipboard, or nothing) as the new document "NONAME".
    void LoadFromClipboard(const ClipboardPiece& piece);

    // Composes the picture and repaints what changed on the screen.
    void PaintBoxPaint();
    // Paints the part `exposed` of the paint box (its paint handler).
    void PaintBoxPaintExposed(QPainter& painter, const QRegion& exposed);
    void UpdateSizePanel();
    void ApplyZoom();
    // 0 shows the picture 1:1; 2, 4, 6 or 8 that many times as large.
    int16_t ZoomFactor() const { return int16_t(zoomFactor); }

    // Called by the main window when this window becomes active or inactive.
    void ActivationChanged(bool active);

    // The menus to merge into the main menu bar while active, with their group
    // index, in group order ("&File" has group 1 and replaces the main one).
    struct MenuGroup {
        int Group;
        QMenu* Menu;
    };
    QList<MenuGroup> MenuGroups() const;

    // The close query: may ask to save; true when the window may close.
    bool FormCloseQuery();

    // Tool panel actions the main window forwards.
    void UndoButtonClick();
    void ClearButtonClick();
    // Edit > Redo.
    void cmRedoClick();
    // The mouse handlers of the paint box, the scroll box and the window, and
    // the main window's forwarding; coordinates are those of `sender`, not
    // translated.
    void PaintBoxMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBoxMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // The wheel over the picture or beside it, at `pos` in paint box
    // coordinates: it scrolls (sideways with Shift), and with Ctrl every full
    // notch zooms in or out as the zoom buttons do, around the pointer.
    void PaintBoxMouseWheel(Qt::KeyboardModifiers shift, QPoint angleDelta, QPoint pixelDelta, QPointF pos);

    // Window coordinates to image pixels: divided by the zoom factor,
    // truncating toward zero.
    QPoint MapToImage(QPoint pos) const;

    // The Arrow and Selection tool buttons: no selection, Cut, Copy and Into
    // Selection disabled, repainted.
    void DropSelection();
    // Paste As New Selection and the text tool's Paste Into Image: the piece
    // floats over the picture until the next release drops it.
    void StartPastePlacement();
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

    // Saving and closing.
    void CmSaveClick();
    void CmSaveAsClick();
    // Writes the image to its file; false (after the message) when it failed.
    bool WriteImageFile();
    // File > Import Picture... (the main window's) and File > Export PNG...:
    // the picture as an 8-bit PNG in the game palette.
    void CmImportPictureClick();
    void CmExportPngClick();
    // "&Close": frees the window once the current event is handled, without
    // asking.
    void cmCloseClick();

    // Zoom and window commands of the button bar and the Zoom menu.
    void CmZoomInClick();
    void CmZoomOutClick();
    // The Zoom menu's items of the two buttons: nothing while the button is off.
    void cmZoomInItemClick();
    void cmZoomOutItemClick();
    void N100PercentClick();
    void N200PercentClick();
    void N300PercentClick();
    void N400PercentClick();
    void N500PercentClick();
    void CmOpenClick();
    void CmExitClick();
    void CmCascadeClick();
    void CmTileVertClick();
    void CmTileHorzClick();

    // Selection, clipboard and transform commands (menu items and buttons).
    void cmCutClick();
    void cmCopyClick();
    void cmAsImageClick();
    void cmAsNewSelClick();
    void cmIntoSelClick();
    void cmSelAllClick();
    void cmEmptyClick();
    void cmRotateClick();
    void cmFlipClick();
    void cmMirrorClick();
    // Image > Replace Colour: the foreground colour by the background colour
    // in the selection, or in the whole picture without one.
    void cmReplaceColourClick();
    // Image > Car Image...: asks whether the picture is a car image and in
    // which orientation, and makes it so (one undo step).
    void cmCarImageClick();
    // The pen size spin button: the pen size up or down within 1..10, shown
    // in PenDisplay.
    void EditButtonUpClick();
    void EditButtonDownClick();
    // A move over the button bar clears the position panel.
    void ChildMousePaletteMouseMove();

    // Controls (designer names).
    QWidget* ChildMousePalette() const { return ui.ChildMousePalette; }
    QToolButton* SaveButton() const { return ui.SaveButton; }
    QToolButton* btnCut() const { return ui.btnCut; }
    QToolButton* btnCopy() const { return ui.btnCopy; }
    QToolButton* btnPaste() const { return ui.btnPaste; }
    QToolButton* CmZoomIn() const { return ui.CmZoomIn; }
    QToolButton* CmZoomOut() const { return ui.CmZoomOut; }
    QToolButton* CmCascade() const { return ui.CmCascade; }
    QToolButton* CmTileVert() const { return ui.CmTileVert; }
    QToolButton* CmTileHorz() const { return ui.CmTileHorz; }
    QLabel* PenDisplay() const { return ui.PenDisplay; }
    QWidget* EditButton() const { return ui.EditButton; }
    QLabel* CstStatic1() const { return ui.CstStatic1; }
    ScrollBox* ScrollView() const { return ui.ScrollView; }
    QWidget* PaintBox() const { return ui.PaintBox; }
    QMenu* CmFile() const { return ui.CmFile; }
    QAction* CmOpen() const { return ui.CmOpen; }
    QAction* CmSave() const { return ui.CmSave; }
    QAction* CmSaveAs() const { return ui.CmSaveAs; }
    QAction* CmImportPicture() const { return ui.CmImportPicture; }
    QAction* CmExportPng() const { return ui.CmExportPng; }
    QAction* cmClose() const { return ui.cmClose; }
    QAction* CmExit() const { return ui.CmExit; }
    QMenu* cmEdit() const { return ui.cmEdit; }
    QAction* cmUndo() const { return ui.cmUndo; }
    QAction* cmRedo() const { return ui.cmRedo; }
    QAction* cmCut() const { return ui.cmCut; }
    QAction* cmCopy() const { return ui.cmCopy; }
    QMenu* cmPaste() const { return ui.cmPaste; }
    QAction* cmAsImage() const { return ui.cmAsImage; }
    QAction* cmAsNewSel() const { return ui.cmAsNewSel; }
    QAction* cmIntoSel() const { return ui.cmIntoSel; }
    QAction* cmClear() const { return ui.cmClear; }
    QAction* cmSelAll() const { return ui.cmSelAll; }
    QAction* cmEmpty() const { return ui.cmEmpty; }
    QMenu* Image1() const { return ui.Image1; }
    QAction* cmRotate() const { return ui.cmRotate; }
    QAction* cmFlip() const { return ui.cmFlip; }
    QAction* cmMirror() const { return ui.cmMirror; }
    QAction* cmReplaceColour() const { return ui.cmReplaceColour; }
    QAction* cmCarImage() const { return ui.cmCarImage; }
    QMenu* CmZoom() const { return ui.CmZoom; }
    QAction* N100Percent() const { return ui.N100Percent; }
    QAction* N200Percent() const { return ui.N200Percent; }
    QAction* N300Percent() const { return ui.N300Percent; }
    QAction* N400Percent() const { return ui.N400Percent; }
    QAction* N500Percent() const { return ui.N500Percent; }
    QAction* cmZoomInItem() const { return ui.cmZoomInItem; }
    QAction* cmZoomOutItem() const { return ui.cmZoomOutItem; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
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

    struct Controls {
        QWidget* ChildMousePalette = nullptr;
        QToolButton* SaveButton = nullptr;
        QToolButton* btnCut = nullptr;
        QToolButton* btnCopy = nullptr;
        QToolButton* btnPaste = nullptr;
        QToolButton* CmZoomIn = nullptr;
        QToolButton* CmZoomOut = nullptr;
        QToolButton* CmCascade = nullptr;
        QToolButton* CmTileVert = nullptr;
        QToolButton* CmTileHorz = nullptr;
        QLabel* PenDisplay = nullptr;
        QWidget* EditButton = nullptr;
        QLabel* CstStatic1 = nullptr;
        ScrollBox* ScrollView = nullptr;
        QWidget* PaintBox = nullptr;
        QMenu* CmFile = nullptr;
        QAction* CmOpen = nullptr;
        QAction* CmSave = nullptr;
        QAction* CmSaveAs = nullptr;
        QAction* CmImportPicture = nullptr;
        QAction* CmExportPng = nullptr;
        QAction* cmClose = nullptr;
        QAction* CmExit = nullptr;
        QMenu* cmEdit = nullptr;
        QAction* cmUndo = nullptr;
        QAction* cmRedo = nullptr;
        QAction* cmCut = nullptr;
        QAction* cmCopy = nullptr;
        QMenu* cmPaste = nullptr;
        QAction* cmAsImage = nullptr;
        QAction* cmAsNewSel = nullptr;
        QAction* cmIntoSel = nullptr;
        QAction* cmClear = nullptr;
        QAction* cmSelAll = nullptr;
        QAction* cmEmpty = nullptr;
        QMenu* Image1 = nullptr;
        QAction* cmRotate = nullptr;
        QAction* cmFlip = nullptr;
        QAction* cmMirror = nullptr;
        QAction* cmReplaceColour = nullptr;
        QAction* cmCarImage = nullptr;
        QMenu* CmZoom = nullptr;
        QAction* N100Percent = nullptr;
        QAction* N200Percent = nullptr;
        QAction* N300Percent = nullptr;
        QAction* N400Percent = nullptr;
        QAction* N500Percent = nullptr;
        QAction* cmZoomInItem = nullptr;
        QAction* cmZoomOutItem = nullptr;
    };

    // Which commands are enabled. They change at fixed moments (a selection
    // made with the mouse, Select All, a cut, activation ...) and reach the
    // controls through UpdateCommandStates.
    struct CommandStates {
        bool CutCopyItems = false;  // the Cut and Copy menu items
        bool CutCopyButtons = true; // and their buttons
        bool IntoSelection = true;
        bool Paste = false; // the Paste submenu and its button
        bool Clear = true;
        bool ZoomIn = true; // the zoom buttons and their menu items
        bool ZoomOut = false;
    };
    void SetCutCopy(bool enabled);
    void UpdateCommandStates();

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
    void RequestRepaint();

    void CreateButtonBar();
    void CreateMenus();
    void ConnectDocument();
    void SetClientSize(int width, int height);
    // The paint box takes the picture's size at the zoom, and the window
    // its client size (unless maximized).
    void FitToPicture();
    void SetZoom(int factor, bool zoomInEnabled, bool zoomOutEnabled);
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
    void CheckZoomItem();
    void UncheckZoomItems();
    void DockButtonBar();
    void UndockButtonBar();
    void ShowPosition(QObject* sender, QPoint at);
    // Before a command: the gesture in progress ends without committing.
    void EndGesture();
    // Puts `piece` on the clipboard; enables the Paste items.
    void OfferPiece(const QImage& piece);
    // Shows the refusal of a clipboard picture.
    void ReportRefused(const ClipboardPiece& piece);
    void TransformCommand(Transform transform);
    // The picture for the screen, with the piece that floats over it.
    const QImage& ComposedPicture();
    // The reserved pixels to mark on the screen: a car's mask while the
    // option is on.
    ReservedOverlay Overlay() const;

    DocumentHost* host;
    ImageDocument document;
    ToolGesture gesture;
    PictureView view;
    Controls ui;
    CommandStates commands;
    QPointer<QWidget> toolbarHost;
    QWidget* client = nullptr;  // the window's client area
    QPointer<QWidget> bar;      // ChildMousePalette, wherever it is parented
    QString saveDialogFileName; // the save dialog remembers its last name
    QString exportDialogFileName;
    int zoomFactor = 0;
    int wheelZoomAngle = 0;       // Ctrl+wheel turned short of a full notch
    QPointF wheelScrollRest;      // wheel scrolling short of a whole pixel
    bool active = false;          // the main window's active document
    bool screenCursorSet = false; // our entry on the application's override cursor stack
    std::unique_ptr<WaitCursor> busy;
    int repaintDepth = 0;
    bool repaintPending = false;
};
