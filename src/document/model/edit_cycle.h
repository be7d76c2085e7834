// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The edit cycle of a document window, without any widget: the one commit
// sequence by which every tool and command writes pixels, and the record of
// what the paint box shows, so that a repaint redraws only the pixels that
// changed. The document window calls these; the benchmarks call them directly.

#include "edit/transforms.h"
#include "image/image_store.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <functional>
#include <vector>

// The parts of a document that a commit touches.
struct CommitTarget {
    QImage& Display; // the picture as shown, possibly carrying a preview
    QImage& Work;    // scratch picture in which the edit is composed
    ImageStore& Store;
    bool MaskOn = false;
    int Orientation = 0;
};

// Draws the edit on the work picture (Format_Indexed8, game colours).
using DrawStep = std::function<void(QImage& work)>;

// Work := Display; draw(Work); the store takes Work over; the car mask of the
// orientation is forced when MaskOn; Display := the store's picture. Any
// preview left in Display is gone afterwards. The store takes the drawn
// pixels without a copy and looks again only at the rows the draw changed;
// Work is left with pixels to reuse, not with the drawing.
void CommitEdit(const CommitTarget& target, const DrawStep& draw);

// Work of the image store itself on its picture (erase, flip, mirror).
using StoreStep = std::function<void(ImageStore& store)>;

// The commit sequence of the commands whose pixels the image store moves
// itself: the store takes Display over (nothing to do when Display is the
// store's own picture, as after every commit); change(store); the car mask of
// the orientation is forced when MaskOn; Display := the store's picture.
void CommitStoreEdit(const CommitTarget& target, const StoreStep& change);

// The commit of Rotate, Flip or Mirror (Orientation is already the one the
// command leads to): the store takes Display over as CommitStoreEdit does,
// then turns or moves its pixels into a new picture and forces the car mask
// in the same pass; Display := the store's picture. The same pixels as
// CommitRotate and CommitStoreEdit with FlipRows or MirrorRows; the picture
// before stays untouched for an undo step that shares it. `spare`, when
// given, may lend its pixels to the result (ImageStore::FlipAndMask).
void CommitTransform(const CommitTarget& target, Transform transform, QImage* spare = nullptr);

// Rotate's commit: Display turned 90 degrees clockwise into `scratch` (kept
// by the caller between uses), taken over by the store with its new size;
// the car mask of the orientation when MaskOn; Display := the store's
// picture. Work is left for the next composition to resize.
void CommitRotate(const CommitTarget& target, QImage& scratch);

// What the screen shows of a picture: the composition last handed to it.
class ShownPicture {
public:
    // Takes `composed` (Format_Indexed8) as the picture on the screen from now
    // on and returns the pixels in which it differs from the previous one, as
    // non-overlapping rectangles of image pixels, top to bottom (the whole
    // picture when the size changed). With `changed` given, the caller
    // vouches that no pixel outside it differs: only those are compared.
    std::vector<QRect> Update(const QImage& composed, const QRect& changed = QRect());

    const QImage& Picture() const { return picture; }

private:
    QImage picture;
    qint64 seenKey = -1; // the cache key of the composition last taken
};

// The rectangles of image pixels magnified by `zoomFactor` (0 means 1:1).
QRect ZoomedRect(const QRect& imageRect, int zoomFactor);
QRegion ZoomedRegion(const std::vector<QRect>& imageRects, int zoomFactor);
