// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Places and sizes of top-level windows read from the settings file are made
// to fit the screen before use: a value written by hand or by another desktop
// can neither hide a window where nobody reaches it nor make a giant one.
//
// A place is what QWidget::pos() and size() give for a top-level window: the
// top-left corner of the window manager's frame and the size inside it. They
// come as a point and a size, not as a QRect: saved values may be anything an
// int holds, and a QRect's right edge would overflow.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// How much of a window must lie inside the area for the window to stay
// where it was put (all of it, when it is smaller).
inline constexpr int MinVisiblePart = 64;

// The place and size made to fit `available`, for a window whose frame adds
// `frame`. The size shrinks to what fits (and is at least 1 x 1). A window
// that keeps its size and whose top edge lies inside the area with at least
// MinVisiblePart pixels of it inside keeps its place, so a window the user
// pushed partly over an edge stays there; any other one is moved, as little
// as it takes, to lie wholly inside.
QRect FitIntoArea(QPoint pos, QSize size, const QMargins& frame, const QRect& available);

// The available area (without panels and docks) of the screen under the
// middle of the window's frame; the primary screen's when it lands on none.
QRect AvailableAreaAt(QPoint pos, QSize size, const QMargins& frame);

// FitIntoArea for the top-level `window` with its own frame (none yet when it
// was never shown) on the screen the place lands on.
QRect FitOnScreen(const QWidget* window, QPoint pos, QSize size);
