// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The built-in guide: a browser over the help page compiled into the
// program. A window of its own beside the main window, which owns it.

#include <QWidget>

class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

    QTextBrowser* Browser = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
