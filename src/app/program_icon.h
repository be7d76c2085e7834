// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's icon: a racing car in its livery over a palette grid, in the
// hicolor sizes compiled into the program.

#include <QIcon>
#include <array>

inline constexpr std::array<int, 8> ProgramIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes a title bar and a task bar draw.
inline constexpr std::array<int, 2> ProgramTitleIconSizes = {16, 32};

// Every size, decoded once per program.
QIcon ProgramIcon();
// The title sizes alone, what the windows carry until the first picture is
// on the screen: every window hands its icon to the window system in all its
// sizes, and each size is decoded first. The same pixels as ProgramIcon's.
QIcon ProgramTitleIcon();
