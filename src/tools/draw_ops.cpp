// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/draw_ops.h"

#include "image/game_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace tools {

namespace {

// Products of squared doubled coordinates need more than 64 bits.
__extension__ typedef __int128 Int128;

// Far beyond any picture (whose sides are 16-bit); inside this range every
// figure is computed exactly, and the arithmetic below cannot overflow.
constexpr int64_t CoordLimit = int64_t(1) << 29;
constexpr int MaxPenSize = 255;

int64_t Coord(int v) {
    return std::clamp<int64_t>(v, -CoordLimit, CoordLimit);
}
int PenWidth(int penSize) {
    return std::clamp(penSize, 1, MaxPenSize);
}

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// p / n rounded to the nearest integer, halves going down (n > 0).
int64_t RoundHalfDown(int64_t p, int64_t n) {
    return CeilDiv(2 * p - n, 2 * n);
}

struct Canvas {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
};

std::optional<Canvas> OpenCanvas(QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return std::nullopt;
    return Canvas{image.bits(), image.bytesPerLine(), image.width(), image.height()};
}

// Span sinks: called once per covered run (y, x0..x1 inclusive, inside the
// picture), never twice for a pixel within one figure, which the inverting
// preview relies on.
struct PaintSpans {
    Canvas c;
    uint8_t color;
    void operator()(int y, int x0, int x1) const {
        std::memset(c.bits + y * c.stride + x0, color, size_t(x1 - x0 + 1));
    }
};

struct InvertSpans {
    Canvas c;
    const std::array<uint8_t, 256>* table;
    void operator()(int y, int x0, int x1) const {
        uchar* p = c.bits + y * c.stride;
        for (int x = x0; x <= x1; ++x)
            p[x] = (*table)[p[x]];
    }
};

// Clips one run to the picture and hands it on.
template <class Sink> void Emit(const Canvas& c, Sink& sink, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= c.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, c.width - 1);
    if (x0 <= x1) sink(int(y), int(x0), int(x1));
}

// Two runs of one row, merged when they touch, so no pixel is passed twice.
template <class Sink>
void EmitPair(const Canvas& c, Sink& sink, int64_t y, int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    if (a0 > a1) return Emit(c, sink, y, b0, b1);
    if (b0 > b1) return Emit(c, sink, y, a0, a1);
    if (b0 < a0) {
        std::swap(a0, b0);
        std::swap(a1, b1);
    }
    if (b0 <= a1 + 1) return Emit(c, sink, y, a0, std::max(a1, b1));
    Emit(c, sink, y, a0, a1);
    Emit(c, sink, y, b0, b1);
}

// 1-pixel line, end point left out.
template <class Sink>
void ThinLine(const Canvas& c, Sink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const int64_t adx = std::abs(dx), ady = std::abs(dy);
    if (adx == 0 && ady == 0) return;
    // Steps i = 0 .. n - 1 along the major axis; only those inside the picture
    // along that axis are visited, so the loop is at most one side long.
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;
    const int64_t start = xMajor ? x1 : y1;
    const int64_t step = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t limit = xMajor ? c.width : c.height;
    int64_t iLo = 0, iHi = n - 1;
    if (step > 0) {
        iLo = std::max<int64_t>(iLo, -start);
        iHi = std::min<int64_t>(iHi, limit - 1 - start);
    } else {
        iLo = std::max<int64_t>(iLo, start - (limit - 1));
        iHi = std::min<int64_t>(iHi, start);
    }
    for (int64_t i = iLo; i <= iHi; ++i) {
        const int64_t major = start + step * i;
        if (xMajor) {
            const int64_t y = y1 + RoundHalfDown(i * dy, n);
            Emit(c, sink, y, major, major);
        } else {
            const int64_t x = x1 + RoundHalfDown(i * dx, n);
            Emit(c, sink, major, x, x);
        }
    }
}

// Every pixel whose centre lies within w / 2 of the segment (x1, y1)-(x2, y2);
// for even w the segment runs through the pixels' top-left corners. Worked in
// doubled coordinates, so pixel centres and corners are integers.
template <class Sink>
void WideLine(const Canvas& c, Sink& sink, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int w) {
    const int64_t e = (w % 2 == 0) ? 1 : 0;
    const int64_t ax = 2 * x1 - e, ay = 2 * y1 - e, bx = 2 * x2 - e, by = 2 * y2 - e;
    const int64_t ddx = bx - ax, ddy = by - ay;
    const Int128 den = Int128(ddx) * ddx + Int128(ddy) * ddy;
    const Int128 w2 = Int128(w) * w;
    auto inside = [&](int64_t px, int64_t py) {
        const int64_t vx = 2 * px - ax, vy = 2 * py - ay;
        const Int128 t = Int128(vx) * ddx + Int128(vy) * ddy;
        if (den == 0 || t <= 0) return Int128(vx) * vx + Int128(vy) * vy <= w2;
        if (t >= den) {
            const int64_t ux = 2 * px - bx, uy = 2 * py - by;
            return Int128(ux) * ux + Int128(uy) * uy <= w2;
        }
        return (Int128(vx) * vx + Int128(vy) * vy) * den - t * t <= w2 * den;
    };
    const int64_t colLo = std::max<int64_t>(CeilDiv(std::min(ax, bx) - w, 2), 0);
    const int64_t colHi = std::min<int64_t>(FloorDiv(std::max(ax, bx) + w, 2), c.width - 1);
    const int64_t rowLo = std::max<int64_t>(CeilDiv(std::min(ay, by) - w, 2), 0);
    const int64_t rowHi = std::min<int64_t>(FloorDiv(std::max(ay, by) + w, 2), c.height - 1);
    if (colLo > colHi) return;
    const long double length = std::sqrt(static_cast<long double>(den));
    for (int64_t py = rowLo; py <= rowHi; ++py) {
        int64_t lo = colLo, hi = colHi;
        if (ddy != 0) {
            // The band of the infinite line through this row, widened by a
            // pixel on each side; the exact test decides inside it.
            const long double centre = ax + static_cast<long double>(2 * py - ay) * ddx / ddy;
            const long double half = w * length / std::abs(static_cast<long double>(ddy));
            const long double from = std::floor((centre - half) / 2) - 1,
                              to = std::ceil((centre + half) / 2) + 1;
            if (to < lo || from > hi) continue;
            lo = std::max<int64_t>(lo, static_cast<int64_t>(std::max<long double>(from, lo)));
            hi = std::min<int64_t>(hi, static_cast<int64_t>(std::min<long double>(to, hi)));
        }
        // The covered pixels of a row form one run: the figure is convex.
        int64_t first = lo;
        while (first <= hi && !inside(first, py))
            ++first;
        if (first > hi) continue;
        int64_t last = hi;
        while (last > first && !inside(last, py))
            --last;
        Emit(c, sink, py, first, last);
    }
}

template <class Sink> void Line(const Canvas& c, Sink& sink, int x1, int y1, int x2, int y2, int penSize) {
    const int w = PenWidth(penSize);
    if (w == 1)
        ThinLine(c, sink, Coord(x1), Coord(y1), Coord(x2), Coord(y2));
    else
        WideLine(c, sink, Coord(x1), Coord(y1), Coord(x2), Coord(y2), w);
}

template <class Sink> void Dot(const Canvas& c, Sink& sink, int x, int y, int penSize) {
    const int w = PenWidth(penSize);
    if (w == 1)
        Emit(c, sink, y, x, x);
    else
        WideLine(c, sink, Coord(x), Coord(y), Coord(x), Coord(y), w);
}

struct Box {
    int64_t left, top, right, bottom; // right and bottom exclusive
};

Box SortedBox(int x1, int y1, int x2, int y2) {
    const int64_t a = Coord(x1), b = Coord(x2), c = Coord(y1), d = Coord(y2);
    return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

template <class Sink> void Rectangle(const Canvas& c, Sink& sink, const Box& box, bool filled, int w) {
    const int64_t out = w / 2, in = (w + 1) / 2;
    const int64_t oL = box.left - out, oR = box.right - 1 + out;
    const int64_t oT = box.top - out, oB = box.bottom - 1 + out;
    if (oL > oR || oT > oB) return;
    const int64_t iL = box.left + in, iR = box.right - 1 - in;
    const int64_t iT = box.top + in, iB = box.bottom - 1 - in;
    const bool hole = !filled && iL <= iR && iT <= iB;
    const int64_t yLo = std::max<int64_t>(oT, 0), yHi = std::min<int64_t>(oB, c.height - 1);
    for (int64_t y = yLo; y <= yHi; ++y) {
        if (hole && y >= iT && y <= iB)
            EmitPair(c, sink, y, oL, iL - 1, iR + 1, oR);
        else
            Emit(c, sink, y, oL, oR);
    }
}

// The ellipse area of a box: the ellipse through the centres of the box's
// outermost columns and rows, taken as the pixels nearest to it. In doubled
// coordinates (X = 2x - cx, Y = 2y - cy; a and b are the doubled semi-axes,
// box width and height less one) pixel (x, y) belongs to it when
//   X^2 b^2 + max(|Y| - 1, 0)^2 a^2 <= a^2 b^2   (its centre moved half a pixel
//                                                  towards the long axis), or
//   max(|X| - 1, 0)^2 b^2 + Y^2 a^2 <= a^2 b^2   (the same across).
// So it touches all four sides of the box, also when the box is very flat, is
// symmetric in both axes and under transposition, and every row and column
// of the box holds one run of it.
struct EllipseArea {
    int64_t cx, cy, a, b;

    static EllipseArea OfBox(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        return {left + right - 1, top + bottom - 1, right - 1 - left, bottom - 1 - top};
    }

    bool Empty() const { return a < 0 || b < 0; }

    std::optional<std::pair<int64_t, int64_t>> Row(int64_t y) const {
        if (Empty()) return std::nullopt;
        const int64_t Y = std::abs(2 * y - cy);
        if (Y > b) return std::nullopt;
        int64_t m = a;
        if (b > 0) {
            const Int128 b2 = Int128(b) * b, a2 = Int128(a) * a;
            // Largest q >= 0 with q^2 b^2 <= a^2 (b^2 - t^2).
            auto reach = [&](int64_t t) {
                const Int128 rhs = a2 * (b2 - Int128(t) * t);
                auto fits = [&](int64_t q) { return Int128(q) * q * b2 <= rhs; };
                int64_t q = static_cast<int64_t>(
                    std::sqrt(static_cast<long double>(rhs) / static_cast<long double>(b2)));
                while (q > 0 && !fits(q))
                    --q;
                while (fits(q + 1))
                    ++q;
                return q;
            };
            m = std::min(a, std::max(reach(std::max<int64_t>(Y - 1, 0)), reach(Y) + 1));
        }
        // X has the parity of cx (and of a).
        if (((m ^ cx) & 1) != 0) --m;
        if (m < 0) return std::nullopt;
        return std::make_pair((cx - m) / 2, (cx + m) / 2);
    }
};

template <class Sink> void Ellipse(const Canvas& c, Sink& sink, const Box& box, bool filled, int w) {
    const int64_t out = w / 2, in = (w + 1) / 2;
    const auto outer = EllipseArea::OfBox(box.left - out, box.top - out, box.right + out, box.bottom + out);
    if (outer.Empty()) return;
    const int64_t yLo = std::max<int64_t>(box.top - out, 0);
    const int64_t yHi = std::min<int64_t>(box.bottom - 1 + out, c.height - 1);
    if (filled) {
        for (int64_t y = yLo; y <= yHi; ++y)
            if (const auto r = outer.Row(y)) Emit(c, sink, y, r->first, r->second);
        return;
    }
    if (w == 1) {
        // The area's border: pixels with a 4-neighbour outside the area.
        for (int64_t y = yLo; y <= yHi; ++y) {
            const auto r = outer.Row(y);
            if (!r) continue;
            const auto up = outer.Row(y - 1), down = outer.Row(y + 1);
            if (!up || !down) {
                Emit(c, sink, y, r->first, r->second);
                continue;
            }
            const int64_t lo = std::max({r->first + 1, up->first, down->first});
            const int64_t hi = std::min({r->second - 1, up->second, down->second});
            EmitPair(c, sink, y, r->first, lo - 1, hi + 1, r->second);
        }
        return;
    }
    // Wider pens: the area of the box grown by the outer part of the pen less
    // that of the box shrunk by its inner part.
    const auto inner = EllipseArea::OfBox(box.left + in, box.top + in, box.right - in, box.bottom - in);
    for (int64_t y = yLo; y <= yHi; ++y) {
        const auto r = outer.Row(y);
        if (!r) continue;
        const auto hole = inner.Row(y);
        if (!hole)
            Emit(c, sink, y, r->first, r->second);
        else
            EmitPair(c, sink, y, r->first, hole->first - 1, hole->second + 1, r->second);
    }
}

template <class Sink>
void Shape(const Canvas& c, Sink& sink, ShapeKind kind, int x1, int y1, int x2, int y2, bool filled,
           int penSize) {
    const Box box = SortedBox(x1, y1, x2, y2);
    const int w = PenWidth(penSize);
    if (kind == ShapeKind::Rectangle)
        Rectangle(c, sink, box, filled, w);
    else
        Ellipse(c, sink, box, filled, w);
}

std::array<uint8_t, 256> BuildInversionTable() {
    std::array<uint8_t, 256> table{};
    std::iota(table.begin(), table.end(), 0);
    auto brightness = [](int i) { return 299 * GameRed[i] + 587 * GameGreen[i] + 114 * GameBlue[i]; };
    std::vector<int> others; // entries 1..191, darkest first
    for (int i = 1; i < 192; ++i)
        others.push_back(i);
    std::stable_sort(others.begin(), others.end(),
                     [&](int l, int r) { return brightness(l) < brightness(r); });
    std::vector<int> background = {0};
    for (int i = 192; i < 256; ++i)
        background.push_back(i);
    const size_t dark = background.size(); // 65
    for (size_t k = 0; k < dark; ++k) {
        table[background[k]] = uint8_t(others[k]);
        table[others[k]] = uint8_t(background[k]);
    }
    const size_t rest = others.size() - dark; // 126
    for (size_t k = 0; k < rest / 2; ++k) {
        const int lo = others[dark + k], hi = others[dark + k + rest / 2];
        table[lo] = uint8_t(hi);
        table[hi] = uint8_t(lo);
    }
    return table;
}

} // namespace

const std::array<uint8_t, 256>& PreviewInversionTable() {
    static const std::array<uint8_t, 256> table = BuildInversionTable();
    return table;
}

uint8_t PreviewInvert(uint8_t index) {
    return PreviewInversionTable()[index];
}

void PenDot(QImage& image, int x, int y, int penSize, uint8_t color) {
    const auto c = OpenCanvas(image);
    if (!c) return;
    PaintSpans sink{*c, color};
    Dot(*c, sink, x, y, penSize);
}

void DrawLine(QImage& image, int x1, int y1, int x2, int y2, int penSize, uint8_t color) {
    const auto c = OpenCanvas(image);
    if (!c) return;
    PaintSpans sink{*c, color};
    Line(*c, sink, x1, y1, x2, y2, penSize);
}

void DrawShape(QImage& image, ShapeKind kind, int x1, int y1, int x2, int y2, bool filled, int penSize,
               uint8_t color) {
    const auto c = OpenCanvas(image);
    if (!c) return;
    PaintSpans sink{*c, color};
    Shape(*c, sink, kind, x1, y1, x2, y2, filled, penSize);
}

namespace {

// A rectangle or an ellipse of a figure tool.
// The rectangle or ellipse of a figure; nothing for a line or no figure.
std::optional<ShapeKind> ShapeOf(FigureKind figure) {
    switch (figure) {
    case FigureKind::Rectangle:
        return ShapeKind::Rectangle;
    case FigureKind::Ellipse:
        return ShapeKind::Ellipse;
    case FigureKind::Line:
    case FigureKind::None:
        break;
    }
    return std::nullopt;
}

} // namespace

void FinishShape(QImage& image, const ToolShape& shape, int x1, int y1, int x2, int y2, int penSize,
                 uint8_t color) {
    if (shape.Figure == FigureKind::Line) {
        DrawLine(image, x1, y1, x2, y2, penSize, color);
        return;
    }
    if (const std::optional<ShapeKind> kind = ShapeOf(shape.Figure))
        DrawShape(image, *kind, x1, y1, x2, y2, shape.Filled, penSize, color);
}

void DrawPreview(QImage& canvas, const ToolShape& shape, int left, int top, int right, int bottom,
                 int penSize) {
    const ToolShape& traits = shape;
    if (traits.Preview == PreviewKind::None) return;
    const auto c = OpenCanvas(canvas);
    if (!c) return;
    InvertSpans sink{*c, &PreviewInversionTable()};
    switch (traits.Preview) {
    case PreviewKind::None:
        break;
    case PreviewKind::Frame:
        Shape(*c, sink, ShapeKind::Rectangle, left, top, right, bottom, false, 1);
        break;
    case PreviewKind::Figure:
        if (traits.Figure == FigureKind::Line)
            Line(*c, sink, left, top, right, bottom, penSize);
        else if (const std::optional<ShapeKind> kind = ShapeOf(traits.Figure))
            Shape(*c, sink, *kind, left, top, right, bottom, traits.Filled, penSize);
        break;
    }
}

} // namespace tools
