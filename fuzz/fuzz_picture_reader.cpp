// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes to the picture reader. Besides the sanitizers'
// checks: a picture read is true colour within the pixel limit and has no
// message; a refusal has a message and no picture.

#include "edit/picture_reader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {

// Small, so that the time goes into the layouts rather than into decoding.
constexpr qint64 FuzzPixels = 1 << 16;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt finds its JPEG and GIF decoders through the application.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const PictureRead read = ReadPictureBytes(bytes, QStringLiteral("fuzz"), FuzzPixels);
    if (!read.Ok()) {
        Check(read.Picture.isNull());
        Check(!read.Message.isEmpty());
        return 0;
    }
    Check(read.Message.isEmpty());
    Check(read.Picture.format() == QImage::Format_ARGB32_Premultiplied);
    Check(qint64(read.Picture.width()) * read.Picture.height() <= FuzzPixels);
    Check(read.Size == read.Picture.size());
    return 0;
}
