#include "edit/picture_import.h"

#include "image/bmp_layout.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Far above what a picture within the limit needs in any format Qt decodes
// into; a header that lies about the size cannot make the decoder take more.
constexpr int DecodeLimitMegabytes = 16;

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

ClipboardPiece ImportPictureFile(const QString& fileName, ColorMapping mapping) {
    // Only regular files: a pipe or a device could block or never end.
    if (!QFileInfo(fileName).isFile()) return Refused(MsgNotBitmap, fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential()) return Refused(MsgNotBitmap, fileName);
    // The format comes from the content, whatever the file is called.
    QImageReader reader(&file);
    const QSize announced = reader.size();
    if (announced.isValid() && !FitsLoaderLimit(announced)) return Refused(MsgTooLarge, fileName);
    reader.setAllocationLimit(DecodeLimitMegabytes);
    const QImage picture = reader.read();
    if (picture.isNull()) return Refused(MsgNotBitmap, fileName);
    if (!FitsLoaderLimit(picture.size())) return Refused(MsgTooLarge, fileName);

    const QImage opaque = OverBackground(picture);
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
