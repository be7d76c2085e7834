// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How a document window's picture reaches the screen, without any widget: the
// composition of the work bitmap (display bitmap, protected areas, selection
// frame, floating piece) and the zoomed rendering of a part of it into a true
// colour image. The document window calls these from its paint handler; the
// benchmark and the tests call them directly.

#include "image/pixel_rect.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

struct ComposeInput {
    const QImage* Display = nullptr; // Format_Indexed8; copied whole into the work bitmap
    // When set, the two protected areas of a home-orientation car image are
    // taken from here (the image store's picture) instead of from Display.
    const QImage* ProtectedSource = nullptr;
    bool HasSelection = false;
    PixelRect Selection;
    // When set, drawn with its top-left corner at PiecePos (a piece being placed).
    const QImage* Piece = nullptr;
    QPoint PiecePos;
};

// Composes `work` (Format_Indexed8 with the game colour table, made the size
// of the display bitmap when it is not) from `input`.
void ComposeWorkBitmap(QImage& work, const ComposeInput& input);

// The selection outline of `rect` (the outermost pixels inside it): a solid
// line in palette colour 2, then a dash-dot-dot line in palette colour 31
// over it whose gaps leave the dark line visible. Clipped to `image`.
void DrawSelectionFrame(QImage& image, const PixelRect& rect);

// Renders the part `area` (in zoomed pixels) of `work` magnified by
// `zoomFactor` (0 means 1:1) into an RGB32 image whose pixel (0, 0) is
// area.topLeft(). With `grid` a line of palette colour 1 starts at every
// multiple of the factor, vertical lines ending before the last row and
// horizontal lines before the last column of the zoomed picture. `area` is
// clipped to the zoomed picture. The result uses `storage`, which is reused
// from call to call; it stays valid until the next call with the same storage.
QImage RenderZoomed(const QImage& work, int zoomFactor, bool grid, const QRect& area,
                    std::vector<uint32_t>& storage);

// The same pixels, rendered in bands of about `bandPixels` pixels each: every
// band is handed to `sink` with its top-left corner in zoomed pixels before
// the next one is rendered into the same small buffer. A band that fits the
// processor's cache is drawn onto the screen much faster than one large
// picture.
using BandSink = std::function<void(const QImage& band, const QPoint& at)>;

// The same pixels written straight into `target` (a 32-bit picture: RGB32 or
// ARGB32, premultiplied or not), with zoomed pixel p at target pixel
// p - area.topLeft() + at; clipped to the zoomed picture and to `target`.
// One pass over the target's pixels and no picture in between: what a
// repaint of a picture on a true-colour surface needs.
void RenderZoomedInto(const QImage& work, int zoomFactor, bool grid, const QRect& area, QImage& target,
                      const QPoint& at);
constexpr int DefaultBandPixels = 64 * 1024;
void RenderZoomedBands(const QImage& work, int zoomFactor, bool grid, const QRect& area,
                       std::vector<uint32_t>& storage, const BandSink& sink,
                       int bandPixels = DefaultBandPixels);

// The reserved pixels of a car image, marked on the screen only: every screen
// pixel of an image pixel that `mask` forces is tinted half way to magenta,
// and on every fourth diagonal of screen pixels it is black instead, a hatch
// that keeps its spacing at every zoom. No game colour has red and blue far
// above green, and every tinted colour has, so the mark stays apart from any
// game colour the picture may hold; the hatch shows it without colour vision.
// `band` (RGB32) is the part of the zoomed picture whose top-left corner is
// `at` in zoomed pixels; `mask` holds one byte per pixel of a `picture`-sized
// image, rows bottom-up as CarMasks gives them (MaskGrey or MaskWhite where
// forced). A mask of another size marks nothing.
void DrawReservedOverlay(QImage& band, const QPoint& at, int zoomFactor, const std::vector<uint8_t>& mask,
                         const QSize& picture);

// The colour DrawReservedOverlay gives the screen pixel (x, y) (zoomed
// pixels) of a reserved image pixel shown in `color`.
QRgb ReservedOverlayColor(QRgb color, int x, int y);
