#pragma once

// The tools that mouse input on a document applies, and what each one is:
// its cursor, the figure it draws, and the rubber band it shows while it is
// dragged. Everything that depends on the tool reads this one table.

#include <array>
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

// The values of the tool buttons' tags (1..9); the two placements are set
// while a piece follows the mouse.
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
};

constexpr int ToolKindCount = 12;

// The committed figure of a line or shape tool.
enum class FigureKind : uint8_t { None, Line, Rectangle, Ellipse };

// What the inverted rubber band of a tool shows.
enum class PreviewKind : uint8_t {
    None,
    Frame,  // a one-pixel frame (selection, floating pieces)
    Figure, // the tool's own figure with the pen size
};

struct ToolTraits {
    CursorNumber Cursor; // the document's cursor while the tool is current
    bool KeepsCursor;    // a placement keeps the cursor it set itself
    FigureKind Figure;
    bool Filled;
    PreviewKind Preview;
    bool Placement; // a floating piece follows the mouse until the release
};

inline constexpr std::array<ToolTraits, ToolKindCount> ToolTable{{
    {crDefault, false, FigureKind::None, false, PreviewKind::None, false},      // None
    {crCross, false, FigureKind::None, false, PreviewKind::Frame, false},       // Selection
    {crPen, false, FigureKind::None, false, PreviewKind::None, false},          // Pen
    {crPick, false, FigureKind::None, false, PreviewKind::None, false},         // PickColor
    {crCross, false, FigureKind::Line, false, PreviewKind::Figure, false},      // Line
    {crFill, false, FigureKind::None, false, PreviewKind::None, false},         // Floodfill
    {crCross, false, FigureKind::Rectangle, false, PreviewKind::Figure, false}, // HollowRect
    {crCross, false, FigureKind::Rectangle, true, PreviewKind::Figure, false},  // FilledRect
    {crCross, false, FigureKind::Ellipse, false, PreviewKind::Figure, false},   // HollowEllipse
    {crCross, false, FigureKind::Ellipse, true, PreviewKind::Figure, false},    // FilledEllipse
    {crMove, true, FigureKind::None, false, PreviewKind::Frame, true},          // PlaceText
    {crMove, true, FigureKind::None, false, PreviewKind::Frame, true},          // PlacePaste
}};

// Values outside the enumeration (a tag read from a button) act as None.
constexpr const ToolTraits& Traits(ToolKind tool) {
    const auto i = static_cast<uint8_t>(tool);
    return ToolTable[i < ToolKindCount ? i : 0];
}

// Line and shape tools: dragged with a rubber band, committed at the release.
constexpr bool IsFigureTool(ToolKind tool) {
    return Traits(tool).Figure != FigureKind::None;
}

constexpr bool IsPlacement(ToolKind tool) {
    return Traits(tool).Placement;
}

// The tool of a button's tag; tags outside 0..11 give None.
constexpr ToolKind ToolFromTag(int tag) {
    return tag >= 0 && tag < ToolKindCount ? static_cast<ToolKind>(tag) : ToolKind::None;
}
