// SPDX-License-Identifier: GPL-3.0-or-later

// The image store: its two forms of the picture (Image and the bottom-up
// index buffer), the header sizes, taking over edited bitmaps, the car mask
// with the reference column, erasing, flipping and mirroring.

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QRandomGenerator>
#include <QTest>
#include <array>
#include <cstring>
#include <functional>

namespace {

QImage GamePicture(int width, int height, const std::function<int(int, int)>& index) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uint8_t(index(x, y));
    return image;
}

int At(const QImage& image, int x, int y) {
    return image.constScanLine(y)[x];
}

// Index of pixel (x, y) in the store's bottom-up index buffer.
int IndexAt(const ImageStore& store, int x, int y) {
    return store.IndexBuffer()[size_t(store.Image.height() - 1 - y) * store.Stride + size_t(x)];
}

// Image and index buffer hold the same canonical picture; padding is 0.
void VerifyForms(const ImageStore& store) {
    const QImage& image = store.Image;
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorTable(), GameColorTable());
    QCOMPARE(store.Stride, uint32_t((image.width() + 3) / 4 * 4));
    QCOMPARE(store.PixelBufferSize, uint32_t(image.height()) * store.Stride);
    QCOMPARE(store.IndexBuffer().size(), size_t(store.PixelBufferSize));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY2(At(image, x, y) < 192, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            QCOMPARE(IndexAt(store, x, y), At(image, x, y));
        }
        for (uint32_t x = uint32_t(image.width()); x < store.Stride; ++x)
            QCOMPARE(store.IndexBuffer()[size_t(image.height() - 1 - y) * store.Stride + x], uint8_t(0));
    }
}

// The expected result of the mask rule on pixel (x, y) of `before`.
int Masked(int orientation, int x, int y, int before) {
    const int w = MaskWidth[orientation], h = MaskHeight[orientation];
    const uint8_t m = CarMasks::Program()[orientation][size_t(h - 1 - y) * w + x];
    if (m == MaskWhite) return MaskWhiteIndex;
    if (m == MaskGrey) return MaskGreyIndex;
    return before;
}

// Everything the store shows of its picture: Image's pixels (not its fill
// bytes), the index buffer, the headers.
void CompareStores(const ImageStore& fast, const ImageStore& plain, const QString& where) {
    const QString at = QStringLiteral(" (") + where + QLatin1Char(')');
    QVERIFY2(fast.Image.size() == plain.Image.size(), qPrintable(QStringLiteral("size") + at));
    QVERIFY2(fast.Image.format() == QImage::Format_Indexed8, qPrintable(QStringLiteral("format") + at));
    QVERIFY2(fast.Image.colorTable() == GameColorTable(), qPrintable(QStringLiteral("colour table") + at));
    for (int y = 0; y < plain.Image.height(); ++y)
        for (int x = 0; x < plain.Image.width(); ++x)
            if (At(fast.Image, x, y) != At(plain.Image, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is %3, plainly %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(At(fast.Image, x, y))
                                     .arg(At(plain.Image, x, y)) +
                                 at));
    QVERIFY2(fast.IndexBuffer() == plain.IndexBuffer(), qPrintable(QStringLiteral("index buffer") + at));
    QVERIFY2(fast.Stride == plain.Stride && fast.PixelBufferSize == plain.PixelBufferSize,
             qPrintable(QStringLiteral("stride") + at));
    QVERIFY2(std::memcmp(&fast.FileHeader, &plain.FileHeader, sizeof(BitmapFileHeader)) == 0 &&
                 std::memcmp(&fast.InfoHeader, &plain.InfoHeader, sizeof(BitmapInfoHeader)) == 0,
             qPrintable(QStringLiteral("headers") + at));
}

// A picture of game indices with every value, 192..255 too.
QImage RandomPicture(QRandomGenerator& rng, int w, int h) {
    return GamePicture(w, h, [&](int, int) { return int(rng.bounded(256)); });
}

// `picture` with a few random changes: single pixels (often at the edges),
// a row, a block, or nothing at all; half of the values are 192..255, which
// the store must turn into 0.
void RandomEdit(QRandomGenerator& rng, QImage& picture) {
    const int w = picture.width(), h = picture.height();
    auto value = [&] { return uint8_t(rng.bounded(2) ? rng.bounded(192, 256) : rng.bounded(192)); };
    switch (rng.bounded(6)) {
    case 0:
        break;
    case 1:
        for (int i = rng.bounded(1, 4); i > 0; --i)
            picture.scanLine(rng.bounded(h))[rng.bounded(w)] = value();
        break;
    case 2: {
        const int x = rng.bounded(2) ? 0 : w - 1,
                  y = rng.bounded(2) ? int(rng.bounded(h)) : rng.bounded(2) * (h - 1);
        picture.scanLine(y)[x] = value();
        break;
    }
    case 3:
        std::memset(picture.scanLine(rng.bounded(h)), value(), size_t(w));
        break;
    default: {
        const int x = rng.bounded(w), y = rng.bounded(h);
        const int bw = rng.bounded(1, w - x + 1), bh = rng.bounded(1, h - y + 1);
        const uint8_t v = value();
        for (int yy = y; yy < y + bh; ++yy)
            std::memset(picture.scanLine(yy) + x, v, size_t(bw));
        break;
    }
    }
}

// The orientation a car has after each command, as the commands keep it:
// Rotate, Flip, Mirror.
constexpr int After[8][3] = {{1, 4, 5}, {2, 7, 6}, {3, 5, 4}, {0, 6, 7},
                             {6, 0, 2}, {7, 2, 0}, {5, 3, 1}, {4, 1, 3}};

// Moves 0 flip, 1 mirror, 2 rotate, done by the store's one-pass method and
// by the plain sequence (the store's own move, then the mask).
void FastMove(ImageStore& store, int move, int maskOrientation, QImage* spare = nullptr) {
    if (move == 0) store.FlipAndMask(maskOrientation, spare);
    if (move == 1) store.MirrorAndMask(maskOrientation, spare);
    if (move == 2) store.RotateAndMask(maskOrientation, spare);
}
void PlainMove(ImageStore& store, int move, int maskOrientation) {
    if (move == 0) store.FlipRows();
    if (move == 1) store.MirrorRows();
    if (move == 2) {
        const QImage& from = store.Image;
        QImage turned = GamePicture(from.height(), from.width(), [&](int x, int y) {
            return from.constScanLine(from.height() - 1 - x)[y];
        });
        store.ReplaceImage(turned);
    }
    store.ApplyMask(maskOrientation);
}
int AfterMove(int orientation, int move) {
    return orientation >= 0 ? After[orientation][move == 2 ? 0 : move == 0 ? 1 : 2] : -1;
}

// Sizes to test: every orientation's (a car's masks apply), and a free one
// with fill bytes in its rows.
QSize SizeFor(int orientation) {
    return orientation >= 0 ? QSize(MaskWidth[orientation], MaskHeight[orientation]) : QSize(101, 37);
}

} // namespace

class TestImageStore : public QObject {
    Q_OBJECT

private slots:
    void freshStore();
    void headerSizes_data();
    void headerSizes();
    void initFromImage_data();
    void initFromImage();
    void setFromBitmapTakesTopLeft();
    void setFromBitmapByColour();
    void setFromBitmapLeavesCallersCopyAlone();
    void entry200RefreshesTo0();
    void replaceImageChangesSize();
    void applyMaskHome();
    void applyMaskOnEveryInstructionSet_data();
    void applyMaskOnEveryInstructionSet();
    void applyMaskOtherOrientations_data();
    void applyMaskOtherOrientations();
    void applyMaskNeedsTheOrientationsSize_data();
    void applyMaskNeedsTheOrientationsSize();
    void eraseRect_data();
    void eraseRect();
    void flipRows();
    void mirrorRows();
    void sameLengthOtherStride();
    void callerDrawingIntoImage();
    void differencesFromSave_data();
    void differencesFromSave();

    // The one-pass forms of the commit and of the commands against the plain
    // sequences they stand for.
    void takeEditedIsSetFromBitmapAndMask_data();
    void takeEditedIsSetFromBitmapAndMask();
    void movesArePlainMovesAndMask_data();
    void movesArePlainMovesAndMask();
    void movesWithMasksThatDoNotMoveAlong();
};

void TestImageStore::freshStore() {
    ImageStore store;
    QVERIFY(store.LoadFailed);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QVERIFY(store.Image.isNull());
    QVERIFY(store.IndexBuffer().empty());
    QCOMPARE(store.ColorRefs[0], 0x7FAB97u); // red in the low byte
    QCOMPARE(store.ColorRefs[31], 0xFFFFFFu);
    QCOMPARE(store.ColorRefs[32], 0x0B0F4Bu);
    // Operations on an empty store do nothing and do not crash.
    store.ApplyMask(0);
    store.EraseRect(QRect(0, 0, 5, 5));
    store.FlipRows();
    store.MirrorRows();
    store.SetFromBitmap(GamePicture(4, 4, [](int, int) { return 3; }));
    QVERIFY(store.Image.isNull());
}

void TestImageStore::headerSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<uint32_t>("stride");
    QTest::addColumn<uint32_t>("fileSize");
    QTest::addColumn<uint32_t>("imageSize");
    QTest::newRow("1 wide") << 1 << 3 << 4u << 1090u << 12u;
    QTest::newRow("164 wide") << 164 << 256 << 164u << 43062u << 41984u;
    QTest::newRow("165 wide") << 165 << 2 << 168u << 1414u << 336u;
    QTest::newRow("256 x 164") << 256 << 164 << 256u << 43062u << 41984u;
    QTest::newRow("beyond 16 bits") << 640 << 480 << 640u << 308278u << 307200u;
}

void TestImageStore::headerSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(uint32_t, stride);
    QFETCH(uint32_t, fileSize);
    QFETCH(uint32_t, imageSize);
    ImageStore store;
    store.Image = GamePicture(width, height, [](int, int) { return 0; });
    store.BuildFileHeader();
    store.BuildInfoHeader();
    QCOMPARE(store.Stride, stride);
    QCOMPARE(store.FileHeader.Type, uint16_t(0x4D42));
    QCOMPARE(store.FileHeader.Size, fileSize);
    QCOMPARE(store.FileHeader.OffBits, 1078u);
    QCOMPARE(store.FileHeader.Reserved1, uint16_t(0));
    QCOMPARE(store.InfoHeader.Size, 40u);
    QCOMPARE(store.InfoHeader.Width, width);
    QCOMPARE(store.InfoHeader.Height, height);
    QCOMPARE(store.InfoHeader.Planes, uint16_t(1));
    QCOMPARE(store.InfoHeader.BitCount, uint16_t(8));
    QCOMPARE(store.InfoHeader.SizeImage, imageSize);
    QCOMPARE(store.InfoHeader.ClrUsed, 256u);
    QCOMPARE(store.InfoHeader.ClrImportant, 256u);
}

void TestImageStore::initFromImage_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QList<int>>("indices");
    QImage rgb(3, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, GameColor(31));
    rgb.setPixel(1, 0, qRgb(0x97, 0xAB, 0x7F));
    rgb.setPixel(2, 0, qRgb(0xDF, 0x3F, 0x4C)); // next to entry 45
    QTest::newRow("colour picture") << rgb << QList<int>({31, 0, 45});
    QTest::newRow("game indices") << GamePicture(3, 1, [](int x, int) {
        return QList<int>{7, 200, 191}[x];
    }) << QList<int>({7, 0, 191});
    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.fill(0xFF);
    QTest::newRow("other format") << grey << QList<int>({31, 31, 31});
}

void TestImageStore::initFromImage() {
    QFETCH(QImage, picture);
    QFETCH(QList<int>, indices);
    ImageStore store;
    store.Image = picture;
    store.InitFromImage();
    QVERIFY(!store.LoadFailed);
    VerifyForms(store);
    for (int x = 0; x < indices.size(); ++x)
        QCOMPARE(At(store.Image, x, 0), indices[x]);
}

void TestImageStore::setFromBitmapTakesTopLeft() {
    ImageStore store;
    store.ReplaceImage(GamePicture(5, 3, [](int, int) { return 1; }));
    store.SetFromBitmap(GamePicture(9, 7, [](int x, int y) { return 10 * y + x; }));
    QCOMPARE(store.Image.size(), QSize(5, 3));
    VerifyForms(store);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(At(store.Image, x, y), 10 * y + x);
}

void TestImageStore::setFromBitmapByColour() {
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int, int) { return 0; }));
    QImage work(256, 164, QImage::Format_RGB32);
    work.fill(GameColor(0));
    auto fill = [&](const QRect& r, QRgb colour) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                work.setPixel(x, y, colour);
    };
    fill(QRect(10, 20, 30, 40), GameColor(45));
    fill(QRect(100, 100, 5, 5), qRgb(0xDF, 0x3F, 0x4C)); // not a game colour
    store.SetFromBitmap(work);
    VerifyForms(store);
    QCOMPARE(At(store.Image, 10, 20), 45);
    QCOMPARE(At(store.Image, 39, 59), 45);
    QCOMPARE(At(store.Image, 40, 59), 0);
    QCOMPARE(At(store.Image, 102, 102), 45);
}

void TestImageStore::setFromBitmapLeavesCallersCopyAlone() {
    // The document window keeps a copy of Image as its display bitmap.
    ImageStore store;
    store.ReplaceImage(GamePicture(8, 8, [](int, int) { return 3; }));
    const QImage display = store.Image;
    store.SetFromBitmap(GamePicture(8, 8, [](int, int) { return 4; }));
    QCOMPARE(At(display, 2, 2), 3);
    QCOMPARE(At(store.Image, 2, 2), 4);
    store.ApplyMask(0); // wrong size: nothing happens
    store.EraseRect(QRect(0, 0, 2, 2));
    QCOMPARE(At(display, 0, 0), 3);
    QCOMPARE(At(store.Image, 0, 0), 0);

    // Handing the store its own picture keeps it, also while a copy is held.
    store.SetFromBitmap(store.Image);
    const QImage held = store.Image;
    store.SetFromBitmap(store.Image);
    QCOMPARE(At(store.Image, 0, 0), 0);
    QCOMPARE(At(store.Image, 5, 5), 4);
    VerifyForms(store);
}

void TestImageStore::entry200RefreshesTo0() {
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 2, [](int, int) { return 5; }));
    store.SetFromBitmap(GamePicture(4, 2, [](int x, int) { return x == 1 ? 200 : 5; }));
    VerifyForms(store);
    QCOMPARE(At(store.Image, 1, 0), 0);
    QCOMPARE(IndexAt(store, 1, 0), 0);
    QCOMPARE(At(store.Image, 2, 0), 5);
}

void TestImageStore::replaceImageChangesSize() {
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int x, int) { return x % 192; }));
    QCOMPARE(store.Stride, 256u);
    store.ReplaceImage(GamePicture(164, 256, [](int x, int y) { return (x + y) % 192; }));
    QCOMPARE(store.Image.size(), QSize(164, 256));
    QCOMPARE(store.Stride, 164u);
    QCOMPARE(store.PixelBufferSize, 41984u);
    QCOMPARE(store.InfoHeader.Width, 164);
    QCOMPARE(store.InfoHeader.Height, 256);
    VerifyForms(store);
    QCOMPARE(IndexAt(store, 163, 255), (163 + 255) % 192);
    QCOMPARE(store.IndexBuffer()[0], uint8_t(255 % 192)); // first byte: bottom-left pixel
}

void TestImageStore::applyMaskHome() {
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int, int) { return 0; }));
    store.ApplyMask(0);
    VerifyForms(store);
    for (int y = 0; y < 164; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool strip = x == 0 && y >= 1 && y <= 31;
            const int expected = strip ? ReferenceColumn[size_t(y - 1)] : Masked(0, x, y, 0);
            if (At(store.Image, x, y) != expected)
                QFAIL(qPrintable(QString("(%1, %2): %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(At(store.Image, x, y))
                                     .arg(expected)));
        }
    QCOMPARE(At(store.Image, 0, 0), 10);
    QCOMPARE(At(store.Image, 0, 14), 187);
    QCOMPARE(At(store.Image, 0, 31), 44);
    QCOMPARE(At(store.Image, 0, 32), 10);
    QCOMPARE(At(store.Image, 150, 25), 10); // the protected rectangle
    QCOMPARE(At(store.Image, 40, 0), 17);   // a grey run of row 0
    QCOMPARE(At(store.Image, 140, 100), 0); // paintable

    // Applying it again changes nothing; painted pixels outside the mask stay.
    store.SetFromBitmap(GamePicture(256, 164, [](int x, int) { return x == 140 ? 45 : 0; }));
    store.ApplyMask(0);
    QCOMPARE(At(store.Image, 140, 100), 45);
    QCOMPARE(At(store.Image, 0, 20), 31);
}

void TestImageStore::applyMaskOnEveryInstructionSet_data() {
    QTest::addColumn<int>("kernel");
    QTest::newRow("portable") << int(ColorMatcher::Kernel::Portable);
    QTest::newRow("sse2") << int(ColorMatcher::Kernel::Sse2);
    QTest::newRow("avx2") << int(ColorMatcher::Kernel::Avx2);
}

void TestImageStore::applyMaskOnEveryInstructionSet() {
    QFETCH(int, kernel);
    const ColorMatcher::Kernel chosen = ColorMatcher::ActiveKernel();
    if (!ColorMatcher::SelectKernel(ColorMatcher::Kernel(kernel))) QSKIP("the processor lacks it");
    // Every index, 192..255 included, under every mask byte.
    auto before = [](int x, int y) { return (x * 7 + y * 13) % 256; };
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int, int) { return 0; }));
    store.Image = GamePicture(256, 164, before); // drawn straight into Image
    store.ApplyMask(2);
    // The picture the store left canonical: the mask again (orientation 5 of
    // the same size), without a second look at the indices.
    QImage masked = store.Image.copy();
    store.ApplyMask(5);
    ColorMatcher::SelectKernel(chosen);
    VerifyForms(store);
    for (int y = 0; y < 164; ++y)
        for (int x = 0; x < 256; ++x) {
            if (At(masked, x, y) != Masked(2, x, y, CanonicalIndex(uint8_t(before(x, y)))))
                QFAIL(qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            if (At(store.Image, x, y) != Masked(5, x, y, At(masked, x, y)))
                QFAIL(qPrintable(QString("again (%1, %2)").arg(x).arg(y)));
        }
}

void TestImageStore::applyMaskOtherOrientations_data() {
    QTest::addColumn<int>("orientation");
    for (int k = 1; k < 8; ++k)
        QTest::newRow(qPrintable(QString::number(k))) << k;
}

void TestImageStore::applyMaskOtherOrientations() {
    QFETCH(int, orientation);
    const int w = MaskWidth[orientation], h = MaskHeight[orientation];
    auto before = [](int x, int y) { return (x + 2 * y) % 192; };
    ImageStore store;
    store.ReplaceImage(GamePicture(w, h, before));
    store.ApplyMask(orientation);
    VerifyForms(store);
    // Only the mask rule: no reference strip in any other orientation.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (At(store.Image, x, y) != Masked(orientation, x, y, before(x, y)))
                QFAIL(qPrintable(QString("(%1, %2)").arg(x).arg(y)));
}

void TestImageStore::applyMaskNeedsTheOrientationsSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("orientation");
    QTest::newRow("home mask on 164 x 256") << 164 << 256 << 0;
    QTest::newRow("mask 1 on 256 x 164") << 256 << 164 << 1;
    QTest::newRow("256 x 165") << 256 << 165 << 0;
    QTest::newRow("orientation 8") << 256 << 164 << 8;
    QTest::newRow("orientation -1") << 256 << 164 << -1;
}

void TestImageStore::applyMaskNeedsTheOrientationsSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, orientation);
    const QImage picture = GamePicture(width, height, [](int x, int y) { return (x * y) % 192; });
    ImageStore store;
    store.ReplaceImage(picture);
    store.ApplyMask(orientation);
    QCOMPARE(store.Image, picture);
    VerifyForms(store);
}

void TestImageStore::eraseRect_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("erased");
    QTest::newRow("inside") << QRect(1, 1, 3, 2) << QRect(1, 1, 3, 2);
    QTest::newRow("over the edges") << QRect(-2, 3, 20, 10) << QRect(0, 3, 6, 2);
    QTest::newRow("whole picture") << QRect(0, 0, 6, 5) << QRect(0, 0, 6, 5);
    QTest::newRow("outside") << QRect(10, 10, 3, 3) << QRect();
    QTest::newRow("empty") << QRect(2, 2, 0, 3) << QRect();
    QTest::newRow("reversed") << QRect(QPoint(4, 4), QPoint(1, 1)) << QRect();
}

// The count of bytes a file differs from the save, without the save being
// built, against a byte-by-byte comparison with EncodeFile's bytes. A width
// of 253 has row padding; 0 is background (255 in the file).
void TestImageStore::differencesFromSave_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("offset"); // a byte changed there; -1 none
    QTest::addColumn<int>("sizeChange");
    QTest::newRow("the save itself") << 256 << -1 << 0;
    QTest::newRow("a header byte") << 256 << 20 << 0;
    QTest::newRow("a colour-table byte") << 256 << 60 + 4 * 17 << 0;
    QTest::newRow("the first pixel byte") << 256 << 1078 << 0;
    QTest::newRow("the last pixel byte") << 256 << 1078 + 164 * 256 - 1 << 0;
    QTest::newRow("a padding byte") << 253 << 1078 + 5 * 256 + 254 << 0;
    QTest::newRow("cut short in the pixels") << 256 << -1 << -1000;
    QTest::newRow("cut short in the headers") << 256 << -1 << -(1078 + 164 * 256 - 40);
    QTest::newRow("bytes after the picture") << 256 << -1 << 7;
    QTest::newRow("a pixel byte and cut short") << 253 << 1078 + 3 * 256 + 9 << -300;
}

void TestImageStore::differencesFromSave() {
    QFETCH(int, width);
    QFETCH(int, offset);
    QFETCH(int, sizeChange);
    ImageStore store;
    store.Image = GamePicture(width, 164,
                              [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 ? 0 : (x + y) % 191 + 1; });
    store.InitFromImage();
    const QByteArray save = store.EncodeFile();
    QByteArray file = save;
    if (offset >= 0) file[offset] = char(file[offset] ^ 0x5a);
    if (sizeChange < 0) file.chop(-sizeChange);
    if (sizeChange > 0) file.append(QByteArray(sizeChange, 'x'));
    qsizetype expected = std::abs(file.size() - save.size());
    for (qsizetype i = 0; i < std::min(file.size(), save.size()); ++i)
        expected += file[i] != save[i];
    QCOMPARE(store.CountDifferencesFromSave(file), expected);
    QCOMPARE(store.EncodeFile(), save); // nothing of the store changed
}

void TestImageStore::eraseRect() {
    QFETCH(QRect, rect);
    QFETCH(QRect, erased);
    ImageStore store;
    store.ReplaceImage(GamePicture(6, 5, [](int x, int y) { return 1 + x + 6 * y; }));
    store.EraseRect(rect);
    VerifyForms(store);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(At(store.Image, x, y), erased.contains(x, y) ? 0 : 1 + x + 6 * y);
}

void TestImageStore::flipRows() {
    ImageStore store;
    store.ReplaceImage(GamePicture(5, 3, [](int x, int y) { return 1 + x + 5 * y; }));
    store.FlipRows();
    VerifyForms(store);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(At(store.Image, x, y), 1 + x + 5 * (2 - y));
    store.FlipRows();
    for (int x = 0; x < 5; ++x)
        QCOMPARE(At(store.Image, x, 0), 1 + x);
}

void TestImageStore::mirrorRows() {
    ImageStore store;
    store.ReplaceImage(GamePicture(5, 3, [](int x, int y) { return 1 + x + 5 * y; }));
    store.MirrorRows();
    VerifyForms(store); // padding bytes stay 0
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(At(store.Image, x, y), 1 + (4 - x) + 5 * y);
}

void TestImageStore::sameLengthOtherStride() {
    // 4 x 4 and 6 x 2 both need 16 bytes; the second has 2 fill bytes a row,
    // where the first one kept pixels.
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 7; }));
    QCOMPARE(store.IndexBuffer().size(), size_t(16));
    store.ReplaceImage(GamePicture(6, 2, [](int x, int) { return 1 + x; }));
    VerifyForms(store);
    store.MirrorRows();
    VerifyForms(store);
    QCOMPARE(At(store.Image, 0, 1), 6);
    // Turned back to the first shape by the flip's own bookkeeping.
    store.Image = GamePicture(4, 4, [](int x, int y) { return 1 + x + 4 * y; });
    store.FlipRows();
    VerifyForms(store);
    QCOMPARE(At(store.Image, 0, 0), 13);
    // A write into the store's canonical picture, through a pointer it kept.
    store.Image.bits()[2] = 240;
    store.MirrorRows();
    VerifyForms(store);
    QCOMPARE(At(store.Image, 1, 0), 0);
}

void TestImageStore::callerDrawingIntoImage() {
    // A caller may draw straight into Image (in any format); the next
    // operation takes Image as the truth and brings both forms in line.
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 2; }));
    store.Image.scanLine(1)[1] = 250;
    store.FlipRows();
    VerifyForms(store);
    QCOMPARE(At(store.Image, 1, 2), 0);

    QImage rgb(4, 4, QImage::Format_RGB32);
    rgb.fill(GameColor(9));
    store.Image = rgb;
    store.MirrorRows();
    VerifyForms(store);
    QCOMPARE(At(store.Image, 3, 3), 9);
}

QTEST_GUILESS_MAIN(TestImageStore)
#include "test_image_store.moc"

void TestImageStore::takeEditedIsSetFromBitmapAndMask_data() {
    QTest::addColumn<int>("orientation"); // -1: a free picture
    QTest::addColumn<bool>("mask");
    for (int o = -1; o < OrientationCount; ++o)
        for (bool mask : {true, false})
            if (o >= 0 || !mask) QTest::addRow("orientation %d%s", o, mask ? " masked" : "") << o << mask;
}

void TestImageStore::takeEditedIsSetFromBitmapAndMask() {
    QFETCH(int, orientation);
    QFETCH(bool, mask);
    QRandomGenerator rng(uint32_t(orientation * 3 + mask + 40));
    const QSize size = SizeFor(orientation);
    const int maskOrientation = mask ? orientation : -1;
    ImageStore fast, plain;
    const QImage start = RandomPicture(rng, size.width(), size.height());
    fast.ReplaceImage(start);
    plain.ReplaceImage(start);
    QImage work; // the commit's scratch picture, reused as the commit does
    for (int step = 0; step < 80; ++step) {
        const QString where = QStringLiteral("step %1").arg(step);
        // Now and then the store's picture is written behind its back, or
        // masked on its own, or given another orientation's mask.
        switch (rng.bounded(8)) {
        case 0:
            for (ImageStore* s : {&fast, &plain})
                s->Image.scanLine(3 % size.height())[5] = 250;
            break;
        case 1:
            fast.ApplyMask(maskOrientation);
            plain.ApplyMask(maskOrientation);
            break;
        case 2: {
            const int other = int(rng.bounded(OrientationCount));
            fast.ApplyMask(other);
            plain.ApplyMask(other);
            break;
        }
        default:
            break;
        }
        // The edit as the commit makes it: the scratch picture brought up to
        // date with the store's (sometimes written in between), drawn on.
        if (rng.bounded(7) == 0 && !work.isNull()) work.scanLine(0)[0] = 77;
        fast.CopyImageInto(work);
        QVERIFY2(std::memcmp(work.constBits(), fast.Image.constBits(), size_t(work.sizeInBytes())) == 0 ||
                     work.bytesPerLine() != work.width(),
                 qPrintable(QStringLiteral("scratch copy at step %1").arg(step)));
        for (int y = 0; y < work.height(); ++y)
            QVERIFY(std::memcmp(work.constScanLine(y), fast.Image.constScanLine(y), size_t(work.width())) ==
                    0);
        QImage edited = work;
        work = QImage();
        RandomEdit(rng, edited);
        QImage forPlain = edited.copy();
        // Sometimes the caller keeps another handle of its picture: then
        // nothing may be taken from it.
        const bool keep = rng.bounded(6) == 0;
        const QImage kept = keep ? edited : QImage();
        const QImage keptCopy = keep ? edited.copy() : QImage();
        fast.TakeEdited(edited, maskOrientation);
        plain.SetFromBitmap(forPlain);
        plain.ApplyMask(maskOrientation);
        CompareStores(fast, plain, where);
        if (QTest::currentTestFailed()) return;
        if (keep)
            QVERIFY(std::memcmp(kept.constBits(), keptCopy.constBits(), size_t(kept.sizeInBytes())) == 0);
        // Whatever the picture was left with, it is a picture of the size.
        QCOMPARE(edited.size(), size);
        if (!keep) work = edited;
    }
}

void TestImageStore::movesArePlainMovesAndMask_data() {
    QTest::addColumn<int>("move"); // ImageStore::PixelMove
    QTest::addColumn<int>("orientation");
    const char* names[] = {"flip", "mirror", "rotate"};
    for (int m = 0; m < 3; ++m)
        for (int o = -1; o < OrientationCount; ++o)
            QTest::addRow("%s from %d", names[m], o) << m << o;
}

void TestImageStore::movesArePlainMovesAndMask() {
    QFETCH(int, move);
    QFETCH(int, orientation);
    QRandomGenerator rng(uint32_t(move * 20 + orientation + 7));
    const QSize size = SizeFor(orientation);
    ImageStore fast, plain;
    const QImage start = RandomPicture(rng, size.width(), size.height());
    fast.ReplaceImage(start);
    plain.ReplaceImage(start);
    int o = orientation;
    for (int step = 0; step < 24; ++step) {
        const QString where = QStringLiteral("step %1").arg(step);
        const int next = AfterMove(o, move);
        // Known masked, not masked, written behind the store's back.
        switch (rng.bounded(4)) {
        case 0:
            break;
        case 1:
            for (ImageStore* s : {&fast, &plain})
                s->Image.scanLine(1)[2] = uint8_t(200 + rng.bounded(50));
            break;
        default:
            fast.ApplyMask(o);
            plain.ApplyMask(o);
            break;
        }
        // An undo step may share the picture: it must stay as it was.
        const QImage shared = rng.bounded(2) ? fast.Image : QImage();
        const QImage sharedCopy = shared.copy();
        // A spare of the result's size or not, free or held elsewhere.
        const QSize resultSize = move == 2 ? fast.Image.size().transposed() : fast.Image.size();
        QImage spare, spareHolder;
        const int spareKind = rng.bounded(4);
        if (spareKind == 1 || spareKind == 3)
            spare = RandomPicture(rng, resultSize.width(), resultSize.height());
        if (spareKind == 2) spare = RandomPicture(rng, resultSize.width() + 1, resultSize.height());
        if (spareKind == 3) spareHolder = spare;
        const QImage spareCopy = spareHolder.copy();
        FastMove(fast, move, next, &spare);
        PlainMove(plain, move, next);
        CompareStores(fast, plain, where);
        if (QTest::currentTestFailed()) return;
        if (!shared.isNull()) QCOMPARE(shared, sharedCopy);
        if (!spareHolder.isNull()) QCOMPARE(spareHolder, spareCopy);
        if (spareKind == 1) QVERIFY(spare.isNull()); // its pixels were taken
        o = next;
    }
}

// Masks of the orientations that are no moves of each other (as bitmaps in
// the settings directory may have them): every pixel passes the rule again.
void TestImageStore::movesWithMasksThatDoNotMoveAlong() {
    std::array<QImage, 8> bitmaps = CarMasks::LoadMaskBitmaps();
    for (int k = 0; k < 8; ++k) {
        QImage b = bitmaps[k].convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < 40; ++i)
            b.setPixel((k * 37 + i * 11) % b.width(), (k * 5 + i * 7) % b.height(),
                       i % 2 ? qRgb(255, 255, 255) : qRgb(0x80, 0x80, 0x80));
        bitmaps[k] = b;
    }
    CarMasks::SetProgram(CarMasks::FromBitmaps(bitmaps));
    QRandomGenerator rng(77);
    ImageStore fast, plain;
    const QImage start = RandomPicture(rng, CarWidth, CarHeight);
    fast.ReplaceImage(start);
    plain.ReplaceImage(start);
    fast.ApplyMask(0);
    plain.ApplyMask(0);
    int o = 0;
    for (int step = 0; step < 40; ++step) {
        const int move = int(rng.bounded(3));
        const int next = AfterMove(o, move);
        FastMove(fast, move, next);
        PlainMove(plain, move, next);
        CompareStores(fast, plain, QStringLiteral("step %1, move %2 to %3").arg(step).arg(move).arg(next));
        if (QTest::currentTestFailed()) break;
        o = next;
    }
    CarMasks::SetProgram(CarMasks::FromBitmaps(CarMasks::LoadMaskBitmaps()));
}
