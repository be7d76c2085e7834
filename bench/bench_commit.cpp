// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the document's edit cycle on a car image, through the real
// ImageDocument, its gesture and the window's paint path, each against a
// baseline in the same run (the ratios follow the table):
// - the commit of an edit (the work picture composed, the image store takes
//   it over, the car mask, the shown picture) against a memcpy of the
//   image's index bytes;
// - one step of a pen stroke at size 1 (the mark committed, the changes
//   found and painted) against the same memcpy;
// - one move of a filled-rectangle drag at 500 % (erase the preview, draw
//   the new one, repaint what changed) against one full repaint at 500 %.

#include "image/car_image.h"
#include "opened_car.h"
#include "ratio_report.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

using bench::OpenedCar;

void BM_MemcpyIndexBytes(benchmark::State& state) {
    std::vector<uint8_t> src(CarPixelBytes, 5), dst(CarPixelBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndexBytes);

void BM_Commit(benchmark::State& state) {
    OpenedCar car(0);
    int i = 0;
    for (auto _ : state) {
        const int x = 20 + (i & 127), y = 30 + ((i >> 7) & 63);
        car.document.Commit([x, y](QImage& work) { work.scanLine(y)[x] = uint8_t(31 + (x & 1)); });
        ++i;
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_Commit);

// A stroke of the pen: pressed once, then every move is one mark.
void BM_PenMarkWithCommitAndDisplay(benchmark::State& state) {
    OpenedCar car(0);
    car.host.tool = ToolKind::Pen;
    car.gesture.Press({20, 30}, Qt::LeftButton, Qt::NoModifier);
    car.Repaint();
    int i = 0;
    for (auto _ : state) {
        car.gesture.Move({20 + (i & 127), 30 + ((i >> 7) & 63)});
        car.Repaint();
        ++i;
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_PenMarkWithCommitAndDisplay);

void BM_FullRepaintAt500(benchmark::State& state) {
    bench::FullRepaintAt500(state);
}
BENCHMARK(BM_FullRepaintAt500)->Unit(benchmark::kMicrosecond);

// One move of a filled-rectangle drag from (20, 20) at 500 %: the corner goes
// back and forth between two points, one pixel apart (range 0) or across most
// of the car (range 1).
void BM_FilledRectDragMoveAt500(benchmark::State& state) {
    OpenedCar car(8);
    const bool far = state.range(0) != 0;
    const QPoint b1 = far ? QPoint(60, 40) : QPoint(200, 140), b2 = far ? QPoint(240, 160) : QPoint(201, 141);
    car.host.tool = ToolKind::FilledRect;
    car.gesture.Press({20, 20}, Qt::LeftButton, Qt::NoModifier);
    car.gesture.Move(b1);
    car.Repaint();
    QPoint last = b1;
    for (auto _ : state) {
        const QPoint next = last == b1 ? b2 : b1;
        car.gesture.Move(next);
        car.Repaint();
        last = next;
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_FilledRectDragMoveAt500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            r.PrintRatio("commit of an edit / memcpy of the index bytes", "BM_Commit", "BM_MemcpyIndexBytes",
                         6);
            r.PrintRatio("pen mark, size 1, with commit and display / memcpy of the index bytes",
                         "BM_PenMarkWithCommitAndDisplay", "BM_MemcpyIndexBytes", 10);
            r.PrintRatio("filled-rectangle drag move at 500%, one-pixel step / full repaint",
                         "BM_FilledRectDragMoveAt500/0", "BM_FullRepaintAt500", 1.2);
            r.PrintRatio("filled-rectangle drag move at 500%, step across the car / full repaint",
                         "BM_FilledRectDragMoveAt500/1", "BM_FullRepaintAt500", 1.2);
        },
        70);
}
