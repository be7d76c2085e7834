// SPDX-License-Identifier: GPL-3.0-or-later

// The picture reader against hostile and damaged files made here: PNG and
// GIF data that would decode to gigabytes, JPEG files of endless scans, SVG
// drawings that name other files, files cut short in every format, pictures
// that declare too many pixels; and what it gives for good files: true
// colour with the file's alpha.

#include "edit/picture_reader.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using BmpFixture::Encoded;

// PNG ------------------------------------------------------------------------------

void PutBe32(QByteArray& b, quint32 v) {
    // The highest byte goes first: 0x12345678 is appended as 12 34 56 78. PNG lengths, sizes and
    // checksums are stored this way, and so is the checksum that ends a zlib stream.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers the type and the data but not the length.
// An empty chunk is therefore 12 bytes long. With a correct CRC, a reader that refuses a file made
// here does so for what the chunk says, not for a damaged checksum.
QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    PutBe32(chunk, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    PutBe32(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return chunk;
}

// The 13 bytes of the header chunk; the two zeros are the compression and filter methods, for
// which PNG defines no other value. Nothing is checked against the image data, so a test can
// announce a size that the data does not hold.
QByteArray Ihdr(int width, int height, int depth, int colourType, int interlace = 0) {
    QByteArray data;
    PutBe32(data, quint32(width));
    PutBe32(data, quint32(height));
    data.append(char(depth)).append(char(colourType)).append('\0').append('\0').append(char(interlace));
    return data;
}

// compress2() reads size as the room in the buffer and sets it to the length written, which is why
// the array is truncated only afterwards. An empty array means failure.
QByteArray Zlib(const QByteArray& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 9) != Z_OK)
        return QByteArray();
    out.truncate(qsizetype(size));
    return out;
}

// A PNG of `ihdr` whose image data is `stream`, with `extra` chunks before it.
QByteArray Png(const QByteArray& ihdr, const QByteArray& stream, const QByteArray& extra = QByteArray(),
               bool end = true) {
    // The signature needs its explicit length, and the chunk order is the one PNG asks for. With
    // end = false the image data is still whole and only the closing chunk is absent.
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", stream);
    if (end) png += Chunk("IEND", QByteArray());
    return png;
}

// Rows of an 8-bit grey picture, each with its filter byte (none).
QByteArray GreyRows(int width, int height, uchar value) {
    // Each row takes width + 1 bytes, so 20 x 10 pixels make 210. Readers can be judged by this
    // number: fewer bytes mean absent rows.
    QByteArray rows;
    for (int y = 0; y < height; ++y)
        rows += '\0' + QByteArray(width, char(value));
    return rows;
}

// A zlib stream of `megabytes` MB of zeros, one compressed megabyte repeated
// (each copy stands alone after a full flush): about a kilobyte a megabyte.
QByteArray Zeros(int megabytes) {
    z_stream z{};
    // The negative window size gives raw deflate data without header or checksum. Only such data
    // can be repeated; a complete zlib stream would end after its first copy.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray zeros(1 << 20, '\0'), block(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = uInt(block.size());
    // The full flush ends the output on a byte boundary and forgets the window, so no copy refers
    // to data before it. The final bit is not set either, and the next copy can follow directly.
    deflate(&z, Z_FULL_FLUSH);
    block.truncate(block.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    // Header, blocks and checksum are put together by hand, since compressing 10 GB for real would
    // take far too long. The checksum counts the zeros in 64 bits, as 10240 MB do not fit an int.
    // For one megabyte its high half is 1 048 576 % 65521 = 240.
    QByteArray stream("\x78\x01", 2);
    for (int i = 0; i < megabytes; ++i)
        stream += block;
    stream += QByteArray("\x01\x00\x00\xFF\xFF", 5); // the last block, empty
    // Adler-32 of n zero bytes: 1 in the low half, n in the high one.
    PutBe32(stream, quint32(((qint64(megabytes) << 20) % 65521) << 16 | 1));
    return stream;
}

QByteArray Gzip(const QByteArray& raw) {
    z_stream z{};
    // Adding 16 to the window size makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(raw.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // One call is enough because the buffer was made at least as large as deflateBound() says.
    // What remains unused is cut off by avail_out.
    deflate(&z, Z_FINISH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// An interlaced 8-bit grey picture of one value: the seven passes' rows.
QByteArray InterlacedGreyRows(int width, int height, uchar value) {
    // For each pass the first column and row, then the steps between columns and rows, as PNG's
    // interlacing lays them down.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray rows;
    for (const auto& p : passes) {
        // The pixels of a pass, rounded up: for 13 x 11 the first pass has (13 + 7) / 8 = 2
        // columns and 2 rows, the last one 13 columns and 5 rows.
        const int w = (width - p[0] + p[2] - 1) / p[2], h = (height - p[1] + p[3] - 1) / p[3];
        // A pass without columns or rows adds nothing, not even filter bytes. With them the stream
        // would be longer than a decoder expects.
        if (w > 0 && h > 0) rows += GreyRows(w, h, value);
    }
    return rows;
}

// GIF ------------------------------------------------------------------------------

// LZW codes written as a GIF decoder reads them: least significant bit
// first, the code width growing as the decoder's table does.
class LzwWriter {
public:
    // The stream opens with a clear code, so Clear() runs in the constructor. It can already use
    // the bit buffer, since all members are initialised before the body.
    explicit LzwWriter(int minimumCodeSize) : minimum(minimumCodeSize), width(minimumCodeSize + 1) { Clear(); }
    void Clear() {
        // Written before the width is reset, because the decoder still reads this code at the old
        // width. With a minimum of 2 the clear code is 4, the end code 5 and the first free entry
        // 6.
        Put(1 << minimum);
        width = minimum + 1;
        next = (1 << minimum) + 2;
        first = true;
    }
    void Code(int code) {
        Put(code);
        // The first code after a clear adds no entry, since the decoder has nothing to join it to;
        // each later one adds one. With a minimum of 2, next goes from 6 to 8 by the third code
        // and the width from 3 to 4 bits. At 4096 the table is full, and the width stays at 12
        // bits.
        if (!first && next < 4096 && ++next == (1 << width) && width < 12) ++width;
        first = false;
    }
    QByteArray Finish() {
        // The end code goes out at the current width, then the remaining bits as one last byte
        // padded with zeros. After that the writer is used up.
        Put((1 << minimum) + 1);
        if (count > 0) out.append(char(bits & 0xFF));
        return out;
    }
    int Next() const { return next; }

private:
    // At most 7 bits wait from the call before, and a code adds up to 12, so the 32-bit buffer
    // cannot overflow.
    void Put(int code) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    int minimum, width, next = 0, count = 0;
    bool first = true;
    uint32_t bits = 0;
    QByteArray out;
};

// Every pixel as a code of its own.
QByteArray LzwLiterals(int pixels, int minimumCodeSize = 2) {
    // Colours change after every third pixel: 0 0 0 1 1 1 and so on, over all the colours. The
    // entries that the decoder builds are never used, so the number of codes is the number of
    // pixels. The minimum code size has to agree with the 2 that Gif() writes.
    LzwWriter lzw(minimumCodeSize);
    for (int i = 0; i < pixels; ++i)
        lzw.Code(i / 3 % (1 << minimumCodeSize));
    return lzw.Finish();
}

// Codes that grow the table over a run of one colour until it is full, then
// its longest entry (about 4 000 pixels) `repeats` times.
QByteArray LzwBomb(int repeats) {
    LzwWriter lzw(2);
    lzw.Code(0);
    while (lzw.Next() < 4096)
        lzw.Code(lzw.Next());
    // Each repeat costs 12 bits. 250 000 of them are 375 000 bytes but stand for more than a
    // thousand million pixels.
    for (int i = 0; i < repeats; ++i)
        lzw.Code(4095);
    return lzw.Finish();
}

// A GIF of one `width` x `height` picture with four colours.
QByteArray Gif(int width, int height, const QByteArray& lzw, bool trailer = true) {
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    put16(width);
    put16(height);
    // The flags announce a global table of four colours, which has to match the twelve bytes that
    // follow.
    gif.append(char(0x81)).append('\0').append('\0');
    gif += QByteArray::fromHex("ff0000"
                               "00ff00"
                               "0000ff"
                               "ffffff");
    gif += ',';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif.append('\0').append(char(2));
    // GIF stores the codes in blocks of at most 255 bytes, each after its length; the zero length
    // after the loop ends the picture. The trailer is a separate byte, so it can be left out
    // without harming the pixels.
    for (qsizetype i = 0; i < lzw.size(); i += 255) {
        const QByteArray block = lzw.mid(i, 255);
        gif.append(char(block.size())) += block;
    }
    gif.append('\0');
    if (trailer) gif += ';';
    return gif;
}

// JPEG, BMP, PBM/PGM/PPM ----------------------------------------------------------

QImage Colourful(int width, int height) {
    // Varied colours, so that the compressed files hold real data and a cut takes part of the
    // picture away. The pixels follow from their coordinates alone, which makes each run the same.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, (x * y) % 256));
    return picture;
}

QByteArray Jpeg() {
    return Encoded(Colourful(64, 48), "jpg");
}

// `scans` more (empty) scans before the end marker.
QByteArray WithScans(QByteArray jpeg, int scans) {
    QByteArray more;
    // Each scan is 14 bytes, a header of 10 and 4 of data, so 149 of them add only 2086 bytes
    // while a decoder has to go over the picture again for each. They are inserted before the last
    // two bytes, which must be the end marker.
    for (int i = 0; i < scans; ++i)
        more += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + QByteArray(4, '\0');
    return jpeg.insert(jpeg.size() - 2, more);
}

QByteArray WithoutLast(const QByteArray& bytes, qsizetype count) {
    return bytes.left(bytes.size() - count);
}

QByteArray Part(const QByteArray& bytes, double share) {
    return bytes.left(qsizetype(double(bytes.size()) * share));
}

QByteArray RunLengthBmp() {
    CarFiles::Layout layout;
    layout.RunLength = true;
    return layout.Bytes(BmpFixture::Picture(16, 8, 5));
}

// The link is relative, so it would lead to the FIFO that files() puts beside the drawing. A
// reader that followed it would be caught there.
const char* const Svg =
    "<?xml version=\"1.0\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"40\" height=\"30\"><image xlink:href=\"f.png\" width=\"40\" height=\"30\"/></svg>\n";

// The %1 stays in the text, and files() puts the path in. The size is used only for Excessive and
// TooLarge; other refusals can leave it out, as the invalid default never reaches their message.
QString Refusal(PictureReadStatus status, QSize size = QSize()) {
    const QString w = QString::number(size.width()), h = QString::number(size.height());
    switch (status) {
    case PictureReadStatus::Incomplete:
        return "Could not load %1, the file is incomplete: it ends before its picture does.";
    case PictureReadStatus::Excessive:
        return "Could not load %1, it holds far more data than a picture of " + w + " x " + h +
               " pixels needs.";
    case PictureReadStatus::TooLarge:
        return "Could not load %1, the picture is " + w + " x " + h +
               " pixels: at most 16,777,216 pixels can be read.";
    default:
        return "Could not load %1, no valid bitmap file.";
    }
}

const QString SvgRefusal =
    "Could not load %1, it is an SVG drawing: only pictures of pixels (PNG, JPEG, GIF, BMP) can be read.";

} // namespace

Q_DECLARE_METATYPE(PictureReadStatus)

class TestPictureReader : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each file under `name` in a folder of its own, with a FIFO "f.png"
    // beside it that no reading may open: the status, the message ("%1" the
    // path) and for a picture read its size.
    void files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PictureReadStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QSize>("size");

        using S = PictureReadStatus;
        // The size column of a refused file, which files() does not look at.
        const QSize none;
        const QByteArray grey = Png(Ihdr(20, 10, 8, 0), Zlib(GreyRows(20, 10, 77)));
        QTest::newRow("PNG") << "a.png" << grey << S::Ok << "" << QSize(20, 10);
        QTest::newRow("PNG named .gif") << "a.gif" << grey << S::Ok << "" << QSize(20, 10);
        // The 100 x 100 pixels need 101 x 100 = 10 100 bytes, and the stream would give more than
        // ten thousand million. The reader has to stop by the size the header promises, not by the
        // length of the file.
        QTest::newRow("PNG, 10 GB of zeros in 10 MB")
            << "bomb.png" << Png(Ihdr(100, 100, 8, 0), Zeros(10240)) << S::Excessive
            << Refusal(S::Excessive, {100, 100}) << none;
        // The same kind of stream, but in a compressed text chunk before the image data. The
        // picture itself is whole, so the file has to be read and the text must not count against
        // it.
        QTest::newRow("PNG, a text chunk of 64 MB in 64 KB")
            << "text.png"
            << Png(Ihdr(20, 10, 8, 0), Zlib(GreyRows(20, 10, 77)),
                   Chunk("zTXt", QByteArray("Comment\0\0", 9) + Zeros(64)))
            << S::Ok << "" << QSize(20, 10);
        // All pixels are there, yet the file counts as incomplete. GIF is judged more mildly:
        // without its trailer it is still read.
        QTest::newRow("PNG without its end chunk")
            << "cut.png" << Png(Ihdr(20, 10, 8, 0), Zlib(GreyRows(20, 10, 77)), {}, false) << S::Incomplete
            << Refusal(S::Incomplete) << none;
        QTest::newRow("PNG cut in its image data")
            << "cut.png" << Part(grey, 0.7) << S::Incomplete << Refusal(S::Incomplete) << none;
        // Chunks, checksums and the zlib stream are all in order; only the 105 bytes of rows fall
        // short of the 210 needed. It takes a count of the decoded bytes to notice.
        QTest::newRow("PNG with half its rows")
            << "half.png" << Png(Ihdr(20, 10, 8, 0), Zlib(GreyRows(20, 5, 77))) << S::Incomplete
            << Refusal(S::Incomplete) << none;
        // The two header bytes are valid, but the block after them has a type that deflate does
        // not know. Damaged data gives Unreadable, data that merely stops gives Incomplete.
        QTest::newRow("PNG, broken image data")
            << "broken.png" << Png(Ihdr(20, 10, 8, 0), QByteArray("\x78\x01\xFF\xFF\xFF\xFF", 6))
            << S::Unreadable << Refusal(S::Unreadable) << none;
        QTest::newRow("PNG, signature only") << "sig.png" << QByteArray("\x89PNG\r\n\x1a\n", 8)
                                             << S::Unreadable << Refusal(S::Unreadable) << none;
        QTest::newRow("PNG interlaced")
            << "i.png" << Png(Ihdr(13, 11, 8, 0, 1), Zlib(InterlacedGreyRows(13, 11, 77))) << S::Ok << ""
            << QSize(13, 11);
        // The last pass has rows of full width, so its final row is a filter byte and 13 pixels,
        // the 14 bytes taken off.
        QTest::newRow("PNG interlaced, last row missing")
            << "i.png" << Png(Ihdr(13, 11, 8, 0, 1), Zlib(WithoutLast(InterlacedGreyRows(13, 11, 77), 14)))
            << S::Incomplete << Refusal(S::Incomplete) << none;
        // The image data is a single pixel. TooLarge and not Incomplete therefore shows that the
        // size is judged before the data.
        QTest::newRow("PNG of 5000 x 5000 pixels")
            << "big.png" << Png(Ihdr(5000, 5000, 8, 0), Zlib(GreyRows(1, 1, 0))) << S::TooLarge
            << Refusal(S::TooLarge, {5000, 5000}) << none;

        const QByteArray gif = Gif(16, 16, LzwLiterals(256));
        QTest::newRow("GIF") << "a.gif" << gif << S::Ok << "" << QSize(16, 16);
        QTest::newRow("GIF without its trailer")
            << "a.gif" << Gif(16, 16, LzwLiterals(256), false) << S::Ok << "" << QSize(16, 16);
        QTest::newRow("GIF, a gigapixel of codes for 100 x 100")
            << "bomb.gif" << Gif(100, 100, LzwBomb(250000)) << S::Excessive
            << Refusal(S::Excessive, {100, 100}) << none;
        QTest::newRow("GIF cut short")
            << "cut.gif" << Part(gif, 0.6) << S::Incomplete << Refusal(S::Incomplete) << none;
        // 128 codes fill 8 of the 16 rows, and then a proper end code and trailer follow. Only
        // counting the pixels shows that something is lacking.
        QTest::newRow("GIF whose codes end at half the picture")
            << "half.gif" << Gif(16, 16, LzwLiterals(128)) << S::Incomplete << Refusal(S::Incomplete) << none;
        QTest::newRow("GIF header only")
            << "head.gif" << gif.left(6) << S::Unreadable << Refusal(S::Unreadable) << none;

        const QByteArray jpeg = Jpeg();
        QTest::newRow("JPEG") << "a.jpg" << jpeg << S::Ok << "" << QSize(64, 48);
        QTest::newRow("JPEG with bytes after its end")
            << "a.jpg" << jpeg + "trailing bytes" << S::Ok << "" << QSize(64, 48);
        QTest::newRow("JPEG cut short")
            << "cut.jpg" << Part(jpeg, 0.6) << S::Incomplete << Refusal(S::Incomplete) << none;
        // The two bytes are the end marker alone. The picture data is all there, but without the
        // marker the reader cannot tell that nothing followed.
        QTest::newRow("JPEG without its end marker")
            << "cut.jpg" << WithoutLast(jpeg, 2) << S::Incomplete << Refusal(S::Incomplete) << none;
        // The encoder's own scan and 149 more. The extra ones are well formed, so it is their
        // number that leads to the refusal.
        QTest::newRow("JPEG of 150 scans")
            << "scans.jpg" << WithScans(jpeg, 149) << S::Excessive << Refusal(S::Excessive, {64, 48}) << none;
        QTest::newRow("JPEG cut in its header")
            << "head.jpg" << jpeg.left(40) << S::Unreadable << Refusal(S::Unreadable) << none;

        const QByteArray bmp = Encoded(Colourful(30, 20), "bmp");
        QTest::newRow("BMP") << "a.bmp" << bmp << S::Ok << "" << QSize(30, 20);
        QTest::newRow("BMP cut short")
            << "cut.bmp" << Part(bmp, 0.9) << S::Incomplete << Refusal(S::Incomplete) << none;
        QTest::newRow("BMP header without pixels") << "head.bmp" << BmpFixture::HeaderOnly(20, 20)
                                                   << S::Incomplete << Refusal(S::Incomplete) << none;
        // The same kind of file as the row before it, pixels absent in both; the size decides
        // first, so this one is TooLarge and not Incomplete.
        QTest::newRow("BMP of 10000 x 10000 pixels")
            << "big.bmp" << BmpFixture::HeaderOnly(10000, 10000) << S::TooLarge
            << Refusal(S::TooLarge, {10000, 10000}) << none;
        QTest::newRow("run-length BMP") << "rle.bmp" << RunLengthBmp() << S::Ok << "" << QSize(16, 8);
        // The last two bytes of run-length data are its end-of-bitmap code.
        QTest::newRow("run-length BMP without its end")
            << "rle.bmp" << WithoutLast(RunLengthBmp(), 2) << S::Incomplete << Refusal(S::Incomplete) << none;

        // 4 x 2 pixels of 3 bytes are the 24 bytes after the header. The comment line within the
        // header has to be skipped to find the size.
        const QByteArray ppm = QByteArray("P6\n# made here\n4 2\n255\n") + QByteArray(24, 'x');
        QTest::newRow("PPM") << "a.ppm" << ppm << S::Ok << "" << QSize(4, 2);
        QTest::newRow("PPM cut short")
            << "cut.ppm" << WithoutLast(ppm, 1) << S::Incomplete << Refusal(S::Incomplete) << none;
        // Samples above 255 take two bytes each, so three pixels need 6.
        QTest::newRow("PGM of 16-bit samples")
            << "a.pgm" << QByteArray("P5 3 1 65535\n") + QByteArray(6, 'x') << S::Ok << "" << QSize(3, 1);
        QTest::newRow("PBM in text") << "a.pbm" << QByteArray("P1\n3 2\n1 0 1\n0 1 0\n") << S::Ok << ""
                                     << QSize(3, 2);
        // Four of the six digits. A picture written as text and cut short is reported as
        // Unreadable, unlike the binary kind above, which is Incomplete.
        QTest::newRow("PBM in text, cut short") << "cut.pbm" << QByteArray("P1\n3 2\n1 0 1\n0")
                                                << S::Unreadable << Refusal(S::Unreadable) << none;

        QTest::newRow("SVG naming a FIFO, called .png")
            << "logo.png" << QByteArray(Svg) << S::Unreadable << SvgRefusal << none;
        QTest::newRow("SVG") << "logo.svg" << QByteArray(Svg) << S::Unreadable << SvgRefusal << none;
        QTest::newRow("SVGZ") << "logo.svgz" << Gzip(Svg) << S::Unreadable << SvgRefusal << none;
        // Qt could open this one and the ICO file below. The reader refuses them all the same,
        // because it accepts only its own list of formats.
        QTest::newRow("XPM, which Qt reads")
            << "a.xpm" << Encoded(Colourful(8, 8), "xpm") << S::Unreadable << Refusal(S::Unreadable) << none;
        QTest::newRow("ICO, which Qt reads") << "a.ico" << Encoded(Colourful(16, 16), "ico") << S::Unreadable
                                             << Refusal(S::Unreadable) << none;
        QTest::newRow("empty") << "empty.png" << QByteArray() << S::Unreadable << Refusal(S::Unreadable)
                               << none;
    }
    void files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(PictureReadStatus, status);
        QFETCH(QString, message);
        QFETCH(QSize, size);
        // An encoder that is absent would give no bytes, and the rows that expect Unreadable would
        // then pass for the wrong reason. Only the row meant to be empty may be.
        QVERIFY(!bytes.isEmpty() || name == "empty.png");

        // The row's tag names the folder, so tags have to be unique: a second row with the same
        // one would fail at mkfifo(), since f.png is there already.
        const QString folder = dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + name;
        QVERIFY(BmpFixture::Write(path, bytes));
        const QByteArray fifo = QFile::encodeName(folder + "/f.png");
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

        const PictureRead read = ReadPictureFile(path);
        QCOMPARE(read.status, status);
        // An Ok row has an empty message and no %1, and arg() would print a warning for it.
        QCOMPARE(read.Message, message.isEmpty() ? QString() : QString(message).arg(path));
        // Nobody opened the FIFO to read it: a writer finds no reader.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails with ENXIO when no one has the FIFO open for
        // reading. This finds a reader that kept it open; one that opened it in the ordinary way
        // would have hung in the call above.
        QCOMPARE(writer, -1);
        QCOMPARE(errno, ENXIO);
        if (status != PictureReadStatus::Ok) {
            QVERIFY(read.Picture.isNull());
            return;
        }
        QCOMPARE(read.Picture.size(), size);
        QCOMPARE(read.Picture.format(), QImage::Format_ARGB32_Premultiplied);
    }

    // The pixels as the file has them, with its alpha, premultiplied.
    void trueColourWithAlpha() {
        QImage picture(3, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, qRgba(200, 100, 50, 255));
        picture.setPixel(1, 0, qRgba(255, 0, 0, 128));
        picture.setPixel(2, 0, qRgba(0, 255, 0, 0));
        const PictureRead read = ReadPictureBytes(Encoded(picture, "png"), "alpha.png");
        QVERIFY2(read.Ok(), qPrintable(read.Message));
        QCOMPARE(read.Picture.format(), QImage::Format_ARGB32_Premultiplied);
        // Taken from the scan line to see the values as they are stored. Red 255 at alpha 128 is
        // kept as 255 x 128 / 255 = 128. At alpha 0 the colour is lost in premultiplying, so only
        // the alpha of the third pixel is checked.
        const auto* row = reinterpret_cast<const QRgb*>(read.Picture.constScanLine(0));
        QCOMPARE(row[0], qRgba(200, 100, 50, 255));
        QCOMPARE(row[1], qRgba(128, 0, 0, 128));
        QCOMPARE(qAlpha(row[2]), 0);
        // Grey PNG rows come back as their grey.
        const PictureRead grey =
            ReadPictureBytes(Png(Ihdr(13, 11, 8, 0, 1), Zlib(InterlacedGreyRows(13, 11, 77))), "i.png");
        QVERIFY(grey.Ok());
        // The bottom right corner comes from the fifth pass, which holds the even columns of rows
        // 2, 6 and 10. A wrong order of passes or a shifted row would show here.
        QCOMPARE(grey.Picture.pixel(12, 10), qRgb(77, 77, 77));
        // And GIF codes as their colours.
        const PictureRead gif = ReadPictureBytes(Gif(16, 16, LzwLiterals(256)), "a.gif");
        QVERIFY(gif.Ok());
        QCOMPARE(gif.Picture.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(gif.Picture.pixel(3, 0), qRgb(0, 255, 0));
        QCOMPARE(gif.Picture.pixel(15, 15), qRgb(0, 255, 0)); // pixel 255: colour 255 / 3 % 4 = 1
    }

    // The caller's pixel limit, judged from the header.
    void pixelLimit_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        // The limit itself is still allowed: 60 000 pixels pass at 60 000 and are refused at 59
        // 999.
        QTest::newRow("just enough") << qint64(300 * 200) << true;
        QTest::newRow("one pixel less") << qint64(300 * 200 - 1) << false;
    }
    void pixelLimit() {
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        for (const char* format : {"png", "jpg", "bmp", "ppm"}) {
            const PictureRead got = ReadPictureBytes(Encoded(Colourful(300, 200), format), "p", limit);
            QVERIFY2(got.Ok() == read, format);
            // The size is reported for refused pictures as well, so a caller can say how large the
            // picture is or offer to scale it.
            QCOMPARE(got.Size, QSize(300, 200));
            if (!read) {
                QCOMPARE(got.status, PictureReadStatus::TooLarge);
                // The name given with the bytes stands where a path would, and the limit is
                // written with English thousands separators whatever the system's language:
                // 59,999.
                QCOMPARE(got.Message,
                         QStringLiteral("Could not load p, the picture is 300 x 200 pixels: at most %1 "
                                        "pixels can be read.")
                             .arg(QLocale(QLocale::English).toString(limit)));
            }
        }
        // A GIF by its logical screen.
        const PictureRead gif = ReadPictureBytes(Gif(300, 200, LzwLiterals(300 * 200)), "g", limit);
        QCOMPARE(gif.Ok(), read);
    }

    // Only regular files, and none of them waited for.
    void notRegularFiles() {
        const QString fifo = dir.filePath("pipe.png");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Pipe, folder and absent file all give the same message. The pipe has no writer, so a
        // reader that opened it before looking at its type could wait here without end.
        QCOMPARE(ReadPictureFile(fifo).Message, FormatFileMessage(5, fifo));
        QCOMPARE(ReadPictureFile(dir.path()).Message, FormatFileMessage(5, dir.path()));
        QCOMPARE(ReadPictureFile(dir.filePath("missing.png")).Message,
                 FormatFileMessage(5, dir.filePath("missing.png")));
    }

    // The import dialog's patterns: the formats read here, in both cases, and
    // none of the drawings.
    void patterns() {
        const QStringList patterns = PictureFilePatterns();
        for (const char* p :
             {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.gif", "*.bmp", "*.BMP", "*.ppm"})
            QVERIFY2(patterns.contains(QLatin1String(p)), p);
        // Offering these endings would only lead to a refusal, as the SVG, XPM and ICO rows of
        // files_data() show.
        for (const char* p : {"*.svg", "*.svgz", "*.SVG", "*.xpm", "*.ico"})
            QVERIFY2(!patterns.contains(QLatin1String(p)), p);
    }
};

QTEST_MAIN(TestPictureReader)
#include "test_picture_reader.moc"
