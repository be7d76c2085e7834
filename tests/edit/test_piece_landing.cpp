// SPDX-License-Identifier: GPL-3.0-or-later

// A true-colour piece with alpha landing on a livery in game indices: blended
// by its alpha onto the colour under each pixel, mapped to the paintable game
// colours (nearest, or Floyd-Steinberg over the piece), reserved pixels and
// transparent ones left alone, clipped at the edges. Checked against a plain
// per-pixel model written here.

#include "edit/piece_landing.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/paintable_match.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

QImage Livery(int width, int height) {
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    picture.fill(0u);
    return picture;
}

// Two body colours side by side: dark red (32) on the left half, blue (124)
// on the right.
QImage TwoBodies() {
    QImage picture = Livery(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, x < 5 ? 32u : 124u);
    return picture;
}

// A mask for TwoBodies: column 3 from row 1 to 4 and pixel (6, 0) reserved.
// Bytes bottom-up as the car masks keep them.
std::vector<uint8_t> HandMask() {
    std::vector<uint8_t> mask(60, MaskFree);
    auto reserve = [&](int x, int y, uint8_t kind) { mask[size_t(5 - y) * 10 + size_t(x)] = kind; };
    for (int y = 1; y <= 4; ++y)
        reserve(3, y, MaskWhite);
    reserve(6, 0, MaskGrey);
    return mask;
}

QImage Piece(int width, int height, const std::vector<QRgb>& pixels) {
    QImage piece(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            piece.setPixel(x, y, pixels[size_t(y * width + x) % pixels.size()]);
    return piece;
}

QImage Opaque() {
    // Game colours, colours between them, white and the background itself.
    return Piece(4, 3, {0xFFFFFFFF, 0xFFA32327, 0xFF808080, 0xFF97AB7F, 0xFF00FF00, 0xFF123456, 0xFFEE8800});
}
QImage HalfWhite() {
    return Piece(4, 3, {0x80FFFFFF});
}
QImage Soft() {
    return Piece(
        4, 3,
        {0x00FF0000, 0x01FF0000, 0x40FF0000, 0x80FF0000, 0xC8FF0000, 0xFFFF0000, 0x80FFFF00, 0x2010E0F0});
}
// Pixels that blend to exactly the background colour: half-transparent ones
// over the left body (32) and the right one (124) of TwoBodies when placed at
// x 3, and an opaque one of that colour.
QImage BlendsToBackground() {
    return Piece(4, 3, {0xE0A1C18F, 0xE0A1C18F, 0xE09FB278, 0xFF97AB7F});
}
QImage Transparent() {
    return Piece(4, 3, {0x00FFFFFF, 0x00000000, 0x00123456});
}

// Nearest of entries 1..191 by a plain search.
uint8_t ModelNearest(int r, int g, int b) {
    int best = 1, bestDistance = std::numeric_limits<int>::max();
    for (int i = 1; i < 192; ++i) {
        const QRgb c = GameColor(i);
        const int dr = r - qRed(c), dg = g - qGreen(c), db = b - qBlue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

// The landing, pixel by pixel, as the rules say it.
QImage ModelLanding(const QImage& livery, const QImage& piece, QPoint at, const std::vector<uint8_t>* mask,
                    bool diffuse) {
    QImage out = livery.copy();
    const int w = livery.width(), h = livery.height(), pw = piece.width(), ph = piece.height();
    const bool masked = mask && mask->size() == size_t(w) * size_t(h);
    std::vector<std::array<int, 3>> error(size_t(pw) * size_t(ph), {0, 0, 0});
    auto addError = [&](int px, int py, const int d[3], int weight) {
        if (px < 0 || py < 0 || px >= pw || py >= ph) return;
        for (int c = 0; c < 3; ++c)
            error[size_t(py) * pw + px][c] += weight * d[c];
    };
    for (int py = 0; py < ph; ++py)
        for (int px = 0; px < pw; ++px) {
            const int x = at.x() + px, y = at.y() + py;
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const QRgb s = piece.pixel(px, py);
            const int a = qAlpha(s);
            if (a == 0) continue;
            if (masked && (*mask)[size_t(h - 1 - y) * w + x] != 0) continue;
            const QRgb u = GameColor(livery.pixelIndex(x, y));
            const int blend[3] = {(qRed(s) * a + qRed(u) * (255 - a) + 127) / 255,
                                  (qGreen(s) * a + qGreen(u) * (255 - a) + 127) / 255,
                                  (qBlue(s) * a + qBlue(u) * (255 - a) + 127) / 255};
            if (qRgb(blend[0], blend[1], blend[2]) == (u | 0xFF000000u)) continue;
            if (!diffuse) {
                out.setPixel(x, y, ModelNearest(blend[0], blend[1], blend[2]));
                continue;
            }
            int c[3];
            for (int k = 0; k < 3; ++k) {
                const int received = int(std::floor((error[size_t(py) * pw + px][k] + 8) / 16.0));
                c[k] = std::clamp(blend[k] + received, 0, 255);
            }
            const uint8_t index = ModelNearest(c[0], c[1], c[2]);
            out.setPixel(x, y, index);
            const QRgb p = GameColor(index);
            const int d[3] = {c[0] - qRed(p), c[1] - qGreen(p), c[2] - qBlue(p)};
            addError(px + 1, py, d, 7);
            addError(px - 1, py + 1, d, 3);
            addError(px, py + 1, d, 5);
            addError(px + 1, py + 1, d, 1);
        }
    return out;
}

QString Differences(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) return QStringLiteral("sizes differ");
    QStringList out;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixelIndex(x, y) != expected.pixelIndex(x, y))
                out << QStringLiteral("(%1,%2): %3 not %4")
                           .arg(x)
                           .arg(y)
                           .arg(actual.pixelIndex(x, y))
                           .arg(expected.pixelIndex(x, y));
    return out.mid(0, 12).join(QStringLiteral("; "));
}

#define COMPARE_INDICES(actual, expected)                                                                    \
    do {                                                                                                     \
        const QString diff = Differences(actual, expected);                                                  \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                          \
    } while (false)

ColorMapping MappingOf(bool diffuse) {
    return diffuse ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest;
}

QImage RandomLivery(QRandomGenerator& random, int width, int height) {
    QImage picture = Livery(width, height);
    // Patches of body colours, with every kind of index among them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, uint(((x / 5) * 37 + (y / 4) * 91) % 256));
    for (int i = 0; i < width * height / 8; ++i)
        picture.setPixel(random.bounded(width), random.bounded(height), uint(random.bounded(256)));
    return picture;
}

QImage RandomPiece(QRandomGenerator& random, int width, int height) {
    QImage piece(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = random.bounded(4);
            const uint alpha = kind == 0 ? 0u : kind == 1 ? 255u : uint(random.bounded(1, 255));
            piece.setPixel(x, y, (alpha << 24) | (random.generate() & 0xFFFFFFu));
        }
    return piece;
}

std::vector<uint8_t> RandomMask(QRandomGenerator& random, int width, int height) {
    std::vector<uint8_t> mask(size_t(width) * size_t(height), MaskFree);
    for (uint8_t& m : mask)
        if (random.bounded(5) == 0) m = random.bounded(2) ? MaskWhite : MaskGrey;
    return mask;
}

} // namespace

Q_DECLARE_METATYPE(ColorMapping)
Q_DECLARE_METATYPE(ColorMatcher::Kernel)

class TestPieceLanding : public QObject {
    Q_OBJECT

private slots:
    void againstModel_data() {
        QTest::addColumn<QImage>("piece");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("reserve");
        QTest::addColumn<bool>("diffuse");
        struct Case {
            const char* name;
            QImage piece;
            QPoint at;
            bool reserve;
        };
        const Case cases[] = {
            {"opaque", Opaque(), {1, 1}, false},
            {"opaque across both bodies", Opaque(), {3, 2}, false},
            {"half-transparent over two body colours", HalfWhite(), {3, 2}, false},
            {"soft edges", Soft(), {4, 1}, false},
            {"transparent", Transparent(), {3, 1}, false},
            {"blends of exactly the background colour", BlendsToBackground(), {3, 1}, false},
            {"soft over reserved pixels", Soft(), {2, 0}, true},
            {"opaque over reserved pixels", Opaque(), {2, 1}, true},
            {"at the top-left edge", Soft(), {-2, -1}, false},
            {"at the bottom-right edge", Opaque(), {8, 4}, true},
            {"beyond the picture", Opaque(), {20, 20}, false},
        };
        for (const Case& c : cases)
            for (const bool diffuse : {false, true})
                QTest::newRow(
                    qPrintable(QString::fromLatin1(c.name) + (diffuse ? ", diffused" : ", nearest")))
                    << c.piece << c.at << c.reserve << diffuse;
    }
    void againstModel() {
        QFETCH(QImage, piece);
        QFETCH(QPoint, at);
        QFETCH(bool, reserve);
        QFETCH(bool, diffuse);
        const QImage before = TwoBodies();
        const std::vector<uint8_t> mask = HandMask();
        const std::vector<uint8_t>* usedMask = reserve ? &mask : nullptr;
        QImage livery = before.copy();
        LandPiece(livery, piece, at, usedMask, MappingOf(diffuse));
        COMPARE_INDICES(livery, ModelLanding(before, piece, at, usedMask, diffuse));
        // Whatever the model says: nothing outside the piece, and no reserved
        // pixel, changed, and no pixel the piece changed became background.
        const QRect pieceRect(at, piece.size());
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const bool reserved = reserve && mask[size_t(before.height() - 1 - y) * 10 + size_t(x)] != 0;
                if (!pieceRect.contains(x, y) || reserved)
                    QCOMPARE(livery.pixelIndex(x, y), before.pixelIndex(x, y));
                if (livery.pixelIndex(x, y) != before.pixelIndex(x, y))
                    QVERIFY(livery.pixelIndex(x, y) != BackgroundIndex);
            }
    }

    // Results worked out by hand.
    void handChecked_data() {
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<int>("under");
        QTest::addColumn<int>("expected");
        // 13 * 128 / 255 + 23 * 127 / 255 rounds to 1B, entry 2: the grey between.
        QTest::newRow("half over the grey two steps up") << QRgb(0x80131313) << 3 << 2;
        QTest::newRow("transparent") << QRgb(0x00FF0000) << 5 << 5;
        QTest::newRow("opaque game colour") << QRgb(0xFFA32327) << 124 << 40;
        // The background colour in the body becomes the nearest paintable
        // colour: a logo never punches a hole of background into the car.
        QTest::newRow("opaque background colour")
            << QRgb(0xFF97AB7F) << 124 << int(ModelNearest(0x97, 0xAB, 0x7F));
        // (9A * 80 + 93 * 7F + 7F) / FF is 97, and so on: exactly 97AB7F over grey 93.
        QTest::newRow("half, blending to the background colour")
            << QRgb(0x809AC26B) << 17 << int(ModelNearest(0x97, 0xAB, 0x7F));
        QTest::newRow("half background over background") << QRgb(0x8097AB7F) << 0 << 0;
        // 98AB7F is nearest to the background, which paint never becomes.
        QTest::newRow("next to the background")
            << QRgb(0xFF98AB7F) << 124 << int(ModelNearest(0x98, 0xAB, 0x7F));
        QTest::newRow("a trace over white stays white") << QRgb(0x01FF0000) << 31 << 31;
    }
    void handChecked() {
        QFETCH(QRgb, color);
        QFETCH(int, under);
        QFETCH(int, expected);
        for (const ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion}) {
            QImage livery = Livery(3, 3);
            livery.fill(uint(under));
            LandPiece(livery, Piece(1, 1, {color}), QPoint(1, 1), nullptr, mapping);
            QCOMPARE(livery.pixelIndex(1, 1), expected);
            QCOMPARE(livery.pixelIndex(0, 0), under);
        }
    }

    void paintableNeverBackground() {
        // Colours all around the background: none lands as background.
        QVERIFY(PaintableMatch::Search(qRgb(0x97, 0xAB, 0x7F)) != 0);
        PaintableMatch match;
        for (int d = -6; d <= 6; ++d) {
            const QRgb c = qRgb(0x97 + d, 0xAB - d, 0x7F + d / 2);
            QCOMPARE(match.Nearest(c), ModelNearest(qRed(c), qGreen(c), qBlue(c)));
            QCOMPARE(match.Nearest(c), ModelNearest(qRed(c), qGreen(c), qBlue(c))); // remembered
        }
    }

    // A flat colour between two greys: the nearest colour gives one of them
    // everywhere, error diffusion a mix whose mean is the colour.
    void diffusionMixes() {
        QImage livery = Livery(20, 20);
        livery.fill(124u);
        const QImage flat = Piece(16, 16, {0xFF878787});
        QImage nearest = livery.copy(), diffused = livery.copy();
        LandPiece(nearest, flat, QPoint(2, 2), nullptr, ColorMapping::Nearest);
        LandPiece(diffused, flat, QPoint(2, 2), nullptr, ColorMapping::ErrorDiffusion);
        QSet<int> nearestIndices, diffusedIndices;
        double sum[3] = {0, 0, 0};
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x) {
                nearestIndices << nearest.pixelIndex(x, y);
                diffusedIndices << diffused.pixelIndex(x, y);
                const QRgb c = GameColor(diffused.pixelIndex(x, y));
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
            }
        QCOMPARE(nearestIndices, (QSet<int>{15})); // 838383 and 8B8B8B tie: the lower entry
        QVERIFY(diffusedIndices.size() >= 2);
        for (const double s : sum)
            QVERIFY2(std::abs(s / 256 - 0x87) < 1.5, qPrintable(QString::number(s / 256)));
    }

    // Random pieces, liveries and masks, at random places in and beyond the
    // picture; with every instruction set the processor has.
    void randomAgainstModel_data() {
        QTest::addColumn<ColorMatcher::Kernel>("kernel");
        QTest::newRow("portable") << ColorMatcher::Kernel::Portable;
        QTest::newRow("SSE2") << ColorMatcher::Kernel::Sse2;
        QTest::newRow("AVX2") << ColorMatcher::Kernel::Avx2;
    }
    void randomAgainstModel() {
        QFETCH(ColorMatcher::Kernel, kernel);
        const ColorMatcher::Kernel before = ColorMatcher::ActiveKernel();
        if (!ColorMatcher::SelectKernel(kernel)) QSKIP("not on this processor");
        const auto restore = qScopeGuard([before] { ColorMatcher::SelectKernel(before); });
        QRandomGenerator random(2024);
        for (int round = 0; round < 300; ++round) {
            const QImage before = RandomLivery(random, 23, 17);
            const QImage piece = RandomPiece(random, 1 + random.bounded(14), 1 + random.bounded(11));
            const std::vector<uint8_t> mask = RandomMask(random, 23, 17);
            const QPoint at(random.bounded(-12, 24), random.bounded(-9, 18));
            const bool diffuse = random.bounded(2) != 0, reserve = random.bounded(2) != 0;
            QImage livery = before.copy();
            LandPiece(livery, piece, at, reserve ? &mask : nullptr, MappingOf(diffuse));
            const QString diff =
                Differences(livery, ModelLanding(before, piece, at, reserve ? &mask : nullptr, diffuse));
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(diff)));
        }
    }

    // One landing kept through moves, edits of the livery under it, other
    // mappings and masks, landed in place or onto another picture: each time
    // the pixels of a landing made afresh.
    void keptLandingFollowsEveryChange() {
        QRandomGenerator random(77);
        QImage livery = RandomLivery(random, 30, 20);
        const std::vector<uint8_t> maskA = RandomMask(random, 30, 20);
        std::vector<uint8_t> maskB = maskA;
        const QImage piece = RandomPiece(random, 9, 7);
        PieceLanding kept(piece);
        QPoint at(5, 5);
        ColorMapping mapping = ColorMapping::ErrorDiffusion;
        const std::vector<uint8_t>* mask = &maskA;
        for (int step = 0; step < 400; ++step) {
            switch (random.bounded(6)) {
            case 0:
                at += QPoint(random.bounded(-2, 3), random.bounded(-2, 3));
                break;
            case 1: // an edit under the piece
                livery.setPixel(std::clamp(at.x() + random.bounded(9), 0, 29),
                                std::clamp(at.y() + random.bounded(7), 0, 19), uint(random.bounded(192)));
                break;
            case 2:
                mapping =
                    mapping == ColorMapping::Nearest ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest;
                break;
            case 3: // the same mask object, its bytes changed
                maskB[size_t(random.bounded(600))] ^= MaskWhite;
                mask = random.bounded(3) == 0 ? nullptr : random.bounded(2) ? &maskA : &maskB;
                break;
            default: // the same again: a repaint without a move
                break;
            }
            QImage expected = livery.copy();
            LandPiece(expected, piece, at, mask, mapping);
            QImage target = livery.copy();
            target.fill(7u);
            kept.LandOnto(livery, at, mask, mapping, target);
            const QRect area = QRect(at, piece.size()) & livery.rect();
            QCOMPARE(kept.LastArea(), area);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) {
                    const int want = area.contains(x, y) ? expected.pixelIndex(x, y) : 7;
                    if (target.pixelIndex(x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("step %1, (%2,%3): %4 not %5")
                                             .arg(step)
                                             .arg(x)
                                             .arg(y)
                                             .arg(target.pixelIndex(x, y))
                                             .arg(want)));
                }
            if (random.bounded(8) == 0) {
                // Dropped in place now and then; the livery carries it from then on.
                kept.Land(livery, at, mask, mapping);
                COMPARE_INDICES(livery, expected);
            }
        }
    }

    // The car's own mask: not one reserved pixel of a car is written.
    void carMaskKeepsReservedPixels() {
        QImage car = Livery(CarWidth, CarHeight);
        car.fill(45u);
        const std::vector<uint8_t>& mask = CarMasks::Program()[0];
        QRandomGenerator random(5);
        const QImage piece = RandomPiece(random, 200, 80);
        for (const ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion}) {
            QImage livery = car.copy();
            LandPiece(livery, piece, QPoint(-20, 10), &mask, mapping);
            int written = 0;
            for (int y = 0; y < CarHeight; ++y)
                for (int x = 0; x < CarWidth; ++x) {
                    const bool reserved = mask[size_t(CarHeight - 1 - y) * CarWidth + size_t(x)] != 0;
                    if (reserved) QCOMPARE(livery.pixelIndex(x, y), 45);
                    written += livery.pixelIndex(x, y) != 45;
                }
            QVERIFY(written > 1000);
        }
    }

    // Any piece format: premultiplied pixels are taken back to plain alpha.
    void premultipliedPiece() {
        const QImage plain = Soft();
        const QImage premultiplied = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion}) {
            QImage a = TwoBodies(), b = TwoBodies();
            LandPiece(a,
                      plain.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                          .convertToFormat(QImage::Format_ARGB32),
                      QPoint(3, 1), nullptr, mapping);
            LandPiece(b, premultiplied, QPoint(3, 1), nullptr, mapping);
            COMPARE_INDICES(b, a);
        }
    }

    void nothingToLand() {
        QImage livery = TwoBodies();
        const QImage before = livery.copy();
        LandPiece(livery, QImage(), QPoint(0, 0), nullptr, ColorMapping::Nearest);
        COMPARE_INDICES(livery, before);
        // A picture in colours is no livery: left alone.
        QImage colours(4, 4, QImage::Format_RGB32);
        colours.fill(0xFF102030);
        LandPiece(colours, Opaque(), QPoint(0, 0), nullptr, ColorMapping::Nearest);
        QCOMPARE(colours.pixel(1, 1), QRgb(0xFF102030));
        // A mask of another size reserves nothing.
        const std::vector<uint8_t> wrong(7, MaskWhite);
        livery = before.copy();
        LandPiece(livery, Opaque(), QPoint(2, 1), &wrong, ColorMapping::Nearest);
        COMPARE_INDICES(livery, ModelLanding(before, Opaque(), QPoint(2, 1), nullptr, false));
    }
};

QTEST_GUILESS_MAIN(TestPieceLanding)
#include "test_piece_landing.moc"
