// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A grid of the 16 standard colours, 4 x 4 in index order row by row. A left
// click chooses the foreground entry, a right click the background entry;
// the cells show "FG", "BG" or "FB" where they are.

#include <QRgb>
#include <QWidget>
#include <array>

inline constexpr std::array<QRgb, 16> ColorGridColors = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The grid index of `color` (RRGGBB, alpha ignored), or -1 when it is none of them.
int ColorGridIndexOf(QRgb color);

class ColorGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int Columns = 4;
    static constexpr int Rows = 4;

    explicit ColorGrid(QWidget* parent = nullptr);

    int ForegroundIndex() const { return foreground; }
    int BackgroundIndex() const { return background; }
    // Indices outside 0..15 are ignored. Emit Changed when the index changes.
    void SetForegroundIndex(int index);
    void SetBackgroundIndex(int index);

    QRgb ForegroundColor() const { return ColorGridColors[size_t(foreground)]; }
    QRgb BackgroundColor() const { return ColorGridColors[size_t(background)]; }

    // The cell of `index` in widget coordinates.
    QRect CellRect(int index) const;
    // The index of the cell under `pos`, or -1.
    int IndexAt(QPoint pos) const;

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int foreground = 0;
    int background = 0;
};
