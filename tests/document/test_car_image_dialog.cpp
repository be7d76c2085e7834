// SPDX-License-Identifier: GPL-3.0-or-later

// The dialog of Image > Car Image...: what it offers for a picture of each
// size and what it answers.

#include "document/car_image_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Reads the enabled flag of each list entry, in index order, from the item itself. That flag is
// independent of the widget's own state, so the entries can be checked while the whole list is
// disabled. With a model of another type every entry counts as enabled, which no row of offers()
// expects, so the comparison there fails.
QList<bool> EnabledOrientations(const CarImageDialog& dialog) {
    QList<bool> out;
    auto* model = qobject_cast<QStandardItemModel*>(dialog.OrientationList()->model());
    for (int k = 0; k < dialog.OrientationList()->count(); ++k)
        out << (model ? model->item(k)->isEnabled() : true);
    return out;
}

} // namespace

class TestCarImageDialog : public QObject {
    Q_OBJECT

private slots:
    // The first three columns go to the dialog's constructor, the other four are what it must then
    // show.
    void offers_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("car");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("carEnabled");
        QTest::addColumn<bool>("carChecked");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QList<bool>>("enabled");
        // Index k stands for orientation k: 0, 2, 4 and 5 fit 256 x 164, the other four fit 164 x
        // 256.
        const QList<bool> wide{true, false, true, false, true, true, false, false};
        const QList<bool> tall{false, true, false, true, false, false, true, true};
        const QList<bool> none(8, false);
        QTest::newRow("car in orientation 5") << QSize(256, 164) << true << 5 << true << true << 5 << wide;
        QTest::newRow("no car, 256 x 164") << QSize(256, 164) << false << 0 << true << false << 0 << wide;
        // Orientation 0 does not fit a tall picture, so the dialog must show 1, the first entry
        // enabled in `tall`.
        QTest::newRow("no car, 164 x 256, orientation 0 recorded")
            << QSize(164, 256) << false << 0 << true << false << 1 << tall;
        QTest::newRow("car in orientation 7") << QSize(164, 256) << true << 7 << true << true << 7 << tall;
        QTest::newRow("300 x 200") << QSize(300, 200) << false << 0 << false << false << 0 << none;
    }
    void offers() {
        QFETCH(QSize, size);
        QFETCH(bool, car);
        QFETCH(int, orientation);
        QFETCH(bool, carEnabled);
        QFETCH(bool, carChecked);
        QFETCH(int, shown);
        QFETCH(QList<bool>, enabled);
        CarImageDialog dialog(nullptr, size, car, orientation);
        QCOMPARE(dialog.CarBox()->isEnabled(), carEnabled);
        QCOMPARE(dialog.Car(), carChecked);
        QCOMPARE(dialog.Orientation(), shown);
        // The list as a whole follows the check box, even where single entries fit: unchecked at
        // 256 x 164 it is disabled although four entries are enabled.
        QCOMPARE(dialog.OrientationList()->isEnabled(), carChecked);
        QCOMPARE(EnabledOrientations(dialog), enabled);
        QCOMPARE(dialog.OrientationList()->count(), 8);
        QCOMPARE(dialog.OrientationList()->itemText(1), QStringLiteral("1 - rotated 90 degrees clockwise"));
    }

    // The user's choice is the answer.
    void answers() {
        // The dialog is never shown or accepted; the answers come from the current state of its
        // controls.
        CarImageDialog dialog(nullptr, QSize(256, 164), false, 0);
        dialog.CarBox()->setChecked(true);
        QVERIFY(dialog.OrientationList()->isEnabled());
        // Entry 2 is one of those that fit 256 x 164.
        dialog.OrientationList()->setCurrentIndex(2);
        QVERIFY(dialog.Car());
        QCOMPARE(dialog.Orientation(), 2);
        dialog.CarBox()->setChecked(false);
        QVERIFY(!dialog.Car());
        QVERIFY(!dialog.OrientationList()->isEnabled());
    }
};

QTEST_MAIN(TestCarImageDialog)
#include "test_car_image_dialog.moc"
