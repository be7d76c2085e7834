// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The placements: a piece (the text tool's text, or a pasted picture)
// floats over the picture with its frame, follows the mouse, and the
// release drops it (one undo step). The text tool's button opens the text
// dialog, whose choice starts the placement; the pasted piece has no button.
// The blended piece (a true-colour picture with alpha, Paste Blended) has
// none either: it moves with the mouse, resizes by the handles on its frame,
// and lands blended into the picture under it.

#include "document/model/tools/tool.h"

const Tool& TextTool();
const Tool& PastedPieceTool();
const Tool& BlendedPieceTool();
