// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The floating palette window: the 192 usable colours of the game palette in
// a grid of 12 columns by 16 rows, with a frame on the cells of the
// foreground, background and transparent colours. A click chooses a colour.
//
// It is a tool window of its owner, the main window: the window system keeps
// it above the main window (its transient parent) and nothing else, so the
// program's dialogs and other programs come above it. It asks for no
// keyboard focus: the shortcuts of the main window and its documents work
// while it is clicked.

#include "document/model/tool_gesture.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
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

    // What the window system lets the palette do.
    enum class Platform {
        // X11 and the like: the window manager draws the frame and an empty
        // title bar without buttons from the window's hints.
        Stacking,
        // Wayland: Qt's own title bar always carries minimise, maximise and
        // close buttons, so the palette is frameless with a border and an
        // empty caption strip of its own that moves it.
        Wayland,
    };
    static constexpr int OwnBorder = 1;
    static constexpr int OwnCaptionHeight = 10;
    // The platform the program runs on.
    static Platform CurrentPlatform();

    explicit PaletteWindow(QWidget* owner, Platform platform = CurrentPlatform());

    Platform WindowPlatform() const { return platform; }
    // The caption strip of its own on Wayland (window coordinates); empty
    // where the window manager draws the title bar.
    QRect CaptionRect() const;
    // Shown only once the owner is on the screen: the window manager (the
    // compositor on Wayland) keeps the palette above its parent only when the
    // parent is mapped before the palette.
    void setVisible(bool visible) override;
    // Shown, or to be shown as soon as its owner is on the screen.
    bool Shown() const { return isVisible() || waitingForOwner; }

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

    // The grid with its three markers, in the grid box's coordinates.
    void PaintGrid(QPainter& painter);
    // A press at `pos` of the grid box: the left button chooses the cell's
    // colour as foreground (with Shift as transparent), the right button as
    // background; other buttons choose nothing.
    void PickColorAt(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

    // Move a marker to the cell of `index` and repaint; no index changes.
    void MarkForeIndex(uint8_t index);
    void MarkBackIndex(uint8_t index);
    void MarkTransparentIndex(uint8_t index);
    void Mark(PickedColor which, uint8_t index);

    // The grid picture: 156 x 128, 8 bits per pixel with the game palette.
    const QImage& GridPicture() const { return gridPicture; }
    // The child that shows the grid and takes the clicks.
    QWidget* GridBox() const { return gridBox; }

signals:
    // A click chose `index` as colour `which`; whoever owns the colours sets
    // it and moves the marker.
    void ColorChosen(PickedColor which, uint8_t index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildGrid();
    void RepaintAll();
    bool OwnerOnScreen() const;
    void PaintOwnFrame(QPainter& painter);

    QPointer<QWidget> owner;
    Platform platform;
    bool waitingForOwner = false; // shown while the owner was not yet on the screen

    int cellWidth = 13;
    int cellHeight = 8;
    QRect foreMark, backMark, transparentMark;
    QWidget* gridBox = nullptr;
    QImage gridPicture;
    QPixmap gridPixmap;
};
