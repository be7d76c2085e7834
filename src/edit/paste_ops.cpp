// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/paste_ops.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// An 8-bit image is returned as it is, whatever its colour table says: its bytes count as game
// indices.
QImage GameIndexed(const QImage& image) {
    return image.format() == QImage::Format_Indexed8 ? image : ColorMatcher::Instance().ToGameIndexed(image);
}

// Debug builds stop on a picture of the wrong format; release builds get false, and the drawing
// functions then leave the image alone.
bool Writable(const QImage& image) {
    Q_ASSERT(image.isNull() || image.format() == QImage::Format_Indexed8);
    return !image.isNull() && image.format() == QImage::Format_Indexed8;
}

// The piece column (or row) under the centre of target column `d` when
// `pieceSide` pixels are stretched over `targetSide`.
int SourceOf(int d, int pieceSide, int targetSide) {
    // Doubling both sides of the fraction keeps the half-pixel centre in integers. Stretching 2
    // pixels over 4 gives 0, 0, 1, 1; shrinking 4 to 2 picks 1 and 3. For d from 0 to targetSide -
    // 1 the result stays below pieceSide, so it can index the piece directly.
    return int((2 * qint64(d) + 1) * pieceSide / (2 * qint64(targetSide)));
}

// Draws `piece` scaled to fill `target` (picture coordinates) by nearest
// neighbour, clipped to `image`. With `transparent` >= 0, piece pixels of
// that canonical index are left out.
//
// Leaving those pixels out gives the same as drawing the whole piece and
// then putting back the image's own pixel wherever the result has the
// transparent colour, over the target with its right column and bottom row
// included: beyond the piece the result already is the image's own pixel.
void Compose(QImage& image, const QImage& pieceIn, const PixelRect& target, int transparent) {
    if (!Writable(image) || pieceIn.isNull() || target.IsEmpty()) return;
    const QImage piece = GameIndexed(pieceIn);
    const int dw = target.Width(), dh = target.Height();
    const int pw = piece.width(), ph = piece.height();
    // Right and bottom are exclusive. A target from -3 to 7 on an image 8 wide gives x0 = 0 and x1
    // = 7, and an unscaled piece is then read from its column 3 on.
    const int x0 = std::max(target.Left, 0), x1 = std::min(target.Right, image.width());
    const int y0 = std::max(target.Top, 0), y1 = std::min(target.Bottom, image.height());
    if (x0 >= x1 || y0 >= y1) return;

    const bool exact = dw == pw && dh == ph;
    std::vector<int> sourceX;
    if (!exact) {
        sourceX.resize(size_t(x1 - x0));
        // The column map is worked out once and shared by all rows. It counts from target.Left
        // rather than x0, so clipping cuts the stretched piece off without shifting or rescaling
        // it.
        for (int x = x0; x < x1; ++x)
            sourceX[size_t(x - x0)] = SourceOf(x - target.Left, pw, dw);
    }
    // Comparing canonical indices makes every index that shares the transparent colour count as
    // transparent. With a negative `transparent` the table stays all false and each pixel is
    // drawn.
    std::array<bool, 256> skip{};
    if (transparent >= 0)
        for (int i = 0; i < 256; ++i)
            skip[size_t(i)] = CanonicalIndex(uint8_t(i)) == CanonicalIndex(uint8_t(transparent));

    for (int y = y0; y < y1; ++y) {
        const int sy = exact ? y - target.Top : SourceOf(y - target.Top, ph, dh);
        const uint8_t* src = piece.constScanLine(sy);
        // scanLine detaches an image whose pixels are shared, while `piece` holds its own
        // reference; a piece that shares its data with the image is therefore read unchanged
        // throughout.
        uint8_t* dst = image.scanLine(y);
        if (exact && transparent < 0) {
            std::memcpy(dst + x0, src + (x0 - target.Left), size_t(x1 - x0));
            continue;
        }
        int x = x0;
        if (exact) {
            src += x0 - target.Left; // src[x - x0] is the piece pixel over dst[x]
#if defined(__SSE2__)
            const __m128i key = _mm_set1_epi8(char(CanonicalIndex(uint8_t(transparent))));
            const __m128i twins = _mm_set1_epi8(char(192)); // 192..255 share the colour of 0
            const bool background = CanonicalIndex(uint8_t(transparent)) == 0;
            // Sixteen pixels at a time, only while a full block fits before x1, so nothing beyond
            // the clipped row is touched. The loads and stores are unaligned because x0 can be any
            // column.
            for (; x + 16 <= x1; x += 16) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (x - x0)));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
                __m128i keep = _mm_cmpeq_epi8(p, key);
                // SSE2 has no unsigned "greater or equal" for bytes, but max(p, 192) == p says the
                // same: 200 stays 200 and matches, 100 becomes 192 and does not.
                if (background) keep = _mm_or_si128(keep, _mm_cmpeq_epi8(_mm_max_epu8(p, twins), p));
                // Each byte of `keep` is all ones or all zeros, so this takes the image's pixel
                // where it is set and the piece's pixel elsewhere.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                                 _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, p)));
            }
#endif
            // Finishes the last 15 or fewer pixels, or the whole row without SSE2. The `skip`
            // table and the vector test must agree on what is transparent, or the result would
            // change with the column.
            for (; x < x1; ++x)
                if (!skip[src[x - x0]]) dst[x] = src[x - x0];
            continue;
        }
        for (; x < x1; ++x) {
            const uint8_t p = src[sourceX[size_t(x - x0)]];
            if (!skip[p]) dst[x] = p;
        }
    }
}

PixelRect PieceRect(QPoint topLeft, QSize size) {
    return {topLeft.x(), topLeft.y(), topLeft.x() + size.width(), topLeft.y() + size.height()};
}

} // namespace

// The axes are sorted independently, so a drag in any direction works: press (50,20) and last
// (10,60) become (10,20) and (50,60). The column and row of `last` are outside the resulting
// rectangle.
PixelRect SortCorners(QPoint& press, QPoint& last) {
    if (press.x() > last.x()) {
        const int x = press.x();
        press.setX(last.x());
        last.setX(x);
    }
    if (press.y() > last.y()) {
        const int y = press.y();
        press.setY(last.y());
        last.setY(y);
    }
    return {press.x(), press.y(), last.x(), last.y()};
}

PixelRect WholePicture(QSize size) {
    return {0, 0, size.width(), size.height()};
}

QString RectStatusText(int left, int top, int right, int bottom, int width, int height) {
    return QStringLiteral("(%1,%2) - (%3,%4) (%5-%6)")
        .arg(left)
        .arg(top)
        .arg(right)
        .arg(bottom)
        .arg(width)
        .arg(height);
}

QString SelectionStatusText(const PixelRect& rect) {
    return RectStatusText(rect.Left, rect.Top, rect.Right, rect.Bottom, rect.Width(), rect.Height());
}

// The size is signed here, as the corners are not sorted yet: from press (50,60) to point (10,20)
// it reads (-40--40).
QString DragStatusText(QPoint press, QPoint last, QPoint point) {
    return RectStatusText(press.x(), press.y(), last.x(), last.y(), point.x() - press.x(),
                          point.y() - press.y());
}

// A piece 5 wide centred on x = 10 is framed from 8 to 12, a width of 4. PieceTopLeft halves the
// same way, so the frame's corner is where the piece is drawn.
PixelRect PieceFrame(QPoint center, QSize size) {
    const int w2 = size.width() / 2, h2 = size.height() / 2;
    return {center.x() - w2, center.y() - h2, center.x() + w2, center.y() + h2};
}

QPoint PieceTopLeft(QPoint center, QSize size) {
    return {center.x() - size.width() / 2, center.y() - size.height() / 2};
}

QString PieceStatusText(QPoint center, QSize size) {
    const PixelRect f = PieceFrame(center, size);
    return RectStatusText(f.Left, f.Top, f.Right, f.Bottom, size.width(), size.height());
}

QImage CopyPiece(const QImage& imageIn, const PixelRect& rect) {
    if (rect.IsEmpty()) return QImage();
    QImage piece(rect.Width(), rect.Height(), QImage::Format_Indexed8);
    if (piece.isNull()) return piece; // too large to allocate
    piece.setColorTable(GameColorTable());
    // Filled first, because the copy below reaches only the part that overlaps the picture.
    piece.fill(uint(OutsideIndex));
    if (imageIn.isNull()) return piece;
    const QImage image = GameIndexed(imageIn);
    const int x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, image.width());
    const int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, image.height());
    // The x0 < x1 test keeps a negative width from turning into a huge size_t when the rectangle
    // lies beside the picture. With Left = -2 the first picture column lands in piece column 2.
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(piece.scanLine(y - rect.Top) + (x0 - rect.Left), image.constScanLine(y) + x0,
                    size_t(x1 - x0));
    return piece;
}

void FillIndexRect(uint8_t* rows, int width, int height, qsizetype stride, const PixelRect& rect,
                   uint8_t index) {
    const int x0 = std::max(rect.Left, 0), x1 = std::min(rect.Right, width);
    const int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, height);
    // As in CopyPiece, a negative width must not reach the size_t conversion; an empty row range
    // simply ends the loop.
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y)
        std::memset(rows + y * stride + x0, index, size_t(x1 - x0));
}

void EraseSelection(QImage& image, const PixelRect& rect) {
    if (!Writable(image)) return;
    FillIndexRect(image.bits(), image.width(), image.height(), image.bytesPerLine(), rect, EraseIndex);
}

QImage StretchPiece(const QImage& piece, QSize size) {
    if (piece.isNull() || size.isEmpty()) return QImage();
    // No pixels are copied for an 8-bit piece of the right size, and it keeps its own colour
    // table; a scaled one gets the game table.
    if (piece.size() == size) return GameIndexed(piece);
    QImage out(size, QImage::Format_Indexed8);
    if (out.isNull()) return out;
    out.setColorTable(GameColorTable());
    // The new image starts with undefined pixels. The target covers all of it and nothing is
    // transparent, so every pixel gets written.
    Compose(out, piece, {0, 0, size.width(), size.height()}, -1);
    return out;
}

void DrawPiece(QImage& image, const QImage& piece, QPoint topLeft) {
    Compose(image, piece, PieceRect(topLeft, piece.size()), -1);
}

// The index widens to an int of 0 or more, so transparency is always on here; only the -1 of
// DrawPiece and StretchPiece turns it off.
void DrawPieceTransparent(QImage& image, const QImage& piece, QPoint topLeft, uint8_t transparentIndex) {
    Compose(image, piece, PieceRect(topLeft, piece.size()), transparentIndex);
}

void DropPieceAt(QImage& image, const QImage& piece, QPoint center, uint8_t transparentIndex) {
    DrawPieceTransparent(image, piece, PieceTopLeft(center, piece.size()), transparentIndex);
}

void PasteIntoRect(QImage& image, const QImage& piece, const PixelRect& rect, uint8_t transparentIndex) {
    Compose(image, piece, rect, transparentIndex);
}
