#pragma once

// The main window: the MDI frame with its menu, the global buttons, the tool
// panel, the colour wells and the status bar. It owns the shared drawing
// state, the palette window and the document windows, and forwards tool and
// mouse events to the active document window.

#include "app/cursor_table.h"
#include "app/desktop_restorer.h"
#include "app/opened_from.h"
#include "app/recent_files.h"
#include "app/session_logout.h"
#include "document/document_host.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QDropEvent;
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
struct OpenBatch;
struct OpenRequest;

class MainWindow : public QMainWindow, public DocumentHost, public SessionLogout::Host {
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
    QString PanelText(StatusPanel panel) const override;
    void SetPanelText(StatusPanel panel, const QString& text) override;
    void EnableUndo(bool enabled) override;
    void EnableClear(bool enabled) override;
    void InvalidateWells() override;
    void ColorPicked(PickedColor which, uint8_t index) override;
    QWidget* ToolbarHost() override;
    QCursor Cursor(int number) const override;
    void ShowArrowDown() override;
    // Paste As New Image: a new document window filled from the clipboard; a
    // refused picture is reported and makes no window.
    void NewFromClipboard() override;
    // File > Import Picture...: the chosen picture as a new document
    // "NONAME" in game colours; a refused file is reported and makes no window.
    void CmImportPictureClick() override;
    void MDIOpenClick() override;
    void MDICloseClick() override;
    void CmCascadeClick() override;
    void CmTileClick() override;
    void CmTileHorzClick() override;
    QMenu* RecentFilesMenu() override { return ui.CmRecentFiles; }
    void FileSaved(const QString& fileName) override;
    void DocumentDestroying(DocumentWindow* document) override;

    // SessionLogout::Host
    bool HasChangedDocuments() const override;
    bool AskToSaveChangedDocuments() override;
    void SetChangesAnswered(bool answered) override { changesAnswered = answered; }

    // A new document window, made the active MDI child.
    DocumentWindow* NewDocumentWindow();
    // The document windows, most recently active first.
    QList<DocumentWindow*> DocumentWindows() const;
    int DocumentCount() const { return int(DocumentWindows().size()); }
    // The active document window, or nullptr when there is none.
    DocumentWindow* ActiveDocument() const;

    PaletteWindow* Palette() const { return paletteWindow; }
    // A colour chosen in the palette window: the shared state, the active
    // document's copy, the marker and the wells follow. Ignored while no
    // document window is open.
    void ChooseColor(PickedColor which, uint8_t index);

    // Handlers.
    void SpeedButtonsClick(QAbstractButton* button);
    void ArrowClick();
    void btnFontClick();
    void UndoButtonClick();
    void ClearButtonClick();
    void CmArrangeIconsClick();
    void CmCloseAllClick();
    void CmShowPaletteClick();
    // Options > Show Reserved Pixels: on or off, written to the settings,
    // every document repainted.
    void CmShowReservedClick(bool on);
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

    // The display's bits per pixel, asked at the first show.
    void SetDisplayDepth(std::function<int()> depth) { displayDepth = std::move(depth); }
    // Shows the preferences dialog modally and returns its result.
    void SetPreferencesExec(std::function<int(PreferencesDialog&)> exec) {
        preferencesExec = std::move(exec);
    }
    // Shows the text tool's dialog modally and returns its modal result.
    void SetTextDialogExec(std::function<int(TextDialog&)> exec) { textDialogExec = std::move(exec); }

    // Stores the desktop at close and brings it back at the first show.
    const DesktopRestorer& Restorer() const { return *restorer; }

    // Files named on the command line: opened at the first show, after the
    // desktop restore, each as File > Open opens its choice.
    void SetStartFiles(const QStringList& files) { startFiles = files; }
    // Opens each file in a new document window, in order, as File > Open
    // does, a few per turn of the event loop (the first at once), with a
    // progress dialog and Cancel for many: a file already open makes its
    // window active instead; a picture of another format is imported after
    // one question for all of them; what failed is reported in one message
    // at the end. The recent files take those that opened, and the open
    // dialog starts in the last one's folder from now on.
    void OpenFiles(const QStringList& files, OpenedFrom from = OpenedFrom::Drop);
    // Files of an earlier request are still being opened.
    bool OpeningFiles() const;
    // An entry of File > Recent Files: opened as above; a file that does not
    // open leaves the list.
    void OpenRecentFile(const QString& fileName);
    const RecentFiles& Recent() const { return recentFiles; }

    // The name the open dialog had when it last closed with a choice.
    const QString& OpenDialogFileName() const { return openDialogFileName; }

    enum class TileModes { Vertical, Horizontal };
    TileModes TileMode() const { return tileMode; }

    // Controls (designer names).
    QLabel* PanelSize() const { return ui.PanelSize; }
    QLabel* PanelPos() const { return ui.PanelPos; }
    QLabel* PanelRect() const { return ui.PanelRect; }
    QToolButton* UndoButton() const { return ui.UndoButton; }
    QToolButton* ClearButton() const { return ui.ClearButton; }
    QFrame* ReservedPanel() const { return ui.ReservedPanel; }
    QFrame* GlobalButtons() const { return ui.GlobalButtons; }
    QToolButton* btnFileOpen() const { return ui.btnFileOpen; }
    QToolButton* SpeedButton3() const { return ui.SpeedButton3; }
    QFrame* PCXTool() const { return ui.PCXTool; }
    QToolButton* Arrow() const { return ui.Arrow; }
    QToolButton* CutButton() const { return ui.CutButton; }
    QToolButton* BrushButton() const { return ui.BrushButton; }
    QToolButton* PickButton() const { return ui.PickButton; }
    QToolButton* SpeedButton7() const { return ui.SpeedButton7; }
    QToolButton* FillButton() const { return ui.FillButton; }
    QToolButton* SpeedButton9() const { return ui.SpeedButton9; }
    QToolButton* SpeedButton10() const { return ui.SpeedButton10; }
    QToolButton* SpeedButton11() const { return ui.SpeedButton11; }
    QToolButton* SpeedButton12() const { return ui.SpeedButton12; }
    QToolButton* btnFont() const { return ui.btnFont; }
    SpeedButtonGroup* ToolGroup() const { return ui.ToolGroup; }
    ColorWell* ForeGround() const { return ui.ForeGround; }
    ColorWell* BackGround() const { return ui.BackGround; }
    QStatusBar* Panel3() const { return ui.Panel3; }
    QLabel* PanelCol() const { return ui.PanelCol; }
    QLabel* PanelStatus() const { return ui.PanelStatus; }
    QMdiArea* MdiArea() const { return ui.MdiArea; }
    QMenu* CmFile() const { return ui.CmFile; }
    QAction* MDIOpen() const { return ui.MDIOpen; }
    QMenu* CmRecentFiles() const { return ui.CmRecentFiles; }
    QAction* MDIClose() const { return ui.MDIClose; }
    QMenu* Tools1() const { return ui.Tools1; }
    QAction* CmShowPalette() const { return ui.CmShowPalette; }
    QAction* CmShowReserved() const { return ui.CmShowReserved; }
    QAction* CmImportPicture() const { return ui.CmImportPicture; }
    QAction* cmPref() const { return ui.cmPref; }
    QMenu* CmWindow() const { return ui.CmWindow; }
    QAction* CmTile() const { return ui.CmTile; }
    QAction* CmTileHorz() const { return ui.CmTileHorz; }
    QAction* CmCascade() const { return ui.CmCascade; }
    QAction* CmArrangeIcons() const { return ui.CmArrangeIcons; }
    QAction* CmCloseAll() const { return ui.CmCloseAll; }
    QMenu* CmHelpMenu() const { return ui.CmHelpMenu; }
    QAction* CmAbout() const { return ui.CmAbout; }
    QAction* CmHelp() const { return ui.CmHelp; }
    // The entries of the open document windows at the end of "&Window".
    QList<QAction*> WindowListActions();
    void RebuildWindowList();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Local files dragged from another program open as documents.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    struct MenuEntry {
        int Group;
        QMenu* Menu;
    };

    struct Controls {
        QLabel* PanelSize = nullptr;
        QLabel* PanelPos = nullptr;
        QLabel* PanelRect = nullptr;
        QToolButton* UndoButton = nullptr;
        QToolButton* ClearButton = nullptr;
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
        QMenu* CmFile = nullptr;
        QAction* MDIOpen = nullptr;
        QMenu* CmRecentFiles = nullptr;
        QAction* MDIClose = nullptr;
        QMenu* Tools1 = nullptr;
        QAction* CmShowPalette = nullptr;
        QAction* CmShowReserved = nullptr;
        QAction* CmImportPicture = nullptr;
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
    };

    void FormCreate();
    void FormShow();
    void FormClose();
    void InvalidateDocuments();
    void BuildControls();
    void BuildMenu();
    void MergeMenus(const DocumentWindow* document);
    void SubWindowActivated(QMdiSubWindow* window);
    // `window` as a document window, nullptr when it is none or is being destroyed.
    DocumentWindow* AsDocument(QMdiSubWindow* window) const;
    void TileWindows(bool sideBySide);
    void UpdatePanelCol();
    QLabel* Panel(StatusPanel panel) const;
    // The batch of files being opened, begun when there is none.
    OpenBatch& Batch();
    void OpenTurn();
    void QueueOpenTurn();
    void OpenOne(const OpenRequest& request);
    // A file of the saved desktop, opened at once as the restore needs it.
    void OpenRestoredFile(const QString& fileName);
    void FinishBatch();
    // The open dialog starts where `fileName` is from now on.
    void FolderOfOpenedFile(const QString& fileName);
    // The failures of the batches so far in one message; the settings the
    // opens changed are written first.
    void ReportPendingFailures();
    // The main window's first picture is on the screen.
    void StartUpShown();
    // Accepts a drag of local files, refuses anything else.
    bool AcceptFileDrag(QDropEvent* event);
    void RebuildRecentMenu();
    // A change of the recent files goes into `ini` (the section is rewritten).
    void StoreRecentFiles(SettingsFile& ini);
    // ... or into a settings file of its own, reporting a failed write.
    void SaveRecentFiles();

    Controls ui;
    SharedState state;
    std::unique_ptr<CursorTable> cursors;
    std::unique_ptr<DesktopRestorer> restorer;
    PaletteWindow* paletteWindow = nullptr;
    QPointer<HelpWindow> helpWindow;
    QStringList startFiles;
    RecentFiles recentFiles;
    bool recentFilesChanged = false; // not yet in the settings file
    bool workDirChanged = false;     // nor the open dialog's folder
    std::unique_ptr<OpenBatch> openBatch;
    bool openTurnQueued = false;
    bool openTurnRunning = false;
    bool startingUp = false; // from the first show until its picture is on the screen
    QStringList pendingFailures;
    QToolBar* reservedBar = nullptr;
    QToolBar* toolBar = nullptr;
    QList<MenuEntry> mainMenus;
    QList<QAction*> windowList;
    bool windowListStale = true;
    QAction* windowListSeparator = nullptr;
    QPointer<DocumentWindow> activeDocument;
    QSet<DocumentWindow*> dyingDocuments; // destruction begun, QObject not yet gone
    bool shownOnce = false;
    bool changesAnswered = false; // the session's logout asked already
    bool fullIcon = false;        // the icon's large sizes are set
    QString programFile;          // names the restorer's file
    QString openDialogFileName;
    QString importDialogFileName; // the import dialog's last choice, and its colour rule
    bool importDiffuse = false;
    TileModes tileMode = TileModes::Vertical;
    std::function<int()> displayDepth;
    std::function<int(PreferencesDialog&)> preferencesExec;
    std::function<int(TextDialog&)> textDialogExec;
};
