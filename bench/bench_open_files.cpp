// SPDX-License-Identifier: GPL-3.0-or-later

// Opening many files at once, as a drop or the command line does, through the
// real main window on the offscreen platform: the time per file for batches
// of growing size. The cost of a batch must grow with its number of files,
// not with its square.

#include "app/main_window.h"
#include "document/dialogs.h"
#include "document/document_window.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "ratio_report.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Answers every question as a user who clicks OK and No would.
class QuietDialogs final : public Dialogs {
public:
    void Error(QWidget*, const QString&) override {}
    void Warning(QWidget*, const QString&) override {}
    Answer Confirm(QWidget*, const QString&) override { return Answer::No; }
    bool Ask(QWidget*, const QString&) override { return false; }
    std::optional<bool> ImportOtherPictures(QWidget*, const QStringList&, bool) override {
        return std::nullopt;
    }
    ScaleChoice ScalePicture(QWidget*, const QString&, QSize, QSize) override { return ScaleChoice::Cancel; }
    CarImageChoice CarImage(QWidget*, QSize, bool, int) override { return {}; }
    PieceSizeChoice PieceSize(QWidget*, QSize, QSize, bool, bool) override { return {}; }
    RecoverChoice RecoverPictures(QWidget*, const std::vector<RecoverItem>&) override { return {}; }
    FileChoice OpenFile(QWidget*, const QString&, const QString&, const QString&, const QString&,
                        const QString&) override {
        return {};
    }
    FileChoice SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&,
                        const QString&) override {
        return {};
    }
    ImportChoice ImportPicture(QWidget*, const QString&, const QString&, bool) override { return {}; }
    ImportChoice PastePictureFile(QWidget*, const QString&, const QString&, bool) override { return {}; }
    std::optional<FontChoice> Font(QWidget*, const QFont&, QRgb,
                                   const std::function<void(const QFont&, QRgb)>&) override {
        return std::nullopt;
    }
};

constexpr int LargestBatch = 400;

struct Files {
    QTemporaryDir dir;
    QStringList names;
    Files() {
        ImageStore writer;
        QImage picture(64, 48, QImage::Format_Indexed8);
        picture.setColorTable(GameColorTable());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.scanLine(y)[x] = uint8_t(1 + (x / 4 + y / 4) % 120);
        writer.Image = picture;
        writer.InitFromImage();
        for (int i = 0; i < LargestBatch; ++i) {
            names << dir.filePath(QStringLiteral("F%1.BMP").arg(i));
            writer.SaveToFile(names.last());
        }
    }
};

Files* theFiles = nullptr;
MainWindow* theWindow = nullptr;

void CloseEverything() {
    for (DocumentWindow* d : theWindow->DocumentWindows())
        delete d;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_OpenFiles(benchmark::State& state) {
    const QStringList batch = theFiles->names.mid(0, int(state.range(0)));
    for (auto _ : state) {
        theWindow->OpenFiles(batch);
        // Until the last file of the batch is open and the loop is free.
        while (theWindow->OpeningFiles())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // And until its windows are painted: a batch that opens within its
        // first turn has painted nothing yet, a longer one all but its last
        // turn.
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (theWindow->DocumentCount() != batch.size()) state.SkipWithError("not every file opened");
        CloseEverything();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch.size());
}
BENCHMARK(BM_OpenFiles)->Arg(25)->Arg(100)->Arg(LargestBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("HOME", QFile::encodeName(config.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(config.path() + QStringLiteral("/state")));
    QApplication app(argc, argv);
    Dialogs::Install(std::make_unique<QuietDialogs>());
    Files files;
    theFiles = &files;
    MainWindow window;
    window.SetDisplayDepth([] { return 32; });
    window.resize(1200, 900);
    window.show();
    QCoreApplication::processEvents();
    theWindow = &window;
    const int result = bench::RunWithSummary(argc, argv, [](const bench::RatioReporter& r) {
        // Per file: a batch 16 times as large may cost no more per file than twice as much.
        const auto small = r.ItemsPerSecond("BM_OpenFiles/25");
        const auto large = r.ItemsPerSecond("BM_OpenFiles/400");
        if (small && large)
            std::printf("%-58s %6.2fx  (goal <= 2x: %s)\n", "time per file, 400 files / 25 files",
                        *small / *large, *small / *large <= 2 ? "met" : "NOT met");
    });
    CloseEverything();
    return result;
}
