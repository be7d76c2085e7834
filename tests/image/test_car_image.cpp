// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"

#include <QTest>

namespace {

// Checks how a picture is recognised as one of eight car orientations from its size and the colour
// of its corners. Test pictures are built in one foreign colour with chosen corners painted, then
// handed to RecognizeCarImage, which answers with an orientation or -1, and to IsHomeCarImage,
// which must agree with answer 0. The corner bits are combined into sets, so one number says which
// corners to paint or to examine. The last test runs a recognised picture through its mask and
// expects it to be refused afterwards.
enum CornerBit { TL = 1, TR = 2, BL = 4, BR = 8 };

constexpr uint8_t OtherIndex = 5;

// Takes a single corner bit, not a set. In a 256x164 picture BR gives (255, 163).
QPoint CornerPoint(const QImage& image, int corner) {
    return {corner == TR || corner == BR ? image.width() - 1 : 0,
            corner == BL || corner == BR ? image.height() - 1 : 0};
}

// A game-palette picture of other colour with `corners` drawn in `cornerIndex`.
QImage Picture(int width, int height, int corners, int cornerIndex = BackgroundIndex) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(OtherIndex);
    for (int corner : {TL, TR, BL, BR})
        if (corners & corner) {
            const QPoint p = CornerPoint(image, corner);
            image.setPixel(p.x(), p.y(), uint(cornerIndex));
        }
    return image;
}

// The three corners the car test examines for each orientation.
constexpr std::array<int, 8> ExaminedCorners = {
    TL | TR | BL, TL | TR | BR, TR | BR | BL, TL | BR | BL,
    TL | BR | BL, TL | TR | BR, TL | TR | BL, TR | BR | BL,
};

} // namespace

// Rows that share a size are told apart only by their corners, so the expected numbers also pin
// the order in which orientations are tried.
class TestCarImage : public QObject {
    Q_OBJECT

private slots:
    void recognize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("corners");
        QTest::addColumn<int>("cornerIndex");
        QTest::addColumn<int>("expected");
        const int all = TL | TR | BL | BR;
        // With four matching corners all wide orientations (0, 2, 4, 5) would hold; 0 wins because
        // the lowest number comes first. The upright picture in the next row likewise gives 1, not
        // 3, 6 or 7.
        QTest::newRow("all four, 256x164") << 256 << 164 << all << 0 << 0;
        QTest::newRow("all four, 164x256") << 164 << 256 << all << 0 << 1;
        QTest::newRow("TR BR BL") << 256 << 164 << (TR | BR | BL) << 0 << 2;
        QTest::newRow("TL BL BR") << 256 << 164 << (TL | BL | BR) << 0 << 4;
        QTest::newRow("TL TR BR") << 256 << 164 << (TL | TR | BR) << 0 << 5;
        QTest::newRow("256x165") << 256 << 165 << all << 0 << -1;
        QTest::newRow("165x256") << 165 << 256 << all << 0 << -1;
        QTest::newRow("164x164") << 164 << 164 << all << 0 << -1;
        QTest::newRow("two corners") << 256 << 164 << (TL | TR) << 0 << -1;
        QTest::newRow("two corners, upright") << 164 << 256 << (BL | BR) << 0 << -1;
        QTest::newRow("no corners") << 256 << 164 << 0 << 0 << -1;
        // Entries 200 and 255 are accepted like entry 0 while entry 1 is refused, so the index
        // itself does not decide.
        QTest::newRow("entry 200 counts") << 256 << 164 << (TL | TR | BL) << 200 << 0;
        QTest::newRow("entry 255 counts") << 164 << 256 << (TR | BR | BL) << 255 << 7;
        QTest::newRow("entry 1 does not") << 256 << 164 << all << 1 << -1;
        // Only the three examined corners are painted, which rules out the lower orientations of
        // the same size. Orientation 6 lacks BR, for example, and 1 and 3 both need it.
        for (int k = 0; k < 8; ++k)
            QTest::addRow("orientation %d", k)
                << int(MaskWidth[k]) << int(MaskHeight[k]) << ExaminedCorners[k] << 0 << k;
    }
    void recognize() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, corners);
        QFETCH(int, cornerIndex);
        QFETCH(int, expected);
        const QImage image = Picture(width, height, corners, cornerIndex);
        QCOMPARE(RecognizeCarImage(image), expected);
        QCOMPARE(IsHomeCarImage(image), expected == 0);
        // A true-colour copy is judged the same way.
        QCOMPARE(RecognizeCarImage(image.convertToFormat(QImage::Format_RGB32)), expected);
    }

    void comparesExactColour() {
        QImage image(256, 164, QImage::Format_RGB32);
        image.fill(qRgb(0x97, 0xAB, 0x7F));
        QCOMPARE(RecognizeCarImage(image), 0);
        image.setPixel(0, 0, qRgb(0x97, 0xAB, 0x7E));
        QCOMPARE(RecognizeCarImage(image), 2); // TL fails, TR BR BL hold
        // Now TL and BR both differ. Each orientation needs three of the four corners, so none can
        // hold with two gone.
        image.setPixel(255, 163, qRgb(0x97, 0xAB, 0x7E));
        QCOMPARE(RecognizeCarImage(image), -1);
    }

    void nullImageIsNoCarImage() {
        QCOMPARE(RecognizeCarImage(QImage()), -1);
        QVERIFY(!IsHomeCarImage(QImage()));
    }

    // The refused pictures are car images too, of orientations 2 and 1, so being a car image is
    // not enough to be the home one.
    void homeTestIsOnlyTheFirstRow() {
        QVERIFY(IsHomeCarImage(Picture(256, 164, TL | TR | BL)));
        QVERIFY(!IsHomeCarImage(Picture(256, 164, TR | BR | BL)));
        QVERIFY(!IsHomeCarImage(Picture(164, 256, TL | TR | BL | BR)));
    }

    // Every mask forces the corners its orientation's test examines, so a
    // masked (edited and saved) car image is not taken for a car image again.
    void maskedImageIsNoCarImage_data() {
        QTest::addColumn<int>("k");
        for (int k = 0; k < 8; ++k)
            QTest::addRow("%d", k) << k;
    }
    void maskedImageIsNoCarImage() {
        QFETCH(int, k);
        const int w = MaskWidth[k], h = MaskHeight[k];
        QImage image = Picture(w, h, ExaminedCorners[k]);
        // The picture must count as a car before masking, or the -1 at the end would prove
        // nothing.
        QCOMPARE(RecognizeCarImage(image), k);

        const std::vector<uint8_t>& mask = CarMasks::Program()[k];
        QCOMPARE(mask.size(), size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Mask rows run from the bottom up while QImage rows run from the top down. For k
                // = 0 the top row y = 0 starts at byte 163 * 256 = 41728.
                const uint8_t m = mask[size_t(h - 1 - y) * w + x];
                if (m == MaskWhite)
                    image.setPixel(x, y, MaskWhiteIndex);
                else if (m == MaskGrey)
                    image.setPixel(x, y, MaskGreyIndex);
            }
        for (int corner : {TL, TR, BL, BR})
            if (ExaminedCorners[k] & corner) {
                const QPoint p = CornerPoint(image, corner);
                QCOMPARE(image.pixelIndex(p.x(), p.y()), int(MaskWhiteIndex));
            }
        // Any orientation of this size needs at least two of the three corners just forced to
        // white, so the others fail along with k.
        QCOMPARE(RecognizeCarImage(image), -1);
    }
};

QTEST_GUILESS_MAIN(TestCarImage)
#include "test_car_image.moc"
