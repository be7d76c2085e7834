// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A fresh temporary directory as the home of one test, so no test reads or
// writes the real user's settings: XDG_CONFIG_HOME points to <root>/config
// and HOME to <root>/home (neither is made; the program must make what it
// writes into), and XDG_STATE_HOME (the recovery records) to <root>/state.
// The previous values come back when it is destroyed.
//
// Keep it in a std::optional and emplace() it in init(), then QVERIFY
// isValid(): the old one must be gone before the new one saves the
// environment, and an invalid one leaves the environment alone.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempConfigHome {
public:
    TempConfigHome();
    ~TempConfigHome();
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    bool isValid() const { return dir.isValid(); }
    // The temporary directory; removed with everything in it at the end.
    QString Root() const { return dir.path(); }
    // Where XDG_CONFIG_HOME points.
    QString ConfigHome() const { return configHome; }
    // The settings file the program uses there.
    QString IniPath() const { return configHome + QStringLiteral("/RadUzuzi/RADUZUZI.INI"); }
    // Points XDG_CONFIG_HOME at another directory (inside Root() to be cleaned up).
    void SetConfigHome(const QString& path);

private:
    struct SavedVariable {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    static SavedVariable Save(const char* name);
    static void Restore(const SavedVariable& saved);

    SavedVariable oldConfigHome;
    SavedVariable oldHome;
    SavedVariable oldStateHome;
    QTemporaryDir dir;
    QString configHome;
};
