// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/display_render.h"

#include "image/car_image.h"
#include "image/color_match.h"
#include "image/game_palette.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Copies the part `rect` of `source` into `target` at the same place; both
// Format_Indexed8.
void CopyIndexRect(const QImage& source, QImage& target, const QRect& rect) {
    const QRect r = rect & source.rect() & target.rect();
    if (r.isEmpty()) return;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(target.scanLine(y) + r.left(), source.constScanLine(y) + r.left(), size_t(r.width()));
}

// The pixel walk of an outline: top edge left to right, right edge down,
// bottom edge right to left, left edge up; every pixel once.
template <typename Visit> void WalkOutline(const PixelRect& rect, Visit visit) {
    const int l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
    const int t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
    if (r - l <= 0 || b - t <= 0) return;
    int step = 0;
    for (int x = l; x < r; ++x)
        visit(x, t, step++);
    for (int y = t + 1; y < b; ++y)
        visit(r - 1, y, step++);
    if (b - t > 1)
        for (int x = r - 2; x >= l; --x)
            visit(x, b - 1, step++);
    if (r - l > 1)
        for (int y = b - 2; y > t; --y)
            visit(l, y, step++);
}

// Dash-dot-dot pen of the display: a dash of 9, then two dots of 3, each
// followed by a gap of 3.
bool DashDotDotOn(int step) {
    const int p = step % 24;
    return p < 9 || (p >= 12 && p < 15) || (p >= 18 && p < 21);
}

void FillRun(uint32_t* row, int from, int to, uint32_t color) {
    std::fill(row + from, row + to, color);
}

} // namespace

void ComposeWorkBitmap(QImage& work, const ComposeInput& input) {
    if (!input.Display || input.Display->isNull()) return;
    const QImage& display = *input.Display;
    if (work.size() != display.size() || work.format() != QImage::Format_Indexed8) {
        work = QImage(display.size(), QImage::Format_Indexed8);
        work.setColorTable(GameColorTable());
    }
    // One detach and plain pointer arithmetic: scanLine() per row costs more
    // than the copy itself on a car-sized picture.
    const int rowBytes = display.width();
    const qsizetype srcStride = display.bytesPerLine(), dstStride = work.bytesPerLine();
    const uchar* src = display.constBits();
    uchar* dst = work.bits();
    if (srcStride == dstStride)
        std::memcpy(dst, src, size_t(srcStride) * size_t(display.height()));
    else
        for (int y = 0; y < display.height(); ++y)
            std::memcpy(dst + y * dstStride, src + y * srcStride, size_t(rowBytes));

    if (input.ProtectedSource && !input.ProtectedSource->isNull() &&
        input.ProtectedSource->format() == QImage::Format_Indexed8) {
        CopyIndexRect(*input.ProtectedSource, work, ProtectedRect());
        CopyIndexRect(*input.ProtectedSource, work, ReferenceColumnRect());
    }
    if (input.HasSelection) DrawSelectionFrame(work, input.Selection);
    if (input.Piece && !input.Piece->isNull() && input.Piece->format() == QImage::Format_Indexed8) {
        const QImage& piece = *input.Piece;
        const QRect target = QRect(input.PiecePos, piece.size()) & work.rect();
        for (int y = target.top(); y <= target.bottom(); ++y)
            std::memcpy(work.scanLine(y) + target.left(),
                        piece.constScanLine(y - input.PiecePos.y()) + (target.left() - input.PiecePos.x()),
                        size_t(target.width()));
    }
}

void DrawSelectionFrame(QImage& image, const PixelRect& rect) {
    if (image.format() != QImage::Format_Indexed8) return;
    const int w = image.width(), h = image.height();
    auto put = [&](int x, int y, uint8_t index) {
        if (x >= 0 && y >= 0 && x < w && y < h) image.scanLine(y)[x] = index;
    };
    WalkOutline(rect, [&](int x, int y, int) { put(x, y, FrameDarkIndex); });
    WalkOutline(rect, [&](int x, int y, int step) {
        if (DashDotDotOn(step)) put(x, y, FrameLightIndex);
    });
}

namespace {

// One source row zoomed into `row` (zoomed columns [x0, x1)), each source
// pixel repeated S times; with `lines` the first column of every pixel is
// the grid colour. S is a constant for the usual factors so the runs of
// equal pixels become plain vector stores.
template <int S>
void ZoomRowFixed(uint32_t* row, const uint8_t* src, int x0, int x1, const uint32_t* lut, bool lines,
                  uint32_t gridColor) {
    int sx = x0 / S;
    int x = x0;
    // A pixel cut by the left edge of the area.
    if (x % S != 0) {
        const int end = std::min((sx + 1) * S, x1);
        FillRun(row, 0, end - x0, lut[src[sx]]);
        x = end;
        ++sx;
    }
    // Whole pixels.
    uint32_t* out = row + (x - x0);
    const int whole = (x1 - x) / S;
    if (lines) {
        for (int i = 0; i < whole; ++i, out += S) {
            const uint32_t c = lut[src[sx + i]];
            out[0] = gridColor;
            for (int k = 1; k < S; ++k)
                out[k] = c;
        }
    } else {
        for (int i = 0; i < whole; ++i, out += S) {
            const uint32_t c = lut[src[sx + i]];
            for (int k = 0; k < S; ++k)
                out[k] = c;
        }
    }
    sx += whole;
    x += whole * S;
    // A pixel cut by the right edge.
    if (x < x1) {
        FillRun(row, x - x0, x1 - x0, lut[src[sx]]);
        if (lines) row[x - x0] = gridColor;
    }
}

void ZoomRowAny(uint32_t* row, const uint8_t* src, int scale, int x0, int x1, const uint32_t* lut, bool lines,
                uint32_t gridColor) {
    for (int sx = x0 / scale; sx <= (x1 - 1) / scale; ++sx) {
        const int from = std::max(sx * scale, x0) - x0;
        const int to = std::min((sx + 1) * scale, x1) - x0;
        FillRun(row, from, to, lut[src[sx]]);
        if (lines && sx * scale >= x0) row[sx * scale - x0] = gridColor;
    }
}

struct ZoomJob {
    const QImage* Work;
    int Scale;
    bool Grid;
    QRect Area; // clipped to the zoomed picture
    uint32_t Lut[256];
    uint32_t GridColor;

    ZoomJob(const QImage& work, int scale, bool grid, const QRect& area)
        : Work(&work), Scale(scale), Grid(grid && scale > 1), Area(area) {
        const QList<QRgb>& table = GameColorTable();
        for (int i = 0; i < 256; ++i)
            Lut[i] = 0xFF000000u | (i < table.size() ? table[i] : 0u);
        GridColor = 0xFF000000u | GameColor(GridIndex);
    }

    void ZoomRow(uint32_t* row, int sy, bool lines) const {
        const uint8_t* src = Work->constScanLine(sy);
        const int x0 = Area.left(), x1 = Area.left() + Area.width();
        switch (Scale) {
        case 1:
            ZoomRowFixed<1>(row, src, x0, x1, Lut, false, GridColor);
            break;
        case 2:
            ZoomRowFixed<2>(row, src, x0, x1, Lut, lines, GridColor);
            break;
        case 4:
            ZoomRowFixed<4>(row, src, x0, x1, Lut, lines, GridColor);
            break;
        case 6:
            ZoomRowFixed<6>(row, src, x0, x1, Lut, lines, GridColor);
            break;
        case 8:
            ZoomRowFixed<8>(row, src, x0, x1, Lut, lines, GridColor);
            break;
        default:
            ZoomRowAny(row, src, Scale, x0, x1, Lut, lines, GridColor);
            break;
        }
    }

    // Zoomed rows [yFrom, yTo) into `out`, rows `stride` pixels apart.
    void Rows(int yFrom, int yTo, uint32_t* out, qsizetype stride) const {
        const int w = Area.width();
        const int fullW = Work->width() * Scale, fullH = Work->height() * Scale;
        const bool lastColumnInside = Area.left() + w == fullW;
        int cachedSy = -1; // source row whose plain zoomed row is at `cached`
        const uint32_t* cached = nullptr;
        for (int y = yFrom; y < yTo; ++y) {
            uint32_t* row = out + qsizetype(y - yFrom) * stride;
            const int sy = y / Scale;
            if (Grid && y % Scale == 0) {
                // A horizontal line over every column but the picture's last.
                FillRun(row, 0, w, GridColor);
                if (lastColumnInside) row[w - 1] = Lut[Work->constScanLine(sy)[Work->width() - 1]];
            } else if (Grid && y == fullH - 1) {
                ZoomRow(row, sy, false); // the vertical lines end before the last row
            } else if (sy == cachedSy) {
                std::memcpy(row, cached, size_t(w) * sizeof(uint32_t));
            } else {
                ZoomRow(row, sy, Grid);
                cachedSy = sy;
                cached = row;
            }
        }
    }
};

QImage Wrap(const std::vector<uint32_t>& storage, int w, int h) {
    return QImage(reinterpret_cast<const uchar*>(storage.data()), w, h, qsizetype(w) * 4,
                  QImage::Format_RGB32);
}

} // namespace

QImage RenderZoomed(const QImage& work, int zoomFactor, bool grid, const QRect& area,
                    std::vector<uint32_t>& storage) {
    QImage whole;
    RenderZoomedBands(
        work, zoomFactor, grid, area, storage, [&](const QImage& band, const QPoint&) { whole = band; },
        std::numeric_limits<int>::max());
    return whole;
}

void RenderZoomedBands(const QImage& work, int zoomFactor, bool grid, const QRect& area,
                       std::vector<uint32_t>& storage, const BandSink& sink, int bandPixels) {
    const int scale = zoomFactor > 0 ? zoomFactor : 1;
    if (work.isNull() || work.format() != QImage::Format_Indexed8) return;
    const QRect r = area & QRect(0, 0, work.width() * scale, work.height() * scale);
    if (r.isEmpty()) return;
    const ZoomJob job(work, scale, grid, r);
    const int w = r.width();
    const int bandRows = std::clamp(bandPixels / w, 1, r.height());
    const size_t needed = size_t(w) * size_t(bandRows);
    if (storage.size() < needed) storage.resize(needed);
    for (int y = r.top(); y < r.top() + r.height(); y += bandRows) {
        const int rows = std::min(bandRows, r.top() + r.height() - y);
        job.Rows(y, y + rows, storage.data(), w);
        sink(Wrap(storage, w, rows), QPoint(r.left(), y));
    }
}

void RenderZoomedInto(const QImage& work, int zoomFactor, bool grid, const QRect& area, QImage& target,
                      const QPoint& at) {
    const int scale = zoomFactor > 0 ? zoomFactor : 1;
    if (work.isNull() || work.format() != QImage::Format_Indexed8 || target.depth() != 32) return;
    const QPoint shift = at - area.topLeft(); // zoomed pixel p goes to p + shift
    const QRect r =
        area & QRect(0, 0, work.width() * scale, work.height() * scale) & target.rect().translated(-shift);
    if (r.isEmpty()) return;
    const ZoomJob job(work, scale, grid, r);
    const qsizetype stride = target.bytesPerLine() / 4;
    auto* first = reinterpret_cast<uint32_t*>(target.scanLine(r.top() + shift.y())) + (r.left() + shift.x());
    job.Rows(r.top(), r.top() + r.height(), first, stride);
}

// The overlay of the reserved pixels --------------------------------------------------------

namespace {

constexpr QRgb ReservedHatchColor = 0xFF000000u;

// Half way to magenta (FF00FF): red and blue at least 128, green at most 127.
inline QRgb ReservedTint(QRgb color) {
    return 0xFF000000u | ((color >> 1) & 0x7F7F7Fu) | 0x800080u;
}

inline bool OnReservedHatch(int x, int y) {
    return ((x + y) & 3) == 0;
}

using ScreenSpan = std::pair<int, int>; // [from, to) on the screen

// The mark over the spans of one screen row (`row` at screen x0): tinted,
// and the hatch over it, every screen pixel with (x + y) a multiple of 4.
// One pass, which the compiler vectorizes for either instruction set.
[[gnu::always_inline]] inline void MarkSpansOf(QRgb* row, int x0, const ScreenSpan* spans, size_t count,
                                               int y) {
    for (size_t s = 0; s < count; ++s) {
        const auto [from, to] = spans[s];
        QRgb* span = row + (from - x0);
        const int n = to - from;
        const int hatch = (4 - ((from + y) & 3)) & 3;
        for (int i = 0; i < n; ++i) {
            const QRgb tinted = ReservedTint(span[i]);
            span[i] = (i & 3) == hatch ? ReservedHatchColor : tinted;
        }
    }
}

void MarkSpans(QRgb* row, int x0, const ScreenSpan* spans, size_t count, int y) {
    MarkSpansOf(row, x0, spans, count, y);
}

__attribute__((target("avx2"))) void MarkSpansAvx2(QRgb* row, int x0, const ScreenSpan* spans, size_t count,
                                                   int y) {
    MarkSpansOf(row, x0, spans, count, y);
}

} // namespace

QRgb ReservedOverlayColor(QRgb color, int x, int y) {
    return OnReservedHatch(x, y) ? ReservedHatchColor : ReservedTint(color);
}

void DrawReservedOverlay(QImage& band, const QPoint& at, int zoomFactor, const std::vector<uint8_t>& mask,
                         const QSize& picture) {
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0 || mask.size() != size_t(w) * size_t(h)) return;
    if (band.isNull() || band.format() != QImage::Format_RGB32) return;
    const int scale = zoomFactor > 0 ? zoomFactor : 1;
    // Only the part of the band that shows the picture.
    const QRect inside = QRect(at, band.size()) & QRect(0, 0, w * scale, h * scale);
    if (inside.isEmpty()) return;
    const int x0 = inside.left(), x1 = inside.left() + inside.width();
    const int last = (x1 - 1) / scale;
    // The spans of screen pixels that show reserved image pixels, found once
    // per image row and used for each of its `scale` screen rows.
    std::vector<ScreenSpan> spans;
    int spansOfRow = -1;
    const bool avx2 = ColorMatcher::ActiveKernel() == ColorMatcher::Kernel::Avx2;
    for (int y = inside.top(); y < inside.top() + inside.height(); ++y) {
        if (y / scale != spansOfRow) {
            spansOfRow = y / scale;
            spans.clear();
            const uint8_t* maskRow = mask.data() + size_t(h - 1 - spansOfRow) * size_t(w);
            for (int ix = x0 / scale; ix <= last; ++ix) {
                if (maskRow[ix] == 0) continue; // paintable (MaskFree)
                int end = ix + 1;
                while (end <= last && maskRow[end] != 0)
                    ++end;
                spans.emplace_back(std::max(ix * scale, x0), std::min(end * scale, x1));
                ix = end;
            }
        }
        auto* row = reinterpret_cast<QRgb*>(band.scanLine(y - at.y())) + (x0 - at.x()); // at screen x0
        if (avx2)
            MarkSpansAvx2(row, x0, spans.data(), spans.size(), y);
        else
            MarkSpans(row, x0, spans.data(), spans.size(), y);
    }
}
