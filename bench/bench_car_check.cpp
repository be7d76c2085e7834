// SPDX-License-Identifier: GPL-3.0-or-later

// `raduzuzi --check` over a folder of 1 000 car files, against reading the
// same files raw: open and read all bytes through QFile, as the image
// benchmarks' raw read does, and bare open/read/close, the least any reader
// must pay. The files are made once, as the program saves cars, so every
// check runs to the end: layout, colour table, mask, reference column and the
// comparison with the program's save.

#include "app/car_check_command.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "ratio_report.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = 1000;
constexpr int CarFileBytes = 43062;

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

// A different livery in every file: stripes and blocks of colour.
QImage Livery(int seed) {
    QRandomGenerator rng{uint32_t(seed)};
    QImage image(CarWidth, CarHeight, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    const int a = int(rng.bounded(1, 192)), b = int(rng.bounded(1, 192)), band = int(rng.bounded(4, 20));
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            image.scanLine(y)[x] = uint8_t((x / band + y / 7) % 3 == 0 ? 0
                                           : (x + y) % band < band / 2 ? a
                                                                       : b);
    return image;
}

const QStringList& CarFiles() {
    static const QStringList files = [] {
        QStringList out;
        for (int i = 0; i < FileCount; ++i) {
            const QString path =
                WorkDir().filePath(QStringLiteral("CAR%1.BMP").arg(i, 4, 10, QLatin1Char('0')));
            ImageStore store;
            store.ReplaceImage(Livery(i));
            store.ApplyMask(0);
            store.SaveToFile(path);
            out << path;
        }
        return out;
    }();
    return files;
}

long MaxRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long rssAfterFirstRun = 0;
long rssAfterLastRun = 0;
int64_t filesChecked = 0;

void BM_CheckCarFiles(benchmark::State& state) {
    const QStringList& files = CarFiles();
    QFile sink(QStringLiteral("/dev/null"));
    if (!sink.open(QIODevice::WriteOnly)) state.SkipWithError("no /dev/null");
    QTextStream out(&sink);
    for (auto _ : state) {
        if (RunCarCheck(CarCheckMode::Check, files, out) != CarCheckAllOk)
            state.SkipWithError("a file is not ok");
        filesChecked += files.size();
        if (rssAfterFirstRun == 0) rssAfterFirstRun = MaxRssKilobytes();
    }
    rssAfterLastRun = MaxRssKilobytes();
}
BENCHMARK(BM_CheckCarFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// Bare system calls.
void BM_RawReadCarFiles(benchmark::State& state) {
    const QStringList& files = CarFiles();
    std::vector<QByteArray> names;
    for (const QString& f : files)
        names.push_back(QFile::encodeName(f));
    std::vector<char> buffer(CarFileBytes);
    for (auto _ : state) {
        for (const QByteArray& name : names) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::read(fd, buffer.data(), buffer.size()) != CarFileBytes)
                state.SkipWithError("read failed");
            if (fd >= 0) ::close(fd);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(BM_RawReadCarFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The raw read as the image benchmarks measure it, through QFile.
void BM_QFileReadCarFiles(benchmark::State& state) {
    const QStringList& files = CarFiles();
    std::vector<char> buffer(CarFileBytes);
    for (auto _ : state) {
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.read(buffer.data(), CarFileBytes) != CarFileBytes)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(BM_QFileReadCarFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    CarMasks::Program(); // built once at start, as the command does
    CarFiles();
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        r.PrintRatio("--check of 1 000 car files / raw read of them (QFile)", "BM_CheckCarFiles",
                     "BM_QFileReadCarFiles", 2);
        r.PrintRatio("--check of 1 000 car files / open+read+close of them", "BM_CheckCarFiles",
                     "BM_RawReadCarFiles", 0, "bare system calls, for comparison");
        if (rssAfterFirstRun > 0)
            std::printf("%-58s %8ld KB after the first 1 000, %ld KB after %lld\n", "peak memory",
                        rssAfterFirstRun, rssAfterLastRun, static_cast<long long>(filesChecked));
    });
}
