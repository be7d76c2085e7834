#include "app/program_icon.h"

#include <QString>

QIcon ProgramIcon() {
    // The same PNG files are installed into the hicolor theme.
    QIcon icon;
    for (const int size : ProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size), QSize(size, size));
    return icon;
}
