#pragma once

// A car image held as the document window holds it, for benchmarks of the
// edit cycle: the image store, the displayed and work bitmaps, what the
// screen shows, and the repaint through the display renderer. The steps are
// the document window's own (edit_cycle.h, display_render.h).

#include "document/display_render.h"
#include "document/edit_cycle.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace bench {

// A painted car as the image store holds it after an edit: masked, canonical.
inline void LoadCar(ImageStore& store) {
    QImage picture(CarWidth, CarHeight, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            picture.scanLine(y)[x] = uint8_t(y % 20 < 10 ? (x / 9 + y / 7) % 192 : 0);
    store.Image = picture;
    store.InitFromImage();
    store.ApplyMask(0);
}

struct CarDocument {
    ImageStore store;
    QImage display, work, scratch;
    int orientation = 0;
    ShownPicture shown;
    std::vector<uint32_t> storage;
    QImage surface; // the paint box's surface
    int zoom = 0;
    // The floating piece, when one is placed.
    const QImage* piece = nullptr;
    QPoint piecePos;

    explicit CarDocument(int zoomFactor) : zoom(zoomFactor) {
        LoadCar(store);
        display = store.Image;
        const int s = zoom > 0 ? zoom : 1;
        surface = QImage(CarWidth * s, CarHeight * s, QImage::Format_RGB32);
        Compose();
        shown.Update(work);
    }
    // What the commit sequence works on, car mask on.
    CommitTarget Target() { return {display, work, store, true, orientation}; }
    void Compose() {
        ComposeInput input;
        input.Display = &display;
        input.ProtectedSource = orientation == 0 ? &store.Image : nullptr;
        input.Piece = piece;
        input.PiecePos = piecePos;
        ComposeWorkBitmap(work, input);
    }
    // The paint handler for the exposed rectangles (in zoomed pixels).
    void Paint(const std::vector<QRect>& zoomedRects) {
        QPainter painter(&surface);
        for (const QRect& r : zoomedRects)
            RenderZoomedBands(
                shown.Picture(), zoom, false, r, storage,
                [&painter](const QImage& band, const QPoint& at) { painter.drawImage(at, band); });
    }
    // A repaint after a change: compose, find the changes, paint them.
    void Repaint() {
        Compose();
        const std::vector<QRect> changes = shown.Update(work);
        std::vector<QRect> zoomed;
        for (const QRect& r : changes)
            zoomed.push_back(ZoomedRect(r, zoom));
        Paint(zoomed);
    }
};

// The baseline the window's edit benchmarks are measured against: a repaint
// of the whole paint box at 500 % (factor 8).
inline void FullRepaintAt500(benchmark::State& state) {
    CarDocument doc(8);
    const std::vector<QRect> whole{doc.surface.rect()};
    for (auto _ : state) {
        doc.Compose();
        doc.shown.Update(doc.work);
        doc.Paint(whole);
        benchmark::DoNotOptimize(doc.surface.constBits());
    }
}

} // namespace bench
