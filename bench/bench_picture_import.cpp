// SPDX-License-Identifier: GPL-3.0-or-later

// What the safe picture reader costs over Qt's plain decoder: File > Import
// Picture... of a true-colour car PNG, and the reading of a large logo (PNG
// with alpha, JPEG) for scaling or pasting, each against QImageReader reading
// the same file as import did before. A summary of the ratios follows the
// table.

#include "edit/picture_import.h"
#include "edit/picture_reader.h"
#include "ratio_report.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

// A picture with gradients and some noise, so that it compresses as a
// real one does.
QImage Picture(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 29);
            const int a = alpha ? std::min(255, (x + y) % 300) : 255;
            row[x] = qRgba((x * 255 / width + n) & 255, (y * 255 / height + n) & 255, ((x ^ y) + n) & 255, a);
        }
    }
    return image;
}

QString Saved(const char* name, const QImage& picture, const char* format) {
    const QString path = WorkDir().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) QImageWriter(path, format).write(picture);
    return path;
}

const QString& CarPng() {
    static const QString path = Saved("car.png", Picture(256, 164, false), "png");
    return path;
}
const QString& LogoPng() {
    static const QString path = Saved("logo.png", Picture(2048, 1024, true), "png");
    return path;
}
const QString& LogoJpeg() {
    static const QString path = Saved("logo.jpg", Picture(2048, 1024, false), "jpg");
    return path;
}

void QtRead(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        QImageReader reader(path);
        benchmark::DoNotOptimize(reader.read());
    }
}

void SafeRead(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        const PictureRead read = ReadPictureFile(path);
        if (!read.Ok()) state.SkipWithError(qPrintable(read.Message));
        benchmark::DoNotOptimize(read.Picture);
    }
}

void BM_ImportCarPng(benchmark::State& state) {
    for (auto _ : state) {
        const ClipboardPiece piece = ImportPictureFile(CarPng(), ColorMapping::Nearest);
        if (!piece.Ok()) state.SkipWithError(qPrintable(piece.Message));
        benchmark::DoNotOptimize(piece.Image);
    }
}
BENCHMARK(BM_ImportCarPng)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_QtReadCarPng(benchmark::State& state) {
    QtRead(state, CarPng());
}
BENCHMARK(BM_QtReadCarPng)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_ReadCarPng(benchmark::State& state) {
    SafeRead(state, CarPng());
}
BENCHMARK(BM_ReadCarPng)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_QtReadLogoPng(benchmark::State& state) {
    QtRead(state, LogoPng());
}
BENCHMARK(BM_QtReadLogoPng)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_ReadLogoPng(benchmark::State& state) {
    SafeRead(state, LogoPng());
}
BENCHMARK(BM_ReadLogoPng)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_QtReadLogoJpeg(benchmark::State& state) {
    QtRead(state, LogoJpeg());
}
BENCHMARK(BM_QtReadLogoJpeg)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_ReadLogoJpeg(benchmark::State& state) {
    SafeRead(state, LogoJpeg());
}
BENCHMARK(BM_ReadLogoJpeg)->Repetitions(3)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            r.PrintRatio("import of a 256x164 PNG / Qt's read of it", "BM_ImportCarPng", "BM_QtReadCarPng", 0,
                         "the import maps to game colours too");
            // A PNG's image data is inflated twice: once to measure it, so
            // that data beyond what the pixels need is never decoded.
            r.PrintRatio("safe read of a 256x164 PNG / Qt's read", "BM_ReadCarPng", "BM_QtReadCarPng", 2.5,
                         "image data inflated twice");
            r.PrintRatio("safe read of a 2048x1024 PNG with alpha / Qt's read", "BM_ReadLogoPng",
                         "BM_QtReadLogoPng", 2.5, "image data inflated twice");
            r.PrintRatio("safe read of a 2048x1024 JPEG / Qt's read", "BM_ReadLogoJpeg", "BM_QtReadLogoJpeg",
                         1.5);
        },
        66);
}
