// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of a floating true-colour logo (200 x 80, soft edges) on a car,
// through the real ImageDocument and the paint path of its window, each
// against a baseline measured in the same run (the ratios follow the table):
// - its drop (blend, map to the game colours, the commit with the car mask)
//   against one commit of an edit: made afresh, made afresh with none of its
//   colours matched before (the first drop of a program), and as a release
//   runs it after the preview of the same place;
// - one move at 500 % (the piece's frame erased and drawn again, the piece
//   blended and mapped at its new place, the changed pixels repainted)
//   against one full repaint at 500 %, a few pixels or across the car, for
//   both mappings; an opaque indexed piece of the same size moved by the
//   gesture for comparison;
// - resizing a 480 x 192 logo to 200 x 80, smooth and nearest, as a drag of
//   a resize handle or the "Piece Size..." dialog does (and the landing of
//   the new piece's first move, which its new pixels make afresh), against
//   the same full repaint.

#include "document/model/blended_piece_preview.h"
#include "document/model/display_render.h"
#include "edit/paste_ops.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/paintable_match.h"
#include "opened_car.h"
#include "ratio_report.h"
#include "sponsor_logo.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using bench::OpenedCar;

using bench::LogoHeight;
using bench::LogoWidth;

QImage Logo(int width = LogoWidth, int height = LogoHeight) {
    return bench::SponsorLogo(width, height);
}

const std::vector<uint8_t>* HomeMask() {
    return &CarMasks::Program()[0];
}

const QPoint DropAt(28, 40);

// The reference of the drops: one commit of an edit (as bench_commit).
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

ColorMapping MappingOf(const benchmark::State& state) {
    return state.range(0) != 0 ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest;
}

// The drop made afresh: the pure landing in the commit. Each drop lands on
// the last one, so the logo's soft edges blend over the colours it left.
void BM_BlendedDrop(benchmark::State& state) {
    OpenedCar car(0);
    const QImage logo = Logo();
    const ColorMapping mapping = MappingOf(state);
    for (auto _ : state) {
        car.document.Commit(BlendedDropStep(logo, DropAt, HomeMask(), mapping));
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_BlendedDrop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same with every colour matched for the first time.
void BM_BlendedDropFirstColours(benchmark::State& state) {
    OpenedCar car(0);
    const QImage logo = Logo();
    const ColorMapping mapping = MappingOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        PaintableMatch::ForThisThread().Forget();
        state.ResumeTiming();
        car.document.Commit(BlendedDropStep(logo, DropAt, HomeMask(), mapping));
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_BlendedDropFirstColours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The release after a move: the preview has landed the logo at that very
// place over the same pixels, the drop takes its landing.
void BM_BlendedDropAfterPreview(benchmark::State& state) {
    OpenedCar car(0);
    BlendedPiecePreview preview;
    preview.SetPiece(Logo());
    preview.SetMapping(MappingOf(state));
    QImage work;
    ComposeInput input;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QPoint at = DropAt + QPoint(i & 1, 0); // the last drop changed the pixels here
        input.Display = &car.document.Picture();
        input.ProtectedSource = &car.document.Store().Image;
        preview.Compose(work, input, car.document.Store().Image, at, HomeMask());
        ++i;
        state.ResumeTiming();
        car.document.Commit(preview.DropStep(at, HomeMask()));
        benchmark::DoNotOptimize(car.document.Picture().constBits());
    }
}
BENCHMARK(BM_BlendedDropAfterPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintAt500(benchmark::State& state) {
    bench::FullRepaintAt500(state);
}
BENCHMARK(BM_FullRepaintAt500)->Unit(benchmark::kMicrosecond);

// One move of the floating logo at 500 %, as the placement runs it: the
// frame around the old centre erased and drawn around the new one on the
// shown picture, the composition with the logo landed at its new place,
// the changed pixels repainted. The centre goes back and forth by a few
// pixels (range 0 = 0) or across the car (range 0 = 1); range 1 is the
// mapping (0 nearest, 1 diffused).
void BM_BlendedPieceMoveAt500(benchmark::State& state) {
    OpenedCar car(8);
    BlendedPiecePreview preview;
    preview.SetPiece(Logo());
    preview.SetMapping(state.range(1) != 0 ? ColorMapping::ErrorDiffusion : ColorMapping::Nearest);
    const QSize size(LogoWidth, LogoHeight);
    const bool far = state.range(0) != 0;
    const QPoint c1(128, 80), c2 = far ? QPoint(60, 120) : QPoint(131, 82);
    QImage work;
    auto showAt = [&](QPoint center) {
        ComposeInput input;
        input.Display = &car.document.Picture();
        input.ProtectedSource = &car.document.Store().Image;
        preview.Compose(work, input, car.document.Store().Image, PieceTopLeft(center, size), HomeMask());
        const PictureView::Damage damage = car.view.Refresh(work, car.zoom, car.grid);
        if (damage.IsEmpty()) return;
        QPainter painter(&car.surface);
        car.view.Paint(painter, work, car.zoom, car.grid,
                       damage.Whole ? QRegion(car.surface.rect()) : damage.Region);
    };
    car.document.DrawPreview(ToolKind::PlacePaste, PieceFrame(c1, size), 1);
    showAt(c1);
    QPoint last = c1;
    for (auto _ : state) {
        const QPoint next = last == c1 ? c2 : c1;
        car.document.DrawPreview(ToolKind::PlacePaste, PieceFrame(last, size), 1);
        car.document.DrawPreview(ToolKind::PlacePaste, PieceFrame(next, size), 1);
        showAt(next);
        last = next;
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_BlendedPieceMoveAt500)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// For comparison: an opaque indexed piece of the same size, moved by the
// gesture as Paste As New Selection places it.
void BM_IndexedPieceMoveAt500(benchmark::State& state) {
    OpenedCar car(8);
    QImage piece(LogoWidth, LogoHeight, QImage::Format_Indexed8);
    piece.setColorTable(GameColorTable());
    for (int y = 0; y < LogoHeight; ++y)
        for (int x = 0; x < LogoWidth; ++x)
            piece.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5) % 190);
    const bool far = state.range(0) != 0;
    const QPoint c1(128, 80), c2 = far ? QPoint(60, 120) : QPoint(131, 82);
    car.gesture.StartPastePlacement(piece);
    car.gesture.Move(c1);
    car.Repaint();
    QPoint last = c1;
    for (auto _ : state) {
        const QPoint next = last == c1 ? c2 : c1;
        car.gesture.Move(next);
        car.Repaint();
        last = next;
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}
BENCHMARK(BM_IndexedPieceMoveAt500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One step of a resize to 200 x 80 from a 480 x 192 picture (range 0: 1
// smooth, 0 nearest), as a drag of a handle runs it through the document:
// the piece made anew from the picture as it came, and its composition at
// its place.
void BM_ResizeTo200x80(benchmark::State& state) {
    OpenedCar car(0);
    // As the picture reader gives a file's picture: premultiplied.
    car.document.SetBlendedPiece(Logo(480, 192).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const bool smooth = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        // A size a pixel apart each time, as a drag of a handle goes.
        car.document.ResizeBlendedPiece(QSize(LogoWidth - (i & 1), LogoHeight), smooth);
        benchmark::DoNotOptimize(car.document.ComposeBlended(DropAt).constBits());
        ++i;
    }
}
BENCHMARK(BM_ResizeTo200x80)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The logo is painted with QPainter.
    QGuiApplication app(argc, argv);
    return bench::RunWithSummary(
        argc, argv,
        [](const bench::RatioReporter& r) {
            std::printf("Drop of the 200 x 80 logo (blend, map, commit with the mask) against one commit:\n");
            r.PrintRatio("  diffused, made afresh", "BM_BlendedDrop/1", "BM_Commit", 20);
            r.PrintRatio("  nearest, made afresh", "BM_BlendedDrop/0", "BM_Commit", 20);
            r.PrintRatio("  diffused, afresh, no colour matched before", "BM_BlendedDropFirstColours/1",
                         "BM_Commit", 0, "a program's first drop");
            r.PrintRatio("  nearest, afresh, no colour matched before", "BM_BlendedDropFirstColours/0",
                         "BM_Commit", 0, "a program's first drop");
            r.PrintRatio("  diffused, after the preview of its place", "BM_BlendedDropAfterPreview/1",
                         "BM_Commit", 20, "what a release runs");
            r.PrintRatio("  nearest, after the preview of its place", "BM_BlendedDropAfterPreview/0",
                         "BM_Commit", 20, "what a release runs");
            std::printf("One move of the floating logo at 500%% against one full repaint at 500%%:\n");
            r.PrintRatio("  a few pixels, nearest", "BM_BlendedPieceMoveAt500/0/0", "BM_FullRepaintAt500",
                         1.2);
            r.PrintRatio("  a few pixels, diffused", "BM_BlendedPieceMoveAt500/0/1", "BM_FullRepaintAt500",
                         1.2);
            r.PrintRatio("  across the car, nearest", "BM_BlendedPieceMoveAt500/1/0", "BM_FullRepaintAt500",
                         1.2);
            r.PrintRatio("  across the car, diffused", "BM_BlendedPieceMoveAt500/1/1", "BM_FullRepaintAt500",
                         1.2);
            r.PrintRatio("  an opaque indexed piece, a few pixels", "BM_IndexedPieceMoveAt500/0",
                         "BM_FullRepaintAt500", 0, "for comparison");
            r.PrintRatio("  an opaque indexed piece, across the car", "BM_IndexedPieceMoveAt500/1",
                         "BM_FullRepaintAt500", 0, "for comparison");
            std::printf("A resize of a 480 x 192 logo to 200 x 80 and its landing (nearest colours):\n");
            r.PrintRatio("  smooth / full repaint at 500%", "BM_ResizeTo200x80/1", "BM_FullRepaintAt500");
            r.PrintRatio("  nearest pixel / full repaint at 500%", "BM_ResizeTo200x80/0",
                         "BM_FullRepaintAt500");
        },
        58);
}
