// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread. The handler
// only writes the signal's number into one end of a socket pair (write() is
// safe in a handler; nothing else the program does is); a socket notifier on
// the other end turns it into `received` in the event loop, where the
// program may do whatever ending needs.
//
// One object at a time; the previous handlers come back when it goes.

#include <QObject>
#include <array>
#include <csignal>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The handlers are in place.
    bool Active() const { return active; }

    static constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

signals:
    // One of the handled signals arrived (its number); each arrival once.
    void received(int signalNumber);

private:
    void Drain();

    int fds[2] = {-1, -1}; // [0] read by the notifier, [1] written by the handler
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, Handled.size()> previous{};
    bool active = false;
};
