// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The layout of the 8-bit BMP files the game reads, as the store writes
// them, and the reader's size limit.

#include <QtGlobal>
#include <cstdint>

namespace bmp {

inline constexpr uint16_t BitmapType = 0x4D42; // "BM"
inline constexpr int FileHeaderBytes = 14;
inline constexpr int InfoHeaderBytes = 40;
// The information header of OS/2 1.x, whose table has 3-byte entries.
inline constexpr int CoreHeaderBytes = 12;
inline constexpr int TableEntries = 256;
inline constexpr int StandardTableOffset = FileHeaderBytes + InfoHeaderBytes;      // 54
inline constexpr int StandardPixelOffset = StandardTableOffset + TableEntries * 4; // 1078
// Files of this size or more are refused before anything is read.
inline constexpr qint64 LoadSizeLimit = 65528;

} // namespace bmp
