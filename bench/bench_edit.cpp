// Rotate, Flip and Mirror of a car image, and the paste pixel work, each as
// a ratio against memcpy of the car image's 41 984 index bytes.
// Targets: Flip <= 3x, Mirror <= 3x, Rotate <= 10x.

#include "edit/paste_ops.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <map>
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

// The pixel work of the whole commands on a car image, as the document
// would run it with the image store (no undo snapshot, no repaint): the
// store takes the displayed picture over, the pixels move, the mask of the
// new orientation is applied and the result is displayed.
void BM_FlipCommand(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    QImage display = store.Image;
    int orientation = 0;
    for (auto _ : state) {
        orientation = OrientationAfter(Transform::Flip, orientation);
        store.SetFromBitmap(display);
        store.FlipRows();
        store.ApplyMask(orientation);
        display = store.Image;
        benchmark::DoNotOptimize(display.constBits());
    }
}
BENCHMARK(BM_FlipCommand);

void BM_MirrorCommand(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    QImage display = store.Image;
    int orientation = 0;
    for (auto _ : state) {
        orientation = OrientationAfter(Transform::Mirror, orientation);
        store.SetFromBitmap(display);
        store.MirrorRows();
        store.ApplyMask(orientation);
        display = store.Image;
        benchmark::DoNotOptimize(display.constBits());
    }
}
BENCHMARK(BM_MirrorCommand);

void BM_RotateCommand(benchmark::State& state) {
    ImageStore store;
    store.ReplaceImage(CarPicture(CarWidth, CarHeight));
    QImage display = store.Image, scratch;
    int orientation = 0;
    for (auto _ : state) {
        orientation = OrientationAfter(Transform::Rotate, orientation);
        RotateImageInto(display, scratch);
        store.ReplaceImage(scratch);
        store.ApplyMask(orientation);
        display = store.Image;
        benchmark::DoNotOptimize(display.constBits());
    }
}
BENCHMARK(BM_RotateCommand);

// The store's parts of those commands on their own.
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

// Prints each benchmark's time as a multiple of BM_Memcpy's after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: its median when it ran repeatedly.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            if (!times.count(name)) names.push_back(name);
            if (median || !medians.count(name)) times[name] = run.GetAdjustedRealTime();
            if (median) medians[name] = true;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = times.find("BM_Memcpy");
        if (base == times.end() || base->second <= 0) return;
        std::printf("\nRatio against memcpy of %d bytes:\n", CarPixelBytes);
        for (const std::string& name : names)
            std::printf("  %-22s %6.2fx\n", name.c_str(), times[name] / base->second);
    }

private:
    std::vector<std::string> names;
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
