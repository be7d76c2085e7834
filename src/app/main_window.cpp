// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

#include "app/about_box.h"
#include "app/color_well.h"
#include "app/document_recovery.h"
#include "app/help_window.h"
#include "app/open_batch.h"
#include "app/palette_window.h"
#include "app/preferences_dialog.h"
#include "app/program_icon.h"
#include "app/screen_fit.h"
#include "app/settings_file.h"
#include "app/text_dialog.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "document/model/picture_view.h"
#include "document/model/recovery_scan.h"
#include "document/model/tools/tool_registry.h"
#include "document/picture_import_flow.h"
#include "document/pointer_position.h"
#include "document/wait_cursor.h"
#include "document/window_caption.h"
#include "edit/clipboard_image.h"
#include "edit/clipboard_watch.h"
#include "edit/picture_import.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

MainWindow* theMainWindow = nullptr;

const QString WarningDepth = QStringLiteral("This program requires a 256 color mode.");

// Where the open and save dialogs start while the settings name no folder:
// the user's pictures, else the home folder (the program's own folder is
// no place for pictures on this system).
QString DefaultWorkDir() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

} // namespace

MainWindow* MainWindow::Instance() {
    return theMainWindow;
}

MainWindow::MainWindow(QWidget* parent, const QString& programPath)
    : QMainWindow(parent),
      programFile(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath) {
    theMainWindow = this;
    displayDepth = [this] {
        const QScreen* s = screen();
        return s ? s->depth() : 32;
    };
    preferencesExec = [](PreferencesDialog& dialog) { return dialog.exec(); };
    textDialogExec = [](TextDialog& dialog) { return dialog.exec(); };
    programEnd = [](int status) {
        // The code after a modal dialog would go on as its loop unwinds, and
        // answer a question nobody asked: the records are on disk, so the
        // process ends here.
        if (QThread::currentThread()->loopLevel() > 1) {
            std::fflush(nullptr);
            ::_exit(status);
        }
        QCoreApplication::exit(status);
    };
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("RadUzuzi"));
    // Every window of the program shows its icon: dialogs, and the document
    // windows' title bars, which take it from the application.
    QApplication::setWindowIcon(ProgramTitleIcon());
    setWindowIcon(ProgramTitleIcon());
    QFont formFont(QStringLiteral("Arial"));
    formFont.setPixelSize(16);
    formFont.setBold(true);
    setFont(formFont);
    move(118, 104);
    resize(770, 559);
    setAcceptDrops(true);
    // Filled from the settings; the File menu shows it.
    recentFilesMenu = new QMenu(QStringLiteral("Recent Files"), this);
    recentFilesMenu->setObjectName(QStringLiteral("recentFilesMenu"));
    recentFilesMenu->menuAction()->setStatusTip(QStringLiteral("Open a Recent File"));
    commands = new CommandSurface(*this, this);
    BuildControls();
    BuildMenuBar();
    ReadSettings();
}

MainWindow::~MainWindow() {
    // The document windows go first, while everything they may reach here
    // still exists; their activation changes are of no interest any more.
    disconnect(mdiArea, nullptr, this, nullptr);
    // Closed windows whose release is still pending are no longer listed by
    // the area, so every document below it goes.
    const QList<DocumentWindow*> documents = mdiArea->findChildren<DocumentWindow*>();
    QList<QPointer<DocumentWindow>> pending(documents.cbegin(), documents.cend());
    for (const QPointer<DocumentWindow>& d : pending) {
        if (!d) continue;
        disconnect(d, nullptr, this, nullptr);
        delete d.data();
    }
    if (theMainWindow == this) theMainWindow = nullptr;
}

void MainWindow::ReadSettings() {
    int paletteX = 468, paletteY = 315;
    {
        const SettingsFile ini;
        const int autoSave = ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), 0);
        state.AutoSave = autoSave >= 0 && autoSave <= 2 ? uint8_t(autoSave) : 0;
        state.ShowGrid = ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), false);
        state.ShowReserved = ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), false);
        state.ImportDiffuse =
            ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ImportDiffusion"), false);
        paletteX = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("X"), 468);
        paletteY = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("Y"), 315);
        // A directory is a file name: never cut, or it would name another place.
        state.WorkDir = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("WorkDir"), DefaultWorkDir());
        recentFiles.Read(ini);
    }
    RebuildRecentMenu();

    // Its file is the settings file when the program has its usual name.
    restorer = std::make_unique<DesktopRestorer>(programFile, false, wiSize | wiLocation | wiState);

    recovery = std::make_unique<DocumentRecovery>();
    // The writer says so once, and again only after a write has succeeded.
    connect(recovery.get(), &DocumentRecovery::writeFailed, this,
            [this](const QString& message) { hintPanel->setText(message); });

    state.TextAsImage = false;
    state.TextString = QStringLiteral("Sample");
    state.TextFont = font();
    state.TextStyleCode = 1;
    state.TextLightColor = 0xFFFFFF;
    state.TextShadowColor = 0x808080;

    // Mask bitmaps placed in the settings directory replace the built-in ones;
    // the masks are built from them at the first edit that needs one.
    CarMasks::SetProgramSource(SettingsDirectory());

    paletteWindow = new PaletteWindow(this);
    connect(paletteWindow, &PaletteWindow::ColorChosen, this, &MainWindow::ChooseColor);
    paletteWindow->move(
        FitOnScreen(paletteWindow, QPoint(paletteX, paletteY), paletteWindow->size()).topLeft());
    paletteWindow->show();

    cursors = std::make_unique<CursorTable>();

    connect(mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    // A picture copied in another program while a document is active would
    // otherwise find its Paste items (and their shortcuts, which a disabled
    // submenu blocks) off until the document is activated again.
    connect(&ClipboardWatch::Instance(), &ClipboardWatch::changed, this, [this] {
        if (DocumentWindow* d = ActiveDocument()) d->ClipboardChanged();
    });

    state.BackIndex = 31;
    state.ForeIndex = 1;
    state.TransparentIndex = 0;
    UpdateColorPanel();
    DocumentsChanged();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        if (QWindow* window = windowHandle()) window->installEventFilter(this);
        FirstShow();
    }
}

void MainWindow::FirstShow() {
    const int depth = displayDepth ? displayDepth() : 32;
    if (depth < 8) {
        Dialogs::Current().Warning(this, WarningDepth);
        // Closing from inside the show would cut the show short; the close
        // runs as soon as the event loop does.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The number of colours as the display reports it: -1 above 8 bits.
    const int colours = depth <= 8 ? 1 << depth : -1;
    state.PaletteDevice = colours > 16 && colours <= 256;

    // What goes wrong with these files is reported once the main window is
    // on the screen, and so are their recent-files entries written: the
    // write waits for the disk.
    startingUp = true;
    Batch().AtStart = true;
    RestoreDesktop(*restorer, this, state.AutoSave,
                   [this](const QString& fileName) { OpenRestoredFile(fileName); });
    // Pictures a program that stopped left unsaved are offered once the
    // window is on the screen; the start files follow the answer.
    if (FindRecords()) {
        QMetaObject::invokeMethod(this, &MainWindow::OfferRecords, Qt::QueuedConnection);
        return;
    }
    OpenStartFiles();
}

void MainWindow::OpenStartFiles() {
    startDone = true;
    // The files named on the command line; one the restore opened already
    // just becomes active.
    OpenFiles(std::exchange(startFiles, {}), OpenedFrom::CommandLine);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!changesAnswered && !AskToSaveChangedDocuments()) {
        event->ignore();
        return;
    }
    // Every changed document was saved or given up: nothing is left to
    // recover. Only this clean exit removes the records.
    recovery->Finish();
    StoreDesktopAndSettings();
    event->accept();
    // The palette is a window of its own and would keep the program alive.
    if (paletteWindow) paletteWindow->hide();
}

bool MainWindow::HasChangedDocuments() const {
    const QList<DocumentWindow*> documents = DocumentWindows();
    return std::any_of(documents.cbegin(), documents.cend(),
                       [](DocumentWindow* d) { return d->Document().Modified(); });
}

bool MainWindow::AskToSaveChangedDocuments() {
    for (DocumentWindow* d : DocumentWindows())
        if (!d->MayClose()) return false;
    return true;
}

void MainWindow::StoreDesktopAndSettings(bool quiet) {
    // Every document window is still there. A settings file that cannot be
    // written must not keep the program from ending: after the one message
    // the close goes on without further writes.
    QString error;
    if (quiet ? !SaveDesktop(*restorer, this, state.AutoSave, &error)
              : !SaveDesktop(*restorer, this, state.AutoSave)) {
        if (quiet) std::fprintf(stderr, "raduzuzi: %s\n", qPrintable(error));
        return;
    }
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("X"), paletteWindow->x());
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("Y"), paletteWindow->y());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), state.ShowGrid);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), state.ShowReserved);
    // Files opened at the start whose window never came on the screen.
    StoreRecentFiles(ini);
    if (ini.UpdateFile()) return;
    if (quiet)
        std::fprintf(stderr, "raduzuzi: %s\n", qPrintable(ini.LastError()));
    else
        Dialogs::Current().Error(this, ini.LastError());
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The hint of the menu item or control under the mouse.
        hintPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && !fullIcon && windowHandle()->isExposed()) {
            // The window's first picture goes to the screen as this event is
            // handled; the large sizes of the icon and the settings that the
            // start changed follow once the loop is free.
            fullIcon = true;
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(ProgramIcon());
                setWindowIcon(ProgramIcon());
                StartUpShown();
            });
        }
        // The window system's own events (its mouse too) reach the widgets anyway.
        return QMainWindow::eventFilter(watched, event);
    }
    // The document's button bar fills the top panel, whatever its width.
    if (watched == topPanel && event->type() == QEvent::Resize)
        commands->ButtonBar()->setGeometry(topPanel->contentsRect());
    if (event->type() == QEvent::MouseMove) {
        const auto* me = static_cast<QMouseEvent*>(event);
        ForwardMouseMove(watched, me->modifiers(),
                         PointerPixel(PointerPosition(qobject_cast<QWidget*>(watched), *me)));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == this) {
        const auto* me = static_cast<QMouseEvent*>(event);
        ForwardMouseRelease(watched, me->button(), me->modifiers(),
                            PointerPixel(PointerPosition(qobject_cast<QWidget*>(watched), *me)));
    }
    return QMainWindow::eventFilter(watched, event);
}

QLabel* MainWindow::Panel(StatusPanel panel) const {
    switch (panel) {
    case StatusPanel::Size:
        return sizePanel;
    case StatusPanel::Position:
        return positionPanel;
    case StatusPanel::Rect:
        return rectPanel;
    }
    return nullptr;
}

QString MainWindow::PanelText(StatusPanel panel) const {
    return Panel(panel)->text();
}

void MainWindow::SetPanelText(StatusPanel panel, const QString& text) {
    Panel(panel)->setText(text);
}

QCursor MainWindow::Cursor(int number) const {
    return cursors ? cursors->Cursor(number) : QCursor(Qt::ArrowCursor);
}

void MainWindow::CommandStatesChanged(DocumentWindow* document) {
    if (document == activeDocument.data()) commands->Update();
}

void MainWindow::Trigger(CommandId id) {
    commands->Action(id)->trigger();
}

QToolButton* MainWindow::ToolButton(ToolKind tool) const {
    return toolPanel->ToolButton(tool);
}
QToolButton* MainWindow::UndoButton() const {
    return toolPanel->UndoButton();
}
QToolButton* MainWindow::ClearButton() const {
    return toolPanel->ClearButton();
}
ColorWell* MainWindow::ForegroundWell() const {
    return toolPanel->ForegroundWell();
}
ColorWell* MainWindow::BackgroundWell() const {
    return toolPanel->BackgroundWell();
}

QMenu* MainWindow::Menu(const QString& objectName) const {
    return commands->Menu(objectName);
}

// Colours --------------------------------------------------------------------------------

void MainWindow::InvalidateWells() {
    UpdateColorPanel();
    ForegroundWell()->update();
    BackgroundWell()->update();
}

// The colour pick has set the index itself; the palette window only moves
// the marker of that colour.
void MainWindow::ColorPicked(PickedColor which, uint8_t index) {
    if (!paletteWindow) return;
    paletteWindow->Mark(which, index);
}

void MainWindow::ChooseColor(PickedColor which, uint8_t index) {
    if (DocumentCount() == 0) return;
    DocumentWindow* document = ActiveDocument();
    if (paletteWindow) paletteWindow->Mark(which, index);
    switch (which) {
    case PickedColor::Fore:
        if (document) document->Document().SetForeIndex(index);
        state.ForeIndex = index;
        RepaintForegroundWell();
        break;
    case PickedColor::Back:
        if (document) document->Document().SetBackIndex(index);
        state.BackIndex = index;
        RepaintBackgroundWell();
        break;
    case PickedColor::Transparent:
        if (document) document->Document().SetTransparentIndex(index);
        state.TransparentIndex = index;
        break;
    }
}

void MainWindow::RepaintForegroundWell() {
    UpdateColorPanel();
    ForegroundWell()->update();
}

void MainWindow::RepaintBackgroundWell() {
    BackgroundWell()->update();
}

void MainWindow::UpdateColorPanel() {
    const uint8_t i = state.ForeIndex;
    colorPanel->setText(
        QStringLiteral("R : %1 G : %2 B : %3").arg(GameRed[i]).arg(GameGreen[i]).arg(GameBlue[i]));
}

// Document windows ------------------------------------------------------------------------

DocumentWindow* MainWindow::NewDocumentWindow(bool activate) {
    auto* document = new DocumentWindow(mdiArea, this, activate);
    // A window that goes away without being active changes the count all the same.
    connect(document, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { DocumentsChanged(); }, Qt::QueuedConnection);
    });
    document->show();
    if (activate) mdiArea->setActiveSubWindow(document);
    recovery->Track(document);
    return document;
}

void MainWindow::DocumentDestroying(DocumentWindow* document) {
    if (activeDocument == document) {
        activeDocument = nullptr;
        commands->SetActiveDocument(nullptr);
    }
    dyingDocuments.insert(document);
    connect(document, &QObject::destroyed, this, [this, document] { dyingDocuments.remove(document); });
}

QList<DocumentWindow*> MainWindow::DocumentWindows() const {
    QList<DocumentWindow*> documents;
    const QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* d = AsDocument(*it)) documents.append(d);
    return documents;
}

DocumentWindow* MainWindow::ActiveDocument() const {
    const QList<DocumentWindow*> documents = DocumentWindows();
    if (documents.isEmpty()) return nullptr;
    if (activeDocument && documents.contains(activeDocument.data())) return activeDocument.data();
    if (auto* d = AsDocument(mdiArea->currentSubWindow())) return d;
    return documents.first();
}

DocumentWindow* MainWindow::AsDocument(QMdiSubWindow* window) const {
    auto* d = qobject_cast<DocumentWindow*>(window);
    return d && !dyingDocuments.contains(d) ? d : nullptr;
}

void MainWindow::SubWindowActivated(QMdiSubWindow* window) {
    auto* now = AsDocument(window);
    // When the frame loses the focus to another window (the palette, another
    // program) the area reports no active child; the document stays active.
    if (!now && activeDocument && DocumentWindows().contains(activeDocument.data())) {
        DocumentsChanged();
        return;
    }
    DocumentWindow* previous = activeDocument.data();
    const bool changed = now != previous;
    if (changed) {
        activeDocument = now;
        if (previous) previous->SetActive(false);
        commands->SetActiveDocument(now);
        if (now) now->SetActive(true);
    }
    DocumentsChanged();
}

void MainWindow::DocumentsChanged() {
    const bool any = DocumentCount() > 0;
    toolPanel->setEnabled(any);
    if (!any) {
        toolPanel->ShowDown(ToolKind::None);
        state.CurrentTool = ToolKind::None;
        sizePanel->clear();
    }
    commands->Update();
    // Built when the menu opens: rebuilding it for every window that opens
    // would cost the square of their number.
    windowListStale = true;
}

QList<QAction*> MainWindow::WindowListActions() {
    if (windowListStale) RebuildWindowList();
    return windowList;
}

void MainWindow::RebuildWindowList() {
    windowListStale = false;
    QMenu* menu = Menu(QStringLiteral("windowMenu"));
    for (QAction* a : windowList) {
        menu->removeAction(a);
        delete a;
    }
    windowList.clear();
    if (windowListSeparator) {
        menu->removeAction(windowListSeparator);
        delete windowListSeparator;
        windowListSeparator = nullptr;
    }
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (AsDocument(w)) windows.append(w);
    if (windows.isEmpty()) return;
    windowListSeparator = menu->addSeparator();
    const DocumentWindow* active = ActiveDocument();
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        QString title = CaptionOfTitle(w->windowTitle());
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title;
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == active);
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) mdiArea->setActiveSubWindow(target);
        });
        windowList.append(a);
        ++number;
    }
}

// Tools --------------------------------------------------------------------------------------

void MainWindow::ChooseTool(ToolKind tool, bool down) {
    const Tool::Traits& traits = ToolFor(tool).Info();
    if (traits.ButtonOpensDialog) {
        ChooseTextTool();
        return;
    }
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    if (tool == ToolKind::None) {
        // The Arrow: no tool, no selection, no floating piece.
        d->CancelPlacement();
        d->WithdrawSelection();
        rectPanel->clear();
        toolPanel->ShowDown(ToolKind::None);
        state.CurrentTool = ToolKind::None;
        d->SetToolCursor(crDefault);
        return;
    }
    // A floating piece ends without its drop and the chosen tool is current,
    // also when its button was still down from before the placement.
    const bool placing = d->Placing();
    if (placing && !down) {
        toolPanel->ShowDown(tool);
        down = true;
    }
    if (!down) {
        // The current tool's button clicked again: no tool.
        state.CurrentTool = ToolKind::None;
        toolPanel->ShowDown(ToolKind::None);
        d->SetToolCursor(crDefault);
        return;
    }
    toolPanel->ShowDown(tool);
    state.CurrentTool = tool;
    if (placing) d->CancelPlacement();
    if (tool == ToolKind::Selection) d->WithdrawSelection();
    d->SetToolCursor(traits.Cursor);
}

void MainWindow::ChooseTextTool() {
    // The panel put the text button down; whatever the dialog does, the
    // Arrow shows pressed afterwards. The current tool is not changed here:
    // only a placement that starts makes it the text's.
    struct ArrowAfterwards {
        ToolPanel& panel;
        ~ArrowAfterwards() { panel.ShowDown(ToolKind::None); }
    } arrowAfterwards{*toolPanel};

    // The panel is disabled without a document; a click that arrives all the
    // same has nowhere to put the text.
    if (!ActiveDocument()) return;

    QImage picture;
    const TextDialogResult result = RunTextDialog(this, state, &picture, textDialogExec);
    if (result == TextDialogResult::Cancel) return;
    // The window active now receives the text.
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    d->Document().SetTextPiece(picture);

    if (result == TextDialogResult::PasteIntoImage) {
        d->StartTextPlacement();
        return;
    }
    // Paste As New Image goes through the clipboard, which keeps the picture
    // for later pastes; the flag lasts only for this one paste, also when an
    // error interrupts it.
    struct TextAsImageFor {
        bool& flag;
        explicit TextAsImageFor(bool& flag) : flag(flag) { flag = true; }
        ~TextAsImageFor() { flag = false; }
    } asImage(state.TextAsImage);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(PieceMimeData(picture).release());
    PasteAsNewImage();
}

void MainWindow::ShowArrowDown() {
    toolPanel->ShowDown(ToolKind::None);
}

// The host's commands ---------------------------------------------------------------------

void MainWindow::PasteAsNewImage() {
    const ClipboardPiece piece = DocumentWindow::ClipboardPicture();
    if (!piece.Message.isEmpty()) {
        Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}

void MainWindow::ImportPicture() {
    const Dialogs::ImportChoice choice =
        Dialogs::Current().ImportPicture(this, state.WorkDir, importDialogFileName, state.ImportDiffuse);
    if (!choice.Accepted) return;
    importDialogFileName = choice.FileName;
    if (choice.Diffuse != state.ImportDiffuse) RememberImportDiffuse(choice.Diffuse);
    const ClipboardPiece piece = ImportPictureAsking(
        this, choice.FileName, choice.Diffuse ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest);
    if (!piece.Ok()) {
        // A scale the user declined has nothing to say.
        if (!piece.Message.isEmpty()) Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}

void MainWindow::ForwardMouseMove(QObject* sender, Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (DocumentWindow* d = ActiveDocument())
        d->MouseMoved(sender, modifiers, pos);
    else
        positionPanel->clear();
}

void MainWindow::ForwardMouseRelease(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                     QPoint pos) {
    if (DocumentWindow* d = ActiveDocument()) d->MouseReleased(sender, button, modifiers, pos);
}

void MainWindow::ExitProgram() {
    close();
}

void MainWindow::ShowPalette(bool shown) {
    if (!paletteWindow) return;
    if (shown) {
        paletteWindow->show();
        paletteWindow->raise();
    } else {
        paletteWindow->hide();
    }
    commands->Update();
}

bool MainWindow::PaletteShown() const {
    return paletteWindow && paletteWindow->Shown();
}

void MainWindow::ShowReservedPixels(bool shown) {
    state.ShowReserved = shown;
    SettingsFile ini;
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), shown);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
    commands->Update();
    InvalidateDocuments();
}

void MainWindow::RememberImportDiffuse(bool diffuse) {
    state.ImportDiffuse = diffuse;
    SettingsFile ini;
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ImportDiffusion"), diffuse);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
}

void MainWindow::ShowPreferences() {
    RunPreferences(
        this, state.AutoSave, state.ShowGrid, [this] { InvalidateDocuments(); }, preferencesExec);
}

void MainWindow::InvalidateDocuments() {
    // The grid is drawn by each paint, so a repaint is all a new setting needs.
    const QList<DocumentWindow*> documents = DocumentWindows();
    for (auto it = documents.crbegin(); it != documents.crend(); ++it) {
        (*it)->update();
        if ((*it)->PaintBox()) (*it)->PaintBox()->update();
    }
}

void MainWindow::ShowAbout() {
    AboutBox about(this);
    about.exec();
}

void MainWindow::ShowHelp() {
    if (!helpWindow) helpWindow = new HelpWindow(this);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}
