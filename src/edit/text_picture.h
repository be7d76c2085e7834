// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The picture of the text tool: one line of text in one of six styles on a
// silver background, as the preview shows it and as it goes into an image.
//
// The text is drawn without antialiasing and every copy of it is the same
// glyph mask in one colour, so each pixel is the background or one of the
// chosen colours and maps to exactly one game colour (antialiased edges would
// land on arbitrary nearest colours and turn partly transparent against the
// background when the piece is dropped).

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

// The style codes of the text tool (TextStyleCode).
enum class TextStyle : int { Flat = 1, Lowered = 2, Raised = 3, Border = 4, BorderShadow = 5, Shadow = 6 };

constexpr bool IsTextStyleCode(int code) {
    return code >= 1 && code <= 6;
}

constexpr QRgb TextBackgroundColor = 0xFFC0C0C0; // silver
constexpr int MinShadowWidth = 1;
constexpr int MaxShadowWidth = 20;

// A caption with its prefix characters resolved: "&x" shows x underlined,
// "&&" shows one "&", an "&" at the very end shows nothing.
struct TextCaption {
    struct Span {
        int start = 0; // in `display`, in UTF-16 units
        int length = 1;
        bool operator==(const Span&) const = default;
    };
    QString display;
    QList<Span> underlined; // in text order
};
TextCaption ParseCaption(const QString& caption);

// `font` as the picture draws and measures it: no antialiasing, no kerning
// (so a character's place is the advance of the text before it).
QFont TextRenderFont(const QFont& font);

// The extent of `caption` drawn as one line in `font`: the advance width of
// its displayed characters and the font's line height (also for an empty
// caption, whose width is 0).
QSize TextExtent(const QString& caption, const QFont& font);

// The size of the picture: the text extent plus the shadow width plus 6
// pixels in each direction. The shadow width is taken as 1..20.
QSize SizePreview(QSize textExtent, int shadowWidth);

struct TextPictureStyle {
    TextStyle style = TextStyle::Flat;
    QRgb textColor = 0x000000;   // T, the font's colour
    QRgb lightColor = 0xFFFFFF;  // L, border and highlight
    QRgb shadowColor = 0x808080; // S
    int shadowWidth = 1;         // w, taken as 1..20
};

// Where the text goes in a picture of `size`: the text rectangle (each copy
// uses it moved by the copy's offset and is clipped to it) and the top of the
// text, vertically centred in the rectangle.
struct TextPictureLayout {
    QRect textRect;
    int textTop = 0;
    int textHeight = 0;
};
TextPictureLayout LayoutTextPicture(QSize size, TextStyle style, const QFont& font);

// The picture of `caption` as Format_RGB32, sized by SizePreview from the
// caption's extent. A null image when the picture is too large to allocate.
QImage RenderTextPicture(const QString& caption, const QFont& font, const TextPictureStyle& style);

// The picture in game colours: each colour becomes its nearest game-palette
// entry (Format_Indexed8 with the game colour table).
QImage TextPictureToGame(const QImage& picture);

// Drops a game-coloured text picture into a game-indexed image with its
// centre at `centre` (top-left at centre minus half its size, rounded down).
// Pixels of the picture that have the colour of its pixel (0, 0) - the
// background as it became in game colours - are transparent: the image keeps
// its own pixel there. Parts outside the image are dropped.
void ComposeTextPiece(QImage& gameImage, const QImage& gameText, QPoint centre);
