#include "image/color_match.h"

#include "image/game_palette.h"

// Plain search; to be replaced by the fast matcher.
struct ColorMatcher::Impl {};

ColorMatcher::ColorMatcher() : impl(nullptr) {}

const ColorMatcher& ColorMatcher::Instance() {
    static const ColorMatcher matcher;
    return matcher;
}

uint8_t ColorMatcher::Nearest(QRgb color) const {
    int best = 0, bestDist = 1 << 30;
    for (int i = 0; i < LogicalPaletteSize; ++i) {
        int dr = qRed(color) - GameRed[i], dg = qGreen(color) - GameGreen[i], db = qBlue(color) - GameBlue[i];
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return uint8_t(best);
}

void ColorMatcher::MapImage(const QImage& image, uint8_t* dst, qsizetype dstStride) const {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dst[y * dstStride + x] = Nearest(image.pixel(x, y));
}

QImage ColorMatcher::ToGameIndexed(const QImage& image) const {
    QImage out(image.size(), QImage::Format_Indexed8);
    out.setColorTable(GameColorTable());
    MapImage(image, out.bits(), out.bytesPerLine());
    return out;
}
