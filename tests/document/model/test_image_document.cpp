// SPDX-License-Identifier: GPL-3.0-or-later

// The document's commands without any window, across the pictures it can
// hold: a car in each orientation, a free picture and a picture pasted as a
// new image (NONAME). Each command is checked against the plain way of doing
// it (the transform or piece routine, then the mask of the new orientation),
// and for its undo step, the modified flag and the orientation.

#include "document/model/image_document.h"
#include "edit/clipboard_image.h"
#include "edit/paste_ops.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using BmpFixture::Picture;
using DocumentFixture::Masked;

enum class Kind { Car, Free, Unnamed };

// A picture of `orientation` (a car whose only corner in another colour is
// the one the car test does not examine), or a free 120 x 90 picture.
QImage Start(Kind kind, int orientation) {
    if (kind == Kind::Free) {
        QImage p = Picture(120, 90, 0);
        for (int y = 10; y < 80; ++y)
            for (int x = 5; x < 110; ++x)
                p.scanLine(y)[x] = uint8_t(1 + (x + 2 * y) % 150);
        return p;
    }
    QImage p = Picture(MaskWidth[size_t(orientation)], MaskHeight[size_t(orientation)], 0);
    for (int y = 20; y < p.height() - 20; ++y)
        for (int x = 20; x < p.width() - 20; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (3 * x + y) % 150);
    const int r = p.width() - 1, b = p.height() - 1;
    const QPoint paintable[8] = {{r, b}, {0, b}, {0, 0}, {r, 0}, {r, 0}, {0, b}, {r, b}, {0, 0}};
    p.setPixel(paintable[orientation], 7);
    return p;
}

QImage Canonical(QImage p) {
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.scanLine(y)[x] = CanonicalIndex(p.scanLine(y)[x]);
    return p;
}

enum Command { Rotate, Flip, Mirror, Clear, Cut, PasteInto, DropPiece };
const char* const CommandNames[] = {"rotate", "flip", "mirror", "clear", "cut", "paste into", "drop piece"};

QImage PieceOf(int width, int height) {
    QImage piece = Picture(width, height, 90);
    piece.setPixel(1, 1, 0); // transparent
    return piece;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestImageDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // Opens `picture` from a file, or pastes it as a new image.
    void Load(ImageDocument& document, Kind kind, const QImage& picture) {
        if (kind == Kind::Unnamed) {
            const ClipboardPiece piece = PieceFromImage(picture);
            QVERIFY(piece.Ok());
            document.LoadFromClipboard(piece);
            return;
        }
        const QString path = dir->filePath(QStringLiteral("pic.bmp"));
        DocumentFixture::WritePicture(path, picture);
        QCOMPARE(document.Open(path), 0);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void command_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("command");
        for (int c = Rotate; c <= DropPiece; ++c) {
            for (int o = 0; o < OrientationCount; ++o)
                QTest::addRow("car %d, %s", o, CommandNames[c]) << Kind::Car << o << c;
            QTest::addRow("free, %s", CommandNames[c]) << Kind::Free << 0 << c;
            QTest::addRow("NONAME, %s", CommandNames[c]) << Kind::Unnamed << 0 << c;
        }
    }
    void command() {
        QFETCH(Kind, kind);
        QFETCH(int, orientation);
        QFETCH(int, command);
        const QImage start = Start(kind, orientation);
        ImageDocument document;
        document.SetColors(5, 70, 0);
        Load(document, kind, start);
        const bool car = kind != Kind::Free;
        QCOMPARE(document.MaskOn(), car);
        QCOMPARE(int(document.Orientation()), orientation);
        QCOMPARE(document.IsUnnamed(), kind == Kind::Unnamed);
        QCOMPARE(document.Modified(), kind == Kind::Unnamed); // pasting is an edit, opening is not
        const QImage before = document.Picture().copy();
        QSignalSpy pixels(&document, &ImageDocument::pixelsChanged);
        QSignalSpy sizes(&document, &ImageDocument::sizeChanged);

        const PixelRect rect{10, 12, 40, 30};
        const QImage piece = PieceOf(9, 7);
        QImage expected = before.copy();
        int after = orientation;
        switch (command) {
        case Rotate:
            document.ApplyTransform(Transform::Rotate);
            expected = RotateImage(before);
            after = OrientationAfter(Transform::Rotate, orientation);
            break;
        case Flip:
            document.ApplyTransform(Transform::Flip);
            FlipImage(expected);
            after = OrientationAfter(Transform::Flip, orientation);
            break;
        case Mirror:
            document.ApplyTransform(Transform::Mirror);
            MirrorImage(expected);
            after = OrientationAfter(Transform::Mirror, orientation);
            break;
        case Clear:
            document.Clear(5);
            if (car) expected.fill(5u);
            break;
        case Cut:
            document.Select(rect);
            QVERIFY(document.Cut());
            COMPARE_PICTURES(document.SelectionPiece(), CopyPiece(before, rect));
            EraseSelection(expected, rect);
            break;
        case PasteInto:
            document.Select(rect);
            document.PasteIntoSelection(piece);
            PasteIntoRect(expected, piece, rect, 0);
            break;
        case DropPiece:
            document.SetSelectionPiece(piece);
            document.DropPastedPiece({30, 25});
            DropPieceAt(expected, piece, {30, 25}, 0);
            break;
        }
        const bool changed = command != Clear || car;
        if (changed) expected = car ? Masked(expected, after) : Canonical(expected);
        // Only a car is cleared; a free picture stays as it was opened.
        if (!changed) expected = before;
        COMPARE_PICTURES(document.Picture(), expected);
        if (changed) COMPARE_PICTURES(document.Store().Image, expected);
        QCOMPARE(int(document.Orientation()), after);
        QCOMPARE(document.UndoCount(), int16_t(changed ? 1 : -1));
        QCOMPARE(document.Modified(), changed || kind == Kind::Unnamed);
        QCOMPARE(pixels.isEmpty(), !changed);
        QCOMPARE(sizes.size(), command == Rotate ? 1 : 0);

        // Undo brings the picture, its size and its orientation back, unmasked.
        if (changed) {
            QVERIFY(document.Undo());
            COMPARE_PICTURES(document.Picture(), before);
            QCOMPARE(int(document.Orientation()), orientation);
            QCOMPARE(document.UndoCount(), int16_t(-1));
            QVERIFY(document.Modified());
        }
        QVERIFY(!document.Undo());
    }

    // The undo history keeps the newest eleven steps.
    void elevenUndoSteps() {
        ImageDocument document;
        Load(document, Kind::Car, Start(Kind::Car, 0));
        QSignalSpy available(&document, &ImageDocument::undoAvailableChanged);
        for (int i = 0; i < 14; ++i) {
            document.Select({30 + i, 40, 33 + i, 43});
            document.PasteIntoSelection(PieceOf(2, 2));
        }
        QCOMPARE(document.UndoCount(), int16_t(11));
        QCOMPARE(available.size(), 1);
        int undone = 0;
        while (document.Undo())
            ++undone;
        QCOMPARE(undone, 11);
        QCOMPARE(available.size(), 2);
        QCOMPARE(available.last().first().toBool(), false);
    }

    // What painting shows: the protected areas of a named home car come from
    // the store whatever a rubber band drew; a NONAME picture shows its own.
    void composeProtectsTheAreasOfNamedCars_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("restored");
        QTest::newRow("named car") << Kind::Car << true;
        QTest::newRow("NONAME car") << Kind::Unnamed << false;
    }
    void composeProtectsTheAreasOfNamedCars() {
        QFETCH(Kind, kind);
        QFETCH(bool, restored);
        ImageDocument document;
        Load(document, kind, Start(Kind::Car, 0));
        document.DrawOnShownPicture([](QImage& shown) { shown.fill(77u); });
        const QImage& composed = document.Compose(false);
        QCOMPARE(composed.pixelIndex(140, 25), restored ? document.Store().Image.pixelIndex(140, 25) : 77);
        QCOMPARE(composed.pixelIndex(0, 5), restored ? document.Store().Image.pixelIndex(0, 5) : 77);
        QCOMPARE(composed.pixelIndex(100, 100), 77);
        // The store never saw the band.
        QCOMPARE(document.Store().Image.pixelIndex(100, 100), Start(Kind::Car, 0).pixelIndex(100, 100));
    }

    void writeStampsTheReferenceColumnAndClearsModified() {
        ImageDocument document;
        Load(document, Kind::Car, Start(Kind::Car, 0));
        document.TakeSnapshot();
        QSignalSpy modified(&document, &ImageDocument::modifiedChanged);
        QCOMPARE(document.Write(), 0);
        QVERIFY(!document.Modified());
        QCOMPARE(modified.size(), 1);
        for (size_t i = 0; i < ReferenceColumn.size(); ++i)
            QCOMPARE(document.Picture().pixelIndex(0, ReferenceColumnTop + int(i)), int(ReferenceColumn[i]));
        // A write that fails leaves the document changed.
        document.SetFileName(dir->filePath(QStringLiteral("missing/pic.bmp")));
        document.TakeSnapshot();
        QVERIFY(document.Write() != 0);
        QVERIFY(document.Modified());
    }
};

QTEST_MAIN(TestImageDocument)
#include "test_image_document.moc"
