// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The racing game's fixed 256-colour palette. Pictures inside the program are
// indices into it; colours are made from indices only at the edges (screen,
// clipboard, text renderer, a file's colour table).

#include <QList>
#include <QRgb>
#include <array>
#include <cstdint>

extern const std::array<uint8_t, 256> GameRed;
extern const std::array<uint8_t, 256> GameGreen;
extern const std::array<uint8_t, 256> GameBlue;

// Entries that other code names.
constexpr uint8_t BackgroundIndex = 0; // 97AB7F, the car background
constexpr uint8_t GridIndex = 1;       // 131313
constexpr uint8_t FrameDarkIndex = 2;  // 1B1B1B
constexpr uint8_t FrameLightIndex = 31; // FFFFFF
constexpr uint8_t MaskWhiteIndex = 10; // 5B5B5B, forced by white mask pixels
constexpr uint8_t MaskGreyIndex = 17;  // 939393, forced by grey mask pixels

// The logical palette leaves entry 255 out: its colour equals entry 0.
constexpr int LogicalPaletteSize = 255;

// Entries 192..255 repeat the colour of entry 0, so they are the same colour.
constexpr uint8_t CanonicalIndex(uint8_t index) { return index >= 192 ? 0 : index; }

// Packed RGB as the platform keeps colour references: red in the low byte,
// then green, then blue, high byte 0.
const std::array<uint32_t, 256>& GameColorRefs();

// 0xFFRRGGBB colour of entry `index`.
QRgb GameColor(int index);

// The 256 colours as a colour table for QImage::Format_Indexed8 pictures.
const QList<QRgb>& GameColorTable();

// The entries 0..254 of the logical palette.
QList<QRgb> GameLogicalPalette();

// The entry nearest to `color` (squared RGB distance over the logical
// palette, lowest index on ties; so 97AB7F gives 0 and the result is 0..191).
uint8_t NearestGameIndex(QRgb color);
