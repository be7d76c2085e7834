// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/pointer_position.h"

#include <QSinglePointEvent>
#include <QWidget>
#include <cmath>

QPointF PointerPosition(const QWidget* receiver, const QSinglePointEvent& event) {
    const QPointF rounded = event.position();
    if (!receiver) return rounded;
    const QPointF precise = receiver->mapFrom(receiver->window(), event.scenePosition());
    // Within a pixel of each other they name the same point. An event made by
    // the program itself may carry no window position (it then holds the
    // local one): its own position stands.
    if (std::abs(precise.x() - rounded.x()) < 1.0 && std::abs(precise.y() - rounded.y()) < 1.0)
        return precise;
    return rounded;
}
