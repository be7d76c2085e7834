// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_record.h"

#include "document/model/image_document.h"

#include <QFile>

QString RecoveryRecord::Caption() const {
    return Unnamed || FileName.isEmpty() ? UnnamedDocumentName : FileName;
}

bool RecoveryRecord::FileChangedOnDisk() const {
    if (Unnamed || FileName.isEmpty()) return false;
    const FileStamp now = FileStamp::Of(FileName);
    // A file that is gone is no newer file to lose.
    if (!now.Exists) return false;
    return !HasFileStamp || now != File;
}
