// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/picture_import_flow.h"

#include "document/dialogs.h"
#include "document/wait_cursor.h"
#include "edit/picture_reader.h"
#include "image/bmp_layout.h"
#include "image/car_image.h"

#include <QLocale>

// Turns a picture file into a piece in three stages: read it, ask about scaling if it exceeds the
// loader limit, then map it. Each early return hands back a piece without a picture, and `size`
// carries the chosen target to the final import, starting as the picture's own size.
ClipboardPiece ImportPictureAsking(QWidget* parent, const QString& fileName, ColorMapping mapping) {
    PictureRead read;
    {
        // The block ends the wait cursor when the reading is done, so that it does not stay over
        // the scale question.
        const WaitCursor wait;
        read = ReadPictureFile(fileName);
    }
    if (!read.Ok()) {
        ClipboardPiece refused;
        // Only TooLarge keeps its own status; any other failed read becomes Unreadable, with the
        // reader's message.
        refused.status = read.status == PictureReadStatus::TooLarge ? ClipboardPiece::Status::TooLarge
                                                                    : ClipboardPiece::Status::Unreadable;
        refused.Message = read.Message;
        return refused;
    }
    QSize size = read.Picture.size();
    if (!FitsLoaderLimit(size)) {
        const QSize carFit = FitWithin(size, QSize(CarWidth, CarHeight)), limitFit = FitLoaderLimit(size);
        switch (Dialogs::Current().ScalePicture(parent, ScaleQuestion(fileName, size), carFit, limitFit)) {
        case Dialogs::ScaleChoice::CarFit:
            size = carFit;
            break;
        case Dialogs::ScaleChoice::LimitFit:
            size = limitFit;
            break;
        case Dialogs::ScaleChoice::Cancel:
            return ClipboardPiece();
        }
    }
    const WaitCursor wait;
    return ImportPicture(read.Picture, mapping, size, fileName);
}

QString ScaleQuestion(const QString& fileName, QSize size) {
    // One arg() call fills all four places in a single pass, so a file name containing "%2" stays
    // as it is; chained calls would replace it.
    return QStringLiteral("%1 is %2 x %3 pixels: too large for an image of this program, whose BMP file must "
                          "stay below %4 bytes.\n\nScale it down, keeping its proportions?")
        .arg(fileName, QString::number(size.width()), QString::number(size.height()),
             QLocale(QLocale::English).toString(bmp::LoadSizeLimit));
}
