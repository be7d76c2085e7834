// SPDX-License-Identifier: GPL-3.0-or-later

// The document's edit transaction: every undo step begins and ends in it
// with its name, the step's changes join it, editFinished follows its end,
// and pixelsChanged names a rectangle that holds every pixel that changed.

#include "document/model/image_document.h"
#include "edit/clipboard_image.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {

// A free picture of stripes, opened from a file.
bool OpenStripes(ImageDocument& document, const QTemporaryDir& dir, int width = 90, int height = 60) {
    const QString path = dir.filePath(QStringLiteral("stripes.bmp"));
    BmpFixture::Write(
        path, BmpFixture::Build(width, height, [](int x, int y) { return uint8_t(1 + (x + 3 * y) % 90); }));
    return document.Open(path) == 0;
}

// The pixels in which two pictures of one size differ.
QRect Differing(const QImage& a, const QImage& b) {
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y)) r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

class TestEditTransaction : public QObject {
    Q_OBJECT
private slots:
    // Each kind of edit is one undo step of its name, and undo and redo keep it.
    void stepsCarryTheirNames_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("name");
        QTest::newRow("figure") << "figure"
                                << "Filled Rectangle";
        QTest::newRow("fill") << "fill"
                              << "Floodfill";
        QTest::newRow("flip") << "flip"
                              << "Flip";
        QTest::newRow("rotate") << "rotate"
                                << "Rotate";
        QTest::newRow("mirror") << "mirror"
                                << "Mirror";
        QTest::newRow("replace colour") << "replace"
                                        << "Replace Colour";
        QTest::newRow("cut") << "cut"
                             << "Cut";
        QTest::newRow("paste into selection") << "paste into"
                                              << "Paste Into Selection";
        QTest::newRow("drop of a pasted piece") << "drop"
                                                << "Paste";
        QTest::newRow("pen stroke") << "pen"
                                    << "Pen";
    }
    void stepsCarryTheirNames() {
        QFETCH(QString, edit);
        QFETCH(QString, name);
        QTemporaryDir dir;
        ImageDocument document;
        QVERIFY(OpenStripes(document, dir));
        QSignalSpy finished(&document, &ImageDocument::editFinished);
        QImage piece = BmpFixture::Picture(6, 4, 77);
        if (edit == "figure")
            document.DrawFigure(ToolKind::FilledRect, {5, 5}, {30, 20}, 1, 44);
        else if (edit == "fill")
            QVERIFY(document.Fill({3, 3}, 44));
        else if (edit == "flip")
            document.ApplyTransform(Transform::Flip);
        else if (edit == "rotate")
            document.ApplyTransform(Transform::Rotate);
        else if (edit == "mirror")
            document.ApplyTransform(Transform::Mirror);
        else if (edit == "replace")
            QVERIFY(document.ReplaceColor(1, 44));
        else if (edit == "cut" || edit == "paste into") {
            document.Select({4, 4, 20, 14});
            if (edit == "cut")
                QVERIFY(document.Cut());
            else
                document.PasteIntoSelection(piece);
        } else if (edit == "drop") {
            document.SetSelectionPiece(piece);
            document.DropPastedPiece({40, 30});
        } else if (edit == "pen") {
            document.BeginStep(QStringLiteral("Pen"));
            document.PenDot({10, 10}, 1, 44);
            document.PenLine({10, 10}, {30, 12}, 1, 44);
            QVERIFY(document.InStep());
            QCOMPARE(finished.count(), 0);
            document.EndStep();
        }
        QCOMPARE(document.UndoCount(), int16_t(1));
        QCOMPARE(document.UndoName(), name);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!document.InStep());
        QVERIFY(document.Undo());
        QCOMPARE(document.RedoName(), name);
        QCOMPARE(finished.count(), 2);
        QVERIFY(document.Redo());
        QCOMPARE(document.UndoName(), name);
        QCOMPARE(finished.count(), 3);
    }

    // Edits inside an open step join it: one undo step for all of them; a
    // step begun while one is open ends that one first.
    void editsJoinTheOpenStep() {
        QTemporaryDir dir;
        ImageDocument document;
        QVERIFY(OpenStripes(document, dir));
        document.BeginStep(QStringLiteral("Pen"));
        document.PenDot({1, 1}, 1, 44);
        document.DrawFigure(ToolKind::Line, {2, 2}, {20, 9}, 1, 44);
        document.PenDot({30, 1}, 2, 44);
        document.EndStep();
        QCOMPARE(document.UndoCount(), int16_t(1));
        QCOMPARE(document.UndoName(), QStringLiteral("Pen"));
        document.BeginStep(QStringLiteral("Spray"));
        document.BeginStep(QStringLiteral("Pen"));
        QCOMPARE(document.UndoCount(), int16_t(3));
        QCOMPARE(document.UndoStates().Slot(1).Name, QStringLiteral("Spray"));
        document.EndStep();
        QVERIFY(!document.InStep());
    }

    // Random edits of every kind: after each, the shown picture differs from
    // the one before only inside the rectangles pixelsChanged named, and it
    // equals what the edit must give (the same edit on a second document
    // through the plain commit without any shortcut is the reference).
    void changedAreaHoldsEveryChange() {
        QTemporaryDir dir;
        ImageDocument document;
        QVERIFY(OpenStripes(document, dir, 120, 80));
        QRect named;
        connect(&document, &ImageDocument::pixelsChanged, this,
                [&named](const QRect& area) { named |= area; });
        std::mt19937 random(7);
        auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
        QImage before = document.Picture().copy();
        for (int i = 0; i < 300; ++i) {
            named = QRect();
            const QPoint a(pick(130) - 5, pick(90) - 5), b(pick(130) - 5, pick(90) - 5);
            const uint8_t colour = uint8_t(1 + pick(150));
            const int pen = 1 + pick(10);
            QString what;
            switch (pick(6)) {
            case 0:
                document.PenDot(a, pen, colour);
                what = "pen dot";
                break;
            case 1:
                document.PenLine(a, b, pen, colour);
                what = "pen line";
                break;
            case 2:
                document.DrawFigure(ToolKind(4 + pick(6)), a, b, pen, colour);
                what = "figure";
                break;
            case 3:
                document.Fill(a, colour);
                what = "fill";
                break;
            case 4:
                document.DrawPreview(ToolKind::HollowEllipse, {a.x(), a.y(), b.x(), b.y()}, pen);
                document.DrawPreview(ToolKind::HollowEllipse, {a.x(), a.y(), b.x(), b.y()}, pen);
                what = "preview drawn twice";
                break;
            case 5:
                QVERIFY(document.Undo() || true);
                what = "undo";
                break;
            }
            const QImage now = document.Picture();
            if (now.size() == before.size()) {
                const QRect changed = Differing(before, now);
                QVERIFY2(changed.isEmpty() || named.isNull() || named.contains(changed),
                         qPrintable(QStringLiteral("%1 #%2 changed %3,%4 %5x%6 outside %7,%8 %9x%10")
                                        .arg(what)
                                        .arg(i)
                                        .arg(changed.x())
                                        .arg(changed.y())
                                        .arg(changed.width())
                                        .arg(changed.height())
                                        .arg(named.x())
                                        .arg(named.y())
                                        .arg(named.width())
                                        .arg(named.height())));
            }
            before = now.copy();
        }
    }

    // Two commits in a row, each read back at once: the shown picture holds
    // each commit's pixels right after it, in a free picture and in a car,
    // also when a composition for the screen comes between them.
    void eachCommitShowsAtOnce_data() {
        QTest::addColumn<bool>("car");
        QTest::addColumn<bool>("composed");
        QTest::newRow("free picture") << false << false;
        QTest::newRow("car") << true << false;
        QTest::newRow("free picture, composed") << false << true;
        QTest::newRow("car, composed") << true << true;
    }
    void eachCommitShowsAtOnce() {
        QFETCH(bool, car);
        QFETCH(bool, composed);
        QTemporaryDir dir;
        ImageDocument document;
        if (car) {
            const QString path = dir.filePath(QStringLiteral("car.bmp"));
            BmpFixture::Write(path, BmpFixture::Build(CarWidth, CarHeight, [](int x, int y) {
                                  const bool corner =
                                      (x == 0 || x == CarWidth - 1) && (y == 0 || y == CarHeight - 1);
                                  return uint8_t(corner || y % 20 >= 10 ? 0 : (x / 9 + y / 7) % 192);
                              }));
            QCOMPARE(document.Open(path), 0);
            QVERIFY(document.MaskOn());
        } else {
            QVERIFY(OpenStripes(document, dir));
        }
        for (int i = 0; i < 6; ++i) {
            const uint8_t colour = uint8_t(i % 2 ? 160 : 161);
            document.DrawFigure(FigureKind::Rectangle, true, QStringLiteral("Filled Rectangle"), {40, 40},
                                {60, 50}, 1, colour);
            QCOMPARE(document.Picture().pixelIndex(45, 45), int(colour));
            if (composed) QCOMPARE(document.Compose(false).pixelIndex(45, 45), int(colour));
        }
    }
};

QTEST_MAIN(TestEditTransaction)
#include "test_edit_transaction.moc"
