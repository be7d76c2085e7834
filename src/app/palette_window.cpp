// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/palette_window.h"

#include "document/model/picture_view.h"
#include "document/pointer_position.h"
#include "image/game_palette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int Columns = 12;
constexpr int Rows = 16;

// The paint box covering the whole client area; its events go to the
// palette window's handlers.
class PaletteGridBox : public QWidget {
public:
    explicit PaletteGridBox(PaletteWindow* palette) : QWidget(palette), palette(palette) {
        setObjectName(QStringLiteral("gridBox"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        palette->PaintGrid(p);
    }
    void mousePressEvent(QMouseEvent* event) override {
        palette->PickColorAt(event->button(), event->modifiers(),
                             PointerPixel(PointerPosition(this, *event)));
    }

private:
    PaletteWindow* palette;
};

void FrameRect(QPainter& p, const QRect& r, QRgb color) {
    if (r.isEmpty()) return;
    const QColor c = QColor::fromRgb(color);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

// A tool window of its owner: no task bar entry, and the window manager
// keeps it above the owner alone. Never "stays on top": that would put it
// above the program's own dialogs and above every other program.
Qt::WindowFlags FlagsFor(PaletteWindow::Platform platform) {
    // The keyboard stays with the main window and its documents: their
    // shortcuts work while the palette is clicked.
    Qt::WindowFlags flags =
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowDoesNotAcceptFocus;
    if (platform == PaletteWindow::Platform::Wayland) flags |= Qt::FramelessWindowHint;
    return flags;
}

} // namespace

PaletteWindow::Platform PaletteWindow::CurrentPlatform() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? Platform::Wayland
                                                                                : Platform::Stacking;
}

PaletteWindow::PaletteWindow(QWidget* owner, Platform platform)
    : QWidget(owner, FlagsFor(platform)), owner(owner), platform(platform) {
    setObjectName(QStringLiteral("PaletteWindow"));
    setWindowTitle(QString());
    // The palette never takes the keyboard from the document windows.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    gridBox = new PaletteGridBox(this);
    if (platform == Platform::Wayland) {
        setFixedSize(ClientWidth + 2 * OwnBorder, ClientHeight + OwnCaptionHeight + 2 * OwnBorder);
        gridBox->setGeometry(OwnBorder, OwnBorder + OwnCaptionHeight, ClientWidth, ClientHeight);
    } else {
        setFixedSize(ClientWidth, ClientHeight);
        gridBox->setGeometry(0, 0, ClientWidth, ClientHeight);
    }
    if (owner) owner->installEventFilter(this);
    BuildGrid();
}

QRect PaletteWindow::CaptionRect() const {
    if (platform != Platform::Wayland) return {};
    return {OwnBorder, OwnBorder, ClientWidth, OwnCaptionHeight};
}

bool PaletteWindow::OwnerOnScreen() const {
    const QWindow* window = owner ? owner->window()->windowHandle() : nullptr;
    return window && window->isVisible();
}

void PaletteWindow::setVisible(bool visible) {
    if (!visible) {
        waitingForOwner = false;
        QWidget::setVisible(false);
        return;
    }
    if (owner && !OwnerOnScreen()) {
        waitingForOwner = true;
        return;
    }
    waitingForOwner = false;
    if (owner) {
        // The window system reads the parent when the palette is mapped: the
        // owner's window must exist by then, even before it is shown
        // (otherwise X11 gets the program as a whole as the parent, and the
        // palette goes above every window of the program, dialogs too).
        owner->window()->winId();
        create();
        if (QWindow* window = windowHandle()) window->setTransientParent(owner->window()->windowHandle());
    }
    QWidget::setVisible(true);
    // The palette never takes the keyboard. Where the window system activates
    // every window it shows all the same, the owner's request comes after the
    // palette's and wins. No Wayland client may activate a window (Qt only
    // warns), so there the compositor's choice stands.
    QWidget* main = owner ? owner->window() : nullptr;
    if (main && platform != Platform::Wayland &&
        (!QApplication::activeWindow() || QApplication::activeWindow() == main))
        main->activateWindow();
}

bool PaletteWindow::eventFilter(QObject* watched, QEvent* event) {
    // The owner's window is mapped right after its show event has been handled.
    if (watched == owner && event->type() == QEvent::Show && waitingForOwner)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (waitingForOwner) setVisible(true);
            },
            Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void PaletteWindow::BuildGrid() {
    cellWidth = 13;
    cellHeight = 8;
    foreMark = CellRect(1);
    backMark = CellRect(31);
    transparentMark = CellRect(0);

    // Each cell in its own colour; the picture keeps the palette as its
    // colour table, so its pixels are the cells' indices.
    gridPicture = QImage(ClientWidth, ClientHeight, QImage::Format_Indexed8);
    gridPicture.setColorTable(GameColorTable());
    for (int y = 0; y < ClientHeight; ++y) {
        uchar* line = gridPicture.scanLine(y);
        for (int x = 0; x < ClientWidth; ++x)
            line[x] = IndexAt(QPoint(x, y));
    }
    gridPixmap = QPixmap::fromImage(gridPicture.convertToFormat(QImage::Format_RGB32));
}

QRect PaletteWindow::CellRect(uint8_t index) const {
    if (index >= Columns * Rows) return {};
    return {cellWidth * (index / Rows), cellHeight * (index % Rows), cellWidth, cellHeight};
}

uint8_t PaletteWindow::IndexAt(QPoint pos) const {
    const int column = std::clamp(pos.x() / cellWidth, 0, Columns - 1);
    const int row = std::clamp(pos.y() / cellHeight, 0, Rows - 1);
    return uint8_t(Rows * column + row);
}

void PaletteWindow::PaintGrid(QPainter& painter) {
    // On a palette device the grid's colour table would be realised here;
    // true-colour surfaces show its colours as they are.
    painter.drawPixmap(0, 0, gridPixmap);
    FrameRect(painter, foreMark, ForeMarkColor);
    FrameRect(painter, backMark, BackMarkColor);
    FrameRect(painter, transparentMark, TransparentMarkColor);
}

void PaletteWindow::PickColorAt(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
    if (button == Qt::LeftButton)
        emit ColorChosen(modifiers.testFlag(Qt::ShiftModifier) ? PickedColor::Transparent : PickedColor::Fore,
                         IndexAt(pos));
    else if (button == Qt::RightButton)
        emit ColorChosen(PickedColor::Back, IndexAt(pos));
}

void PaletteWindow::MarkForeIndex(uint8_t index) {
    foreMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::MarkBackIndex(uint8_t index) {
    backMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::MarkTransparentIndex(uint8_t index) {
    transparentMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::Mark(PickedColor which, uint8_t index) {
    switch (which) {
    case PickedColor::Fore:
        MarkForeIndex(index);
        break;
    case PickedColor::Back:
        MarkBackIndex(index);
        break;
    case PickedColor::Transparent:
        MarkTransparentIndex(index);
        break;
    }
}

void PaletteWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (platform == Platform::Wayland)
        PaintOwnFrame(p);
    else
        PaintGrid(p);
}

void PaletteWindow::PaintOwnFrame(QPainter& painter) {
    // A single border and an empty caption, as a window manager would draw
    // them for a tool window without buttons.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.fillRect(CaptionRect(), palette().color(QPalette::Mid));
}

void PaletteWindow::mousePressEvent(QMouseEvent* event) {
    if (platform == Platform::Wayland) {
        // Only the border and the caption lie outside the paint box: they
        // move the window, as a title bar does.
        if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
        return;
    }
    PickColorAt(event->button(), event->modifiers(), PointerPixel(PointerPosition(this, *event)));
}

void PaletteWindow::closeEvent(QCloseEvent* event) {
    // The window has no close box; a close key of the window system does not
    // hide it behind the back of "Show Palette" either.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void PaletteWindow::RepaintAll() {
    update();
    gridBox->update();
}
