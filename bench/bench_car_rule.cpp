// SPDX-License-Identifier: GPL-3.0-or-later

// Opening a car file in a document, which runs the car rule: a game car, whose
// corners the corner test takes at once, against a car the program saved,
// which only the fit to the masks knows, and a picture of a car's size that is
// no car, for which every mask of its size is tried. The baseline is the
// same open of a picture of another size, which no part of the rule looks at.

#include "document/model/image_document.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "ratio_report.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

// A livery: stripes of colour with the background between them.
QImage Livery(int width, int height) {
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = uint8_t(y % 20 < 10 ? 1 + (x / 9 + y / 7) % 191 : 0);
    return picture;
}

QString Written(const char* name, const QImage& picture, int maskOrientation) {
    ImageStore store;
    store.ReplaceImage(picture);
    if (maskOrientation >= 0) store.ApplyMask(maskOrientation);
    const QString path = WorkDir().filePath(QString::fromLatin1(name));
    store.SaveToFile(path);
    if (store.ErrorCode != 0) {
        std::fprintf(stderr, "could not write %s\n", name);
        std::exit(1);
    }
    return path;
}

const QString& GameCarFile() {
    static const QString path = [] {
        QImage car = Livery(CarWidth, CarHeight);
        ImageStore masked;
        masked.ReplaceImage(car);
        masked.ApplyMask(0);
        car = masked.Image.copy();
        for (const QPoint corner : {QPoint(0, 0), QPoint(CarWidth - 1, 0), QPoint(0, CarHeight - 1)})
            car.setPixel(corner, 0);
        return Written("GAME.BMP", car, -1);
    }();
    return path;
}

const QString& SavedCarFile() {
    static const QString path = Written("SAVED.BMP", Livery(CarWidth, CarHeight), 0);
    return path;
}

const QString& NonCarFile() {
    static const QString path = Written("BANNER.BMP", Livery(CarWidth, CarHeight), -1);
    return path;
}

const QString& OtherSizeFile() {
    static const QString path = Written("OTHER.BMP", Livery(CarWidth, CarHeight - 1), -1);
    return path;
}

void OpenFile(benchmark::State& state, const QString& path, bool car) {
    for (auto _ : state) {
        ImageDocument document;
        if (document.Open(path) != 0 || document.MaskOn() != car) state.SkipWithError("wrong open");
        benchmark::DoNotOptimize(document.Picture().constBits());
    }
}

void BM_OpenGameCar(benchmark::State& state) {
    OpenFile(state, GameCarFile(), true);
}
BENCHMARK(BM_OpenGameCar)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_OpenSavedCar(benchmark::State& state) {
    OpenFile(state, SavedCarFile(), true);
}
BENCHMARK(BM_OpenSavedCar)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_OpenNonCar(benchmark::State& state) {
    OpenFile(state, NonCarFile(), false);
}
BENCHMARK(BM_OpenNonCar)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_OpenOtherSize(benchmark::State& state) {
    OpenFile(state, OtherSizeFile(), false);
}
BENCHMARK(BM_OpenOtherSize)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            r.PrintRatio("open of a game car / open of a picture no rule looks at", "BM_OpenGameCar",
                         "BM_OpenOtherSize");
            r.PrintRatio("open of a car the program saved / open of a picture no rule looks at",
                         "BM_OpenSavedCar", "BM_OpenOtherSize", 1.5);
            r.PrintRatio("open of a 256 x 164 picture that is no car / open of a picture no rule looks at",
                         "BM_OpenNonCar", "BM_OpenOtherSize", 1.5);
        },
        80);
}
