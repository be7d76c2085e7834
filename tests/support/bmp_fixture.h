// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Small 8-bit BMP files written byte by byte for tests, and the bytes the
// program must write when it saves a picture.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

namespace BmpFixture {

using IndexAt = std::function<uint8_t(int x, int y)>; // y counted from the top

// A complete file: headers as the program writes them, the game palette as
// colour table, rows bottom-up padded to a multiple of 4.
QByteArray Build(int width, int height, const IndexAt& index);

// What saving `picture` (Format_Indexed8, game indices) must give: every
// pixel of the background colour 97AB7F written as 255, every other game
// colour as its own index.
QByteArray ExpectedSave(const QImage& picture);

// A picture of game indices filled with `index`.
QImage Picture(int width, int height, uint8_t index);

// A 24-bit BMP header that announces `width` x `height` without the pixels
// behind it.
QByteArray HeaderOnly(int width, int height);

// `image` encoded in `format` by Qt's writer; empty when the writer fails.
QByteArray Encoded(const QImage& image, const char* format);

// Little-endian fields appended to `b`.
void Put16(QByteArray& b, uint32_t v);
void Put32(QByteArray& b, uint32_t v);

bool Write(const QString& path, const QByteArray& bytes);
QByteArray Read(const QString& path);

} // namespace BmpFixture
