// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/document_window.h"

#include "document/dialogs.h"
#include "document/model/tools/tool_registry.h"
#include "document/pointer_position.h"
#include "document/scroll_box.h"
#include "document/wait_cursor.h"
#include "document/window_caption.h"
#include "edit/paste_ops.h"
#include "edit/picture_import.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The image, zoomed; its paint handler and mouse events go to the window.
class PaintBoxWidget final : public QWidget {
public:
    PaintBoxWidget(DocumentWindow* window, QWidget* parent) : QWidget(parent), window(window) {
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter painter(this);
        window->PaintExposed(painter, e->region());
    }
    void mousePressEvent(QMouseEvent* e) override {
        window->MousePressed(this, e->button(), e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        window->MouseMoved(this, e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        window->MouseReleased(this, e->button(), e->modifiers(), PointerPixel(PointerPosition(this, *e)));
    }
    void wheelEvent(QWheelEvent* e) override {
        window->WheelTurned(e->modifiers(), e->angleDelta(), e->pixelDelta(), PointerPosition(this, *e));
        e->accept();
    }

private:
    DocumentWindow* window;
};

} // namespace

DocumentWindow::DocumentWindow(QMdiArea* area, DocumentHost* host, bool activate)
    : QMdiSubWindow(nullptr), host(host), gesture(document, *this) {
    Q_ASSERT(host);
    // A closed document window is freed at once, never just hidden.
    setAttribute(Qt::WA_DeleteOnClose);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);

    client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scrollView = new ScrollBox(client);
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->SetOnMouseDown([this](QObject* sender, QMouseEvent* e) {
        MousePressed(sender, e->button(), e->modifiers(),
                     PointerPixel(PointerPosition(scrollView->viewport(), *e)));
    });
    scrollView->SetOnMouseMove([this](QObject* sender, QMouseEvent* e) {
        MouseMoved(sender, e->modifiers(), PointerPixel(PointerPosition(scrollView->viewport(), *e)));
    });
    scrollView->SetOnMouseUp([this](QObject* sender, QMouseEvent* e) {
        MouseReleased(sender, e->button(), e->modifiers(),
                      PointerPixel(PointerPosition(scrollView->viewport(), *e)));
    });
    // Beside the picture the wheel acts as over it.
    scrollView->SetOnWheel([this](QWheelEvent* e) {
        const QPointF at = PointerPosition(scrollView->viewport(), *e) - QPointF(paintBox->pos());
        WheelTurned(e->modifiers(), e->angleDelta(), e->pixelDelta(), at);
    });
    // The scroll box has handled its mouse events; passed on to the window
    // they would reach the handlers a second time in other coordinates.
    scrollView->setAttribute(Qt::WA_NoMousePropagation);
    scrollView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    layout->addWidget(scrollView);
    paintBox = new PaintBoxWidget(this, nullptr);
    paintBox->resize(256, 164);
    scrollView->setWidget(paintBox);
    // A scroll (by the wheel, the bars or the keys) moves the picture under
    // a pointer that did not move: the floating piece must not jump by the
    // difference at the next move. The frame's scrolling moves it as well.
    QList<QScrollBar*> bars{scrollView->horizontalScrollBar(), scrollView->verticalScrollBar()};
    if (area) bars << area->horizontalScrollBar() << area->verticalScrollBar();
    for (QScrollBar* bar : bars)
        connect(bar, &QScrollBar::valueChanged, this, [this] { gesture.AnchorAtNextPointer(); });
    setWidget(client);

    ticks = new QTimer(this);
    connect(ticks, &QTimer::timeout, this, [this] {
        const RepaintScope repaint(*this);
        gesture.Tick();
    });

    const SharedState& state = host->State();
    document.SetColors(state.ForeIndex, state.BackIndex, state.TransparentIndex);
    document.CommandsAtCreation(ClipboardHoldsBitmap());
    ConnectDocument();

    if (area) area->addSubWindow(this);
    // A child that is shown makes itself the active one, which deactivates
    // every other child: the cost of each window grows with their number. A
    // child shown disabled stays inactive (the caller activates one later).
    if (!activate) setEnabled(false);
    show();
    if (!activate) setEnabled(true);
    SetClientSize(274, 164);
}

DocumentWindow::~DocumentWindow() {
    // A piece floating here goes with us, and so does its placement tool:
    // the window activated next must not take it for its own tool.
    gesture.CancelPlacement();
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
}

void DocumentWindow::ConnectDocument() {
    connect(&document, &ImageDocument::pixelsChanged, this,
            [this](const QRect& area) { RequestRepaint(area); });
    // The selection's frame and a floating piece are part of the composition.
    connect(&document, &ImageDocument::selectionChanged, this, [this] { RequestRepaint(); });
    connect(&document, &ImageDocument::floatingPieceChanged, this, [this] { RequestRepaint(); });
    for (auto signal : {&ImageDocument::undoAvailableChanged, &ImageDocument::redoAvailableChanged})
        connect(&document, signal, this, &DocumentWindow::commandStateChanged);
    connect(&document, &ImageDocument::commandsChanged, this, &DocumentWindow::commandStateChanged);
    connect(&document, &ImageDocument::sizeChanged, this, [this] {
        FitToPicture();
        UpdateSizePanel();
    });
    connect(&document, &ImageDocument::maskChanged, this, [this] {
        emit commandStateChanged();
        UpdateSizePanel();
    });
    connect(this, &DocumentWindow::commandStateChanged, this, [this] { host->CommandStatesChanged(this); });
}

// Repaints ------------------------------------------------------------------------------

DocumentWindow::RepaintScope::RepaintScope(DocumentWindow& window) : window(window) {
    ++window.repaintDepth;
}

DocumentWindow::RepaintScope::~RepaintScope() {
    if (--window.repaintDepth == 0 && window.repaintPending) window.Repaint();
}

void DocumentWindow::RequestRepaint(const QRect& area) {
    if (area.isNull())
        dirtyAll = true;
    else
        dirtyArea |= area;
    if (repaintDepth > 0)
        repaintPending = true;
    else
        Repaint();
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
    paintBox->resize(picture.width() * scale, picture.height() * scale);
    paintBox->setAttribute(Qt::WA_OpaquePaintEvent, true);
    if (!isMaximized()) SetClientSize(paintBox->width(), paintBox->height());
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
    emit commandStateChanged();
    UpdateSizePanel();
    paintBox->update();
    return 0;
}

void DocumentWindow::LoadFromClipboard(const ClipboardPiece& piece) {
    const WaitCursor hourglass;
    const RepaintScope repaint(*this);
    setWindowTitle(TitleForCaption(UnnamedDocumentName));
    document.LoadFromClipboard(piece, host->State().TextAsImage);
    UpdateSizePanel();
}

bool DocumentWindow::RestoreRecovered(const RecoveryRecord& record) {
    const WaitCursor hourglass;
    const RepaintScope repaint(*this);
    setWindowTitle(TitleForCaption(record.Caption()));
    if (!document.RestoreRecovered(record)) return false;
    ZoomTo(record.Window.Zoom);
    emit commandStateChanged();
    UpdateSizePanel();
    paintBox->update();
    return true;
}

const QImage& DocumentWindow::ComposedPicture() {
    switch (gesture.WindowTool()) {
    case ToolKind::PlacePaste:
        return document.Compose(true);
    case ToolKind::PlaceBlended:
        return document.ComposeBlended(gesture.BlendedFrame().topLeft());
    case ToolKind::PlaceText: {
        // The whole text piece floats, as a pasted piece does.
        const QImage& text = document.TextPiece();
        return document.Compose(text, PieceTopLeft(gesture.LastPoint(), text.size()));
    }
    default:
        return document.Compose(false);
    }
}

void DocumentWindow::Repaint() {
    repaintPending = false;
    // A floating piece moves with the composition, not with the picture.
    const QRect area = dirtyAll || gesture.Placing() ? QRect() : dirtyArea;
    dirtyAll = false;
    dirtyArea = QRect();
    if (!document.HasImage()) return;
    // Only the pixels that differ from the screen are drawn again, unless
    // the zoom, the grid or the reserved-pixel mark changed since the screen
    // was drawn.
    const PictureView::Damage damage = view.Refresh(
        ComposedPicture(), zoomFactor, zoomFactor > 4 && host->State().ShowGrid, Overlay(), area);
    if (damage.Whole)
        paintBox->update();
    else if (!damage.Region.isEmpty())
        paintBox->update(damage.Region);
}

void DocumentWindow::PaintExposed(QPainter& painter, const QRegion& exposed) {
    if (!document.HasImage()) return;
    const PictureView::Damage damage = view.Paint(
        painter, ComposedPicture(), zoomFactor, zoomFactor > 4 && host->State().ShowGrid, exposed, Overlay());
    if (!damage.Region.isEmpty()) paintBox->update(damage.Region);
    if (damage.Whole) paintBox->update();
}

ReservedOverlay DocumentWindow::Overlay() const {
    const int orientation = document.Orientation();
    if (!host->State().ShowReserved || !document.MaskOn() || orientation < 0 ||
        orientation >= OrientationCount)
        return {};
    return {&CarMasks::Program()[orientation]};
}

// Activation ----------------------------------------------------------------------------

void DocumentWindow::SetActive(bool nowActive) {
    const RepaintScope repaint(*this);
    if (!nowActive) {
        // A piece floats only over the active window; another one's tool
        // must not find it.
        CancelPlacement();
        active = false;
        SetToolCursor(crDefault);
        host->InvalidateWells();
        return;
    }
    active = true;
    document.CommandsAtActivation(ClipboardHoldsBitmap());
    host->SetPanelText(StatusPanel::Rect,
                       document.HasSelection() ? SelectionStatusText(document.Selection()) : QString());

    const SharedState& state = host->State();
    gesture.TakeCurrentTool();
    // A piece being placed keeps its cursor.
    const Tool::Traits& tool = ToolFor(gesture.WindowTool()).Info();
    if (!tool.KeepsCursor) SetToolCursor(tool.Cursor);

    document.SetColors(state.ForeIndex, state.BackIndex, state.TransparentIndex);
    UpdateSizePanel();
    Repaint();
    host->InvalidateWells();
    emit commandStateChanged();
}

void DocumentWindow::SetToolCursor(CursorNumber cursor) {
    scrollView->setCursor(host->Cursor(cursor));
}

void DocumentWindow::WithdrawSelection() {
    const RepaintScope repaint(*this);
    document.WithdrawSelection();
    RequestRepaint();
}

// Saving and closing ---------------------------------------------------------------------------

void DocumentWindow::Save() {
    if (document.IsUnnamed())
        SaveAs();
    else
        WriteFile();
}

void DocumentWindow::SaveAs() {
    const Dialogs::FileChoice choice = Dialogs::Current().SaveFile(
        this, QStringLiteral("File save as..."), host->State().WorkDir,
        QStringLiteral("BMP Files (*.BMP *.bmp)"), QStringLiteral("BMP"), saveDialogFileName);
    if (!choice.Accepted) return;
    saveDialogFileName = choice.FileName;
    document.SetFileName(choice.FileName);
    setWindowTitle(TitleForCaption(choice.FileName));
    WriteFile();
}

bool DocumentWindow::WriteFile() {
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
    if (message != 0) {
        Dialogs::Current().Error(this, FormatFileMessage(message, document.FileName()));
        return false;
    }
    host->FileSaved(document.FileName());
    return true;
}

void DocumentWindow::ExportPng() {
    if (!document.HasImage()) return;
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

bool DocumentWindow::MayClose() {
    if (!document.Modified()) return true;
    const QString text = CaptionOfTitle(windowTitle()) + QStringLiteral(" is changed. Do you want save ?");
    switch (Dialogs::Current().Confirm(this, text)) {
    case Dialogs::Answer::Yes:
        Save();
        return !document.Modified();
    case Dialogs::Answer::Cancel:
        return false;
    default:
        return true;
    }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        // The pointer went to the question and back: the piece stays put.
        gesture.AnchorAtNextPointer();
        event->ignore();
        return;
    }
    // Before the frame activates the next window.
    CancelPlacement();
    QMdiSubWindow::closeEvent(event);
}

void DocumentWindow::CloseWithoutAsking() {
    CancelPlacement();
    deleteLater();
}

// Mouse input -------------------------------------------------------------------------------------

QPoint DocumentWindow::MapToImage(QPoint pos) const {
    return ImagePoint(pos, zoomFactor);
}

void DocumentWindow::ShowPosition(QObject* sender, QPoint at) {
    if (sender == paintBox)
        host->SetPanelText(StatusPanel::Position, QStringLiteral("(%1,%2)").arg(at.x()).arg(at.y()));
    else if (!host->PanelText(StatusPanel::Position).isEmpty())
        host->SetPanelText(StatusPanel::Position, QString());
}

void DocumentWindow::MouseOverButtonBar() {
    if (!host->PanelText(StatusPanel::Position).isEmpty())
        host->SetPanelText(StatusPanel::Position, QString());
}

void DocumentWindow::mouseMoveEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseMoveEvent(event);
    MouseMoved(this, event->modifiers(), PointerPixel(PointerPosition(this, *event)));
}

void DocumentWindow::mouseReleaseEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseReleaseEvent(event);
    MouseReleased(this, event->button(), event->modifiers(), PointerPixel(PointerPosition(this, *event)));
}

void DocumentWindow::MousePressed(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  QPoint pos) {
    const RepaintScope repaint(*this);
    raise();
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    const QPoint at = MapToImage(pos);
    ShowPosition(sender, at);
    gesture.Press(at, button, modifiers);
}

void DocumentWindow::MouseMoved(QObject* sender, Qt::KeyboardModifiers modifiers, QPoint pos) {
    const RepaintScope repaint(*this);
    QPoint at = MapToImage(pos);
    ShowPosition(sender, at);
    if (!gesture.Tracking()) return;
    // Against the scroll box's client size in window pixels, as the mapped
    // values stand; there is no lower limit.
    const QSize limit = scrollView->viewport()->size();
    at = QPoint(std::min(at.x(), limit.width()), std::min(at.y(), limit.height()));
    gesture.Move(at, modifiers);
}

void DocumentWindow::MouseReleased(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
    const RepaintScope repaint(*this);
    if (!gesture.Tracking()) return;
    gesture.Release(MapToImage(pos));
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

// Qt keeps override cursors on a stack. A second call replaces the window's entry instead of
// adding one, so the single restore in ResetScreenCursor is enough.
void DocumentWindow::SetScreenCursor(CursorNumber cursor) {
    if (screenCursorSet) {
        QApplication::changeOverrideCursor(host->Cursor(cursor));
    } else {
        QApplication::setOverrideCursor(host->Cursor(cursor));
        screenCursorSet = true;
    }
}

// May be called at any time: without a cursor set by SetScreenCursor it does nothing and takes no
// one else's entry off the stack.
void DocumentWindow::ResetScreenCursor() {
    if (!screenCursorSet) return;
    screenCursorSet = false;
    QApplication::restoreOverrideCursor();
}

// The hourglass lasts as long as the object in `busy`, which the destructor releases as well.
void DocumentWindow::SetBusy(bool on) {
    if (on)
        busy = std::make_unique<WaitCursor>();
    else
        busy.reset();
}

void DocumentWindow::SetRectText(const QString& text) {
    host->SetPanelText(StatusPanel::Rect, text);
}

// Stores the colour in the shared state before telling the host, which may read it from there.
// Other windows take it over when they are activated. The transparent colour asks for no repaint
// of the wells.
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
    // The document's moments follow with Select.
}

QPoint DocumentWindow::PlacementStart() {
    // The middle of the client area, and the image point under it.
    const QPoint middle(client->width() / 2, client->height() / 2);
    return MapToImage(paintBox->mapFrom(client, middle));
}

// Uses the same middle as PlacementStart, so pointer and piece begin at the same point; a change
// to one must be made to both.
void DocumentWindow::MovePointerToPlacementStart() {
    QCursor::setPos(client->mapToGlobal(QPoint(client->width() / 2, client->height() / 2)));
}

void DocumentWindow::StartTicks(int milliseconds) {
    ticks->start(milliseconds);
}

void DocumentWindow::StopTicks() {
    ticks->stop();
}

void DocumentWindow::SetHandleCursor(ResizeHandle handle) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (handle) {
    case ResizeHandle::None:
        SetToolCursor(crMove);
        return;
    case ResizeHandle::TopLeft:
    case ResizeHandle::BottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case ResizeHandle::TopRight:
    case ResizeHandle::BottomLeft:
        shape = Qt::SizeBDiagCursor;
        break;
    case ResizeHandle::Top:
    case ResizeHandle::Bottom:
        shape = Qt::SizeVerCursor;
        break;
    case ResizeHandle::Left:
    case ResizeHandle::Right:
        shape = Qt::SizeHorCursor;
        break;
    }
    scrollView->setCursor(QCursor(shape));
}

int DocumentWindow::HandleReach() const {
    // At least the handle as it is drawn, three pixels square.
    return std::max(HandleRadius, ::HandleReach(zoomFactor));
}

void DocumentWindow::PlacementChanged() {
    emit commandStateChanged();
}
