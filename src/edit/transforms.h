#pragma once

// Rotate, Flip and Mirror of a whole picture of game indices, and the
// orientation a car image has after each of them.
//
// The pictures are QImage::Format_Indexed8 with the game colour table; the
// byte-buffer forms serve the image store's bottom-up index buffer as well
// (pass a negative stride to walk rows from the last one to the first).
// Indices are moved as they are; the image store canonicalises them when it
// takes the result over.

#include <QImage>
#include <QtGlobal>
#include <cstdint>

enum class Transform { Rotate, Flip, Mirror };

// The orientation (0..7) a car image has after `transform`; a value outside
// 0..7 stays as it is. Rotate runs 0, 1, 2, 3 and 4, 6, 5, 7; Flip and Mirror
// undo themselves.
int OrientationAfter(Transform transform, int orientation);

// Reverses the order of the `height` rows of `stride` bytes each, fill bytes
// included. In place.
void ReverseRowOrder(uint8_t* rows, int height, qsizetype stride);

// Reverses the first `width` bytes of each of the `height` rows; the fill
// bytes after them stay where they are. In place.
void ReverseWithinRows(uint8_t* rows, int width, int height, qsizetype stride);

// Turns the `width` x `height` picture at `src` by 90 degrees clockwise into
// `dst`, which is `height` wide and `width` high: dst(x, y) = src(y, height -
// 1 - x), so the old top row becomes the new right-hand column. The buffers
// must not overlap; fill bytes of `dst` are not written.
void RotateClockwise(const uint8_t* src, qsizetype srcStride, int width, int height, uint8_t* dst,
                     qsizetype dstStride);

// Flip: the picture upside down (whole rows move). In place.
void FlipImage(QImage& image);

// Mirror: each row reversed left to right. In place.
void MirrorImage(QImage& image);

// Rotate: the picture turned 90 degrees clockwise (width and height swap).
// A picture that is not Format_Indexed8 is first mapped to game indices.
QImage RotateImage(const QImage& image);

// The same into `dst`, whose buffer is reused when it already has the
// turned size and format (a scratch picture kept between uses).
void RotateImageInto(const QImage& image, QImage& dst);
