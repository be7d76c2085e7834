#pragma once

// Fast exact nearest-colour matching onto the game palette. Every picture
// that arrives in colours (clipboard, text renderer, a foreign file's colour
// table) is turned into game indices here.

#include <QImage>
#include <QRgb>
#include <cstdint>

class ColorMatcher {
public:
    static const ColorMatcher& Instance();

    // Nearest logical-palette entry (0..254; ties to the lowest index, so the
    // result is always 0..191). Alpha is ignored. Exactly equal to a plain
    // search over the 255 entries with squared RGB distance.
    uint8_t Nearest(QRgb color) const;

    // Maps `image` (any format; its alpha ignored) to game indices, row y of
    // the picture written to dst + y * dstStride (top-down). Indexed images go
    // through their colour table.
    void MapImage(const QImage& image, uint8_t* dst, qsizetype dstStride) const;

    // The same as a new Format_Indexed8 picture with the game colour table.
    QImage ToGameIndexed(const QImage& image) const;

private:
    ColorMatcher();
    struct Impl;
    Impl* impl; // lives for the whole program
};
