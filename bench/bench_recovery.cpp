// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the recovery records of an opened car with a full undo history
// (11 steps), each edit a pen stroke through the real gesture:
// - one record's write as the writer thread runs it (the saved bitmap, the
//   record encoded with its steps packed once, written whole to a temporary
//   file, synced, renamed over the record) against a raw write of the same
//   bytes plus fsync; goal <= 2x. The folder is synced once whenever the
//   writer runs out of work, so a run of quick edits shares it: the same
//   write with the folder's sync after it, as an edit on its own costs, and
//   the program's safe write of other files, for comparison;
// - the time from handing the capture to the writer until the record is on
//   disk and synced; goal <= 50 ms on a quiet machine;
// - a step of a pen stroke at 500 % with recovery on (each finished stroke's
//   capture handed to a running writer) against the same step with it off;
//   goal <= 1.05x (the write happens away from the input thread).

#include "document/model/recovery_capture.h"
#include "document/model/recovery_writer.h"
#include "image/safe_file_write.h"
#include "opened_car.h"
#include "ratio_report.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using bench::OpenedCar;

const RecoveryWindow Window{QRect(10, 10, 520, 360), RecoveryWindow::State::Normal, 8};
constexpr qint64 LastEdit = 1'700'000'000'000; // ms since the epoch

// One pen stroke of `moves` marks, painted as the window paints it.
void Stroke(OpenedCar& car, int i, int moves) {
    const int x = 20 + (i * 7) % 200, y = 20 + (i * 3) % 120;
    car.gesture.Press({x, y}, Qt::LeftButton, Qt::NoModifier);
    car.Repaint();
    for (int m = 1; m <= moves; ++m) {
        car.gesture.Move({x + m, y + m / 2});
        car.Repaint();
    }
    car.gesture.Release({x + moves, y + moves / 2});
    car.Repaint();
}

// An opened car whose history is full.
std::unique_ptr<OpenedCar> EditedCar(int zoom) {
    auto car = std::make_unique<OpenedCar>(zoom);
    car->host.tool = ToolKind::Pen;
    for (int i = 0; i < 12; ++i)
        Stroke(*car, i, 5);
    return car;
}

struct Folder {
    QTemporaryDir dir;
    QString Record() const { return dir.filePath(QStringLiteral("1.record")); }
};

qsizetype recordBytes = 0;

// The captures of 64 strokes in a row, made before the timing starts; each
// write finds all steps but the newest packed already, as after every edit.
std::vector<RecoveryRecord> Captures(OpenedCar& car, int count) {
    std::vector<RecoveryRecord> captures;
    for (int i = 0; i < count; ++i) {
        Stroke(car, i, 5);
        captures.push_back(CaptureDocument(car.document, Window, LastEdit));
    }
    return captures;
}

void BM_RecordWrite(benchmark::State& state) {
    const std::unique_ptr<OpenedCar> car = EditedCar(0);
    const std::vector<RecoveryRecord> captures = Captures(*car, 64);
    Folder folder;
    RecoveryRecordFormat::StepCache cache;
    size_t i = 0;
    for (auto _ : state) {
        RecoveryRecord capture = captures[i++ % captures.size()];
        const RecoveryWriter::RecordWrite written =
            RecoveryWriter::WriteRecord(folder.Record(), capture, &cache);
        if (!written.Written) state.SkipWithError("record not written");
        recordBytes = written.Bytes;
    }
}
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same, each record followed by the sync of its folder.
void BM_RecordWriteAndFolderSync(benchmark::State& state) {
    const std::unique_ptr<OpenedCar> car = EditedCar(0);
    const std::vector<RecoveryRecord> captures = Captures(*car, 64);
    Folder folder;
    RecoveryRecordFormat::StepCache cache;
    size_t i = 0;
    for (auto _ : state) {
        RecoveryRecord capture = captures[i++ % captures.size()];
        const RecoveryWriter::RecordWrite written =
            RecoveryWriter::WriteRecord(folder.Record(), capture, &cache);
        if (!written.Written) state.SkipWithError("record not written");
        if (written.FolderSyncPending) SyncFolder(folder.dir.path());
    }
}
BENCHMARK(BM_RecordWriteAndFolderSync)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bytes of a record as BM_RecordWrite writes them.
QByteArray RecordBytes() {
    const std::unique_ptr<OpenedCar> car = EditedCar(0);
    RecoveryRecord capture = Captures(*car, 64).back();
    capture.Bitmap = SavedBitmap(capture.Picture, capture.CarImage, capture.Orientation);
    return RecoveryRecordFormat::Encode(capture);
}

void BM_RawWriteAndSync(benchmark::State& state) {
    const QByteArray bytes = RecordBytes();
    Folder folder;
    const QByteArray path = QFile::encodeName(folder.dir.filePath(QStringLiteral("raw")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() ||
            ::fsync(fd) != 0)
            state.SkipWithError("raw write failed");
        ::close(fd);
    }
}
BENCHMARK(BM_RawWriteAndSync)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same bytes through the safe write every file of the program takes
// (a new temporary file, synced, renamed over the old one, the folder synced).
void BM_SafeWrite(benchmark::State& state) {
    const QByteArray bytes = RecordBytes();
    Folder folder;
    for (auto _ : state)
        if (WriteWholeFile(folder.Record(), bytes) != FileWriteResult::Written)
            state.SkipWithError("write failed");
}
BENCHMARK(BM_SafeWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// From the capture handed over to the record on disk, synced.
void BM_CaptureToDisk(benchmark::State& state) {
    const std::unique_ptr<OpenedCar> car = EditedCar(0);
    Folder folder;
    RecoveryWriter writer(folder.dir.filePath(QStringLiteral("recovery")));
    const uint64_t id = writer.NewDocument();
    writer.Schedule(id, CaptureDocument(car->document, Window, LastEdit));
    writer.Flush();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Stroke(*car, i++, 5);
        RecoveryRecord capture = CaptureDocument(car->document, Window, LastEdit);
        state.ResumeTiming();
        writer.Schedule(id, std::move(capture));
        writer.Flush();
    }
}
BENCHMARK(BM_CaptureToDisk)->Unit(benchmark::kMillisecond)->Iterations(60);

// One step of a pen stroke at 500 % (a mark and its repaint). Every 50th
// step ends the stroke and starts the next; with recovery on (range 1) the
// finished stroke's capture goes to the writer, which keeps writing on its
// own thread while the next stroke runs.
void BM_PenStepAt500(benchmark::State& state) {
    const bool recovery = state.range(0) != 0;
    const std::unique_ptr<OpenedCar> car = EditedCar(8);
    Folder folder;
    RecoveryWriter writer(folder.dir.filePath(QStringLiteral("recovery")));
    const uint64_t id = writer.NewDocument();
    constexpr int StrokeSteps = 50;
    int i = 0, stroke = 0;
    QPoint at(20, 20);
    car->gesture.Press(at, Qt::LeftButton, Qt::NoModifier);
    for (auto _ : state) {
        if (++i == StrokeSteps) {
            i = 0;
            car->gesture.Release(at);
            car->Repaint();
            if (recovery) writer.Schedule(id, CaptureDocument(car->document, Window, LastEdit));
            ++stroke;
            at = QPoint(20 + (stroke * 7) % 150, 20 + (stroke * 3) % 100);
            car->gesture.Press(at, Qt::LeftButton, Qt::NoModifier);
        }
        at += QPoint(1, i & 1);
        car->gesture.Move(at);
        car->Repaint();
        benchmark::DoNotOptimize(car->surface.constBits());
    }
    car->gesture.Release(at);
    writer.Flush();
}
BENCHMARK(BM_PenStepAt500)->Arg(0)->Arg(1)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        r.PrintRatio("record write (encode + atomic synced write) / raw write + fsync", "BM_RecordWrite",
                     "BM_RawWriteAndSync", 2, std::to_string(recordBytes) + " bytes");
        r.PrintRatio("  with the folder's sync after each (an edit on its own)",
                     "BM_RecordWriteAndFolderSync", "BM_RawWriteAndSync", 0,
                     "when the writer runs out of work");
        r.PrintRatio("  the program's safe write of the same bytes / raw write + fsync", "BM_SafeWrite",
                     "BM_RawWriteAndSync", 0, "a new file, two syncs and a rename");
        if (const std::optional<double> ns = r.Nanoseconds("BM_CaptureToDisk"))
            std::printf("%-58s %8.2f ms  (goal <= 50 ms: %s)\n",
                        "capture handed over -> record on disk, synced", *ns / 1e6,
                        *ns / 1e6 <= 50 ? "met" : "MISSED");
        r.PrintRatio("pen stroke step at 500% with recovery / without", "BM_PenStepAt500/1",
                     "BM_PenStepAt500/0", 1.05);
    });
}
