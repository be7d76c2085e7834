// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/text_picture.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <vector>

namespace {

// A set of pixels of a picture of fixed size; shifts drop what leaves it.
class Mask {
public:
    Mask() = default;
    // The members are set up in the order of their declaration, so w and h must stay declared
    // before bits, whose length is computed from them.
    explicit Mask(QSize size) : w(size.width()), h(size.height()), bits(size_t(w) * size_t(h), 0) {}
    static Mask Full(QSize size) {
        Mask m(size);
        std::fill(m.bits.begin(), m.bits.end(), uint8_t(1));
        return m;
    }

    // Alpha is ignored on both sides, so a colour written as 0x000000 matches the 0xFF000000 that
    // an RGB32 picture returns. This lets the tests pass the same values to the renderer and to
    // the mask.
    static Mask OfColor(const QImage& picture, QRgb color) {
        Mask m(picture.size());
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if ((picture.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u)) m.Set(x, y);
        return m;
    }

    // A position outside the picture counts as not set, and Set ignores it. Shifted relies on
    // that: pixels that leave the picture vanish and do not wrap into the next row.
    bool Get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y * w + x)]; }
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h) bits[size_t(y * w + x)] = 1;
    }
    int Count() const { return int(std::count(bits.begin(), bits.end(), uint8_t(1))); }
    bool IsEmpty() const { return Count() == 0; }
    QSize Size() const { return QSize(w, h); }

    Mask Shifted(int dx, int dy) const {
        Mask m(Size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Get(x, y)) m.Set(x + dx, y + dy);
        return m;
    }
    // How many set pixels a shift would move out of the picture.
    int LostByShift(int dx, int dy) const { return Count() - Shifted(dx, dy).Count(); }

    // Both masks must have the same size; the loop runs over this one's pixels and reads the other
    // at the same index without a check.
    Mask operator|(const Mask& o) const {
        Mask m = *this;
        for (size_t i = 0; i < bits.size(); ++i)
            m.bits[i] |= o.bits[i];
        return m;
    }
    // Keeps what is set here and not in the other mask. It works bit by bit because an entry is
    // either 0 or 1. An empty result means that the first mask lies wholly inside the second,
    // which the tests use as their subset check.
    Mask operator-(const Mask& o) const {
        Mask m = *this;
        for (size_t i = 0; i < bits.size(); ++i)
            m.bits[i] &= uint8_t(!o.bits[i]);
        return m;
    }
    // The sides are compared as well as the pixels, so two empty masks of 2 x 3 and 3 x 2 differ
    // although they hold the same bytes.
    bool operator==(const Mask& o) const { return w == o.w && h == o.h && bits == o.bits; }

    // Searches from the bottom row upwards and gives -1 for an empty mask, a value no real row can
    // have.
    int MaxY() const {
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
                if (Get(x, y)) return y;
        return -1;
    }

    QString Dump() const {
        QString s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                s += Get(x, y) ? QLatin1Char('#') : QLatin1Char('.');
            s += QLatin1Char('\n');
        }
        return s;
    }

private:
    int w = 0;
    int h = 0;
    std::vector<uint8_t> bits;
};

// The eight neighbours and the pixel itself.
Mask Dilated(const Mask& m) {
    // The copies are taken from the unchanged m, not from the growing d; otherwise the area would
    // spread further with each step. One pixel becomes a 3 x 3 block, or 2 x 2 in a corner of the
    // picture.
    Mask d = m;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            d = d | m.Shifted(dx, dy);
    return d;
}

// The size is set in pixels, not points, so the letters do not depend on the resolution of the
// screen.
QFont TestFont(int pixelSize = 16, bool italic = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setItalic(italic);
    return f;
}

// The font as the picture must draw it: glyphs without antialiasing, no
// kerning.
QFont Plain(const QFont& font) {
    QFont f = font;
    f.setStyleStrategy(QFont::NoAntialias);
    f.setKerning(false);
    return f;
}

// The metrics are asked for an image as the paint device, because a font can measure differently
// on a screen. Using Plain here keeps the widths free of kerning, in step with the letters that
// Reference draws.
QFontMetrics Metrics(const QFont& font) {
    static const QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(Plain(font), &probe);
}

// The text drawn plainly (no prefix handling) with its origin at `origin`,
// clipped to `clip`: where the letters must be.
Mask Reference(const QString& literal, const QFont& font, QSize size, QPoint baselineOrigin, QRect clip) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so that alpha alone tells afterwards where a letter was drawn.
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read below.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setClipRect(clip);
        p.setFont(Plain(font));
        p.setPen(QColor(Qt::black));
        // Drawn at a point, the string is taken literally and an ampersand is a normal character.
        // Callers therefore pass the displayed text, not the caption with its marks.
        p.drawText(baselineOrigin, literal);
    }
    Mask m(size);
    // Without antialiasing a pixel is either untouched or fully covered; half of the alpha range
    // is the dividing line between the two.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= 128) m.Set(x, y);
    return m;
}

// The rectangle and baseline of the letters as the layout rules give them,
// computed here from the picture size alone.
struct Expected {
    QRect rect;
    int top;
    int baseline;
};
Expected ExpectedPlace(QSize size, TextStyle style, const QFont& font) {
    // The margins are 1 pixel on all sides for Flat, and 3 at the sides and 2 at top and bottom
    // for the other styles. For Flat with shadow width 1 the picture is 7 rows higher than the
    // line, which leaves 5 spare rows inside the rectangle and puts the top at 1 + 5 / 2 = 3.
    const QFontMetrics fm = Metrics(font);
    const int ix = style == TextStyle::Flat ? 1 : 3;
    const int iy = style == TextStyle::Flat ? 1 : 2;
    const QRect rect(ix, iy, size.width() - 2 * ix, size.height() - 2 * iy);
    // The spare height is shadow width + 6 minus both margins. It is smallest for a framed style
    // with width 1, where 7 - 4 = 3 rows remain.
    const int top = rect.top() + (rect.height() - fm.height()) / 2; // never negative here
    return {rect, top, top + fm.ascent()};
}

// Alpha is set to opaque for all pixels, so the set can be compared with Silver and with colours
// that were given an opaque alpha in the same way.
QSet<QRgb> Colors(const QImage& picture) {
    QSet<QRgb> s;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            s.insert(picture.pixel(x, y) | 0xFF000000u);
    return s;
}

// The background of a text picture, and later the colour whose game index counts as transparent
// when the piece is placed.
const QRgb Silver = 0xFFC0C0C0;

} // namespace

// Most checks render a caption, split the picture into one mask per colour and compare these with
// letters drawn independently by Reference at the place ExpectedPlace computes. The later ones
// follow the picture into game colours and onto a document.
class TestTextPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // QFontInfo reports the font that was really found, which may be a substitute for the one
        // asked for. Skipping in initTestCase skips all tests of the class, as the comparisons
        // count on this font's shapes.
        const QFontInfo info(TestFont());
        if (!info.family().contains(QLatin1String("Liberation Sans")))
            QSKIP("Liberation Sans is not installed (fonts-liberation2)");
    }

    void parseCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QList<int>>("underlined"); // start positions, each one character
        QTest::newRow("plain") << "Sample"
                               << "Sample" << QList<int>{};
        QTest::newRow("first marked") << "&Flat"
                                      << "Flat" << QList<int>{0};
        QTest::newRow("inner marked") << "Pa&ste"
                                      << "Paste" << QList<int>{2};
        QTest::newRow("double is one ampersand") << "A&&B"
                                                 << "A&B" << QList<int>{};
        // The first two ampersands become one shown character, and the third marks the B. The
        // position refers to the displayed text "A&B", so it is 2 and not 4.
        QTest::newRow("triple: ampersand then marked") << "A&&&B"
                                                       << "A&B" << QList<int>{2};
        QTest::newRow("two marks") << "&A&B"
                                   << "AB" << QList<int>{0, 1};
        QTest::newRow("marked space") << "A& B"
                                      << "A B" << QList<int>{1};
        // With no character after it, the last ampersand has nothing to mark: it is dropped from
        // the text and leaves no underline.
        QTest::newRow("last ampersand shows nothing") << "AB&"
                                                      << "AB" << QList<int>{};
        QTest::newRow("only double") << "&&"
                                     << "&" << QList<int>{};
        QTest::newRow("empty") << ""
                               << "" << QList<int>{};
    }
    void parseCaption() {
        QFETCH(QString, caption);
        QFETCH(QString, display);
        QFETCH(QList<int>, underlined);
        const TextCaption c = ParseCaption(caption);
        QCOMPARE(c.display, display);
        // The spans are reduced to their starts because the table holds characters of one UTF-16
        // unit; the length is checked on the way. The next test covers a longer one.
        QList<int> starts;
        for (const TextCaption::Span& s : c.underlined) {
            QCOMPARE(s.length, 1);
            starts.append(s.start);
        }
        QCOMPARE(starts, underlined);
    }

    void parseCaptionSurrogatePair() {
        // A marked character outside the BMP is underlined whole.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        const TextCaption c = ParseCaption(QStringLiteral("a&") + clef + QStringLiteral("b"));
        QCOMPARE(c.display, QStringLiteral("a") + clef + QStringLiteral("b"));
        QCOMPARE(c.underlined.size(), 1);
        QCOMPARE(c.underlined[0].start, 1);
        // The clef takes two UTF-16 units, so a span of length 1 would cut the pair in half. Start
        // and length count units of the displayed text.
        QCOMPARE(c.underlined[0].length, 2);
    }

    void sizePreview_data() {
        QTest::addColumn<QSize>("extent");
        QTest::addColumn<int>("shadowWidth");
        QTest::addColumn<QSize>("expected");
        // Both sides grow by the shadow width + 6: 57 + 1 + 6 = 64 and 19 + 7 = 26. The width is
        // first brought into 1 to 20, so in the last two rows 0 adds 7 and 99 adds 26.
        QTest::newRow("label of the dialog, width 1") << QSize(57, 19) << 1 << QSize(64, 26);
        QTest::newRow("width 5") << QSize(57, 19) << 5 << QSize(68, 30);
        QTest::newRow("width 20") << QSize(10, 17) << 20 << QSize(36, 43);
        QTest::newRow("empty text") << QSize(0, 17) << 1 << QSize(7, 24);
        QTest::newRow("below range counts as 1") << QSize(10, 10) << 0 << QSize(17, 17);
        QTest::newRow("above range counts as 20") << QSize(10, 10) << 99 << QSize(36, 36);
    }
    void sizePreview() {
        QFETCH(QSize, extent);
        QFETCH(int, shadowWidth);
        QFETCH(QSize, expected);
        QCOMPARE(SizePreview(extent, shadowWidth), expected);
    }

    void pictureSize_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown"); // the characters the extent is measured over
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("shadowWidth");
        QTest::newRow("Sample flat 1") << "Sample"
                                       << "Sample" << 1 << 1;
        QTest::newRow("Sample shadow 7") << "Sample"
                                         << "Sample" << 6 << 7;
        QTest::newRow("A border-shadow 20") << "A"
                                            << "A" << 5 << 20;
        // The extent is that of "Paste &Go": the marking ampersand takes no room, and the doubled
        // one takes the room of a single character.
        QTest::newRow("prefixes not measured") << "&Paste &&Go"
                                               << "Paste &Go" << 4 << 3;
        QTest::newRow("empty") << ""
                               << "" << 1 << 1;
    }
    void pictureSize() {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(int, style);
        QFETCH(int, shadowWidth);
        const QFont font = TestFont();
        const QFontMetrics fm = Metrics(font);
        // For an empty caption the advance is 0 but the height is still a full line, so the
        // picture stays 7 pixels wide and does not become null.
        const QSize extent(fm.horizontalAdvance(shown), fm.height());
        QCOMPARE(TextExtent(caption, font), extent);
        const QImage pic =
            RenderTextPicture(caption, font, {TextStyle(style), 0, 0xFFFFFF, 0x808080, shadowWidth});
        QCOMPARE(pic.format(), QImage::Format_RGB32);
        QCOMPARE(pic.size(), extent + QSize(shadowWidth + 6, shadowWidth + 6));
    }

    void flatLetterA() {
        // Shadow width 1, "A", Flat: 7 pixels wider and higher than the
        // letter's extent, the letter drawn from 1 pixel off the left edge,
        // centred vertically; the border pixels stay silver.
        const QFont font = TestFont();
        // The light and shadow colours are black like the text. If Flat drew any other copy, it
        // would add to the ink and the comparison with the plain letter would fail.
        const QImage pic = RenderTextPicture(QStringLiteral("A"), font, {TextStyle::Flat, 0x000000, 0, 0, 1});
        const QSize extent = TextExtent(QStringLiteral("A"), font);
        QCOMPARE(pic.size(), extent + QSize(7, 7));
        const Expected e = ExpectedPlace(pic.size(), TextStyle::Flat, font);
        QCOMPARE(e.rect.left(), 1);
        const Mask ink = Mask::OfColor(pic, 0x000000);
        QVERIFY(!ink.IsEmpty());
        QCOMPARE(ink, Reference(QStringLiteral("A"), font, pic.size(), QPoint(1, e.baseline), e.rect));
        QCOMPARE(Colors(pic), (QSet<QRgb>{Silver, 0xFF000000}));
    }

    void styles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("shadowWidth");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QRgb>("t");
        QTest::addColumn<QRgb>("l");
        QTest::addColumn<QRgb>("s");
        const QRgb black = 0x000000, white = 0xFFFFFF, gray = 0x808080;
        const QRgb blue = 0x0000FF, yellow = 0xFFFF00, maroon = 0x800000;
        // Each of the six styles gets five rows, 30 in all. Within a row the three colours differ
        // from one another and from silver; the masks in the test depend on this, as a pixel's
        // colour is what tells which copy it belongs to.
        for (int style = 1; style <= 6; ++style) {
            for (int w : {1, 3}) {
                QTest::addRow("style %d, width %d, defaults", style, w)
                    << style << w << "Ag" << 16 << false << black << white << gray;
                QTest::addRow("style %d, width %d, other colours", style, w)
                    << style << w << "Ag" << 16 << false << blue << yellow << maroon;
            }
            // The caption marks its second letter, so this row also covers an underline, which the
            // copies have to repeat.
            QTest::addRow("style %d, large italic, width 6", style)
                << style << 6 << "W&ork" << 40 << true << maroon << white << blue;
        }
    }
    void styles() {
        QFETCH(int, style);
        QFETCH(int, shadowWidth);
        QFETCH(QString, caption);
        QFETCH(int, pixelSize);
        QFETCH(bool, italic);
        QFETCH(QRgb, t);
        QFETCH(QRgb, l);
        QFETCH(QRgb, s);
        const QFont font = TestFont(pixelSize, italic);
        const TextStyle st = TextStyle(style);
        const QImage pic = RenderTextPicture(caption, font, {st, t, l, s, shadowWidth});
        const int w = shadowWidth;

        // No antialiasing: nothing but the background and the chosen colours.
        QSet<QRgb> allowed{Silver, t | 0xFF000000u};
        if (st != TextStyle::Flat && st != TextStyle::Shadow) allowed.insert(l | 0xFF000000u);
        if (st != TextStyle::Flat && st != TextStyle::Border) allowed.insert(s | 0xFF000000u);
        const QSet<QRgb> colors = Colors(pic);
        // Asks whether all colours found are among the allowed ones. A colour in between, as
        // antialiasing would produce, fails here before the masks are compared.
        QVERIFY2(allowed.contains(colors), "a colour that was not chosen appears");

        // The text copy, drawn last, is the letters at their place.
        const Mask T = Mask::OfColor(pic, t);
        // In a style that does not draw a colour its mask is empty, so the union at the end holds
        // for all styles alike.
        const Mask L = Mask::OfColor(pic, l);
        const Mask S = Mask::OfColor(pic, s);
        const Expected e = ExpectedPlace(pic.size(), st, font);
        const TextCaption shown = ParseCaption(caption);
        // T comes from the picture and letters from an independent drawing. Once T is confirmed,
        // it serves as the pattern from which all other copies are derived.
        Mask letters = Reference(shown.display, font, pic.size(), QPoint(e.rect.left(), e.baseline), e.rect);
        QVERIFY(!T.IsEmpty());
        if (shown.underlined.isEmpty())
            QCOMPARE(T, letters);
        else
            QCOMPARE(letters - T, Mask(pic.size())); // the underline adds to the letters only

        // Every other copy is the same pixels moved by its offset, covered by
        // the copies drawn after it.
        switch (st) {
        case TextStyle::Flat:
            // Text and silver together must fill the whole picture, so there is no pixel left for
            // another colour.
            QCOMPARE(T.Count() + Mask::OfColor(pic, Silver).Count(), pic.width() * pic.height());
            break;
        case TextStyle::Border:
            // The border is the text moved to its eight neighbouring positions, with the text
            // itself drawn over the middle.
            QCOMPARE(L, Dilated(T) - T);
            break;
        case TextStyle::BorderShadow: {
            QCOMPARE(L, Dilated(T) - T);
            // The shadow is three copies beyond the border, for width 3 at (4, 4), (5, 4) and (5,
            // 5). Border and text are drawn later and hide what falls under them, so the dilated
            // text is taken away below.
            const Mask shadow = T.Shifted(w + 1, w + 1) | T.Shifted(w + 2, w + 1) | T.Shifted(w + 2, w + 2);
            QCOMPARE(S, shadow - Dilated(T));
            QVERIFY(!S.IsEmpty());
            break;
        }
        case TextStyle::Lowered:
            // The shadow colour lies up and left, the light one down and right. Where both fall on
            // the same pixel the upper-left copy wins, so its whole shifted mask is taken from the
            // other. Raised is the same with the two colours exchanged.
            QCOMPARE(S, T.Shifted(-1, -1) - T);
            QCOMPARE(L, T.Shifted(1, 1) - T - T.Shifted(-1, -1));
            QVERIFY(!L.IsEmpty() && !S.IsEmpty());
            break;
        case TextStyle::Raised:
            QCOMPARE(L, T.Shifted(-1, -1) - T);
            QCOMPARE(S, T.Shifted(1, 1) - T - T.Shifted(-1, -1));
            QVERIFY(!L.IsEmpty() && !S.IsEmpty());
            break;
        case TextStyle::Shadow:
            // A single copy, moved by the shadow width in both directions. At width 1 most of it
            // lies under the letters, so the check below makes sure that some of it remains
            // visible.
            QCOMPARE(S, T.Shifted(w, w) - T);
            QVERIFY(!S.IsEmpty());
            break;
        }

        // Outside the copies the picture is silver.
        QCOMPARE(Mask::OfColor(pic, Silver), Mask::Full(pic.size()) - (T | L | S));
    }

    void cutOffShadow_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("shadowWidth");
        QTest::addColumn<bool>("cut");
        QTest::newRow("Shadow 1") << 6 << 1 << false;
        QTest::newRow("Shadow 7") << 6 << 7 << false;
        // The picture is w + 6 rows higher than the line, and the text starts at 2 + (w + 2) / 2.
        // The copy w rows lower passes the bottom once (w + 2) / 2 exceeds 4: 9 / 2 = 4 still fits
        // at width 7, 10 / 2 = 5 does not at width 8.
        QTest::newRow("Shadow 8") << 6 << 8 << true;
        QTest::newRow("Shadow 20") << 6 << 20 << true;
        QTest::newRow("BorderShadow 1") << 5 << 1 << false;
        QTest::newRow("BorderShadow 3") << 5 << 3 << false;
        // The lowest copy lies two rows further down here, so (w + 2) / 2 may not exceed 2: 5 / 2
        // = 2 fits at width 3, while 6 / 2 = 3 is cut at width 4.
        QTest::newRow("BorderShadow 4") << 5 << 4 << true;
        QTest::newRow("BorderShadow 20") << 5 << 20 << true;
    }
    void cutOffShadow() {
        QFETCH(int, style);
        QFETCH(int, shadowWidth);
        QFETCH(bool, cut);
        const QFont font = TestFont();
        const TextStyle st = TextStyle(style);
        const int w = shadowWidth;
        const QImage pic =
            RenderTextPicture(QStringLiteral("gjy"), font, {st, 0x000000, 0xFFFFFF, 0x808080, w});
        const int lowest = st == TextStyle::Shadow ? w : w + 2; // the lowest shadow copy's offset

        // The text is centred in a rectangle that already holds the extra
        // height, so the lowest copy's line reaches below the picture from
        // the stated width on.
        const TextPictureLayout layout = LayoutTextPicture(pic.size(), st, font);
        // The layout the renderer reports is held against the one computed here, so that the
        // line's position can be used below without rendering again.
        const Expected e = ExpectedPlace(pic.size(), st, font);
        QCOMPARE(layout.textRect, e.rect);
        QCOMPARE(layout.textTop, e.top);
        QCOMPARE(layout.textTop + lowest + layout.textHeight > pic.height(), cut);

        // The descenders reach the line's last row, so that row of the
        // shadow is lost exactly when the line is cut.
        const Mask T = Mask::OfColor(pic, 0x000000);
        QCOMPARE(T.MaxY(), layout.textTop + layout.textHeight - 1);
        // The shift goes right as well as down, but the line has room on that side: it starts at 3
        // and moves by at most w + 2, while the picture is w + 6 wider than the extent. What is
        // lost is lost at the bottom.
        QCOMPARE(T.LostByShift(lowest, lowest) > 0, cut);
        // What stays is drawn: the shadow's lowest row is the picture's last
        // row when cut.
        const Mask S = Mask::OfColor(pic, 0x808080);
        if (cut)
            QCOMPARE(S.MaxY(), pic.height() - 1);
        else
            QCOMPARE(S.MaxY(), T.MaxY() + lowest);
    }

    void prefixUnderline_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("plain");  // the same text without the mark
        QTest::addColumn<QString>("before"); // the shown text before the marked character
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("style");
        QTest::newRow("first, flat") << "&AB"
                                     << "AB"
                                     << ""
                                     << "A" << 1;
        QTest::newRow("second, flat") << "A&B"
                                      << "AB"
                                      << "A"
                                      << "B" << 1;
        // The doubled ampersand is shown once, so the text before the marked character is "A&"
        // while the caption without the mark is still "A&&B".
        QTest::newRow("after double, border") << "A&&&B"
                                              << "A&&B"
                                              << "A&"
                                              << "B" << 4;
        QTest::newRow("wide letter, shadow") << "&W"
                                             << "W"
                                             << ""
                                             << "W" << 6;
    }
    void prefixUnderline() {
        QFETCH(QString, caption);
        QFETCH(QString, plain);
        QFETCH(QString, before);
        QFETCH(QString, marked);
        QFETCH(int, style);
        const QFont font = TestFont();
        const TextPictureStyle st{TextStyle(style), 0x000000, 0xFFFFFF, 0x808080, 2};
        const QImage withMark = RenderTextPicture(caption, font, st);
        const QImage without = RenderTextPicture(plain, font, st);
        QCOMPARE(withMark.size(), without.size());

        // The mark adds a one-pixel line of the text colour, one row below the
        // baseline, from the extent of the text before the marked character to
        // the extent including it; the letters stay.
        const Mask a = Mask::OfColor(withMark, 0x000000);
        const Mask b = Mask::OfColor(without, 0x000000);
        // No letter pixel may disappear when the mark is added. After this check the difference
        // the other way round is exactly what the underline added.
        QCOMPARE(b - a, Mask(b.Size()));
        const Mask line = a - b;
        const QFontMetrics fm = Metrics(font);
        const Expected e = ExpectedPlace(withMark.size(), TextStyle(style), font);
        // The line runs from x0 up to but not including x1. For "A&B" it starts at the advance of
        // "A" and ends at that of "AB", measured without kerning as the picture is drawn.
        const int x0 = e.rect.left() + fm.horizontalAdvance(before);
        const int x1 = e.rect.left() + fm.horizontalAdvance(before + marked);
        Mask expectedLine(withMark.size());
        for (int x = x0; x < x1; ++x)
            expectedLine.Set(x, e.baseline + 1);
        // Where a letter already covers the row below the baseline, the line adds nothing new, so
        // those pixels are left out of the expectation.
        QCOMPARE(line, expectedLine - b);
        // At least half of the line must be new ink; otherwise the comparison above could pass on
        // letters that hide nearly all of it.
        QVERIFY(line.Count() >= (x1 - x0) / 2);
    }

    void doubleAmpersandDrawsOne() {
        const QFont font = TestFont();
        const QImage pic = RenderTextPicture(QStringLiteral("A&&B"), font, {TextStyle::Flat, 0, 0, 0, 1});
        const Expected e = ExpectedPlace(pic.size(), TextStyle::Flat, font);
        // The caption holds two ampersands and the reference one. Drawing both, or taking the B as
        // marked, would change the ink.
        QCOMPARE(Mask::OfColor(pic, 0x000000), Reference(QStringLiteral("A&B"), font, pic.size(),
                                                         QPoint(e.rect.left(), e.baseline), e.rect));
        // A last "&" draws nothing.
        QCOMPARE(RenderTextPicture(QStringLiteral("AB&"), font, {TextStyle::Flat, 0, 0, 0, 1}),
                 RenderTextPicture(QStringLiteral("AB"), font, {TextStyle::Flat, 0, 0, 0, 1}));
    }

    void clippedToTextRectangle() {
        // A slanted letter that leans out of its advance is cut at the text
        // rectangle's edge.
        const QFont font = TestFont(150, true);
        const QImage pic = RenderTextPicture(QStringLiteral("f"), font, {TextStyle::Flat, 0, 0, 0, 1});
        const Expected e = ExpectedPlace(pic.size(), TextStyle::Flat, font);
        const QPoint origin(e.rect.left(), e.baseline);
        const Mask whole =
            Reference(QStringLiteral("f"), font, pic.size(), origin, QRect(QPoint(), pic.size()));
        const Mask clipped = Reference(QStringLiteral("f"), font, pic.size(), origin, e.rect);
        // Guards the test itself: if the letter fitted into the rectangle, the clipped and the
        // whole drawing would be equal and the last comparison would prove nothing about clipping.
        QVERIFY2(whole.Count() > clipped.Count(), "the letter does not lean out of the rectangle");
        QCOMPARE(Mask::OfColor(pic, 0x000000), clipped);
    }

    void gamePicture() {
        const QImage pic = RenderTextPicture(QStringLiteral("Ag"), TestFont(),
                                             {TextStyle::BorderShadow, 0xFF0000, 0xFFFFFF, 0x0000FF, 2});
        const QImage game = TextPictureToGame(pic);
        QCOMPARE(game.format(), QImage::Format_Indexed8);
        QCOMPARE(game.size(), pic.size());
        QCOMPARE(game.colorTable(), GameColorTable());
        // The index is compared pixel by pixel with the nearest game colour of the original, so
        // there is no dithering and no influence from neighbours. The cast to int matches the type
        // that pixelIndex returns.
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                QCOMPARE(game.pixelIndex(x, y), int(NearestGameIndex(pic.pixel(x, y))));
        QVERIFY(TextPictureToGame(QImage()).isNull());
    }

    void composeOpaqueText_data() {
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("inside") << QPoint(30, 20);
        QTest::newRow("top-left corner") << QPoint(0, 0);
        QTest::newRow("bottom-right corner") << QPoint(63, 47);
        QTest::newRow("far outside") << QPoint(-500, 900);
    }
    void composeOpaqueText() {
        QFETCH(QPoint, centre);
        const QImage game = TextPictureToGame(RenderTextPicture(
            QStringLiteral("Ag"), TestFont(), {TextStyle::Border, 0x000000, 0xFFFF00, 0, 1}));
        const int black = NearestGameIndex(0xFF000000);
        const int yellow = NearestGameIndex(0xFFFFFF00);
        const int silver = NearestGameIndex(Silver);
        // Silver's index counts as transparent when the piece is placed. If black or yellow shared
        // it, the letters or their border would be expected to vanish and the check below would
        // mean something else.
        QVERIFY(black != silver && yellow != silver);

        QImage doc(64, 48, QImage::Format_Indexed8);
        doc.setColorTable(GameColorTable());
        // Index 5 stands for the document's own content; it must remain wherever the piece is
        // silver or does not reach.
        doc.fill(5);
        ComposeTextPiece(doc, game, centre);
        QCOMPARE(doc.size(), QSize(64, 48));
        // Top-left at the centre minus half the size, rounded down; the
        // letters and their border land, the silver around them does not.
        const int left = centre.x() - game.width() / 2;
        const int top = centre.y() - game.height() / 2;
        for (int y = 0; y < doc.height(); ++y)
            for (int x = 0; x < doc.width(); ++x) {
                const bool inside =
                    x >= left && y >= top && x < left + game.width() && y < top + game.height();
                // Pixels beside the piece are treated like its silver ones, so one rule covers
                // both. For the centre far outside, the whole document must keep index 5.
                const int text = inside ? game.pixelIndex(x - left, y - top) : silver;
                QCOMPARE(doc.pixelIndex(x, y), text == silver ? 5 : text);
            }
    }

    void transparency_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("textNearSilver"); // else the light colour
        QTest::newRow("flat text colour") << 1 << true;
        QTest::newRow("border light colour") << 4 << false;
    }
    void transparency() {
        // A colour that is not silver but has silver's nearest game colour
        // comes out as the background in game colours and so is transparent
        // when the piece is dropped.
        QFETCH(int, style);
        QFETCH(bool, textNearSilver);
        const uint8_t silverIndex = NearestGameIndex(Silver);
        QRgb nearSilver = 0;
        // Walks outwards from silver and stops at the first colour that shares its index. Zero can
        // mean not found, because with d below 40 a candidate's channels stay between 153 and 231.
        // The alpha is removed so that the value has the same form as the other colours passed to
        // the renderer.
        for (int d = 1; d < 40 && !nearSilver; ++d)
            for (QRgb c : {qRgb(0xC0 + d, 0xC0 + d, 0xC0 + d), qRgb(0xC0 - d, 0xC0 - d, 0xC0 - d),
                           qRgb(0xC0, 0xC0 + d, 0xC0), qRgb(0xC0 + d, 0xC0, 0xC0)})
                if (!nearSilver && NearestGameIndex(c) == silverIndex) nearSilver = c & 0xFFFFFF;
        QVERIFY2(nearSilver, "no colour near silver shares its game colour");

        // In the first row the letters themselves have the near colour and the light one is not
        // drawn by Flat. In the second the letters are black and their border has the near colour.
        const QRgb t = textNearSilver ? nearSilver : 0x000000;
        const QRgb l = textNearSilver ? 0xFFFFFF : nearSilver;
        const QImage pic =
            RenderTextPicture(QStringLiteral("Ag"), TestFont(), {TextStyle(style), t, l, 0x808080, 1});
        // Makes sure that the colour is really in the picture; without it the loop below would
        // have nothing to check.
        QVERIFY(!Mask::OfColor(pic, nearSilver).IsEmpty());
        const QImage game = TextPictureToGame(pic);
        QCOMPARE(game.pixelIndex(0, 0), int(silverIndex));

        QImage doc(80, 60, QImage::Format_Indexed8);
        doc.setColorTable(GameColorTable());
        // The pattern runs through the indexes 3 to 9 and differs between neighbouring pixels, so
        // a pixel that was overwritten or moved is noticed, which a uniform ground could hide.
        for (int y = 0; y < doc.height(); ++y)
            for (int x = 0; x < doc.width(); ++x)
                doc.setPixel(x, y, uint(3 + (x + y) % 7));
        const QImage before = doc.copy();
        ComposeTextPiece(doc, game, QPoint(40, 30));
        const int left = 40 - game.width() / 2;
        const int top = 30 - game.height() / 2;
        // Taken from the picture before the change to game colours, because afterwards the near
        // colour and silver can no longer be told apart.
        const Mask near = Mask::OfColor(pic, nearSilver);
        const Mask black = Mask::OfColor(pic, 0x000000);
        // The document is read at left + x and top + y without a check, so the piece has to fit
        // into 80 x 60 around (40, 30).
        for (int y = 0; y < game.height(); ++y)
            for (int x = 0; x < game.width(); ++x) {
                if (near.Get(x, y)) // transparent like the background
                    QCOMPARE(doc.pixelIndex(left + x, top + y), before.pixelIndex(left + x, top + y));
                if (black.Get(x, y))
                    QCOMPARE(doc.pixelIndex(left + x, top + y), int(NearestGameIndex(0xFF000000)));
            }
        // Flat draws nothing but the letters, and all of them have silver's index, so not a single
        // pixel of the document may change.
        if (textNearSilver) QCOMPARE(doc, before); // the whole text has vanished
    }
};

// Fonts and text drawing need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestTextPicture)
#include "test_text_picture.moc"
