// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The pen: a press starts a stroke (one undo step) with a mark, every move
// draws the pen's line from the previous point to the new one and the mark
// there, so that the stroke does not depend on how often the mouse reports.

#include "document/model/tools/tool.h"

const Tool& PenTool();
