// SPDX-License-Identifier: GPL-3.0-or-later

// The "Piece Size..." dialog: width and height of a floating piece, kept in
// proportion when asked, and the choice of smooth or nearest resizing.

#include "document/piece_size_dialog.h"
#include "edit/piece_resize.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// What a user does: selects the box's text and types over it.
void Type(QSpinBox* box, const QString& text) {
    box->setFocus();
    // With the old text selected, the first key replaces it; otherwise the digits would join the
    // number already there.
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake, one run per row. Every run builds its own dialog, so no typed size or switch carries
// over to the next.
class TestPieceSizeDialog : public QObject {
    Q_OBJECT

private slots:
    void opensWithWhatItIsGiven_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("kept, smooth") << QSize(200, 80) << true << true;
        QTest::newRow("free, nearest") << QSize(17, 300) << false << false;
    }
    void opensWithWhatItIsGiven() {
        QFETCH(QSize, size);
        QFETCH(bool, keep);
        QFETCH(bool, smooth);
        QWidget owner;
        // 480 by 192 has the ratio of 200 by 80, so the kept row opens on a size that already
        // fits. 17 by 300 does not fit it, and must still come back unchanged because keep is off.
        PieceSizeDialog dialog(&owner, size, QSize(480, 192), keep, smooth);
        QCOMPARE(dialog.windowTitle(), QString("Piece Size"));
        QCOMPARE(dialog.parentWidget(), &owner);
        QCOMPARE(dialog.Size(), size);
        QCOMPARE(dialog.KeepProportions(), keep);
        QCOMPARE(dialog.Smooth(), smooth);
        QCOMPARE(dialog.NearestButton()->isChecked(), !smooth);
        QCOMPARE(dialog.KeepBox()->text(), QString("&Keep proportions"));
        for (const QSpinBox* box : {dialog.WidthBox(), dialog.HeightBox()}) {
            QCOMPARE(box->minimum(), 1);
            QCOMPARE(box->maximum(), MaxPieceSide);
        }
    }

    void typing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("proportions"); // empty: those of the size
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("intoWidth");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QSize>("result");
        QTest::newRow("width, kept") << QSize(200, 80) << QSize() << true << true << "100" << QSize(100, 40);
        // The typed side leads whichever box it is: 20 * 200 / 80 gives a width of 50.
        QTest::newRow("height, kept") << QSize(200, 80) << QSize() << true << false << "20" << QSize(50, 20);
        QTest::newRow("width, free") << QSize(200, 80) << QSize() << false << true << "100" << QSize(100, 80);
        QTest::newRow("height, free") << QSize(200, 80) << QSize() << false << false << "7" << QSize(200, 7);
        // 5 * 2 / 3 is 3.33, which rounds to 3.
        QTest::newRow("kept, rounded") << QSize(3, 2) << QSize() << true << true << "5" << QSize(5, 3);
        // Typed digit by digit, through 1 and 10: no drift from the steps between.
        QTest::newRow("kept, from a tiny step")
            << QSize(480, 192) << QSize() << true << true << "125" << QSize(125, 50);
        // A piece shrunk to a rounded size keeps the proportions of the piece
        // as it came, not those of the rounded size.
        QTest::newRow("kept, back to the full width")
            << QSize(256, 102) << QSize(480, 192) << true << true << "480" << QSize(480, 192);
        // Here the rounded size would give 192 * 256 / 102, about 482 and not 480.
        QTest::newRow("kept, back to the full height")
            << QSize(256, 102) << QSize(480, 192) << true << false << "192" << QSize(480, 192);
        // 256 * 192 / 480 is 102.4, so 102; the ratio of 7 by 3 would give 110.
        QTest::newRow("kept, from a tiny size")
            << QSize(7, 3) << QSize(480, 192) << true << true << "256" << QSize(256, 102);
        QTest::newRow("free, the proportions unused")
            << QSize(7, 3) << QSize(480, 192) << false << true << "256" << QSize(256, 3);
    }
    void typing() {
        QFETCH(QSize, size);
        QFETCH(QSize, proportions);
        QFETCH(bool, keep);
        QFETCH(bool, intoWidth);
        QFETCH(QString, typed);
        QFETCH(QSize, result);
        PieceSizeDialog dialog(nullptr, size, proportions, keep, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Type(intoWidth ? dialog.WidthBox() : dialog.HeightBox(), typed);
        QCOMPARE(dialog.Size(), result);
    }

    // Keep proportions switched on again: the height follows the width.
    void keepSwitchedOnAgain() {
        PieceSizeDialog dialog(nullptr, QSize(200, 80), QSize(), false, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // With keep off the width stays at 200, and the typed 10 must not become part of the
        // remembered proportions.
        Type(dialog.HeightBox(), "10");
        QCOMPARE(dialog.Size(), QSize(200, 10));
        QTest::mouseClick(dialog.KeepBox(), Qt::LeftButton);
        QVERIFY(dialog.KeepProportions());
        // The height is worked out at the click itself, before anything more is typed: 200 * 80 /
        // 200 = 80.
        QCOMPARE(dialog.Size(), QSize(200, 80));
        Type(dialog.WidthBox(), "50");
        QCOMPARE(dialog.Size(), QSize(50, 20));
    }

    void closes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void closes() {
        QFETCH(int, key);
        QFETCH(int, result);
        PieceSizeDialog dialog(nullptr, QSize(200, 80), QSize(), true, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Type(dialog.WidthBox(), "64");
        QTest::mouseClick(dialog.NearestButton(), Qt::LeftButton);
        // The key goes to the width box, not to the dialog, so this also checks that the box lets
        // Enter and Escape through.
        QTest::keyClick(dialog.WidthBox(), Qt::Key(key));
        QCOMPARE(dialog.result(), result);
        // Rejected is also the result a dialog has before it is closed, so for Escape only this
        // line shows that it did close.
        QVERIFY(!dialog.isVisible());
        // 64 * 80 / 200 is 25.6, so 26. The values stay readable after either key, which means a
        // caller has to look at the result to tell whether they were accepted.
        QCOMPARE(dialog.Size(), QSize(64, 26));
        QVERIFY(!dialog.Smooth());
    }
};

QTEST_MAIN(TestPieceSizeDialog)
#include "test_piece_size_dialog.moc"
