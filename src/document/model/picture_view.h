// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a paint box shows of a document: the composition last handed to the
// screen, the zoom and grid it was drawn with, and the zoomed rendering of
// the parts the window system asks for. A change redraws only the pixels
// that differ from what the screen shows, unless the zoom or the grid
// changed. Used by the document window's paint box and by the benchmarks,
// which paint into a picture instead of a widget.

#include "document/model/edit_cycle.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRegion>
#include <cstdint>
#include <vector>

class QPainter;

// The pixel of a widget that holds a pointer position. Positions come in
// logical pixels, with a fraction on a scaled screen (QT_SCALE_FACTOR 1.25,
// 1.5, 2 ...): the pixel is the one the position lies in, rounded down, never
// the nearest one (12.5 lies in pixel 12, -0.5 in pixel -1).
QPoint PointerPixel(QPointF position);

// A point of the paint box (zoomed pixels) as an image pixel: divided by the
// zoom factor (0 means 1:1), truncating toward zero, so that points just
// left of or above the picture still map to column or row 0.
QPoint ImagePoint(QPoint zoomedPoint, int zoomFactor);
// A pointer position over the paint box as an image pixel: the pixel of the
// paint box it lies in, then as above.
QPoint ImagePoint(QPointF position, int zoomFactor);

// The reserved pixels marked over a car image (DrawReservedOverlay): the car
// mask of its orientation, bytes bottom-up as CarMasks gives them; nothing
// is marked without one.
struct ReservedOverlay {
    const std::vector<uint8_t>* Mask = nullptr;
    friend bool operator==(const ReservedOverlay&, const ReservedOverlay&) = default;
};

class PictureView {
public:
    // What must be drawn again, in zoomed pixels.
    struct Damage {
        bool Whole = false; // everything (the zoom or the grid changed)
        QRegion Region;     // otherwise these pixels
        bool IsEmpty() const { return !Whole && Region.isEmpty(); }
    };

    // After the composition changed: takes `composed` as what the screen is
    // to show and says what must be redrawn. A change of `overlay` redraws
    // everything, as a change of zoom or grid does. `changed`, when given,
    // holds every image pixel that may differ from the last composition, so
    // that only those are compared.
    Damage Refresh(const QImage& composed, int zoomFactor, bool grid, const ReservedOverlay& overlay = {},
                   const QRect& changed = QRect());

    // The paint handler: draws the part `exposed` (zoomed pixels) of
    // `composed` with `painter` and says what else must be redrawn (changes
    // that no refresh announced, or the rest after a change of look).
    Damage Paint(QPainter& painter, const QImage& composed, int zoomFactor, bool grid, const QRegion& exposed,
                 const ReservedOverlay& overlay = {});

    // The picture the screen shows.
    const QImage& Shown() const { return shown.Picture(); }

private:
    ShownPicture shown;
    std::vector<uint32_t> renderStorage;
    int renderedZoom = -1; // zoom and grid of the last paint
    bool renderedGrid = false;
    ReservedOverlay renderedOverlay; // the overlay of the last paint
};
