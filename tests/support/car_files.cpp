// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/car_files.h"

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"

#include <QPainter>
#include <QRandomGenerator>
#include <array>

namespace CarFiles {

namespace {

using BmpFixture::Put16;
using BmpFixture::Put32;

// BMP rows take a multiple of 4 bytes: 13 becomes 16, 256 stays 256.
int StrideOf(int width) {
    return (width + 3) / 4 * 4;
}

// Runs of up to 255 equal bytes, an end of line after every row and an end
// of the bitmap.
QByteArray RunLength(const QList<QByteArray>& rows) {
    QByteArray out;
    for (const QByteArray& row : rows) {
        for (qsizetype x = 0; x < row.size();) {
            qsizetype n = 1;
            while (x + n < row.size() && n < 255 && row[x + n] == row[x])
                ++n;
            // The count stays within 1 to 255 because a zero count introduces an escape code, as
            // in the two pairs below. 300 equal bytes become runs of 255 and 45.
            out.append(char(n));
            out.append(row[x]);
            x += n;
        }
        out.append('\0');
        out.append('\0');
    }
    out.append('\0');
    out.append('\1');
    return out;
}

} // namespace

// Index 0 all over, with a pattern of indices 40 to 59 in the middle; at 256x164 it covers x 32 to
// 223 and y 41 to 122. Corners that the mask leaves free get 7, so they differ from the
// background.
QImage Fresh(int orientation) {
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    QImage p = BmpFixture::Picture(w, h, 0);
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 8; x < 7 * w / 8; ++x)
            p.scanLine(y)[x] = uint8_t(40 + (x / 8 + y / 8) % 20);
    const std::array<QPoint, 4> corners = {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1),
                                           QPoint(w - 1, h - 1)};
    for (const QPoint& c : corners)
        if (DocumentFixture::MaskByte(orientation, c.x(), c.y()) == MaskFree) p.setPixel(c, 7);
    return p;
}

QImage Clean(int orientation) {
    return DocumentFixture::Masked(Fresh(orientation), orientation);
}

// Differs from Clean only in the corners ExaminedCorner accepts, which are set to index 0.
QImage GameCar(int orientation) {
    QImage car = Clean(orientation);
    for (int y : {0, car.height() - 1})
        for (int x : {0, car.width() - 1})
            if (ExaminedCorner(orientation, x, y)) car.setPixel(x, y, 0);
    return car;
}

bool ExaminedCorner(int orientation, int x, int y) {
    // These are the last column and row, not the sizes.
    const int w = MaskWidth[size_t(orientation)] - 1, h = MaskHeight[size_t(orientation)] - 1;
    const bool corner = (x == 0 || x == w) && (y == 0 || y == h);
    // The one corner left out is where the home layout's bottom-right corner
    // lies, which no mask forces.
    return corner && DocumentFixture::MaskByte(orientation, x, y) != MaskFree;
}

// Mixes white and grey mask pixels in scan order, leaving out the two outermost columns on each
// side. The mask must have enough white pixels, as white also fills in when grey runs out.
QList<QPoint> ReservedPixels(int orientation, int count) {
    QList<QPoint> white, grey;
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    for (int y = 0; y < h; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const uint8_t m = DocumentFixture::MaskByte(orientation, x, y);
            if (m == MaskWhite && white.size() < count) white.append({x, y});
            if (m == MaskGrey && grey.size() < count) grey.append({x, y});
        }
    QList<QPoint> out;
    // Count 4 gives white[0], grey[0], white[2], grey[1]; with a single grey pixel the last
    // becomes white[3]. White is indexed by i itself, so no pixel comes twice.
    for (int i = 0; out.size() < count; ++i)
        out.append(i % 2 == 1 && i / 2 < grey.size() ? grey[i / 2] : white[i]);
    return out;
}

// `width` is the thickness of the frame, not of the picture. The inside uses indices 32 to 91, so
// a frame index outside that range stands out from it.
QImage Banner(uint8_t frame, int width) {
    QImage banner = BmpFixture::Picture(CarWidth, CarHeight, frame);
    for (int y = width; y < CarHeight - width; ++y)
        for (int x = width; x < CarWidth - width; ++x)
            banner.setPixel(x, y, uint8_t(32 + (x / 9 + y / 5) % 60));
    return banner;
}

// Expects dx >= 0. With dx = 3, column 0 lands on column 3, the last three columns fall off, and
// columns 0 to 2 keep the filler index 50.
QImage ShiftedMask(int dx) {
    const QImage car = Clean(0);
    QImage shifted = BmpFixture::Picture(CarWidth, CarHeight, 50);
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x + dx < CarWidth; ++x)
            shifted.setPixel(x + dx, y, uint8_t(car.pixelIndex(x, y)));
    return shifted;
}

QImage SwappedMask() {
    QImage car = Clean(0);
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x) {
            // Both tests look at the mask and not at the picture, so a pixel just turned grey is
            // not turned back.
            const uint8_t m = DocumentFixture::MaskByte(0, x, y);
            if (m == MaskWhite) car.setPixel(x, y, MaskGreyIndex);
            if (m == MaskGrey) car.setPixel(x, y, MaskWhiteIndex);
        }
    return car;
}

// Searches only the lower right part of the area Fresh fills with its pattern, so the pixel found
// is not background there. Without a free pixel the answer is (-1, -1).
QPoint FreePixel(int orientation) {
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    for (int y = h / 2; y < 3 * h / 4; ++y)
        for (int x = w / 2; x < 7 * w / 8; ++x)
            if (DocumentFixture::MaskByte(orientation, x, y) == MaskFree) return {x, y};
    return {-1, -1};
}

QByteArray Layout::Bytes(const QImage& picture) const {
    const int w = picture.width(), h = picture.height(), stride = StrideOf(w);
    const QList<QRgb> table = Table.isEmpty() ? GameColorTable() : Table;
    QList<QByteArray> rows; // in file order
    for (int r = 0; r < h; ++r) {
        const int y = TopDown ? r : h - 1 - r;
        // Zero-filled to the full stride, so the padding is already in place; run-length coding
        // then encodes it along with the pixels.
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const uint8_t i = picture.constScanLine(y)[x];
            row[x] = char(i == 0 ? BackgroundByte : i);
        }
        rows.append(row);
    }
    // The qualified name is needed because the member RunLength hides the function of the same
    // name.
    const QByteArray pixels = RunLength ? CarFiles::RunLength(rows) : rows.join();
    // A 40-byte header and 256 colours give 1078, the start that PixelOffset assumes.
    const uint32_t pixelStart = 14 + HeaderSize + 4 * uint32_t(table.size());

    QByteArray b("BM");
    Put32(b, pixelStart + uint32_t(pixels.size()));
    Put32(b, 0);
    // PixelOffsetField changes only what the header claims; the pixels still follow the colour
    // table directly.
    Put32(b, PixelOffsetField >= 0 ? uint32_t(PixelOffsetField) : pixelStart);
    Put32(b, HeaderSize);
    Put32(b, uint32_t(w));
    // A negative height is how BMP marks rows stored from the top down.
    Put32(b, uint32_t(TopDown ? -h : h));
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, RunLength ? 1 : 0);
    Put32(b, uint32_t(pixels.size()));
    Put32(b, 0);
    Put32(b, 0);
    // Written as 256 even when Table has another number of colours.
    Put32(b, 256);
    Put32(b, 256);
    // 54 bytes are written by now, so only a header longer than 40 bytes gets zeros here.
    while (b.size() < qsizetype(14 + HeaderSize))
        b.append('\0');
    for (QRgb c : table) {
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        b.append('\0');
    }
    return b + pixels;
}

// Holds for an uncompressed bottom-up file with a 40-byte header and 256 colours. At 256x164,
// pixel (0, 163) is at 1078 and (0, 0) at 1078 + 163 * 256 = 42806.
int PixelOffset(const QImage& picture, int x, int y) {
    return 1078 + (picture.height() - 1 - y) * StrideOf(picture.width()) + x;
}

QImage TrueColour(quint32 seed) {
    constexpr QRgb Background = 0xFF97AB7Fu;
    QImage car(CarWidth, CarHeight, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            car.setPixel(x, y, 0xFF000000u | random.bounded(0x1000000u));
    // Three corners get the background colour; the bottom right one keeps its random colour.
    car.setPixel(0, 0, Background);
    car.setPixel(CarWidth - 1, 0, Background);
    car.setPixel(0, CarHeight - 1, Background);
    return car;
}

// A file that fails to load gives a null image, which the caller can test for.
QImage SavedPicture(const QString& path) {
    ImageStore store;
    store.LoadFromFile(path);
    return store.LoadFailed ? QImage() : store.Image;
}

QImage SoftLogo(int width, int height, int ringAlpha) {
    QImage logo(width, height, QImage::Format_ARGB32);
    // Fully transparent, yet with green in the colour channels, so code that ignores alpha shows
    // green around the logo.
    logo.fill(0x0000FF00);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 30, 40));
    painter.drawRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), height / 3.0, height / 3.0);
    painter.setBrush(Qt::NoBrush);
    // The ring is blended over the red shape, so a lower ringAlpha makes it redder and does not
    // cut a hole.
    painter.setPen(QPen(QColor(255, 255, 255, ringAlpha), 2.5));
    painter.drawEllipse(QRectF(width / 4.0, height / 4.0, width / 2.0, height / 2.0));
    painter.end();
    return logo;
}

} // namespace CarFiles
