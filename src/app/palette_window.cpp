#include "app/palette_window.h"

#include "document/model/picture_view.h"
#include "image/game_palette.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int Columns = 12;
constexpr int Rows = 16;

// The paint box covering the whole client area; its events go to the
// palette window's handlers.
class PalettePaintBox : public QWidget {
public:
    explicit PalettePaintBox(PaletteWindow* palette) : QWidget(palette), palette(palette) {
        setObjectName(QStringLiteral("PalPaintBox"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        palette->PalPaintBoxPaint(p);
    }
    void mousePressEvent(QMouseEvent* event) override {
        palette->PalPaintBoxMouseDown(event->button(), event->modifiers(), PointerPixel(event->position()));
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

} // namespace

PaletteWindow::PaletteWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PaletteWindow"));
    setWindowTitle(QString());
    setFixedSize(ClientWidth, ClientHeight);
    // The palette never takes the keyboard from the document windows.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    palPaintBox = new PalettePaintBox(this);
    palPaintBox->setGeometry(0, 0, ClientWidth, ClientHeight);
    FormCreate();
}

void PaletteWindow::FormCreate() {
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

void PaletteWindow::PalPaintBoxPaint(QPainter& painter) {
    // On a palette device the grid's colour table would be realised here;
    // true-colour surfaces show its colours as they are.
    painter.drawPixmap(0, 0, gridPixmap);
    FrameRect(painter, foreMark, ForeMarkColor);
    FrameRect(painter, backMark, BackMarkColor);
    FrameRect(painter, transparentMark, TransparentMarkColor);
}

void PaletteWindow::PalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
    if (button == Qt::LeftButton)
        emit ColorChosen(shift.testFlag(Qt::ShiftModifier) ? PickedColor::Transparent : PickedColor::Fore,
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
    PalPaintBoxPaint(p);
}

void PaletteWindow::mousePressEvent(QMouseEvent* event) {
    PalPaintBoxMouseDown(event->button(), event->modifiers(), PointerPixel(event->position()));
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
    palPaintBox->update();
}
