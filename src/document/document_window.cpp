#include "document/document_window.h"

#include "document/button_glyphs.h"
#include "document/dialogs.h"
#include "document/scroll_box.h"
#include "edit/paste_ops.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "tools/draw_ops.h"
#include "tools/flood_fill.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString NoName = QStringLiteral("NONAME");

// The hourglass for the length of one operation, on every path.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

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
        form->PaintBoxMouseDown(this, e->button(), e->modifiers(), e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        form->PaintBoxMouseMove(this, e->modifiers(), e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        form->PaintBoxMouseUp(this, e->button(), e->modifiers(), e->position().toPoint());
    }

private:
    DocumentWindow* form;
};

// The window's button bar; moves over it clear the position panel.
class ButtonBarWidget final : public QFrame {
public:
    ButtonBarWidget(DocumentWindow* form, QWidget* parent) : QFrame(parent), form(form) {
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        form->ChildMousePaletteMouseMove();
        QFrame::mouseMoveEvent(e);
    }

private:
    DocumentWindow* form;
};

// A spin button: two small arrow buttons one above the other.
class SpinButtonWidget final : public QWidget {
public:
    SpinButtonWidget(QWidget* parent, std::function<void()> up, std::function<void()> down)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < 2; ++i) {
            auto* button = new QToolButton(this);
            button->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
            button->setAutoRepeat(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            QObject::connect(button, &QToolButton::clicked, this, i == 0 ? up : down);
            layout->addWidget(button);
        }
    }
};

} // namespace

DocumentWindow::DocumentWindow(QMdiArea* area, DocumentHost* host) : QMdiSubWindow(nullptr), host(host) {
    Q_ASSERT(host);
    // A closed document window is freed at once, never just hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    ToolbarHost = host->ToolbarHost();

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    setFont(font);

    client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollView = new ScrollBox(client);
    ScrollView->setFrameShape(QFrame::NoFrame);
    ScrollView->OnMouseDown = [this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseDown(sender, e->button(), e->modifiers(), e->position().toPoint());
    };
    ScrollView->OnMouseMove = [this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseMove(sender, e->modifiers(), e->position().toPoint());
    };
    ScrollView->OnMouseUp = [this](QObject* sender, QMouseEvent* e) {
        PaintBoxMouseUp(sender, e->button(), e->modifiers(), e->position().toPoint());
    };
    // The scroll box has handled its mouse events; passed on to the window
    // they would reach the handlers a second time in other coordinates.
    ScrollView->setAttribute(Qt::WA_NoMousePropagation);
    ScrollView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    layout->addWidget(ScrollView);
    PaintBox = new PaintBoxWidget(this, nullptr);
    PaintBox->resize(256, 164);
    ScrollView->setWidget(PaintBox);
    setWidget(client);

    CreateButtonBar();
    CreateMenus();
    FormCreate();

    if (area) area->addSubWindow(this);
    show();
    SetClientSize(274, 164);
}

DocumentWindow::~DocumentWindow() {
    ResetScreenCursor();
    // Take the button bar back from the main window so that it goes with us.
    if (bar && bar->parentWidget() != client) bar->setParent(client);
}

void DocumentWindow::CreateButtonBar() {
    auto* palette = new ButtonBarWidget(this, client);
    palette->setFrameShape(QFrame::NoFrame);
    palette->setGeometry(0, 0, 274, 35);
    palette->hide();
    ChildMousePalette = palette;
    bar = palette;

    auto makeButton = [palette](int x, BarGlyph glyph, const QString& hint, bool enabled) {
        auto* button = new QToolButton(palette);
        button->setGeometry(x, 5, 25, 25);
        button->setAutoRaise(true);
        button->setIcon(ButtonGlyph(glyph));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setEnabled(enabled);
        return button;
    };
    SaveButton = makeButton(56, BarGlyph::Save, QStringLiteral("Save File"), true);
    btnCut = makeButton(88, BarGlyph::Cut, QStringLiteral("Cut"), true);
    btnCopy = makeButton(111, BarGlyph::Copy, QStringLiteral("Copy"), true);
    btnPaste = makeButton(135, BarGlyph::Paste, QStringLiteral("Paste as new Selection"), false);
    CmZoomIn = makeButton(166, BarGlyph::ZoomIn, QStringLiteral("Increase Zoom Level"), true);
    CmZoomOut = makeButton(190, BarGlyph::ZoomOut, QStringLiteral("Decrease Zoom Level"), false);
    CmCascade = makeButton(220, BarGlyph::Cascade, QStringLiteral("Cascade Windows"), true);
    CmTileVert = makeButton(244, BarGlyph::TileSideBySide, QStringLiteral("Tile Horizontal"), true);
    CmTileHorz = makeButton(268, BarGlyph::TileStacked, QStringLiteral("Tile Vertical"), true);
    connect(SaveButton, &QToolButton::clicked, this, &DocumentWindow::CmSaveClick);
    connect(btnCut, &QToolButton::clicked, this, &DocumentWindow::cmCutClick);
    connect(btnCopy, &QToolButton::clicked, this, &DocumentWindow::cmCopyClick);
    connect(btnPaste, &QToolButton::clicked, this, &DocumentWindow::cmAsNewSelClick);
    connect(CmZoomIn, &QToolButton::clicked, this, &DocumentWindow::CmZoomInClick);
    connect(CmZoomOut, &QToolButton::clicked, this, &DocumentWindow::CmZoomOutClick);
    connect(CmCascade, &QToolButton::clicked, this, &DocumentWindow::CmCascadeClick);
    connect(CmTileVert, &QToolButton::clicked, this, &DocumentWindow::CmTileVertClick);
    connect(CmTileHorz, &QToolButton::clicked, this, &DocumentWindow::CmTileHorzClick);

    PenDisplay = new QLabel(QStringLiteral("1"), palette);
    PenDisplay->setGeometry(298, 6, 46, 23);
    PenDisplay->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PenDisplay->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PenDisplay->setIndent(4);
    EditButton = new SpinButtonWidget(
        palette, [this] { EditButtonUpClick(); }, [this] { EditButtonDownClick(); });
    EditButton->setGeometry(324, 7, 18, 21);
    CstStatic1 = new QLabel(QStringLiteral("Pen Size"), palette);
    CstStatic1->setGeometry(350, 5, 80, 25);
}

void DocumentWindow::CreateMenus() {
    auto item = [this](QMenu* menu, const QString& caption, const QKeySequence& shortcut, const QString& hint,
                       void (DocumentWindow::*handler)()) {
        QAction* action = menu->addAction(caption);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        if (!hint.isEmpty()) action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    CmFile = new QMenu(QStringLiteral("&File"), this);
    CmOpen = item(CmFile, QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O),
                  QStringLiteral("File Open"), &DocumentWindow::CmOpenClick);
    CmSave = item(CmFile, QStringLiteral("&Save"), QKeySequence(Qt::Key_F2), QStringLiteral("File Save"),
                  &DocumentWindow::CmSaveClick);
    CmSaveAs = item(CmFile, QStringLiteral("Save &As..."), QKeySequence(Qt::Key_F12),
                    QStringLiteral("File Save As"), &DocumentWindow::CmSaveAsClick);
    CmFile->addSeparator();
    cmClose = item(CmFile, QStringLiteral("&Close"), {}, QStringLiteral("Close Window"),
                   &DocumentWindow::cmCloseClick);
    CmFile->addSeparator();
    CmExit = item(CmFile, QStringLiteral("&Exit"), {}, QStringLiteral("Exit Program"),
                  &DocumentWindow::CmExitClick);

    cmEdit = new QMenu(QStringLiteral("&Edit"), this);
    cmUndo = item(cmEdit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), QStringLiteral("Undo"),
                  &DocumentWindow::UndoButtonClick);
    cmUndo->setEnabled(false);
    cmEdit->addSeparator();
    cmCut = item(cmEdit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), QStringLiteral("Cut"),
                 &DocumentWindow::cmCutClick);
    cmCut->setEnabled(false);
    cmCopy = item(cmEdit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("Copy"),
                  &DocumentWindow::cmCopyClick);
    cmCopy->setEnabled(false);
    cmPaste = cmEdit->addMenu(QStringLiteral("&Paste"));
    cmPaste->menuAction()->setEnabled(false);
    cmAsImage = item(cmPaste, QStringLiteral("As &New Image"), QKeySequence(Qt::CTRL | Qt::Key_V), {},
                     &DocumentWindow::cmAsImageClick);
    cmAsNewSel = item(cmPaste, QStringLiteral("As New &Selection"), QKeySequence(Qt::CTRL | Qt::Key_E),
                      QStringLiteral("Paste as new Selection"), &DocumentWindow::cmAsNewSelClick);
    cmIntoSel = item(cmPaste, QStringLiteral("&Into Selection"), QKeySequence(Qt::CTRL | Qt::Key_L),
                     QStringLiteral("Paste into Selection"), &DocumentWindow::cmIntoSelClick);
    cmClear = item(cmEdit, QStringLiteral("C&lear"), {}, {}, &DocumentWindow::ClearButtonClick);
    cmEdit->addSeparator();
    cmSelAll = item(cmEdit, QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), {},
                    &DocumentWindow::cmSelAllClick);
    cmEmpty = item(cmEdit, QStringLiteral("Empty Clipboard"), {}, {}, &DocumentWindow::cmEmptyClick);

    Image1 = new QMenu(QStringLiteral("&Image"), this);
    cmRotate = item(Image1, QStringLiteral("&Rotate"), {}, {}, &DocumentWindow::cmRotateClick);
    cmFlip = item(Image1, QStringLiteral("&Flip"), QKeySequence(Qt::CTRL | Qt::Key_F), {},
                  &DocumentWindow::cmFlipClick);
    cmMirror = item(Image1, QStringLiteral("&Mirror"), QKeySequence(Qt::CTRL | Qt::Key_M), {},
                    &DocumentWindow::cmMirrorClick);

    CmZoom = new QMenu(QStringLiteral("&Zoom"), this);
    N100Percent =
        item(CmZoom, QStringLiteral("&100%"), {}, QStringLiteral("100%"), &DocumentWindow::N100PercentClick);
    N200Percent =
        item(CmZoom, QStringLiteral("&200%"), {}, QStringLiteral("200%"), &DocumentWindow::N200PercentClick);
    N300Percent =
        item(CmZoom, QStringLiteral("&300%"), {}, QStringLiteral("300%"), &DocumentWindow::N300PercentClick);
    N400Percent =
        item(CmZoom, QStringLiteral("&400%"), {}, QStringLiteral("400%"), &DocumentWindow::N400PercentClick);
    N500Percent =
        item(CmZoom, QStringLiteral("&500%"), {}, QStringLiteral("500%"), &DocumentWindow::N500PercentClick);
    for (QAction* zoom : {N100Percent, N200Percent, N300Percent, N400Percent, N500Percent})
        zoom->setCheckable(true);
    N100Percent->setChecked(true);
}

QList<DocumentWindow::MenuGroup> DocumentWindow::MenuGroups() const {
    return {{1, CmFile}, {2, cmEdit}, {2, Image1}, {4, CmZoom}};
}

void DocumentWindow::FormCreate() {
    NoImage = true;
    Orientation = 0;
    ZoomFactor = 0;
    Tracking = Modified = MaskOn = HasSelection = UndoAvailable = false;
    PenSize = 1;
    UndoCount = -1;
    UndoStates.Clear();
    DrawColor = 0;
    const SharedState& state = host->State();
    BackIndex = state.BackIndex;
    ForeIndex = state.ForeIndex;
    TransparentIndex = state.TransparentIndex;
    Store = std::make_unique<ImageStore>();
    SelBitmap = TextBitmap = DisplayBitmap = WorkBitmap = RotateBitmap = QImage();
    if (ClipboardHoldsBitmap()) {
        cmPaste->menuAction()->setEnabled(true);
        btnPaste->setEnabled(true);
    }
}

void DocumentWindow::SetClientSize(int width, int height) {
    if (layout()) layout()->activate();
    QSize extra = size() - client->size();
    if (!isVisible() || extra.width() < 0 || extra.height() < 0) {
        const QMargins m = contentsMargins();
        extra = QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    resize(QSize(width, height) + extra);
}

void DocumentWindow::OpenImageFile(const QString& fileName) {
    WaitCursor hourglass;
    FileName = fileName;
    setWindowTitle(FileName);
    Store->LoadFromFile(FileName);
    if (Store->LoadFailed) {
        Dialogs::Current().Error(this, FormatFileMessage(Store->ErrorCode, FileName));
        // Nothing is modified, so the ordinary close asks nothing and frees us.
        close();
        return;
    }
    NoImage = false;
    DisplayBitmap = Store->Image.copy();
    if (DisplayBitmap.format() != QImage::Format_Indexed8)
        DisplayBitmap = DisplayBitmap.convertToFormat(QImage::Format_Indexed8, GameColorTable());
    WorkBitmap = DisplayBitmap.copy();
    PaintBox->resize(DisplayBitmap.size());
    PaintBox->setAttribute(Qt::WA_OpaquePaintEvent, !DisplayBitmap.isNull());
    if (!isMaximized()) SetClientSize(DisplayBitmap.width(), DisplayBitmap.height());

    Orientation = 0;
    const int orientation = RecognizeCarImage(DisplayBitmap);
    if (orientation >= 0) {
        Orientation = int16_t(orientation);
        MaskOn = true;
    }
    cmClear->setEnabled(MaskOn);
    if (QAbstractButton* clear = host->ClearButton()) clear->setEnabled(MaskOn);
    UpdateSizePanel();
    PaintBox->update();
}

void DocumentWindow::ComposeWorkBitmap() {
    ComposeInput input;
    input.Display = &DisplayBitmap;
    if (MaskOn && Orientation == 0 && windowTitle() != NoName && Store) input.ProtectedSource = &Store->Image;
    input.HasSelection = HasSelection;
    input.Selection = SelRect;
    if (WindowTool == tkPlacePaste) {
        input.Piece = &SelBitmap;
        input.PiecePos = QPoint(SelRect.Left, SelRect.Top);
    }
    // True-colour displays have no palette to realise before the copies.
    ::ComposeWorkBitmap(WorkBitmap, input);
}

void DocumentWindow::PaintBoxPaint() {
    if (NoImage) return;
    ComposeWorkBitmap();
    // Only the pixels that differ from the screen are drawn again, unless
    // the zoom or the grid changed since the screen was drawn.
    const std::vector<QRect> changes = shown.Update(WorkBitmap);
    const bool grid = ZoomFactor > 4 && host->State().ShowGrid;
    if (grid != renderedGrid || ZoomFactor != renderedZoom)
        PaintBox->update();
    else if (!changes.empty())
        PaintBox->update(ZoomedRegion(changes, ZoomFactor));
}

void DocumentWindow::PaintBoxPaintExposed(QPainter& painter, const QRegion& exposed) {
    if (NoImage) return;
    ComposeWorkBitmap();
    // Changes that no repaint has announced yet (a caller drew without
    // PaintBoxPaint) follow with the next paint.
    const std::vector<QRect> changes = shown.Update(WorkBitmap);
    if (!changes.empty()) {
        const QRegion pending = ZoomedRegion(changes, ZoomFactor) - exposed;
        if (!pending.isEmpty()) PaintBox->update(pending);
    }
    const QImage& picture = shown.Picture();
    const bool grid = ZoomFactor > 4 && host->State().ShowGrid;
    const QRect whole = ZoomedRect(picture.rect(), ZoomFactor);
    if (grid != renderedGrid || ZoomFactor != renderedZoom) {
        renderedGrid = grid;
        renderedZoom = ZoomFactor;
        if (!(QRegion(whole) - exposed).isEmpty()) PaintBox->update(); // the rest follows in the new look
    }
    for (const QRect& rect : exposed) {
        const QRect area = rect & whole;
        if (area.isEmpty()) continue;
        RenderZoomedBands(picture, ZoomFactor, grid, area, renderStorage,
                          [&painter](const QImage& band, const QPoint& at) { painter.drawImage(at, band); });
    }
}

void DocumentWindow::ActivationChanged(bool active) {
    if (!active) {
        // A piece floats only over the active window; another one's tool
        // must not find it.
        CancelPlacement();
        UndockButtonBar();
        if (QAbstractButton* clear = host->ClearButton()) clear->setEnabled(false);
        if (QAbstractButton* undo = host->UndoButton()) undo->setEnabled(false);
        SetToolCursor(crDefault);
        host->InvalidateWells();
        return;
    }
    cmClear->setEnabled(MaskOn);
    if (QAbstractButton* clear = host->ClearButton()) clear->setEnabled(MaskOn);

    const bool paste = ClipboardHoldsBitmap();
    cmPaste->menuAction()->setEnabled(paste);
    btnPaste->setEnabled(paste);

    for (QAction* a : {cmCut, cmCopy, cmIntoSel})
        a->setEnabled(HasSelection);
    for (QToolButton* b : {btnCut, btnCopy})
        b->setEnabled(HasSelection);
    if (QLabel* panelRect = host->PanelRect()) {
        if (HasSelection)
            panelRect->setText(QStringLiteral("(%1,%2) - (%3,%4) (%5-%6)")
                                   .arg(SelRect.Left)
                                   .arg(SelRect.Top)
                                   .arg(SelRect.Right)
                                   .arg(SelRect.Bottom)
                                   .arg(SelRect.Right - SelRect.Left)
                                   .arg(SelRect.Bottom - SelRect.Top));
        else
            panelRect->setText(QString());
    }

    const SharedState& state = host->State();
    WindowTool = state.CurrentTool;
    switch (WindowTool) {
    case tkNone:
        SetToolCursor(crDefault);
        break;
    case tkPen:
        SetToolCursor(crPen);
        break;
    case tkPickColor:
        SetToolCursor(crPick);
        break;
    case tkFloodfill:
        SetToolCursor(crFill);
        break;
    case tkSelection:
    case tkLine:
    case tkHollowRect:
    case tkFilledRect:
    case tkHollowEllipse:
    case tkFilledEllipse:
        SetToolCursor(crCross);
        break;
    default:
        break; // a piece being placed keeps its cursor
    }

    DockButtonBar();
    if (QAbstractButton* undo = host->UndoButton()) undo->setEnabled(UndoAvailable);
    BackIndex = state.BackIndex;
    ForeIndex = state.ForeIndex;
    TransparentIndex = state.TransparentIndex;
    UncheckZoomItems();
    CheckZoomItem();
    UpdateSizePanel();
    PaintBoxPaint();
    host->InvalidateWells();
}

void DocumentWindow::DockButtonBar() {
    if (!ToolbarHost || !bar) return;
    bar->setParent(ToolbarHost);
    if (QLayout* hostLayout = ToolbarHost->layout()) {
        if (auto* box = qobject_cast<QBoxLayout*>(hostLayout))
            box->addWidget(bar, 1);
        else
            hostLayout->addWidget(bar);
    } else {
        bar->setGeometry(ToolbarHost->contentsRect());
        ToolbarHost->installEventFilter(this); // keeps the bar filling the host
        // The host's own controls (at its left, where the bar has no buttons)
        // stay on top and keep their clicks.
        bar->lower();
    }
    bar->show();
}

void DocumentWindow::UndockButtonBar() {
    if (!ToolbarHost || !bar) return;
    bar->hide();
    ToolbarHost->removeEventFilter(this);
    if (bar->parentWidget() != client) {
        bar->setParent(client);
        bar->setGeometry(0, 0, client->width(), 35);
    }
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ToolbarHost && event->type() == QEvent::Resize && bar &&
        bar->parentWidget() == ToolbarHost && !ToolbarHost->layout())
        bar->setGeometry(ToolbarHost->contentsRect());
    return QMdiSubWindow::eventFilter(watched, event);
}

void DocumentWindow::SetToolCursor(int cursorNumber) {
    ScrollView->setCursor(host->Cursor(cursorNumber));
}

void DocumentWindow::DropSelection() {
    HasSelection = false;
    for (QAction* a : {cmCut, cmCopy, cmIntoSel})
        a->setEnabled(false);
    for (QToolButton* b : {btnCut, btnCopy})
        b->setEnabled(false);
    PaintBoxPaint();
}

// Zoom -----------------------------------------------------------------------

void DocumentWindow::UncheckZoomItems() {
    for (QAction* zoom : {N100Percent, N200Percent, N300Percent, N400Percent, N500Percent})
        zoom->setChecked(false);
}

void DocumentWindow::CheckZoomItem() {
    QAction* items[] = {N100Percent, N200Percent, N300Percent, N400Percent, N500Percent};
    items[std::clamp(ZoomFactor / 2, 0, 4)]->setChecked(true);
}

void DocumentWindow::CmZoomInClick() {
    ZoomFactor = int16_t(ZoomFactor + 2);
    if (ZoomFactor >= 8) {
        ZoomFactor = 8;
        CmZoomIn->setEnabled(false);
    }
    if (ZoomFactor > 0) CmZoomOut->setEnabled(true);
    ApplyZoom();
}

void DocumentWindow::CmZoomOutClick() {
    ZoomFactor = int16_t(ZoomFactor - 2);
    if (ZoomFactor <= 0) {
        ZoomFactor = 0;
        CmZoomOut->setEnabled(false);
    }
    if (ZoomFactor < 8) CmZoomIn->setEnabled(true);
    ApplyZoom();
}

void DocumentWindow::SetZoom(int16_t factor, bool zoomInEnabled, bool zoomOutEnabled) {
    UncheckZoomItems();
    ZoomFactor = factor;
    CheckZoomItem();
    CmZoomIn->setEnabled(zoomInEnabled);
    CmZoomOut->setEnabled(zoomOutEnabled);
    ApplyZoom();
}

void DocumentWindow::N100PercentClick() {
    SetZoom(0, true, false);
}
void DocumentWindow::N200PercentClick() {
    SetZoom(2, true, true);
}
void DocumentWindow::N300PercentClick() {
    SetZoom(4, true, true);
}
void DocumentWindow::N400PercentClick() {
    SetZoom(6, true, true);
}
void DocumentWindow::N500PercentClick() {
    SetZoom(8, false, true);
}

void DocumentWindow::ApplyZoom() {
    UncheckZoomItems();
    QScrollBar* hbar = ScrollView->horizontalScrollBar();
    QScrollBar* vbar = ScrollView->verticalScrollBar();
    // The point at the middle of the window, as a fraction of the extent.
    const int rangeH = PaintBox->width(), rangeV = PaintBox->height();
    const double fh = rangeH > 0 ? double(width() / 2 + hbar->value()) / rangeH : 0.0;
    const double fv = rangeV > 0 ? double(height() / 2 + vbar->value()) / rangeV : 0.0;

    // A window without a picture keeps its size.
    if (!DisplayBitmap.isNull()) {
        const int scale = ZoomFactor > 0 ? ZoomFactor : 1;
        PaintBox->resize(DisplayBitmap.width() * scale, DisplayBitmap.height() * scale);
        if (!isMaximized()) SetClientSize(PaintBox->width(), PaintBox->height());
    }
    CheckZoomItem();
    PaintBox->update();

    hbar->setValue(int(std::trunc(PaintBox->width() * fh)) - width() / 2);
    vbar->setValue(int(std::trunc(PaintBox->height() * fv)) - height() / 2);
    UpdateSizePanel();
}

void DocumentWindow::UpdateSizePanel() {
    static const char* const zoomTexts[] = {"100%", "200%", "300%", "400%", "500%"};
    QString text = QStringLiteral("Image : %1 x %2").arg(DisplayBitmap.width()).arg(DisplayBitmap.height());
    if (MaskOn) text += QStringLiteral(" Car File ");
    text += QLatin1Char(' ') + QLatin1String(zoomTexts[std::clamp(ZoomFactor / 2, 0, 4)]);
    if (QLabel* panel = host->PanelSize()) panel->setText(text);
}

// Saving and closing ------------------------------------------------------------

void DocumentWindow::CmSaveClick() {
    if (windowTitle() == NoName)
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
    FileName = choice.FileName;
    setWindowTitle(FileName);
    WriteImageFile();
}

bool DocumentWindow::WriteImageFile() {
    EndGesture(); // no rubber band or floating frame goes into the file
    if (MaskOn && Orientation == 0 && DisplayBitmap.format() == QImage::Format_Indexed8 &&
        DisplayBitmap.height() >= ReferenceColumnTop + int(ReferenceColumn.size()) &&
        DisplayBitmap.width() > 0) {
        // The picture itself carries the reference column from now on.
        for (size_t i = 0; i < ReferenceColumn.size(); ++i)
            DisplayBitmap.scanLine(ReferenceColumnTop + int(i))[0] = ReferenceColumn[i];
    }
    Store->ReplaceImage(DisplayBitmap);
    Store->SaveToFile(FileName);
    PaintBoxPaint();
    if (Store->ErrorCode != 0) {
        Dialogs::Current().Error(this, FormatFileMessage(Store->ErrorCode, FileName));
        // The picture is not on disk, so it still counts as changed.
        return false;
    }
    Modified = false;
    return true;
}

bool DocumentWindow::FormCloseQuery() {
    if (!Modified) return true;
    const QString text = windowTitle() + QStringLiteral(" is changed. Do you want save ?");
    switch (Dialogs::Current().Confirm(this, text)) {
    case Dialogs::Answer::Yes:
        CmSaveClick();
        return !Modified;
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

// Forwarded to the main window -------------------------------------------------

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
    if (QLabel* pos = host->PanelPos(); pos && !pos->text().isEmpty()) pos->setText(QString());
}

void DocumentWindow::EditButtonUpClick() {
    PenSize = int16_t(std::min(PenSize + 1, 10));
    PenDisplay->setText(QString::number(PenSize));
}

void DocumentWindow::EditButtonDownClick() {
    PenSize = int16_t(std::max(PenSize - 1, 1));
    PenDisplay->setText(QString::number(PenSize));
}

// Mouse input --------------------------------------------------------------------

void DocumentWindow::MapToImage(int& x, int& y) const {
    if (ZoomFactor == 0) return;
    x /= ZoomFactor; // C++ division truncates toward zero, as wanted
    y /= ZoomFactor;
}

void DocumentWindow::ShowPosition(QObject* sender, int x, int y) {
    QLabel* pos = host->PanelPos();
    if (!pos) return;
    if (sender == PaintBox)
        pos->setText(QStringLiteral("(%1,%2)").arg(x).arg(y));
    else if (!pos->text().isEmpty())
        pos->setText(QString());
}

void DocumentWindow::SetPanelRect(const QString& text) {
    if (QLabel* panel = host->PanelRect()) panel->setText(text);
}

void DocumentWindow::mouseMoveEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseMoveEvent(event);
    PaintBoxMouseMove(this, event->modifiers(), event->position().toPoint());
}

void DocumentWindow::mouseReleaseEvent(QMouseEvent* event) {
    QMdiSubWindow::mouseReleaseEvent(event);
    PaintBoxMouseUp(this, event->button(), event->modifiers(), event->position().toPoint());
}

namespace {

bool IsShapeTool(uint8_t tool) {
    return tool == tkLine || (tool >= tkHollowRect && tool <= tkFilledEllipse);
}

} // namespace

void DocumentWindow::PaintBoxMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                       QPoint pos) {
    raise();
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this) area->setActiveSubWindow(this);
    int x = pos.x(), y = pos.y();
    MapToImage(x, y);
    ShowPosition(sender, x, y);
    if (button == Qt::LeftButton)
        DrawColor = ForeIndex;
    else if (button == Qt::RightButton)
        DrawColor = BackIndex;
    // A floating piece's frame moves to the press point too, so that the
    // drop finds it where it is drawn.
    if (!NoImage) PlacementMove(x, y);
    PressPoint = LastPoint = QPoint(x, y);
    const uint8_t tool = host->State().CurrentTool;
    if (tool != tkNone) Tracking = true;
    if (tool == tkSelection && button == Qt::RightButton) Tracking = false;

    if (!NoImage) {
        switch (tool) {
        case tkSelection:
            SelectionPress(button);
            break;
        case tkPen:
            TakeSnapshot();
            PenDot(x, y);
            break;
        case tkPickColor:
            PickColor(x, y, button, shift);
            break;
        case tkFloodfill:
            FloodFillAt(x, y);
            break;
        default:
            if (IsShapeTool(tool) && Tracking) DrawPreview({x, y, x, y});
            break;
        }
    }
    PaintBoxPaint();
}

void DocumentWindow::PaintBoxMouseMove(QObject* sender, Qt::KeyboardModifiers, QPoint pos) {
    int x = pos.x(), y = pos.y();
    MapToImage(x, y);
    ShowPosition(sender, x, y);
    if (!Tracking) return;
    // Against the scroll box's client size in window pixels, as the mapped
    // values stand; there is no lower limit.
    const QSize client = ScrollView->viewport()->size();
    x = std::min(x, client.width());
    y = std::min(y, client.height());

    const uint8_t tool = host->State().CurrentTool;
    if (!NoImage) {
        switch (tool) {
        case tkSelection:
            SelectionMove(x, y);
            break;
        case tkPen:
            PenDot(x, y);
            break;
        case tkPlaceText:
        case tkPlacePaste:
            PlacementMove(x, y);
            break;
        default:
            if (IsShapeTool(tool)) {
                SetScreenCursor(host->Cursor(crCross));
                DrawPreview({PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()});
                DrawPreview({PressPoint.x(), PressPoint.y(), x, y});
                SetPanelRect(QStringLiteral("(%1,%2) - (%3,%4)")
                                 .arg(PressPoint.x())
                                 .arg(PressPoint.y())
                                 .arg(LastPoint.x())
                                 .arg(LastPoint.y()));
            }
            break;
        }
    }
    LastPoint = QPoint(x, y);
    PaintBoxPaint();
}

void DocumentWindow::PaintBoxMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
    int x = pos.x(), y = pos.y();
    MapToImage(x, y);
    if (!Tracking) return;
    const uint8_t tool = host->State().CurrentTool;
    if (!NoImage) {
        switch (tool) {
        case tkSelection:
            SelectionRelease();
            break;
        case tkPen:
            PenDot(x, y);
            break;
        case tkPlaceText:
        case tkPlacePaste:
            PlacementDrop(x, y);
            break;
        default:
            if (IsShapeTool(tool)) {
                // The figure ends at the last move point, not at the release.
                const PixelRect figure{PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()};
                DrawPreview(figure);
                PaintBoxPaint();
                TakeSnapshot();
                FinishShape(figure);
            }
            break;
        }
    }
    Tracking = false;
    PaintBoxPaint();
}

// Selection tool and placements --------------------------------------------------

void DocumentWindow::SelectionPress(Qt::MouseButton button) {
    // The middle button tracks without touching the old selection.
    if (!Tracking || button != Qt::LeftButton) return;
    HasSelection = false; // the old frame goes with the repaint
    SetPanelRect(QString());
    DrawPreview({PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()});
}

void DocumentWindow::SelectionMove(int x, int y) {
    DrawPreview({PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()});
    DrawPreview({PressPoint.x(), PressPoint.y(), x, y});
    SetPanelRect(DragStatusText(PressPoint, LastPoint, QPoint(x, y)));
}

void DocumentWindow::SelectionRelease() {
    // The release point is not used: the selection ends at the last move.
    DrawPreview({PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()});
    HasSelection = true;
    for (QAction* a : {cmIntoSel, cmCut, cmCopy})
        a->setEnabled(true);
    for (QToolButton* b : {btnCut, btnCopy})
        b->setEnabled(true);
    const PixelRect rect = SortCorners(PressPoint, LastPoint);
    SelBitmap = QImage();
    if (!rect.IsEmpty()) {
        SelBitmap = QImage(rect.Width(), rect.Height(), QImage::Format_Indexed8);
        SelBitmap.setColorTable(GameColorTable());
        SelBitmap.fill(0u);
    }
    SelRect = rect;
    SetPanelRect(SelectionStatusText(rect));
}

bool DocumentWindow::Placing() const {
    return Tracking && (WindowTool == tkPlaceText || WindowTool == tkPlacePaste);
}

QSize DocumentWindow::PieceSize() const {
    return WindowTool == tkPlaceText ? TextBitmap.size() : QSize(PasteWidth, PasteHeight);
}

void DocumentWindow::DrawPieceFrame(QPoint center) {
    // The placement's own tool value, whatever CurrentTool says meanwhile.
    const PixelRect f = PieceFrame(center, PieceSize());
    tools::DrawPreview(DisplayBitmap, WindowTool, f.Left, f.Top, f.Right, f.Bottom, PenSize, &TextBitmap);
}

void DocumentWindow::PlacementMove(int x, int y) {
    if (!Placing()) return;
    const QPoint point(x, y);
    DrawPieceFrame(LastPoint);
    DrawPieceFrame(point);
    const QSize size = PieceSize();
    if (WindowTool == tkPlacePaste) SelRect = PieceFrame(point, size);
    SetPanelRect(PieceStatusText(point, size));
    LastPoint = point; // the caller sets it as well; the press relies on it here
}

void DocumentWindow::PlacementDrop(int x, int y) {
    if (!Placing()) return;
    DrawPieceFrame(LastPoint);
    SetPanelRect(PieceStatusText(QPoint(x, y), PieceSize()));
    if (WindowTool == tkPlaceText)
        DropTextPiece();
    else
        DropPastedPiece();
    SetToolCursor(crDefault);
    FinishPlacement();
}

void DocumentWindow::FinishPlacement() {
    SharedState& state = host->State();
    if (state.CurrentTool == tkPlaceText || state.CurrentTool == tkPlacePaste) {
        state.CurrentTool = tkNone;
        host->ShowArrowDown();
        SetToolCursor(crDefault);
    }
    WindowTool = state.CurrentTool;
}

void DocumentWindow::BeginPlacement(uint8_t tool) {
    // A placement already under way ends first, without its drop.
    CancelPlacement();
    HasSelection = false;
    // The middle of the client area, and the image point under it.
    const QPoint middle(client->width() / 2, client->height() / 2);
    const QPoint onBox = PaintBox->mapFrom(client, middle);
    int x = onBox.x(), y = onBox.y();
    MapToImage(x, y);
    PressPoint = LastPoint = QPoint(x, y);
    SetToolCursor(crMove);
    host->State().CurrentTool = tool;
    WindowTool = tool;
    // The piece shows at the frame from the start, not at the old selection.
    if (tool == tkPlacePaste) SelRect = PieceFrame(LastPoint, PieceSize());
    DrawPieceFrame(LastPoint);
    Tracking = true;
    QCursor::setPos(client->mapToGlobal(middle));
    PaintBoxPaint();
}

bool DocumentWindow::CancelPlacement() {
    if (!Placing()) return false;
    DrawPieceFrame(LastPoint);
    Tracking = false;
    FinishPlacement();
    PaintBoxPaint();
    return true;
}

void DocumentWindow::EndGesture() {
    if (CancelPlacement() || !Tracking) return;
    // A drag whose button is still held: its rubber band goes, its release
    // then finds nothing to do.
    const uint8_t tool = host->State().CurrentTool;
    if (tool == tkSelection || IsShapeTool(tool))
        DrawPreview({PressPoint.x(), PressPoint.y(), LastPoint.x(), LastPoint.y()});
    Tracking = false;
    ResetScreenCursor();
    PaintBoxPaint();
}

void DocumentWindow::StartPastePlacement() {
    if (NoImage) return;
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    EndGesture();
    SelBitmap = piece.Image;
    PasteWidth = SelBitmap.width();
    PasteHeight = SelBitmap.height();
    BeginPlacement(tkPlacePaste);
}

void DocumentWindow::StartTextPlacement(const QImage& piece) {
    if (NoImage) return;
    // A piece already floating goes first, with its own size.
    EndGesture();
    if (!piece.isNull()) TextBitmap = piece;
    if (TextBitmap.isNull()) return;
    BeginPlacement(tkPlaceText);
}

void DocumentWindow::DropPiece(const QImage& piece, uint8_t transparentIndex) {
    HasSelection = false;
    const ScreenBusy busy(*this);
    TakeSnapshot();
    const QPoint center = LastPoint;
    Commit([&](QImage& work) { DropPieceAt(work, piece, center, transparentIndex); });
    PaintBoxPaint();
    Modified = true;
}

void DocumentWindow::DropPastedPiece() {
    PasteWidth = SelBitmap.width();
    PasteHeight = SelBitmap.height();
    DropPiece(SelBitmap, TransparentIndex);
}

void DocumentWindow::DropTextPiece() {
    if (TextBitmap.isNull()) return;
    // The text's background is the colour of its top-left pixel.
    const QImage piece = TextBitmap.format() == QImage::Format_Indexed8
                             ? TextBitmap
                             : TextBitmap.convertToFormat(QImage::Format_Indexed8, GameColorTable());
    DropPiece(piece, NearestGameIndex(piece.pixel(0, 0)));
}

// Commands of the selection and the clipboard --------------------------------------

ClipboardPiece DocumentWindow::ClipboardPicture() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return PieceFromMimeData(clipboard ? clipboard->mimeData() : nullptr);
}

bool DocumentWindow::ClipboardHoldsBitmap() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && HasClipboardPicture(clipboard->mimeData());
}

void DocumentWindow::ReportRefused(const ClipboardPiece& piece) {
    if (!piece.Message.isEmpty()) Dialogs::Current().Error(this, piece.Message);
}

void DocumentWindow::ClipboardChanged() {
    SetPasteItems(ClipboardHoldsBitmap());
}

void DocumentWindow::SetPasteItems(bool enabled) {
    cmPaste->menuAction()->setEnabled(enabled);
    btnPaste->setEnabled(enabled);
}

void DocumentWindow::OfferPiece(const QImage& piece) {
    SetPasteItems(true);
    cmIntoSel->setEnabled(HasSelection);
    // The clipboard takes the data over and empties itself first.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(PieceMimeData(piece).release());
}

void DocumentWindow::cmCutClick() {
    if (HasSelection) CutSelection();
}

void DocumentWindow::cmCopyClick() {
    if (HasSelection) CopySelection();
}

void DocumentWindow::CutSelection() {
    const PixelRect rect = SelRect;
    if (NoImage || rect.IsEmpty()) return;
    EndGesture();
    const ScreenBusy busy(*this);
    TakeSnapshot();
    SelBitmap = CopyPiece(DisplayBitmap, rect);
    CommitStoreEdit({DisplayBitmap, WorkBitmap, *Store, MaskOn, Orientation},
                    [&rect](ImageStore& store) { store.EraseRect(rect.ToQRect()); });
    OfferPiece(SelBitmap);
    PaintBoxPaint();
}

void DocumentWindow::CopySelection() {
    const PixelRect rect = SelRect;
    if (NoImage || rect.IsEmpty()) return;
    EndGesture();
    SelBitmap = CopyPiece(DisplayBitmap, rect);
    OfferPiece(SelBitmap);
}

void DocumentWindow::cmAsImageClick() {
    host->NewFromClipboard();
}

void DocumentWindow::LoadFromClipboard(const ClipboardPiece& piece) {
    const WaitCursor hourglass;
    setWindowTitle(NoName);
    if (piece.Ok()) {
        DisplayBitmap = piece.Image;
        NoImage = false;
        Modified = true;
        Store->Image = piece.Image;
        PaintBox->resize(DisplayBitmap.size());
        PaintBox->setAttribute(Qt::WA_OpaquePaintEvent, true);
        WorkBitmap = DisplayBitmap.copy();
        if (!isMaximized()) SetClientSize(DisplayBitmap.width(), DisplayBitmap.height());
        // The orientation-0 test, on the picture's own colours.
        MaskOn = IsHomeCarImage(piece.Original.isNull() ? piece.Image : piece.Original);
        Orientation = 0;
        Store->InitFromImage(); // no mask yet
        DisplayBitmap = Store->Image;
        cmClear->setEnabled(MaskOn);
        if (QAbstractButton* clear = host->ClearButton()) clear->setEnabled(MaskOn);
        if (host->State().TextAsImage) {
            // Through the store twice: the text's colours become game colours
            // and the mask applies; the picture ends as it was.
            cmFlipClick();
            cmFlipClick();
        }
    }
    UpdateSizePanel();
    PaintBoxPaint();
}

void DocumentWindow::cmAsNewSelClick() {
    StartPastePlacement();
}

void DocumentWindow::cmIntoSelClick() {
    if (!HasSelection || NoImage) return;
    const ClipboardPiece piece = ClipboardPicture();
    if (!piece.Ok()) {
        ReportRefused(piece);
        return;
    }
    EndGesture();
    const ScreenBusy busy(*this);
    TakeSnapshot();
    SelBitmap = piece.Image;
    const PixelRect rect = SelRect;
    const uint8_t transparent = TransparentIndex;
    Commit([&](QImage& work) { PasteIntoRect(work, SelBitmap, rect, transparent); });
    PaintBoxPaint();
    Modified = true;
}

void DocumentWindow::cmSelAllClick() {
    EndGesture();
    HasSelection = true;
    for (QAction* a : {cmCut, cmCopy})
        a->setEnabled(true);
    for (QToolButton* b : {btnCut, btnCopy})
        b->setEnabled(true);
    cmIntoSel->setEnabled(ClipboardHoldsBitmap());
    const PixelRect rect = WholePicture(DisplayBitmap.size());
    SelRect = rect;
    SetPanelRect(SelectionStatusText(rect));
    PaintBoxPaint();
}

void DocumentWindow::cmEmptyClick() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    SetPasteItems(false);
}

// Rotate, flip and mirror ----------------------------------------------------------

void DocumentWindow::cmRotateClick() {
    TransformCommand(Transform::Rotate);
}

void DocumentWindow::cmFlipClick() {
    TransformCommand(Transform::Flip);
}

void DocumentWindow::cmMirrorClick() {
    TransformCommand(Transform::Mirror);
}

void DocumentWindow::TransformCommand(Transform transform) {
    if (NoImage || DisplayBitmap.isNull()) return;
    EndGesture();
    const ScreenBusy busy(*this);
    TakeSnapshot();
    Orientation = int16_t(OrientationAfter(transform, Orientation));
    const CommitTarget target{DisplayBitmap, WorkBitmap, *Store, MaskOn, Orientation};
    switch (transform) {
    case Transform::Flip:
        CommitStoreEdit(target, [](ImageStore& store) { store.FlipRows(); });
        break;
    case Transform::Mirror:
        CommitStoreEdit(target, [](ImageStore& store) { store.MirrorRows(); });
        break;
    case Transform::Rotate: {
        CommitRotate(target, RotateBitmap);
        const int scale = ZoomFactor > 0 ? ZoomFactor : 1;
        PaintBox->resize(DisplayBitmap.width() * scale, DisplayBitmap.height() * scale);
        if (!isMaximized()) SetClientSize(PaintBox->width(), PaintBox->height());
        break;
    }
    }
    PaintBoxPaint();
    Modified = true;
    UpdateSizePanel();
}

// Screen cursor ------------------------------------------------------------------

void DocumentWindow::SetScreenCursor(const QCursor& cursor) {
    if (screenCursorSet) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        screenCursorSet = true;
    }
}

void DocumentWindow::ResetScreenCursor() {
    if (!screenCursorSet) return;
    screenCursorSet = false;
    QApplication::restoreOverrideCursor();
}

DocumentWindow::ScreenBusy::ScreenBusy(DocumentWindow& form) : form(form) {
    form.SetScreenCursor(QCursor(Qt::WaitCursor));
}

DocumentWindow::ScreenBusy::~ScreenBusy() {
    form.ResetScreenCursor();
}

// Tools ----------------------------------------------------------------------------

void DocumentWindow::Commit(const DrawStep& draw) {
    // True-colour displays have no palette to realise before the copies.
    CommitEdit({DisplayBitmap, WorkBitmap, *Store, MaskOn, Orientation}, draw);
}

void DocumentWindow::TakeSnapshot() {
    Modified = true;
    if (!UndoAvailable) {
        UndoAvailable = true;
        if (QAbstractButton* undo = host->UndoButton()) undo->setEnabled(true);
        cmUndo->setEnabled(true);
    }
    UndoStates.TakeSnapshot(DisplayBitmap, Orientation);
    UndoCount = UndoStates.UndoCount();
}

void DocumentWindow::PenDot(int x, int y) {
    const uint8_t color = uint8_t(DrawColor);
    const int size = PenSize;
    Commit([=](QImage& work) { tools::PenDot(work, x, y, size, color); });
}

void DocumentWindow::PickColor(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers shift) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    if (!DisplayBitmap.valid(x, y)) return; // beside the image there is no colour to take
    // The nearest entry, lowest index on ties: 192..255 give 0.
    const uint8_t index = NearestGameIndex(DisplayBitmap.pixel(x, y));
    SharedState& state = host->State();
    if (button == Qt::LeftButton && shift.testFlag(Qt::ShiftModifier)) {
        TransparentIndex = state.TransparentIndex = index;
        host->ColorPicked(pcTransparent, index);
    } else if (button == Qt::LeftButton) {
        ForeIndex = state.ForeIndex = index;
        host->ColorPicked(pcFore, index);
        host->InvalidateWells();
    } else {
        BackIndex = state.BackIndex = index;
        host->ColorPicked(pcBack, index);
        host->InvalidateWells();
    }
}

void DocumentWindow::DrawPreview(const PixelRect& rect) {
    tools::DrawPreview(DisplayBitmap, host->State().CurrentTool, rect.Left, rect.Top, rect.Right, rect.Bottom,
                       PenSize, &TextBitmap);
}

void DocumentWindow::FinishShape(const PixelRect& rect) {
    switch (host->State().CurrentTool) {
    case tkLine:
        DrawLine(rect.Left, rect.Top, rect.Right, rect.Bottom);
        break;
    case tkHollowRect:
    case tkHollowEllipse:
        DrawShape(rect.Left, rect.Top, rect.Right, rect.Bottom, false);
        break;
    case tkFilledRect:
    case tkFilledEllipse:
        DrawShape(rect.Left, rect.Top, rect.Right, rect.Bottom, true);
        break;
    default:
        break;
    }
}

void DocumentWindow::DrawLine(int x1, int y1, int x2, int y2) {
    const ScreenBusy busy(*this);
    const uint8_t color = uint8_t(DrawColor);
    const int size = PenSize;
    Commit([=](QImage& work) { tools::DrawLine(work, x1, y1, x2, y2, size, color); });
    PaintBoxPaint();
}

void DocumentWindow::DrawShape(int x1, int y1, int x2, int y2, bool filled) {
    const ScreenBusy busy(*this);
    const uint8_t tool = host->State().CurrentTool;
    const tools::ShapeKind kind = tool == tkHollowRect || tool == tkFilledRect ? tools::ShapeKind::Rectangle
                                                                               : tools::ShapeKind::Ellipse;
    const uint8_t color = uint8_t(DrawColor);
    const int size = PenSize;
    Commit([=](QImage& work) { tools::DrawShape(work, kind, x1, y1, x2, y2, filled, size, color); });
    PaintBoxPaint();
}

void DocumentWindow::FloodFillAt(int x, int y) {
    const ScreenBusy busy(*this);
    const std::vector<uint8_t>* mask = MaskOn && Orientation >= 0 && Orientation < OrientationCount
                                           ? &CarMasks::Program()[Orientation]
                                           : nullptr;
    // Outside the image and on a protected pixel nothing happens, not even an undo step.
    if (tools::FillStart(DisplayBitmap, x, y, mask) == tools::FillResult::Filled) {
        TakeSnapshot();
        const uint8_t color = uint8_t(DrawColor);
        Commit([=](QImage& work) { tools::FloodFill(work, x, y, color); });
    }
    PaintBoxPaint();
}

// Undo and clear ---------------------------------------------------------------------

void DocumentWindow::UndoButtonClick() {
    EndGesture();
    std::optional<tools::UndoHistory::Snapshot> state = UndoStates.Undo();
    if (state) {
        const int scale = ZoomFactor > 0 ? ZoomFactor : 1;
        PaintBox->resize(state->Bitmap.width() * scale, state->Bitmap.height() * scale);
        if (!isMaximized()) SetClientSize(PaintBox->width(), PaintBox->height());
        Orientation = state->Orientation;
        WorkBitmap = state->Bitmap;
        // The snapshot shows the mask already; it is not forced again.
        Store->ReplaceImage(WorkBitmap);
        DisplayBitmap = Store->Image;
        PaintBoxPaint();
        UpdateSizePanel();
    }
    UndoCount = UndoStates.UndoCount();
    if (!UndoStates.UndoAvailable()) {
        if (QAbstractButton* undo = host->UndoButton()) undo->setEnabled(false);
        UndoAvailable = false;
        cmUndo->setEnabled(false);
        UndoCount = -1;
    }
}

void DocumentWindow::ClearButtonClick() {
    if (!MaskOn || NoImage) return;
    EndGesture();
    const ScreenBusy busy(*this);
    DrawColor = ForeIndex;
    TakeSnapshot();
    const uint8_t color = uint8_t(DrawColor);
    Commit([=](QImage& work) { work.fill(uint(color)); });
    PaintBoxPaint();
    Modified = true;
}
