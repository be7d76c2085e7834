#include "edit/piece_landing.h"

#include "image/game_palette.h"
#include "image/paintable_match.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t BackgroundRgb = 0x97AB7F;

// What a pixel blends to, when it is no colour to match.
constexpr uint32_t LeaveMark = 1u << 24;
constexpr uint32_t BackgroundMark = 2u << 24;

// The game colours as 0xRRGGBB, by index.
const std::array<uint32_t, 256>& LiveryColors() {
    static const std::array<uint32_t, 256> colors = [] {
        std::array<uint32_t, 256> c{};
        for (int i = 0; i < 256; ++i)
            c[size_t(i)] = GameColor(i) & 0xFFFFFFu;
        return c;
    }();
    return colors;
}

inline uint32_t BlendChannel(uint32_t s, uint32_t u, uint32_t a) {
    return (s * a + u * (255 - a) + 127) / 255;
}

// `source` (0xAARRGGBB) over the livery colour `under` (0xRRGGBB).
inline uint32_t Blend(uint32_t source, uint32_t under, uint32_t a) {
    return BlendChannel((source >> 16) & 0xFF, (under >> 16) & 0xFF, a) << 16 |
           BlendChannel((source >> 8) & 0xFF, (under >> 8) & 0xFF, a) << 8 |
           BlendChannel(source & 0xFF, under & 0xFF, a);
}

// The mask row of picture row `y` (the mask's rows are bottom-up).
inline const uint8_t* MaskRow(const uint8_t* maskBits, int width, int height, int y) {
    return maskBits ? maskBits + size_t(height - 1 - y) * size_t(width) : nullptr;
}

} // namespace

PieceLanding::PieceLanding(const QImage& piece) {
    SetPiece(piece);
}

void PieceLanding::SetPiece(const QImage& newPiece) {
    piece = newPiece.isNull() || newPiece.format() == QImage::Format_ARGB32
                ? newPiece
                : newPiece.convertToFormat(QImage::Format_ARGB32);
    opaqueIndex.clear();
    valid = false;
    blendsSize = QSize();
}

bool PieceLanding::Compute(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                           ColorMapping mapping) {
    if (piece.isNull() || livery.isNull() || livery.format() != QImage::Format_Indexed8) {
        valid = false;
        area = QRect();
        return false;
    }
    const QRect r = QRect(topLeft, piece.size()) & livery.rect();
    if (r.isEmpty()) {
        valid = false;
        area = QRect();
        return false;
    }
    const int lw = livery.width(), lh = livery.height();
    const uint8_t* maskBits = mask && mask->size() == size_t(lw) * size_t(lh) ? mask->data() : nullptr;
    const int w = r.width(), h = r.height();

    // The same placement over the same pixels and the same reserved ones:
    // the codes stand.
    if (valid && topLeft == lastTopLeft && mapping == lastMapping && r == area &&
        (maskBits != nullptr) == (lastMask != nullptr)) {
        bool same = true;
        for (int y = 0; y < h && same; ++y) {
            same = std::memcmp(livery.constScanLine(r.top() + y) + r.left(), under.data() + size_t(y) * w,
                               size_t(w)) == 0;
            if (same && maskBits)
                same = std::memcmp(MaskRow(maskBits, lw, lh, r.top() + y) + r.left(),
                                   reserved.data() + size_t(y) * w, size_t(w)) == 0;
        }
        if (same) return true;
    }

    area = r;
    lastTopLeft = topLeft;
    lastMapping = mapping;
    lastMask = maskBits ? mask : nullptr;
    under.resize(size_t(w) * size_t(h));
    reserved.assign(maskBits ? size_t(w) * size_t(h) : 0, 0);
    for (int y = 0; y < h; ++y) {
        std::memcpy(under.data() + size_t(y) * w, livery.constScanLine(r.top() + y) + r.left(), size_t(w));
        if (maskBits)
            std::memcpy(reserved.data() + size_t(y) * w, MaskRow(maskBits, lw, lh, r.top() + y) + r.left(),
                        size_t(w));
    }
    codes.resize(size_t(w) * size_t(h));
    if (mapping == ColorMapping::ErrorDiffusion)
        ComputeDiffused();
    else
        ComputeNearest();
    valid = true;
    return true;
}

void PieceLanding::ComputeNearest() {
    blendsSize = QSize(); // the codes are no diffusion any more
    PaintableMatch& match = PaintableMatch::ForThisThread();
    const int pw = piece.width();
    if (opaqueIndex.empty()) {
        // Once per piece: an opaque pixel blends to its own colour wherever it lands.
        opaqueIndex.resize(size_t(pw) * size_t(piece.height()));
        for (int y = 0; y < piece.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
            for (int x = 0; x < pw; ++x) {
                const uint32_t rgb = src[x] & 0xFFFFFFu;
                opaqueIndex[size_t(y) * pw + x] = rgb == BackgroundRgb ? BackgroundIndex : match.Nearest(rgb);
            }
        }
    }
    const std::array<uint32_t, 256>& colors = LiveryColors();
    const int w = area.width(), h = area.height();
    const int px0 = area.left() - lastTopLeft.x(), py0 = area.top() - lastTopLeft.y();
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(py0 + y)) + px0;
        const uint8_t* opaque = opaqueIndex.data() + size_t(py0 + y) * pw + px0;
        const uint8_t* liv = under.data() + size_t(y) * w;
        const uint8_t* res = reserved.empty() ? nullptr : reserved.data() + size_t(y) * w;
        uint8_t* out = codes.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = src[x], a = s >> 24;
            uint8_t code = Leave;
            if (a != 0 && !(res && res[x])) {
                const uint32_t u = colors[liv[x]];
                if (a == 255) {
                    if ((s & 0xFFFFFFu) != u) code = opaque[x];
                } else {
                    const uint32_t b = Blend(s, u, a);
                    if (b != u) code = b == BackgroundRgb ? BackgroundIndex : match.Nearest(b);
                }
            }
            out[x] = code;
        }
    }
}

void PieceLanding::ComputeDiffused() {
    const std::array<uint32_t, 256>& colors = LiveryColors();
    const int w = area.width(), h = area.height();
    const int px0 = area.left() - lastTopLeft.x(), py0 = area.top() - lastTopLeft.y();
    newBlends.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(piece.constScanLine(py0 + y)) + px0;
        const uint8_t* liv = under.data() + size_t(y) * w;
        const uint8_t* res = reserved.empty() ? nullptr : reserved.data() + size_t(y) * w;
        uint32_t* out = newBlends.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t s = src[x], a = s >> 24;
            uint32_t v = LeaveMark;
            if (a != 0 && !(res && res[x])) {
                const uint32_t u = colors[liv[x]];
                const uint32_t b = a == 255 ? (s & 0xFFFFFFu) : Blend(s, u, a);
                if (b != u) v = b == BackgroundRgb ? BackgroundMark : b;
            }
            out[x] = v;
        }
    }
    // The codes follow from the blends alone: the same blends, the same codes.
    if (blendsSize == area.size() && newBlends == blends) return;
    blends.swap(newBlends);
    blendsSize = area.size();

    PaintableMatch& match = PaintableMatch::ForThisThread();
    // The errors waiting for this row and the next, in sixteenths, one pixel
    // of margin at either end, three channels each.
    std::vector<int32_t> current(3 * (size_t(w) + 2), 0), next(3 * (size_t(w) + 2), 0);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0);
        const uint32_t* in = blends.data() + size_t(y) * w;
        uint8_t* out = codes.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = in[x];
            if (v & (LeaveMark | BackgroundMark)) {
                out[x] = v & BackgroundMark ? BackgroundIndex : Leave;
                continue;
            }
            int32_t* e = current.data() + 3 * (size_t(x) + 1);
            const int r = std::clamp(int((v >> 16) & 0xFF) + ((e[0] + 8) >> 4), 0, 255);
            const int g = std::clamp(int((v >> 8) & 0xFF) + ((e[1] + 8) >> 4), 0, 255);
            const int b = std::clamp(int(v & 0xFF) + ((e[2] + 8) >> 4), 0, 255);
            const uint8_t index = match.Nearest(uint32_t(r << 16 | g << 8 | b));
            out[x] = index;
            const int error[3] = {r - GameRed[index], g - GameGreen[index], b - GameBlue[index]};
            int32_t* below = next.data() + 3 * size_t(x);
            for (int c = 0; c < 3; ++c) {
                e[3 + c] += 7 * error[c];
                below[c] += 3 * error[c];
                below[3 + c] += 5 * error[c];
                below[6 + c] += error[c];
            }
        }
        std::swap(current, next);
    }
}

void PieceLanding::Land(QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                        ColorMapping mapping) {
    LandOnto(livery, topLeft, mask, mapping, livery);
}

void PieceLanding::LandOnto(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                            ColorMapping mapping, QImage& target) {
    if (!Compute(livery, topLeft, mask, mapping)) return;
    if (target.size() != livery.size() || target.format() != QImage::Format_Indexed8) return;
    const int w = area.width(), h = area.height();
    // Written through the kept copy of the livery's pixels (the same as the
    // livery's now): `target` may be the livery, and may detach here.
    for (int y = 0; y < h; ++y) {
        uchar* row = target.scanLine(area.top() + y) + area.left();
        const uint8_t* code = codes.data() + size_t(y) * w;
        const uint8_t* liv = under.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = code[x] == Leave ? liv[x] : code[x];
    }
}

void LandPiece(QImage& livery, const QImage& piece, QPoint topLeft, const std::vector<uint8_t>* mask,
               ColorMapping mapping) {
    PieceLanding landing(piece);
    landing.Land(livery, topLeft, mask, mapping);
}
