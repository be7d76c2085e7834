// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Logout through the X session manager. When the session manager asks the
// program to save (the commit request of a logout), the program asks for its
// turn to talk to the user and then asks about every changed document as
// closing the main window does: Yes saves (a save that fails or is cancelled
// cancels the logout), No leaves the document unsaved, Cancel cancels the
// logout. With no changed document nothing is asked. The answers hold for the
// close that ends the session, so nothing is asked twice, until the user
// touches the program again or the next request comes. A session manager
// that goes away leaves the program running.

#include <QObject>
#include <QSessionManager>
#include <QString>
#include <QStringList>

class QGuiApplication;

class SessionLogout : public QObject {
    Q_OBJECT
public:
    // What the logout needs of the main window.
    class Host {
    public:
        virtual ~Host() = default;
        // A document holds changes that are not saved.
        virtual bool HasChangedDocuments() const = 0;
        // Asks about every changed document as closing does; true when the
        // session may end (each was saved, or left unsaved by the user).
        virtual bool AskToSaveChangedDocuments() = 0;
        // While set, closing the main window does not ask about the changed
        // documents again.
        virtual void SetChangesAnswered(bool answered) = 0;
        // Writes the recovery record of every changed document now and waits
        // for it: a session that ends without the program's help (killed
        // after the questions time out) leaves them for the next start.
        virtual void WriteRecoveryRecords() = 0;
    };

    // What the handlers need of a request of the session manager; the
    // program's is QSessionManager's.
    class Request {
    public:
        virtual ~Request() = default;
        // Waits for the program's turn to ask the user; false when the user
        // may not be asked.
        virtual bool AllowsInteraction() = 0;
        // Done asking: the next program may ask its user.
        virtual void Release() = 0;
        // The logout does not go on.
        virtual void Cancel() = 0;
        virtual QStringList RestartCommand() const = 0;
        virtual void SetRestartCommand(const QStringList& command) = 0;
        virtual void SetRestartHint(QSessionManager::RestartHint hint) = 0;
    };

    explicit SessionLogout(Host& host, QObject* parent = nullptr);
    ~SessionLogout() override;

    // Answers the session manager's requests to `app` from now on, and keeps
    // a broken connection to the session manager from ending the program.
    void Attach(QGuiApplication& app);

    // The one handler of the commit request (every save of the session,
    // the logout's included).
    void CommitData(Request& request);
    // The save-state request: only says how the program is started again at
    // the next login. It asks nothing and writes nothing.
    void SaveState(Request& request);

    // The connection to the session manager broke: no turn to ask the user
    // comes any more, and nothing waits for the answers.
    void ConnectionLost();
    bool IsConnectionLost() const { return connectionLost; }

    // The user answered the questions of the last request, and has not
    // touched the program since.
    bool Answered() const { return answered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Forget();

    Host& host;
    bool answered = false;
    bool connectionLost = false;
    bool committing = false;
};
