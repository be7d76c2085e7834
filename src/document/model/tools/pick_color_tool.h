// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The colour pick: the left button takes the colour under the pointer as
// the foreground colour (with Shift as the transparent colour), the right
// button as the background colour.

#include "document/model/tools/tool.h"

const Tool& PickColorTool();
