// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The spray: while the button is held it sprays the draw colour, a fixed
// number of pixels every tick, at random within a circle of four times the
// pen size around the pointer. One undo step per press; the same seed gives
// the same pixels.

#include "document/model/tools/tool.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <random>

const Tool& SprayTool();

// The pixels one tick sprays.
constexpr int SprayPixelsPerTick = 16;
constexpr int SprayTickMilliseconds = 30;

// One tick's pixels around `center` with radius 4 x `penSize`, drawn from
// `random` (uniformly within the circle), into `picture` in `color`.
void SprayPixels(QImage& picture, QPoint center, int penSize, uint8_t color, std::mt19937& random);
