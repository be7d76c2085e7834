// SPDX-License-Identifier: GPL-3.0-or-later

// A floating true-colour logo on a car: the preview shows exactly what its
// drop leaves, and the drop is one change through the commit sequence, with
// the car mask forced after it.

#include "document/model/blended_piece_preview.h"
#include "document/model/display_render.h"
#include "document/model/image_document.h"
#include "edit/piece_landing.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "support/car_files.h"
#include "support/document_fixture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

using DocumentFixture::Masked;

// A sponsor logo as painters export them: a red badge with soft,
// antialiased edges and a white ring, on a transparent background whose
// colour is green (which must never show).
QImage Logo(int width, int height) {
    return CarFiles::SoftLogo(width, height, 200);
}

const std::vector<uint8_t>* CarMask() {
    return &CarMasks::Program()[0];
}

// What the composition adds nothing to: the shown picture, with the
// protected areas from the store, as the document composes it.
ComposeInput InputOf(const ImageDocument& document) {
    ComposeInput input;
    input.Display = &document.Picture();
    input.ProtectedSource = &document.Store().Image;
    return input;
}

} // namespace

Q_DECLARE_METATYPE(ColorMapping)

class TestBlendedPiecePreview : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // A car opened from its file, as the painter brings it (reserved pixels
    // not yet forced).
    void OpenCar(ImageDocument& document) {
        const QString path = dir->filePath(QStringLiteral("car.bmp"));
        DocumentFixture::WritePicture(path, CarFiles::Fresh(0));
        QCOMPARE(document.Open(path), 0);
        QVERIFY(document.MaskOn());
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void dropIsOneChange_data() {
        QTest::addColumn<ColorMapping>("mapping");
        QTest::addColumn<bool>("withMask");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("nearest, the car's mask") << ColorMapping::Nearest << true << QPoint(20, 30);
        QTest::newRow("diffused, the car's mask") << ColorMapping::ErrorDiffusion << true << QPoint(20, 30);
        // The landing then writes reserved pixels; the commit forces them back.
        QTest::newRow("nearest, no mask given") << ColorMapping::Nearest << false << QPoint(-15, 2);
        QTest::newRow("diffused, no mask given") << ColorMapping::ErrorDiffusion << false << QPoint(-15, 2);
        QTest::newRow("diffused, over the bottom-right corner")
            << ColorMapping::ErrorDiffusion << true << QPoint(150, 120);
    }
    void dropIsOneChange() {
        QFETCH(ColorMapping, mapping);
        QFETCH(bool, withMask);
        QFETCH(QPoint, at);
        ImageDocument document;
        OpenCar(document);
        const QImage before = document.Picture().copy();
        const QImage logo = Logo(120, 48);
        const std::vector<uint8_t>* mask = withMask ? CarMask() : nullptr;

        document.TakeSnapshot();
        document.Commit(BlendedDropStep(logo, at, mask, mapping));

        QImage landed = before.copy();
        LandPiece(landed, logo, at, mask, mapping);
        const QImage expected = Masked(landed);
        COMPARE_PICTURES(document.Picture(), expected);
        COMPARE_PICTURES(document.Store().Image, expected);
        // Outside the logo's rectangle only the mask's work.
        const QRect rect(at, logo.size());
        const QImage maskedBefore = Masked(before);
        for (int y = 0; y < CarHeight; ++y)
            for (int x = 0; x < CarWidth; ++x)
                if (!rect.contains(x, y))
                    QCOMPARE(document.Picture().pixelIndex(x, y), maskedBefore.pixelIndex(x, y));
        QVERIFY(DocumentFixture::Differences(document.Picture(), maskedBefore).size() > 0);

        QCOMPARE(int(document.UndoCount()), 1);
        QVERIFY(document.Undo());
        COMPARE_PICTURES(document.Picture(), before);
        QVERIFY(!document.UndoAvailable());
    }

    // Moves all over the car and beyond its edges: the composition shows, in
    // the logo's rectangle, what a drop there leaves, and the shown picture
    // elsewhere; the drop after the last move leaves exactly that.
    void previewShowsTheDrop_data() {
        QTest::addColumn<ColorMapping>("mapping");
        QTest::newRow("nearest") << ColorMapping::Nearest;
        QTest::newRow("diffused") << ColorMapping::ErrorDiffusion;
    }
    void previewShowsTheDrop() {
        QFETCH(ColorMapping, mapping);
        ImageDocument document;
        OpenCar(document);
        document.Commit({}); // the car as it is after its first edit: masked
        const QImage logo = Logo(90, 40);
        BlendedPiecePreview preview;
        preview.SetPiece(logo);
        preview.SetMapping(mapping);
        QImage work;
        QRandomGenerator random(31);
        QPoint at(40, 40);
        for (int move = 0; move < 60; ++move) {
            at = move % 10 == 9 ? QPoint(random.bounded(-100, 260), random.bounded(-50, 170))
                                : at + QPoint(random.bounded(-3, 4), random.bounded(-3, 4));
            preview.Compose(work, InputOf(document), document.Store().Image, at, CarMask());
            QImage expected = document.Picture().copy();
            LandPiece(expected, logo, at, CarMask(), mapping);
            const QString diff = DocumentFixture::Differences(work, expected);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("move %1: %2").arg(move).arg(diff)));
            if (move % 20 == 19) {
                document.TakeSnapshot();
                document.Commit(preview.DropStep(at, CarMask()));
                COMPARE_PICTURES(document.Picture(), Masked(expected));
                QVERIFY(document.Undo());
            }
        }
    }

    // The shown picture may carry a rubber band (the piece's frame): the
    // logo blends over the picture it will land on, not over the band, and
    // the band stays where the logo leaves the picture alone.
    void blendsOverTheLiveryNotTheBand() {
        ImageDocument document;
        OpenCar(document);
        document.Commit({});
        const QImage livery = document.Store().Image;
        const QPoint at(60, 50);
        const QImage logo = Logo(80, 36);
        const PixelRect frame{at.x(), at.y(), at.x() + 80, at.y() + 36};
        document.DrawPreview(ToolKind::Selection, frame, 1);
        QVERIFY(DocumentFixture::Differences(document.Picture(), livery).size() > 0);

        BlendedPiecePreview preview;
        preview.SetPiece(logo);
        QImage work;
        preview.Compose(work, InputOf(document), livery, at, CarMask());
        QImage expected = document.Picture().copy();
        QImage landed = livery.copy();
        LandPiece(landed, logo, at, CarMask(), ColorMapping::Nearest);
        for (int y = at.y(); y < at.y() + 36; ++y)
            for (int x = at.x(); x < at.x() + 80; ++x)
                expected.setPixel(x, y, uint(landed.pixelIndex(x, y)));
        COMPARE_PICTURES(work, expected);

        // Without a livery of its own the shown picture is the livery.
        preview.Compose(work, InputOf(document), QImage(), at, CarMask());
        QImage overBand = document.Picture().copy();
        LandPiece(overBand, logo, at, CarMask(), ColorMapping::Nearest);
        COMPARE_PICTURES(work, overBand);
    }

    // An edit under the floating logo shows in the next composition at the
    // same place.
    void previewFollowsAnEditUnderIt() {
        ImageDocument document;
        OpenCar(document);
        document.Commit({});
        const QImage logo = Logo(60, 30);
        const QPoint at(100, 60);
        BlendedPiecePreview preview;
        preview.SetPiece(logo);
        preview.SetMapping(ColorMapping::ErrorDiffusion);
        QImage work;
        preview.Compose(work, InputOf(document), document.Store().Image, at, CarMask());
        document.Commit([&](QImage& picture) {
            for (int y = at.y(); y < at.y() + 30; ++y)
                for (int x = at.x(); x < at.x() + 60; ++x)
                    picture.setPixel(x, y, 140);
        });
        preview.Compose(work, InputOf(document), document.Store().Image, at, CarMask());
        QImage expected = document.Picture().copy();
        LandPiece(expected, logo, at, CarMask(), ColorMapping::ErrorDiffusion);
        COMPARE_PICTURES(work, expected);
    }
};

QTEST_MAIN(TestBlendedPiecePreview)
#include "test_blended_piece_preview.moc"
