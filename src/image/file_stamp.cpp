// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/file_stamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger files are no pictures of ours; their size tells them apart.
constexpr qint64 HashedBytes = 64 * 1024 * 1024;

} // namespace

// Must use the same digest as Of, or equal contents would compare as different.
FileStamp FileStamp::OfBytes(const QByteArray& bytes) {
    return {true, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)};
}

FileStamp FileStamp::Of(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK lets the open of a FIFO without a writer return at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    FileStamp stamp;
    struct stat st {};
    // Asking the descriptor, not the path, ties type and size to the file being read, even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        stamp.Exists = true;
        stamp.Size = st.st_size;
        // Exactly 67108864 bytes still gets hashed; one more leaves Hash empty.
        if (st.st_size <= HashedBytes) {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // A signal before any byte arrived is no end of file, so read again.
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                hash.addData(QByteArrayView(buffer, n));
            }
            stamp.Hash = hash.result();
        }
    }
    ::close(fd);
    return stamp;
}
