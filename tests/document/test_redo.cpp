// SPDX-License-Identifier: GPL-3.0-or-later

// Redo on the document and in its window: what Undo took back comes again,
// as many steps as were undone, until the next edit.

#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/model/image_document.h"
#include "document/model/tools/tool_registry.h"
#include "image/car_image.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using BmpFixture::Picture;

// A home-orientation car with a block of colour to draw over.
QImage HomeCar() {
    QImage p = Picture(CarWidth, CarHeight, 0);
    for (int y = 40; y < 120; ++y)
        for (int x = 40; x < 200; ++x)
            p.scanLine(y)[x] = 60;
    return p;
}

// The committed figure of the figure tool `tool`, as its gesture draws it.
void Draw(ImageDocument& document, ToolKind tool, QPoint from, QPoint to, int pen, uint8_t color) {
    const Tool::Traits& t = ToolFor(tool).Info();
    document.DrawFigure(t.Shape.Figure, t.Shape.Filled, t.Name, from, to, pen, color);
}

// The last value a bool signal carried, or -1 when it never came.
int Last(const QSignalSpy& spy) {
    return spy.isEmpty() ? -1 : int(spy.last().at(0).toBool());
}

} // namespace

class TestRedo : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

private slots:
    // Three edits; undo three, redo two, a new edit: nothing to redo any
    // more. Each step shows the picture of its state, and the document stays
    // modified throughout.
    void undoThreeRedoTwoEdit() {
        ImageDocument document;
        DocumentFixture::WritePicture(Path("car.bmp"), HomeCar());
        QCOMPARE(document.Open(Path("car.bmp")), 0);
        QSignalSpy redoSpy(&document, &ImageDocument::redoAvailableChanged);
        QSignalSpy undoSpy(&document, &ImageDocument::undoAvailableChanged);
        QList<QImage> states{document.Picture().copy()};
        for (int i = 0; i < 3; ++i) {
            Draw(document, ToolKind::FilledRect, {50 + 20 * i, 50}, {60 + 20 * i, 60}, 1, uint8_t(5 + i));
            states << document.Picture().copy();
        }
        QVERIFY(document.Modified());
        QVERIFY(!document.RedoAvailable());
        QVERIFY(redoSpy.isEmpty());

        for (int k = 2; k >= 0; --k) {
            QVERIFY(document.Undo());
            COMPARE_PICTURES(document.Picture(), states[k]);
            QCOMPARE(document.RedoCount(), 3 - k);
            QVERIFY(document.Modified());
        }
        QCOMPARE(Last(redoSpy), 1);
        QCOMPARE(redoSpy.size(), 1); // once, when it became available
        QCOMPARE(document.RedoName(), ToolFor(ToolKind::FilledRect).Info().Name);
        QVERIFY(!document.UndoAvailable());
        QCOMPARE(Last(undoSpy), 0);

        for (int k = 1; k <= 2; ++k) {
            QVERIFY(document.Redo());
            COMPARE_PICTURES(document.Picture(), states[k]);
            COMPARE_PICTURES(document.Store().Image, states[k]);
            QCOMPARE(document.UndoCount(), int16_t(k));
            QVERIFY(document.Modified());
        }
        QCOMPARE(Last(undoSpy), 1);
        QVERIFY(document.RedoAvailable());

        Draw(document, ToolKind::Line, {45, 100}, {190, 100}, 1, 9);
        QVERIFY(!document.RedoAvailable());
        QCOMPARE(Last(redoSpy), 0);
        QVERIFY(!document.Redo());
        QVERIFY(document.RedoName().isEmpty());
        QCOMPARE(document.UndoName(), ToolFor(ToolKind::Line).Info().Name);
        QCOMPARE(document.UndoCount(), int16_t(3));
        QVERIFY(document.Undo());
        COMPARE_PICTURES(document.Picture(), states[2]);
    }

    // Redo after an undone rotation brings back the turned picture, its size
    // and orientation, and says the size changed.
    void redoRotation() {
        ImageDocument document;
        DocumentFixture::WritePicture(Path("rot.bmp"), HomeCar());
        QCOMPARE(document.Open(Path("rot.bmp")), 0);
        document.ApplyTransform(Transform::Rotate);
        const QImage turned = document.Picture().copy();
        const int16_t orientation = document.Orientation();
        QCOMPARE(turned.size(), QSize(CarHeight, CarWidth));
        QVERIFY(document.Undo());
        QCOMPARE(document.Size(), QSize(CarWidth, CarHeight));
        QCOMPARE(document.Orientation(), int16_t(0));
        QSignalSpy sized(&document, &ImageDocument::sizeChanged);
        QVERIFY(document.Redo());
        QCOMPARE(sized.size(), 1);
        QCOMPARE(document.Orientation(), orientation);
        COMPARE_PICTURES(document.Picture(), turned);
    }

    // A redo after a save changes the picture against the file: the
    // document counts as modified again, so closing it asks.
    void redoAfterSaveIsAChange() {
        ImageDocument document;
        DocumentFixture::WritePicture(Path("saved.bmp"), HomeCar());
        QCOMPARE(document.Open(Path("saved.bmp")), 0);
        Draw(document, ToolKind::FilledRect, {50, 50}, {60, 60}, 1, 5);
        QVERIFY(document.Undo());
        QCOMPARE(document.Write(), 0);
        QVERIFY(!document.Modified());
        QSignalSpy modified(&document, &ImageDocument::modifiedChanged);
        QVERIFY(document.Redo());
        QVERIFY(document.Modified());
        QCOMPARE(Last(modified), 1);
    }

    // Edit > Redo: "Redo" after Undo, Ctrl+Y shown with Ctrl+Shift+Z beside
    // it, enabled exactly while there is something to redo.
    void redoItem() {
        ScriptedDialogs::Install();
        FakeHost host;
        host.show();
        DocumentWindow* form = DocumentFixture::OpenPicture(host, Path("item.bmp"), HomeCar());
        QAction* redo = host.Action(CommandId::Redo);
        QAction* undo = host.Action(CommandId::Undo);
        QCOMPARE(redo->text(), QStringLiteral("Redo"));
        QCOMPARE(redo->statusTip(), QStringLiteral("Redo"));
        QCOMPARE(redo->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_Y),
                                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        const QList<QAction*> edit = host.Commands().Menu(QStringLiteral("editMenu"))->actions();
        QCOMPARE(edit.indexOf(redo), edit.indexOf(undo) + 1);
        QVERIFY(!redo->isEnabled());

        const QImage before = form->Document().Picture().copy();
        Draw(form->Document(), ToolKind::FilledRect, {50, 50}, {70, 70}, 1, 5);
        const QImage after = form->Document().Picture().copy();
        QVERIFY(!redo->isEnabled());
        host.Trigger(CommandId::Undo);
        QVERIFY(redo->isEnabled());
        QVERIFY(!undo->isEnabled());
        QVERIFY(!host.UndoButton()->isEnabled());
        redo->trigger();
        COMPARE_PICTURES(form->Document().Picture(), after);
        QVERIFY(!redo->isEnabled());
        QVERIFY(undo->isEnabled());
        QVERIFY(host.UndoButton()->isEnabled()); // the tool panel's Undo follows
        host.Trigger(CommandId::Undo);
        COMPARE_PICTURES(form->Document().Picture(), before);
        // A pen stroke is an edit: it empties what Redo could bring.
        form->Document().TakeSnapshot();
        QVERIFY(!redo->isEnabled());
    }
};

QTEST_MAIN(TestRedo)
#include "test_redo.moc"
