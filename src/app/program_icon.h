#pragma once

// The program's icon: a racing car in its livery over a palette grid, in the
// hicolor sizes compiled into the program.

#include <QIcon>
#include <array>

inline constexpr std::array<int, 8> ProgramIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes title bars and task bars draw.
inline constexpr int ProgramTitleIconLargest = 64;

// Every size, decoded once per program.
QIcon ProgramIcon();
// The sizes up to ProgramTitleIconLargest: the same pixels at a tenth of the
// cost, which is what the windows carry until the first picture is on the
// screen (every window hands its icon to the window system in all its sizes).
QIcon ProgramTitleIcon();
