// SPDX-License-Identifier: GPL-3.0-or-later

// The car-file checker's counts: the vector kernels count exactly what the
// plain loop counts, and both what the mask makes of the picture; the
// checker reports them for every car the rule finds.

#include "image/car_file_check.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/car_recognition.h"
#include "image/color_match.h"
#include "image/image_store.h"
#include "support/car_files.h"
#include "support/document_fixture.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The defaulted comparison takes in all three fields, so a wrong orientation fails just as a wrong
// count does. Both functions below fill the fields by position, so their order matters.
struct Counts {
    int Orientation;
    int Reserved;
    int Reference;
    bool operator==(const Counts&) const = default;
};

// A new store for each call keeps one kernel's result from reaching the next.
Counts Inspect(const QByteArray& bytes) {
    ImageStore store;
    const CarFileFindings f = InspectCarFile(bytes, store);
    return {f.Orientation, f.ReservedDifferences, f.ReferenceDifferences};
}

Counts Fit(const QImage& picture, int orientation) {
    const std::optional<CarMaskFit> fit = FitCarMask(picture, orientation);
    if (!fit) return {-1, 0, 0};
    return {orientation, fit->Reserved, fit->Reference};
}

// The pixels the mask (and in orientation 0 the reference column) would
// change, counted apart.
Counts Expected(const QImage& picture, int orientation) {
    const QImage masked = DocumentFixture::Masked(picture, orientation);
    Counts c{orientation, 0, 0};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (masked.pixelIndex(x, y) != picture.pixelIndex(x, y)) {
                // Only rows 1 to 31 of column 0 in orientation 0 count as reference. A change at
                // (0, 0) or (0, 32) goes to Reserved, as does all of column 0 in the other
                // orientations.
                const bool column = orientation == 0 && x == 0 && y >= 1 && y <= 31;
                ++(column ? c.Reference : c.Reserved);
            }
    return c;
}

} // namespace

class TestCarFileCheck : public QObject {
    Q_OBJECT

    ColorMatcher::Kernel best = ColorMatcher::ActiveKernel();

private slots:
    // Runs after each test function, even when a failed check has returned early, so a kernel
    // picked in the loop does not stay selected for the tests that follow.
    void cleanup() { ColorMatcher::SelectKernel(best); }

    void kernelsCountTheSame() {
        QRandomGenerator rng(1207);
        for (int round = 0; round < 60; ++round) {
            const int orientation = int(rng.bounded(OrientationCount));
            QImage picture = CarFiles::Clean(orientation);
            const int w = picture.width(), h = picture.height();
            // Up to a whole picture of changes, the corners left as they are.
            const int changes = round == 0 ? 0 : int(rng.bounded(1 << int(rng.bounded(16))));
            for (int i = 0; i < changes; ++i) {
                const int x = 1 + int(rng.bounded(w - 2)), y = int(rng.bounded(h));
                picture.setPixel(x, y, uint8_t(rng.bounded(192)));
            }
            if (round % 7 == 3) // the reference column too
                for (int y = 1; y <= 31; ++y)
                    picture.setPixel(0, y, uint8_t(rng.bounded(192)));
            const QByteArray bytes = CarFiles::Layout{}.Bytes(picture);
            const Counts expected = Expected(picture, orientation);
            // A picture this far from its mask is no car for the rule; the
            // checker then counts nothing.
            const bool car = expected.Reserved + expected.Reference <= CarMaskTolerance(orientation);
            for (ColorMatcher::Kernel kernel :
                 {ColorMatcher::Kernel::Portable, ColorMatcher::Kernel::Sse2, ColorMatcher::Kernel::Avx2}) {
                if (!ColorMatcher::SelectKernel(kernel)) continue;
                const Counts counts = Fit(picture, orientation);
                if (car) QCOMPARE(Inspect(bytes), counts);
                QVERIFY2(counts == expected,
                         qPrintable(QStringLiteral("round %1, kernel %2: %3/%4/%5 not %6/%7/%8")
                                        .arg(round)
                                        .arg(int(kernel))
                                        .arg(counts.Orientation)
                                        .arg(counts.Reserved)
                                        .arg(counts.Reference)
                                        .arg(expected.Orientation)
                                        .arg(expected.Reserved)
                                        .arg(expected.Reference)));
            }
        }
    }

    // What the fix makes of a car is what the mask makes of it, in every
    // orientation, and a second fix changes nothing.
    void fixIsTheMaskAndStable_data() {
        QTest::addColumn<int>("orientation");
        for (int k = 0; k < OrientationCount; ++k)
            QTest::addRow("orientation %d", k) << k;
    }
    void fixIsTheMaskAndStable() {
        QFETCH(int, orientation);
        const QImage fresh = CarFiles::Fresh(orientation);
        ImageStore store;
        const CarFileFindings f = InspectCarFile(CarFiles::Layout{}.Bytes(fresh), store);
        QCOMPARE(f.Orientation, orientation);
        // Works on the picture that InspectCarFile put in the store, so the inspection has to come
        // first.
        FixCarPicture(store, orientation);
        COMPARE_PICTURES(store.Image, DocumentFixture::Masked(fresh, orientation));
        const QByteArray once = store.EncodeFile();

        // The fixed file is read into a second store, so the second fix starts from the saved
        // bytes alone.
        ImageStore again;
        const CarFileFindings g = InspectCarFile(once, again);
        QVERIFY(g.AsProgramSaves());
        QCOMPARE(g.Orientation, orientation);
        FixCarPicture(again, orientation);
        QCOMPARE(again.EncodeFile(), once);
    }
};

QTEST_MAIN(TestCarFileCheck)
#include "test_car_file_check.moc"
