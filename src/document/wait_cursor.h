// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The hourglass over every control for the length of one operation; the
// cursor shown before comes back however the operation ends.
//
// While no window of the program is on the screen yet (the files opened at
// the start, before the main window's first picture) there is nothing to show
// it on, and it is left out: making the cursor reads the cursor theme's
// files, which costs more than opening a car file.

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>

class WaitCursor {
public:
    WaitCursor() : shown(AnyWindowOnScreen()) {
        if (shown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    static bool AnyWindowOnScreen() {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* w) { return w->isExposed(); });
    }

    bool shown;
};
