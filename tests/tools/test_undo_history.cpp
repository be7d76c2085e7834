// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/game_palette.h"
#include "tools/draw_ops.h"
#include "tools/undo_history.h"

#include <QTest>

using tools::UndoHistory;

namespace {

QImage Picture(int width, int height, uint8_t fill) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(fill);
    return image;
}

} // namespace

class TestUndoHistory : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty() {
        UndoHistory history;
        QCOMPARE(history.UndoCount(), int16_t(-1));
        QVERIFY(!history.UndoAvailable());
        QVERIFY(!history.Undo().has_value());
        QCOMPARE(history.UndoCount(), int16_t(-1));
    }

    // UndoCount runs -1, 1, 2 .. 11 and stays 11; undos bring it back down to
    // -1 when the last snapshot is consumed.
    void counts() {
        UndoHistory history;
        for (int i = 1; i <= 14; ++i) {
            history.TakeSnapshot(Picture(4, 3, uint8_t(i)), 0);
            QCOMPARE(history.UndoCount(), int16_t(std::min(i, 11)));
            QVERIFY(history.UndoAvailable());
        }
        for (int left = 10; left >= 1; --left) {
            QVERIFY(history.Undo().has_value());
            QCOMPARE(history.UndoCount(), int16_t(left));
            QVERIFY(history.UndoAvailable());
        }
        QVERIFY(history.Undo().has_value());
        QCOMPARE(history.UndoCount(), int16_t(-1));
        QVERIFY(!history.UndoAvailable());
    }

    // Twelve pen strokes, each after its snapshot, then eleven undos: the
    // picture is back at the state after the first stroke, and no further
    // undo is possible.
    void twelveStrokesElevenUndos() {
        QImage display = Picture(20, 5, 0);
        UndoHistory history;
        QList<QImage> afterStroke;
        for (int stroke = 0; stroke < 12; ++stroke) {
            history.TakeSnapshot(display, 0);
            tools::PenDot(display, stroke, 2, 1, 31);
            afterStroke << display.copy();
        }
        for (int undo = 0; undo < 11; ++undo) {
            const auto snapshot = history.Undo();
            QVERIFY(snapshot.has_value());
            display = snapshot->Bitmap;
            QCOMPARE(display, afterStroke[10 - undo]);
        }
        QCOMPARE(display, afterStroke[0]);
        QVERIFY(!history.UndoAvailable());
        QVERIFY(!history.Undo().has_value());
    }

    // A snapshot gives back the size and the orientation it was taken with,
    // also when the history is full and the sizes change in between.
    void sizeAndOrientation() {
        UndoHistory history;
        for (int i = 0; i < 11; ++i)
            history.TakeSnapshot(Picture(256, 164, uint8_t(i)), 0);
        history.TakeSnapshot(Picture(164, 256, 40), 1);
        QCOMPARE(history.UndoCount(), int16_t(11));
        QCOMPARE(history.Slot(0).Bitmap.pixelIndex(0, 0), 1); // the first one went
        auto rotated = history.Undo();
        QVERIFY(rotated.has_value());
        QCOMPARE(rotated->Bitmap.size(), QSize(164, 256));
        QCOMPARE(rotated->Orientation, int16_t(1));
        QCOMPARE(rotated->Bitmap.format(), QImage::Format_Indexed8);
        QCOMPARE(rotated->Bitmap.colorTable(), GameColorTable());
        QCOMPARE(rotated->Bitmap, Picture(164, 256, 40));
        auto home = history.Undo();
        QVERIFY(home.has_value());
        QCOMPARE(home->Bitmap.size(), QSize(256, 164));
        QCOMPARE(home->Orientation, int16_t(0));
        QCOMPARE(home->Bitmap.pixelIndex(10, 10), 10);
    }

    // The snapshot is a copy: writing into the display afterwards, even
    // through its raw pixels, does not reach it.
    void snapshotIsACopy() {
        QImage display = Picture(8, 8, 3);
        uchar* pixels = display.bits();
        UndoHistory history;
        history.TakeSnapshot(display, 2);
        pixels[0] = 99;
        display.scanLine(5)[5] = 98;
        const auto snapshot = history.Undo();
        QVERIFY(snapshot.has_value());
        QCOMPARE(snapshot->Bitmap, Picture(8, 8, 3));
        QCOMPARE(snapshot->Orientation, int16_t(2));
    }

    void clear() {
        UndoHistory history;
        history.TakeSnapshot(Picture(2, 2, 1), 0);
        history.TakeSnapshot(Picture(2, 2, 2), 0);
        history.Clear();
        QCOMPARE(history.UndoCount(), int16_t(-1));
        QVERIFY(!history.UndoAvailable());
        QVERIFY(!history.Undo().has_value());
        history.TakeSnapshot(Picture(2, 2, 5), 3);
        QCOMPARE(history.UndoCount(), int16_t(1));
        QCOMPARE(history.Undo()->Bitmap.pixelIndex(1, 1), 5);
    }

    // Four pictures shown in turn (three edits): undo three, redo two, then
    // an edit: nothing is left to redo, and undo goes back from the edit.
    void undoThreeRedoTwoEdit() {
        UndoHistory history;
        QImage shown = Picture(4, 3, 0);
        for (uint8_t state = 1; state <= 3; ++state) {
            history.TakeSnapshot(shown, 0);
            shown = Picture(4, 3, state);
        }
        QVERIFY(!history.RedoAvailable());
        for (int left = 2; left >= 0; --left) {
            const auto back = history.Undo(shown, 0);
            QVERIFY(back.has_value());
            shown = back->Bitmap;
            QCOMPARE(shown.pixelIndex(0, 0), left);
            QCOMPARE(history.RedoCount(), 3 - left);
        }
        QVERIFY(!history.UndoAvailable());
        QVERIFY(!history.Undo(shown, 0).has_value());
        for (int again = 1; again <= 2; ++again) {
            const auto forward = history.Redo(shown, 0);
            QVERIFY(forward.has_value());
            shown = forward->Bitmap;
            QCOMPARE(shown.pixelIndex(0, 0), again);
            QCOMPARE(history.UndoCount(), int16_t(again));
        }
        QCOMPARE(history.RedoCount(), 1);
        history.TakeSnapshot(shown, 0);
        shown = Picture(4, 3, 9);
        QVERIFY(!history.RedoAvailable());
        QCOMPARE(history.RedoCount(), 0);
        QVERIFY(!history.Redo(shown, 0).has_value());
        QCOMPARE(history.UndoCount(), int16_t(3));
        QCOMPARE(history.Undo(shown, 0)->Bitmap.pixelIndex(0, 0), 2);
        QCOMPARE(history.Undo(shown, 0)->Bitmap.pixelIndex(0, 0), 1);
    }

    // Redo gives back the size and orientation the undone picture had.
    void redoKeepsSizeAndOrientation() {
        UndoHistory history;
        history.TakeSnapshot(Picture(256, 164, 4), 0);
        const QImage rotated = Picture(164, 256, 7);
        const auto home = history.Undo(rotated, 1);
        QVERIFY(home.has_value());
        QCOMPARE(home->Bitmap.size(), QSize(256, 164));
        const auto again = history.Redo(home->Bitmap, home->Orientation);
        QVERIFY(again.has_value());
        QCOMPARE(again->Bitmap, rotated);
        QCOMPARE(again->Orientation, int16_t(1));
        QCOMPARE(history.Slot(0).Orientation, int16_t(0));
        QCOMPARE(history.Slot(0).Bitmap.size(), QSize(256, 164));
    }

    // The car state travels with each step: undo and redo give back whether
    // the picture was a car image, as a full history moves its slots too.
    void stepsKeepTheCarState() {
        UndoHistory history;
        history.TakeSnapshot(Picture(4, 3, 1), 0, false);
        for (int i = 2; i <= 12; ++i) // the first step drops out of the full history
            history.TakeSnapshot(Picture(4, 3, uint8_t(i)), int16_t(i % 8), i % 2 == 0);
        QCOMPARE(history.Slot(0).MaskOn, true);
        QCOMPARE(history.Slot(0).Bitmap.pixelIndex(0, 0), 2);
        const auto back = history.Undo(Picture(4, 3, 13), 5, false);
        QVERIFY(back.has_value());
        QCOMPARE(back->MaskOn, true); // step 12
        QCOMPARE(back->Orientation, int16_t(4));
        const auto older = history.Undo(back->Bitmap, back->Orientation, back->MaskOn);
        QCOMPARE(older->MaskOn, false); // step 11
        const auto forward = history.Redo(older->Bitmap, older->Orientation, older->MaskOn);
        QCOMPARE(forward->MaskOn, true);
        const auto newest = history.Redo(forward->Bitmap, forward->Orientation, forward->MaskOn);
        QCOMPARE(newest->MaskOn, false); // the state shown before the first undo
        QCOMPARE(newest->Orientation, int16_t(5));
    }

    // Undo keeps the picture it replaces as it is (no copy), in the slot it
    // took its state from: undone and undo states together never exceed the
    // 11 slots, a full history undone eleven times and redone eleven times
    // included.
    void undoneStatesShareTheSlots() {
        UndoHistory history;
        QImage shown = Picture(5, 5, 0);
        for (int i = 1; i <= 12; ++i) {
            history.TakeSnapshot(shown, 0);
            shown = Picture(5, 5, uint8_t(i));
        }
        const QImage newest = shown;
        for (int i = 0; i < 11; ++i) {
            const QImage replaced = shown;
            shown = history.Undo(shown, 0)->Bitmap;
            QCOMPARE(history.RedoSlot(0).Bitmap.constBits(), replaced.constBits());
            QCOMPARE(int(history.UndoCount() < 0 ? 0 : history.UndoCount()) + history.RedoCount(), 11);
        }
        QCOMPARE(shown.pixelIndex(0, 0), 1);
        QCOMPARE(history.RedoCount(), 11);
        for (int i = 0; i < 11; ++i)
            shown = history.Redo(shown, 0)->Bitmap;
        QCOMPARE(shown.constBits(), newest.constBits());
        QCOMPARE(history.UndoCount(), int16_t(11));
        QVERIFY(!history.RedoAvailable());
    }

    // The undo without a picture to keep, and Clear, leave nothing to redo.
    void plainUndoAndClearDropRedo() {
        UndoHistory history;
        history.TakeSnapshot(Picture(2, 2, 1), 0);
        history.TakeSnapshot(Picture(2, 2, 2), 0);
        history.Undo(Picture(2, 2, 3), 0);
        QCOMPARE(history.RedoCount(), 1);
        const auto plain = history.Undo();
        QVERIFY(plain.has_value());
        QCOMPARE(plain->Bitmap.pixelIndex(0, 0), 1);
        QVERIFY(!history.RedoAvailable());
        QVERIFY(!history.UndoAvailable());

        history.TakeSnapshot(Picture(2, 2, 4), 0);
        history.Undo(Picture(2, 2, 5), 0);
        history.Clear();
        QVERIFY(!history.RedoAvailable());
        QVERIFY(!history.Redo(Picture(2, 2, 6), 0).has_value());
    }

    // A history brought back from a record replaces the one there; what does
    // not fit into the 11 slots goes, the oldest undo states first, then the
    // redo states farthest from the picture.
    void restore_data() {
        QTest::addColumn<int>("undo");
        QTest::addColumn<int>("redo");
        QTest::addColumn<int>("undoKept");
        QTest::addColumn<int>("redoKept");
        QTest::newRow("empty") << 0 << 0 << 0 << 0;
        QTest::newRow("both fit") << 4 << 3 << 4 << 3;
        QTest::newRow("full") << 8 << 3 << 8 << 3;
        QTest::newRow("too many to redo") << 8 << 6 << 8 << 3;
        QTest::newRow("too many to undo") << 15 << 2 << 11 << 0;
        QTest::newRow("only redo, too many") << 0 << 13 << 0 << 11;
    }
    void restore() {
        QFETCH(int, undo);
        QFETCH(int, redo);
        QFETCH(int, undoKept);
        QFETCH(int, redoKept);
        UndoHistory history;
        history.TakeSnapshot(Picture(2, 2, 250), 0);
        // Undo states 1, 2, ... oldest first; redo states 101, 102, ... next first.
        std::vector<UndoHistory::Snapshot> undoSteps, redoSteps;
        for (int i = 1; i <= undo; ++i)
            undoSteps.push_back({Picture(2, 2, uint8_t(i)), int16_t(i % 8), i % 2 == 0, QString::number(i)});
        for (int i = 1; i <= redo; ++i)
            redoSteps.push_back({Picture(3, 2, uint8_t(100 + i)), 1, false, QString::number(100 + i)});
        history.Restore(std::move(undoSteps), std::move(redoSteps));
        QCOMPARE(int(std::max<int16_t>(history.UndoCount(), 0)), undoKept);
        QCOMPARE(history.RedoCount(), redoKept);
        for (int i = 0; i < undoKept; ++i) {
            const int n = undo - undoKept + 1 + i;
            QCOMPARE(history.Slot(i).Bitmap.pixelIndex(0, 0), n);
            QCOMPARE(history.Slot(i).Orientation, int16_t(n % 8));
            QCOMPARE(history.Slot(i).MaskOn, n % 2 == 0);
            QCOMPARE(history.Slot(i).Name, QString::number(n));
        }
        for (int i = 0; i < redoKept; ++i)
            QCOMPARE(history.RedoSlot(i).Bitmap.pixelIndex(0, 0), 101 + i);
        // The restored states work as any others: a redo brings the next one.
        if (redoKept > 0) {
            const auto next = history.Redo(Picture(2, 2, 0), 0);
            QVERIFY(next.has_value());
            QCOMPARE(next->Bitmap.pixelIndex(0, 0), 101);
        }
    }
};

QTEST_GUILESS_MAIN(TestUndoHistory)
#include "test_undo_history.moc"
