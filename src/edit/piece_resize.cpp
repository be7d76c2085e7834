// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/piece_resize.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// round(a * b / c) for positive numbers, halves up, at least 1.
int ScaledSide(int a, int b, int c) {
    // A zero or negative argument gives 1, which also keeps the division below from having a zero
    // divisor.
    if (a <= 0 || b <= 0 || c <= 0) return 1;
    // Both parts of the fraction are doubled so that half of an odd c is not lost. For 5 * 1 / 2
    // this is (10 + 2) / 4 = 3, so 2.5 goes up. The product is taken in 64 bits because a * b can
    // exceed an int.
    const int64_t v = (int64_t(a) * b * 2 + c) / (int64_t(c) * 2);
    return int(std::clamp<int64_t>(v, 1, MaxPieceSide));
}

QImage Nearest(const QImage& source, QSize size) {
    QImage out(size, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    const int sw = source.width(), sh = source.height(), dw = size.width(), dh = size.height();
    // The source column of every new column is worked out once and reused for each row. From 4
    // columns to 2, x = 0 gives 1 * 4 / 4 = 1 and x = 1 gives 3 * 4 / 4 = 3. The result stays
    // below sw, since 2 * x + 1 is less than 2 * dw.
    std::vector<int> column(size_t(dw), 0);
    for (int x = 0; x < dw; ++x)
        column[size_t(x)] = int((int64_t(2 * x + 1) * sw) / (int64_t(2) * dw)); // the centre's pixel
    for (int y = 0; y < dh; ++y) {
        const int sy = int((int64_t(2 * y + 1) * sh) / (int64_t(2) * dh));
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x)
            dst[x] = src[column[size_t(x)]];
    }
    return out;
}

QImage Smooth(const QImage& source, QImage premultiplied, QSize size) {
    // Averaged in premultiplied form: a transparent pixel then adds no colour.
    if (premultiplied.format() != QImage::Format_ARGB32_Premultiplied ||
        premultiplied.size() != source.size())
        premultiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (premultiplied.isNull()) return QImage();
    const QImage scaled = premultiplied.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.size() != size) return QImage(); // out of memory
    return scaled.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage ResizePiece(const QImage& piece, QSize size, bool smooth) {
    return ResizePiece(piece, QImage(), size, smooth);
}

QImage ResizePiece(const QImage& piece, const QImage& premultiplied, QSize size, bool smooth) {
    if (piece.isNull() || size.width() < 1 || size.height() < 1 || size.width() > MaxPieceSide ||
        size.height() > MaxPieceSide)
        return QImage();
    // Nearest reads the rows as QRgb, so the piece has to be in a 32-bit form before it gets
    // there.
    const QImage source =
        piece.format() == QImage::Format_ARGB32 ? piece : piece.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull()) return QImage();
    // At its own size the piece is returned without resampling, whichever method was asked for.
    if (source.size() == size) return source;
    return smooth ? Smooth(source, premultiplied, size) : Nearest(source, size);
}

int ProportionalHeight(QSize original, int width) {
    return ScaledSide(width, original.height(), original.width());
}

int ProportionalWidth(QSize original, int height) {
    return ScaledSide(height, original.width(), original.height());
}
