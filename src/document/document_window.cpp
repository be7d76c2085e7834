#include "document/document_window.h"

#include "document/dialogs.h"
#include "document/pointer_position.h"
#include "document/scroll_box.h"
#include "document/wait_cursor.h"
#include "document/window_caption.h"
#include "edit/paste_ops.h"
#include "edit/picture_import.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The image, zoomed; its paint handler and mouse events go to the window.
class PaintBoxWidget final : public QWidget {
public:
    PaintBoxWidget(DocumentWindow* form, QWidget* parent) : QWidget(parent), form(form) {
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        form->PaintBoxPaintExposed(painter, e->region());
    }
    void mousePressEvent(QMouseEvent* e) override {
        form->PaintBoxMouseDown(this, e->button(), e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        form->PaintBoxMouseMove(this, e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        form->PaintBoxMouseUp(this, e->button(), e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void wheelEvent(QWheelEvent* e) override {
        form->PaintBoxMouseWheel(e->modifiers(), e->angleDelta(), e->pixelDelta(), PointerPosition(this, *e));
        e->accept();
    }

private:
    DocumentWindow* form;
};

} // namespace

DocumentWindow::DocumentWindow(QMdiArea* area, DocumentHost* host)
    : QMdiSubWindow(nullptr), host(host), gesture(document, *this) {
    Q_ASSERT(host);
    // A closed document window is freed at once, never just hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    toolbarHost = host->ToolbarHost();

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);

    client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ui.ScrollView = new ScrollBox(client);
    ui.ScrollView->setFrameShape(QFrame::NoFrame);
    ui.ScrollView->SetOnMouseDown([this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseDown(sender, e->button(), e->modifiers(),
                          PointerPixel(PointerPosition(ui.ScrollView->viewport(), *e)));
    });
    ui.ScrollView->SetOnMouseMove([this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseMove(sender, e->modifiers(),
                          PointerPixel(PointerPosition(ui.ScrollView->viewport(), *e)));
    });
    ui.ScrollView->SetOnMouseUp([this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseUp(sender, e->button(), e->modifiers(),
                        PointerPixel(PointerPosition(ui.ScrollView->viewport(), *e)));
    });
    // Beside the picture the wheel acts as over it.
    ui.ScrollView->SetOnWheel([this](QWheelEvent* e) {
        const QPointF at = PointerPosition(ui.ScrollView->viewport(), *e) - QPointF(ui.PaintBox->pos());
        PaintBoxMouseWheel(e->modifiers(), e->angleDelta(), e->pixelDelta(), at);
    });
    // The scroll box has handled its mouse events; passed on to the window
    // they would reach the handlers a second time in other coordinates.
    ui.ScrollView->setAttribute(Qt::WA_NoMousePropagation);
    ui.ScrollView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    layout->addWidget(ui.ScrollView);
    ui.PaintBox = new PaintBoxWidget(this, nullptr);
    ui.PaintBox->resize(256, 164);
    ui.ScrollView->setWidget(ui.PaintBox);
    setWidget(client);

    CreateButtonBar();
    CreateMenus();

    const SharedState& state = host->State();
    document.SetColors(state.ForeIndex, state.BackIndex, state.TransparentIndex);
    commands.Paste = ClipboardHoldsBitmap();
    ConnectDocument();
    UpdateCommandStates();

    if (area) area->addSubWindow(this);
    show();
    SetClientSize(274, 164);
}

DocumentWindow::~DocumentWindow() {
    // While QMdiSubWindow's destructor runs the area activates another
    // window and reports it; the host must not take us for a document then.
    host->DocumentDestroying(this);
    // Out of the frame while still whole: the frame reports the change of its
    // active window, and whoever follows it may still ask this window to
    // deactivate (the frame's own destructor would report it half destroyed,
    // when the frame was not the active window as the window went).
    if (QMdiArea* area = mdiArea()) area->removeSubWindow(this);
    // The document goes with us; what it says on its way out is of no interest.
    document.disconnect(this);
    ResetScreenCursor();
    busy.reset();
    // Take the button bar back from the main window so that it goes with us.
    if (bar && bar->parentWidget() != client) bar->setParent(client);
}

void DocumentWindow::ConnectDocument() {
    connect(&document, &ImageDocument::pixelsChanged, this, &DocumentWindow::RequestRepaint);
    connect(&document, &ImageDocument::selectionChanged, this, &DocumentWindow::RequestRepaint);
    connect(&document, &ImageDocument::undoAvailableChanged, this, &DocumentWindow::UpdateCommandStates);
    connect(&document, &ImageDocument::redoAvailableChanged, this, &DocumentWindow::UpdateCommandStates);
    connect(&document, &ImageDocument::sizeChanged, this, [this] {
        FitToPicture();
        UpdateSizePanel();
    });
    connect(&document, &ImageDocument::maskChanged, this, [this] {
        commands.Clear = document.MaskOn();
        UpdateCommandStates();
        UpdateSizePanel();
    });
}

// Command states and repaints ------------------------------------------------------

void DocumentWindow::SetCutCopy(bool enabled) {
    commands.CutCopyItems = commands.CutCopyButtons = enabled;
}

void DocumentWindow::UpdateCommandStates() {
    for (QAction* a : {ui.cmCut, ui.cmCopy})
        a->setEnabled(commands.CutCopyItems);
    for (QToolButton* b : {ui.btnCut, ui.btnCopy})
        b->setEnabled(commands.CutCopyButtons);
    ui.cmIntoSel->setEnabled(commands.IntoSelection);
    ui.cmPaste->menuAction()->setEnabled(commands.Paste);
    ui.btnPaste->setEnabled(commands.Paste);
    ui.cmClear->setEnabled(commands.Clear);
    ui.cmUndo->setEnabled(document.UndoAvailable());
    ui.cmRedo->setEnabled(document.RedoAvailable());
    ui.CmZoomIn->setEnabled(commands.ZoomIn);
    ui.cmZoomInItem->setEnabled(commands.ZoomIn);
    ui.CmZoomOut->setEnabled(commands.ZoomOut);
    ui.cmZoomOutItem->setEnabled(commands.ZoomOut);
    // The tool panel's buttons act on the active document only.
    if (active) {
        host->EnableUndo(document.UndoAvailable());
        host->EnableClear(commands.Clear);
    }
}

DocumentWindow::RepaintScope::RepaintScope(DocumentWindow& window) : window(window) {
    ++window.repaintDepth;
}

DocumentWindow::RepaintScope::~RepaintScope() {
    if (--window.repaintDepth == 0 && window.repaintPending) window.PaintBoxPaint();
}

void DocumentWindow::RequestRepaint() {
    if (repaintDepth > 0)
        repaintPending = true;
    else
        PaintBoxPaint();
}

// Opening and painting ---------------------------------------------------------------

void DocumentWindow::SetClientSize(int width, int height) {
    if (layout()) layout()->activate();
    QSize extra = size() - client->size();
    if (!isVisible() || extra.width() < 0 || extra.height() < 0) {
        const QMargins m = contentsMargins();
        extra = QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    QSize outer = QSize(width, height) + extra;
    // A small picture still gets a window as wide as its title bar needs for
    // the icon, the caption buttons and a little of the caption; the picture
    // stays at the top left of the wider client area.
    outer.setWidth(std::max(outer.width(), minimumSizeHint().width()));
    resize(outer);
}

void DocumentWindow::FitToPicture() {
    const QImage& picture = document.Picture();
    // A window without a picture keeps its size.
    if (picture.isNull()) return;
    const int scale = zoomFactor > 0 ? zoomFactor : 1;
    ui.PaintBox->resize(picture.width() * scale, picture.height() * scale);
    ui.PaintBox->setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (!isMaximized()) SetClientSize(ui.PaintBox->width(), ui.PaintBox->height());
}

bool DocumentWindow::OpenImageFile(const QString& fileName) {
    const int message = LoadImageFile(fileName);
    if (message != 0) {
        Dialogs::Current().Error(this, FormatFileMessage(message, fileName));
        // Nothing is modified, so the ordinary close asks nothing and frees us.
        close();
        return false;
    }
    return true;
}

int DocumentWindow::LoadImageFile(const QString& fileName) {
    const WaitCursor hourglass;
    const RepaintScope repaint(*this);
    setWindowTitle(TitleForCaption(fileName));
    const int message = document.Open(fileName);
    if (message != 0) return message;
    commands.Clear = document.MaskOn();
    UpdateCommandStates();
    UpdateSizePanel();
    ui.PaintBox->update();
    return 0;
}

void DocumentWindow::LoadFromClipboard(const ClipboardPiece& piece) {
    const WaitCursor hourglass;
    const RepaintScope repaint(*this);
    setWindowTitle(TitleForCaption(UnnamedDocumentName));
    document.LoadFromClipboard(piece, host->State().TextAsImage);
    UpdateSizePanel();
}

const QImage& DocumentWindow::ComposedPicture() {
    switch (gesture.WindowTool()) {
    case ToolKind::PlacePaste:
        return document.Compose(true);
    case ToolKind::PlaceText: {
        // The whole text piece floats, as a pasted piece does.
        const QImage& text = document.TextPiece();
        return document.Compose(text, PieceTopLeft(gesture.LastPoint(), text.size()));
    }
    default:
        return document.Compose(false);
    }
}

void DocumentWindow::PaintBoxPaint() {
    repaintPending = false;
    if (!document.HasImage()) return;
    // Only the pixels that differ from the screen are drawn again, unless
    // the zoom, the grid or the reserved-pixel mark changed since the screen
    // was drawn.
    const PictureView::Damage damage =
        view.Refresh(ComposedPicture(), zoomFactor, zoomFactor > 4 && host->State().ShowGrid, Overlay());
    if (damage.Whole)
        ui.PaintBox->update();
    else if (!damage.Region.isEmpty())
        ui.PaintBox->update(damage.Region);
}

void DocumentWindow::PaintBoxPaintExposed(QPainter& painter, const QRegion& exposed) {
    if (!document.HasImage()) return;
    const PictureView::Damage damage = view.Paint(
        painter, ComposedPicture(), zoomFactor, zoomFactor > 4 && host->State().ShowGrid, exposed, Overlay());
    if (!damage.Region.isEmpty()) ui.PaintBox->update(damage.Region);
    if (damage.Whole) ui.PaintBox->update();
}

ReservedOverlay DocumentWindow::Overlay() const {
    const int orientation = document.Orientation();
    if (!host->State().ShowReserved || !document.MaskOn() || orientation < 0 ||
        orientation >= OrientationCount)
        return {};
    return {&CarMasks::Program()[orientation]};
}

// Activation ----------------------------------------------------------------------------

void DocumentWindow::ActivationChanged(bool nowActive) {
    const RepaintScope repaint(*this);
    if (!nowActive) {
        // A piece floats only over the active window; another one's tool
        // must not find it.
        CancelPlacement();
        UndockButtonBar();
        active = false;
        host->EnableClear(false);
        host->EnableUndo(false);
        SetToolCursor(crDefault);
        host->InvalidateWells();
        return;
    }
    active = true;
    commands.Clear = document.MaskOn();
    commands.Paste = ClipboardHoldsBitmap();
    SetCutCopy(document.HasSelection());
    commands.IntoSelection = document.HasSelection();
    UpdateCommandStates();
    host->SetPanelText(StatusPanel::Rect,
                       document.HasSelection() ? SelectionStatusText(document.Selection()) : QString());

    const SharedState& state = host->State();
    gesture.TakeCurrentTool();
    // A piece being placed keeps its cursor.
    if (!Traits(gesture.WindowTool()).KeepsCursor) SetToolCursor(Traits(gesture.WindowTool()).Cursor);

    DockButtonBar();
    document.SetColors(state.ForeIndex, state.BackIndex, state.TransparentIndex);
    UncheckZoomItems();
    CheckZoomItem();
    UpdateSizePanel();
    PaintBoxPaint();
    host->InvalidateWells();
}

void DocumentWindow::DockButtonBar() {
    if (!toolbarHost || !bar) return;
    bar->setParent(toolbarHost);
    if (QLayout* hostLayout = toolbarHost->layout()) {
        if (auto* box = qobject_cast<QBoxLayout*>(hostLayout))
            box->addWidget(bar, 1);
        else
            hostLayout->addWidget(bar);
    } else {
        bar->setGeometry(toolbarHost->contentsRect());
        toolbarHost->installEventFilter(this); // keeps the bar filling the host
        // The host's own controls (at its left, where the bar has no buttons)
        // stay on top and keep their clicks.
        bar->lower();
    }
    bar->show();
}

void DocumentWindow::UndockButtonBar() {
    if (!toolbarHost || !bar) return;
    bar->hide();
    toolbarHost->removeEventFilter(this);
    if (bar->parentWidget() != client) {
        bar->setParent(client);
        bar->setGeometry(0, 0, client->width(), 35);
    }
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolbarHost && event->type() == QEvent::Resize && bar &&
        bar->parentWidget() == toolbarHost && !toolbarHost->layout())
        bar->setGeometry(toolbarHost->contentsRect());
    return QMdiSubWindow::eventFilter(watched, event);
}

void DocumentWindow::SetToolCursor(CursorNumber cursor) {
    ui.ScrollView->setCursor(host->Cursor(cursor));
}

void DocumentWindow::DropSelection() {
    const RepaintScope repaint(*this);
    document.DropSelection();
    SetCutCopy(false);
    commands.IntoSelection = false;
    UpdateCommandStates();
    RequestRepaint();
}

// Saving and closing ---------------------------------------------------------------------------

void DocumentWindow::CmSaveClick() {
    if (document.IsUnnamed())
        CmSaveAsClick();
    else
        WriteImageFile();
}

void DocumentWindow::CmSaveAsClick() {
    const Dialogs::FileChoice choice = Dialogs::Current().SaveFile(
        this, QStringLiteral("File save as..."), host->State().WorkDir,
        QStringLiteral("BMP Files (*.BMP *.bmp)"), QStringLiteral("BMP"), saveDialogFileName);
    if (!choice.Accepted) return;
    saveDialogFileName = choice.FileName;
    document.SetFileName(choice.FileName);
    setWindowTitle(TitleForCaption(choice.FileName));
    WriteImageFile();
}

bool DocumentWindow::WriteImageFile() {
    const RepaintScope repaint(*this);
    EndGesture(); // no rubber band or floating frame goes into the file
    // Another program's edit of the file is not overwritten unasked; "No"
    // keeps this document changed.
    if (document.FileChangedOnDisk() &&
        !Dialogs::Current().Ask(this,
                                document.FileName() +
                                    QStringLiteral(" has been changed by another program. Save anyway ?")))
        return false;
    const int message = document.Write();
    RequestRepaint();
    if (message != 0) {
        Dialogs::Current().Error(this, FormatFileMessage(message, document.FileName()));
        return false;
    }
    host->FileSaved(document.FileName());
    return true;
}

void DocumentWindow::CmImportPictureClick() {
    host->CmImportPictureClick();
}

void DocumentWindow::CmExportPngClick() {
    if (!document.HasImage()) return;
    const RepaintScope repaint(*this);
    EndGesture(); // no rubber band or floating frame goes into the file
    QString suggested = exportDialogFileName;
    if (suggested.isEmpty()) {
        const QFileInfo named(document.FileName());
        suggested = document.IsUnnamed()
                        ? UnnamedDocumentName + QStringLiteral(".png")
                        : named.dir().filePath(named.completeBaseName() + QStringLiteral(".png"));
    }
    const Dialogs::FileChoice choice = Dialogs::Current().SaveFile(
        this, QStringLiteral("Export PNG"), host->State().WorkDir, QStringLiteral("PNG Files (*.png *.PNG)"),
        QStringLiteral("png"), suggested);
    if (!choice.Accepted) return;
    exportDialogFileName = choice.FileName;
    const int message = WritePicturePng(document.Picture(), choice.FileName);
    if (message != 0) Dialogs::Current().Error(this, FormatFileMessage(message, choice.FileName));
}

bool DocumentWindow::FormCloseQuery() {
    if (!document.Modified()) return true;
    const QString text = CaptionOfTitle(windowTitle()) + QStringLiteral(" is changed. Do you want save ?");
    switch (Dialogs::Current().Confirm(this, text)) {
    case Dialogs::Answer::Yes:
        CmSaveClick();
        return !document.Modified();
    case Dialogs::Answer::Cancel:
        return false;
    default:
        return true;
    }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void DocumentWindow::cmCloseClick() {
    deleteLater();
}

// Forwarded to the main window ---------------------------------------------------------------

void DocumentWindow::CmOpenClick() {
    host->MDIOpenClick();
}
void DocumentWindow::CmExitClick() {
    host->MDICloseClick();
}
void DocumentWindow::CmCascadeClick() {
    host->CmCascadeClick();
}
void DocumentWindow::CmTileVertClick() {
    host->CmTileClick();
}
void DocumentWindow::CmTileHorzClick() {
    host->CmTileHorzClick();
}

void DocumentWindow::ChildMousePaletteMouseMove() {
    if (!host->PanelText(StatusPanel::Position).isEmpty())
        host->SetPanelText(StatusPanel::Position, QString());
}

void DocumentWindow::EditButtonUpClick() {
    gesture.SetPenSize(gesture.PenSize() + 1);
    ui.PenDisplay->setText(QString::number(gesture.PenSize()));
}

void DocumentWindow::EditButtonDownClick() {
    gesture.SetPenSize(gesture.PenSize() - 1);
    ui.PenDisplay->setText(QString::number(gesture.PenSize()));
}

// Mouse input -------------------------------------------------------------------------------------

QPoint DocumentWindow::MapToImage(QPoint pos) const {
    return ImagePoint(pos, zoomFactor);
}

void DocumentWindow::ShowPosition(QObject* sender, QPoint at) {
    if (sender == ui.PaintBox)
        host->SetPanelText(StatusPanel::Position, QStringLiteral("(%1,%2)").arg(at.x()).arg(at.y()));
    else if (!host->PanelText(StatusPanel::Position).isEmpty())
        host->SetPanelText(StatusPanel::Position, QString());
}

void DocumentWindow::mouseMoveEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseMoveEvent(event);
    PaintBoxMouseMove(this, event->modifiers(), PointerPixel(PointerPosition(this, *event)));
}

void DocumentWindow::mouseReleaseEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseReleaseEvent(event);
    PaintBoxMouseUp(this, event->button(), event->modifiers(), PointerPixel(PointerPosition(this, *event)));
}

void DocumentWindow::PaintBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                       QPoint pos) {
    const RepaintScope repaint(*this);
    raise();
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    const QPoint at = MapToImage(pos);
    ShowPosition(sender, at);
    gesture.Press(at, button, shift);
    RequestRepaint();
}

void DocumentWindow::PaintBoxMouseMove(QObject* sender, Qt::KeyboardModifiers, QPoint pos) {
    const RepaintScope repaint(*this);
    QPoint at = MapToImage(pos);
    ShowPosition(sender, at);
    if (!gesture.Tracking()) return;
    // Against the scroll box's client size in window pixels, as the mapped
    // values stand; there is no lower limit.
    const QSize limit = ui.ScrollView->viewport()->size();
    at = QPoint(std::min(at.x(), limit.width()), std::min(at.y(), limit.height()));
    gesture.Move(at);
    RequestRepaint();
}

void DocumentWindow::PaintBoxMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
    const RepaintScope repaint(*this);
    if (!gesture.Tracking()) return;
    gesture.Release(MapToImage(pos));
    RequestRepaint();
}

// GestureHost ------------------------------------------------------------------------------------------

ToolKind DocumentWindow::CurrentTool() const {
    return host->State().CurrentTool;
}

void DocumentWindow::SetCurrentTool(ToolKind tool) {
    host->State().CurrentTool = tool;
}

void DocumentWindow::ShowArrowDown() {
    host->ShowArrowDown();
}

void DocumentWindow::SetScreenCursor(CursorNumber cursor) {
    if (screenCursorSet) {
        QApplication::changeOverrideCursor(host->Cursor(cursor));
    } else {
        QApplication::setOverrideCursor(host->Cursor(cursor));
        screenCursorSet = true;
    }
}

void DocumentWindow::ResetScreenCursor() {
    if (!screenCursorSet) return;
    screenCursorSet = false;
    QApplication::restoreOverrideCursor();
}

void DocumentWindow::SetBusy(bool on) {
    if (on)
        busy = std::make_unique<WaitCursor>();
    else
        busy.reset();
}

void DocumentWindow::SetRectText(const QString& text) {
    host->SetPanelText(StatusPanel::Rect, text);
}

void DocumentWindow::ColorPicked(PickedColor which, uint8_t index) {
    SharedState& state = host->State();
    switch (which) {
    case PickedColor::Transparent:
        state.TransparentIndex = index;
        host->ColorPicked(which, index);
        break;
    case PickedColor::Fore:
        state.ForeIndex = index;
        host->ColorPicked(which, index);
        host->InvalidateWells();
        break;
    case PickedColor::Back:
        state.BackIndex = index;
        host->ColorPicked(which, index);
        host->InvalidateWells();
        break;
    }
}

void DocumentWindow::SelectionFinished() {
    SetCutCopy(true);
    commands.IntoSelection = true;
    UpdateCommandStates();
}

QPoint DocumentWindow::PlacementStart() {
    // The middle of the client area, and the image point under it.
    const QPoint middle(client->width() / 2, client->height() / 2);
    return MapToImage(ui.PaintBox->mapFrom(client, middle));
}

void DocumentWindow::MovePointerToPlacementStart() {
    QCursor::setPos(client->mapToGlobal(QPoint(client->width() / 2, client->height() / 2)));
}
