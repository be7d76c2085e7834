// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A private Xvfb display with xdotool to drive the real executable the way a
// painter does: keyboard and mouse on real X windows.

#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class XDesktop {
public:
    XDesktop() = default;
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;
    ~XDesktop();

    // Starts Xvfb on a free display; false with the reason when Xvfb or
    // xdotool is missing or the server does not come up.
    bool Start(QString* why);

    // Ends the X server at once, as a crash of the display does: the
    // program loses its connection.
    void KillServer();

    // Starts a window manager (openbox) on the display, with settings and
    // caches in a folder of its own; false with the reason when it is not
    // installed or does not take over the screen.
    bool StartWindowManager(QString* why);

    // Starts build/raduzuzi on the display with a settings home of its own,
    // in `workDir`, with `arguments` on its command line.
    bool StartProgram(const QString& configHome, const QString& workDir, const QStringList& arguments = {});
    bool WaitProgramExit(int ms);
    // Starts the program as StartProgram does and opens `path` through
    // File > Open with the keyboard. The main window's id; empty with the
    // reason in `why` when the program or one of its windows did not come up.
    QString StartAndOpen(const QString& configHome, const QString& workDir, const QString& path,
                         QString* why);

    // xdotool with `args`; its standard output, trimmed.
    QString Tool(const QStringList& args, int timeoutMs = 15000);
    // The program's main window: the largest of the visible windows titled
    // RadUzuzi (the palette window carries the same title), waiting up to 15 s
    // for it; empty when there is none.
    QString MainWindow();
    // The newest visible window whose title matches `pattern`, waiting up to `ms`.
    QString WaitWindow(const QString& pattern, int ms = 20000);
    void Focus(const QString& windowId);
    // The keyboard follows the pointer again, as on a fresh server: no window
    // holds the focus until one asks for it. False when Debian's python3 with
    // python3-xlib is missing.
    bool FocusFollowsPointer();
    void Keys(const QStringList& keys);
    void Type(const QString& text);
    // Mouse in screen coordinates.
    void MoveTo(int x, int y);
    void Press(int button);
    void Release(int button);
    // Window geometry (x, y, width, height) of the window's client area.
    bool Geometry(const QString& windowId, int* x, int* y, int* w, int* h);
    // A screenshot of the whole display (needs ImageMagick's import).
    bool Screenshot(const QString& pngPath);
    // What xprop says of property `name` of a window (a decimal id, as xdotool
    // gives them), or of the root window with an empty id.
    QString Property(const QString& windowId, const QString& name);
    // The window manager's stacking order of its windows, bottom first, as
    // decimal ids; empty without a window manager.
    QStringList Stacking();
    // The visible windows of the program (by its window class) with their
    // geometry.
    QList<QPair<QString, QRect>> ProgramWindows();

    // Clicks the left button at `p` (screen coordinates).
    void Click(QPoint p);
    // The titles of the menu bar at the top of the window `windowId`, left to
    // right, in screen coordinates: found on a screenshot as the runs of
    // text in the bar. Empty when no screenshot could be taken.
    QList<QRect> MenuBarTitles(const QString& windowId);
    // Opens the menu under title `title` (an index into MenuBarTitles) with a
    // mouse click and returns its items top to bottom in screen coordinates
    // (separators left out), found as the rows of text of the popup that
    // appeared. Empty when no menu opened.
    QList<QRect> OpenMenuWithMouse(const QString& windowId, int title);
    // The program runs and has not died (a zombie counts as dead).
    bool ProgramAlive();

    // What the program wrote to its standard output and error so far.
    QString ProgramOutput();

    QString Display() const { return display; }
    QProcess& Program() { return app; }

private:
    // Whether the server answers a client.
    bool Answers();

    // A screenshot as a picture, in a scratch file of our own.
    QImage Shot();

    QString xvfb, xdotool, display;
    int shots = 0;
    QProcess server;
    QProcess app;
    QProcess windowManager;
    std::unique_ptr<QTemporaryDir> windowManagerHome;
};

// The top-left pixel of the first square of at least `side` x `side` pixels
// of `color` inside `area` of `shot`, or (-1, -1).
QPoint FindSquare(const QImage& shot, const QRect& area, QRgb color, int side);

// Exits through the active document's File menu; the titles of the documents
// the program wrote at exit, most recently active first ("<no clean exit>"
// when it did not end cleanly).
QStringList ExitAndReadDesktop(XDesktop& desk, const QString& mainWindow, const QString& ini);
