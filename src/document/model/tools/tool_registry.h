// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Every tool of the program, in the order of the tool panel: the one place
// that names them. A new tool is its own unit (a Tool subclass in a file of
// its own) and one line in tool_registry.cpp.

#include "document/model/tools/tool.h"

#include <vector>

// The tools in panel order (those without a button follow).
const std::vector<const Tool*>& RegisteredTools();

// The tool of `kind`; an id of no tool gives the Arrow (no tool).
const Tool& ToolFor(ToolKind kind);
