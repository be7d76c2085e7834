// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/edit_cycle.h"

#include "edit/transforms.h"
#include "image/pixel_kernels.h"

#include <cstring>

namespace {

// target := source, reusing target's pixels when it already has the shape.
void CopyPicture(const QImage& source, QImage& target) {
    if (target.size() == source.size() && target.format() == source.format() &&
        target.bytesPerLine() == source.bytesPerLine() && target.isDetached() &&
        target.colorTable() == source.colorTable()) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        return;
    }
    target = source.copy();
}

} // namespace

void CommitEdit(const CommitTarget& target, const DrawStep& draw) {
    if (target.Display.isNull()) return;
    // The store brings its own picture up to date with the fewest copies.
    if (target.Display.cacheKey() == target.Store.Image.cacheKey())
        target.Store.CopyImageInto(target.Work);
    else
        CopyPicture(target.Display, target.Work);
    if (draw) draw(target.Work);
    target.Store.TakeEdited(target.Work, target.MaskOn ? target.Orientation : -1);
    // Shared until one side writes; the store never writes into a shared picture.
    target.Display = target.Store.Image;
}

void CommitTransform(const CommitTarget& target, Transform transform, QImage* spare) {
    if (target.Display.isNull()) return;
    if (target.Display.cacheKey() != target.Store.Image.cacheKey()) {
        if (target.Display.size() != target.Store.Image.size()) {
            // Not the store's picture in any way: the plain sequences.
            if (transform == Transform::Rotate) {
                QImage scratch;
                CommitRotate(target, scratch);
            } else {
                CommitStoreEdit(target, [transform](ImageStore& s) {
                    transform == Transform::Flip ? s.FlipRows() : s.MirrorRows();
                });
            }
            return;
        }
        CopyPicture(target.Display, target.Work);
        target.Store.SetFromBitmap(target.Work);
    }
    const int mask = target.MaskOn ? target.Orientation : -1;
    switch (transform) {
    case Transform::Flip:
        target.Store.FlipAndMask(mask, spare);
        break;
    case Transform::Mirror:
        target.Store.MirrorAndMask(mask, spare);
        break;
    case Transform::Rotate:
        target.Store.RotateAndMask(mask, spare);
        break;
    }
    target.Display = target.Store.Image;
}

void CommitStoreEdit(const CommitTarget& target, const StoreStep& change) {
    if (target.Display.isNull()) return;
    // Equal keys mean the same unmodified pixels: the store holds them already.
    if (target.Display.cacheKey() != target.Store.Image.cacheKey()) {
        CopyPicture(target.Display, target.Work);
        target.Store.SetFromBitmap(target.Work);
    }
    // Let go of the shared picture, so that the store changes it in place
    // instead of copying it first.
    target.Display = QImage();
    if (change) change(target.Store);
    if (target.MaskOn) target.Store.ApplyMask(target.Orientation);
    target.Display = target.Store.Image;
}

void CommitRotate(const CommitTarget& target, QImage& scratch) {
    if (target.Display.isNull()) return;
    // The turn moves indices; the store maps them as it takes the picture over.
    RotateImageInto(target.Display, scratch);
    target.Store.ReplaceImage(scratch);
    if (target.MaskOn) target.Store.ApplyMask(target.Orientation);
    target.Display = target.Store.Image;
}

std::vector<QRect> ShownPicture::Update(const QImage& composed, const QRect& changed) {
    std::vector<QRect> changes;
    if (composed.isNull()) {
        if (!picture.isNull()) picture = QImage();
        seenKey = -1;
        return changes;
    }
    // The same picture, not written since (every write changes its key):
    // nothing to compare.
    if (composed.cacheKey() == seenKey && !picture.isNull()) return changes;
    seenKey = composed.cacheKey();
    if (picture.size() != composed.size() || picture.format() != QImage::Format_Indexed8 ||
        composed.format() != QImage::Format_Indexed8) {
        picture = composed.copy();
        changes.push_back(picture.rect());
        return changes;
    }
    const int w = composed.width();
    const uchar* nowBits = composed.constBits();
    uchar* wasBits = picture.bits();
    const qsizetype nowStride = composed.bytesPerLine(), wasStride = picture.bytesPerLine();
    // Rows whose changes span the same columns make one rectangle.
    int runTop = -1, runLeft = 0, runRight = 0;
    auto closeRun = [&](int end) {
        if (runTop >= 0) changes.push_back(QRect(QPoint(runLeft, runTop), QPoint(runRight, end - 1)));
        runTop = -1;
    };
    // Only the rows the caller names may differ.
    const QRect rows = changed.isNull() ? composed.rect() : changed & composed.rect();
    if (rows.isEmpty()) return changes;
    // Rows without fill bytes lie end to end: one scan runs to the next
    // difference, over the unchanged rows in between.
    const bool endToEnd = nowStride == w && wasStride == w;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const uchar* now = nowBits + y * nowStride;
        uchar* was = wasBits + y * wasStride;
        if (endToEnd) {
            const qsizetype left = qsizetype(rows.bottom() + 1 - y) * w;
            const qsizetype at = FirstDifference(now, was, left);
            if (at == left) {
                closeRun(y);
                break;
            }
            if (at >= w) {
                closeRun(y);
                y += int(at / w) - 1; // the loop steps to the differing row
                continue;
            }
        } else if (std::memcmp(now, was, size_t(w)) == 0) {
            closeRun(y);
            continue;
        }
        int left = 0, right = w - 1;
        while (now[left] == was[left])
            ++left;
        while (now[right] == was[right])
            --right;
        std::memcpy(was + left, now + left, size_t(right - left + 1));
        if (runTop >= 0 && left == runLeft && right == runRight) continue;
        closeRun(y);
        runTop = y;
        runLeft = left;
        runRight = right;
    }
    closeRun(rows.bottom() + 1);
    return changes;
}

QRect ZoomedRect(const QRect& imageRect, int zoomFactor) {
    const int s = zoomFactor > 0 ? zoomFactor : 1;
    return QRect(imageRect.x() * s, imageRect.y() * s, imageRect.width() * s, imageRect.height() * s);
}

QRegion ZoomedRegion(const std::vector<QRect>& imageRects, int zoomFactor) {
    std::vector<QRect> zoomed;
    zoomed.reserve(imageRects.size());
    for (const QRect& r : imageRects)
        zoomed.push_back(ZoomedRect(r, zoomFactor));
    // One rectangle per band of rows, bands top to bottom: already the
    // banded form a region keeps.
    QRegion region;
    if (!zoomed.empty()) region.setRects(zoomed.data(), int(zoomed.size()));
    return region;
}
