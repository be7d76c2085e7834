// SPDX-License-Identifier: GPL-3.0-or-later

// The mouse wheel over a document: it scrolls the picture (sideways with
// Shift, by the touchpad's own pixels when it gives them), and with Ctrl each
// full notch is one zoom step of the zoom buttons around the pixel under the
// pointer.

#include "document/document_window.h"
#include "document/scroll_box.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

// A picture that at 200 % is larger than the host's frame (files have at
// most 64 KB), with a pattern to tell pixels apart.
QImage Large() {
    QImage p = BmpFixture::Picture(250, 250, 0);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x / 10 + y / 10) % 50);
    return p;
}

void Wheel(QWidget* target, QPointF at, QPoint angle, QPoint pixels = {},
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &event);
}

int NotchPixels() {
    return QApplication::wheelScrollLines() * 20;
}

// The image pixel at `pos` of the paint box.
QPoint PixelAt(const DocumentWindow* form, QPointF pos) {
    const double scale = std::max<int>(form->ZoomFactor(), 1);
    return QPoint(int(std::floor(pos.x() / scale)), int(std::floor(pos.y() / scale)));
}

} // namespace

class TestDocumentWheel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<FakeHost> host;
    ScriptedDialogs* dialogs = nullptr;

    // The picture in a window of its own at 200 % (300 % with `larger`);
    // maximized, the window's own view scrolls, else the frame does. Both
    // start scrolled to the middle.
    DocumentWindow* Open(bool maximized, const QImage& picture = Large(), bool larger = false) {
        DocumentWindow* form = DocumentFixture::OpenPicture(*host, dir.filePath("pic.bmp"), picture);
        [&] { QVERIFY(dialogs->Texts("error").isEmpty()); }();
        if (maximized) form->showMaximized();
        if (larger)
            host->Trigger(CommandId::Zoom300);
        else
            host->Trigger(CommandId::Zoom200);
        QCoreApplication::processEvents();
        for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(form->ScrollView()),
                                          static_cast<QAbstractScrollArea*>(host->Area())})
            for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()})
                bar->setValue(bar->maximum() / 2);
        return form;
    }

    // Where the picture's top-left corner is in the host.
    QPoint Corner(DocumentWindow* form) const { return form->PaintBox()->mapTo(host.get(), QPoint(0, 0)); }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        host = std::make_unique<FakeHost>();
        host->resize(420, 340);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() { host.reset(); }

    void scrolls_data() {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QList<QPoint>>("angles");
        QTest::addColumn<QList<QPoint>>("pixels");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("moved"); // of the picture on the screen, in notches or pixels (below)
        QTest::addColumn<bool>("inNotches");
        const int none = int(Qt::NoModifier), shift = int(Qt::ShiftModifier);
        for (bool maximized : {false, true}) {
            const QByteArray where = maximized ? " (own view)" : " (frame)";
            QTest::newRow("towards you" + where) << maximized << QList<QPoint>{{0, -120}} << QList<QPoint>{{}}
                                                 << none << QPoint(0, -1) << true;
            QTest::newRow("away from you" + where)
                << maximized << QList<QPoint>{{0, 120}} << QList<QPoint>{{}} << none << QPoint(0, 1) << true;
            QTest::newRow("shift: sideways" + where) << maximized << QList<QPoint>{{0, -120}}
                                                     << QList<QPoint>{{}} << shift << QPoint(-1, 0) << true;
            QTest::newRow("tilted wheel" + where)
                << maximized << QList<QPoint>{{120, 0}} << QList<QPoint>{{}} << none << QPoint(1, 0) << true;
            QTest::newRow("two notches" + where) << maximized << QList<QPoint>{{0, -240}} << QList<QPoint>{{}}
                                                 << none << QPoint(0, -2) << true;
            // A fine wheel: eighths of a notch add up, without a pixel lost.
            QTest::newRow("eight eighths" + where)
                << maximized << QList<QPoint>(8, QPoint(0, -15)) << QList<QPoint>(8, QPoint()) << none
                << QPoint(0, -1) << true;
            // A touchpad moves the picture by its own pixels, however small.
            QTest::newRow("touchpad" + where)
                << maximized << QList<QPoint>{{0, -24}, {-8, -16}, {0, 6}}
                << QList<QPoint>{{0, -3}, {-1, -2}, {0, 1}} << none << QPoint(-1, -4) << false;
            QTest::newRow("touchpad, shift" + where)
                << maximized << QList<QPoint>{{0, -40}} << QList<QPoint>{{0, -5}} << shift << QPoint(-5, 0)
                << false;
        }
    }
    void scrolls() {
        QFETCH(bool, maximized);
        QFETCH(QList<QPoint>, angles);
        QFETCH(QList<QPoint>, pixels);
        QFETCH(int, modifiers);
        QFETCH(QPoint, moved);
        QFETCH(bool, inNotches);
        DocumentWindow* form = Open(maximized, Large(), true);
        const QPoint before = Corner(form);
        for (int i = 0; i < angles.size(); ++i)
            Wheel(form->PaintBox(), QPointF(100.5, 80.5), angles[i], pixels[i],
                  Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Corner(form) - before, inNotches ? moved * NotchPixels() : moved);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
    }

    // Ctrl+wheel: one notch away from you zooms in as the zoom button does,
    // and the image pixel under the pointer stays under it; towards you
    // zooms out again.
    void ctrlZoomsAroundThePointer_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("frame scrolls") << false;
        QTest::newRow("own view scrolls") << true;
    }
    void ctrlZoomsAroundThePointer() {
        QFETCH(bool, maximized);
        DocumentWindow* form = Open(maximized);
        const QPointF at(230.5, 170.5); // the middle of a pixel at 200 %
        const QPoint pixel = PixelAt(form, at);
        const QPointF pointer = form->PaintBox()->mapTo(host.get(), at);
        auto here = [&] { return form->PaintBox()->mapFrom(host.get(), pointer); };
        for (int factor : {4, 6, 8}) {
            Wheel(form->PaintBox(), here(), {0, 120}, {}, Qt::ControlModifier);
            QCOMPARE(form->ZoomFactor(), int16_t(factor));
            QCOMPARE(PixelAt(form, here()), pixel);
        }
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 250 x 250 500%"));
        QVERIFY(!host->Commands().BarButtonOf(CommandId::ZoomIn)->isEnabled());
        QVERIFY(!host->Action(CommandId::ZoomIn)->isEnabled());
        QVERIFY(host->Action(CommandId::Zoom500)->isChecked());
        // At the top the wheel does what the disabled button does: nothing.
        Wheel(form->PaintBox(), here(), {0, 120}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(8));
        QCOMPARE(PixelAt(form, here()), pixel);

        for (int factor : {6, 4, 2}) {
            Wheel(form->PaintBox(), here(), {0, -120}, {}, Qt::ControlModifier);
            QCOMPARE(form->ZoomFactor(), int16_t(factor));
            QCOMPARE(PixelAt(form, here()), pixel);
        }
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 250 x 250 200%"));
        Wheel(form->PaintBox(), here(), {0, -120}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(0));
        QVERIFY(!host->Commands().BarButtonOf(CommandId::ZoomOut)->isEnabled());
        QVERIFY(!host->Action(CommandId::ZoomOut)->isEnabled());
        QVERIFY(host->Commands().BarButtonOf(CommandId::ZoomIn)->isEnabled());
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 250 x 250 100%"));
        Wheel(form->PaintBox(), QPointF(10, 10), {0, -120}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(0));
    }

    // Ctrl+wheel in a window that is not maximised: the window grows and
    // shrinks around the pointer, so the pixel under it stays; its top-left
    // corner does not go past the frame's top or left edge, and there the
    // window grows from that edge and the pixel moves.
    void notMaximizedGrowsAroundThePointer_data() {
        QTest::addColumn<QPoint>("start"); // the window's place in the frame
        QTest::addColumn<QPoint>("pixel"); // under the pointer at 100 %
        QTest::addColumn<bool>("keptX");
        QTest::addColumn<bool>("keptY");
        QTest::newRow("inside the frame") << QPoint(150, 100) << QPoint(20, 10) << true << true;
        QTest::newRow("pixel at the top left") << QPoint(150, 100) << QPoint(0, 0) << true << true;
        QTest::newRow("pixel at the bottom right") << QPoint(200, 150) << QPoint(59, 39) << true << true;
        QTest::newRow("at the left edge") << QPoint(0, 100) << QPoint(20, 10) << false << true;
        QTest::newRow("near the left edge") << QPoint(10, 100) << QPoint(20, 10) << false << true;
        QTest::newRow("at the top edge") << QPoint(150, 0) << QPoint(20, 10) << true << false;
        QTest::newRow("in the top left corner") << QPoint(0, 0) << QPoint(20, 10) << false << false;
    }
    void notMaximizedGrowsAroundThePointer() {
        QFETCH(QPoint, start);
        QFETCH(QPoint, pixel);
        QFETCH(bool, keptX);
        QFETCH(bool, keptY);
        QImage picture = BmpFixture::Picture(60, 40, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.scanLine(y)[x] = uint8_t(1 + (x + 3 * y) % 90);
        DocumentWindow* form = DocumentFixture::OpenPicture(*host, dir.filePath("small.bmp"), picture);
        form->move(start);
        QCoreApplication::processEvents();
        const QPointF pointer = form->PaintBox()->mapTo(host.get(), QPointF(pixel) + QPointF(0.5, 0.5));
        auto here = [&] { return form->PaintBox()->mapFrom(host.get(), pointer); };
        QScrollBar* frameBars[] = {host->Area()->horizontalScrollBar(), host->Area()->verticalScrollBar()};

        Wheel(form->PaintBox(), here(), {0, 120}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(2));
        const QPoint under = PixelAt(form, here());
        QCOMPARE(under.x() == pixel.x(), keptX);
        QCOMPARE(under.y() == pixel.y(), keptY);
        // Moved by as much as the picture grew left of and above the pointer,
        // or not at all at the edge. Each step moves by whole pixels, so the
        // place may be off by a pixel or two.
        const QPointF middle = QPointF(pixel) + QPointF(0.5, 0.5);
        auto near = [&](QPointF expected) {
            return std::abs(form->x() - expected.x()) <= 2 && std::abs(form->y() - expected.y()) <= 2;
        };
        QVERIFY2(near(QPointF(keptX ? start.x() - middle.x() : 0, keptY ? start.y() - middle.y() : 0)),
                 qPrintable(QStringLiteral("at (%1,%2)").arg(form->x()).arg(form->y())));
        for (QScrollBar* bar : frameBars)
            QCOMPARE(bar->value(), 0);
        if (!keptX || !keptY) return;

        Wheel(form->PaintBox(), here(), {0, 120}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
        QCOMPARE(PixelAt(form, here()), pixel);
        QVERIFY(near(QPointF(start) - 3 * middle));
        // Zooming out undoes it: the window is back in its place.
        for (int factor : {2, 0}) {
            Wheel(form->PaintBox(), here(), {0, -120}, {}, Qt::ControlModifier);
            QCOMPARE(form->ZoomFactor(), int16_t(factor));
            QCOMPARE(PixelAt(form, here()), pixel);
        }
        QVERIFY2(near(start), qPrintable(QStringLiteral("at (%1,%2)").arg(form->x()).arg(form->y())));
        QCOMPARE(host->PanelPos()->text(), QStringLiteral("(%1,%2)").arg(pixel.x()).arg(pixel.y()));
    }

    // A touchpad's small steps zoom only when they make a full notch; a turn
    // the other way starts counting again.
    void touchpadZoomNeedsAFullNotch() {
        DocumentWindow* form = Open(false);
        const QPoint before = Corner(form);
        const QPointF at(50.5, 50.5);
        for (int i = 0; i < 2; ++i) {
            Wheel(form->PaintBox(), at, {0, 40}, {0, 5}, Qt::ControlModifier);
            QCOMPARE(form->ZoomFactor(), int16_t(2));
            QCOMPARE(Corner(form), before); // no scrolling either
        }
        Wheel(form->PaintBox(), at, {0, 40}, {0, 5}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 250 x 250 300%"));
        Wheel(form->PaintBox(), at, {0, 80}, {}, Qt::ControlModifier);
        Wheel(form->PaintBox(), at, {0, -80}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
        Wheel(form->PaintBox(), at, {0, -40}, {}, Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(2));
    }

    // Beside a small picture in a maximized window the wheel zooms as over it.
    void besideThePicture() {
        DocumentWindow* form = Open(true, BmpFixture::Picture(40, 30, 7));
        QWidget* viewport = form->ScrollView()->viewport();
        QVERIFY(viewport->width() > 100);
        Wheel(viewport, QPointF(viewport->width() - 5, viewport->height() - 5), {0, 120}, {},
              Qt::ControlModifier);
        QCOMPARE(form->ZoomFactor(), int16_t(4));
        QVERIFY(host->Action(CommandId::Zoom300)->isChecked());
    }

    // Zooming with the wheel over a window that is not the active one makes
    // it the active one first, so the size panel speaks of it.
    void activatesTheZoomedWindow() {
        DocumentWindow* first = Open(false, BmpFixture::Picture(40, 30, 7));
        host->Trigger(CommandId::Zoom100);
        DocumentWindow* second =
            DocumentFixture::OpenPicture(*host, dir.filePath("b.bmp"), BmpFixture::Picture(50, 20, 9));
        QCOMPARE(host->ActiveDocument(), second);
        Wheel(first->PaintBox(), QPointF(5, 5), {0, 120}, {}, Qt::ControlModifier);
        QCOMPARE(host->ActiveDocument(), first);
        QCOMPARE(first->ZoomFactor(), int16_t(2));
        QCOMPARE(second->ZoomFactor(), int16_t(0));
        QCOMPARE(host->PanelSize()->text(), QStringLiteral("Image : 40 x 30 200%"));
    }
};

QTEST_MAIN(TestDocumentWheel)
#include "test_document_wheel.moc"
