// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The selection tool: a drag with the left button shows a frame from the
// press point to the pointer, the release makes it the selection. The
// middle button drags without touching the old selection; the right button
// does nothing.

#include "document/model/tools/tool.h"

const Tool& SelectionTool();
