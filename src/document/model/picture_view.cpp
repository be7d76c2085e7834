// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/picture_view.h"

#include "document/model/display_render.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The picture a painter draws into, when the zoomed rendering may write its
// pixels there itself: a 32-bit picture of its own, painted at whole-pixel
// offsets without scaling, clipping, opacity or a blend of its own. Sets
// `offset` (logical to device pixels) and `clip` (the system clip, device
// pixels; empty for none). Anything else goes through the painter.
QImage* DirectTarget(QPainter& painter, QPoint& offset, QRegion& clip) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return nullptr;
    }
    // Not shared: the painter writes into these very pixels.
    if (!image->isDetached() || image->devicePixelRatio() != 1.0) return nullptr;
    if (painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform& t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    offset = QPoint(int(t.dx()), int(t.dy()));
    clip = engine->systemClip();
    return image;
}

// The screen pixels rendered at a time before the reserved-pixel mark goes
// over them: a slice that stays in the second-level cache.
constexpr int MarkSlicePixels = 64 * 1024;

// The reserved-pixel mark over `part` (zoomed pixels) of a picture already
// rendered into `surface` at `offset`: drawn in place through a view of just
// those pixels, whose opaque colours read the same in every 32-bit format.
void MarkInSurface(QImage& surface, const QRect& part, QPoint offset, int zoomFactor,
                   const std::vector<uint8_t>& mask, QSize picture) {
    const QRect onSurface = part.translated(offset) & surface.rect();
    if (onSurface.isEmpty()) return;
    uchar* first = surface.scanLine(onSurface.top()) + qsizetype(onSurface.left()) * 4;
    QImage view(first, onSurface.width(), onSurface.height(), surface.bytesPerLine(), QImage::Format_RGB32);
    DrawReservedOverlay(view, onSurface.topLeft() - offset, zoomFactor, mask, picture);
}

} // namespace

QPoint PointerPixel(QPointF position) {
    return QPoint(int(std::floor(position.x())), int(std::floor(position.y())));
}

QPoint ImagePoint(QPoint zoomedPoint, int zoomFactor) {
    if (zoomFactor <= 0) return zoomedPoint;
    // C++ division truncates toward zero, as wanted.
    return QPoint(zoomedPoint.x() / zoomFactor, zoomedPoint.y() / zoomFactor);
}

QPoint ImagePoint(QPointF position, int zoomFactor) {
    return ImagePoint(PointerPixel(position), zoomFactor);
}

PictureView::Damage PictureView::Refresh(const QImage& composed, int zoomFactor, bool grid,
                                         const ReservedOverlay& overlay, const QRect& changed) {
    Damage damage;
    const std::vector<QRect> changes = shown.Update(composed, changed);
    if (grid != renderedGrid || zoomFactor != renderedZoom || overlay != renderedOverlay)
        damage.Whole = true;
    else if (!changes.empty())
        damage.Region = ZoomedRegion(changes, zoomFactor);
    return damage;
}

PictureView::Damage PictureView::Paint(QPainter& painter, const QImage& composed, int zoomFactor, bool grid,
                                       const QRegion& exposed, const ReservedOverlay& overlay) {
    Damage damage;
    // Changes that no refresh has announced yet follow with the next paint.
    const std::vector<QRect> changes = shown.Update(composed);
    if (!changes.empty()) damage.Region = ZoomedRegion(changes, zoomFactor) - exposed;
    const QImage& picture = shown.Picture();
    const QRect whole = ZoomedRect(picture.rect(), zoomFactor);
    if (grid != renderedGrid || zoomFactor != renderedZoom || overlay != renderedOverlay) {
        renderedGrid = grid;
        renderedZoom = zoomFactor;
        renderedOverlay = overlay;
        // The rest follows in the new look.
        if (!(QRegion(whole) - exposed).isEmpty()) damage.Whole = true;
    }
    QPoint offset;
    QRegion clip;
    QImage* target = DirectTarget(painter, offset, clip);
    for (const QRect& rect : exposed) {
        const QRect area = rect & whole;
        if (area.isEmpty()) continue;
        if (target) {
            // Straight into the surface, within what the window system lets
            // this paint cover; the mark goes over what was just written.
            const QRegion parts = clip.isEmpty() ? QRegion(area) : QRegion(area) & clip.translated(-offset);
            for (const QRect& part : parts) {
                if (!overlay.Mask) {
                    RenderZoomedInto(picture, zoomFactor, grid, part, *target, part.topLeft() + offset);
                    continue;
                }
                // Rendered and marked a slice of rows at a time, so that the
                // mark finds the pixels still in the cache.
                const int rows = std::max(1, MarkSlicePixels / std::max(1, part.width()));
                for (int top = part.top(); top <= part.bottom(); top += rows) {
                    const QRect slice(part.left(), top, part.width(),
                                      std::min(rows, part.bottom() + 1 - top));
                    RenderZoomedInto(picture, zoomFactor, grid, slice, *target, slice.topLeft() + offset);
                    MarkInSurface(*target, slice, offset, zoomFactor, *overlay.Mask, picture.size());
                }
            }
            continue;
        }
        if (overlay.Mask) {
            // Marked on a copy of each band: the renderer keeps its buffer.
            RenderZoomedBands(picture, zoomFactor, grid, area, renderStorage,
                              [&](const QImage& band, const QPoint& at) {
                                  QImage marked = band;
                                  DrawReservedOverlay(marked, at, zoomFactor, *overlay.Mask, picture.size());
                                  painter.drawImage(at, marked);
                              });
            continue;
        }
        RenderZoomedBands(picture, zoomFactor, grid, area, renderStorage,
                          [&painter](const QImage& band, const QPoint& at) { painter.drawImage(at, band); });
    }
    return damage;
}
