// SPDX-License-Identifier: GPL-3.0-or-later

// Repaint of a car image at 500 % with the grid (a 2048 x 1312 surface), as
// the document window's paint handler does it: the document composes its
// picture, the view renders it zoomed with the grid and draws it onto the
// window's surface. Compared with filling that surface once in the same run.

#include "image/car_image.h"
#include "opened_car.h"
#include "ratio_report.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

void BM_PaintCarAt500WithGrid(benchmark::State& state) {
    bench::OpenedCar car(8, true);
    for (auto _ : state) {
        car.PaintAll();
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_PaintCarAt500WithGrid)->Unit(benchmark::kMicrosecond);

// The window's surface as the backing store of a true-colour display keeps it.
void BM_FillSurfaceOnce(benchmark::State& state) {
    QImage target(CarWidth * 8, CarHeight * 8, QImage::Format_RGB32);
    uint32_t color = 0xFF97AB7F;
    for (auto _ : state) {
        target.fill(color);
        color ^= 0x00010101;
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FillSurfaceOnce)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        r.PrintRatio("paint at 500% with grid / fill of the surface", "BM_PaintCarAt500WithGrid",
                     "BM_FillSurfaceOnce", 2);
    });
}
