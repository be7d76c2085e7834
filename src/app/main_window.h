// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The main window: the MDI frame with its menus, the top panel (the global
// buttons and the active document's button bar), the tool panel, the colour
// wells and the status bar. It owns the shared drawing state, the palette
// window, the document windows and the command surface that shows the
// commands of the command table, and forwards tool and mouse events to the
// active document window.

#include "app/cursor_table.h"
#include "app/desktop_restorer.h"
#include "app/opened_from.h"
#include "app/recent_files.h"
#include "app/session_logout.h"
#include "document/command_table.h"
#include "document/document_host.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QDropEvent;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class ColorWell;
class CommandSurface;
class DocumentRecovery;
class DocumentWindow;
class HelpWindow;
class PaletteWindow;
class PreferencesDialog;
class RecoveryScan;
class TextDialog;
class ToolPanel;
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

    // --- DocumentHost ---
    SharedState& State() override { return state; }
    QString PanelText(StatusPanel panel) const override;
    void SetPanelText(StatusPanel panel, const QString& text) override;
    void InvalidateWells() override;
    void ColorPicked(PickedColor which, uint8_t index) override;
    QCursor Cursor(int number) const override;
    void ShowArrowDown() override;
    void CommandStatesChanged(DocumentWindow* document) override;
    QMenu* RecentFilesMenu() override { return recentFilesMenu; }
    void FileSaved(const QString& fileName) override;
    // The import dialog's colour rule, written to the settings at once.
    void RememberImportDiffuse(bool diffuse) override;
    void DocumentDestroying(DocumentWindow* document) override;
    int DocumentCount() const override { return int(DocumentWindows().size()); }
    // File > Open: the open dialog in the open dialog's folder.
    void OpenFileDialog() override;
    // File > Import Picture...: the chosen picture as a new document
    // "NONAME" in game colours; a refused file is reported and makes no window.
    void ImportPicture() override;
    // File > Exit: the main window closes, asking every changed document.
    void ExitProgram() override;
    // Paste As New Image: a new document window filled from the clipboard; a
    // refused picture is reported and makes no window.
    void PasteAsNewImage() override;
    void TileSideBySide() override;
    void TileStacked() override;
    void Cascade() override;
    void ArrangeIcons() override;
    // No close question: unsaved changes go without a word.
    void CloseAllDocuments() override;
    void ShowPalette(bool shown) override;
    bool PaletteShown() const override;
    // Options > Show Reserved Pixels: on or off, written to the settings,
    // every document repainted.
    void ShowReservedPixels(bool shown) override;
    void ShowPreferences() override;
    // Shows the guide, made at its first use; the one window comes to the front.
    void ShowHelp() override;
    void ShowAbout() override;

    // SessionLogout::Host
    bool HasChangedDocuments() const override;
    bool AskToSaveChangedDocuments() override;
    void SetChangesAnswered(bool answered) override { changesAnswered = answered; }
    void WriteRecoveryRecords() override;

    // --- Crash recovery ---
    // Keeps every changed document recoverable after each edit.
    DocumentRecovery& Recovery() const { return *recovery; }
    // The program ends at once, as a termination signal ends it: the record
    // of every changed document is written and kept for the next start, the
    // desktop is stored as at the exit (a failure is told on the console, not
    // in a message box), and the program ends with status 0, asking nothing.
    void EndWithoutQuestions();
    // How the program ends there: by default it leaves the event loop, or,
    // inside a modal dialog's loop, ends the process at once.
    void SetProgramEnd(std::function<void(int status)> end) { programEnd = std::move(end); }

    // --- Documents ---
    // A new document window, made the active MDI child unless `activate` is
    // false (a batch of files activates its last window when it ends).
    DocumentWindow* NewDocumentWindow(bool activate = true);
    // The document windows, most recently active first.
    QList<DocumentWindow*> DocumentWindows() const;
    // The active document window, or nullptr when there is none.
    DocumentWindow* ActiveDocument() const;

    PaletteWindow* Palette() const { return paletteWindow; }
    // A colour chosen in the palette window: the shared state, the active
    // document's copy, the marker and the wells follow. Ignored while no
    // document window is open.
    void ChooseColor(PickedColor which, uint8_t index);

    // --- Tools ---
    // A tool button was clicked and is `down` now (clicking the tool that
    // is current puts the Arrow down): the tool becomes current, a floating
    // piece ends without its drop, the Arrow and the Selection tool take the
    // selection away. The Text tool's button opens the text dialog instead.
    void ChooseTool(ToolKind tool, bool down = true);
    // The text tool: the dialog, then its text placed or pasted as an image.
    void ChooseTextTool();

    // --- Commands and controls ---
    CommandSurface& Commands() const { return *commands; }
    // Triggers the action of `id`, as its menu item does.
    void Trigger(CommandId id);
    ToolPanel* Tools() const { return toolPanel; }
    QToolButton* ToolButton(ToolKind tool) const;
    QToolButton* UndoButton() const;
    QToolButton* ClearButton() const;
    ColorWell* ForegroundWell() const;
    ColorWell* BackgroundWell() const;
    QLabel* SizePanel() const { return sizePanel; }
    QLabel* PositionPanel() const { return positionPanel; }
    QLabel* RectPanel() const { return rectPanel; }
    QLabel* ColorPanel() const { return colorPanel; }
    QLabel* HintPanel() const { return hintPanel; }
    // The top panel: the global buttons at its left, the document's button
    // bar over the rest.
    QFrame* TopPanel() const { return topPanel; }
    QToolButton* OpenButton() const { return openButton; }
    QToolButton* ExitButton() const { return exitButton; }
    QMdiArea* MdiArea() const { return mdiArea; }
    // The menu of the menu bar by its object name ("fileMenu", "windowMenu", ...).
    QMenu* Menu(const QString& objectName) const;
    // The entries of the open document windows at the end of "&Window".
    QList<QAction*> WindowListActions();
    void RebuildWindowList();
    // Repaint a colour well after its colour changed; the foreground well
    // also rewrites the colour panel.
    void RepaintForegroundWell();
    void RepaintBackgroundWell();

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

    // --- Files from outside ---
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
    // Reads the settings and makes the palette window, at construction.
    void ReadSettings();
    // At the first show: the display's depth, the desktop and the start files.
    void FirstShow();
    // At the close, with every document window still there. `quiet` tells a
    // failure on the console instead of in a message box.
    void StoreDesktopAndSettings(bool quiet = false);
    // At the start, after the desktop restore: whether records of a program
    // that stopped were found (then they are offered once the main window is
    // on the screen, and the start files are opened after that).
    bool FindRecords();
    // The Recover Pictures dialog and what its answer does, then the start files.
    void OfferRecords();
    // Opens record `index` of `scan` in a window of its own as it was, in
    // place of an unchanged window of its file, and takes the record over;
    // what went wrong goes into `problems`. Nullptr when it did not open.
    DocumentWindow* RecoverDocument(RecoveryScan& scan, size_t index, QStringList& problems);
    // The files named on the command line, once the start is through.
    void OpenStartFiles();
    void InvalidateDocuments();
    void BuildControls();
    void BuildMenuBar();
    void SubWindowActivated(QMdiSubWindow* window);
    // `window` as a document window, nullptr when it is none or is being destroyed.
    DocumentWindow* AsDocument(QMdiSubWindow* window) const;
    void TileWindows(bool sideBySide);
    void UpdateColorPanel();
    // The number of documents changed: the tool panel, the Arrow and the
    // size panel follow.
    void DocumentsChanged();
    QLabel* Panel(StatusPanel panel) const;
    // The mouse over the frame's own panels, forwarded to the active document.
    void ForwardMouseMove(QObject* sender, Qt::KeyboardModifiers modifiers, QPoint pos);
    void ForwardMouseRelease(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                             QPoint pos);

    // The batch of files being opened, begun when there is none.
    OpenBatch& Batch();
    void OpenTurn();
    void QueueOpenTurn();
    void OpenOne(const OpenRequest& request);
    // A file of the saved desktop, opened at once as the restore needs it.
    void OpenRestoredFile(const QString& fileName);
    // `document` shows the file `fileName` from now on: a batch being worked
    // through finds it open.
    void DocumentOfFile(const QString& fileName, DocumentWindow* document);
    // The open window of the file `fileName` (through links and ".."), if any.
    DocumentWindow* WindowOfFile(const QString& fileName) const;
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
    // The document window whose picture is under `pos` (main window
    // coordinates), where a dropped picture of another format than the
    // program's own files is placed; nullptr elsewhere.
    DocumentWindow* PictureUnder(QPoint pos) const;
    void RebuildRecentMenu();
    // A change of the recent files goes into `ini` (the section is rewritten).
    void StoreRecentFiles(SettingsFile& ini);
    // ... or into a settings file of its own, reporting a failed write.
    void SaveRecentFiles();

    SharedState state;
    std::unique_ptr<CursorTable> cursors;
    std::unique_ptr<DesktopRestorer> restorer;
    std::unique_ptr<DocumentRecovery> recovery;
    std::unique_ptr<RecoveryScan> foundRecords; // offered at the start, locked until answered
    std::function<void(int)> programEnd;
    bool startDone = false; // the desktop restore, the recovery and the start files are through
    bool ending = false;    // EndWithoutQuestions has begun
    CommandSurface* commands = nullptr;
    PaletteWindow* paletteWindow = nullptr;
    QPointer<HelpWindow> helpWindow;
    QMdiArea* mdiArea = nullptr;
    QFrame* topPanel = nullptr;
    QFrame* globalButtons = nullptr;
    QToolButton* openButton = nullptr;
    QToolButton* exitButton = nullptr;
    ToolPanel* toolPanel = nullptr;
    QLabel* sizePanel = nullptr;
    QLabel* positionPanel = nullptr;
    QLabel* rectPanel = nullptr;
    QLabel* colorPanel = nullptr;
    QLabel* hintPanel = nullptr;
    QMenu* recentFilesMenu = nullptr;
    QToolBar* topBar = nullptr;
    QToolBar* toolBar = nullptr;
    QStringList startFiles;
    RecentFiles recentFiles;
    bool recentFilesChanged = false; // not yet in the settings file
    bool workDirChanged = false;     // nor the open dialog's folder
    std::unique_ptr<OpenBatch> openBatch;
    bool openTurnQueued = false;
    bool openTurnRunning = false;
    bool startingUp = false; // from the first show until its picture is on the screen
    QStringList pendingFailures;
    QList<QAction*> windowList;
    QAction* windowListSeparator = nullptr;
    bool windowListStale = true;
    QPointer<DocumentWindow> activeDocument;
    QSet<DocumentWindow*> dyingDocuments; // destruction begun, QObject not yet gone
    bool shownOnce = false;
    bool changesAnswered = false; // the session's logout asked already
    bool fullIcon = false;        // the icon's large sizes are set
    QString programFile;          // names the restorer's file
    QString openDialogFileName;
    QString importDialogFileName; // the import dialog's last choice
    TileModes tileMode = TileModes::Vertical;
    std::function<int()> displayDepth;
    std::function<int(PreferencesDialog&)> preferencesExec;
    std::function<int(TextDialog&)> textDialogExec;
};
