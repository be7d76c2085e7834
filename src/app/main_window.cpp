#include "app/main_window.h"

#include "app/about_box.h"
#include "app/color_well.h"
#include "app/dropped_files.h"
#include "app/glyphs.h"
#include "app/help_window.h"
#include "app/open_batch.h"
#include "app/palette_window.h"
#include "app/preferences_dialog.h"
#include "app/program_icon.h"
#include "app/screen_fit.h"
#include "app/settings_file.h"
#include "app/speed_button_group.h"
#include "app/text_dialog.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "document/model/picture_view.h"
#include "document/pointer_position.h"
#include "document/picture_import_flow.h"
#include "document/wait_cursor.h"
#include "document/window_caption.h"
#include "edit/clipboard_image.h"
#include "edit/clipboard_watch.h"
#include "edit/picture_import.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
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
    setObjectName(QStringLiteral("MainForm"));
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
    BuildControls();
    BuildMenu();
    FormCreate();
}

MainWindow::~MainWindow() {
    // The document windows go first, while everything they may reach here
    // still exists; their activation changes are of no interest any more.
    disconnect(ui.MdiArea, nullptr, this, nullptr);
    // Closed windows whose release is still pending are no longer listed by
    // the area, so every document below it goes.
    const QList<DocumentWindow*> documents = ui.MdiArea->findChildren<DocumentWindow*>();
    QList<QPointer<DocumentWindow>> pending(documents.cbegin(), documents.cend());
    for (const QPointer<DocumentWindow>& d : pending) {
        if (!d) continue;
        disconnect(d, nullptr, this, nullptr);
        delete d.data();
    }
    if (theMainWindow == this) theMainWindow = nullptr;
}

void MainWindow::FormCreate() {
    int paletteX = 468, paletteY = 315;
    {
        const SettingsFile ini;
        const int autoSave = ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), 0);
        state.AutoSave = autoSave >= 0 && autoSave <= 2 ? uint8_t(autoSave) : 0;
        state.ShowGrid = ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), false);
        state.ShowReserved = ini.ReadBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), false);
        paletteX = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("X"), 468);
        paletteY = ini.ReadInteger(QStringLiteral("Palette"), QStringLiteral("Y"), 315);
        // A directory is a file name: never cut, or it would name another place.
        state.WorkDir = ini.ReadString(QStringLiteral("Paths"), QStringLiteral("WorkDir"), DefaultWorkDir());
        recentFiles.Read(ini);
    }
    RebuildRecentMenu();

    // Its file is the settings file when the program has its usual name.
    restorer = std::make_unique<DesktopRestorer>(programFile, false, wiSize | wiLocation | wiState);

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

    connect(ui.MdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    // A picture copied in another program while a document is active would
    // otherwise find its Paste items (and their shortcuts, which a disabled
    // submenu blocks) off until the document is activated again.
    connect(&ClipboardWatch::Instance(), &ClipboardWatch::changed, this, [this] {
        if (DocumentWindow* d = ActiveDocument()) d->ClipboardChanged();
    });

    ui.CmShowReserved->setChecked(state.ShowReserved);
    state.BackIndex = 31;
    state.ForeIndex = 1;
    state.TransparentIndex = 0;
    UpdatePanelCol();
    UpdateMenuItems();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        if (QWindow* window = windowHandle()) window->installEventFilter(this);
        FormShow();
    }
}

void MainWindow::FormShow() {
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
    // The files named on the command line; one the restore opened already
    // just becomes active.
    OpenFiles(std::exchange(startFiles, {}), OpenedFrom::CommandLine);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!changesAnswered && !AskToSaveChangedDocuments()) {
        event->ignore();
        return;
    }
    FormClose();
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
        if (!d->FormCloseQuery()) return false;
    return true;
}

void MainWindow::FormClose() {
    // Every document window is still there. A settings file that cannot be
    // written must not keep the program from ending: after the one message
    // the close goes on without further writes.
    if (!SaveDesktop(*restorer, this, state.AutoSave)) return;
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("X"), paletteWindow->x());
    ini.WriteInteger(QStringLiteral("Palette"), QStringLiteral("Y"), paletteWindow->y());
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), state.ShowGrid);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), state.ShowReserved);
    // Files opened at the start whose window never came on the screen.
    StoreRecentFiles(ini);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The hint of the menu item or control under the mouse.
        ui.PanelStatus->setText(static_cast<QStatusTipEvent*>(event)->tip());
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
    if (event->type() == QEvent::MouseMove) {
        const auto* me = static_cast<QMouseEvent*>(event);
        FormMouseMove(watched, me->modifiers(),
                      PointerPixel(PointerPosition(qobject_cast<QWidget*>(watched), *me)));
    } else if (event->type() == QEvent::MouseButtonRelease && watched == this) {
        const auto* me = static_cast<QMouseEvent*>(event);
        FormMouseUp(watched, me->button(), me->modifiers(),
                    PointerPixel(PointerPosition(qobject_cast<QWidget*>(watched), *me)));
    }
    return QMainWindow::eventFilter(watched, event);
}

QLabel* MainWindow::Panel(StatusPanel panel) const {
    switch (panel) {
    case StatusPanel::Size:
        return ui.PanelSize;
    case StatusPanel::Position:
        return ui.PanelPos;
    case StatusPanel::Rect:
        return ui.PanelRect;
    }
    return nullptr;
}

QString MainWindow::PanelText(StatusPanel panel) const {
    return Panel(panel)->text();
}

void MainWindow::SetPanelText(StatusPanel panel, const QString& text) {
    Panel(panel)->setText(text);
}

void MainWindow::EnableUndo(bool enabled) {
    ui.UndoButton->setEnabled(enabled);
}

void MainWindow::EnableClear(bool enabled) {
    ui.ClearButton->setEnabled(enabled);
}

QWidget* MainWindow::ToolbarHost() {
    return ui.ReservedPanel;
}

QCursor MainWindow::Cursor(int number) const {
    return cursors ? cursors->Cursor(number) : QCursor(Qt::ArrowCursor);
}

void MainWindow::InvalidateWells() {
    UpdatePanelCol();
    ui.ForeGround->update();
    ui.BackGround->update();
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
        ForeGroundPaint();
        break;
    case PickedColor::Back:
        if (document) document->Document().SetBackIndex(index);
        state.BackIndex = index;
        BackGroundPaint();
        break;
    case PickedColor::Transparent:
        if (document) document->Document().SetTransparentIndex(index);
        state.TransparentIndex = index;
        break;
    }
}

void MainWindow::ForeGroundPaint() {
    UpdatePanelCol();
    ui.ForeGround->update();
}

void MainWindow::BackGroundPaint() {
    ui.BackGround->update();
}

void MainWindow::UpdatePanelCol() {
    const uint8_t i = state.ForeIndex;
    ui.PanelCol->setText(
        QStringLiteral("R : %1 G : %2 B : %3").arg(GameRed[i]).arg(GameGreen[i]).arg(GameBlue[i]));
}

DocumentWindow* MainWindow::NewDocumentWindow() {
    auto* document = new DocumentWindow(ui.MdiArea, this);
    // A window that goes away without being active changes the count all the same.
    connect(document, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { UpdateMenuItems(); }, Qt::QueuedConnection);
    });
    document->show();
    ui.MdiArea->setActiveSubWindow(document);
    return document;
}

void MainWindow::DocumentDestroying(DocumentWindow* document) {
    if (activeDocument == document) {
        activeDocument = nullptr;
        // Its menus go with it; the main window's own come back.
        MergeMenus(nullptr);
    }
    dyingDocuments.insert(document);
    connect(document, &QObject::destroyed, this, [this, document] { dyingDocuments.remove(document); });
}

QList<DocumentWindow*> MainWindow::DocumentWindows() const {
    QList<DocumentWindow*> documents;
    const QList<QMdiSubWindow*> windows = ui.MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* d = AsDocument(*it)) documents.append(d);
    return documents;
}

DocumentWindow* MainWindow::ActiveDocument() const {
    const QList<DocumentWindow*> documents = DocumentWindows();
    if (documents.isEmpty()) return nullptr;
    if (activeDocument && documents.contains(activeDocument.data())) return activeDocument.data();
    if (auto* d = AsDocument(ui.MdiArea->currentSubWindow())) return d;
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
        UpdateMenuItems();
        return;
    }
    DocumentWindow* previous = activeDocument.data();
    const bool changed = now != previous;
    if (changed) {
        activeDocument = now;
        if (previous) previous->ActivationChanged(false);
    }
    // Also when the active window is gone: its menus went with it.
    MergeMenus(now);
    if (changed && now) now->ActivationChanged(true);
    UpdateMenuItems();
}

void MainWindow::MergeMenus(const DocumentWindow* document) {
    QList<MenuEntry> merged;
    QList<DocumentWindow::MenuGroup> documentMenus;
    if (document) documentMenus = document->MenuGroups();
    QSet<int> replaced;
    for (const DocumentWindow::MenuGroup& g : documentMenus)
        if (g.Menu) replaced.insert(g.Group);
    for (const MenuEntry& e : mainMenus)
        if (!replaced.contains(e.Group)) merged.append(e);
    for (const DocumentWindow::MenuGroup& g : documentMenus)
        if (g.Menu) merged.append({g.Group, g.Menu});
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MenuEntry& a, const MenuEntry& b) { return a.Group < b.Group; });
    menuBar()->clear();
    for (const MenuEntry& e : merged)
        menuBar()->addMenu(e.Menu);
}

void MainWindow::UpdateMenuItems() {
    const bool any = DocumentCount() > 0;
    for (QAction* a : {ui.CmTile, ui.CmTileHorz, ui.CmCascade, ui.CmArrangeIcons, ui.CmCloseAll})
        a->setEnabled(any);
    ui.PCXTool->setEnabled(any);
    if (!any) {
        ui.ToolGroup->SetDown(ui.Arrow);
        state.CurrentTool = ToolKind::None;
        ui.PanelSize->clear();
    }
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
    for (QAction* a : windowList) {
        ui.CmWindow->removeAction(a);
        delete a;
    }
    windowList.clear();
    if (windowListSeparator) {
        ui.CmWindow->removeAction(windowListSeparator);
        delete windowListSeparator;
        windowListSeparator = nullptr;
    }
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : ui.MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (AsDocument(w)) windows.append(w);
    if (windows.isEmpty()) return;
    windowListSeparator = ui.CmWindow->addSeparator();
    const DocumentWindow* active = ActiveDocument();
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        QString title = CaptionOfTitle(w->windowTitle());
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString text = number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title;
        QAction* a = ui.CmWindow->addAction(text);
        a->setCheckable(true);
        a->setChecked(w == active);
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) ui.MdiArea->setActiveSubWindow(target);
        });
        windowList.append(a);
        ++number;
    }
}

void MainWindow::SpeedButtonsClick(QAbstractButton* button) {
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    // A floating piece ends without its drop and the chosen tool is current,
    // also when its button was still down from before the placement.
    const bool placing = d->Placing();
    if (placing && !button->isChecked()) ui.ToolGroup->SetDown(button);
    if (!button->isChecked()) {
        // The current tool's button clicked again: no tool.
        state.CurrentTool = ToolKind::None;
        ui.ToolGroup->SetDown(ui.Arrow);
        d->SetToolCursor(crDefault);
        return;
    }
    const ToolKind tool = ToolFromTag(button->property("Tag").toInt());
    state.CurrentTool = tool;
    if (placing) d->CancelPlacement();
    if (tool == ToolKind::Selection) d->DropSelection();
    d->SetToolCursor(Traits(tool).Cursor);
}

void MainWindow::ArrowClick() {
    DocumentWindow* d = ActiveDocument();
    if (!d) return;
    d->CancelPlacement();
    d->DropSelection();
    ui.PanelRect->clear();
    if (!ui.Arrow->isChecked()) ui.ToolGroup->SetDown(ui.Arrow);
    state.CurrentTool = ToolKind::None;
    d->SetToolCursor(crDefault);
}

void MainWindow::btnFontClick() {
    // The group put the text button down; whatever the dialog does, the
    // Arrow shows pressed afterwards. The current tool is not changed here:
    // only a placement that starts makes it 10.
    struct ArrowAfterwards {
        MainWindow& form;
        ~ArrowAfterwards() { form.ui.ToolGroup->SetDown(form.ui.Arrow); }
    } arrowAfterwards{*this};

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
    NewFromClipboard();
}

void MainWindow::ShowArrowDown() {
    ui.ToolGroup->SetDown(ui.Arrow);
}

void MainWindow::NewFromClipboard() {
    const ClipboardPiece piece = DocumentWindow::ClipboardPicture();
    if (!piece.Message.isEmpty()) {
        Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}

void MainWindow::CmImportPictureClick() {
    const Dialogs::ImportChoice choice =
        Dialogs::Current().ImportPicture(this, state.WorkDir, importDialogFileName, importDiffuse);
    if (!choice.Accepted) return;
    importDialogFileName = choice.FileName;
    importDiffuse = choice.Diffuse;
    const ClipboardPiece piece = ImportPictureAsking(
        this, choice.FileName, choice.Diffuse ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest);
    if (!piece.Ok()) {
        if (!piece.Message.isEmpty()) Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}

void MainWindow::UndoButtonClick() {
    const WaitCursor wait;
    if (DocumentWindow* d = ActiveDocument()) d->UndoButtonClick();
}

void MainWindow::ClearButtonClick() {
    const WaitCursor wait;
    if (DocumentWindow* d = ActiveDocument()) d->ClearButtonClick();
}

void MainWindow::FormMouseMove(QObject* sender, Qt::KeyboardModifiers shift, QPoint pos) {
    if (DocumentWindow* d = ActiveDocument())
        d->PaintBoxMouseMove(sender, shift, pos);
    else
        ui.PanelPos->clear();
}

void MainWindow::FormMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                             QPoint pos) {
    if (DocumentWindow* d = ActiveDocument()) d->PaintBoxMouseUp(sender, button, shift, pos);
}

void MainWindow::MDICloseClick() {
    close();
}

void MainWindow::CmShowPaletteClick() {
    ui.CmShowPalette->toggle();
}

void MainWindow::CmShowReservedClick(bool on) {
    state.ShowReserved = on;
    ui.CmShowReserved->setChecked(on);
    SettingsFile ini;
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowReserved"), on);
    if (!ini.UpdateFile()) Dialogs::Current().Error(this, ini.LastError());
    InvalidateDocuments();
}

void MainWindow::cmPrefClick() {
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

void MainWindow::CmAboutClick() {
    AboutBox about(this);
    about.exec();
}

void MainWindow::CmHelpClick() {
    if (!helpWindow) helpWindow = new HelpWindow(this);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}
