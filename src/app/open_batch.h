// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One request to open files (a drop, the command line, Recent Files, the
// open dialog, the restore) as the main window works through it, a few files
// per turn of the event loop.

#include "app/opened_from.h"
#include "edit/picture_import.h"

#include <QHash>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class DocumentWindow;

struct OpenRequest {
    QString FileName;
    OpenedFrom From = OpenedFrom::Drop;
    bool Import = false; // a picture of another format, to import
    ColorMapping Mapping = ColorMapping::Nearest;
};

struct OpenBatch {
    std::deque<OpenRequest> Pending;
    int Done = 0;
    int Total = 0;
    QStringList Failures;
    std::vector<OpenRequest> Imports; // waiting for the user's colour choice
    // The documents open by file, filled when the batch begins and kept up
    // to date by it: no search over every window for every file.
    QHash<QString, QPointer<DocumentWindow>> Open;
    QPointer<QProgressDialog> Progress;
    QPointer<DocumentWindow> Last; // the window the batch made active last
    bool Cancelled = false;
    // Begun with the program: what it has to say waits for the main window
    // to be on the screen.
    bool AtStart = false;
};
