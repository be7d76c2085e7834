#pragma once

// The document window: one image in an MDI child window, with its image
// store, display and work bitmaps, zoom, selection and undo history.
//
// The public surface below is what the main window relies on; the document
// window's own controls, fields and handlers are added beside it.

#include "document/display_render.h"
#include "document/document_host.h"
#include "document/edit_cycle.h"
#include "edit/clipboard_image.h"
#include "edit/transforms.h"
#include "image/image_store.h"
#include "tools/undo_history.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QPainter;
class QToolButton;
class ScrollBox;

class DocumentWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window inside `area` (as its newest child) with `host` as
    // owner of the shared state and of the toolbar host panel.
    DocumentWindow(QMdiArea* area, DocumentHost* host);
    ~DocumentWindow() override;

    // Loads `fileName`; on failure reports the message and closes the window.
    void OpenImageFile(const QString& fileName);
    void PaintBoxPaint();
    void UpdateSizePanel();
    void ApplyZoom();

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
    // The mouse handlers of the paint box, the scroll box and the window, and
    // the main window's forwarding; coordinates are those of `sender`, not
    // translated.
    void PaintBoxMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBoxMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

    // Window coordinates to image pixels: divided by the zoom factor,
    // truncating toward zero.
    void MapToImage(int& x, int& y) const;

    // The tools. Coordinates are image pixels, not clipped to the image.
    // Pushes the displayed picture onto the undo history; marks the document
    // modified.
    void TakeSnapshot();
    // One pen mark, committed; the caller repaints.
    void PenDot(int x, int y);
    // Takes the colour under (x, y) as foreground (left), transparent
    // (Shift+left) or background colour (right).
    void PickColor(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers shift);
    // The inverted rubber band of the current tool over the display bitmap;
    // drawn twice it leaves every pixel as it was.
    void DrawPreview(const PixelRect& rect);
    // Commits the figure of the current line or shape tool.
    void FinishShape(const PixelRect& rect);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawShape(int x1, int y1, int x2, int y2, bool filled);
    void FloodFillAt(int x, int y);
    // The one commit sequence: compose in the work bitmap with `draw`, hand it
    // to the image store, force the car mask when MaskOn, copy the store's
    // picture back into the display bitmap. The caller repaints.
    void Commit(const DrawStep& draw);

    // Selection handling of the Arrow and Selection tool buttons: clears the
    // selection, disables Cut, Copy and Into Selection, repaints.
    void DropSelection();

    // The work of Cut and Copy: the selected pixels go to the clipboard (Cut
    // also erases them to the background). A selection without width or
    // height does nothing.
    void CutSelection();
    void CopySelection();
    // Paste As New Selection: the clipboard picture floats over the image
    // (tool value 11) until the next release drops it with DropPastedPiece.
    void StartPastePlacement();
    void DropPastedPiece();
    // Paste As New Image, on a fresh window: shows `piece` (a picture read
    // from the clipboard, or nothing) as the new document "NONAME".
    void LoadFromClipboard(const ClipboardPiece& piece);
    // The clipboard's picture, mapped to game indices; refused pictures come
    // with their message.
    static ClipboardPiece ClipboardPicture();
    // Whether the clipboard offers a picture to paste.
    static bool ClipboardHoldsBitmap();
    // The clipboard's content changed while this window is the active one:
    // the Paste items follow it.
    void ClipboardChanged();
    // The text tool's placement: `piece` (when given, it becomes TextBitmap)
    // or TextBitmap floats (tool value 10) until the next release drops it
    // with DropTextPiece; its background (the colour of its pixel (0, 0)) is
    // transparent.
    void StartTextPlacement(const QImage& piece = QImage());
    void DropTextPiece();
    // A piece floats over the image (tool value 10 or 11).
    bool Placing() const;
    // Ends a placement without committing anything: the inverted frame is
    // erased, no undo step is taken. If CurrentTool is still the placement's
    // value it becomes 0 with the Arrow button down; the window's tool follows
    // CurrentTool. False when no piece floats.
    bool CancelPlacement();
    // Before a command: a drag in progress (its rubber band) or a placement
    // ends without committing anything, so that no preview reaches the image.
    void EndGesture();
    // Cursor of the scroll box (a registered cursor number, 0 = default).
    void SetToolCursor(int cursorNumber);

    // Saving and closing.
    void CmSaveClick();
    void CmSaveAsClick();
    // Writes the image to FileName; false (after the message) when it failed.
    bool WriteImageFile();
    // "&Close": frees the window once the current event is handled, without
    // asking.
    void cmCloseClick();

    // Zoom and window commands of the button bar and the Zoom menu.
    void CmZoomInClick();
    void CmZoomOutClick();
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
    // The pen size spin button: PenSize up or down within 1..10, shown in
    // PenDisplay.
    void EditButtonUpClick();
    void EditButtonDownClick();
    // A move over the button bar clears the position panel.
    void ChildMousePaletteMouseMove();

    // Paints the part `exposed` of the paint box (its paint handler).
    void PaintBoxPaintExposed(QPainter& painter, const QRegion& exposed);

    // Fields other code reads.
    bool NoImage = true;
    int16_t Orientation = 0;
    bool Modified = false;
    QString FileName;
    bool MaskOn = false;
    bool HasSelection = false;
    int16_t ZoomFactor = 0;
    uint8_t BackIndex = 31, ForeIndex = 1, TransparentIndex = 0;
    uint8_t WindowTool = 0;
    QImage DisplayBitmap; // Format_Indexed8, game colour table
    QImage WorkBitmap;
    std::unique_ptr<ImageStore> Store;

    // The window's other state (bitmaps Format_Indexed8 with the game colours).
    QImage SelBitmap;
    QImage TextBitmap;
    QImage RotateBitmap;
    QPoint LastPoint;
    QPoint PressPoint;
    int16_t PenSize = 1;
    PixelRect SelRect;
    tools::UndoHistory UndoStates; // the snapshots with their orientations
    bool UndoAvailable = false;
    int16_t UndoCount = -1;
    int PasteWidth = 0;
    int PasteHeight = 0;
    bool Tracking = false;
    uint32_t DrawColor = 0;

    DocumentHost* Host() const { return host; }
    QPointer<QWidget> ToolbarHost;

    // Controls.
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

    // Menus and their items.
    QMenu* CmFile = nullptr;
    QAction* CmOpen = nullptr;
    QAction* CmSave = nullptr;
    QAction* CmSaveAs = nullptr;
    QAction* cmClose = nullptr;
    QAction* CmExit = nullptr;
    QMenu* cmEdit = nullptr;
    QAction* cmUndo = nullptr;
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
    QMenu* CmZoom = nullptr;
    QAction* N100Percent = nullptr;
    QAction* N200Percent = nullptr;
    QAction* N300Percent = nullptr;
    QAction* N400Percent = nullptr;
    QAction* N500Percent = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DocumentHost* host;
    QWidget* client = nullptr;  // the window's client area
    QPointer<QWidget> bar;      // ChildMousePalette, wherever it is parented
    QString saveDialogFileName; // the save dialog remembers its last name
    std::vector<uint32_t> renderStorage;
    ShownPicture shown;        // what the paint box shows, for repaints of the changes only
    int16_t renderedZoom = -1; // zoom and grid of the last paint
    bool renderedGrid = false;
    bool screenCursorSet = false; // our entry on the application's override cursor stack

    // The hourglass as the screen cursor for one commit, the default after it.
    class ScreenBusy {
    public:
        explicit ScreenBusy(DocumentWindow& form);
        ~ScreenBusy();
        ScreenBusy(const ScreenBusy&) = delete;
        ScreenBusy& operator=(const ScreenBusy&) = delete;

    private:
        DocumentWindow& form;
    };
    // The screen cursor, which overrides every control's cursor until reset.
    void SetScreenCursor(const QCursor& cursor);
    void ResetScreenCursor();
    void ShowPosition(QObject* sender, int x, int y);
    void SetPanelRect(const QString& text);

    // The selection tool and the placing of floating pieces: their branches
    // of the mouse handlers, filled in with the selection commands.
    void SelectionPress(Qt::MouseButton button);
    void SelectionMove(int x, int y);
    void SelectionRelease();
    void PlacementMove(int x, int y);
    void PlacementDrop(int x, int y);
    // The placements' shared parts.
    void BeginPlacement(uint8_t tool);
    QSize PieceSize() const;
    void DrawPieceFrame(QPoint center); // inverts: drawn twice it is gone
    void FinishPlacement();
    void DropPiece(const QImage& piece, uint8_t transparentIndex);
    // Rotate, Flip and Mirror.
    void TransformCommand(Transform transform);
    // Puts `piece` on the clipboard; enables the Paste items.
    void OfferPiece(const QImage& piece);
    void SetPasteItems(bool enabled);
    // Shows the refusal of a clipboard picture.
    void ReportRefused(const ClipboardPiece& piece);

    void FormCreate();
    void CreateButtonBar();
    void CreateMenus();
    void SetClientSize(int width, int height);
    void SetZoom(int16_t factor, bool zoomInEnabled, bool zoomOutEnabled);
    void CheckZoomItem();
    void UncheckZoomItems();
    void ComposeWorkBitmap();
    void DockButtonBar();
    void UndockButtonBar();
};
