// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/program_icon.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <map>
#include <optional>

namespace {

// Each size decoded once; let go with the application, while pixmaps may
// still be freed.
struct DecodedIcons {
    std::map<int, QPixmap> sizes;
    std::optional<QIcon> all, title;
    bool released = false; // by the application's end
};

DecodedIcons& Icons() {
    static DecodedIcons icons;
    if (!icons.released) {
        icons.released = true;
        qAddPostRoutine([] { Icons() = {}; });
    }
    return icons;
}

// The same PNG files are installed into the hicolor theme. They are read as
// PNG by name: QIcon::addFile would first ask every image format plugin
// whether it knows the file, loading them all (and libjpeg) at the start.
template <std::size_t N>
QIcon LoadIcon(const std::array<int, N>& sizes) {
    QIcon icon;
    for (const int size : sizes) {
        auto [at, added] = Icons().sizes.try_emplace(size);
        if (added) {
            QImageReader reader(QStringLiteral(":/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size),
                                QByteArrayLiteral("png"));
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (!image.isNull()) at->second = QPixmap::fromImage(image);
        }
        if (!at->second.isNull()) icon.addPixmap(at->second);
    }
    return icon;
}

} // namespace

QIcon ProgramIcon() {
    std::optional<QIcon>& icon = Icons().all;
    if (!icon) icon = LoadIcon(ProgramIconSizes);
    return *icon;
}

QIcon ProgramTitleIcon() {
    std::optional<QIcon>& icon = Icons().title;
    if (!icon) icon = LoadIcon(ProgramTitleIconSizes);
    return *icon;
}
