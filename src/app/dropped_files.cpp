// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/dropped_files.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

// Turns a drag's URL list into normalized absolute paths, all or nothing: one unsuitable URL
// discards the paths already gathered. DropActionFor separately picks the action to answer the
// drag with.
QStringList DroppedFiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        // A file manager may name this machine as "localhost"; any other
        // host is a file elsewhere.
        const QString host = url.host();
        // With a host set, toLocalFile() would give "//localhost/a.bmp", while path() gives
        // "/a.bmp".
        QString path;
        if (host.isEmpty())
            path = url.toLocalFile();
        else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            path = url.path();
        else
            return {};
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
        // Works on the text alone: "/a/../b.bmp" becomes "/b.bmp".
        files << QDir::cleanPath(path);
    }
    return files;
}

Qt::DropAction DropActionFor(Qt::DropActions offered) {
    if (offered & Qt::CopyAction) return Qt::CopyAction;
    if (offered & Qt::LinkAction) return Qt::LinkAction;
    return Qt::IgnoreAction;
}
