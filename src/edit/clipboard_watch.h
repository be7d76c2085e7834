// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the system clipboard offers, asked of its owner once per change. An
// owner that is slow to answer, or never answers, costs one wait when the
// clipboard changes and one when a picture is pasted, never more: every
// other question (is there a picture to paste? at each activation of a
// document) is answered from what was learnt.

#include "edit/clipboard_image.h"

#include <QObject>
#include <QStringList>

class ClipboardWatch : public QObject {
    Q_OBJECT
public:
    // The program's one watch, made with the first use while an application exists.
    static ClipboardWatch& Instance();

    // The formats the clipboard offers now.
    const QStringList& Formats();
    // Whether they hold a picture to paste.
    bool HoldsPicture();
    // The clipboard's picture as a game-indexed piece; only the one type it
    // is read from is asked for.
    ClipboardPiece Piece();
    // The same in its own colours with its alpha, for Paste Blended.
    ClipboardPiece TrueColourPiece();

signals:
    // The clipboard changed; what it offers is asked again when needed.
    void changed();

private:
    explicit ClipboardWatch(QObject* parent);
    void Forget();

    bool known = false;
    QStringList formats;
};
