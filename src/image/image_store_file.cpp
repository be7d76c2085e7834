// SPDX-License-Identifier: GPL-3.0-or-later

// The store's BMP files: reading them (the headers, the colour table, plain and
// RLE8 pixels, the reader's rules for files of other writers), writing them
// in the game's layout through the safe writer, and the file messages.

#include "image/image_store.h"

#include "image/bmp_layout.h"
#include "image/car_image.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/safe_file_write.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using bmp::BitmapType;
using bmp::FileHeaderBytes;
using bmp::InfoHeaderBytes;
using bmp::LoadSizeLimit;
using bmp::StandardPixelOffset;
using bmp::StandardTableOffset;

uint16_t Get16(const uchar* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Get32(const uchar* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uchar*& p, uint16_t v) {
    *p++ = uchar(v);
    *p++ = uchar(v >> 8);
}
void Put32(uchar*& p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        *p++ = uchar(v >> (8 * i));
}

BitmapFileHeader ParseFileHeader(const uchar* b) {
    BitmapFileHeader h;
    h.Type = Get16(b);
    h.Size = Get32(b + 2);
    h.Reserved1 = Get16(b + 6);
    h.Reserved2 = Get16(b + 8);
    h.OffBits = Get32(b + 10);
    return h;
}

// The 12-byte header of OS/2 1.x: 16-bit unsigned width and height (rows
// always bottom-up), planes and bits per pixel; no compression.
BitmapInfoHeader ParseCoreHeader(const uchar* b) {
    BitmapInfoHeader h;
    h.Size = Get32(b);
    h.Width = Get16(b + 4);
    h.Height = Get16(b + 6);
    h.Planes = Get16(b + 8);
    h.BitCount = Get16(b + 10);
    return h;
}

BitmapInfoHeader ParseInfoHeader(const uchar* b) {
    BitmapInfoHeader h;
    h.Size = Get32(b);
    h.Width = int32_t(Get32(b + 4));
    h.Height = int32_t(Get32(b + 8));
    h.Planes = Get16(b + 12);
    h.BitCount = Get16(b + 14);
    h.Compression = Get32(b + 16);
    h.SizeImage = Get32(b + 20);
    h.XPelsPerMeter = int32_t(Get32(b + 24));
    h.YPelsPerMeter = int32_t(Get32(b + 28));
    h.ClrUsed = Get32(b + 32);
    h.ClrImportant = Get32(b + 36);
    return h;
}

// Decodes 8-bit run-length data into `pixels` (bottom-up rows of `stride`
// bytes, zero-filled by the caller). False when the data ends before the
// picture does. Runs past the right edge are clipped; moves past the top end
// the picture.
bool DecodeRle8(const uchar* data, qsizetype size, int width, int height, uint32_t stride, uint8_t* pixels) {
    qsizetype p = 0;
    int64_t x = 0, y = 0;
    auto put = [&](uint8_t value) {
        if (x < width) pixels[y * stride + x] = value;
        ++x;
    };
    while (y < height) {
        if (p + 2 > size) return false;
        const int count = data[p], code = data[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(uint8_t(code));
        } else if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            return true;
        } else if (code == 2) { // move right and up
            if (p + 2 > size) return false;
            x += data[p];
            y += data[p + 1];
            p += 2;
        } else { // `code` literal bytes, padded to a 16-bit boundary
            if (p + code > size) return false;
            for (int i = 0; i < code; ++i)
                put(data[p + i]);
            p = std::min<qsizetype>(size, p + code + (code & 1));
        }
    }
    return true;
}

// The bytes a file stores for picture indices: canonical, with the
// background written as 255, which is how the game's own files store it.
void FileIndices(const uint8_t* src, uint8_t* dst, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i last = _mm_set1_epi8(char(191)), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        v = _mm_and_si128(v, _mm_cmpeq_epi8(_mm_min_epu8(v, last), v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, _mm_cmpeq_epi8(v, zero)));
    }
#endif
    for (; i < n; ++i) {
        const uint8_t v = CanonicalIndex(src[i]);
        dst[i] = v == 0 ? 255 : v;
    }
}

// Up to `limit` bytes from the start of the file; fewer when it ends or fails early.
QByteArray ReadUpTo(int fd, qsizetype limit) {
    QByteArray data(limit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(limit - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    data.truncate(got);
    return data;
}

// Why a file cannot be looked at or opened, from the system's error.
uint16_t OpenFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return MsgNotFound;
    case EACCES:
    case EPERM:
        return MsgNoPermission;
    default:
        return MsgNotBitmap;
    }
}

// Header sizes after which the colour table follows with 4-byte entries:
// Windows 3 (40), OS/2 2.x (64), Windows 4 (108) and 5 (124).
bool TableFollowsHeader(int64_t headerSize) {
    return headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124;
}

} // namespace

void ImageStore::BuildFileHeader() {
    Stride = RowStride(uint32_t(std::max(Image.width(), 0)));
    const uint64_t pixels = uint64_t(std::max(Image.height(), 0)) * Stride;
    FileHeader = BitmapFileHeader{};
    FileHeader.Type = BitmapType;
    FileHeader.Size = uint32_t(pixels + StandardPixelOffset);
    FileHeader.OffBits = StandardPixelOffset;
}

void ImageStore::BuildInfoHeader() {
    InfoHeader = BitmapInfoHeader{};
    InfoHeader.Size = InfoHeaderBytes;
    InfoHeader.Width = Image.width();
    InfoHeader.Height = Image.height(); // positive: rows bottom-up
    InfoHeader.Planes = 1;
    InfoHeader.BitCount = 8;
    InfoHeader.Compression = 0;
    InfoHeader.SizeImage =
        uint32_t(uint64_t(std::max(Image.height(), 0)) * RowStride(uint32_t(Image.width())));
    InfoHeader.ClrUsed = 256;
    InfoHeader.ClrImportant = 256;
}

uint16_t ReadFileStart(const QString& fileName, qint64 limit, QByteArray& bytes) {
    // The check is repeated on the opened file, in case the name changed
    // hands in between, and the opening does not wait.
    bytes.resize(0);
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return OpenFailure(errno);
    if (S_ISDIR(st.st_mode)) return MsgDirectory;
    if (!S_ISREG(st.st_mode)) return MsgNotBitmap;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenFailure(errno);
    uint16_t message = MsgNotBitmap;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        message = 0;
        bytes = ReadUpTo(fd, qsizetype(std::clamp<qint64>(st.st_size, 0, std::max<qint64>(limit, 0))));
    }
    ::close(fd);
    return message;
}

void ImageStore::LoadFromFile(const QString& fileName) {
    // The reader needs no more than the size limit to refuse a larger file;
    // a huge file is never read whole.
    QByteArray data;
    const uint16_t message = ReadFileStart(fileName, LoadSizeLimit, data);
    if (message != 0) {
        FileHeader = BitmapFileHeader{};
        InfoHeader = BitmapInfoHeader{};
        fileParts = FileParts{};
        ErrorCode = message;
        LoadFailed = true;
        return;
    }
    LoadFromData(data);
}

void ImageStore::LoadFromData(const QByteArray& data, PixelReading reading) {
    LoadFailed = false;
    ErrorCode = 0;
    FileHeader = BitmapFileHeader{};
    InfoHeader = BitmapInfoHeader{};
    fileParts = FileParts{};
    auto fail = [this](uint16_t message) {
        ErrorCode = message;
        LoadFailed = true;
    };

    const qsizetype size = data.size();
    const auto* d = reinterpret_cast<const uchar*>(data.constData());

    // The headers are read as far as the file goes.
    uchar fileHeader[FileHeaderBytes] = {};
    uchar infoHeader[InfoHeaderBytes] = {};
    std::memcpy(fileHeader, d, size_t(std::min<qsizetype>(size, FileHeaderBytes)));
    if (size > FileHeaderBytes)
        std::memcpy(infoHeader, d + FileHeaderBytes,
                    size_t(std::min<qsizetype>(size - FileHeaderBytes, InfoHeaderBytes)));
    FileHeader = ParseFileHeader(fileHeader);
    const bool core = Get32(infoHeader) == bmp::CoreHeaderBytes;
    InfoHeader = core ? ParseCoreHeader(infoHeader) : ParseInfoHeader(infoHeader);
    // Too large to take, and refused as if nothing had been read; but a
    // bitmap of other than 8 bits per pixel is told so, as it would be at
    // any size (a true-colour car is this large).
    if (size >= LoadSizeLimit) {
        if (FileHeader.Type == BitmapType && InfoHeader.BitCount != 8) return fail(MsgNoPalette);
        FileHeader = BitmapFileHeader{};
        InfoHeader = BitmapInfoHeader{};
        return fail(MsgTooLarge);
    }
    if (FileHeader.Type != BitmapType) return fail(MsgNotBitmap);
    if (size < StandardTableOffset) return fail(MsgHeaderRead);
    if (InfoHeader.BitCount != 8) return fail(MsgNoPalette);

    const uint32_t compression = InfoHeader.Compression;
    const bool rle = compression == 1;
    if (compression != 0 && !rle) return fail(MsgNotBitmap);
    const int64_t width = InfoHeader.Width;
    const bool topDown = InfoHeader.Height < 0;
    const int64_t height = topDown ? -int64_t(InfoHeader.Height) : int64_t(InfoHeader.Height);
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return fail(MsgNotBitmap);
    if (topDown && rle) return fail(MsgNotBitmap); // run-length data is always bottom-up
    const uint32_t stride = RowStride(uint32_t(width));
    const int64_t pixelBytes = int64_t(stride) * height;

    // A standard game file has its 256-entry table at 54 and pixels at 1078.
    // Other writers put the table right after a header of another size, may
    // store fewer entries and may leave a gap before the pixels. Their offset
    // is followed only where it cannot be a lie: at or after the end of the
    // table the header describes, with every row inside the file.
    int64_t tableStart = StandardTableOffset, tableEntries = 256, pixelStart = StandardPixelOffset;
    int entryBytes = 4;
    const int64_t headerSize = InfoHeader.Size, pixelOffset = FileHeader.OffBits;
    // Run-length rows have no length of their own; they must start inside the file.
    auto rowsFit = [&](int64_t offset) { return rle ? offset < size : offset + pixelBytes <= size; };
    if (core) {
        // OS/2 1.x: three-byte entries and no count of them; a table of
        // fewer than 256 ends where the pixels start.
        entryBytes = 3;
        tableStart = FileHeaderBytes + headerSize;
        pixelStart = tableStart + 3 * 256;
        if (pixelOffset >= tableStart + 3 && rowsFit(pixelOffset)) {
            tableEntries = std::min<int64_t>(256, (pixelOffset - tableStart) / 3);
            pixelStart = pixelOffset;
        }
    } else if (TableFollowsHeader(headerSize)) {
        const int64_t described =
            InfoHeader.ClrUsed == 0 || InfoHeader.ClrUsed > 256 ? 256 : int64_t(InfoHeader.ClrUsed);
        const int64_t tableEnd = FileHeaderBytes + headerSize + 4 * described;
        if (pixelOffset >= tableEnd && rowsFit(pixelOffset)) {
            tableStart = FileHeaderBytes + headerSize;
            tableEntries = described;
            pixelStart = pixelOffset;
        }
    }
    fileParts.TableOffset = tableStart;
    fileParts.TableEntryBytes = entryBytes;
    fileParts.TableEntries = int(tableEntries);
    if (tableStart + entryBytes * tableEntries > size) return fail(MsgTableRead);
    QList<QRgb> table;
    table.reserve(tableEntries);
    for (int64_t i = 0; i < tableEntries; ++i) {
        const uchar* e = d + tableStart + entryBytes * i; // blue, green, red (, 0)
        table.append(qRgb(e[2], e[1], e[0]));
    }

    std::vector<uint8_t> decoded;
    const uchar* filePixels = nullptr;
    auto cutShort = [&](int64_t needed, int64_t held) {
        fileParts.PixelsCutShort = true;
        fileParts.PixelBytesNeeded = needed;
        fileParts.PixelBytesHeld = std::max<int64_t>(held, 0);
        return fail(MsgHeaderRead);
    };
    if (!rle) {
        if (pixelStart + pixelBytes > size) return cutShort(pixelBytes, size - pixelStart);
        filePixels = d + pixelStart;
    } else {
        // Run-length data can describe a huge picture in a few bytes; the
        // store takes no picture that a plain file within the limit could not hold.
        if (pixelBytes + StandardPixelOffset >= LoadSizeLimit) return fail(MsgTooLarge);
        decoded.assign(size_t(pixelBytes), 0);
        if (!DecodeRle8(d + pixelStart, size - pixelStart, int(width), int(height), stride, decoded.data()))
            return cutShort(0, 0);
        filePixels = decoded.data();
    }

    // Build everything aside; the store changes only when the whole file is good.
    QImage image(int(width), int(height), QImage::Format_Indexed8);
    if (image.isNull()) return fail(MsgNoMemory);
    image.setColorTable(GameColorTable());
    // Only the picture is built; the index buffer follows from it when asked for.
    const IndexLookup lookup = reading == PixelReading::ByIndex ? IndexLookup::Canonical()
                                                                : ColorMatcher::Instance().TableLookup(table);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = topDown ? y : height - 1 - y;
        lookup.Apply(filePixels + fileRow * stride, bits + y * bpl, width);
    }

    Image = std::move(image);
    indexStale = true;
    MarkCanonical();
    Stride = stride;
    PixelBufferSize = uint32_t(pixelBytes);
}

void ImageStore::WriteHeaders(uchar* p) const {
    Put16(p, FileHeader.Type);
    Put32(p, FileHeader.Size);
    Put16(p, FileHeader.Reserved1);
    Put16(p, FileHeader.Reserved2);
    Put32(p, FileHeader.OffBits);
    Put32(p, InfoHeader.Size);
    Put32(p, uint32_t(InfoHeader.Width));
    Put32(p, uint32_t(InfoHeader.Height));
    Put16(p, InfoHeader.Planes);
    Put16(p, InfoHeader.BitCount);
    Put32(p, InfoHeader.Compression);
    Put32(p, InfoHeader.SizeImage);
    Put32(p, uint32_t(InfoHeader.XPelsPerMeter));
    Put32(p, uint32_t(InfoHeader.YPelsPerMeter));
    Put32(p, InfoHeader.ClrUsed);
    Put32(p, InfoHeader.ClrImportant);
    for (int i = 0; i < 256; ++i) { // the whole game palette, entry 255 included
        *p++ = GameBlue[i];
        *p++ = GameGreen[i];
        *p++ = GameRed[i];
        *p++ = 0;
    }
}

QByteArray ImageStore::EncodeFile() {
    EnsureGameImage();
    BuildFileHeader();
    BuildInfoHeader();
    const int w = std::max(Image.width(), 0), h = std::max(Image.height(), 0);
    const qsizetype pixelBytes = qsizetype(h) * Stride;
    QByteArray bytes(StandardPixelOffset + pixelBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    WriteHeaders(p);
    p += StandardPixelOffset;

    // Rows bottom-up; each pixel's game index, the background as 255; row
    // padding stays 0.
    const uchar* bits = Image.constBits();
    const qsizetype bpl = Image.bytesPerLine();
    for (int y = 0; y < h; ++y)
        FileIndices(bits + y * bpl, p + qsizetype(h - 1 - y) * Stride, w);
    return bytes;
}

namespace {

qsizetype CountDiffering(const uchar* a, const uchar* b, qsizetype n) {
    if (n <= 0 || std::memcmp(a, b, size_t(n)) == 0) return 0; // the usual case, at memory speed
    qsizetype differences = 0;
    for (qsizetype i = 0; i < n; ++i)
        differences += a[i] != b[i];
    return differences;
}

} // namespace

qsizetype ImageStore::CountDifferencesFromSave(const QByteArray& file) {
    EnsureGameImage();
    BuildFileHeader();
    BuildInfoHeader();
    const int w = std::max(Image.width(), 0), h = std::max(Image.height(), 0);
    const qsizetype encoded = StandardPixelOffset + qsizetype(h) * Stride;
    const qsizetype common = std::min(file.size(), encoded);
    qsizetype differences = std::max(file.size(), encoded) - common;
    const auto* f = reinterpret_cast<const uchar*>(file.constData());
    uchar headers[StandardPixelOffset];
    WriteHeaders(headers);
    differences += CountDiffering(headers, f, std::min<qsizetype>(common, StandardPixelOffset));
    // Row by row, as EncodeFile lays them out, padding 0.
    std::vector<uchar> row(Stride, 0);
    const uchar* bits = Image.constBits();
    const qsizetype bpl = Image.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const qsizetype at = StandardPixelOffset + qsizetype(h - 1 - y) * Stride;
        if (at >= common) continue;
        FileIndices(bits + y * bpl, row.data(), w);
        differences += CountDiffering(row.data(), f + at, std::min<qsizetype>(Stride, common - at));
    }
    return differences;
}

void ImageStore::SaveToFile(const QString& fileName) {
    // The whole file is encoded before anything is written.
    ErrorCode = uint16_t(WriteFileSafely(fileName, EncodeFile()));
}

QString FileMessage(int number) {
    static const char* const texts[] = {
        "Could not load %s, not able to open file.",   "Could not write %s, not able to open file",
        "Could not load %s, not able to read header.", "Could not write %s, not able to write header.",
        "Could not load %s, no valid bitmap file.",    "Could not load %s, file size is too large.",
        "Could not load %s, palette not found",        "Could not load %s, not enough memory.",
        "Could not write %s, not enough memory",       "Could not load %s, file not found.",
        "Could not load %s, it is a directory.",       "Could not load %s, no permission to read it.",
    };
    static_assert(std::size(texts) == FileMessageCount);
    if (number < 1 || number > FileMessageCount) return QString();
    return QString::fromLatin1(texts[number - 1]);
}

QString FormatFileMessage(int number, const QString& fileName) {
    return FileMessage(number).replace(QStringLiteral("%s"), fileName);
}

int WriteFileSafely(const QString& fileName, const QByteArray& bytes) {
    switch (WriteWholeFile(fileName, bytes)) {
    case FileWriteResult::Written:
        return 0;
    case FileWriteResult::CannotCreate:
        return MsgCreate;
    case FileWriteResult::WriteFailed:
        return MsgWrite;
    }
    return MsgWrite;
}
