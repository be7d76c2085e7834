// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/start_warmup.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QImageReader>
#include <QtGlobal>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

StartWarmup::StartWarmup() : fonts([] { FcInit(); }) {}

StartWarmup::~StartWarmup() {
    Finish();
}

void StartWarmup::Finish() {
    if (fonts.joinable()) fonts.join();
    if (imagePlugins.joinable()) imagePlugins.join();
    if (sessionBus.joinable()) sessionBus.join();
}

bool StartWarmup::SessionBusWithoutFork(const QByteArray& address, const QByteArray& runtimeDir) {
    if (!address.isEmpty()) return !address.contains("autolaunch:");
    if (runtimeDir.isEmpty()) return false;
    struct stat info {};
    const QByteArray socket = runtimeDir + "/bus";
    return ::stat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void StartWarmup::ApplicationCreated() {
    if (fonts.joinable()) fonts.join();
    if (sessionBus.joinable() || imagePlugins.joinable()) return;
    if (!SessionBusWithoutFork(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR"))) return;
    // Qt's accessibility bridge connects to the session bus when the first
    // window shows, and the main thread waits for the connection there.
    sessionBus = std::jthread([] { (void)QDBusConnection::sessionBus().isConnected(); });
    LoadImagePlugins();
}

void StartWarmup::FirstWindowShown() {
    if (!imagePlugins.joinable()) LoadImagePlugins();
}

void StartWarmup::LoadImagePlugins() {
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
