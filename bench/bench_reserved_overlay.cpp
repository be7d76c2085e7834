// SPDX-License-Identifier: GPL-3.0-or-later

// Repaint of a car image at 500 % with the grid, as the document window's
// paint handler does it, with Options > Show Reserved Pixels on (the mask of
// the car's orientation marked in every band) and off, in the same run.

#include "document/model/picture_view.h"
#include "image/car_masks.h"
#include "opened_car.h"
#include "ratio_report.h"

#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

namespace {

void PaintWhole(bench::OpenedCar& car, const ReservedOverlay& overlay) {
    QPainter painter(&car.surface);
    car.view.Paint(painter, car.document.Compose(false), car.zoom, car.grid, QRegion(car.surface.rect()),
                   overlay);
}

void BM_PaintAt500Plain(benchmark::State& state) {
    bench::OpenedCar car(8, true);
    for (auto _ : state) {
        PaintWhole(car, {});
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_PaintAt500Plain)->Unit(benchmark::kMicrosecond);

void BM_PaintAt500ReservedShown(benchmark::State& state) {
    bench::OpenedCar car(8, true);
    const ReservedOverlay overlay{&CarMasks::Program()[car.document.Orientation()]};
    for (auto _ : state) {
        PaintWhole(car, overlay);
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_PaintAt500ReservedShown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        r.PrintRatio("paint at 500% with reserved pixels shown / without", "BM_PaintAt500ReservedShown",
                     "BM_PaintAt500Plain", 3);
    });
}
