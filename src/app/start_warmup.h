#pragma once

#include <thread>

// Work of the start that the main thread would otherwise wait for, done on
// threads of their own while the main thread talks to the window system.
// Nothing here changes what the program does; it only finds things loaded.
//
//   StartWarmup warmup;          // before the application object
//   QApplication app(argc, argv);
//   warmup.ApplicationCreated();
//   ...
//   warmup.Finish();             // before the application object goes
class StartWarmup {
public:
    // Reads the font configuration (a few milliseconds of files and XML),
    // which the first text drawn would wait for.
    StartWarmup();
    ~StartWarmup();
    StartWarmup(const StartWarmup&) = delete;
    StartWarmup& operator=(const StartWarmup&) = delete;

    // Waits for the font configuration, so that Qt's font database finds it
    // read; connects to the session bus, which showing the first window
    // waits for; and loads the image format plugins, which the first icon of
    // Qt's style would otherwise load on the main thread.
    void ApplicationCreated();

    // Waits for them all; the plugins' loader and the bus connection must not
    // outlive the application.
    void Finish();

private:
    std::jthread fonts;
    std::jthread sessionBus;
    std::jthread imagePlugins;
};
