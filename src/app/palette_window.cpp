#include "app/palette_window.h"

#include "app/main_window.h"
#include "document/document_window.h"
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
        palette->PalPaintBoxMouseDown(event->button(), event->modifiers(), event->position().toPoint());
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

PaletteWindow::PaletteWindow(MainWindow* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      owner(owner) {
    setObjectName(QStringLiteral("PaletteWindow"));
    setWindowTitle(QString());
    setFixedSize(ClientWidth, ClientHeight);
    // The palette never takes the keyboard from the document windows.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    PalPaintBox = new PalettePaintBox(this);
    PalPaintBox->setGeometry(0, 0, ClientWidth, ClientHeight);
    FormCreate();
}

void PaletteWindow::FormCreate() {
    CellWidth = 13;
    CellHeight = 8;
    ForeMark = CellRect(1);
    BackMark = CellRect(31);
    TransparentMark = CellRect(0);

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
    return {CellWidth * (index / Rows), CellHeight * (index % Rows), CellWidth, CellHeight};
}

uint8_t PaletteWindow::IndexAt(QPoint pos) const {
    const int column = std::clamp(pos.x() / CellWidth, 0, Columns - 1);
    const int row = std::clamp(pos.y() / CellHeight, 0, Rows - 1);
    return uint8_t(Rows * column + row);
}

void PaletteWindow::PalPaintBoxPaint(QPainter& painter) {
    // On a palette device the grid's colour table would be realised here;
    // true-colour surfaces show its colours as they are.
    painter.drawPixmap(0, 0, gridPixmap);
    FrameRect(painter, ForeMark, ForeMarkColor);
    FrameRect(painter, BackMark, BackMarkColor);
    FrameRect(painter, TransparentMark, TransparentMarkColor);
}

void PaletteWindow::PalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
    if (owner->DocumentCount() == 0) return;
    enum class Choice { Fore, Back, Transparent } choice;
    if (button == Qt::LeftButton)
        choice = shift.testFlag(Qt::ShiftModifier) ? Choice::Transparent : Choice::Fore;
    else if (button == Qt::RightButton)
        choice = Choice::Back;
    else
        return;

    const uint8_t index = IndexAt(pos);
    DocumentWindow* document = owner->ActiveDocument();
    SharedState& state = owner->State();
    switch (choice) {
    case Choice::Fore:
        ForeMark = CellRect(index);
        if (document) document->ForeIndex = index;
        state.ForeIndex = index;
        owner->ForeGroundPaint();
        break;
    case Choice::Back:
        BackMark = CellRect(index);
        if (document) document->BackIndex = index;
        state.BackIndex = index;
        owner->BackGroundPaint();
        break;
    case Choice::Transparent:
        TransparentMark = CellRect(index);
        if (document) document->TransparentIndex = index;
        state.TransparentIndex = index;
        break;
    }
    RepaintAll();
}

void PaletteWindow::MarkForeIndex(uint8_t index) {
    ForeMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::MarkBackIndex(uint8_t index) {
    BackMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::MarkTransparentIndex(uint8_t index) {
    TransparentMark = CellRect(index);
    RepaintAll();
}

void PaletteWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PalPaintBoxPaint(p);
}

void PaletteWindow::mousePressEvent(QMouseEvent* event) {
    PalPaintBoxMouseDown(event->button(), event->modifiers(), event->position().toPoint());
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
    PalPaintBox->update();
}
