#pragma once

// The floating palette window: the 192 usable colours of the game palette in
// a grid of 12 columns by 16 rows, with a frame on the cells of the
// foreground, background and transparent colours. A click chooses a colour.

#include "document/model/tool_gesture.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <cstdint>

class QPainter;

class PaletteWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 156;
    static constexpr int ClientHeight = 128;
    static constexpr QRgb ForeMarkColor = 0xFF00FFFF;        // aqua
    static constexpr QRgb BackMarkColor = 0xFFFF00FF;        // fuchsia
    static constexpr QRgb TransparentMarkColor = 0xFF00FF00; // lime

    explicit PaletteWindow(QWidget* owner);

    int CellWidth() const { return cellWidth; }
    int CellHeight() const { return cellHeight; }
    // Marker rectangles; an empty rectangle is a hidden marker (an index
    // 192..255 has no cell).
    QRect ForeMark() const { return foreMark; }
    QRect BackMark() const { return backMark; }
    QRect TransparentMark() const { return transparentMark; }

    // The cell of palette index `index`, empty for 192..255.
    QRect CellRect(uint8_t index) const;
    // The palette index of the cell that holds (x, y).
    uint8_t IndexAt(QPoint pos) const;

    void PalPaintBoxPaint(QPainter& painter);
    void PalPaintBoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

    // Move a marker to the cell of `index` and repaint; no index changes.
    void MarkForeIndex(uint8_t index);
    void MarkBackIndex(uint8_t index);
    void MarkTransparentIndex(uint8_t index);
    void Mark(PickedColor which, uint8_t index);

    // The grid picture: 156 x 128, 8 bits per pixel with the game palette.
    const QImage& GridPicture() const { return gridPicture; }
    QWidget* PalPaintBox() const { return palPaintBox; }

signals:
    // A click chose `index` as colour `which`; whoever owns the colours sets
    // it and moves the marker.
    void ColorChosen(PickedColor which, uint8_t index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void RepaintAll();

    int cellWidth = 13;
    int cellHeight = 8;
    QRect foreMark, backMark, transparentMark;
    QWidget* palPaintBox = nullptr;
    QImage gridPicture;
    QPixmap gridPixmap;
};
