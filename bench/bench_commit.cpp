// Speed of the document window's edit cycle on a car image, each against a
// baseline in the same run (the ratios follow the table):
// - one pen mark at size 1 with the whole commit (work bitmap, image store,
//   car mask, display bitmap) and the display update (composition, the
//   changed pixels found, rendered) against a memcpy of the image's index
//   bytes;
// - one move of a filled-rectangle drag at 500 % (erase the preview, draw the
//   new one, repaint what changed) against one full repaint at 500 %.
// The steps are the document window's own (edit_cycle.h, display_render.h).

#include "document/display_render.h"
#include "document/edit_cycle.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/qor_file.h"
#include "tools/draw_ops.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A painted car as the image store holds it after an edit: masked, canonical.
void LoadCar(TQorFile& store) {
    QImage picture(CarWidth, CarHeight, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            picture.scanLine(y)[x] = uint8_t(y % 20 < 10 ? (x / 9 + y / 7) % 192 : 0);
    store.Image = picture;
    store.InitFromImage();
    store.ApplyMask(0);
}

// The document window's side of the edit cycle: its bitmaps, what the screen
// shows, and the repaint of a region through the display renderer.
struct Document {
    TQorFile store;
    QImage display, work;
    TShownPicture shown;
    std::vector<uint32_t> storage;
    QImage surface; // the paint box's surface
    int zoom = 0;

    explicit Document(int zoomFactor) : zoom(zoomFactor) {
        LoadCar(store);
        display = store.Image;
        const int s = zoom > 0 ? zoom : 1;
        surface = QImage(CarWidth * s, CarHeight * s, QImage::Format_RGB32);
        Compose();
        shown.Update(work);
    }
    void Compose() {
        TComposeInput input;
        input.Display = &display;
        input.ProtectedSource = &store.Image;
        ComposeWorkBitmap(work, input);
    }
    // The paint handler for the exposed rectangles (in zoomed pixels).
    void Paint(const std::vector<QRect>& zoomedRects) {
        QPainter painter(&surface);
        for (const QRect& r : zoomedRects)
            RenderZoomedBands(
                shown.Picture(), zoom, false, r, storage,
                [&painter](const QImage& band, const QPoint& at) { painter.drawImage(at, band); });
    }
    // A repaint after a change: compose, find the changes, paint them.
    void Repaint() {
        Compose();
        const std::vector<QRect> changes = shown.Update(work);
        std::vector<QRect> zoomed;
        for (const QRect& r : changes)
            zoomed.push_back(ZoomedRect(r, zoom));
        Paint(zoomed);
    }
};

void BM_MemcpyIndexBytes(benchmark::State& state) {
    TQorFile store;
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
    Document doc(0);
    int i = 0;
    for (auto _ : state) {
        const int x = 20 + (i & 127), y = 30 + ((i >> 7) & 63);
        CommitEdit({doc.display, doc.work, doc.store, true, 0},
                   [x, y](QImage& work) { tools::PenDot(work, x, y, 1, uint8_t(31 + (x & 1))); });
        doc.Repaint();
        ++i;
        benchmark::DoNotOptimize(doc.surface.constBits());
    }
}
BENCHMARK(BM_PenMarkWithCommitAndDisplay);

// A repaint of the whole paint box at 500 % (factor 8).
void BM_FullRepaintAt500(benchmark::State& state) {
    Document doc(8);
    const std::vector<QRect> whole{doc.surface.rect()};
    for (auto _ : state) {
        doc.Compose();
        doc.shown.Update(doc.work);
        doc.Paint(whole);
        benchmark::DoNotOptimize(doc.surface.constBits());
    }
}
BENCHMARK(BM_FullRepaintAt500)->Unit(benchmark::kMicrosecond);

// One move of a filled-rectangle drag from (20, 20) at 500 %: the corner goes
// back and forth between two points, one pixel apart (range 0) or across most
// of the car (range 1).
void BM_FilledRectDragMoveAt500(benchmark::State& state) {
    Document doc(8);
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

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * Scale(run.time_unit);
    }
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        default:
            return 1;
        }
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.nanoseconds;
    auto ratio = [&](const char* name, const char* of, const char* base, const char* goal) {
        if (t.count(of) && t.count(base) && t[base] > 0)
            std::printf("%-66s %7.2fx  (%s)\n", name, t[of] / t[base], goal);
    };
    ratio("pen mark, size 1, with commit and display / memcpy of the index bytes",
          "BM_PenMarkWithCommitAndDisplay", "BM_MemcpyIndexBytes", "goal <= 10x");
    ratio("filled-rectangle drag move at 500%, one-pixel step / full repaint", "BM_FilledRectDragMoveAt500/0",
          "BM_FullRepaintAt500", "goal <= 1.2x");
    ratio("filled-rectangle drag move at 500%, step across the car / full repaint",
          "BM_FilledRectDragMoveAt500/1", "BM_FullRepaintAt500", "goal <= 1.2x");
    return 0;
}
