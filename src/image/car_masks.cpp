// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_masks.h"

#include "image/car_image.h"
#include "image/game_palette.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr QRgb RgbMask = 0xFFFFFF;
constexpr QRgb BlackRgb = 0x000000;
constexpr QRgb GreyRgb = 0x808080;
constexpr QRgb WhiteRgb = 0xFFFFFF;

// A mask file is about 21 KB; anything far larger is not one, so it is not
// read into memory at all.
constexpr qint64 MaxMaskFileSize = 1 << 20;

bool ValidOrientation(int orientation) {
    return orientation >= 0 && orientation < OrientationCount;
}

uint32_t ReadU16(const QByteArray& bytes, int offset) {
    return uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8;
}

uint32_t ReadU32(const QByteArray& bytes, int offset) {
    return ReadU16(bytes, offset) | ReadU16(bytes, offset + 2) << 16;
}

// Checks the file's own header before QImage sees it: QImage would accept
// any depth and compression, and pads a short file silently.
bool IsUncompressed4BitBmp(const QByteArray& bytes, int orientation) {
    constexpr int FileHeaderSize = 14;
    constexpr int InfoHeaderSize = 40;
    if (bytes.size() < FileHeaderSize + InfoHeaderSize) return false;
    if (bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t offBits = ReadU32(bytes, 10);
    const uint32_t infoSize = ReadU32(bytes, 14);
    // 40 (BITMAPINFOHEADER) and its longer successors share the fields read
    // here; the 12-byte OS/2 header does not.
    if (infoSize < uint32_t(InfoHeaderSize) || infoSize > uint32_t(bytes.size() - FileHeaderSize))
        return false;
    const int32_t width = int32_t(ReadU32(bytes, 18));
    const int32_t height = int32_t(ReadU32(bytes, 22));
    const uint32_t planes = ReadU16(bytes, 26);
    const uint32_t bitCount = ReadU16(bytes, 28);
    const uint32_t compression = ReadU32(bytes, 30);
    const uint32_t colorsUsed = ReadU32(bytes, 46);
    if (planes != 1 || bitCount != 4 || compression != 0) return false;
    if (width != MaskWidth[orientation] ||
        (height != MaskHeight[orientation] && height != -MaskHeight[orientation]))
        return false;
    if (colorsUsed > 16) return false;
    const uint64_t tableEnd = uint64_t(FileHeaderSize) + infoSize + 4u * (colorsUsed == 0 ? 16 : colorsUsed);
    const uint64_t rowBytes = (uint64_t(width) * 4 + 31) / 32 * 4;
    const uint64_t pixelEnd = uint64_t(offBits) + rowBytes * uint64_t(MaskHeight[orientation]);
    return offBits >= tableEnd && pixelEnd <= uint64_t(bytes.size());
}

// The bitmap in `path` when it is a usable mask bitmap k, else a null image.
QImage LoadMaskFile(const QString& path, int orientation) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxMaskFileSize) return QImage();
    const QByteArray bytes = file.readAll();
    if (!IsUncompressed4BitBmp(bytes, orientation)) return QImage();
    QImage image;
    if (!image.loadFromData(bytes, "BMP") || !CarMasks::IsValidMaskBitmap(image, orientation))
        return QImage();
    return image;
}

// The mask byte of a bitmap colour; 0xFF00 marks a colour a mask bitmap
// must not have.
constexpr uint16_t NotAMaskColour = 0xFF00;
uint16_t MaskByte(QRgb color) {
    const QRgb rgb = color & RgbMask;
    return rgb == BlackRgb   ? MaskFree
           : rgb == WhiteRgb ? MaskWhite
           : rgb == GreyRgb  ? MaskGrey
                             : NotAMaskColour;
}

// The mask byte of every index of an 8-bit bitmap, read as QImage::pixel
// reads it (an index past the colour table is black): one lookup per pixel
// instead of a colour fetch.
std::array<uint16_t, 256> IndexMaskBytes(const QImage& bitmap) {
    std::array<uint16_t, 256> bytes{};
    const QList<QRgb> table = bitmap.colorTable();
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = MaskByte(i < table.size() ? table[i] : 0);
    return bytes;
}

std::optional<CarMasks>& ProgramMasks() {
    static std::optional<CarMasks> masks;
    return masks;
}

QString& ProgramSource() {
    static QString dir;
    return dir;
}

uint64_t& Version() {
    static uint64_t version = 1;
    return version;
}

} // namespace

QString CarMasks::ResourcePath(int orientation) {
    const QString name = FileName(orientation);
    return name.isEmpty() ? QString() : QStringLiteral(":/masks/") + name;
}

QString CarMasks::FileName(int orientation) {
    if (!ValidOrientation(orientation)) return QString();
    if (orientation == 0) return QStringLiteral("XORMASK.bmp");
    return QStringLiteral("XORMASK%1.bmp").arg(orientation);
}

std::array<QImage, 8> CarMasks::LoadMaskBitmaps(const QString& overrideDir) {
    std::array<QImage, 8> bitmaps;
    for (int k = 0; k < OrientationCount; ++k) {
        if (!overrideDir.isEmpty()) {
            const QString path = QDir(overrideDir).filePath(FileName(k));
            if (QFileInfo(path).isFile()) bitmaps[k] = LoadMaskFile(path, k);
        }
        if (bitmaps[k].isNull()) bitmaps[k] = LoadMaskFile(ResourcePath(k), k);
        // The built-in bitmaps are part of the program; without them no car
        // image could be masked correctly.
        if (bitmaps[k].isNull())
            throw std::runtime_error("The built-in mask bitmap " + FileName(k).toStdString() +
                                     " is missing or damaged.");
    }
    return bitmaps;
}

bool CarMasks::IsValidMaskBitmap(const QImage& image, int orientation) {
    if (!ValidOrientation(orientation) || image.isNull()) return false;
    if (image.width() != MaskWidth[orientation] || image.height() != MaskHeight[orientation]) return false;
    if (image.format() == QImage::Format_Indexed8) {
        const std::array<uint16_t, 256> bytes = IndexMaskBytes(image);
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (bytes[row[x]] == NotAMaskColour) return false;
        }
        return true;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y) & RgbMask;
            if (rgb != BlackRgb && rgb != GreyRgb && rgb != WhiteRgb) return false;
        }
    return true;
}

CarMasks CarMasks::FromBitmaps(const std::array<QImage, 8>& bitmaps) {
    CarMasks result;
    result.bitmaps = bitmaps;
    for (int k = 0; k < OrientationCount; ++k) {
        const QImage& bitmap = bitmaps[k];
        const int width = MaskWidth[k];
        const int height = MaskHeight[k];
        std::vector<uint8_t>& mask = result.masks[k];
        mask.assign(size_t(width) * size_t(height), MaskFree);
        // Bottom-up like an image store's index buffer. Pixels a bitmap of
        // the wrong size does not have stay paintable.
        if (bitmap.format() == QImage::Format_Indexed8) {
            const std::array<uint16_t, 256> bytes = IndexMaskBytes(bitmap);
            const int rows = std::min(height, bitmap.height()), columns = std::min(width, bitmap.width());
            for (int y = 0; y < rows; ++y) {
                const uchar* row = bitmap.constScanLine(y);
                uint8_t* out = mask.data() + size_t(height - 1 - y) * size_t(width);
                for (int x = 0; x < columns; ++x) // a colour of no mask counts as grey
                    out[x] = bytes[row[x]] == NotAMaskColour ? MaskGrey : uint8_t(bytes[row[x]]);
            }
        } else {
            size_t p = 0;
            for (int y = height - 1; y >= 0; --y)
                for (int x = 0; x < width; ++x, ++p) {
                    if (!bitmap.valid(x, y)) continue;
                    const QRgb rgb = bitmap.pixel(x, y) & RgbMask;
                    mask[p] = rgb == BlackRgb ? MaskFree : rgb == WhiteRgb ? MaskWhite : MaskGrey;
                }
        }
        std::vector<uint8_t>& forced = result.forced[k];
        forced.resize(mask.size());
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = mask.data() + size_t(height - 1 - y) * size_t(width);
            uint8_t* out = forced.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = in[x] == MaskWhite ? MaskWhiteIndex : in[x] == MaskGrey ? MaskGreyIndex : 0;
        }
    }
    return result;
}

const CarMasks& CarMasks::Program() {
    std::optional<CarMasks>& masks = ProgramMasks();
    if (!masks) masks = FromBitmaps(LoadMaskBitmaps(ProgramSource()));
    return *masks;
}

void CarMasks::SetProgramSource(const QString& overrideDir) {
    ProgramSource() = overrideDir;
    ProgramMasks().reset();
    ++Version();
}

void CarMasks::SetProgram(CarMasks masks) {
    ProgramMasks() = std::move(masks);
    ++Version();
}

uint64_t CarMasks::ProgramVersion() {
    return Version();
}
