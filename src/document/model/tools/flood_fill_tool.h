// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The flood fill: a press fills the area of the colour under the pointer.

#include "document/model/tools/tool.h"

const Tool& FloodFillTool();
