// SPDX-License-Identifier: GPL-3.0-or-later

// The hourglass of long operations: shown over the program's windows while
// one is on the screen, left out before any is, and the cursor before it
// comes back however the operations nest.

#include "document/wait_cursor.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

Qt::CursorShape ScreenCursorShape() {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

class TestWaitCursor : public QObject {
    Q_OBJECT

private slots:
    void leftOutWhileNoWindowIsOnTheScreen() {
        QWidget hidden; // created, never shown
        hidden.winId();
        {
            const WaitCursor busy;
            QCOMPARE(QApplication::overrideCursor(), nullptr);
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void shownAndRestoredOverAWindowOnTheScreen() {
        auto window = std::make_unique<QWidget>();
        window->resize(120, 80);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setOverrideCursor(Qt::CrossCursor); // a drag's cursor
        {
            const WaitCursor outer;
            QCOMPARE(ScreenCursorShape(), Qt::WaitCursor);
            {
                const WaitCursor inner;
                QCOMPARE(ScreenCursorShape(), Qt::WaitCursor);
            }
            QCOMPARE(ScreenCursorShape(), Qt::WaitCursor);
        }
        QCOMPARE(ScreenCursorShape(), Qt::CrossCursor);
        QApplication::restoreOverrideCursor();
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // An operation that ends by throwing gives the cursor back too.
        try {
            const WaitCursor busy;
            throw 1;
        } catch (int) {
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestWaitCursor)
#include "test_wait_cursor.moc"
