// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QTest>
#include <cstring>

namespace {

// A picture in which (nearly) every pixel differs from its neighbours and no
// transform maps it onto itself.
QImage Pattern(int width, int height, int seed = 0) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint(1 + (x * 7 + y * 31 + seed) % 190));
    return image;
}

// The home layout `home` as it lies in orientation k, pixel by pixel from the
// meaning of each orientation.
QImage Orient(const QImage& home, int k) {
    const int w = home.width(), h = home.height();
    const bool upright = k == 1 || k == 3 || k == 6 || k == 7;
    QImage out(upright ? h : w, upright ? w : h, QImage::Format_Indexed8);
    out.setColorTable(GameColorTable());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QPoint to;
            switch (k) {
            case 0:
                to = {x, y};
                break;
            case 1:
                to = {h - 1 - y, x};
                break; // 90 degrees clockwise
            case 2:
                to = {w - 1 - x, h - 1 - y};
                break; // 180 degrees
            case 3:
                to = {y, w - 1 - x};
                break; // 90 degrees counter-clockwise
            case 4:
                to = {x, h - 1 - y};
                break; // top to bottom
            case 5:
                to = {w - 1 - x, y};
                break; // left to right
            case 6:
                to = {y, x};
                break; // transposed
            case 7:
                to = {h - 1 - y, w - 1 - x};
                break; // the other diagonal
            }
            out.setPixel(to, home.pixelIndex(x, y));
        }
    return out;
}

QImage Apply(Transform t, QImage image) {
    switch (t) {
    case Transform::Rotate:
        return RotateImage(image);
    case Transform::Flip:
        FlipImage(image);
        return image;
    case Transform::Mirror:
        MirrorImage(image);
        return image;
    }
    return image;
}

// Pixels only (fill bytes are not part of the picture).
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width())) != 0) return false;
    return true;
}

// Mask k as a top-down picture of its bytes.
QImage MaskPicture(int k) {
    const std::vector<uint8_t>& mask = CarMasks::Program()[k];
    const int w = MaskWidth[k], h = MaskHeight[k];
    QImage out(w, h, QImage::Format_Indexed8);
    out.setColorTable(GameColorTable());
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), mask.data() + size_t(h - 1 - y) * w, size_t(w));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Transform)

class TestTransforms : public QObject {
    Q_OBJECT

private slots:
    void orientationTable_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<Transform>("transform");
        QTest::addColumn<int>("to");
        // Current, after Rotate, after Flip, after Mirror.
        const int table[8][4] = {{0, 1, 4, 5}, {1, 2, 7, 6}, {2, 3, 5, 4}, {3, 0, 6, 7},
                                 {4, 6, 0, 2}, {5, 7, 2, 0}, {6, 5, 3, 1}, {7, 4, 1, 3}};
        const Transform kinds[3] = {Transform::Rotate, Transform::Flip, Transform::Mirror};
        const char* names[3] = {"rotate", "flip", "mirror"};
        for (const auto& row : table)
            for (int t = 0; t < 3; ++t)
                QTest::addRow("%d %s", row[0], names[t]) << row[0] << kinds[t] << row[t + 1];
    }
    // Each entry, and the picture it names: the command applied to the home
    // layout in orientation `from` gives the home layout in orientation `to`.
    void orientationTable() {
        QFETCH(int, from);
        QFETCH(Transform, transform);
        QFETCH(int, to);
        QCOMPARE(OrientationAfter(transform, from), to);
        for (QSize size : {QSize(6, 4), QSize(5, 3), QSize(256, 164)}) {
            const QImage home = Pattern(size.width(), size.height());
            QVERIFY2(SamePixels(Apply(transform, Orient(home, from)), Orient(home, to)),
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        }
    }

    void orientationOutsideRangeStays_data() {
        QTest::addColumn<int>("value");
        QTest::newRow("-1") << -1;
        QTest::newRow("8") << 8;
        QTest::newRow("300") << 300;
    }
    void orientationOutsideRangeStays() {
        QFETCH(int, value);
        for (Transform t : {Transform::Rotate, Transform::Flip, Transform::Mirror})
            QCOMPARE(OrientationAfter(t, value), value);
    }

    void sizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (QSize s : {QSize(1, 1), QSize(1, 7), QSize(7, 1), QSize(2, 3), QSize(3, 2), QSize(8, 8),
                        QSize(9, 9), QSize(13, 5), QSize(16, 17), QSize(17, 16), QSize(63, 65), QSize(64, 64),
                        QSize(129, 70), QSize(256, 164), QSize(164, 256)})
            QTest::addRow("%dx%d", s.width(), s.height()) << s.width() << s.height();
    }

    // new (x, y) = old (y, H - 1 - x): the old top row is the new right column.
    void rotateIsClockwise_data() { sizes_data(); }
    void rotateIsClockwise() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage image = Pattern(width, height);
        const QImage turned = RotateImage(image);
        QCOMPARE(turned.size(), QSize(height, width));
        QCOMPARE(turned.format(), QImage::Format_Indexed8);
        QCOMPARE(turned.colorTable(), GameColorTable());
        for (int y = 0; y < turned.height(); ++y)
            for (int x = 0; x < turned.width(); ++x)
                QCOMPARE(turned.pixelIndex(x, y), image.pixelIndex(y, height - 1 - x));
    }

    void rotateMovesCorners() {
        QImage image = Pattern(256, 164);
        image.setPixel(0, 0, 100);
        image.setPixel(0, 163, 101);
        const QImage turned = RotateImage(image);
        QCOMPARE(turned.size(), QSize(164, 256));
        QCOMPARE(turned.pixelIndex(163, 0), 100);
        QCOMPARE(turned.pixelIndex(0, 0), 101);
    }

    void fourRotatesAreIdentity_data() { sizes_data(); }
    void fourRotatesAreIdentity() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage image = Pattern(width, height);
        QImage turned = image;
        for (int i = 0; i < 4; ++i) {
            turned = RotateImage(turned);
            QCOMPARE(turned.size(), i % 2 == 0 ? QSize(height, width) : QSize(width, height));
        }
        QVERIFY(SamePixels(turned, image));
        for (int k = 0; k < 8; ++k) {
            int o = k;
            for (int i = 0; i < 4; ++i)
                o = OrientationAfter(Transform::Rotate, o);
            QCOMPARE(o, k);
        }
    }

    void flipThenMirrorIsTwoRotates_data() { sizes_data(); }
    void flipThenMirrorIsTwoRotates() {
        QFETCH(int, width);
        QFETCH(int, height);
        QImage image = Pattern(width, height);
        const QImage twice = RotateImage(RotateImage(image));
        FlipImage(image);
        MirrorImage(image);
        QVERIFY(SamePixels(image, twice));
        for (int k = 0; k < 8; ++k)
            QCOMPARE(OrientationAfter(Transform::Mirror, OrientationAfter(Transform::Flip, k)),
                     OrientationAfter(Transform::Rotate, OrientationAfter(Transform::Rotate, k)));
    }

    // Flip then Rotate and Rotate then Mirror both give the transposed layout.
    void flipRotateAndRotateMirrorGiveTransposed() {
        QImage flipped = Pattern(256, 164);
        const QImage home = flipped;
        FlipImage(flipped);
        QImage viaMirror = RotateImage(home);
        MirrorImage(viaMirror);
        QVERIFY(SamePixels(RotateImage(flipped), Orient(home, 6)));
        QVERIFY(SamePixels(viaMirror, Orient(home, 6)));
        QCOMPARE(OrientationAfter(Transform::Rotate, OrientationAfter(Transform::Flip, 0)), 6);
        QCOMPARE(OrientationAfter(Transform::Mirror, OrientationAfter(Transform::Rotate, 0)), 6);
    }

    void flipAndMirrorUndoThemselves_data() { sizes_data(); }
    void flipAndMirrorUndoThemselves() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QImage image = Pattern(width, height);
        QImage flipped = image, mirrored = image;
        FlipImage(flipped);
        MirrorImage(mirrored);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                QCOMPARE(flipped.pixelIndex(x, y), image.pixelIndex(x, height - 1 - y));
                QCOMPARE(mirrored.pixelIndex(x, y), image.pixelIndex(width - 1 - x, y));
            }
        FlipImage(flipped);
        MirrorImage(mirrored);
        QVERIFY(SamePixels(flipped, image));
        QVERIFY(SamePixels(mirrored, image));
    }

    // A row of 13 pixels has 3 fill bytes: Mirror leaves them in place, Flip
    // moves them with their rows.
    void fillBytes() {
        QImage image = Pattern(13, 4);
        QCOMPARE(image.bytesPerLine(), 16);
        for (int y = 0; y < 4; ++y)
            for (int i = 13; i < 16; ++i)
                image.scanLine(y)[i] = uint8_t(200 + y * 3 + i - 13);
        const QImage before = image;
        QImage mirrored = image;
        MirrorImage(mirrored);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 13; ++x)
                QCOMPARE(mirrored.constScanLine(y)[x], before.constScanLine(y)[12 - x]);
            for (int i = 13; i < 16; ++i)
                QCOMPARE(mirrored.constScanLine(y)[i], before.constScanLine(y)[i]);
        }
        QImage flipped = image;
        FlipImage(flipped);
        for (int y = 0; y < 4; ++y)
            QCOMPARE(std::memcmp(flipped.constScanLine(y), before.constScanLine(3 - y), 16), 0);
    }

    // The store's index buffer is bottom-up; walking it with a negative stride
    // turns it the same way. The masks of orientations 1, 6 and 7 are exactly
    // the home mask turned, so they show it on real data.
    void bottomUpBufferAndMasks() {
        const std::vector<uint8_t>& home = CarMasks::Program()[0];
        std::vector<uint8_t> turned(home.size(), 77);
        RotateClockwise(home.data() + 163 * 256, -256, 256, 164, turned.data() + 255 * 164, -164);
        QVERIFY(turned == CarMasks::Program()[1]);

        const QImage homePicture = MaskPicture(0);
        QVERIFY(SamePixels(RotateImage(homePicture), MaskPicture(1)));
        QImage transposed = RotateImage(homePicture);
        MirrorImage(transposed);
        QVERIFY(SamePixels(transposed, MaskPicture(6)));
        QImage other = RotateImage(homePicture);
        FlipImage(other);
        QCOMPARE(OrientationAfter(Transform::Flip, 1), 7);
        QVERIFY(SamePixels(other, MaskPicture(7)));
    }

    // The scratch picture is reused, but a copy of it held elsewhere keeps
    // its pixels; a picture of another size is replaced.
    void rotateIntoKeepsSharedCopies() {
        const QImage a = Pattern(5, 3), b = Pattern(5, 3, 11);
        QImage scratch;
        RotateImageInto(a, scratch);
        const QImage kept = scratch;
        RotateImageInto(b, scratch);
        QVERIFY(SamePixels(kept, RotateImage(a)));
        QVERIFY(SamePixels(scratch, RotateImage(b)));
        RotateImageInto(Pattern(4, 9), scratch);
        QCOMPARE(scratch.size(), QSize(9, 4));
        QVERIFY(SamePixels(scratch, RotateImage(Pattern(4, 9))));
    }

    // A colour picture is turned into game indices first.
    void rotateColourPicture() {
        QImage colour(2, 1, QImage::Format_RGB32);
        colour.setPixel(0, 0, GameColor(40));
        colour.setPixel(1, 0, GameColor(200)); // the background colour
        const QImage turned = RotateImage(colour);
        QCOMPARE(turned.format(), QImage::Format_Indexed8);
        QCOMPARE(turned.size(), QSize(1, 2));
        QCOMPARE(turned.pixelIndex(0, 0), 40);
        QCOMPARE(turned.pixelIndex(0, 1), 0);
        QVERIFY(RotateImage(QImage()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestTransforms)
#include "test_transforms.moc"
