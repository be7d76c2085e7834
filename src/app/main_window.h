#pragma once

// The main window: the MDI frame with its menu, the global buttons, the tool
// panel, the colour wells and the status bar. It owns the shared drawing
// state, the palette window and the document windows, and forwards tool and
// mouse events to the active document window.

#include "app/cursor_table.h"
#include "app/desktop_restorer.h"
#include "document/document_host.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class ColorWell;
class TextDialog;
class DocumentWindow;
class HelpWindow;
class PreferencesDialog;
class PaletteWindow;
class SpeedButtonGroup;

class MainWindow : public QMainWindow, public DocumentHost {
    Q_OBJECT
public:
    // `programPath` names the desktop restorer's file (its base name with
    // ".INI"); empty means the running program's file.
    explicit MainWindow(QWidget* parent = nullptr, const QString& programPath = QString());
    ~MainWindow() override;

    // The single main window while one exists.
    static MainWindow* Instance();

    // DocumentHost
    SharedState& State() override { return state; }
    QLabel* PanelSize() override { return panelSize; }
    QLabel* PanelPos() override { return panelPos; }
    QLabel* PanelRect() override { return panelRect; }
    QAbstractButton* UndoButton() override;
    QAbstractButton* ClearButton() override;
    void InvalidateWells() override;
    void ColorPicked(int which, uint8_t index) override;
    QWidget* ToolbarHost() override;
    QCursor Cursor(int number) const override;
    void ShowArrowDown() override;
    // Paste As New Image: a new document window filled from the clipboard; a
    // refused picture is reported and makes no window.
    void NewFromClipboard() override;
    void MDIOpenClick() override;
    void MDICloseClick() override;
    void CmCascadeClick() override;
    void CmTileClick() override;
    void CmTileHorzClick() override;

    // A new document window, made the active MDI child.
    DocumentWindow* NewDocumentWindow();
    // The document windows, most recently active first.
    QList<DocumentWindow*> DocumentWindows() const;
    int DocumentCount() const { return int(DocumentWindows().size()); }
    // The active document window, or nullptr when there is none.
    DocumentWindow* ActiveDocument() const;

    PaletteWindow* Palette() const { return paletteWindow; }

    // Handlers.
    void SpeedButtonsClick(QAbstractButton* button);
    void ArrowClick();
    void btnFontClick();
    void UndoButtonClick();
    void ClearButtonClick();
    void CmArrangeIconsClick();
    void CmCloseAllClick();
    void CmShowPaletteClick();
    void CmAboutClick();
    // Shows the guide, made at its first use; the one window comes to the front.
    void CmHelpClick();
    void cmPrefClick();
    void UpdateMenuItems();
    void FormMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos);
    void FormMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // Repaint a colour well after its colour changed; the foreground well
    // also rewrites PanelCol.
    void ForeGroundPaint();
    void BackGroundPaint();

    // The display's bits per pixel, asked at the first show. Tests replace it.
    std::function<int()> DisplayDepth;
    // Shows the preferences dialog modally and returns its result. Tests replace it.
    std::function<int(PreferencesDialog&)> PreferencesExec;
    // Shows the text tool's dialog modally and returns its modal result. Tests replace it.
    std::function<int(TextDialog&)> TextDialogExec;

    // Stores the desktop at close and brings it back at the first show.
    std::unique_ptr<DesktopRestorer> Restorer;

    // The name the open dialog had when it last closed with a choice.
    QString OpenDialogFileName;

    // Files named on the command line: opened at the first show, after the
    // desktop restore, each as File > Open opens its choice.
    QStringList StartFiles;

    enum class TileModes { Vertical, Horizontal };
    TileModes TileMode = TileModes::Vertical;

    // Controls (designer names). PanelSize, PanelPos, PanelRect, UndoButton
    // and ClearButton are reached through the functions above.
    QFrame* ReservedPanel = nullptr;
    QFrame* GlobalButtons = nullptr;
    QToolButton* btnFileOpen = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QFrame* PCXTool = nullptr;
    QToolButton* Arrow = nullptr;
    QToolButton* CutButton = nullptr;
    QToolButton* BrushButton = nullptr;
    QToolButton* PickButton = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* FillButton = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton10 = nullptr;
    QToolButton* SpeedButton11 = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QToolButton* btnFont = nullptr;
    SpeedButtonGroup* ToolGroup = nullptr;
    ColorWell* ForeGround = nullptr;
    ColorWell* BackGround = nullptr;
    QStatusBar* Panel3 = nullptr;
    QLabel* PanelCol = nullptr;
    QLabel* PanelStatus = nullptr;
    QMdiArea* MdiArea = nullptr;

    // Menu.
    QMenu* CmFile = nullptr;
    QAction* MDIOpen = nullptr;
    QAction* MDIClose = nullptr;
    QMenu* Tools1 = nullptr;
    QAction* CmShowPalette = nullptr;
    QAction* cmPref = nullptr;
    QMenu* CmWindow = nullptr;
    QAction* CmTile = nullptr;
    QAction* CmTileHorz = nullptr;
    QAction* CmCascade = nullptr;
    QAction* CmArrangeIcons = nullptr;
    QAction* CmCloseAll = nullptr;
    QMenu* CmHelpMenu = nullptr;
    QAction* CmAbout = nullptr;
    QAction* CmHelp = nullptr;
    // The entries of the open document windows at the end of "&Window".
    QList<QAction*> WindowListActions() const { return windowList; }
    void RebuildWindowList();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    struct MenuEntry {
        int Group;
        QMenu* Menu;
    };

    void FormCreate();
    void FormShow();
    void FormClose();
    void InvalidateDocuments();
    void BuildControls();
    void BuildMenu();
    void MergeMenus(const DocumentWindow* document);
    void SubWindowActivated(QMdiSubWindow* window);
    void TileWindows(bool sideBySide);
    void UpdatePanelCol();

    SharedState state;
    std::unique_ptr<CursorTable> cursors;
    PaletteWindow* paletteWindow = nullptr;
    QPointer<HelpWindow> helpWindow;
    QLabel* panelSize = nullptr;
    QLabel* panelPos = nullptr;
    QLabel* panelRect = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* clearButton = nullptr;
    QToolBar* reservedBar = nullptr;
    QToolBar* toolBar = nullptr;
    QList<MenuEntry> mainMenus;
    QList<QAction*> windowList;
    QAction* windowListSeparator = nullptr;
    QPointer<DocumentWindow> activeDocument;
    bool shownOnce = false;
    QString programFile; // names the restorer's file
};
