// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/clipboard_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

ClipboardWatch& ClipboardWatch::Instance() {
    // Goes with the application; a later application gets a watch of its own.
    static QPointer<ClipboardWatch> watch;
    if (!watch) watch = new ClipboardWatch(QCoreApplication::instance());
    return *watch;
}

ClipboardWatch::ClipboardWatch(QObject* parent) : QObject(parent) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            Forget();
            emit changed();
        });
}

void ClipboardWatch::Forget() {
    known = false;
    formats.clear();
}

const QStringList& ClipboardWatch::Formats() {
    if (!known) {
        known = true;
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        // An owner that does not answer leaves the list empty; it is not asked again
        // until the clipboard changes.
        formats = data ? data->formats() : QStringList();
    }
    return formats;
}

bool ClipboardWatch::HoldsPicture() {
    return HasClipboardPicture(Formats());
}

ClipboardPiece ClipboardWatch::Piece() {
    const QStringList& offered = Formats();
    if (!HasClipboardPicture(offered)) return ClipboardPiece();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return PieceFromMimeData(clipboard ? clipboard->mimeData() : nullptr, offered);
}

ClipboardPiece ClipboardWatch::TrueColourPiece() {
    const QStringList& offered = Formats();
    if (!HasClipboardPicture(offered)) return ClipboardPiece();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return TrueColourPieceFromMimeData(clipboard ? clipboard->mimeData() : nullptr, offered);
}
