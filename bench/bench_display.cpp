// Repaint of a car image at 500 % with the grid (a 2048 x 1312 surface), as
// the document window's paint handler does it: compose the work bitmap,
// render the zoomed picture with the grid, draw it onto the window's surface.
// Compared with filling that surface once in the same run.

#include "document/display_render.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "ratio_report.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int Factor = 8;
const QSize Surface(CarWidth* Factor, CarHeight* Factor);

QImage CarPicture() {
    QImage image(CarWidth, CarHeight, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            image.scanLine(y)[x] = uint8_t((x / 7 + y / 5) % 192);
    return image;
}

// The window's surface as the backing store of a true-colour display keeps it.
QImage& Target() {
    static QImage target(Surface, QImage::Format_RGB32);
    return target;
}

void BM_PaintCarAt500WithGrid(benchmark::State& state) {
    const QImage display = CarPicture();
    const QImage store = CarPicture();
    QImage work;
    std::vector<uint32_t> storage;
    ComposeInput input;
    input.Display = &display;
    input.ProtectedSource = &store;
    QImage& target = Target();
    for (auto _ : state) {
        ComposeWorkBitmap(work, input);
        QPainter painter(&target);
        RenderZoomedBands(work, Factor, true, QRect(QPoint(0, 0), Surface), storage,
                          [&painter](const QImage& band, const QPoint& at) { painter.drawImage(at, band); });
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintCarAt500WithGrid)->Unit(benchmark::kMicrosecond);

void BM_FillSurfaceOnce(benchmark::State& state) {
    QImage& target = Target();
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
                     "BM_FillSurfaceOnce", 3);
    });
}
