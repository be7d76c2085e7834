// SPDX-License-Identifier: GPL-3.0-or-later

// The program's car rule against pictures: the game's cars and the
// program's own saves in every orientation are cars, a few damaged reserved
// pixels do not change that, pictures that only look a little like a car
// are none.

#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/car_recognition.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using CarFiles::Clean;
using CarFiles::GameCar;

QImage WithPixels(QImage picture, const QList<QPoint>& points, uint8_t index) {
    for (const QPoint& p : points)
        picture.setPixel(p, index);
    return picture;
}

QImage Cropped(const QImage& picture, int width, int height) {
    QImage out = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < std::min(height, picture.height()); ++y)
        for (int x = 0; x < std::min(width, picture.width()); ++x)
            out.setPixel(x, y, uint(picture.pixelIndex(x, y)));
    return out;
}

// `picture` in true colour, every channel moved by up to `noise` (as a
// picture through a lossy format comes back); the three examined corners
// off the background by one.
QImage Noisy(const QImage& picture, int noise, quint32 seed) {
    QRandomGenerator random(seed);
    QImage out(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = GameColor(uint8_t(picture.pixelIndex(x, y)));
            auto channel = [&](int v) {
                return std::clamp(v + int(random.bounded(2 * noise + 1)) - noise, 0, 255);
            };
            out.setPixel(x, y, qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c))));
        }
    for (QPoint corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 163)})
        out.setPixel(corner, 0xFF97AB7Eu);
    return out;
}

} // namespace

class TestCarRecognition : public QObject {
    Q_OBJECT

private slots:
    void rule_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("byCorners");
        for (int k = 0; k < OrientationCount; ++k) {
            QTest::addRow("game car, orientation %d", k) << GameCar(k) << k << true;
            QTest::addRow("car as painted, orientation %d", k) << CarFiles::Fresh(k) << k << true;
            QTest::addRow("program's save, orientation %d", k) << Clean(k) << k << false;
            QTest::addRow("program's save, 5 reserved pixels repainted, orientation %d", k)
                << WithPixels(Clean(k), CarFiles::ReservedPixels(k, 5), 45) << k << false;
            QTest::addRow("program's save, the most reserved pixels repainted, orientation %d", k)
                << WithPixels(Clean(k), CarFiles::ReservedPixels(k, CarMaskTolerance(k)), 45) << k << false;
            QTest::addRow("program's save, one more repainted, orientation %d", k)
                << WithPixels(Clean(k), CarFiles::ReservedPixels(k, CarMaskTolerance(k) + 1), 45) << -1
                << false;
        }
        // One repainted corner: the corner test fails, the mask still fits.
        QTest::newRow("program's save, top-right corner repainted")
            << WithPixels(Clean(0), {{255, 0}}, 45) << 0 << false;
        QTest::newRow("game car, one corner in the mask's colour")
            << WithPixels(GameCar(0), {{0, 163}}, MaskWhiteIndex) << 0 << false;
        QImage column = Clean(0);
        for (int y = 1; y <= 31; ++y)
            column.setPixel(0, y, MaskWhiteIndex); // the column as the mask alone leaves it
        QTest::newRow("program's save without the reference column") << column << 0 << false;

        QTest::newRow("banner with a 5B5B5B frame") << CarFiles::Banner(MaskWhiteIndex, 6) << -1 << false;
        QTest::newRow("banner with a wide 939393 frame")
            << CarFiles::Banner(MaskGreyIndex, 30) << -1 << false;
        QTest::newRow("grey picture")
            << BmpFixture::Picture(CarWidth, CarHeight, MaskWhiteIndex) << -1 << false;
        QTest::newRow("the mask drawn 3 pixels to the right") << CarFiles::ShiftedMask(3) << -1 << false;
        QTest::newRow("the mask drawn 1 pixel to the right") << CarFiles::ShiftedMask(1) << -1 << false;
        QTest::newRow("the mask with its colours swapped") << CarFiles::SwappedMask() << -1 << false;
        QTest::newRow("program's save, 255 x 164") << Cropped(Clean(0), 255, 164) << -1 << false;
        QTest::newRow("program's save, 256 x 165") << Cropped(Clean(0), 256, 165) << -1 << false;
        QTest::newRow("empty picture") << QImage() << -1 << false;
    }
    void rule() {
        QFETCH(QImage, picture);
        QFETCH(int, orientation);
        QFETCH(bool, byCorners);
        const CarRecognition car = RecognizeCar(picture);
        QCOMPARE(car.Orientation, orientation);
        QCOMPARE(car.ByCorners, byCorners);
        // The corner test comes first and stays as it was.
        if (!picture.isNull()) QCOMPARE(RecognizeCarImage(picture) >= 0, byCorners);
        if (!picture.isNull()) {
            // The same picture in true colour is judged the same way.
            const CarRecognition again = RecognizeCar(picture.convertToFormat(QImage::Format_RGB32));
            QCOMPARE(again.Orientation, orientation);
        }
    }

    // A picture through a lossy format: near colours, the corners off by one.
    // The corner test cannot take it; the fit on its nearest game colours can.
    void nearColoursFitTheMask() {
        const QImage noisy = Noisy(Clean(0), 2, 41);
        QCOMPARE(RecognizeCarImage(noisy), -1);
        QCOMPARE(RecognizeCar(noisy).Orientation, 0);
        // Far off, nothing fits.
        QCOMPARE(RecognizeCar(Noisy(Clean(0), 40, 42)).Orientation, -1);
    }

    // A pasted picture: the corner test on its own colours, the fit on its game colours.
    void cornerColoursGivenApart() {
        const QImage game = GameCar(0);
        QImage own = game.convertToFormat(QImage::Format_RGB32);
        own.setPixel(0, 0, 0xFF97AB7Eu); // one corner off by one in the picture's own colours
        const CarRecognition car = RecognizeCar(game, own);
        QVERIFY(!car.ByCorners);
        QCOMPARE(car.Orientation, 0); // the fit found it
        QVERIFY(RecognizeCar(game).ByCorners);
    }

    // Every forced pixel counts; a corner the corner test examines is right
    // in the background colour as in the mask's.
    void fitCounts() {
        QCOMPARE(ForcedPixelCount(0), 15262);
        QCOMPARE(CarMaskTolerance(0), 152);
        const std::optional<CarMaskFit> game = FitCarMask(GameCar(0), 0);
        QVERIFY(game);
        QCOMPARE(game->Total(), 0);
        const std::optional<CarMaskFit> damaged =
            FitCarMask(WithPixels(WithPixels(Clean(0), CarFiles::ReservedPixels(0, 7), 45), {{0, 3}}, 45), 0);
        QVERIFY(damaged);
        QCOMPARE(damaged->Reserved, 7);
        QCOMPARE(damaged->Reference, 1);
        QVERIFY(!FitCarMask(Clean(0), 1)); // not that orientation's size
        QVERIFY(!FitCarMask(Cropped(Clean(0), 255, 164), 0));
    }
};

QTEST_GUILESS_MAIN(TestCarRecognition)
#include "test_car_recognition.moc"
