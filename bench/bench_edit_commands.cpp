// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the document's selection and transform commands on a car image,
// through the real ImageDocument, each against a baseline in the same run
// (the ratios follow the table):
// - Flip, Mirror and Rotate as the user's command runs them (the undo step,
//   the store takes the shown picture over, the pixels move, the mask of the
//   new orientation is forced, the result is shown) against a memcpy of the
//   car image's 41 984 index bytes, with the parts of that work on their own;
// - one move of a floating 128 x 82 piece at 500 % (frame erased and drawn
//   again, the piece at its new place, the changed pixels repainted) against
//   one full repaint at 500 %.

#include "edit/paste_ops.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "opened_car.h"
#include "ratio_report.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using bench::OpenedCar;

// The car the benchmarks of the store's parts work on: as the document holds it.
void LoadCar(ImageStore& store) {
    const OpenedCar car(0);
    store.ReplaceImage(car.document.Picture());
}

QImage Piece(int width, int height) {
    QImage piece(width, height, QImage::Format_Indexed8);
    piece.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            piece.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5) % 190);
    return piece;
}

void BM_MemcpyIndexBytes(benchmark::State& state) {
    std::vector<uint8_t> src(CarPixelBytes, 5), dst(CarPixelBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIndexBytes);

// The commands as the user runs them.
void BM_FlipCommand(benchmark::State& state) {
    OpenedCar car(0);
    for (auto _ : state) {
        car.document.ApplyTransform(Transform::Flip);
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_FlipCommand);

void BM_MirrorCommand(benchmark::State& state) {
    OpenedCar car(0);
    for (auto _ : state) {
        car.document.ApplyTransform(Transform::Mirror);
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_MirrorCommand);

void BM_RotateCommand(benchmark::State& state) {
    OpenedCar car(0);
    for (auto _ : state) {
        car.document.ApplyTransform(Transform::Rotate);
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_RotateCommand);

// The parts on their own.
void BM_StoreFlipRows(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    for (auto _ : state) {
        store.FlipRows();
        benchmark::DoNotOptimize(store.Image.constBits());
    }
}
BENCHMARK(BM_StoreFlipRows);

void BM_StoreMirrorRows(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    for (auto _ : state) {
        store.MirrorRows();
        benchmark::DoNotOptimize(store.Image.constBits());
    }
}
BENCHMARK(BM_StoreMirrorRows);

void BM_StoreApplyMask(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    for (auto _ : state) {
        store.ApplyMask(0);
        benchmark::DoNotOptimize(store.Image.constBits());
    }
}
BENCHMARK(BM_StoreApplyMask);

void BM_RotateIntoScratch(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    const QImage picture = store.Image;
    QImage scratch;
    for (auto _ : state) {
        RotateImageInto(picture, scratch);
        benchmark::DoNotOptimize(scratch.constBits());
    }
}
BENCHMARK(BM_RotateIntoScratch);

void BM_StoreReplaceImageTurned(benchmark::State& state) {
    ImageStore store;
    LoadCar(store);
    const QImage turned = RotateImage(store.Image);
    const QImage home = store.Image;
    bool upright = false;
    for (auto _ : state) {
        upright = !upright;
        store.ReplaceImage(upright ? turned : home);
        benchmark::DoNotOptimize(store.Image.constBits());
    }
}
BENCHMARK(BM_StoreReplaceImageTurned);

void BM_FullRepaintAt500(benchmark::State& state) {
    bench::FullRepaintAt500(state);
}
BENCHMARK(BM_FullRepaintAt500)->Unit(benchmark::kMicrosecond);

// One move of a floating 128 x 82 pasted piece at 500 %: the inverted frame
// erased around the old point and drawn around the new one, the piece shown
// at the new place, the changed pixels repainted. The piece goes back and
// forth by a few pixels (range 0) or across the car (range 1).
void BM_PieceMoveAt500(benchmark::State& state) {
    OpenedCar car(8);
    const bool far = state.range(0) != 0;
    const QPoint p1(100, 60), p2 = far ? QPoint(180, 110) : QPoint(103, 62);
    car.gesture.StartPastePlacement(Piece(128, 82));
    car.gesture.Move(p1);
    car.Repaint();
    QPoint last = p1;
    for (auto _ : state) {
        const QPoint next = last == p1 ? p2 : p1;
        car.gesture.Move(next);
        car.Repaint();
        last = next;
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_PieceMoveAt500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            const char* memcpy = "BM_MemcpyIndexBytes";
            std::printf("Against memcpy of the car image's %d index bytes:\n", CarPixelBytes);
            r.PrintRatio("Flip command (undo step, store takes over, flip, mask)", "BM_FlipCommand", memcpy,
                         3);
            r.PrintRatio("Mirror command (undo step, store takes over, mirror, mask)", "BM_MirrorCommand",
                         memcpy, 3);
            r.PrintRatio("Rotate command (undo step, turn, store takes over, mask)", "BM_RotateCommand",
                         memcpy, 8);
            r.PrintRatio("  store FlipRows", "BM_StoreFlipRows", memcpy, 0, "a part, no goal of its own");
            r.PrintRatio("  store MirrorRows", "BM_StoreMirrorRows", memcpy, 0, "a part, no goal of its own");
            r.PrintRatio("  store ApplyMask", "BM_StoreApplyMask", memcpy, 0, "a part, no goal of its own");
            r.PrintRatio("  turn into the scratch picture", "BM_RotateIntoScratch", memcpy, 0,
                         "a part, no goal of its own");
            r.PrintRatio("  store ReplaceImage of the turned picture", "BM_StoreReplaceImageTurned", memcpy,
                         0, "a part, no goal of its own");
            std::printf("Against one full repaint at 500%%:\n");
            r.PrintRatio("move of a floating 128 x 82 piece, a few pixels", "BM_PieceMoveAt500/0",
                         "BM_FullRepaintAt500", 1.2);
            r.PrintRatio("move of a floating 128 x 82 piece, across the car", "BM_PieceMoveAt500/1",
                         "BM_FullRepaintAt500", 1.2);
        },
        62);
}
