#include "app/car_check_command.h"

#include "app/settings_file.h"
#include "image/car_file_check.h"
#include "image/car_masks.h"
#include "image/image_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than the largest file the reader takes, which is all it needs to
// refuse a larger one; a huge file is never read whole.
constexpr qint64 ReadLimit = 65536;

// The file's bytes for the reader, into `data` (reused from file to file).
// Only a regular file is read (opening never blocks on a FIFO, and a device
// never ends); anything that cannot be read arrives empty, which the reader
// refuses as no valid bitmap file, as it does for the program's own open.
void ReadCandidate(const QString& path, QByteArray& data) {
    data.resize(0);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        data.resize(qsizetype(std::clamp<qint64>(st.st_size, 0, ReadLimit)));
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        data.resize(got);
    }
    ::close(fd);
}

struct Outcome {
    QString Text;
    int Status = CarCheckAllOk;
};

Outcome Check(const CarFileFindings& f, const QString& path) {
    if (!f.Readable()) return {FormatFileMessage(f.ReaderMessage, path), CarCheckUnreadable};
    if (f.Clean()) return {QStringLiteral("ok"), CarCheckAllOk};
    return {CarFileProblems(f).join(QStringLiteral("; ")), CarCheckProblem};
}

Outcome Fix(const CarFileFindings& f, ImageStore& store, const QString& path) {
    if (!f.Readable()) return {FormatFileMessage(f.ReaderMessage, path), CarCheckUnreadable};
    if (!f.IsCar())
        return {NotCarProblem(f.Width, f.Height) + QStringLiteral(", left unchanged"), CarCheckProblem};
    // The fix saves in the car's orientation, as the program does; turning
    // it home is the painter's choice.
    const QString turned = f.Orientation != 0
                               ? TurnedCarProblem(f.Orientation) + QStringLiteral(", not turned back")
                               : QString();
    if (f.AsProgramSaves()) // nothing to rewrite
        return turned.isEmpty() ? Outcome{QStringLiteral("ok"), CarCheckAllOk}
                                : Outcome{turned, CarCheckProblem};

    QStringList fixed = CarFileProblems(f);
    if (!turned.isEmpty()) fixed.removeFirst(); // the orientation stays
    FixCarPicture(store, f.Orientation);
    store.SaveToFile(path);
    if (store.ErrorCode != 0) return {FormatFileMessage(store.ErrorCode, path), CarCheckUnreadable};
    QString text = QStringLiteral("fixed: ") + fixed.join(QStringLiteral("; "));
    if (!turned.isEmpty()) text += QStringLiteral("; ") + turned;
    return {text, turned.isEmpty() ? CarCheckAllOk : CarCheckProblem};
}

} // namespace

int RunCarCheck(CarCheckMode mode, const QStringList& files, QTextStream& out) {
    int status = CarCheckAllOk;
    QByteArray bytes;
    bytes.reserve(ReadLimit);
    for (const QString& path : files) {
        ReadCandidate(path, bytes);
        // One store per file: nothing of one file stays for the next.
        ImageStore store;
        const CarFileFindings findings = InspectCarFile(bytes, store);
        const Outcome outcome =
            mode == CarCheckMode::Check ? Check(findings, path) : Fix(findings, store, path);
        status = std::max(status, outcome.Status);
        out << path << ": " << outcome.Text << '\n';
        out.flush(); // a long run shows its progress, and a pipe sees every finished file
    }
    return status;
}

int RunCarCheckCommand(CarCheckMode mode, const QStringList& files) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // The same masks as the program's: the built-in ones, or those placed
        // in the settings directory.
        CarMasks::SetProgram(CarMasks::FromBitmaps(CarMasks::LoadMaskBitmaps(SettingsDirectory())));
    } catch (const std::exception& e) {
        err << "raduzuzi: " << e.what() << '\n';
        return CarCheckUnreadable;
    }
    return RunCarCheck(mode, files, out);
}
