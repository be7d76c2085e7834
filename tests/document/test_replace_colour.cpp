// SPDX-License-Identifier: GPL-3.0-or-later

// Image > Replace Colour: the foreground colour by the background colour, in
// the selection or the whole picture, one undo step, the mask forced after it.

#include "document/document_window.h"
#include "document/model/image_document.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using BmpFixture::Picture;
using DocumentFixture::Masked;

// A free-size picture: stripes of 5 and 9 on colour 30, the background at
// the left edge and one pixel stored as 200 (the background's colour too).
QImage Stripes() {
    QImage p = Picture(40, 30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x % 4 == 1) p.scanLine(y)[x] = 5;
            if (y % 5 == 2) p.scanLine(y)[x] = 9;
            if (x == 0) p.scanLine(y)[x] = 0;
        }
    p.scanLine(10)[20] = 200;
    return p;
}

// A home-orientation car: background everywhere but a patch of 10 (the
// colour the mask forces on its white pixels) and 44.
QImage HomeCar() {
    QImage p = Picture(CarWidth, CarHeight, 0);
    for (int y = 40; y < 120; ++y)
        for (int x = 30; x < 230; ++x)
            p.scanLine(y)[x] = uint8_t((x + y) % 3 == 0 ? MaskWhiteIndex : 44);
    return p;
}

// `picture` with every pixel of canonical colour `from` inside `area` set to `to`.
QImage Replaced(const QImage& picture, uint8_t from, uint8_t to, const QRect& area) {
    QImage out = picture.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            uint8_t& p = out.scanLine(y)[x];
            p = CanonicalIndex(p);
            if (area.contains(x, y) && p == CanonicalIndex(from)) p = CanonicalIndex(to);
        }
    return out;
}

QImage CanonicalCopy(const QImage& picture) {
    return Replaced(picture, 0, 0, QRect());
}

} // namespace

class TestReplaceColour : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // A document opened from a file of `picture`.
    void OpenInto(ImageDocument& document, const QImage& picture) {
        const QString path = dir->filePath(QStringLiteral("pic.bmp"));
        DocumentFixture::WritePicture(path, picture);
        QCOMPARE(document.Open(path), 0);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void insideAndOutsideTheSelection_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QRect>("selection"); // when selected
        QTest::addColumn<QRect>("area");      // what is replaced
        const QRect whole(0, 0, 40, 30);
        QTest::newRow("no selection") << 5 << 77 << false << QRect() << whole;
        QTest::newRow("inside the selection") << 5 << 77 << true << QRect(6, 3, 11, 9) << QRect(6, 3, 11, 9);
        QTest::newRow("selection reaching beyond")
            << 9 << 31 << true << QRect(30, 20, 40, 40) << QRect(30, 20, 10, 10);
        QTest::newRow("selection of no pixels: the whole picture")
            << 5 << 77 << true << QRect(8, 8, 0, 5) << whole;
        // 0 and 192..255 are one colour: the pixel stored as 200 goes as well.
        QTest::newRow("background named 250") << 250 << 60 << false << QRect() << whole;
        QTest::newRow("background in a selection")
            << 0 << 61 << true << QRect(0, 5, 25, 10) << QRect(0, 5, 25, 10);
        QTest::newRow("to a background entry") << 9 << 230 << false << QRect() << whole;
    }
    void insideAndOutsideTheSelection() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, select);
        QFETCH(QRect, selection);
        QFETCH(QRect, area);
        ImageDocument document;
        OpenInto(document, Stripes());
        QVERIFY(!document.MaskOn());
        if (select) document.Select(PixelRect::FromQRect(selection));
        const QImage before = document.Picture().copy();
        QSignalSpy pixels(&document, &ImageDocument::pixelsChanged);
        QVERIFY(document.ReplaceColor(uint8_t(from), uint8_t(to)));
        COMPARE_PICTURES(document.Picture(), Replaced(before, uint8_t(from), uint8_t(to), area));
        QVERIFY(document.Modified());
        QCOMPARE(int(document.UndoCount()), 1);
        QVERIFY(pixels.count() >= 1);
        // The selection stays.
        QCOMPARE(document.HasSelection(), select);
        // One undo step brings the picture back.
        QVERIFY(document.Undo());
        COMPARE_PICTURES(document.Picture(), before);
        QVERIFY(!document.UndoAvailable());
    }

    // Nothing to replace there, or the same colour: no change, no undo step.
    void nothingToReplace_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QRect>("selection"); // empty: none
        QTest::newRow("colour not in the picture") << 123 << 5 << QRect();
        QTest::newRow("colour not in the selection") << 9 << 5 << QRect(3, 3, 10, 2);
        QTest::newRow("selection beside the picture") << 5 << 9 << QRect(50, 40, 10, 10);
        QTest::newRow("same colour") << 5 << 5 << QRect();
        QTest::newRow("background entries, one colour") << 0 << 240 << QRect();
    }
    void nothingToReplace() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QRect, selection);
        ImageDocument document;
        OpenInto(document, Stripes());
        if (!selection.isEmpty()) document.Select(PixelRect::FromQRect(selection));
        const QImage before = document.Picture().copy();
        QVERIFY(!document.ReplaceColor(uint8_t(from), uint8_t(to)));
        COMPARE_PICTURES(document.Picture(), before);
        QVERIFY(!document.Modified());
        QVERIFY(!document.UndoAvailable());
    }

    // A car: the reserved pixels keep their forced colours whatever is
    // replaced, and the first edit forces the whole mask.
    void maskForcedAfterwards_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("background to 33") << 0 << 33;
        QTest::newRow("the mask's own colour") << int(MaskWhiteIndex) << 3;
    }
    void maskForcedAfterwards() {
        QFETCH(int, from);
        QFETCH(int, to);
        ImageDocument document;
        OpenInto(document, HomeCar());
        QVERIFY(document.MaskOn());
        QVERIFY(document.ReplaceColor(uint8_t(from), uint8_t(to)));
        COMPARE_PICTURES(document.Picture(),
                         Masked(Replaced(HomeCar(), uint8_t(from), uint8_t(to), HomeCar().rect()), 0));
        QVERIFY(document.Undo());
        COMPARE_PICTURES(document.Picture(), CanonicalCopy(HomeCar()));
    }

    // The window's item replaces its foreground colour by its background colour.
    void windowCommand() {
        ScriptedDialogs::Install();
        FakeHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.State().ForeIndex = 5;
        host.State().BackIndex = 88;
        DocumentWindow* form = DocumentFixture::OpenPicture(host, dir->filePath("w.bmp"), Stripes());
        form->Document().Select(PixelRect{10, 0, 20, 30});
        const QImage before = form->Document().Picture().copy();
        host.Trigger(CommandId::ReplaceColour);
        COMPARE_PICTURES(form->Document().Picture(), Replaced(before, 5, 88, QRect(10, 0, 10, 30)));
        QVERIFY(host.Action(CommandId::Undo)->isEnabled());
        QCOMPARE(form->Document().UndoName(), QStringLiteral("Replace Colour"));
        QVERIFY(host.UndoButton()->isEnabled());
        host.Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Picture(), before);
        // Without a selection: all of it.
        form->WithdrawSelection();
        host.Trigger(CommandId::ReplaceColour);
        COMPARE_PICTURES(form->Document().Picture(), Replaced(before, 5, 88, before.rect()));
        QCOMPARE(int(form->Document().UndoCount()), 1);
    }
};

QTEST_MAIN(TestReplaceColour)
#include "test_replace_colour.moc"
