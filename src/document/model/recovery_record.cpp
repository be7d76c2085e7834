#include "document/model/recovery_record.h"

#include "document/model/image_document.h"

#include <QFile>
#include <sys/stat.h>

FileStamp FileStamp::Of(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
    stamp.Exists = true;
    stamp.Size = qint64(st.st_size);
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp.Inode = quint64(st.st_ino);
    stamp.Device = quint64(st.st_dev);
    return stamp;
}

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
