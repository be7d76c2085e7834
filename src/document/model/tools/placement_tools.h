#pragma once

// The placements: a piece (the text tool's text, or a pasted picture)
// floats over the picture with its frame, follows the mouse, and the
// release drops it (one undo step). The text tool's button opens the text
// dialog, whose choice starts the placement; the pasted piece has no button.

#include "document/model/tools/tool.h"

const Tool& TextTool();
const Tool& PastedPieceTool();
