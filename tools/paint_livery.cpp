// SPDX-License-Identifier: GPL-3.0-or-later

// Paints a car livery with the document's own operations, as a painter does
// with the tools (filled and hollow figures, lines, the pen, the flood fill
// and the text tool's styled text), and saves it through the program's save:
// the pictures of the README's screenshot (scripts/screenshot.sh).
//
// Usage: paint_livery FILE [1|2]
//   FILE  the car BMP to write (replaced when it exists)
//   1     blue with white and red stripes, number 27 (the default)
//   2     yellow with black bands and a chequered flag, number 8

#include "document/model/image_document.h"
#include "edit/text_picture.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "tools/tool_kind.h"

#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// The game colour nearest to `rgb`, as the palette window would offer it.
uint8_t Colour(QRgb rgb) {
    return NearestGameIndex(rgb);
}

struct Scheme {
    uint8_t body;
    uint8_t stripe;
    uint8_t accent;
    uint8_t dark;
    uint8_t roundel;
    QString number;
    QString sponsor;
    bool flag;
};

Scheme SchemeFor(int variant) {
    if (variant == 2)
        return {Colour(0xF3D700), Colour(0x131313),    Colour(0xDF3F2B),        Colour(0x131313),
                Colour(0xFFFFFF), QStringLiteral("8"), QStringLiteral("UZUZI"), true};
    return {Colour(0x1B3B9F), Colour(0xFFFFFF),     Colour(0xD3232B),           Colour(0x131313),
            Colour(0xFFFFFF), QStringLiteral("27"), QStringLiteral("RADUZUZI"), false};
}

// A line of the text tool's picture, dropped with its centre at `centre`.
void DropText(ImageDocument& document, const QString& text, int pixelSize, TextStyle style, QRgb textColor,
              QRgb lightColor, QPoint centre) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    TextPictureStyle look;
    look.style = style;
    look.textColor = textColor;
    look.lightColor = lightColor;
    look.shadowColor = 0x808080;
    look.shadowWidth = 1;
    const QImage picture = RenderTextPicture(text, font, look);
    if (picture.isNull()) return;
    document.SetTextPiece(TextPictureToGame(picture));
    document.DropTextPiece(centre);
}

void Paint(ImageDocument& document, const Scheme& s) {
    // The body colour over the whole car but its outer edge: the corners keep
    // the background that makes the picture a car image.
    document.DrawFigure(ToolKind::FilledRect, {1, 1}, {254, 162}, 1, s.body);

    // Twin racing stripes along the car, a thin pinstripe beside each.
    document.DrawFigure(ToolKind::FilledRect, {1, 50}, {254, 57}, 1, s.stripe);
    document.DrawFigure(ToolKind::FilledRect, {1, 78}, {254, 85}, 1, s.stripe);
    document.DrawFigure(ToolKind::Line, {1, 60}, {254, 60}, 2, s.accent);
    document.DrawFigure(ToolKind::Line, {1, 75}, {254, 75}, 2, s.accent);

    // A swoosh on the nose.
    document.DrawFigure(ToolKind::Line, {160, 160}, {252, 110}, 5, s.accent);
    document.DrawFigure(ToolKind::Line, {180, 160}, {252, 122}, 3, s.stripe);

    // The number roundel on the door: an outlined disc over the stripes, its
    // ring filled with the flood fill, the number in it.
    document.DrawFigure(ToolKind::FilledEllipse, {6, 45}, {50, 89}, 1, s.roundel);
    document.DrawFigure(ToolKind::HollowEllipse, {6, 45}, {50, 89}, 2, s.dark);
    document.DrawFigure(ToolKind::HollowEllipse, {11, 50}, {45, 84}, 1, s.dark);
    document.Fill({8, 67}, s.accent);
    DropText(document, s.number, 22, TextStyle::Flat, 0x131313, 0xFFFFFF, {28, 67});

    // A sponsor's badge on the next panel: a framed plate with its letters.
    document.DrawFigure(ToolKind::FilledRect, {72, 62}, {110, 74}, 1, s.dark);
    document.DrawFigure(ToolKind::HollowRect, {72, 62}, {110, 74}, 1, s.stripe);
    DropText(document, QStringLiteral("GT"), 11, TextStyle::Flat, 0xFFFFFF, 0xFFFFFF, {91, 68});

    // The sponsor on the roof, white with a dark border and shadow.
    DropText(document, s.sponsor, 14, TextStyle::BorderShadow, 0xFFFFFF, 0x131313, {54, 35});

    if (s.flag) {
        // A chequered flag on the tail, square by square.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 5; ++column) {
                const QPoint corner(126 + column * 6, 112 + row * 6);
                document.DrawFigure(ToolKind::FilledRect, corner, corner + QPoint(6, 6), 1,
                                    (row + column) % 2 ? s.dark : s.roundel);
            }
        document.DrawFigure(ToolKind::HollowRect, {125, 111}, {157, 137}, 1, s.dark);
    } else {
        // Star decals: a pen dot with four short lines.
        for (int i = 0; i < 3; ++i) {
            const QPoint at(131 + i * 11, 124);
            document.PenDot(at, 3, s.stripe);
            document.DrawFigure(ToolKind::Line, at - QPoint(4, 0), at + QPoint(4, 0), 1, s.stripe);
            document.DrawFigure(ToolKind::Line, at - QPoint(0, 4), at + QPoint(0, 4), 1, s.stripe);
        }
    }
}

// An empty car: the background over the whole picture, saved as the program saves.
bool WriteEmptyCar(const QString& fileName) {
    ImageStore store;
    store.Image = QImage(CarWidth, CarHeight, QImage::Format_Indexed8);
    store.Image.setColorTable(GameColorTable());
    store.Image.fill(uint(BackgroundIndex));
    store.InitFromImage();
    store.SaveToFile(fileName);
    return store.ErrorCode == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 ||
        (argc == 3 && std::strcmp(argv[2], "1") != 0 && std::strcmp(argv[2], "2") != 0)) {
        std::fprintf(stderr, "usage: paint_livery FILE [1|2]\n");
        return 2;
    }
    // The text tool's fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    const int variant = argc == 3 ? argv[2][0] - '0' : 1;

    if (!WriteEmptyCar(fileName)) {
        std::fprintf(stderr, "paint_livery: could not write %s\n", argv[1]);
        return 1;
    }
    ImageDocument document;
    if (const int message = document.Open(fileName)) {
        std::fprintf(stderr, "paint_livery: %s\n", qPrintable(FormatFileMessage(message, fileName)));
        return 1;
    }
    if (!document.MaskOn()) {
        std::fprintf(stderr, "paint_livery: %s is no car image\n", argv[1]);
        return 1;
    }
    Paint(document, SchemeFor(variant));
    if (const int message = document.Write()) {
        std::fprintf(stderr, "paint_livery: %s\n", qPrintable(FormatFileMessage(message, fileName)));
        return 1;
    }
    return 0;
}
