// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Raw byte kernels that move the pixels of an 8-bit picture: rows in reverse
// order, each row reversed, and the quarter turn. They work on any buffer of
// rows (pass a negative stride to walk rows from the last one in memory to
// the first), so the image store's pictures and the edit commands share them.

#include <QtGlobal>
#include <cstdint>
#include <functional>

// Reverses the order of the `height` rows of `stride` bytes each, fill bytes
// included. In place.
void ReverseRowOrder(uint8_t* rows, int height, qsizetype stride);

// Reverses the first `width` bytes of each of the `height` rows; the fill
// bytes after them stay where they are. In place.
void ReverseWithinRows(uint8_t* rows, int width, int height, qsizetype stride);

// The `width` bytes at `src` in reverse order into `dst`; the two must not
// overlap.
void ReverseRowInto(const uint8_t* src, uint8_t* dst, int width);

// The position of the first byte where `a` and `b` differ among their `n`
// bytes, or `n` when they are equal.
qsizetype FirstDifference(const uint8_t* a, const uint8_t* b, qsizetype n);

// Out-of-place Flip and Mirror of `height` rows of `width` bytes: dst row y
// gets src row height - 1 - y, or src row y reversed. The buffers must not
// overlap; fill bytes of `dst` are not written.
void CopyRowsFlipped(const uint8_t* src, qsizetype srcStride, uint8_t* dst, qsizetype dstStride, int width,
                     int height);
void CopyRowsMirrored(const uint8_t* src, qsizetype srcStride, uint8_t* dst, qsizetype dstStride, int width,
                      int height);

// Turns the `width` x `height` picture at `src` by 90 degrees clockwise into
// `dst`, which is `height` wide and `width` high: dst(x, y) = src(y, height -
// 1 - x), so the old top row becomes the new right-hand column. The buffers
// must not overlap; fill bytes of `dst` are not written.
void RotateClockwise(const uint8_t* src, qsizetype srcStride, int width, int height, uint8_t* dst,
                     qsizetype dstStride);
// The same, calling `rowsDone(first, count)` as soon as the destination rows
// [first, first + count) hold their final bytes (in order, each row once),
// so that a caller can go on with them while they are in the cache.
void RotateClockwise(const uint8_t* src, qsizetype srcStride, int width, int height, uint8_t* dst,
                     qsizetype dstStride, const std::function<void(int first, int count)>& rowsDone);
