// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Rotate, Flip and Mirror of a whole picture of game indices, and the
// orientation a car image has after each of them.
//
// The pictures are QImage::Format_Indexed8 with the game colour table; the
// byte kernels under them (image/pixel_kernels.h) serve the image store too.
// Indices are moved as they are; the image store canonicalises them when it
// takes the result over.

#include "image/pixel_kernels.h"

#include <QImage>

enum class Transform { Rotate, Flip, Mirror };

// The orientation (0..7) a car image has after `transform`; a value outside
// 0..7 stays as it is. Rotate runs 0, 1, 2, 3 and 4, 6, 5, 7; Flip and Mirror
// undo themselves.
int OrientationAfter(Transform transform, int orientation);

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
