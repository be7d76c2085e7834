// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/picture_reader.h"

#include "image/image_store.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using Status = PictureReadStatus;

// Legitimate progressive JPEG files have about ten scans; each scan passes
// over the whole picture again.
constexpr int MaxJpegScans = 100;
// A GIF code stands for at most 4096 pixels: an encoder may overshoot the
// last row by that much, never by more.
constexpr qint64 GifSlackPixels = 4096;

// Svg is told apart only so that Message can say why it was refused; like Unknown, it has no walk
// and no decoder.
enum class Format { Unknown, Svg, Png, Jpeg, Gif, Bmp, Pbm, Pgm, Ppm };

// What the walk over a file's layout found.
struct Layout {
    Status status = Status::Ok;
    // Stays an invalid QSize until a header has been accepted, which is how the walks tell a cut
    // picture (Incomplete) from something that never declared one (Unreadable).
    QSize size;         // declared, once known
    // Filled by WalkPng alone. Empty means that the decoder gets the file's bytes as they are.
    QByteArray cleaned; // the bytes for the decoder when they differ from the file's
};

// Bounds-checked reads of the file's bytes.
class Bytes {
public:
    // Keeps only a pointer into the array, which must outlive this object and stay unchanged while
    // it is used.
    explicit Bytes(const QByteArray& bytes)
        : data(reinterpret_cast<const uchar*>(bytes.constData())), size(bytes.size()) {}
    qsizetype Size() const { return size; }
    // Subtracting from size instead of adding pos and count keeps a huge count from overflowing. A
    // count above size makes the right side negative, so the answer is false.
    bool Has(qsizetype pos, qsizetype count) const { return pos >= 0 && count >= 0 && pos <= size - count; }
    // This accessor and the ones below do no checking of their own; callers ask Has for the range
    // first.
    uchar At(qsizetype pos) const { return data[pos]; }
    // The unnamed second argument is not used. It lets a call show the length that it has already
    // checked with Has.
    const uchar* At(qsizetype pos, qsizetype) const { return data + pos; }
    uint32_t Be16(qsizetype p) const { return uint32_t(data[p]) << 8 | data[p + 1]; }
    uint32_t Be32(qsizetype p) const { return Be16(p) << 16 | Be16(p + 2); }
    uint32_t Le16(qsizetype p) const { return uint32_t(data[p + 1]) << 8 | data[p]; }
    uint32_t Le32(qsizetype p) const { return Le16(p + 2) << 16 | Le16(p); }
    // A file shorter than the text simply does not match. The length comes from strlen, so the
    // text cannot contain a zero byte.
    bool Matches(qsizetype pos, const char* text) const {
        const qsizetype n = qsizetype(std::strlen(text));
        return Has(pos, n) && std::memcmp(data + pos, text, size_t(n)) == 0;
    }

private:
    const uchar* data;
    qsizetype size;
};

bool IsSpace(uchar c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Layout Found(Status status, QSize size = QSize()) {
    Layout layout;
    layout.status = status;
    layout.size = size;
    return layout;
}

// Refuses a declared size beyond the limit (or no size at all).
bool SizeRefused(qint64 width, qint64 height, qint64 maxPixels, Layout* layout) {
    if (width <= 0 || height <= 0) {
        *layout = Found(Status::Unreadable);
        return true;
    }
    // A PNG can declare sides up to 4294967295, more than QSize's int holds, so the size kept for
    // the message is clamped.
    const QSize size(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
    // Dividing avoids the overflow that width * height could cause. With a limit of 100 and a
    // width of 30, 100 / 30 is 3: a height of 3 passes (90 pixels) and 4 is refused (120).
    if (width > maxPixels || height > maxPixels / width) {
        *layout = Found(Status::TooLarge, size);
        return true;
    }
    // On success only the size is written, so the caller's layout keeps its Ok status.
    layout->size = size;
    return false;
}

bool ContainsSvgTag(const QByteArray& text) {
    return text.toLower().contains("<svg");
}

// The start of a gzip stream, uncompressed, for telling SVGZ drawings.
QByteArray GunzipStart(const QByteArray& bytes) {
    // Zeroing the structure leaves the allocator pointers null, which makes zlib use its own
    // defaults.
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of the zlib
    // wrapper.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return QByteArray();
    // The fixed output size bounds the work however far the stream would expand.
    QByteArray out(4096, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(std::min<qsizetype>(bytes.size(), 65536));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The result is ignored on purpose: input cut at 64 KiB or damaged further on still leaves its
    // first bytes in out, and avail_out tells how many there are.
    inflate(&z, Z_SYNC_FLUSH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    inflateEnd(&z);
    return out;
}

// Goes by content, not by file name. The binary signatures come first, and the text search for an
// SVG tag runs only when none of them fits.
Format Sniff(const QByteArray& bytes) {
    const Bytes b(bytes);
    if (b.Matches(0, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (b.Has(0, 3) && b.At(0) == 0xFF && b.At(1) == 0xD8 && b.At(2) == 0xFF) return Format::Jpeg;
    if (b.Matches(0, "GIF87a") || b.Matches(0, "GIF89a")) return Format::Gif;
    if (b.Matches(0, "BM")) return Format::Bmp;
    // The digit must be followed by white space or a comment, so that ordinary text starting with
    // P and a digit is not taken for a picture. P7 is not accepted.
    if (b.Has(0, 3) && b.At(0) == 'P' && b.At(1) >= '1' && b.At(1) <= '6' &&
        (IsSpace(b.At(2)) || b.At(2) == '#')) {
        // Each kind has a plain and a binary form three digits apart: 1 and 4 are bitmaps, 2 and 5
        // grey, 3 and 6 colour.
        const char kind = char(b.At(1));
        return kind == '1' || kind == '4'   ? Format::Pbm
               : kind == '2' || kind == '5' ? Format::Pgm
                                            : Format::Ppm;
    }
    // Only the first 4096 bytes are searched; a tag further on leaves the file Unknown, with the
    // general message.
    if (ContainsSvgTag(bytes.left(4096))) return Format::Svg;
    if (b.Has(0, 2) && b.At(0) == 0x1F && b.At(1) == 0x8B && ContainsSvgTag(GunzipStart(bytes)))
        return Format::Svg;
    return Format::Unknown;
}

// PNG ----------------------------------------------------------------------------

// The filtered image data of a PNG of this header: every row of every pass
// with its filter byte.
qint64 PngImageBytes(qint64 width, qint64 height, int bitsPerPixel, bool interlaced) {
    // A row is its filter byte plus its pixels packed into whole bytes: 10 pixels of 1 bit take 1
    // + (10 + 7) / 8 = 3 bytes. A pass without columns or rows has no filter bytes either, hence
    // the 0.
    const auto rows = [bitsPerPixel](qint64 w, qint64 h) {
        return w > 0 && h > 0 ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0;
    };
    if (!interlaced) return rows(width, height);
    struct Pass {
        int x, y, dx, dy;
    };
    // The seven Adam7 passes: first column, first row, column step, row step.
    constexpr std::array<Pass, 7> passes = {
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    qint64 total = 0;
    // The divisions round up to count the columns and rows a pass touches. For 5 x 5 pixels of 8
    // bits the passes take 2, 2, 3, 4, 4, 9 and 12 bytes, 36 in all, against 30 without
    // interlacing.
    for (const Pass& p : passes)
        total += rows((width - p.x + p.dx - 1) / p.dx, (height - p.y + p.dy - 1) / p.dy);
    return total;
}

// Returns 0 for a pair of depth and colour type that PNG does not allow, which WalkPng refuses.
// Otherwise it is the depth times the channels: type 6 (RGB with alpha) at depth 16 gives 64.
int PngBitsPerPixel(int depth, int colourType) {
    const auto allowed = [depth](std::initializer_list<int> depths) {
        return std::find(depths.begin(), depths.end(), depth) != depths.end();
    };
    switch (colourType) {
    case 0:
        return allowed({1, 2, 4, 8, 16}) ? depth : 0;
    case 2:
        return allowed({8, 16}) ? 3 * depth : 0;
    case 3:
        return allowed({1, 2, 4, 8}) ? depth : 0;
    case 4:
        return allowed({8, 16}) ? 2 * depth : 0;
    case 6:
        return allowed({8, 16}) ? 4 * depth : 0;
    default:
        return 0;
    }
}

// Inflates the image data only to count it, and stops as soon as it is
// more than the picture can use.
class InflateCount {
public:
    // The init call belongs in the body, when z has already been zeroed by its member initializer.
    explicit InflateCount(qint64 limit) : limit(limit), scratch(65536) { ready = inflateInit(&z) == Z_OK; }
    ~InflateCount() {
        if (ready) inflateEnd(&z);
    }
    // zlib's internal state points back to its z_stream, so a copy would not work and would be
    // ended twice.
    InflateCount(const InflateCount&) = delete;
    InflateCount& operator=(const InflateCount&) = delete;

    // Called once for each IDAT chunk in file order. The chunks form a single zlib stream that may
    // be split anywhere, and z carries its state from one call to the next.
    void Feed(const uchar* data, qsizetype size) {
        // A failed init is reported as broken data, so WalkPng ends with Unreadable.
        if (!ready) broken = true;
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(size);
        // Bytes after the end of the stream are left unread and do not count as an error.
        while (z.avail_in > 0 && !ended && !broken && !excessive) {
            // Every round overwrites the same buffer, since only the number of bytes matters.
            z.next_out = scratch.data();
            z.avail_out = uInt(scratch.size());
            const uInt before = z.avail_in;
            const int result = inflate(&z, Z_NO_FLUSH);
            const qint64 produced = qint64(scratch.size()) - z.avail_out;
            total += produced;
            // The end is tested first because it may come with no new output. A round that neither
            // produces nor consumes anything counts as broken, or the loop would spin for ever.
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK || (produced == 0 && z.avail_in == before))
                broken = true;
            // Checked after every round, so the count passes the limit by at most one scratch
            // buffer.
            if (total > limit) excessive = true;
        }
    }

    qint64 total = 0;
    bool ended = false, broken = false, excessive = false;

private:
    qint64 limit;
    z_stream z{};
    bool ready = false;
    std::vector<Bytef> scratch;
};

Layout WalkPng(const QByteArray& bytes, qint64 maxPixels) {
    const Bytes b(bytes);
    // Skips the 8-byte signature, which Sniff has already matched.
    qsizetype pos = 8;
    // The first chunk must be a whole IHDR: 8 bytes of length and type, 13 of data and 4 of
    // checksum. Checksums are stepped over here, not verified.
    if (!b.Has(pos, 8 + 13 + 4) || !b.Matches(pos + 4, "IHDR") || b.Be32(pos) != 13)
        return Found(Status::Unreadable);
    // Offsets from h: width 0, height 4, depth 8, colour type 9, compression 10, filter method 11,
    // interlacing 12.
    const qsizetype h = pos + 8;
    const int depth = b.At(h + 8), colourType = b.At(h + 9), interlace = b.At(h + 12);
    const int bits = PngBitsPerPixel(depth, colourType);
    if (bits == 0 || b.At(h + 10) != 0 || b.At(h + 11) != 0 || interlace > 1)
        return Found(Status::Unreadable);
    Layout layout;
    // Must come before any inflating: an oversized picture is refused from its header alone.
    if (SizeRefused(b.Be32(h), b.Be32(h + 4), maxPixels, &layout)) return layout;
    const qint64 needed = PngImageBytes(layout.size.width(), layout.size.height(), bits, interlace == 1);
    // Beyond this much the data cannot be a careless encoder's extra bytes.
    InflateCount image(needed + needed / 16 + 65536);

    bool dropped = false, complete = false, imageSeen = false, imageDone = false;
    while (!complete) {
        if (!b.Has(pos, 8)) return Found(Status::Incomplete, layout.size);
        // Held in 64 bits so that adding the 12 bytes of length, type and checksum below cannot
        // wrap.
        const qint64 length = b.Be32(pos);
        if (length > 0x7FFFFFFF) return Found(Status::Unreadable, layout.size);
        if (!b.Has(pos, 12 + length)) return Found(Status::Incomplete, layout.size);
        // Captures pos by value, so it is made anew for each chunk and speaks of the chunk that
        // starts there.
        const auto is = [&b, pos](const char* type) { return b.Matches(pos + 4, type); };
        const bool isImage = is("IDAT");
        if (isImage) {
            if (imageDone) return Found(Status::Unreadable, layout.size); // image data in two parts
            imageSeen = true;
            image.Feed(b.At(pos + 8, length), length);
            if (image.excessive) return Found(Status::Excessive, layout.size);
        } else if (imageSeen) {
            // Any other chunk after image data closes it; a later IDAT is then refused above.
            imageDone = true;
        }
        // The walk stops after IEND, so bytes that follow it are not looked at.
        complete = is("IEND");
        // Only what makes the pixels: text and colour profiles are
        // compressed too, and nothing here uses them.
        const bool kept = isImage || complete || is("IHDR") || is("PLTE") || is("tRNS");
        // Copying starts at the first chunk to leave out. With IHDR, tEXt, IDAT and IEND, cleaned
        // first gets the signature and IHDR, then IDAT and IEND are appended. Without such a chunk
        // it stays empty and nothing is copied.
        if (!kept && !dropped) {
            dropped = true;
            layout.cleaned = bytes.left(pos);
        }
        // The chunk is copied whole, with its length and checksum, so it stays valid in its new
        // place.
        if (kept && dropped) layout.cleaned.append(bytes.constData() + pos, qsizetype(12 + length));
        pos += 12 + length;
    }
    // Damage is judged before quantity, so a corrupt stream is Unreadable and one that merely
    // stops early is Incomplete.
    if (!imageSeen || image.broken) return Found(Status::Unreadable, layout.size);
    // It is the number of bytes that counts, not the end of the stream: data with every row but no
    // proper ending is accepted.
    if (image.total < needed) return Found(Status::Incomplete, layout.size);
    return layout;
}

// JPEG ---------------------------------------------------------------------------

bool IsJpegFrame(uchar marker) {
    // Markers C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions), which would otherwise have a picture size read out of them.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

Layout WalkJpeg(const QByteArray& bytes, qint64 maxPixels) {
    const Bytes b(bytes);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    Layout layout;
    // A file cut before its frame header says nothing of a picture.
    const auto cut = [&layout] {
        return Found(layout.size.isValid() ? Status::Incomplete : Status::Unreadable, layout.size);
    };
    int scans = 0;
    // Skips the start-of-image marker that Sniff has matched. Each turn of the loop then handles
    // one marker, and the loop is left only by returning.
    qsizetype pos = 2;
    while (true) {
        // The decoder skips stray bytes before a marker too.
        const void* marker = pos < b.Size() ? std::memchr(data + pos, 0xFF, size_t(b.Size() - pos)) : nullptr;
        if (marker == nullptr) return cut();
        pos = static_cast<const uchar*>(marker) - data;
        // A marker may be preceded by any number of 0xFF fill bytes; the first other byte is its
        // code.
        while (b.Has(pos, 1) && b.At(pos) == 0xFF)
            ++pos;
        if (!b.Has(pos, 1)) return cut();
        const uchar code = b.At(pos++);
        // An end marker is accepted only after a frame header and at least one scan. A file that
        // just stops goes through cut instead.
        if (code == 0xD9) { // the end
            if (!layout.size.isValid() || scans == 0) return Found(Status::Unreadable, layout.size);
            return layout;
        }
        // These codes carry no length field, so reading one would take unrelated bytes for a
        // length.
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue; // no segment
        if (code == 0xD8) return Found(Status::Unreadable, layout.size);
        if (!b.Has(pos, 2)) return cut();
        // The length counts its own two bytes, so less than 2 is impossible and adding it to pos
        // lands just behind the segment.
        const qsizetype length = b.Be16(pos);
        if (length < 2) return Found(Status::Unreadable, layout.size);
        if (!b.Has(pos, length)) return cut();
        // Only the first frame header sets the size.
        if (IsJpegFrame(code) && !layout.size.isValid()) {
            // Length (2), precision (1), height (2), width (2) and component count (1) make 8
            // bytes; the height is at pos + 3 and the width at pos + 5.
            if (length < 8) return Found(Status::Unreadable);
            // A height of 0 (given later by a DNL marker) is not decoded here.
            if (SizeRefused(b.Be16(pos + 5), b.Be16(pos + 3), maxPixels, &layout)) return layout;
        }
        pos += length;
        if (code != 0xDA) continue;
        // A scan: its entropy-coded data runs to the next marker that is
        // neither a stuffed 0xFF nor a restart.
        if (!layout.size.isValid()) return Found(Status::Unreadable);
        // Counted before comparing: the 100th scan still passes and the 101st is refused.
        if (++scans > MaxJpegScans) return Found(Status::Excessive, layout.size);
        while (true) {
            const void* ff = pos < b.Size() ? std::memchr(data + pos, 0xFF, size_t(b.Size() - pos)) : nullptr;
            if (ff == nullptr) return cut();
            const qsizetype at = static_cast<const uchar*>(ff) - data;
            if (!b.Has(at, 2)) return cut();
            const uchar next = b.At(at + 1);
            // FF 00 stands for a data byte of 0xFF, and D0 to D7 are restart markers within the
            // scan. Both are two bytes long and the scan goes on behind them.
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos = at + 2;
            } else if (next == 0xFF) {
                // Moves by one byte only, because the second 0xFF may itself begin the marker.
                pos = at + 1;
            } else {
                // Leaves pos on the 0xFF, so that the outer loop finds and handles this marker.
                pos = at;
                break;
            }
        }
    }
}

// GIF ----------------------------------------------------------------------------

// Follows the codes of a GIF picture's LZW data to count the pixels they
// make, without making them.
class LzwCount {
public:
    // A minimum code size of 2 gives clear = 4, end = 5, a first free code of 6 and codes of 3
    // bits. The initializers rely on clear being declared before end.
    LzwCount(int minimumCodeSize, qint64 pixels)
        : minimum(minimumCodeSize), clear(1 << minimumCodeSize), end(clear + 1), pixels(pixels) {
        Reset();
    }

    // Feeds sub-block bytes; false once the data ended or went wrong.
    bool Feed(const uchar* data, qsizetype size) {
        for (qsizetype i = 0; i < size && !Done(); ++i) {
            // GIF packs codes from the lowest bit up, so a new byte goes above the bits still
            // held. Fewer than 12 are left over at this point, so 32 bits are ample.
            bits |= uint32_t(data[i]) << count;
            count += 8;
            // width is read again for every code, because the code just handled may have widened
            // the next one or reset it.
            while (count >= width && !Done()) {
                const int code = int(bits & ((1u << width) - 1));
                bits >>= width;
                count -= width;
                Code(code); // may widen the codes that follow
            }
        }
        return !Done();
    }
    bool Done() const { return ended || broken || excessive; }

    qint64 total = 0;
    bool ended = false, broken = false, excessive = false;

private:
    void Reset() {
        // The lengths need no clearing: a code at or above next is not looked up until its entry
        // has been written again.
        width = minimum + 1;
        next = end + 1;
        previous = -1;
    }
    // Codes below clear are single pixels and need no entry. The clear and end codes are handled
    // in Code before any lookup.
    uint32_t Length(int code) const { return code < clear ? 1 : lengths[size_t(code)]; }
    // The pixels themselves are not needed: each new table entry is the previous string plus one
    // pixel, so following the lengths gives the exact count.
    void Code(int code) {
        if (code == clear) return Reset();
        if (code == end) {
            ended = true;
            return;
        }
        uint32_t length = 0;
        if (previous < 0) { // after a clear only single pixels exist
            if (code >= clear) {
                broken = true;
                return;
            }
            length = 1;
        } else if (code < next) {
            length = Length(code);
        } else if (code == next) {
            // The code names the entry that is only now being made: the previous string with its
            // own first pixel added, hence one longer.
            length = Length(previous) + 1;
        } else {
            broken = true;
            return;
        }
        // No entry is made for the first code after a clear. A full table of 4096 entries stays as
        // it is, with 12-bit codes, until the next clear.
        if (previous >= 0 && next < 4096) {
            lengths[size_t(next)] = Length(previous) + 1;
            // With a minimum code size of 2, the second and third codes after a clear make entries
            // 6 and 7. next then reaches 8 = 1 << 3, and the fourth code is read with 4 bits.
            if (++next == (1 << width) && width < 12) ++width;
        }
        previous = code;
        total += length;
        if (total > pixels + GifSlackPixels) excessive = true;
    }

    const int minimum, clear, end;
    const qint64 pixels;
    int width = 0, next = 0, previous = -1;
    uint32_t bits = 0;
    int count = 0;
    std::array<uint32_t, 4096> lengths{};
};

Layout WalkGif(const QByteArray& bytes, qint64 maxPixels) {
    const Bytes b(bytes);
    // The 6-byte signature and the 7-byte screen descriptor.
    if (!b.Has(0, 13)) return Found(Status::Unreadable);
    Layout layout;
    const auto cut = [&layout] {
        return Found(layout.size.isValid() ? Status::Incomplete : Status::Unreadable, layout.size);
    };
    const qint64 screenWidth = b.Le16(6), screenHeight = b.Le16(8);
    // A screen with a zero side is not refused; the size then comes from the first picture.
    if (screenWidth > 0 && screenHeight > 0 && SizeRefused(screenWidth, screenHeight, maxPixels, &layout))
        return layout;
    qsizetype pos = 13;
    // The flag's low three bits give the table size: 7 means 256 colours, 3 << 8 = 768 bytes. pos
    // may now lie past the end, which the next Has call notices.
    if (b.At(10) & 0x80) pos += 3 << ((b.At(10) & 7) + 1);
    // Sub-blocks: a length byte and that many bytes, up to a length of 0.
    const auto skipBlocks = [&b, &pos]() {
        // A length may carry pos past the end of the file; Has then fails and the result is false.
        while (b.Has(pos, 1)) {
            const int length = b.At(pos++);
            if (length == 0) return true;
            pos += length;
        }
        return false;
    };
    while (true) {
        if (!b.Has(pos, 1)) return cut();
        const uchar block = b.At(pos++);
        if (block == 0x21) { // an extension
            // Skips the extension's label byte; whatever the kind, the rest is sub-blocks.
            ++pos;
            if (!skipBlocks()) return cut();
            continue;
        }
        if (block != 0x2C) return Found(Status::Unreadable, layout.size); // the end, or no GIF block
        // Left, top, width and height of two bytes each, then the flags.
        if (!b.Has(pos, 9)) return cut();
        const qint64 width = b.Le16(pos + 4), height = b.Le16(pos + 6);
        const uchar flags = b.At(pos + 8);
        pos += 9;
        if (flags & 0x80) pos += 3 << ((flags & 7) + 1);
        Layout frame;
        // The picture is checked separately, since nothing ties its size to that of the screen. A
        // refusal reports the picture's own size.
        if (SizeRefused(width, height, maxPixels, &frame)) return frame;
        if (!layout.size.isValid()) layout.size = frame.size;
        if (!b.Has(pos, 1)) return Found(Status::Incomplete, layout.size);
        const int codeSize = b.At(pos++);
        // Up to 11, the first codes are at most 12 bits wide and the clear and end codes (2048 and
        // 2049 for 11) fit the table of 4096.
        if (codeSize < 1 || codeSize > 11) return Found(Status::Unreadable, layout.size);
        LzwCount lzw(codeSize, width * height);
        bool terminated = false;
        while (b.Has(pos, 1) && !lzw.Done()) {
            const int length = b.At(pos++);
            if (length == 0) {
                terminated = true;
                break;
            }
            // A block cut by the end of the file is not fed. terminated stays false, so the
            // picture is found Incomplete unless its codes were already refused.
            if (!b.Has(pos, length)) break;
            lzw.Feed(b.At(pos, length), length);
            pos += length;
        }
        if (lzw.broken) return Found(Status::Unreadable, layout.size);
        if (lzw.excessive) return Found(Status::Excessive, layout.size);
        // A missing end code is tolerated when the empty block closes the data, but in either case
        // every pixel must have been made.
        if ((!lzw.ended && !terminated) || lzw.total < width * height)
            return Found(Status::Incomplete, layout.size);
        return layout; // only the first picture is read
    }
}

// BMP ----------------------------------------------------------------------------

Layout WalkBmp(const QByteArray& bytes, qint64 maxPixels) {
    const Bytes b(bytes);
    // The 14-byte file header and the size field that opens the information header.
    if (!b.Has(0, 18)) return Found(Status::Unreadable);
    const qint64 offset = b.Le32(10), headerSize = b.Le32(14);
    qint64 width = 0, height = 0;
    int bitsPerPixel = 0;
    uint32_t compression = 0, colours = 0;
    // The old 12-byte header has unsigned 16-bit sides, no compression field, and colour table
    // entries of 3 bytes instead of 4.
    if (headerSize == 12) {
        if (!b.Has(14, 12)) return Found(Status::Unreadable);
        width = b.Le16(18);
        height = b.Le16(20);
        bitsPerPixel = int(b.Le16(24));
    } else if (headerSize >= 40) {
        if (!b.Has(14, 40)) return Found(Status::Unreadable);
        // The casts keep the sign: a negative height means rows stored from the top down, while a
        // negative width is refused by SizeRefused.
        width = int32_t(b.Le32(18));
        height = int32_t(b.Le32(22));
        bitsPerPixel = int(b.Le16(28));
        compression = b.Le32(30);
        colours = b.Le32(46);
    } else {
        return Found(Status::Unreadable);
    }
    Layout layout;
    if (SizeRefused(width, std::abs(height), maxPixels, &layout)) return layout;
    height = std::abs(height);
    // The pixels follow the colour table (and the masks of a 40-byte header)
    // unless the offset points further.
    qint64 start = 14 + headerSize;
    // Only a 40-byte header has its masks behind it, three of 4 bytes or four with alpha; longer
    // headers hold them within their own size.
    if (headerSize == 40 && (compression == 3 || compression == 6)) start += compression == 3 ? 12 : 16;
    // A colour count of 0 or above 256 is read as a full table. For 8 bits, a 40-byte header and a
    // count of 0, start becomes 14 + 40 + 256 * 4 = 1078.
    if (bitsPerPixel <= 8)
        start += (colours > 0 && colours <= 256 ? colours : 1u << bitsPerPixel) * (headerSize == 12 ? 3 : 4);
    start = std::max(start, offset);
    const qint64 size = b.Size();
    if (compression == 0 || compression == 3 || compression == 6) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
        // bytes.
        const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
        if (start + stride * height > size) return Found(Status::Incomplete, layout.size);
        return layout;
    }
    if (compression != 1 && compression != 2) return layout; // the decoder knows what it reads
    // Run-length data ends with its end-of-picture code.
    for (qint64 p = start;;) {
        // Every turn moves p forward by at least two bytes, so the loop ends here at the latest.
        if (p + 2 > size) return Found(Status::Incomplete, layout.size);
        const int count = b.At(p), value = b.At(p + 1);
        p += 2;
        // A run (count above 0) and an end of row (0, 0) are complete in these two bytes.
        if (count > 0 || value == 0) continue;
        if (value == 1) return layout;
        // A jump is followed by two bytes, its distance right and its distance in rows.
        if (value == 2) {
            p += 2;
        } else {
            // Literal pixels take a byte each in 8-bit data and half a byte in 4-bit data, padded
            // to an even number of bytes. Five pixels take 5 bytes, padded to 6, or 3 bytes,
            // padded to 4.
            const qint64 literal = compression == 1 ? value : (value + 1) / 2;
            p += (literal + 1) / 2 * 2;
        }
    }
}

// PBM, PGM, PPM ------------------------------------------------------------------

Layout WalkNetpbm(const QByteArray& bytes, qint64 maxPixels) {
    const Bytes b(bytes);
    // Sniff guarantees that this byte exists and lies between '1' and '6'.
    const char kind = char(b.At(1));
    const bool bitmap = kind == '1' || kind == '4', binary = kind >= '4';
    qsizetype pos = 2;
    // Width, height and, but for bitmaps, the largest sample value.
    std::array<qint64, 3> fields{};
    const int count = bitmap ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        // A comment runs up to its newline, which the next turn then skips as white space.
        while (b.Has(pos, 1) && (IsSpace(b.At(pos)) || b.At(pos) == '#')) {
            if (b.At(pos) == '#')
                while (b.Has(pos, 1) && b.At(pos) != '\n')
                    ++pos;
            else
                ++pos;
        }
        int digits = 0;
        qint64& value = fields[size_t(i)];
        // Digits after the tenth are counted but not added, so value cannot overflow however long
        // the number is.
        for (; b.Has(pos, 1) && b.At(pos) >= '0' && b.At(pos) <= '9'; ++pos)
            if (++digits <= 10) value = value * 10 + (b.At(pos) - '0');
        if (digits == 0) return Found(Status::Unreadable);
        if (digits > 10) value = qint64(1) << 40;
        // Checked as soon as the height is known, so an oversized picture is reported as such even
        // when the rest of its header is bad.
        if (i == 1) {
            Layout layout;
            if (SizeRefused(fields[0], fields[1], maxPixels, &layout)) return layout;
        }
    }
    Layout layout;
    layout.size = QSize(int(fields[0]), int(fields[1]));
    if (!binary) return layout; // the decoder itself refuses numbers that end early
    // One white-space character, then the samples.
    const qint64 sampleBytes = !bitmap && fields[2] > 255 ? 2 : 1;
    // Bitmaps pack 8 pixels into a byte. Otherwise 10 colour pixels with a largest sample of 65535
    // take 10 * 2 * 3 = 60 bytes a row.
    const qint64 row = bitmap ? (fields[0] + 7) / 8 : fields[0] * sampleBytes * (kind == '6' ? 3 : 1);
    if (pos + 1 + row * fields[1] > b.Size()) return Found(Status::Incomplete, layout.size);
    return layout;
}

// Reading ------------------------------------------------------------------------

QString Message(Status status, const QString& fileName, QSize size, qint64 maxPixels, Format format) {
    const QString w = QString::number(size.width()), h = QString::number(size.height());
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::TooLarge:
        // There is no picture size when the file itself was too long to be looked at.
        if (!size.isValid()) return FormatFileMessage(MsgTooLarge, fileName);
        return QStringLiteral(
                   "Could not load %1, the picture is %2 x %3 pixels: at most %4 pixels can be read.")
            .arg(fileName, w, h, QLocale(QLocale::English).toString(maxPixels));
    case Status::Incomplete:
        return QStringLiteral("Could not load %1, the file is incomplete: it ends before its picture does.")
            .arg(fileName);
    case Status::Excessive:
        return QStringLiteral(
                   "Could not load %1, it holds far more data than a picture of %2 x %3 pixels needs.")
            .arg(fileName, w, h);
    case Status::NoMemory:
        return FormatFileMessage(MsgNoMemory, fileName);
    case Status::Unreadable:
        break;
    }
    // Reached only for Unreadable; the other cases have returned.
    if (format == Format::Svg)
        return QStringLiteral(
                   "Could not load %1, it is an SVG drawing: only pictures of pixels (PNG, JPEG, GIF, "
                   "BMP) can be read.")
            .arg(fileName);
    return FormatFileMessage(MsgNotBitmap, fileName);
}

const char* DecoderName(Format format) {
    switch (format) {
    case Format::Png:
        return "png";
    case Format::Jpeg:
        return "jpeg";
    case Format::Gif:
        return "gif";
    case Format::Bmp:
        return "bmp";
    case Format::Pbm:
        return "pbm";
    case Format::Pgm:
        return "pgm";
    case Format::Ppm:
        return "ppm";
    default:
        return nullptr;
    }
}

PictureRead Refused(Status status, const QString& fileName, QSize size, qint64 maxPixels,
                    Format format = Format::Unknown) {
    PictureRead read;
    read.status = status;
    read.Size = size;
    read.Message = Message(status, fileName, size, maxPixels, format);
    return read;
}

// The file's bytes, without waiting on anything that is not a regular file.
bool ReadRegularFile(const QString& fileName, QByteArray* bytes, bool* tooLong) {
    // O_NONBLOCK keeps the open from waiting on a pipe that nobody writes to. The type is then
    // checked on the open descriptor, so it concerns the very file that is read.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > MaxPictureFileBytes) {
        *tooLong = true;
        ok = false;
    }
    if (ok) {
        // The file may grow while it is read: never past the limit.
        bytes->resize(qsizetype(st.st_size) + 1);
        // The buffer is one byte longer than the size reported, so for an unchanged file the final
        // read finds room and returns 0 without the buffer growing.
        qsizetype done = 0;
        while (ok) {
            if (done == bytes->size()) {
                // The buffer grows to one byte past the limit at most. If even that byte is
                // filled, the file is too long, while one of exactly the limit still passes.
                if (bytes->size() > MaxPictureFileBytes) {
                    *tooLong = true;
                    ok = false;
                    break;
                }
                bytes->resize(std::min<qsizetype>(bytes->size() * 2, MaxPictureFileBytes + 1));
            }
            const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
            // A read interrupted by a signal is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            // Zero is the end of the file and leaves ok set; an error has cleared it just above.
            if (n <= 0) break;
            done += n;
        }
        bytes->truncate(done);
    }
    ::close(fd);
    return ok;
}

} // namespace

// Failing to open or read the file and finding it too long both come back as false; tooLong
// decides between the two messages.
PictureRead ReadPictureFile(const QString& fileName, qint64 maxPixels) {
    QByteArray bytes;
    bool tooLong = false;
    if (!ReadRegularFile(fileName, &bytes, &tooLong))
        return Refused(tooLong ? Status::TooLarge : Status::Unreadable, fileName, QSize(), maxPixels);
    return ReadPictureBytes(bytes, fileName, maxPixels);
}

PictureRead ReadPictureBytes(const QByteArray& bytes, const QString& fileName, qint64 maxPixels) {
    // Checked here as well, because bytes can be passed in without going through ReadRegularFile.
    if (bytes.size() > MaxPictureFileBytes) return Refused(Status::TooLarge, fileName, QSize(), maxPixels);
    const Format format = Sniff(bytes);
    Layout layout;
    switch (format) {
    case Format::Png:
        layout = WalkPng(bytes, maxPixels);
        break;
    case Format::Jpeg:
        layout = WalkJpeg(bytes, maxPixels);
        break;
    case Format::Gif:
        layout = WalkGif(bytes, maxPixels);
        break;
    case Format::Bmp:
        layout = WalkBmp(bytes, maxPixels);
        break;
    case Format::Pbm:
    case Format::Pgm:
    case Format::Ppm:
        layout = WalkNetpbm(bytes, maxPixels);
        break;
    case Format::Svg:
    case Format::Unknown:
        layout = Found(Status::Unreadable);
        break;
    }
    // The decoder below sees only data whose walk ended with Ok. The format is passed on so that
    // an SVG drawing gets its own message.
    if (layout.status != Status::Ok) return Refused(layout.status, fileName, layout.size, maxPixels, format);
    const char* decoder = DecoderName(format);
    // Qt's decoders can be plugins, so one may be absent at run time; such a file is reported as
    // unreadable.
    if (!QImageReader::supportedImageFormats().contains(decoder))
        return Refused(Status::Unreadable, fileName, layout.size, maxPixels, format);

    QBuffer buffer;
    buffer.setData(layout.cleaned.isEmpty() ? bytes : layout.cleaned);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, decoder);
    // That decoder and no other, whatever the data looks like.
    reader.setAutoDetectImageFormat(false);
    // Enough for the largest picture allowed at 8 bytes a pixel (16-bit PNG).
    reader.setAllocationLimit(int(std::min<qint64>(maxPixels * 8 / (1 << 20) + 2, 4096)));
    QImage picture = reader.read();
    // The decoded picture is measured too, because the walk judged only the declared size.
    if (picture.isNull() || qint64(picture.width()) * picture.height() > maxPixels)
        return Refused(Status::Unreadable, fileName, layout.size, maxPixels, format);
    // In place where the layout allows (opaque RGB32 already is one).
    picture.convertTo(QImage::Format_ARGB32_Premultiplied);
    // A conversion that could not get its memory does not end in the requested format.
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        return Refused(Status::NoMemory, fileName, layout.size, maxPixels, format);
    PictureRead read;
    read.Picture = std::move(picture);
    read.status = Status::Ok;
    // Taken from read.Picture because picture has been moved from. This is the decoded size, not
    // the one the walk found.
    read.Size = read.Picture.size();
    return read;
}

QStringList PictureFilePatterns() {
    struct Suffixes {
        const char* Decoder;
        const char* Names;
    };
    // The first name is the one Qt gives the decoder, the second a list of file suffixes separated
    // by spaces.
    constexpr std::array<Suffixes, 7> formats = {{
        {"png", "png"},
        {"jpeg", "jpg jpeg jpe jfif"},
        {"gif", "gif"},
        {"bmp", "bmp dib"},
        {"pbm", "pbm"},
        {"pgm", "pgm"},
        {"ppm", "ppm pnm"},
    }};
    const QList<QByteArray> decoders = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const Suffixes& format : formats) {
        if (!decoders.contains(format.Decoder)) continue;
        // Each suffix is listed in lower and in upper case, so "bmp dib" gives *.bmp, *.BMP, *.dib
        // and *.DIB; mixed case is not listed. The suffix does not bind the reader, which goes by
        // content.
        for (const QString& suffix : QString::fromLatin1(format.Names).split(QLatin1Char(' ')))
            patterns << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    }
    return patterns;
}
