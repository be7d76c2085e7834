// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the drawing tools' pixel work against plain passes over a car
// image's bytes. Prints the ratios after the table.

#include "image/car_image.h"
#include "image/game_palette.h"
#include "ratio_report.h"
#include "tools/draw_ops.h"
#include "tools/flood_fill.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <vector>

namespace {

QImage CarPicture(uint8_t fill) {
    QImage image(CarWidth, CarHeight, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    image.fill(fill);
    return image;
}

// One pass over the picture's bytes: count the pixels of one colour, the
// comparison the fill makes.
void BM_OnePass(benchmark::State& state) {
    const QImage image = CarPicture(0);
    const int width = image.width(), height = image.height();
    const qsizetype stride = image.bytesPerLine();
    const uchar* bits = image.constBits();
    for (auto _ : state) {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            const uchar* row = bits + y * stride;
            for (int x = 0; x < width; ++x)
                count += CanonicalIndex(row[x]) == 0;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_OnePass);

void BM_MemcpyImage(benchmark::State& state) {
    const QImage image = CarPicture(0);
    std::vector<uchar> copy(size_t(image.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(copy.data(), image.constBits(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyImage);

// The whole 256 x 164 picture is one area; each fill changes its colour.
void BM_FloodFillWholeCar(benchmark::State& state) {
    QImage image = CarPicture(0);
    uint8_t color = 5;
    for (auto _ : state) {
        tools::FloodFill(image, 128, 82, color);
        color = color == 5 ? 6 : 5;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FloodFillWholeCar);

void BM_PenDot(benchmark::State& state) {
    QImage image = CarPicture(0);
    const int pen = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        tools::PenDot(image, 20 + (i & 127), 20 + ((i >> 7) & 63), pen, 31);
        ++i;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PenDot)->Arg(1)->Arg(10);

// One move of a filled-rectangle drag: erase the old band, draw the new one.
void BM_PreviewMoveFilledRect(benchmark::State& state) {
    QImage image = CarPicture(0);
    int i = 0;
    const ToolShape filledRect{FigureKind::Rectangle, true, PreviewKind::Figure};
    tools::DrawPreview(image, filledRect, 10, 10, 200, 140, 1);
    for (auto _ : state) {
        tools::DrawPreview(image, filledRect, 10, 10, 200 + (i & 1), 140, 1);
        tools::DrawPreview(image, filledRect, 10, 10, 200 + ((i + 1) & 1), 140, 1);
        ++i;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewMoveFilledRect);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        r.PrintRatio("flood fill of a 256x164 area / one pass over its bytes", "BM_FloodFillWholeCar",
                     "BM_OnePass", 5);
        r.PrintRatio("pen mark at size 1 (pixels only) / memcpy of the image", "BM_PenDot/1",
                     "BM_MemcpyImage", 0, "the document's commit adds its own copies");
        r.PrintRatio("pen mark at size 10 (pixels only) / memcpy of the image", "BM_PenDot/10",
                     "BM_MemcpyImage");
        r.PrintRatio("filled-rectangle drag move (two previews) / memcpy", "BM_PreviewMoveFilledRect",
                     "BM_MemcpyImage");
    });
}
