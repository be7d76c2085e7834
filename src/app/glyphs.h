#pragma once

// Glyphs of the main window's speed buttons, drawn in code.

#include <QIcon>

enum class Glyph {
    Arrow,
    Selection,
    Pen,
    PickColor,
    Line,
    Floodfill,
    HollowRect,
    FilledRect,
    HollowEllipse,
    FilledEllipse,
    Text,
    FileOpen,
    Exit,
};

constexpr int GlyphSize = 19;

QIcon MakeGlyph(Glyph glyph);
