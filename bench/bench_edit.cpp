// SPDX-License-Identifier: GPL-3.0-or-later

// The pixel kernels of Rotate, Flip and Mirror on a car image, the image
// store's parts of those commands, and the paste pixel work, each as a ratio
// against memcpy of the car image's 41 984 index bytes. The commands as the
// user runs them, with their goals, are in bench_edit_commands.

#include "edit/paste_ops.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

QImage CarPicture(int width, int height) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x * 7 + y * 31) % 192));
    return image;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> src(CarPixelBytes, 5), dst(CarPixelBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_Flip(benchmark::State& state) {
    QImage image = CarPicture(CarWidth, CarHeight);
    for (auto _ : state) {
        FlipImage(image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Flip);

void BM_Mirror(benchmark::State& state) {
    QImage image = CarPicture(CarWidth, CarHeight);
    for (auto _ : state) {
        MirrorImage(image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mirror);

// The scratch picture is kept between uses, as the document keeps its own.
void BM_Rotate(benchmark::State& state) {
    const QImage image = CarPicture(CarWidth, CarHeight);
    QImage turned;
    for (auto _ : state) {
        RotateImageInto(image, turned);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rotate);

void BM_RotateUpright(benchmark::State& state) {
    const QImage image = CarPicture(CarHeight, CarWidth);
    QImage turned;
    for (auto _ : state) {
        RotateImageInto(image, turned);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotateUpright);

// With a fresh result picture each time.
void BM_RotateNewPicture(benchmark::State& state) {
    const QImage image = CarPicture(CarWidth, CarHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(RotateImage(image));
}
BENCHMARK(BM_RotateNewPicture);

// The store's parts of the commands on their own (bench_edit_commands times
// the commands themselves, through the document).
void BM_StoreSetFromBitmap(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    const QImage display = CarPicture(CarWidth, CarHeight);
    for (auto _ : state) {
        store.SetFromBitmap(display);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreSetFromBitmap);

void BM_StoreFlipRows(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    for (auto _ : state) {
        store.FlipRows();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreFlipRows);

void BM_StoreMirrorRows(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    for (auto _ : state) {
        store.MirrorRows();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreMirrorRows);

void BM_StoreApplyMask(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    for (auto _ : state) {
        store.ApplyMask(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreApplyMask);

// Drop of a 128 x 82 piece with transparency, and a stretched paste into
// the whole picture.
void BM_DropPiece(benchmark::State& state) {
    QImage image = CarPicture(CarWidth, CarHeight);
    const QImage piece = CarPicture(128, 82);
    for (auto _ : state) {
        DropPieceAt(image, piece, QPoint(128, 82), 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DropPiece);

void BM_PasteStretched(benchmark::State& state) {
    QImage image = CarPicture(CarWidth, CarHeight);
    const QImage piece = CarPicture(100, 60);
    for (auto _ : state) {
        PasteIntoRect(image, piece, WholePicture(image.size()), 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PasteStretched);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        std::printf("Against memcpy of %d bytes (parts of the commands, no goals of their own):\n",
                    CarPixelBytes);
        for (const std::string& name : r.Names())
            if (name != "BM_Memcpy") r.PrintRatio("  " + name, name, "BM_Memcpy");
    });
}
