// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/bmp_fixture.h"

#include "image/game_palette.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

namespace BmpFixture {

// Bits above the low 16 are dropped: 0x12345 is written as 45 23.
void Put16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The 54 bytes are a 14-byte file header and a 40-byte info header. Fields not set below stay
// zero, and the pixel offset points just past the end of the array.
QByteArray HeaderOnly(int width, int height) {
    QByteArray b(54, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// Output written before a failure is dropped, so a caller never gets half a file.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, format).write(image)) return QByteArray();
    return bytes;
}

QByteArray Build(int width, int height, const IndexAt& index) {
    const int stride = (width + 3) / 4 * 4;
    const uint32_t imageSize = uint32_t(stride) * uint32_t(height);
    QByteArray b;
    b.append("BM");
    // Only the low 16 bits of the size go into the 32-bit field, here and in the image size below.
    // A 256x256 picture has 65536 pixel bytes, so this field holds 1078 and the other 0.
    Put32(b, (imageSize + 1078) % 65536);
    Put16(b, 0);
    Put16(b, 0);
    // 14 + 40 header bytes and 256 colours of 4 bytes each.
    Put32(b, 1078);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 0);
    Put32(b, imageSize & 0xFFFF);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 256);
    Put32(b, 256);
    // BMP stores a colour as blue, green, red and a zero byte.
    for (int i = 0; i < 256; ++i) {
        b.append(char(GameBlue[i]));
        b.append(char(GameGreen[i]));
        b.append(char(GameRed[i]));
        b.append('\0');
    }
    // The file starts with the bottom row while `index` counts y from the top, so y runs downward.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            b.append(char(index(x, y)));
        for (int x = width; x < stride; ++x)
            b.append('\0');
    }
    return b;
}

QByteArray ExpectedSave(const QImage& picture) {
    return Build(picture.width(), picture.height(), [&](int x, int y) -> uint8_t {
        const uint8_t i = CanonicalIndex(picture.constScanLine(y)[x]);
        // Index 0 never reaches the file; 255 stands in for it.
        return i == 0 ? 255 : i;
    });
}

QImage Picture(int width, int height, uint8_t index) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(index);
    return image;
}

// A short write counts as a failure, just like a file that does not open.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace BmpFixture
