// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/temp_config_home.h"

#include <QtGlobal>

// Redirects the three environment variables for one test and puts them back afterwards: the
// constructor saves each one through Save() before it changes the first, and the destructor hands
// the saved records to Restore().
TempConfigHome::TempConfigHome()
    : oldConfigHome(Save("XDG_CONFIG_HOME")), oldHome(Save("HOME")), oldStateHome(Save("XDG_STATE_HOME")) {
    if (!dir.isValid()) return; // the test checks isValid() before it goes on
    SetConfigHome(dir.path() + QStringLiteral("/config"));
    qputenv("HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_STATE_HOME", (dir.path() + QStringLiteral("/state")).toUtf8());
}

TempConfigHome::~TempConfigHome() {
    Restore(oldConfigHome);
    Restore(oldHome);
    Restore(oldStateHome);
}

void TempConfigHome::SetConfigHome(const QString& path) {
    configHome = path;
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
}

// An unset variable and one set to nothing both read as empty bytes, so wasSet has to keep them
// apart for Restore().
TempConfigHome::SavedVariable TempConfigHome::Save(const char* name) {
    return {name, qEnvironmentVariableIsSet(name), qgetenv(name)};
}

void TempConfigHome::Restore(const SavedVariable& saved) {
    if (saved.wasSet)
        qputenv(saved.name, saved.value);
    else
        qunsetenv(saved.name);
}
