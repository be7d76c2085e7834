#include "app/program_icon.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace {

// The same PNG files are installed into the hicolor theme.
QIcon LoadIcon(int largest) {
    QIcon icon;
    for (const int size : ProgramIconSizes)
        if (size <= largest)
            icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size),
                         QSize(size, size));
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
