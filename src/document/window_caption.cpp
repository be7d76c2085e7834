// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/window_caption.h"

namespace {

const QLatin1String PlaceHolder("[*]");

} // namespace

QString TitleForCaption(const QString& caption) {
    QString title = caption;
    title.replace(PlaceHolder, QStringLiteral("[*][*]"));
    return title;
}

QString CaptionOfTitle(const QString& title) {
    if (!title.contains(PlaceHolder)) return title;
    // Runs of placeholders as Qt reads them: an odd run loses its last one
    // (the mark's place), then each pair stands for one.
    QString out;
    for (qsizetype i = 0; i < title.size();) {
        if (title.mid(i, 3) != PlaceHolder) {
            out += title[i++];
            continue;
        }
        qsizetype run = 0;
        while (title.mid(i, 3) == PlaceHolder) {
            ++run;
            i += 3;
        }
        for (qsizetype k = 0; k < run / 2; ++k)
            out += PlaceHolder;
    }
    return out;
}
