// SPDX-License-Identifier: GPL-3.0-or-later

#include "opened_car.h"

#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Prepares a car document for benchmarks: the constructor paints a striped 8-bit picture, saves it
// in a temporary directory, opens it and paints the surface once in full. After that Repaint()
// paints only what the view reports as changed, while PaintAll() redraws everything.
OpenedCar::OpenedCar(int zoomFactor, bool showGrid)
    : zoom(zoomFactor), grid(showGrid), dir(std::make_unique<QTemporaryDir>()) {
    // A painted car as the game's files hold one: stripes of colour, the
    // background between them and at the corners the car test looks at.
    ImageStore writer;
    QImage picture(CarWidth, CarHeight, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    // Rows 0 to 9 of each 20 are coloured and the other ten hold index 0. At x = 18, y = 7 the
    // index is 18 / 9 + 7 / 7 = 3.
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            picture.scanLine(y)[x] = uint8_t(y % 20 < 10 ? (x / 9 + y / 7) % 192 : 0);
    for (const QPoint corner : {QPoint(0, 0), QPoint(CarWidth - 1, 0), QPoint(0, CarHeight - 1)})
        picture.setPixel(corner, 0);
    writer.Image = picture;
    writer.InitFromImage();
    const QString path = dir->filePath(QStringLiteral("car.bmp"));
    writer.SaveToFile(path);
    // A save error is carried negated, and Open is then not called.
    const int opened = writer.ErrorCode != 0 ? -int(writer.ErrorCode) : document.Open(path);
    if (opened != 0 || !document.MaskOn()) {
        std::fprintf(stderr, "could not write and open the benchmark's car file (%d)\n", opened);
        std::exit(1);
    }
    // Factor 0 still needs a surface of the car's own size, while the view is given the 0 itself.
    const int s = zoom > 0 ? zoom : 1;
    surface = QImage(CarWidth * s, CarHeight * s, QImage::Format_RGB32);
    // A new QImage has undefined pixels and Repaint() fills only damaged ones, so the first paint
    // must cover everything.
    PaintAll();
}

void OpenedCar::Repaint() {
    const PictureView::Damage damage =
        view.Refresh(document.Compose(gesture.WindowTool() == ToolKind::PlacePaste), zoom, grid);
    if (damage.IsEmpty()) return;
    QPainter painter(&surface);
    const QRegion exposed = damage.Whole ? QRegion(surface.rect()) : damage.Region;
    view.Paint(painter, document.Compose(gesture.WindowTool() == ToolKind::PlacePaste), zoom, grid, exposed);
}

void OpenedCar::PaintAll() {
    QPainter painter(&surface);
    view.Paint(painter, document.Compose(gesture.WindowTool() == ToolKind::PlacePaste), zoom, grid,
               QRegion(surface.rect()));
}

void FullRepaintAt500(benchmark::State& state) {
    OpenedCar car(8);
    for (auto _ : state) {
        car.PaintAll();
        benchmark::DoNotOptimize(car.surface.constBits());
    }
}

} // namespace bench
