// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a drag from another program brings: the main window takes local
// files only, as a file manager offers them (text/uri-list of file: URLs).

#include <QStringList>
#include <Qt>

class QMimeData;

// The absolute paths of the local files that `data` carries, in its order;
// empty (the drop is refused) when it carries no URLs or any URL that is
// not a local file (another scheme or host, a relative path).
QStringList DroppedFiles(const QMimeData* data);

// The action to accept a drop with: a copy, or a link when the source offers
// no copy. Never a move, which would let the source delete the file it
// believes moved. IgnoreAction when neither is offered.
Qt::DropAction DropActionFor(Qt::DropActions offered);
