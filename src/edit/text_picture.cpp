// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/text_picture.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Unlike plain division this rounds down for either sign of b, which must not be 0. For -7 / 2 the
// quotient is -3 with a remainder and the signs differ, so the result is -4.
int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ClampShadowWidth(int w) {
    return std::clamp(w, MinShadowWidth, MaxShadowWidth);
}

// Measuring on an image gives the metrics the picture is drawn with, also for
// fonts sized in points.
QFontMetrics RenderMetrics(const QFont& renderFont) {
    static const QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(renderFont, &probe);
}

// One pass of the glyph mask over the picture: how far it is moved and the colour its pixels get.
struct Copy {
    int dx;
    int dy;
    QRgb color;
};

constexpr std::array<QPoint, 8> BorderOffsets = {QPoint(-1, -1), QPoint(-1, 0), QPoint(-1, 1), QPoint(0, 1),
                                                 QPoint(1, 1),   QPoint(1, 0),  QPoint(1, -1), QPoint(0, -1)};

// The copies of the text in drawing order; later ones cover earlier ones.
std::vector<Copy> CopiesOf(const TextPictureStyle& s) {
    // The style's colours may come without alpha, as its defaults do. They are made opaque here
    // because they are written straight into the picture's pixels.
    const QRgb t = 0xFF000000u | s.textColor;
    const QRgb l = 0xFF000000u | s.lightColor;
    const QRgb sh = 0xFF000000u | s.shadowColor;
    const int w = ClampShadowWidth(s.shadowWidth);
    std::vector<Copy> copies;
    switch (s.style) {
    case TextStyle::Flat:
        break;
    case TextStyle::Border:
        for (const QPoint& o : BorderOffsets)
            copies.push_back({o.x(), o.y(), l});
        break;
    case TextStyle::BorderShadow:
        // The border already reaches one pixel out, so the shadow starts at w + 1 to stay visible
        // beyond it. With w = 1 the three copies lie at (2, 2), (3, 2) and (3, 3), and the border
        // drawn after them covers what it overlaps.
        copies.push_back({w + 1, w + 1, sh});
        copies.push_back({w + 2, w + 1, sh});
        copies.push_back({w + 2, w + 2, sh});
        for (const QPoint& o : BorderOffsets)
            copies.push_back({o.x(), o.y(), l});
        break;
    case TextStyle::Lowered:
        copies.push_back({1, 1, l});
        copies.push_back({-1, -1, sh});
        break;
    case TextStyle::Raised:
        copies.push_back({1, 1, sh});
        copies.push_back({-1, -1, l});
        break;
    case TextStyle::Shadow:
        copies.push_back({w, w, sh});
        break;
    }
    // The text itself comes last, so that it lies on top in every style; for Flat it is the only
    // copy.
    copies.push_back({0, 0, t});
    return copies;
}

} // namespace

TextCaption ParseCaption(const QString& caption) {
    TextCaption out;
    out.display.reserve(caption.size());
    const qsizetype n = caption.size();
    // "A&&B&C" gives the display text "A&BC" with one span, start 3 and length 1: positions count
    // in the resolved text, not in the caption.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = caption[i];
        if (c != QLatin1Char('&')) {
            out.display.append(c);
            continue;
        }
        if (i + 1 >= n) break; // a last "&" has nothing to mark
        ++i;
        if (caption[i] == QLatin1Char('&')) {
            out.display.append(caption[i]);
            continue;
        }
        // The marked character, whole when it is a surrogate pair.
        const int start = int(out.display.size());
        int length = 1;
        out.display.append(caption[i]);
        // The span has to cover both halves of the pair, since the underline is measured from
        // prefixes of the text and a prefix must not end inside a character.
        if (caption[i].isHighSurrogate() && i + 1 < n && caption[i + 1].isLowSurrogate()) {
            out.display.append(caption[++i]);
            length = 2;
        }
        out.underlined.append({start, length});
    }
    return out;
}

QFont TextRenderFont(const QFont& font) {
    QFont f = font;
    // This replaces the font's whole style strategy, so other strategy flags the caller had set
    // are not kept.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setKerning(false);
    return f;
}

QSize TextExtent(const QString& caption, const QFont& font) {
    const QFontMetrics fm = RenderMetrics(TextRenderFont(font));
    return QSize(fm.horizontalAdvance(ParseCaption(caption).display), fm.height());
}

QSize SizePreview(QSize textExtent, int shadowWidth) {
    const int w = ClampShadowWidth(shadowWidth);
    // An extent of 100 x 16 with a shadow width of 4 gives 110 x 26. The 6 pixels cover the widest
    // inset of LayoutTextPicture, 3 on each side, so the text rectangle is never narrower than the
    // text's advance.
    return QSize(textExtent.width() + w + 6, textExtent.height() + w + 6);
}

TextPictureLayout LayoutTextPicture(QSize size, TextStyle style, const QFont& font) {
    TextPictureLayout layout;
    // Inset by 1, and for the styles that draw around the letters by a
    // further 2 left and right and 1 at the top and bottom. Right and bottom
    // are exclusive here: the rectangle holds width - 2 (or - 6) columns.
    const int insetX = style == TextStyle::Flat ? 1 : 3;
    const int insetY = style == TextStyle::Flat ? 1 : 2;
    // The lower limit of 0 keeps the rectangle from getting a negative size when the picture is
    // smaller than its insets.
    layout.textRect = QRect(insetX, insetY, std::max(0, size.width() - 2 * insetX),
                            std::max(0, size.height() - 2 * insetY));
    layout.textHeight = RenderMetrics(TextRenderFont(font)).height();
    // The difference is negative when the text is taller than the rectangle; rounding down then
    // places the odd pixel above. In a Border picture with w = 4 the rectangle is 6 rows taller
    // than the text, so the text starts at 2 + 3 = 5.
    layout.textTop = layout.textRect.top() + FloorDiv(layout.textRect.height() - layout.textHeight, 2);
    return layout;
}

QImage RenderTextPicture(const QString& caption, const QFont& font, const TextPictureStyle& style) {
    const QFont renderFont = TextRenderFont(font);
    const QFontMetrics fm = RenderMetrics(renderFont);
    const TextCaption text = ParseCaption(caption);
    const QSize size = SizePreview(QSize(fm.horizontalAdvance(text.display), fm.height()), style.shadowWidth);

    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    picture.fill(TextBackgroundColor);

    // The glyphs once, as a mask; every copy is this mask moved by its offset
    // in one colour. Clipping the mask to the text rectangle is the same as
    // clipping each moved copy to the moved rectangle.
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) return QImage();
    // The pixels of a new QImage are uninitialised, and the search for ink below would take
    // leftovers for glyphs.
    mask.fill(Qt::transparent);
    const TextPictureLayout layout = LayoutTextPicture(size, style.style, font);
    const int baseline = layout.textTop + fm.ascent();
    {
        // The painter lives in its own block so that it has finished with the mask before the
        // pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setClipRect(layout.textRect);
        p.setFont(renderFont);
        p.setPen(QColor(Qt::black));
        p.drawText(QPoint(layout.textRect.left(), baseline), text.display);
        // The platform's mark of a prefixed character: a one-pixel line one
        // row below the baseline, as wide as the character's advance.
        for (const TextCaption::Span& u : text.underlined) {
            // The line starts at the advance of the text before the span. This matches the drawn
            // glyphs because the font has kerning off, so a character's place does not depend on
            // what follows it.
            const int x0 = layout.textRect.left() + fm.horizontalAdvance(text.display.left(u.start));
            const int x1 =
                layout.textRect.left() + fm.horizontalAdvance(text.display.left(u.start + u.length));
            if (x1 > x0) p.fillRect(QRect(x0, baseline + 1, x1 - x0, 1), QColor(Qt::black));
        }
    }

    // The inked pixels are gathered once, so that the up to 12 copies of a style visit these alone
    // and not the whole mask. The threshold makes each pixel fully ink or not ink, which keeps
    // blended colours out of the picture.
    std::vector<QPoint> ink;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(row[x]) >= 128) ink.emplace_back(x, y);
    }

    const int width = picture.width();
    const int height = picture.height();
    for (const Copy& c : CopiesOf(style)) {
        for (const QPoint& p : ink) {
            const int x = p.x() + c.dx;
            const int y = p.y() + c.dy;
            // A moved copy can run past the picture, since the offsets reach w + 2 while the clip
            // was applied before the move. Without this test the write below would leave the row
            // or the image.
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            reinterpret_cast<QRgb*>(picture.scanLine(y))[x] = c.color;
        }
    }
    return picture;
}

QImage TextPictureToGame(const QImage& picture) {
    if (picture.isNull()) return QImage();
    return ColorMatcher::Instance().ToGameIndexed(picture);
}

void ComposeTextPiece(QImage& gameImage, const QImage& gameText, QPoint centre) {
    // Indices are copied byte by byte, so both pictures must have one byte per pixel; otherwise
    // the image stays unchanged. The null test must come before pixel (0, 0) is read.
    if (gameImage.format() != QImage::Format_Indexed8 || gameText.format() != QImage::Format_Indexed8 ||
        gameText.isNull())
        return;
    const int left = centre.x() - gameText.width() / 2;
    const int top = centre.y() - gameText.height() / 2;
    // In a picture from RenderTextPicture this pixel is background: ink starts at column 1 for
    // Flat and at column 3 otherwise, and no copy moves left by more than 1.
    const uint8_t background = CanonicalIndex(gameText.constScanLine(0)[0]);
    for (int j = 0; j < gameText.height(); ++j) {
        const int y = top + j;
        if (y < 0 || y >= gameImage.height()) continue;
        const uint8_t* src = gameText.constScanLine(j);
        uint8_t* dst = gameImage.scanLine(y);
        for (int i = 0; i < gameText.width(); ++i) {
            const int x = left + i;
            if (x < 0 || x >= gameImage.width()) continue;
            // Indices are compared in canonical form but copied as they are. A text colour that
            // became the same game colour as the background is left out as well.
            if (CanonicalIndex(src[i]) != background) dst[x] = src[i];
        }
    }
}
