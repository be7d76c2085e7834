#pragma once

// The program's icon: a racing car in its livery over a palette grid, in the
// hicolor sizes compiled into the program.

#include <QIcon>
#include <array>

inline constexpr std::array<int, 8> ProgramIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

QIcon ProgramIcon();
