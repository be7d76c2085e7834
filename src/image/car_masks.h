// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The eight car masks, one per orientation, built from the mask bitmaps
// "XORMASK" and "XORMASK1".."XORMASK7". A mask byte is 0 (paintable), 15
// (forced to colour 17) or 255 (forced to colour 10); bytes are bottom-up like
// an image store's index buffer.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

constexpr uint8_t MaskFree = 0;
constexpr uint8_t MaskGrey = 15;
constexpr uint8_t MaskWhite = 255;

class CarMasks {
public:
    // Resource path of mask bitmap k (":/masks/XORMASK.bmp", ...).
    static QString ResourcePath(int orientation);
    // File name of mask bitmap k ("XORMASK.bmp", "XORMASK1.bmp", ...).
    static QString FileName(int orientation);

    // Loads the eight bitmaps: the built-in ones, each replaced by a file of
    // the same name in `overrideDir` when that file passes the format checks.
    static std::array<QImage, 8> LoadMaskBitmaps(const QString& overrideDir = QString());

    // True when `image` can serve as mask bitmap k (size, the three colours).
    static bool IsValidMaskBitmap(const QImage& image, int orientation);

    // Builds the byte masks from the eight bitmaps.
    static CarMasks FromBitmaps(const std::array<QImage, 8>& bitmaps);

    const std::vector<uint8_t>& operator[](int orientation) const { return masks[orientation]; }
    // The same masks as the index each pixel is forced to (MaskWhiteIndex or
    // MaskGreyIndex), 0 where it is paintable, rows top-down like a picture
    // (both then stream the same way): the form the store applies.
    const std::vector<uint8_t>& Forced(int orientation) const { return forced[orientation]; }
    const std::array<QImage, 8>& Bitmaps() const { return bitmaps; }

    // The program-wide set: the one given to SetProgram, else built when
    // first asked for from the bitmaps of the directory given to
    // SetProgramSource (each replacing its built-in one when valid), else
    // from the built-in bitmaps. A start needs no mask before its first edit.
    static const CarMasks& Program();
    static void SetProgram(CarMasks masks);
    // The directory whose mask bitmaps the program-wide set is built from,
    // from now on; a set already built is built again when next asked for.
    static void SetProgramSource(const QString& overrideDir);
    // Changes with every SetProgram and SetProgramSource: a picture masked
    // under another number may not carry the masks of now.
    static uint64_t ProgramVersion();

private:
    std::array<std::vector<uint8_t>, 8> masks;
    std::array<std::vector<uint8_t>, 8> forced;
    std::array<QImage, 8> bitmaps;
};
