// SPDX-License-Identifier: GPL-3.0-or-later

// Pointer positions to image pixels on a scaled screen: with QT_SCALE_FACTOR
// 1.25, 1.5 or 2 Qt reports a device pixel d as the logical position
// d / scale, with a fraction (in the window's position of the event; a child
// widget gets its own position rounded). Every such position inside a picture
// pixel must give that pixel, at every zoom, for the tools and the position
// panel alike.

#include "document/document_window.h"
#include "document/model/picture_view.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// The logical positions Qt reports for the device pixels that show picture
// pixel `pixel` at magnification `magnification` on a screen scaled by `scale`.
QList<double> PositionsInside(int pixel, int magnification, double scale) {
    QList<double> positions;
    const double left = double(pixel * magnification), right = double((pixel + 1) * magnification);
    for (int d = int(std::ceil(left * scale)); double(d) / scale < right; ++d)
        positions << double(d) / scale;
    return positions;
}

// A mouse event at `at` of `widget`. `asQtDelivers`: as Qt hands it to a
// child widget on a scaled screen, its position rounded to whole pixels and
// its position in the window exact; otherwise with the fraction in the
// position itself and no window position, as an event the program makes.
void Send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, bool asQtDelivers) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    const QPointF global = widget->mapToGlobal(at);
    if (asQtDelivers) {
        QMouseEvent event(type, QPointF(at.toPoint()), widget->mapTo(widget->window(), at), global, which,
                          held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    } else {
        QMouseEvent event(type, at, global, which, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

class TestPointerPixel : public QObject {
    Q_OBJECT

private slots:
    void everyPositionInsideAPixelGivesThatPixel_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("zoom");
        for (double scale : {1.0, 1.25, 1.5, 2.0})
            for (int zoom : {0, 2, 4, 6, 8})
                QTest::addRow("scale %g, zoom factor %d", scale, zoom) << scale << zoom;
    }
    void everyPositionInsideAPixelGivesThatPixel() {
        QFETCH(double, scale);
        QFETCH(int, zoom);
        const int magnification = std::max(zoom, 1);
        int checked = 0;
        for (int pixel : {0, 1, 2, 7, 100, 163, 255}) {
            const QList<double> inside = PositionsInside(pixel, magnification, scale);
            QVERIFY(!inside.isEmpty());
            // The last device pixel of the picture pixel is the one that
            // rounding gave to the next pixel.
            for (double x : inside)
                for (double y : {inside.first(), inside.last()}) {
                    const QPoint got = ImagePoint(QPointF(x, y), zoom);
                    if (got != QPoint(pixel, pixel))
                        QFAIL(qPrintable(QStringLiteral("(%1, %2) gave (%3,%4), not pixel %5")
                                             .arg(x)
                                             .arg(y)
                                             .arg(got.x())
                                             .arg(got.y())
                                             .arg(pixel)));
                    ++checked;
                }
        }
        QVERIFY(checked > 0);
    }

    // Left of and above the picture the position rounds down too; the zoomed
    // division then truncates toward zero, so just beside the picture a tool
    // still finds column or row 0.
    void besideThePicture_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("half a pixel left, 1:1") << QPointF(-0.5, 3.5) << 0 << QPoint(-1, 3);
        QTest::newRow("half a pixel above, 1:1") << QPointF(2.25, -0.5) << 0 << QPoint(2, -1);
        QTest::newRow("half a pixel left, 200%") << QPointF(-0.5, 3.5) << 2 << QPoint(0, 1);
        QTest::newRow("3.5 left, 200%") << QPointF(-3.5, 0) << 2 << QPoint(-2, 0);
        QTest::newRow("right of a 256 wide picture") << QPointF(256.5, 0.5) << 0 << QPoint(256, 0);
    }
    void besideThePicture() {
        QFETCH(QPointF, at);
        QFETCH(int, zoom);
        QFETCH(QPoint, pixel);
        QCOMPARE(ImagePoint(at, zoom), pixel);
    }

    // Through the paint box itself: the pen paints, and the position panel
    // names, the pixel under a fractional position.
    void penAndPositionPanel_data() {
        QTest::addColumn<int>("zoom"); // 0 for 100 %, 2 for 200 %
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("asQtDelivers");
        for (bool qt : {true, false}) {
            const QByteArray how = qt ? " (as Qt delivers it)" : " (fraction in the position)";
            QTest::newRow("100%, last half of a pixel (scale 2)" + how)
                << 0 << QPointF(10.5, 20.5) << QPoint(10, 20) << qt;
            QTest::newRow("100%, last third (scale 1.5)" + how)
                << 0 << QPointF(4.6667, 7.6667) << QPoint(4, 7) << qt;
            QTest::newRow("200%, last device pixel (scale 2)" + how)
                << 2 << QPointF(21.5, 41.5) << QPoint(10, 20) << qt;
            QTest::newRow("200%, scale 1.25" + how) << 2 << QPointF(3.2, 5.6) << QPoint(1, 2) << qt;
            QTest::newRow("200%, start of a pixel" + how) << 2 << QPointF(22.0, 40.0) << QPoint(11, 20) << qt;
        }
    }
    void penAndPositionPanel() {
        QFETCH(int, zoom);
        QFETCH(QPointF, at);
        QFETCH(QPoint, pixel);
        QFETCH(bool, asQtDelivers);
        ScriptedDialogs::Install();
        QTemporaryDir dir;
        FakeHost host;
        host.State().ForeIndex = 5;
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage picture = BmpFixture::Picture(40, 30, 9);
        DocumentWindow* form = DocumentFixture::OpenPicture(host, dir.filePath("pic.bmp"), picture);
        if (zoom == 2) host.Trigger(CommandId::Zoom200);
        host.State().CurrentTool = ToolKind::Pen;

        Send(form->PaintBox(), QEvent::MouseMove, at, Qt::NoButton, asQtDelivers);
        const QString position = QStringLiteral("(%1,%2)").arg(pixel.x()).arg(pixel.y());
        QCOMPARE(host.PanelPos()->text(), position);
        Send(form->PaintBox(), QEvent::MouseButtonPress, at, Qt::LeftButton, asQtDelivers);
        Send(form->PaintBox(), QEvent::MouseButtonRelease, at, Qt::LeftButton, asQtDelivers);
        QCOMPARE(host.PanelPos()->text(), position);

        QImage expected = picture.copy();
        expected.setPixel(pixel, 5);
        COMPARE_PICTURES(form->Document().Picture(), expected);
    }
};

QTEST_MAIN(TestPointerPixel)
#include "test_pointer_pixel.moc"
