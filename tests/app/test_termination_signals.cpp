// SPDX-License-Identifier: GPL-3.0-or-later

// SIGTERM, SIGINT and SIGHUP reach the event loop as a Qt signal through the
// self-pipe, each arrival once, also when several come at once; the handlers
// before come back when the object goes.

#include "app/termination_signals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <unistd.h>

class TestTerminationSignals : public QObject {
    Q_OBJECT
private slots:
    void signalArrivesAsQtSignal_data();
    void signalArrivesAsQtSignal();
    void severalSignalsEachArrive();
    void onlyOneObjectHandles();
    void previousHandlersComeBack();
};

void TestTerminationSignals::signalArrivesAsQtSignal_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTerminationSignals::signalArrivesAsQtSignal() {
    QFETCH(int, number);
    TerminationSignals handler;
    QVERIFY(handler.Active());
    QSignalSpy spy(&handler, &TerminationSignals::received);
    QCOMPARE(::kill(::getpid(), number), 0);
    // Not from inside the handler: only once the event loop runs.
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), number);
}

void TestTerminationSignals::severalSignalsEachArrive() {
    TerminationSignals handler;
    QSignalSpy spy(&handler, &TerminationSignals::received);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
    QCOMPARE(spy.at(1).at(0).toInt(), int(SIGHUP));
}

void TestTerminationSignals::onlyOneObjectHandles() {
    TerminationSignals first;
    TerminationSignals second;
    QVERIFY(first.Active());
    QVERIFY(!second.Active());
    QSignalSpy spy(&first, &TerminationSignals::received);
    QCOMPARE(::kill(::getpid(), SIGINT), 0);
    QTRY_COMPARE(spy.count(), 1);
}

void TestTerminationSignals::previousHandlersComeBack() {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QCOMPARE(::sigaction(SIGHUP, &ignore, &old), 0);
    {
        TerminationSignals handler;
        struct sigaction now {};
        QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
        QVERIFY(now.sa_handler != SIG_IGN);
    }
    struct sigaction after {};
    QCOMPARE(::sigaction(SIGHUP, &old, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
    // A new object takes them again.
    TerminationSignals again;
    QVERIFY(again.Active());
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "test_termination_signals.moc"
