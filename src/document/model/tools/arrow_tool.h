// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// No tool: the Arrow button. Presses on the picture do nothing.

#include "document/model/tools/tool.h"

const Tool& ArrowTool();
