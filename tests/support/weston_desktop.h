// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A Wayland desktop of its own for end-to-end tests: weston with its desktop
// shell and the CPU renderer, in a runtime folder of its own, either headless
// (no input devices; screenshots through weston's screenshooter) or nested
// in an X display, whose mouse and keyboard it takes (xdotool then drives the
// program through weston).

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class XDesktop;

class WestonDesktop {
public:
    WestonDesktop() = default;
    WestonDesktop(const WestonDesktop&) = delete;
    WestonDesktop& operator=(const WestonDesktop&) = delete;
    ~WestonDesktop();

    // Starts weston headless, `size` pixels large; false with the reason when
    // weston is missing or does not come up.
    bool StartHeadless(QSize size, QString* why);
    // Starts weston in a window that covers the screen of `x`.
    bool StartNested(XDesktop& x, QString* why);

    // Starts build/raduzuzi on weston (QT_QPA_PLATFORM=wayland, no X
    // display) with a settings home of its own, in `workDir`.
    bool StartProgram(const QString& configHome, const QString& workDir, const QStringList& arguments = {});
    QProcess& Program() { return app; }
    // What the program wrote to its standard output and error so far.
    QString ProgramOutput();

    // A screenshot of the headless output (weston's screenshooter).
    bool Screenshot(const QString& pngPath);

    // Nested weston moves its pointer by the X pointer's motion, not to its
    // place: after a sweep to the far corner and back to (0, 0) both
    // pointers agree, and X screen positions are weston's.
    static void AlignPointer(XDesktop& x);

private:
    bool Launch(const QStringList& backendArguments, const QString& x11Display, QString* why);

    std::unique_ptr<QTemporaryDir> runtime;
    QProcess weston;
    QProcess app;
    QString socket;
};
