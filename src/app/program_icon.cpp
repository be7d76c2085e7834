#include "app/program_icon.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPixmap>
#include <QString>
#include <mutex>
#include <optional>

namespace {

// The same PNG files are installed into the hicolor theme. They are read as
// PNG by name: QIcon::addFile would first ask every image format plugin
// whether it knows the file, loading them all (and libjpeg) at the start.
QImage DecodeIconImage(int size) {
    QImageReader reader(QStringLiteral(":/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size),
                        QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::once_flag titleImagesDecoded;
std::array<QImage, ProgramIconSizes.size()> titleImages; // the sizes up to the title's largest

QIcon LoadIcon(int largest) {
    DecodeProgramTitleIconImages();
    QIcon icon;
    for (size_t i = 0; i < ProgramIconSizes.size(); ++i) {
        const int size = ProgramIconSizes[i];
        if (size > largest) continue;
        const QImage image = size <= ProgramTitleIconLargest ? titleImages[i] : DecodeIconImage(size);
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

void DecodeProgramTitleIconImages() {
    std::call_once(titleImagesDecoded, [] {
        for (size_t i = 0; i < ProgramIconSizes.size(); ++i)
            if (ProgramIconSizes[i] <= ProgramTitleIconLargest)
                titleImages[i] = DecodeIconImage(ProgramIconSizes[i]);
    });
}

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
