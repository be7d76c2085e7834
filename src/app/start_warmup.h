// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <thread>

// Work of the start that the main thread would otherwise wait for, done on
// threads of their own while the main thread talks to the window system.
// Nothing here changes what the program does; it only finds things loaded.
//
//   StartWarmup warmup;          // before the application object
//   QApplication app(argc, argv);
//   warmup.ApplicationCreated();
//   splash->ShowAndPaint();
//   warmup.FirstWindowShown();
//   ...
//   warmup.Finish();             // before the application object goes
//
// No thread of the warm-up runs while the session bus may be started with a
// fork (no bus address, or one that asks for an autolaunch): a child forked
// while another thread holds a lock (of the allocator, the dynamic loader)
// can wait for it forever, and the start with it. It happened under
// AddressSanitizer. The bus is then left to Qt on the main thread, as
// without the warm-up, and the plugins follow the first window.
class StartWarmup {
public:
    // Reads the font configuration (a few milliseconds of files and XML),
    // which the first text drawn would wait for.
    StartWarmup();
    ~StartWarmup();
    StartWarmup(const StartWarmup&) = delete;
    StartWarmup& operator=(const StartWarmup&) = delete;

    // Waits for the font configuration, so that Qt's font database finds it
    // read. Where the session bus is reached without a fork, connects to it
    // (showing the first window waits for the connection) and loads the
    // image format plugins, which the first icon of Qt's style would
    // otherwise load on the main thread.
    void ApplicationCreated();

    // After the first window has shown (its bus connection, or the attempt
    // to start a bus, is over): loads the image format plugins, when that is
    // not under way yet.
    void FirstWindowShown();

    // Waits for them all; the plugins' loader and the bus connection must not
    // outlive the application.
    void Finish();

    // Whether reaching the session bus of this environment involves no fork:
    // an address without "autolaunch:", or none and the bus socket in
    // XDG_RUNTIME_DIR, where libdbus looks before it starts a bus.
    static bool SessionBusWithoutFork(const QByteArray& address, const QByteArray& runtimeDir);

private:
    void LoadImagePlugins();

    std::jthread fonts;
    std::jthread sessionBus;
    std::jthread imagePlugins;
};
