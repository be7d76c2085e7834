// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The line and shape tools: a drag shows the figure as an inverted rubber
// band from the press point to the pointer, the release commits it (one
// undo step) from the press point to the last move point.

#include "document/model/tools/tool.h"

const Tool& LineTool();
const Tool& HollowRectangleTool();
const Tool& FilledRectangleTool();
const Tool& HollowEllipseTool();
const Tool& FilledEllipseTool();
