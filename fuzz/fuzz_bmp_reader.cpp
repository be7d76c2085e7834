// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary bytes to the BMP reader. Besides the sanitizers' checks,
// a file the reader accepts must come out as a consistent store, and what
// the store writes for it must read back as the same picture.

#include "image/game_palette.h"
#include "image/image_store.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageStore store;
    store.LoadFromData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (store.LoadFailed) {
        Check(store.ErrorCode >= 1 && store.ErrorCode <= 9);
        Check(store.Image.isNull());
        return 0;
    }

    Check(store.ErrorCode == 0);
    const QImage& image = store.Image;
    Check(image.format() == QImage::Format_Indexed8 && image.colorTable() == GameColorTable());
    Check(store.Stride == uint32_t((image.width() + 3) / 4 * 4));
    Check(store.IndexBuffer().size() == size_t(image.height()) * store.Stride);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t v = image.constScanLine(y)[x];
            Check(v < 192);
            Check(store.IndexBuffer()[size_t(image.height() - 1 - y) * store.Stride + size_t(x)] == v);
        }

    // A file with a short table can hold a picture whose full-table form
    // is over the reader's size limit; only the others can be read back.
    const QByteArray saved = store.EncodeFile();
    if (saved.size() >= 65528) return 0;
    ImageStore again;
    again.LoadFromData(saved);
    Check(!again.LoadFailed);
    Check(again.Image == store.Image);
    Check(again.EncodeFile() == saved);
    return 0;
}
