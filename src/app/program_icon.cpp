#include "app/program_icon.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <optional>

namespace {

// The same PNG files are installed into the hicolor theme. They are read as
// PNG by name: QIcon::addFile would first ask every image format plugin
// whether it knows the file, loading them all (and libjpeg) at the start.
QIcon LoadIcon(int largest) {
    QIcon icon;
    for (const int size : ProgramIconSizes) {
        if (size > largest) continue;
        QImageReader reader(QStringLiteral(":/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size),
                            QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Decoded once; let go with the application, while pixmaps may still be freed.
struct DecodedIcons {
    std::optional<QIcon> all, title;
};

DecodedIcons& Icons() {
    static DecodedIcons icons;
    if (!icons.all && !icons.title) qAddPostRoutine([] { Icons() = {}; });
    return icons;
}

} // namespace

QIcon ProgramIcon() {
    std::optional<QIcon>& icon = Icons().all;
    if (!icon) icon = LoadIcon(ProgramIconSizes.back());
    return *icon;
}

QIcon ProgramTitleIcon() {
    std::optional<QIcon>& icon = Icons().title;
    if (!icon) icon = LoadIcon(ProgramTitleIconLargest);
    return *icon;
}
