// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where a mouse or wheel event happened, in a widget's own logical pixels,
// with the fraction that a scaled screen gives (QT_SCALE_FACTOR 1.25, 1.5,
// 2 ...). Qt rounds the position it hands a child widget to whole logical
// pixels; the position in the window keeps the fraction. Round the result
// down (PointerPixel) to get the pixel the pointer is on.

#include <QPointF>

class QSinglePointEvent;
class QWidget;

// `event` as `receiver` got it (its position() in `receiver`'s coordinates).
QPointF PointerPosition(const QWidget* receiver, const QSinglePointEvent& event);
