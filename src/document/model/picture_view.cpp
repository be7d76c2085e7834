#include "document/model/picture_view.h"

#include "document/model/display_render.h"

#include <QPainter>

QPoint ImagePoint(QPoint zoomedPoint, int zoomFactor) {
    if (zoomFactor <= 0) return zoomedPoint;
    // C++ division truncates toward zero, as wanted.
    return QPoint(zoomedPoint.x() / zoomFactor, zoomedPoint.y() / zoomFactor);
}

PictureView::Damage PictureView::Refresh(const QImage& composed, int zoomFactor, bool grid,
                                         const ReservedOverlay& overlay) {
    Damage damage;
    const std::vector<QRect> changes = shown.Update(composed);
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
    for (const QRect& rect : exposed) {
        const QRect area = rect & whole;
        if (area.isEmpty()) continue;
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
