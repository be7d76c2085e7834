#include "app/start_warmup.h"

#include <QBuffer>
#include <QByteArray>
#include <QDBusConnection>
#include <QImageReader>
#include <fontconfig/fontconfig.h>

StartWarmup::StartWarmup() : fonts([] { FcInit(); }) {}

StartWarmup::~StartWarmup() {
    Finish();
}

void StartWarmup::Finish() {
    if (fonts.joinable()) fonts.join();
    if (imagePlugins.joinable()) imagePlugins.join();
    if (sessionBus.joinable()) sessionBus.join();
}

void StartWarmup::ApplicationCreated() {
    if (fonts.joinable()) fonts.join();
    if (imagePlugins.joinable()) return;
    // Qt's accessibility bridge connects to the session bus when the first
    // window shows, and the main thread waits for the connection there (or,
    // without a bus, for the attempt to start one).
    sessionBus = std::jthread([] { (void)QDBusConnection::sessionBus().isConnected(); });
    imagePlugins = std::jthread([] {
        // Bytes that no format knows make the reader ask every plugin, which
        // loads them all into the one plugin loader that the program shares.
        QByteArray nothing(16, '\0');
        QBuffer buffer(&nothing);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        (void)reader.canRead();
    });
}
