// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/termination_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// The handler's end of the pair; -1 while no object listens.
std::atomic<int> handlerFd{-1};

void OnSignal(int number) {
    const int saved = errno;
    const int fd = handlerFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // Non-blocking: should the pair be full, the signals already in it end the program anyway.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (handlerFd.load() >= 0) return; // another object has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    handlerFd.store(fds[1]);
    notifier = std::make_unique<QSocketNotifier>(qintptr(fds[0]), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { Drain(); });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on as if nothing happened.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &action, &previous[i]);
    active = true;
}

TerminationSignals::~TerminationSignals() {
    if (active) {
        for (size_t i = 0; i < Handled.size(); ++i)
            ::sigaction(Handled[i], &previous[i], nullptr);
        handlerFd.store(-1);
    }
    notifier.reset();
    for (int& fd : fds)
        if (fd >= 0) ::close(std::exchange(fd, -1));
}

void TerminationSignals::Drain() {
    // A receiver may end with this object.
    const QPointer<TerminationSignals> alive(this);
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(fds[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n && alive; ++i)
            emit received(int(bytes[i]));
        if (!alive) return;
    }
}
