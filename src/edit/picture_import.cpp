// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/picture_import.h"

#include "edit/picture_reader.h"
#include "image/bmp_layout.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr QRgb BackgroundRgb = 0x97AB7F;

ClipboardPiece Refused(int message, const QString& fileName) {
    ClipboardPiece result;
    result.status =
        message == MsgTooLarge ? ClipboardPiece::Status::TooLarge : ClipboardPiece::Status::Unreadable;
    result.Message = FormatFileMessage(message, fileName);
    return result;
}

// The nearest of the paintable entries 1..191, squared RGB distance, the
// lowest index on ties: the matcher's rule with the background left out.
uint8_t NearestPaintable(int r, int g, int b) {
    uint8_t best = 1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 1; i < 192; ++i) {
        const int dr = r - GameRed[i], dg = g - GameGreen[i], db = b - GameBlue[i];
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = uint8_t(i);
        }
    }
    return best;
}

} // namespace

bool FitsLoaderLimit(QSize size) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    // The file the program would save for the picture must stay below the limit.
    const qint64 stride = ImageStore::RowStride(uint32_t(size.width()));
    return qint64(size.height()) * stride + bmp::StandardPixelOffset < bmp::LoadSizeLimit;
}

QSize FitWithin(QSize picture, QSize box) {
    const qint64 w = picture.width(), h = picture.height(), bw = box.width(), bh = box.height();
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0 || (w <= bw && h <= bh)) return picture;
    // Rounded to the nearest in integers: the width, or the height, decides.
    if (w * bh >= h * bw) return QSize(int(bw), int(std::clamp<qint64>((2 * h * bw + w) / (2 * w), 1, bh)));
    return QSize(int(std::clamp<qint64>((2 * w * bh + h) / (2 * h), 1, bw)), int(bh));
}

QSize FitLoaderLimit(QSize picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || FitsLoaderLimit(picture)) return picture;
    const bool wide = picture.width() >= picture.height();
    const qint64 longer = wide ? picture.width() : picture.height();
    const qint64 shorter = wide ? picture.height() : picture.width();
    const auto sized = [wide, longer, shorter](qint64 side) {
        const int other = int(std::max<qint64>(1, (2 * shorter * side + longer) / (2 * longer)));
        return wide ? QSize(int(side), other) : QSize(other, int(side));
    };
    // Downwards from a side no fitting size exceeds: the other side is at
    // least shorter/longer of it less a half, and their product stays
    // within the limit.
    const double ratio = double(shorter) / double(longer), area = double(LoaderLimitPixels);
    const double bound = (0.5 + std::sqrt(0.25 + 4.0 * ratio * area)) / (2.0 * ratio);
    qint64 side = std::min<qint64>(longer, qint64(bound) + 1);
    while (side > 1 && !FitsLoaderLimit(sized(side)))
        --side;
    return sized(side);
}

ClipboardPiece ImportPictureFile(const QString& fileName, ColorMapping mapping) {
    // No more pixels than the store can hold are decoded.
    const PictureRead read = ReadPictureFile(fileName, LoaderLimitPixels);
    if (read.status == PictureReadStatus::TooLarge) return Refused(MsgTooLarge, fileName);
    if (!read.Ok()) {
        ClipboardPiece result;
        result.status = ClipboardPiece::Status::Unreadable;
        result.Message = read.Message;
        return result;
    }
    if (!FitsLoaderLimit(read.Picture.size())) return Refused(MsgTooLarge, fileName);
    return ImportPicture(read.Picture, mapping, QSize(), fileName);
}

ClipboardPiece ImportPicture(const QImage& picture, ColorMapping mapping, QSize size,
                             const QString& fileName) {
    // Scaled with its alpha (premultiplied, so that transparent pixels lend
    // no colour to their neighbours), then put over the background.
    const QImage scaled = size.isValid() && size != picture.size()
                              ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              : picture;
    if (scaled.isNull()) return Refused(MsgNoMemory, fileName);
    const QImage opaque = OverBackground(scaled);
    ClipboardPiece result;
    result.Image = mapping == ColorMapping::ErrorDiffusion ? DiffuseToGame(opaque)
                                                           : ColorMatcher::Instance().ToGameIndexed(opaque);
    if (opaque.isNull() || result.Image.isNull()) return Refused(MsgNoMemory, fileName);
    result.Original = opaque;
    result.status = ClipboardPiece::Status::Ok;
    return result;
}

QImage OverBackground(const QImage& picture) {
    if (picture.isNull()) return QImage();
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
    QImage result(picture.size(), QImage::Format_RGB32);
    if (result.isNull()) return result;
    result.fill(GameColor(BackgroundIndex));
    QPainter painter(&result);
    painter.drawImage(0, 0, picture);
    return result;
}

QImage DiffuseToGame(const QImage& picture) {
    if (picture.isNull()) return QImage();
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    QImage result(w, h, QImage::Format_Indexed8);
    if (source.isNull() || result.isNull()) return QImage();
    result.setColorTable(GameColorTable());
    const ColorMatcher& matcher = ColorMatcher::Instance();

    // The errors waiting for this row and the next, one pixel of margin at
    // either end, three channels each.
    std::vector<std::array<float, 3>> current(size_t(w) + 2), next(size_t(w) + 2);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), std::array<float, 3>{});
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = result.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QRgb color = in[x] & 0xFFFFFF;
            if (color == BackgroundRgb) { // exact, and an end to the error
                out[x] = BackgroundIndex;
                continue;
            }
            const std::array<float, 3>& e = current[size_t(x) + 1];
            const int r = std::clamp(int(std::lround(qRed(color) + e[0])), 0, 255);
            const int g = std::clamp(int(std::lround(qGreen(color) + e[1])), 0, 255);
            const int b = std::clamp(int(std::lround(qBlue(color) + e[2])), 0, 255);
            uint8_t index = BackgroundIndex;
            if (matcher.Nearest(color) != BackgroundIndex) {
                index = matcher.Nearest(qRgb(r, g, b));
                // The error alone never makes a pixel background.
                if (index == BackgroundIndex) index = NearestPaintable(r, g, b);
            }
            out[x] = index;
            const float error[3] = {float(r - GameRed[index]), float(g - GameGreen[index]),
                                    float(b - GameBlue[index])};
            for (int c = 0; c < 3; ++c) {
                current[size_t(x) + 2][c] += error[c] * 7.0f / 16.0f;
                next[size_t(x)][c] += error[c] * 3.0f / 16.0f;
                next[size_t(x) + 1][c] += error[c] * 5.0f / 16.0f;
                next[size_t(x) + 2][c] += error[c] * 1.0f / 16.0f;
            }
        }
        std::swap(current, next);
    }
    return result;
}

int WritePicturePng(const QImage& picture, const QString& fileName) {
    const QByteArray bytes = EncodePiecePng(picture);
    if (bytes.isEmpty()) return MsgWrite;
    return WriteFileSafely(fileName, bytes);
}
