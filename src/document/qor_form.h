#pragma once

// The document window: one image in an MDI child window, with its image
// store, display and work bitmaps, zoom, selection and undo history.
//
// The public surface below is what the main window relies on; the document
// window's own controls, fields and handlers are added beside it.

#include "document/document_host.h"
#include "image/qor_file.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <memory>

class QMdiArea;

class TQorForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the window inside `area` (as its newest child) with `host` as
    // owner of the shared state and of the toolbar host panel.
    TQorForm(QMdiArea* area, TDocumentHost* host);
    ~TQorForm() override;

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
    // Mouse forwarding from the main window; coordinates are those of
    // `sender`, not translated.
    void PaintBoxMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos);
    void PaintBoxMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

    // Selection handling of the Arrow and Selection tool buttons: clears the
    // selection, disables Cut, Copy and Into Selection, repaints.
    void DropSelection();
    // Cursor of the scroll box (a registered cursor number, 0 = default).
    void SetToolCursor(int cursorNumber);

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
    std::unique_ptr<TQorFile> ImageStore;
};
