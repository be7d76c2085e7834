// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small glyphs of the document window's button bar, drawn in code so that
// they stay sharp and need no picture files.

#include <QIcon>

enum class BarGlyph { Save, Cut, Copy, Paste, ZoomIn, ZoomOut, Cascade, TileSideBySide, TileStacked };

QIcon ButtonGlyph(BarGlyph glyph);
