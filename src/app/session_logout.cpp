// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/session_logout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <X11/ICE/ICElib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

SessionLogout* attached = nullptr;

class QtSessionRequest final : public SessionLogout::Request {
public:
    explicit QtSessionRequest(QSessionManager& manager) : manager(manager) {}
    bool AllowsInteraction() override { return manager.allowsInteraction(); }
    void Release() override { manager.release(); }
    void Cancel() override { manager.cancel(); }
    QStringList RestartCommand() const override { return manager.restartCommand(); }
    void SetRestartCommand(const QStringList& command) override { manager.setRestartCommand(command); }
    void SetRestartHint(QSessionManager::RestartHint hint) override { manager.setRestartHint(hint); }

private:
    QSessionManager& manager;
};

// libICE's own handler ends the program with exit() when the connection to
// the session manager breaks. Returning instead leaves the connection marked
// broken, so that libICE reads and writes nothing on it any more; its socket,
// which stays readable at its end for ever, is replaced by a descriptor that
// never is, or Qt's notifier on it would keep the event loop spinning. The
// connection itself stays Qt's to close at the end.
void LetSessionConnectionGo(IceConn connection) {
    const int socket = IceConnectionNumber(connection);
    const int quiet = eventfd(0, EFD_CLOEXEC);
    if (socket >= 0 && quiet >= 0) dup3(quiet, socket, O_CLOEXEC);
    if (quiet >= 0) close(quiet);
    if (attached) attached->ConnectionLost();
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

SessionLogout::SessionLogout(Host& host, QObject* parent) : QObject(parent), host(host) {}

SessionLogout::~SessionLogout() {
    // The handler stays: the connection is closed only after this is gone.
    if (attached == this) attached = nullptr;
}

void SessionLogout::Attach(QGuiApplication& app) {
    attached = this;
    IceSetIOErrorHandler(LetSessionConnectionGo);
    // A message to a session manager that has just gone away would otherwise
    // end the program by SIGPIPE before the broken connection is noticed.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }

    // Direct: the request is only valid while the signal is being emitted.
    connect(
        &app, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            QtSessionRequest request(manager);
            CommitData(request);
        },
        Qt::DirectConnection);
    connect(
        &app, &QGuiApplication::saveStateRequest, this,
        [this](QSessionManager& manager) {
            QtSessionRequest request(manager);
            SaveState(request);
        },
        Qt::DirectConnection);
}

void SessionLogout::CommitData(Request& request) {
    // A request that comes while the user answers the questions of another
    // one is answered by those.
    if (committing) return;
    committing = true;
    struct EndOfCommit {
        bool& flag;
        ~EndOfCommit() { flag = false; }
    } endOfCommit{committing};

    // What was answered for an earlier request is not an answer to this one.
    Forget();
    // Before anything is asked: the session may end while the questions wait.
    host.WriteRecoveryRecords();
    // Nothing to ask: the request is done at once, without taking a turn
    // from the programs that have something to ask.
    if (!host.HasChangedDocuments()) return;
    // Without a turn the questions wait for the close at the end of the
    // session, as they did before session managers asked first.
    if (!request.AllowsInteraction()) return;
    // The session manager went away while the program waited for its turn:
    // no logout is coming, and the user goes on working.
    if (connectionLost) return;
    if (!host.AskToSaveChangedDocuments()) {
        request.Cancel();
        return;
    }
    request.Release();
    // Without the session manager no end of the session follows the answers.
    if (connectionLost) return;
    answered = true;
    host.SetChangesAnswered(true);
    qApp->installEventFilter(this);
}

void SessionLogout::SaveState(Request& request) {
    // The program is started again at the next login as the session manager
    // usually does, by its own file rather than by the name it was started
    // with, which may be relative to a folder the session does not start in.
    QStringList command = request.RestartCommand();
    const QString program = QCoreApplication::applicationFilePath();
    if (!command.isEmpty() && !program.isEmpty()) {
        command.first() = program;
        request.SetRestartCommand(command);
    }
    request.SetRestartHint(QSessionManager::RestartIfRunning);
}

void SessionLogout::ConnectionLost() {
    connectionLost = true;
    // No session end follows the answers any more.
    Forget();
}

bool SessionLogout::eventFilter(QObject* watched, QEvent* event) {
    // The user works on after the answers (the logout was cancelled
    // elsewhere, or has not come yet): a later close asks again.
    if (answered && IsUserInput(event->type())) Forget();
    return QObject::eventFilter(watched, event);
}

void SessionLogout::Forget() {
    if (!answered) return;
    answered = false;
    qApp->removeEventFilter(this);
    host.SetChangesAnswered(false);
}
