// SPDX-License-Identifier: GPL-3.0-or-later

// One step of a pen stroke at 500 %, end to end, in the real document window
// on the offscreen platform: a mouse move delivered to the paint box goes
// through the window's handler, the gesture and the commit, and the window
// repaints what changed when the window system's update request arrives (the
// paint event, drawn into the window's surface). Against one full repaint of
// the paint box at 500 % by the same path, with the whole paint box on the
// screen.
//
// The same step with the crash recovery following the window against the
// step without it (goal <= 1.05x): here the starts of the strokes are timed
// too, as each release hands the document's state to the recovery writer,
// which writes it on its own thread while the next stroke runs. And the time
// from the end of an edit in the window to its record on disk, synced
// (goal <= 50 ms).
//
// A floating 200 x 80 true-colour logo (Paste Blended) the same way: one
// move of the mouse carries it a few pixels or across the car (blended,
// mapped, its frame and handles drawn, the changed pixels repainted), against
// the full repaint; and the release that drops it (blend, map, the commit
// with the car mask) against one commit of an edit in the same window.

#include "app/document_recovery.h"
#include "document/document_host.h"
#include "document/document_window.h"
#include "document/model/recovery_writer.h"
#include "edit/paste_ops.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "ratio_report.h"
#include "sponsor_logo.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The main window as far as a document window needs it: the MDI area, the
// panel its button bar goes to, the shared state; activations as the main
// window makes them.
class BenchHost : public QWidget, public DocumentHost {
public:
    BenchHost() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        toolbar = new QWidget(this);
        toolbar->setFixedHeight(38);
        layout->addWidget(toolbar);
        area = new QMdiArea(this);
        layout->addWidget(area, 1);
        QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            auto* now = qobject_cast<DocumentWindow*>(w);
            if (!now || now == active) return;
            if (active) active->SetActive(false);
            active = now;
            now->SetActive(true);
        });
    }
    ~BenchHost() override {
        QObject::disconnect(area, nullptr, this, nullptr);
        // The documents tell their host when they go: it must still be there.
        for (DocumentWindow* d : area->findChildren<DocumentWindow*>())
            delete d;
    }

    SharedState& State() override { return state; }
    QString PanelText(StatusPanel) const override { return {}; }
    void SetPanelText(StatusPanel, const QString&) override {}
    void InvalidateWells() override {}
    QCursor Cursor(int) const override { return QCursor(Qt::ArrowCursor); }
    int DocumentCount() const override { return int(area->subWindowList().size()); }
    void OpenFileDialog() override {}
    void ImportPicture() override {}
    void ExitProgram() override {}
    void PasteAsNewImage() override {}
    void TileSideBySide() override {}
    void TileStacked() override {}
    void Cascade() override {}

    DocumentWindow* Open(const QString& path) {
        auto* document = new DocumentWindow(area, this);
        document->show();
        area->setActiveSubWindow(document);
        document->OpenImageFile(path);
        return document;
    }

    SharedState state;

private:
    QWidget* toolbar;
    QMdiArea* area;
    DocumentWindow* active = nullptr;
};

// Counts the paint events that reach the paint box.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

// The opened car at 500 %, the pen chosen and pressed, the whole paint box
// on the screen.
struct Window {
    QTemporaryDir dir;
    BenchHost host;
    DocumentWindow* document = nullptr;
    PaintCounter counter;

    Window() {
        // A painted car as the game's files hold one (as bench/opened_car.cpp).
        ImageStore writer;
        QImage picture(CarWidth, CarHeight, QImage::Format_Indexed8);
        picture.setColorTable(GameColorTable());
        for (int y = 0; y < CarHeight; ++y)
            for (int x = 0; x < CarWidth; ++x)
                picture.scanLine(y)[x] = uint8_t(y % 20 < 10 ? (x / 9 + y / 7) % 192 : 0);
        for (const QPoint corner : {QPoint(0, 0), QPoint(CarWidth - 1, 0), QPoint(0, CarHeight - 1)})
            picture.setPixel(corner, 0); // what the car test looks at
        writer.Image = picture;
        writer.InitFromImage();
        const QString path = dir.filePath(QStringLiteral("car.bmp"));
        writer.SaveToFile(path);
        host.resize(2300, 1560);
        host.show();
        // The window system shows the window before anything is painted on it.
        for (int i = 0; i < 1000 && !(host.windowHandle() && host.windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        document = host.Open(path);
        if (!document->Document().MaskOn()) {
            std::fprintf(stderr, "could not write and open the benchmark's car file\n");
            std::exit(1);
        }
        document->ZoomTo(8);
        document->showMaximized();
        host.state.CurrentTool = ToolKind::Pen;
        document->SetActive(true);
        Settle();
        if (document->PaintBox()->visibleRegion().boundingRect().size() !=
            QSize(CarWidth * 8, CarHeight * 8)) {
            std::fprintf(stderr, "the paint box at 500 %% is not wholly on the screen\n");
            std::exit(1);
        }
        document->PaintBox()->installEventFilter(&counter);
        // The stroke's path: every pixel the mask leaves paintable, so that
        // each mark changes what the screen shows, in runs of neighbours: a
        // stroke joins its points, so a jump would paint the pixels between.
        const std::vector<uint8_t>& forced = CarMasks::Program().Forced(0);
        for (int y = 0; y < CarHeight; ++y)
            for (int x = 1; x < CarWidth; ++x)
                if (forced[size_t(y) * CarWidth + size_t(x)] == 0) {
                    runStarts.push_back(stroke.empty() || stroke.back() != QPoint(x - 1, y));
                    stroke.push_back(QPoint(x, y));
                }
        StartStroke();
    }

    // A stroke of its own for the run of neighbours that starts at `next`.
    void StartRun() {
        Send(QEvent::MouseButtonRelease, Spot(next - 1), Qt::LeftButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, Spot(next), Qt::LeftButton, Qt::LeftButton);
        Settle();
        ++next;
    }

    // A new stroke from the start of the path in the other colour: its marks
    // change every pixel of the path again.
    void StartStroke() {
        Send(QEvent::MouseButtonRelease, Spot(0), Qt::LeftButton, Qt::NoButton);
        colour = colour == 150 ? 151 : 150; // colours the painted car does not have
        host.state.ForeIndex = colour;
        document->Document().SetForeIndex(colour);
        Send(QEvent::MouseButtonPress, Spot(0), Qt::LeftButton, Qt::LeftButton);
        Settle();
        next = 1;
    }

    // The stroke taken up again where it was let go, in its colour, so that
    // every later mark still lands on a pixel of the other colour whatever
    // ran in between.
    void ResumeStroke() {
        if (next >= stroke.size()) {
            StartStroke();
            return;
        }
        host.state.ForeIndex = colour;
        document->Document().SetForeIndex(colour);
        Send(QEvent::MouseButtonPress, Spot(next), Qt::LeftButton, Qt::LeftButton);
        Settle();
        ++next;
    }

    // The middle of the path's pixel `i`, in paint box pixels.
    QPoint Spot(size_t i) const { return stroke[i % stroke.size()] * 8 + QPoint(4, 4); }

    std::vector<QPoint> stroke;
    std::vector<bool> runStarts; // a pixel of the path that has no left neighbour on it
    size_t next = 1;             // the pixel of the stroke the next step goes to
    uint8_t colour = 151;

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* box = document->PaintBox();
        QMouseEvent event(type, QPointF(at), QPointF(box->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &event);
    }

    // What the event loop does next: every posted event handled, among them
    // the update request that repaints what changed.
    static void Settle() { QCoreApplication::sendPostedEvents(); }
};

// Made in main, after the application and gone before it.
Window* theWindow = nullptr;

Window& TheWindow() {
    return *theWindow;
}

void BM_StrokeStepAt500(benchmark::State& state) {
    // The stroke goes on where the last run of this benchmark left it, so
    // that every mark lands on a pixel of the other colour.
    Window& w = TheWindow();
    const int paintsBefore = w.counter.paints;
    int64_t starts = 0;
    for (auto _ : state) {
        // The next stroke, not timed: after the whole path, or at a run's start.
        while (w.next == w.stroke.size() || w.runStarts[w.next]) {
            state.PauseTiming();
            if (w.next == w.stroke.size())
                w.StartStroke();
            else
                w.StartRun();
            ++starts;
            state.ResumeTiming();
        }
        w.Send(QEvent::MouseMove, w.Spot(w.next), Qt::NoButton, Qt::LeftButton);
        Window::Settle();
        ++w.next;
    }
    // Every step has to reach the screen, or it was not measured.
    if (w.counter.paints - paintsBefore < int64_t(state.iterations()) + starts)
        state.SkipWithError("a step did not repaint the paint box");
}
BENCHMARK(BM_StrokeStepAt500)->Unit(benchmark::kMicrosecond);

// A change of a 24 x 16 rectangle of the picture (a filled rectangle
// committed by the document, in two colours by turns that the stroke does
// not use), and the window's repaint of just that rectangle at 500 %.
void BM_ChangedRectangleAt500(benchmark::State& state) {
    Window& w = TheWindow();
    ImageDocument& document = w.document->Document();
    const int paintsBefore = w.counter.paints;
    // On from the last run of this benchmark, so that every change changes.
    static int turn = 0;
    for (auto _ : state) {
        document.DrawFigure(FigureKind::Rectangle, true, QStringLiteral("Filled Rectangle"), QPoint(100, 60),
                            QPoint(124, 76), 1, uint8_t(turn++ % 2 ? 160 : 161));
        Window::Settle();
    }
    if (w.counter.paints - paintsBefore < int64_t(state.iterations()))
        state.SkipWithError("a change did not repaint the paint box");
}
BENCHMARK(BM_ChangedRectangleAt500)->Unit(benchmark::kMicrosecond);

void BM_FullRepaintAt500InTheWindow(benchmark::State& state) {
    Window& w = TheWindow();
    for (auto _ : state) {
        w.document->PaintBox()->update();
        Window::Settle();
    }
}
BENCHMARK(BM_FullRepaintAt500InTheWindow)->Unit(benchmark::kMicrosecond);

// Steps of strokes, their starts included; with recovery on (range 1) the
// crash recovery follows the window, writing a record after each stroke.
void BM_StrokeStepAt500Recovery(benchmark::State& state) {
    Window& w = TheWindow();
    QTemporaryDir folder;
    std::unique_ptr<DocumentRecovery> recovery;
    if (state.range(0) != 0) {
        recovery = std::make_unique<DocumentRecovery>(folder.filePath(QStringLiteral("recovery")));
        recovery->Track(w.document);
    }
    const int paintsBefore = w.counter.paints;
    int64_t starts = 0;
    for (auto _ : state) {
        while (w.next == w.stroke.size() || w.runStarts[w.next]) {
            if (w.next == w.stroke.size())
                w.StartStroke();
            else
                w.StartRun();
            ++starts;
        }
        w.Send(QEvent::MouseMove, w.Spot(w.next), Qt::NoButton, Qt::LeftButton);
        Window::Settle();
        ++w.next;
    }
    if (w.counter.paints - paintsBefore < int64_t(state.iterations()) + starts)
        state.SkipWithError("a step did not repaint the paint box");
    if (recovery) {
        recovery->Writer().Flush();
        if (starts > 0 && !QFileInfo::exists(recovery->Writer().RecordPath(*recovery->RecordId(w.document))))
            state.SkipWithError("no record was written");
    }
    state.counters["strokes"] = double(starts);
}
// A few per cent are all there is to see, on machines shared with other work:
// many short runs of each, interleaved, and their medians.
BENCHMARK(BM_StrokeStepAt500Recovery)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(12);

// The end of an edit in the window (a pen mark, its step ended) until its
// record is on disk, synced with its folder: the window's recovery captures
// the document, its writer encodes and writes the record.
void BM_EditToRecordOnDisk(benchmark::State& state) {
    Window& w = TheWindow();
    QTemporaryDir folder;
    DocumentRecovery recovery(folder.filePath(QStringLiteral("recovery")));
    recovery.Track(w.document);
    // No stroke is open: the mark is an edit of its own.
    w.Send(QEvent::MouseButtonRelease, w.Spot(w.next - 1), Qt::LeftButton, Qt::NoButton);
    Window::Settle();
    ImageDocument& document = w.document->Document();
    int i = 0;
    for (auto _ : state) {
        document.PenDot(QPoint(60 + i % 100, 60 + i / 100 % 40), 2, uint8_t(i % 2 ? 160 : 161));
        recovery.Writer().Flush();
        ++i;
    }
    if (!QFileInfo::exists(recovery.Writer().RecordPath(*recovery.RecordId(w.document))))
        state.SkipWithError("no record was written");
    w.ResumeStroke();
}
BENCHMARK(BM_EditToRecordOnDisk)->Unit(benchmark::kMillisecond)->Iterations(60);
// The logo benchmarks have the mouse to themselves: the pen's stroke is let
// go while they run and taken up again afterwards.
class PenPutDown {
public:
    explicit PenPutDown(Window& w) : w(w) {
        // Where the pointer is: a release elsewhere would join a line to it.
        w.Send(QEvent::MouseButtonRelease, w.Spot(w.next - 1), Qt::LeftButton, Qt::NoButton);
        w.host.state.CurrentTool = ToolKind::None;
        Window::Settle();
    }
    ~PenPutDown() {
        w.document->CancelBlendedPiece();
        w.host.state.CurrentTool = ToolKind::Pen;
        w.host.state.ImportDiffuse = false;
        w.ResumeStroke();
    }
    PenPutDown(const PenPutDown&) = delete;
    PenPutDown& operator=(const PenPutDown&) = delete;

private:
    Window& w;
};

// The logo floating centred on image point `center`, the pointer there.
void FloatLogo(Window& w, const QImage& logo, QPoint center, bool diffuse) {
    w.host.state.ImportDiffuse = diffuse;
    w.document->StartBlendedPlacement(logo, center);
    // The first move centres the piece on the pointer.
    w.Send(QEvent::MouseMove, center * 8 + QPoint(4, 4), Qt::NoButton, Qt::NoButton);
    Window::Settle();
}

// One move of the floating logo at 500 %: range 0 a few pixels (0) or across
// the car (1), range 1 the colours (0 nearest, 1 error diffusion).
void BM_BlendedPieceMoveAt500InTheWindow(benchmark::State& state) {
    Window& w = TheWindow();
    const PenPutDown pen(w);
    const bool far = state.range(0) != 0;
    const QPoint c1(128, 80), c2 = far ? QPoint(60, 120) : QPoint(131, 82);
    FloatLogo(w, bench::SponsorLogo(), c1, state.range(1) != 0);
    if (!w.document->BlendedPieceFloats()) {
        state.SkipWithError("the logo does not float");
        return;
    }
    const int paintsBefore = w.counter.paints;
    QPoint last = c1;
    for (auto _ : state) {
        const QPoint next = last == c1 ? c2 : c1;
        w.Send(QEvent::MouseMove, next * 8 + QPoint(4, 4), Qt::NoButton, Qt::NoButton);
        Window::Settle();
        last = next;
    }
    if (w.counter.paints - paintsBefore < int64_t(state.iterations()))
        state.SkipWithError("a move did not repaint the paint box");
    const QSize size(bench::LogoWidth, bench::LogoHeight);
    if (w.document->Gesture().BlendedFrame() != QRect(PieceTopLeft(last, size), size))
        state.SkipWithError("the logo did not follow the mouse");
}
BENCHMARK(BM_BlendedPieceMoveAt500InTheWindow)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// The drop of the logo, as the release runs it after the preview of that
// place (range 0: 1 error diffusion, 0 nearest). Each drop lands on the
// last one, so its soft edges blend over the colours that left.
void BM_BlendedDropInTheWindow(benchmark::State& state) {
    Window& w = TheWindow();
    const PenPutDown pen(w);
    const QImage logo = bench::SponsorLogo();
    const QPoint at(128, 80), spot = at * 8 + QPoint(4, 4);
    int drops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FloatLogo(w, logo, at, state.range(0) != 0);
        w.Send(QEvent::MouseButtonPress, spot, Qt::LeftButton, Qt::LeftButton);
        state.ResumeTiming();
        w.Send(QEvent::MouseButtonRelease, spot, Qt::LeftButton, Qt::NoButton);
        state.PauseTiming();
        if (!w.document->BlendedPieceFloats()) ++drops;
        Window::Settle();
        state.ResumeTiming();
    }
    if (drops < int64_t(state.iterations())) state.SkipWithError("a release did not drop the logo");
}
BENCHMARK(BM_BlendedDropInTheWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The drops' baseline: one commit of an edit of a pixel in the same window.
void BM_CommitInTheWindow(benchmark::State& state) {
    Window& w = TheWindow();
    const PenPutDown pen(w);
    ImageDocument& document = w.document->Document();
    int i = 0;
    for (auto _ : state) {
        const int x = 20 + (i & 127), y = 30 + ((i >> 7) & 63);
        document.Commit([x, y](QImage& work) { work.scanLine(y)[x] = uint8_t(31 + (x & 1)); });
        ++i;
        state.PauseTiming();
        Window::Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitInTheWindow)->Unit(benchmark::kMicrosecond);

// The offscreen platform's screen, large enough for the whole paint box at
// 500 %, in a configuration file handed to the platform plugin.
std::vector<char*> WithLargeScreen(int argc, char** argv, QTemporaryDir& dir, QByteArray& option) {
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    std::vector<char*> args(argv, argv + argc);
    static char platformFlag[] = "-platform";
    option = "offscreen:configfile=" + QFile::encodeName(config);
    args.insert(args.begin() + 1, {platformFlag, option.data()});
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir configDir;
    QByteArray option;
    std::vector<char*> args = WithLargeScreen(argc, argv, configDir, option);
    int appArgc = int(args.size()) - 1;
    QApplication app(appArgc, args.data());
    Window window;
    theWindow = &window;
    // Repetitions in a random order: a change of the machine's load spreads
    // over the benchmarks that are compared, rather than hitting one of them.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> benchArgs(argv, argv + argc);
    benchArgs.insert(benchArgs.begin() + 1, interleave);
    int benchArgc = int(benchArgs.size());
    benchArgs.push_back(nullptr);
    return bench::RunWithSummary(
        benchArgc, benchArgs.data(),
        [](const bench::RatioReporter& r) {
            r.PrintRatio("one step of a pen stroke at 500%, end to end / full repaint at 500%",
                         "BM_StrokeStepAt500", "BM_FullRepaintAt500InTheWindow", 0.2);
            r.PrintRatio("a 24x16 rectangle changed and repainted at 500% / full repaint at 500%",
                         "BM_ChangedRectangleAt500", "BM_FullRepaintAt500InTheWindow");
            r.PrintRatio("pen stroke step at 500% in the window, recovery on / off",
                         "BM_StrokeStepAt500Recovery/1", "BM_StrokeStepAt500Recovery/0", 1.05);
            if (const std::optional<double> ns = r.Nanoseconds("BM_EditToRecordOnDisk"))
                std::printf("%-70s %8.2f ms  (goal <= 50 ms: %s)\n",
                            "end of an edit in the window -> record on disk, synced", *ns / 1e6,
                            *ns / 1e6 <= 50 ? "met" : "MISSED");
            std::printf("A floating 200 x 80 logo at 500%%, one mouse move / full repaint at 500%%:\n");
            r.PrintRatio("  a few pixels, nearest colours", "BM_BlendedPieceMoveAt500InTheWindow/0/0",
                         "BM_FullRepaintAt500InTheWindow", 1.2);
            r.PrintRatio("  a few pixels, error diffusion", "BM_BlendedPieceMoveAt500InTheWindow/0/1",
                         "BM_FullRepaintAt500InTheWindow", 1.2);
            r.PrintRatio("  across the car, nearest colours", "BM_BlendedPieceMoveAt500InTheWindow/1/0",
                         "BM_FullRepaintAt500InTheWindow", 1.2);
            r.PrintRatio("  across the car, error diffusion", "BM_BlendedPieceMoveAt500InTheWindow/1/1",
                         "BM_FullRepaintAt500InTheWindow", 1.2);
            std::printf(
                "Its drop, the release after the move (blend, map, commit with the mask) / one commit:\n");
            r.PrintRatio("  error diffusion", "BM_BlendedDropInTheWindow/1", "BM_CommitInTheWindow", 20);
            r.PrintRatio("  nearest colours", "BM_BlendedDropInTheWindow/0", "BM_CommitInTheWindow", 20);
        },
        70);
}
