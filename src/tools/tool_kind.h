// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the tools of the program are made of below the document: their ids,
// the cursors they show, the figures they draw and the rubber bands they
// show while they are dragged. The tools themselves, with their traits and
// their mouse steps, are units of the tool registry
// (document/model/tools/tool_registry.h).

#include <cstdint>

// Cursor numbers as the main window registers them (0 is the default arrow).
enum CursorNumber : uint8_t {
    crDefault = 0,
    crCross = 1,
    crPick = 2,
    crPen = 3,
    crFill = 4,
    crText = 5,
    crMove = 6
};

// The tools by id. The first twelve are the program's tool values (the two
// placements are current while a piece follows the mouse); the others come
// after them (the blended piece is a placement too).
enum class ToolKind : uint8_t {
    None = 0,
    Selection = 1,
    Pen = 2,
    PickColor = 3,
    Line = 4,
    Floodfill = 5,
    HollowRect = 6,
    FilledRect = 7,
    HollowEllipse = 8,
    FilledEllipse = 9,
    PlaceText = 10,
    PlacePaste = 11,
    Spray = 12,
    PlaceBlended = 13,
};

// The committed figure of a line or shape tool.
enum class FigureKind : uint8_t { None, Line, Rectangle, Ellipse };

// What the inverted rubber band of a tool shows.
enum class PreviewKind : uint8_t {
    None,
    Frame,  // a one-pixel frame (selection, floating pieces)
    Figure, // the tool's own figure with the pen size
};

// The figure a tool draws and the rubber band it shows.
struct ToolShape {
    FigureKind Figure = FigureKind::None;
    bool Filled = false;
    PreviewKind Preview = PreviewKind::None;
};
