// Speed of the document window's edit cycle on a car image, each against a
// baseline in the same run (the ratios follow the table):
// - one pen mark at size 1 with the whole commit (work bitmap, image store,
//   car mask, display bitmap) and the display update (composition, the
//   changed pixels found, rendered) against a memcpy of the image's index
//   bytes;
// - one move of a filled-rectangle drag at 500 % (erase the preview, draw the
//   new one, repaint what changed) against one full repaint at 500 %.
// The steps are the document window's own (edit_cycle.h, display_render.h).

#include "car_document.h"
#include "ratio_report.h"
#include "tools/draw_ops.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

using bench::CarDocument;
using bench::LoadCar;

void BM_MemcpyIndexBytes(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    const std::vector<uint8_t>& bytes = store.IndexBuffer();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndexBytes);

void BM_PenMarkWithCommitAndDisplay(benchmark::State& state) {
    CarDocument doc(0);
    int i = 0;
    for (auto _ : state) {
        const int x = 20 + (i & 127), y = 30 + ((i >> 7) & 63);
        CommitEdit(doc.Target(),
                   [x, y](QImage& work) { tools::PenDot(work, x, y, 1, uint8_t(31 + (x & 1))); });
        doc.Repaint();
        ++i;
        benchmark::DoNotOptimize(doc.surface.constBits());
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
    CarDocument doc(8);
    const bool far = state.range(0) != 0;
    const QPoint a(20, 20), b1 = far ? QPoint(60, 40) : QPoint(200, 140),
                            b2 = far ? QPoint(240, 160) : QPoint(201, 141);
    tools::DrawPreview(doc.display, 7, a.x(), a.y(), b1.x(), b1.y(), 1);
    doc.Repaint();
    QPoint last = b1;
    for (auto _ : state) {
        const QPoint next = last == b1 ? b2 : b1;
        tools::DrawPreview(doc.display, 7, a.x(), a.y(), last.x(), last.y(), 1);
        tools::DrawPreview(doc.display, 7, a.x(), a.y(), next.x(), next.y(), 1);
        doc.Repaint();
        last = next;
        benchmark::DoNotOptimize(doc.surface.constBits());
    }
}
BENCHMARK(BM_FilledRectDragMoveAt500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            r.PrintRatio("pen mark, size 1, with commit and display / memcpy of the index bytes",
                         "BM_PenMarkWithCommitAndDisplay", "BM_MemcpyIndexBytes", 10);
            r.PrintRatio("filled-rectangle drag move at 500%, one-pixel step / full repaint",
                         "BM_FilledRectDragMoveAt500/0", "BM_FullRepaintAt500", 1.2);
            r.PrintRatio("filled-rectangle drag move at 500%, step across the car / full repaint",
                         "BM_FilledRectDragMoveAt500/1", "BM_FullRepaintAt500", 1.2);
        },
        70);
}
