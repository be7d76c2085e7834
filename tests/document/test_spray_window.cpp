// SPDX-License-Identifier: GPL-3.0-or-later

// The spray in a document window: the window's clock ticks it while the
// button is held and stops at the release; the screen follows every tick.

#include "document/document_window.h"
#include "document/model/tools/spray_tool.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

int Inked(const QImage& picture, uint8_t colour) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixelIndex(x, y) == colour;
    return n;
}

} // namespace

class TestSprayWindow : public QObject {
    Q_OBJECT
private slots:
    void ticksWhileTheButtonIsHeld() {
        ScriptedDialogs::Install();
        QTemporaryDir dir;
        FakeHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        DocumentWindow* d = DocumentFixture::OpenPicture(host, dir.filePath(QStringLiteral("p.bmp")),
                                                         BmpFixture::Picture(100, 80, 2));
        host.state.CurrentTool = ToolKind::Spray;
        d->Gesture().SetPenSize(3);
        d->Document().SetForeIndex(33);
        d->MousePressed(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
        const int pressed = Inked(d->Document().Picture(), 33);
        QVERIFY(pressed > 0);
        // The clock sprays on while the button is held.
        QTRY_VERIFY(Inked(d->Document().Picture(), 33) > pressed + SprayPixelsPerTick / 2);
        d->MouseReleased(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
        const QImage released = d->Document().Picture().copy();
        QTest::qWait(4 * SprayTickMilliseconds);
        QCOMPARE(d->Document().Picture(), released);
        QCOMPARE(d->Document().UndoCount(), int16_t(1));
        QCOMPARE(d->Document().UndoName(), QStringLiteral("Spray"));
        // The screen shows every sprayed pixel (1:1 at 100 %).
        const QImage shown = d->PaintBox()->grab().toImage();
        for (int y = 0; y < released.height(); ++y)
            for (int x = 0; x < released.width(); ++x)
                if (released.pixelIndex(x, y) == 33)
                    QCOMPARE(shown.pixel(x, y) | 0xFF000000u, released.color(33) | 0xFF000000u);
    }
};

QTEST_MAIN(TestSprayWindow)
#include "test_spray_window.moc"
