// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/tool_registry.h"

#include "document/model/tools/arrow_tool.h"
#include "document/model/tools/figure_tools.h"
#include "document/model/tools/flood_fill_tool.h"
#include "document/model/tools/pen_tool.h"
#include "document/model/tools/pick_color_tool.h"
#include "document/model/tools/placement_tools.h"
#include "document/model/tools/selection_tool.h"
#include "document/model/tools/spray_tool.h"

// Keeps the one list of tools and finds a tool by its kind. The list is built on the first call
// and holds the addresses of static tools, so the pointers stay valid and nobody deletes them.
// ToolFor searches it from the front.
const std::vector<const Tool*>& RegisteredTools() {
    // Two buttons a row on the tool panel, in this order.
    static const std::vector<const Tool*> tools = {
        &ArrowTool(),
        &SelectionTool(),
        &PenTool(),
        &PickColorTool(),
        &LineTool(),
        &FloodFillTool(),
        &HollowRectangleTool(),
        &FilledRectangleTool(),
        &HollowEllipseTool(),
        &FilledEllipseTool(),
        &TextTool(),
        &SprayTool(),
        &PastedPieceTool(),
        &BlendedPieceTool(),
    };
    return tools;
}

// The first entry of a kind wins, so a second tool with the same kind would never be found here.
// The fallback means a caller gets a usable reference for any value.
const Tool& ToolFor(ToolKind kind) {
    for (const Tool* tool : RegisteredTools())
        if (tool->Kind() == kind) return *tool;
    return ArrowTool();
}
