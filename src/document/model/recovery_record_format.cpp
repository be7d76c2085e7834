// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/recovery_record_format.h"

#include "image/bmp_layout.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Turns a RecoveryRecord into the bytes of a record file and back. Encode writes header and
// payload through Writer, packs pictures with AppendBlob, takes already packed steps from the
// cache, and fills in length and checksum last because they depend on the finished payload.
// ReadFile checks the file and its header, then hands the bytes to Decode, which checks header and
// checksum and walks the payload with Reader in the order Encode wrote it. A field changed on one
// side must change on the other too. Reading reports a failure as a text in ReadResult.
constexpr uint32_t FlagUnnamed = 1;
constexpr uint32_t FlagCar = 2;
constexpr uint32_t FlagModified = 4;
constexpr uint32_t FlagFileStamp = 8;
// A file stamp's hash takes this many bytes of the record (SHA-1's 20).
constexpr int StampHashBytes = 20;
// Decode refuses a record with a bit outside this mask (1 + 2 + 4 + 8 = 15), so a new flag has to
// be added here as well.
constexpr uint32_t KnownFlags = FlagUnnamed | FlagCar | FlagModified | FlagFileStamp;

// These two values are the first byte of a blob on disk; renumbering them would make existing
// records unreadable.
constexpr uint8_t Stored = 0;
constexpr uint8_t Zlib = 1;

// Pictures of this size or less are not worth packing.
constexpr qsizetype PackFrom = 64;

// --- Writing ---

class Writer {
public:
    // Keeps a reference, so the array must outlive the writer. Encode and AppendBlob append to the
    // same array in turn, which works because the writer holds no position of its own.
    explicit Writer(QByteArray& out) : out(out) {}
    void U8(uint8_t v) { out.append(char(v)); }
    // Shifts put the low byte first whatever the byte order of the machine: 0x1234 is written as
    // 34 12. The wider writers build on this one.
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Zeros(int n) { out.append(n, '\0'); }
    void Bytes(const QByteArray& b) { out.append(b); }
    // The count is in UTF-8 bytes, not characters: "é" is written as length 2, then C3 A9.
    void Text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        U32(uint32_t(utf8.size()));
        out.append(utf8);
    }

private:
    QByteArray& out;
};

// Appends a blob of `raw` to `out`: packed with zlib when that makes it
// smaller, packed straight into `out`.
void AppendBlob(QByteArray& out, const char* raw, qsizetype size) {
    // Kept as an index, not a pointer, because the resizes below may move the array's memory.
    const qsizetype at = out.size();
    Writer w(out);
    w.Zeros(12); // the blob's header, filled in below
    bool packed = false;
    uLongf packedSize = 0;
    if (size >= PackFrom) {
        packedSize = compressBound(uLong(size));
        // compress2 needs room for its worst case, which is more than `size`; the surplus is cut
        // off once the real length is known.
        out.resize(at + 12 + qsizetype(packedSize));
        // The fastest level: the record is written after every edit, and car
        // pictures of flat colours pack well at any level.
        packed = compress2(reinterpret_cast<Bytef*>(out.data() + at + 12), &packedSize,
                           reinterpret_cast<const Bytef*>(raw), uLong(size), Z_BEST_SPEED) == Z_OK &&
                 qsizetype(packedSize) < size;
    }
    // Packing counts only when it is strictly smaller: 100 bytes that pack to 100 are stored raw.
    const qsizetype stored = packed ? qsizetype(packedSize) : size;
    out.resize(at + 12 + stored);
    // Overwrites whatever an unsuccessful packing attempt left in the same place.
    if (!packed) std::memcpy(out.data() + at + 12, raw, size_t(size));
    uchar* header = reinterpret_cast<uchar*>(out.data() + at);
    // Bytes 1 to 3 of the header keep the zeros written above; ReadBlob refuses a blob where they
    // are anything else.
    header[0] = packed ? Zlib : Stored;
    for (int i = 0; i < 4; ++i) {
        // Low byte first, as Writer does it: a size of 300 becomes 2C 01 00 00.
        header[4 + i] = uchar(uint32_t(size) >> (8 * i));
        header[8 + i] = uchar(uint32_t(stored) >> (8 * i));
    }
}

QByteArray Blob(const char* raw, qsizetype size) {
    QByteArray blob;
    AppendBlob(blob, raw, size);
    return blob;
}

// Whether the saved bytes of `record` are those of its picture as it is:
// only a car in orientation 0 without its reference column gets one added.
bool SavedAsItIs(const RecoveryRecord& record) {
    // Encode asks this before it files the record's own blob under the picture's cache key. A
    // later step with that key must get the bytes PictureBitmap would give, so a bitmap with an
    // added column must not be filed there.
    const QImage& p = record.Picture;
    if (!record.CarImage || record.Orientation != 0) return true;
    if (p.format() != QImage::Format_Indexed8 || p.width() < 1 ||
        p.height() < ReferenceColumnTop + int(ReferenceColumn.size()))
        return true;
    // The column lies in pixel 0 of successive rows, starting at ReferenceColumnTop; one differing
    // pixel means that the saved bytes differ from the picture.
    for (size_t i = 0; i < ReferenceColumn.size(); ++i)
        if (p.constScanLine(ReferenceColumnTop + int(i))[0] != ReferenceColumn[i]) return false;
    return true;
}

// --- Reading ---

class Reader {
public:
    // Reads from bytes it does not own. The first read past the end sets `failed` for good, and
    // number reads then give 0, so a caller may read several fields in a row and check Failed()
    // once before using them.
    explicit Reader(const QByteArray& in)
        : p(reinterpret_cast<const uchar*>(in.constData())), left(in.size()) {}

    bool Failed() const { return failed; }
    qsizetype Left() const { return left; }

    uint8_t U8() {
        if (!Need(1)) return 0;
        --left;
        return *p++;
    }
    uint16_t U16() {
        // The low half is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated. U32 and U64 do the same.
        const uint16_t lo = U8();
        return uint16_t(lo | uint16_t(U8()) << 8);
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | uint32_t(U16()) << 16;
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | uint64_t(U32()) << 32;
    }
    bool Zeros(int n) {
        bool zero = true;
        // U8() stands before `zero` so that each of the `n` bytes is consumed even after a nonzero
        // one.
        for (int i = 0; i < n; ++i)
            zero = U8() == 0 && zero;
        // Past the end U8 returns 0, which looks like a valid zero, so the failure flag has to be
        // checked too.
        return zero && !failed;
    }
    // `n` bytes, or nothing when fewer are left.
    const uchar* Take(qsizetype n) {
        // The pointer returned points into the input and is good only as long as that is; callers
        // copy what they keep.
        if (n < 0 || !Need(n)) return nullptr;
        const uchar* at = p;
        p += n;
        left -= n;
        return at;
    }
    std::optional<QString> Text(int maxBytes) {
        const uint32_t n = U32();
        // The limit is tested on the unsigned count, before it is used as a length.
        if (failed || n > uint32_t(maxBytes)) return std::nullopt;
        const uchar* at = Take(qsizetype(n));
        if (!at) return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char*>(at), qsizetype(n));
    }

private:
    bool Need(qsizetype n) {
        // A failed reader stays failed even for a request that would still fit, so fields are
        // never read from a shifted position.
        if (failed || n > left) {
            failed = true;
            return false;
        }
        return true;
    }
    const uchar* p;
    qsizetype left;
    bool failed = false;
};

using Result = RecoveryRecordFormat::ReadResult;

Result Problem(const QString& text) {
    Result r;
    r.Problem = text;
    return r;
}

Result Damaged(const char* what) {
    return Problem(QStringLiteral("it is damaged (%1)").arg(QLatin1String(what)));
}

// Reads a blob of exactly `expected` decoded bytes (-1: any, up to the
// budget) into `out`. The budget is what the record may still decode to.
const char* ReadBlob(Reader& r, qint64 expected, qint64& budget, QByteArray& out) {
    // Returns null on success and otherwise a fixed text for Damaged(). The checks up to the
    // packing ratio use only the 12-byte header and come before the output is allocated.
    const uint8_t encoding = r.U8();
    if (!r.Zeros(3)) return "cut short or bad blob";
    const uint32_t decoded = r.U32();
    const uint32_t stored = r.U32();
    if (r.Failed()) return "cut short";
    if (encoding != Stored && encoding != Zlib) return "unknown packing";
    if (expected >= 0 && qint64(decoded) != expected) return "picture size does not match its data";
    if (qint64(decoded) > budget) return "pictures too large";
    if (qint64(stored) > r.Left()) return "cut short";
    if (encoding == Stored && stored != decoded) return "bad blob length";
    // Stops a tiny blob from asking for a huge buffer: 10 stored bytes may claim at most 10 * 1032
    // + 1024 = 11344. The 1024 leaves some slack for very short data.
    if (encoding == Zlib && qint64(decoded) > qint64(stored) * RecoveryRecordFormat::MaxPackRatio + 1024)
        return "packed data claims too much";
    const uchar* data = r.Take(qsizetype(stored));
    if (!data) return "cut short";
    // Charged across calls: the caller passes the same budget for each blob of a record, so many
    // moderate pictures cannot add up past the limit.
    budget -= decoded;
    if (encoding == Stored) {
        // A deep copy, since `data` points into the record's bytes.
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(stored));
        return nullptr;
    }
    out = QByteArray(qsizetype(decoded), Qt::Uninitialized);
    // Goes in as the room available and comes back as the bytes produced. A stream that ends early
    // can still give Z_OK, so the length is compared as well.
    uLongf outSize = decoded;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize, data, uLong(stored)) != Z_OK ||
        outSize != decoded) {
        out.clear();
        return "bad packed data";
    }
    return nullptr;
}

bool ValidOrientation(int o) {
    return o >= 0 && o < 8;
}

uint32_t ReadLe32(const uchar* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Closes the descriptor on each way out of ReadFile, the early returns included.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// read() may deliver less than asked, so it is repeated until `size` bytes are there. A signal's
// interruption is retried; the end of the file counts as failure. A size of 0 succeeds at once.
bool ReadFully(int fd, char* into, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= n;
    }
    return true;
}

// What the header says, checked against the record's size on disk.
QString HeaderProblem(const uchar* header, qint64 size) {
    // sizeof counts the string's terminating zero, which is not in the file: 9 - 1 = 8 bytes.
    const qsizetype magic = qsizetype(sizeof RecoveryRecordFormat::Magic - 1);
    // A file shorter than the magic is compared over the bytes it has, so a record cut to 3 bytes
    // is reported as cut short, not as foreign. `header` must have room for all 24 bytes.
    if (std::memcmp(header, RecoveryRecordFormat::Magic, size_t(std::min<qint64>(size, magic))) != 0)
        return QStringLiteral("it is no recovery record of RadUzuzi");
    if (size < RecoveryRecordFormat::HeaderBytes) return QStringLiteral("it is cut short");
    const uint32_t version = ReadLe32(header + 8);
    if (version == 0 || version > uint32_t(RecoveryRecordFormat::Version))
        return QStringLiteral("it has format %1, which this version of RadUzuzi does not read").arg(version);
    // Held in 64 bits so that adding the header's 24 bytes cannot overflow for a length near 4
    // GiB.
    const qint64 payload = ReadLe32(header + 12);
    if (RecoveryRecordFormat::HeaderBytes + payload > size) return QStringLiteral("it is cut short");
    if (RecoveryRecordFormat::HeaderBytes + payload < size)
        return QStringLiteral("it is damaged (bytes after its end)");
    if (ReadLe32(header + 20) != 0) return QStringLiteral("it is damaged (bad header)");
    return {};
}

QString TooLarge(qint64 size) {
    return QStringLiteral("it is too large (%1 bytes; a record has at most %2)")
        .arg(size)
        .arg(RecoveryRecordFormat::MaxRecordBytes);
}

} // namespace

QByteArray RecoveryRecordFormat::Encode(const RecoveryRecord& record, StepCache* cache) {
    // The header first, its length and checksum filled in at the end.
    QByteArray bytes;
    // Only a first guess to spare some reallocations; the steps may make the array grow beyond it.
    bytes.reserve(HeaderBytes + record.Bitmap.size() + 4096);
    bytes.append(Magic, qsizetype(sizeof Magic - 1));
    Writer w(bytes);
    w.U32(Version);
    // Room for length, checksum and the reserved word. The first two are filled in at the end, the
    // third stays 0, as HeaderProblem demands.
    w.Zeros(12);
    w.U64(uint64_t(record.LastEditMs));
    uint32_t flags = 0;
    if (record.Unnamed) flags |= FlagUnnamed;
    if (record.CarImage) flags |= FlagCar;
    if (record.Modified) flags |= FlagModified;
    if (record.HasFileStamp) flags |= FlagFileStamp;
    w.U32(flags);
    w.U16(uint16_t(record.Orientation));
    w.U16(0);
    w.U8(record.File.Exists ? 1 : 0);
    w.Zeros(7);
    w.U64(uint64_t(record.File.Size));
    // The hash of the file's bytes (SHA-1), in 24 bytes.
    QByteArray hash = record.File.Hash.left(StampHashBytes);
    // The field has a fixed width, so a shorter hash is padded with zeros. The flag written next
    // is 1 only for a hash of exactly 20 bytes; without it Decode leaves the hash empty.
    hash.append(QByteArray(StampHashBytes - hash.size(), '\0'));
    w.U8(uint8_t(record.File.Hash.size() == StampHashBytes ? 1 : 0));
    w.Zeros(3);
    w.Bytes(hash);
    const QRect& g = record.Window.Geometry;
    // Negative places, as on a screen to the left, survive the unsigned cast: -5 is written as
    // FFFFFFFB and the cast to int in Decode gives -5 again.
    w.U32(uint32_t(g.x()));
    w.U32(uint32_t(g.y()));
    w.U32(uint32_t(g.width()));
    w.U32(uint32_t(g.height()));
    w.U8(uint8_t(record.Window.WindowState));
    w.Zeros(3);
    w.U32(uint32_t(record.Window.Zoom));
    w.Text(record.FileName);
    // Collects the blobs of this record and replaces the cache's entries at the end, so the cache
    // does not grow beyond the pictures of one record.
    std::unordered_map<qint64, QByteArray> used;
    const qsizetype pictureAt = bytes.size();
    AppendBlob(bytes, record.Bitmap.constData(), record.Bitmap.size());
    // After the next edit this picture is the newest undo step: packed once.
    if (cache && !record.Picture.isNull() && SavedAsItIs(record))
        used.emplace(record.Picture.cacheKey(), bytes.mid(pictureAt));
    w.U32(uint32_t(record.UndoSteps.size()));
    w.U32(uint32_t(record.RedoSteps.size()));

    // Width and height come before the blob so that Decode can work out how long the bitmap must
    // be before it unpacks it.
    const auto step = [&](const RecoveryStep& s) {
        w.U32(uint32_t(s.Picture.width()));
        w.U32(uint32_t(s.Picture.height()));
        w.U16(uint16_t(s.Orientation));
        w.U8(s.CarImage ? 1 : 0);
        w.U8(0);
        w.Text(s.Name);
        const qint64 key = s.Picture.cacheKey();
        QByteArray blob;
        if (cache) {
            // This record's blobs are searched first, as the same picture may be the shown one or
            // appear in several steps; then those of the previous record.
            if (const auto found = used.find(key); found != used.end())
                blob = found->second;
            else if (const auto kept = cache->entries.find(key); kept != cache->entries.end())
                blob = kept->second;
        }
        // Reached without a cache or for a picture it does not have. A blob made here has at least
        // its 12-byte header, so a null array can only mean that none was found.
        if (blob.isNull()) {
            const QByteArray bitmap = PictureBitmap(s.Picture);
            blob = Blob(bitmap.constData(), bitmap.size());
        }
        w.Bytes(blob);
        if (cache) used.emplace(key, std::move(blob));
    };
    for (const RecoveryStep& s : record.UndoSteps)
        step(s);
    for (const RecoveryStep& s : record.RedoSteps)
        step(s);
    if (cache) cache->entries = std::move(used);

    const qsizetype payload = bytes.size() - HeaderBytes;
    // Covers the payload only. Damage to the header is found by the magic, version, length and
    // reserved word instead.
    const uint32_t crc = uint32_t(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData() + HeaderBytes), size_t(payload)));
    uchar* header = reinterpret_cast<uchar*>(bytes.data());
    for (int i = 0; i < 4; ++i) {
        header[12 + i] = uchar(uint32_t(payload) >> (8 * i));
        header[16 + i] = uchar(crc >> (8 * i));
    }
    return bytes;
}

RecoveryRecordFormat::ReadResult RecoveryRecordFormat::Decode(const QByteArray& bytes) {
    if (bytes.size() > MaxRecordBytes) return Problem(TooLarge(bytes.size()));
    uchar header[HeaderBytes] = {};
    // Copied into a zeroed array of full size, so that HeaderProblem can look at input shorter
    // than 24 bytes without reading past its end.
    std::memcpy(header, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), HeaderBytes)));
    if (bytes.isEmpty()) return Problem(QStringLiteral("it is empty"));
    if (const QString problem = HeaderProblem(header, bytes.size()); !problem.isEmpty())
        return Problem(problem);
    // Does not copy: `payload` and the reader over it refer to `bytes`, which outlives both.
    const QByteArray payload =
        QByteArray::fromRawData(bytes.constData() + HeaderBytes, bytes.size() - HeaderBytes);
    const uint32_t crc =
        uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(payload.constData()), size_t(payload.size())));
    // Compared before a field is parsed, so that ordinary disk damage gets one clear reason. The
    // checks below still stand, since a matching checksum says nothing about the values.
    if (crc != ReadLe32(header + 16)) return Damaged("checksum mismatch");

    Reader r(payload);
    RecoveryRecord rec;
    rec.LastEditMs = qint64(r.U64());
    const uint32_t flags = r.U32();
    if (flags & ~KnownFlags) return Damaged("unknown flags");
    rec.Unnamed = flags & FlagUnnamed;
    rec.CarImage = flags & FlagCar;
    rec.Modified = flags & FlagModified;
    rec.HasFileStamp = flags & FlagFileStamp;
    rec.Orientation = int16_t(r.U16());
    if (!r.Zeros(2) || !ValidOrientation(rec.Orientation)) return Damaged("bad orientation");
    const uint8_t exists = r.U8();
    if (exists > 1 || !r.Zeros(7)) return Damaged("bad file stamp");
    rec.File.Exists = exists == 1;
    rec.File.Size = qint64(r.U64());
    const uint8_t hashed = r.U8();
    if (hashed > 1 || !r.Zeros(3)) return Damaged("bad file stamp");
    const uchar* hash = r.Take(StampHashBytes);
    if (!hash) return Damaged("bad file stamp");
    if (hashed) rec.File.Hash = QByteArray(reinterpret_cast<const char*>(hash), StampHashBytes);
    // The four declarators are evaluated from left to right, which keeps the order of the file.
    // Function arguments would not guarantee that.
    const int left = int(r.U32()), top = int(r.U32()), width = int(r.U32()), height = int(r.U32());
    const uint8_t state = r.U8();
    if (!r.Zeros(3) || state > 2) return Damaged("bad window state");
    // A place beyond any screen is no reason to lose the pictures: the
    // window then takes a place of its own.
    constexpr int Far = 1 << 24;
    // Accepts -16777216 to 16777216 for left and top, and 0 to 16777216 for the sizes. If one is
    // outside, the Geometry keeps its default and decoding goes on.
    const auto near = [](int v, int low) { return v >= low && v <= Far; };
    if (near(left, -Far) && near(top, -Far) && near(width, 0) && near(height, 0))
        rec.Window.Geometry = QRect(left, top, width, height);
    rec.Window.WindowState = RecoveryWindow::State(state);
    rec.Window.Zoom = int(r.U32());
    // Fields past the end have been read as 0, so this comes before the first field of variable
    // length.
    if (r.Failed()) return Problem(QStringLiteral("it is cut short"));
    const std::optional<QString> fileName = r.Text(MaxFileNameBytes);
    if (!fileName) return Damaged("bad file name");
    rec.FileName = *fileName;

    // Shared by the shown picture and the steps: each ReadBlob call takes its decoded size off.
    qint64 budget = MaxDecodedBytes;
    // -1 because the record does not give this picture's size separately; DecodeSavedBitmap checks
    // the length against the bitmap's own header.
    if (const char* bad = ReadBlob(r, -1, budget, rec.Bitmap)) return Damaged(bad);
    rec.Picture = DecodeSavedBitmap(rec.Bitmap);
    if (rec.Picture.isNull()) return Damaged("its picture is no bitmap of the program");

    const uint32_t undoCount = r.U32(), redoCount = r.U32();
    if (r.Failed()) return Problem(QStringLiteral("it is cut short"));
    // Each count is tested by itself before the sum, which could wrap in 32 bits: 4294967295 + 2
    // gives 1.
    if (undoCount > uint32_t(MaxSteps) || redoCount > uint32_t(MaxSteps) ||
        undoCount + redoCount > uint32_t(MaxSteps))
        return Damaged("too many undo steps");
    for (uint32_t i = 0; i < undoCount + redoCount; ++i) {
        RecoveryStep s;
        const uint32_t w = r.U32(), h = r.U32();
        s.Orientation = int16_t(r.U16());
        const uint8_t car = r.U8();
        if (r.Failed()) return Problem(QStringLiteral("it is cut short"));
        if (!r.Zeros(1) || car > 1 || !ValidOrientation(s.Orientation)) return Damaged("bad undo step");
        if (w < 1 || h < 1 || w > uint32_t(MaxSide) || h > uint32_t(MaxSide))
            return Damaged("bad picture size");
        s.CarImage = car == 1;
        const std::optional<QString> name = r.Text(MaxNameBytes);
        if (!name) return Damaged("bad step name");
        s.Name = *name;
        QByteArray bitmap;
        // Headers plus padded rows, in 64 bits. With rows padded to four bytes, a 10 x 3 picture
        // takes 1078 + 12 * 3 = 1114 bytes.
        const qint64 fileSize = bmp::StandardPixelOffset + qint64(ImageStore::RowStride(w)) * h;
        if (const char* bad = ReadBlob(r, fileSize, budget, bitmap)) return Damaged(bad);
        s.Picture = DecodeSavedBitmap(bitmap);
        // Also catches a bitmap that could not be decoded: a null picture has the size 0 x 0, and
        // `w` and `h` are at least 1 here.
        if (s.Picture.size() != QSize(int(w), int(h)))
            return Damaged("a step's picture is no bitmap of the program");
        (i < undoCount ? rec.UndoSteps : rec.RedoSteps).push_back(std::move(s));
    }
    // A well-formed payload is used up exactly.
    if (r.Left() != 0) return Damaged("bytes after its last step");
    Result result;
    result.Record = std::move(rec);
    return result;
}

RecoveryRecordFormat::ReadResult RecoveryRecordFormat::ReadFile(const QString& path) {
    // Not followed through a link, and a FIFO or device is not waited on.
    const FileCloser file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return Problem(
            QStringLiteral("it cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Problem(QStringLiteral("it is no regular file"));
    const qint64 size = qint64(st.st_size);
    if (size > MaxRecordBytes) return Problem(TooLarge(size));
    if (size == 0) return Problem(QStringLiteral("it is empty"));
    // The header first: a foreign or cut file is refused before its body is read.
    uchar header[HeaderBytes] = {};
    const qint64 headerSize = std::min<qint64>(size, HeaderBytes);
    if (!ReadFully(file.fd, reinterpret_cast<char*>(header), headerSize))
        return Problem(
            QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (const QString problem = HeaderProblem(header, size); !problem.isEmpty()) return Problem(problem);
    // HeaderProblem has made sure that `size` is at least 24, so the copy of the header fits, and
    // that it matches the payload length.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::memcpy(bytes.data(), header, HeaderBytes);
    if (!ReadFully(file.fd, bytes.data() + HeaderBytes, size - HeaderBytes))
        return Problem(QStringLiteral("it is cut short"));
    // Decode goes over the header again, as it also takes bytes that did not come through here,
    // and adds the checksum.
    return Decode(bytes);
}

QByteArray RecoveryRecordFormat::PictureBitmap(const QImage& picture) {
    ImageStore store;
    store.ReplaceImage(picture);
    return store.EncodeFile();
}

QImage RecoveryRecordFormat::DecodeSavedBitmap(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    // Must come first: the offsets read below all lie within these headers.
    if (size < bmp::StandardPixelOffset) return {};
    const auto u16 = [p](int at) { return uint16_t(p[at] | p[at + 1] << 8); };
    // Offsets of the BMP headers: 10 is where the pixels start, 14 the info header's size, 28 the
    // bits per pixel, 30 the compression (0 for none).
    if (u16(0) != bmp::BitmapType || ReadLe32(p + 10) != uint32_t(bmp::StandardPixelOffset) ||
        ReadLe32(p + 14) != uint32_t(bmp::InfoHeaderBytes) || u16(28) != 8 || ReadLe32(p + 30) != 0)
        return {};
    // Read as signed because a BMP stored top-down has a negative height; the next line refuses
    // it.
    const int32_t width = int32_t(ReadLe32(p + 18)), height = int32_t(ReadLe32(p + 22));
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) return {};
    const qsizetype stride = qsizetype(ImageStore::RowStride(uint32_t(width)));
    // The length must match exactly, which keeps the row pointers below inside `bytes`.
    if (size != bmp::StandardPixelOffset + stride * height) return {};
    QImage picture(width, height, QImage::Format_Indexed8);
    if (picture.isNull()) return {};
    picture.setColorTable(GameColorTable());
    // Rows bottom-up; the background is written as 255 and read as 0, as
    // opening the file would.
    for (int y = 0; y < height; ++y) {
        // Row 0 of the picture is the last one in the file: with a height of 3 it is read from
        // file row 2.
        const uchar* row = p + bmp::StandardPixelOffset + qsizetype(height - 1 - y) * stride;
        uchar* out = picture.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = CanonicalIndex(row[x]);
    }
    return picture;
}
