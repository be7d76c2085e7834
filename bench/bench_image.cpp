// SPDX-License-Identifier: GPL-3.0-or-later

// The image store's costs against the plain work they wrap: loading and
// saving a car file against raw reads and synced writes of its 43 062 bytes, one
// commit of a car image against copying its 41 984 index bytes, and mapping
// a true-colour picture to game indices. A summary of the ratios follows the
// table.

#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "ratio_report.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CarFileBytes = 43062;
constexpr int CarPixelBytes = 41984;

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

QImage CarPicture() {
    QImage image(256, 164, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < 164; ++y)
        for (int x = 0; x < 256; ++x)
            image.scanLine(y)[x] = uint8_t((x / 8 + y / 4) % 3 == 0 ? 0 : (x + y) % 192);
    return image;
}

// A car file as the program writes it.
const QString& CarFile() {
    static const QString path = [] {
        const QString p = WorkDir().filePath("CAR.BMP");
        ImageStore store;
        store.ReplaceImage(CarPicture());
        store.SaveToFile(p);
        return p;
    }();
    return path;
}

// Smooth gradients with noise on top: hundreds of thousands of distinct
// colours, few repeated neighbours.
QImage GradientPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(2024);
    auto noisy = [&](double v) {
        return std::clamp(int(std::lround(v)) + int(rng.bounded(33)) - 16, 0, 255);
    };
    for (int y = 0; y < 480; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 640; ++x)
            row[x] = qRgb(noisy(x * 255.0 / 639), noisy(y * 255.0 / 479),
                          noisy(127.5 + 127.5 * std::sin((x + y) / 90.0)));
    }
    return image;
}

QImage RandomPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(99);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y, rng.generate() | 0xFF000000u);
    return image;
}

// A screenshot-like picture: flat areas of game colours.
QImage FlatPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.setPixel(x, y, GameColor((x / 37 + (y / 23) * 7) % 192));
    return image;
}

void BM_LoadFromFile(benchmark::State& state) {
    const QString path = CarFile();
    for (auto _ : state) {
        ImageStore store;
        store.LoadFromFile(path);
        if (store.LoadFailed) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store.Image.constBits());
    }
}
BENCHMARK(BM_LoadFromFile)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_RawRead(benchmark::State& state) {
    const QString path = CarFile();
    std::vector<char> buffer(CarFileBytes);
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(buffer.data(), CarFileBytes) != CarFileBytes)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_RawRead)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_SaveToFile(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture());
    const QString path = WorkDir().filePath("SAVE.BMP");
    for (auto _ : state) {
        store.SaveToFile(path);
        if (store.ErrorCode != 0) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveToFile)->Repetitions(5)->DisplayAggregatesOnly(true);

QByteArray CarFileContent() {
    QFile file(CarFile());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What a save must do at the least to be safe from a power cut: write the
// bytes, sync them, and sync the folder that names them.
void BM_RawWriteSynced(benchmark::State& state) {
    const QByteArray bytes = CarFileContent();
    const QByteArray path = QFile::encodeName(WorkDir().filePath("RAW.BMP"));
    const QByteArray dir = QFile::encodeName(WorkDir().path());
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
                  ::fsync(fd) == 0;
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0 || ::fsync(dirFd) != 0) ok = false;
        if (dirFd >= 0) ::close(dirFd);
        if (!ok) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_RawWriteSynced)->Repetitions(5)->DisplayAggregatesOnly(true);

// The same without the syncs: what the disk's cache alone costs.
void BM_RawWrite(benchmark::State& state) {
    const QByteArray bytes = CarFileContent();
    const QString path = WorkDir().filePath("RAW.BMP");
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_RawWrite)->Repetitions(5)->DisplayAggregatesOnly(true);

// One edit as the document window commits it: the store takes over the work
// bitmap, applies the home mask, and the window keeps a copy of Image.
void BM_Commit(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture());
    QImage work = CarPicture();
    work.scanLine(80)[100] = 45;
    CarMasks::Program(); // built once at start in the program
    QImage display;
    for (auto _ : state) {
        store.SetFromBitmap(work);
        store.ApplyMask(0);
        display = store.Image;
        benchmark::DoNotOptimize(display.constBits());
    }
}
BENCHMARK(BM_Commit)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(CarPixelBytes, 7), to(CarPixelBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), CarPixelBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Repetitions(5)->DisplayAggregatesOnly(true);

void MapPicture(benchmark::State& state, const QImage& picture) {
    const ColorMatcher& matcher = ColorMatcher::Instance();
    std::vector<uint8_t> out(size_t(picture.width()) * picture.height());
    for (auto _ : state) {
        matcher.MapImage(picture, out.data(), picture.width());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * picture.width() * picture.height());
}

void BM_MapGradientNoise(benchmark::State& state) {
    MapPicture(state, GradientPicture());
}
BENCHMARK(BM_MapGradientNoise)->Repetitions(5)->DisplayAggregatesOnly(true);
void BM_MapRandomColours(benchmark::State& state) {
    MapPicture(state, RandomPicture());
}
BENCHMARK(BM_MapRandomColours)->Repetitions(5)->DisplayAggregatesOnly(true);
void BM_MapFlatGameColours(benchmark::State& state) {
    MapPicture(state, FlatPicture());
}
BENCHMARK(BM_MapFlatGameColours)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // The matcher builds its tables on the first colour that is not a game
    // colour; the program pays this once, and a game file never.
    const auto start = std::chrono::steady_clock::now();
    ColorMatcher::Instance().Nearest(qRgb(1, 2, 3));
    const double buildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    return bench::RunWithSummary(
        argc, argv,
        [buildMs](const bench::RatioReporter& r) {
            r.PrintRatio("LoadFromFile / raw read of 43 062 bytes", "BM_LoadFromFile", "BM_RawRead", 2);
            r.PrintRatio("SaveToFile / raw write + sync of 43 062 bytes", "BM_SaveToFile",
                         "BM_RawWriteSynced", 2);
            r.PrintRatio("(raw write + sync / raw write without)", "BM_RawWriteSynced", "BM_RawWrite");
            r.PrintRatio("store part of a plain commit (SetFromBitmap + ApplyMask) / memcpy", "BM_Commit",
                         "BM_Memcpy", 0, "the commit itself, with its goal: bench_commit");
            r.PrintRate("map 640x480, gradients + noise", "BM_MapGradientNoise", 100);
            r.PrintRate("map 640x480, uniformly random colours", "BM_MapRandomColours");
            r.PrintRate("map 640x480, flat game colours", "BM_MapFlatGameColours");
            std::printf("%-44s %8.1f ms (once per program, at its first foreign colour)\n",
                        "colour matcher tables built in", buildMs);
            std::printf(
                "(no memo across calls: a first mapping of a picture costs the same as a repeated one)\n");
        },
        66);
}
