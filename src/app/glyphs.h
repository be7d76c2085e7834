// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Glyphs of the main window's global buttons, drawn in code. (The tools'
// glyphs are drawn by the tools themselves.)

#include <QIcon>

enum class Glyph {
    FileOpen,
    Exit,
};

constexpr int GlyphSize = 19;

QIcon MakeGlyph(Glyph glyph);
