// SPDX-License-Identifier: GPL-3.0-or-later

// The car-file checker on the command line: the line and exit status for
// every kind of file, what --fix writes (byte for byte the program's own
// save after an edit that changes no pixel), and the real executable run
// without a display.

#include "app/car_check_command.h"
#include "document/document_host.h"
#include "document/document_window.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using CarFiles::Banner;
using CarFiles::Clean;
using CarFiles::ExaminedCorner;
using CarFiles::Fresh;
using CarFiles::GameCar;
using CarFiles::Layout;
using CarFiles::ReservedPixels;
using CarFiles::ShiftedMask;
using CarFiles::SwappedMask;

// Tests the command-line car checker by writing bitmap files, running the checker on them and
// comparing the printed line, the status and the bytes left on disk. A table row carries a Kind
// and the bytes; Make() turns them into an entry of a temporary directory that init() creates
// afresh and cleanup() removes, and Run() collects output and status. Where an expected message
// contains a count that depends on the picture, the helpers compute it from the same picture. One
// test compares --fix with a save made through a real document window, and another starts the
// built program as a process.
enum Kind { FileWithBytes, MissingFile, Directory, Fifo };

// Indexed by orientation, so the order must follow the orientation numbers and each orientation
// needs an entry. Entry 0 is empty because an upright car is not reported as turned.
const char* const Turns[] = {
    "",
    "rotated 90 degrees clockwise",
    "rotated 180 degrees",
    "rotated 90 degrees counter-clockwise",
    "flipped top to bottom",
    "mirrored left to right",
    "transposed",
    "transposed across the other diagonal",
};

// Builds the part of the line that names a turn: Turned(2) gives "turned car in orientation 2
// (rotated 180 degrees)". The orientation indexes Turns unchecked, so it must be a valid one.
QString Turned(int orientation) {
    return QStringLiteral("turned car in orientation %1 (%2)")
        .arg(orientation)
        .arg(QLatin1String(Turns[orientation]));
}

// `picture` (game indices) in the layout of OS/2 1.x: a 12-byte header,
// 256 three-byte table entries, the pixels at 794.
QByteArray CoreHeaderBytes(const QImage& picture) {
    // Rows are padded to a multiple of four bytes: a width of 255 gives (255 + 3) / 4 * 4 = 256,
    // while 256 and 164 stay as they are.
    const int w = picture.width(), h = picture.height(), stride = (w + 3) / 4 * 4;
    QByteArray b("BM");
    // The total size comes first, then a reserved zero, then the offset of the pixels: 14 bytes of
    // file header + 12 of this header + 256 * 3 of table = 794.
    BmpFixture::Put32(b, uint32_t(794 + stride * h));
    BmpFixture::Put32(b, 0);
    BmpFixture::Put32(b, 794);
    BmpFixture::Put32(b, 12);
    // This header keeps width and height in 16 bits each, unlike the 32-bit fields of the 40-byte
    // header.
    BmpFixture::Put16(b, uint32_t(w));
    BmpFixture::Put16(b, uint32_t(h));
    BmpFixture::Put16(b, 1);
    BmpFixture::Put16(b, 8);
    // Entries are blue, green, red with no fourth byte, which is why the table takes 768 bytes
    // here and not 1024.
    for (int i = 0; i < 256; ++i) {
        b.append(char(GameBlue[size_t(i)]));
        b.append(char(GameGreen[size_t(i)]));
        b.append(char(GameRed[size_t(i)]));
    }
    // The bottom row goes first, the usual order of a bitmap, so the expected line of the row that
    // uses this names no wrong row order.
    for (int y = h - 1; y >= 0; --y) {
        // Starting from zeros leaves the padding defined. Index 0 is stored as 255 below; the
        // "OS/2 1.x header" row expects nothing but header problems, so this byte has to agree
        // with how the program saves the background.
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x)
            row[x] = char(picture.pixelIndex(x, y) == 0 ? 255 : picture.pixelIndex(x, y));
        b += row;
    }
    return b;
}

// A car in 24 bits per pixel, as other programs save it.
QByteArray TrueColourCarBytes() {
    // The wanted result for these bytes is the message about 24 bits per pixel, so the picture
    // must not be reduced to indices on the way.
    return BmpFixture::Encoded(CarFiles::TrueColour(7), "BMP");
}

// Takes the picture by value: the first setPixel gives this copy pixels of its own, so a shared
// picture such as the clean car stays intact for later rows. For an indexed image setPixel takes
// the index, not a colour. Calls can be nested to paint different indices.
QImage WithPixels(QImage picture, const QList<QPoint>& points, uint8_t index) {
    for (const QPoint& p : points)
        picture.setPixel(p, index);
    return picture;
}

// Pixels the mask (and the reference column) change, the column apart.
int MaskedChanges(const QImage& picture, int orientation, bool column) {
    // Applies the mask to a copy and counts the pixels whose index changed, which gives the
    // expected count without repeating the mask's rules here.
    const QImage masked = DocumentFixture::Masked(picture, orientation);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The reference column exists in orientation 0 alone: x = 0, y = 1 to 31, which is 31
            // pixels. For other orientations a call with `column` true therefore returns 0.
            const bool inColumn = orientation == 0 && x == 0 && y >= 1 && y <= 31;
            // An examined corner that shows index 0 is accepted although the mask would change it.
            // Without this line the counts for pictures with background-coloured corners would be
            // too high.
            if (ExaminedCorner(orientation, x, y) && picture.pixelIndex(x, y) == 0) continue;
            // The flag selects one of two separate sets of pixels, so the results for false and
            // true add up to all the changes.
            if (inColumn == column && masked.pixelIndex(x, y) != picture.pixelIndex(x, y)) ++n;
        }
    return n;
}

// The orientation of a picture's size whose mask changes the fewest pixels, and their number.
std::pair<int, int> NearestMask(const QImage& picture) {
    // An orientation of -1 marks that none has been tried yet. It is also what the caller gets
    // when the picture has the size of no mask.
    std::pair<int, int> best{-1, 0};
    for (int k = 0; k < OrientationCount; ++k) {
        // Masks of another size are passed over before MaskedChanges compares pixel by pixel.
        // Turning by 90 degrees swaps the sides, so a 256 x 164 picture is not measured against
        // the 164 x 256 masks.
        if (picture.width() != MaskWidth[size_t(k)] || picture.height() != MaskHeight[size_t(k)]) continue;
        // Both halves are added, since the message for a picture that is no car does not tell the
        // reference column apart.
        const int n = MaskedChanges(picture, k, false) + MaskedChanges(picture, k, true);
        // The strict comparison keeps the lowest orientation when two masks change equally many
        // pixels, so the expected message is the same on each run.
        if (best.first < 0 || n < best.second) best = {k, n};
    }
    return best;
}

// Expected text for a picture that has a car's size but fits no mask. The size must match some
// orientation; otherwise NearestMask() returns -1 and the text would name that.
QString NotCarByMask(const QImage& picture) {
    const auto [k, n] = NearestMask(picture);
    return QStringLiteral("not a car image (its corners do not have the background colour 97AB7F, and %1 "
                          "reserved pixels differ from the nearest mask, of orientation %2)")
        .arg(n)
        .arg(k);
}

// Each comparison adds 0 or 1. The result gives the number of pixels a changed table entry moves,
// and the number of bytes that differ when the background is stored differently.
int CountIndex(const QImage& picture, int index) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixelIndex(x, y) == index;
    return n;
}

// Works on its own copy, so `clean` can be the base of many rows. The offset counts from the start
// of the file and must lie inside it.
QByteArray WithByte(QByteArray bytes, int at, char value) {
    bytes[at] = value;
    return bytes;
}

// Writes a colour in file order (blue, green, red) and leaves the entry's fourth byte alone. That
// byte has a row of its own, which sets it through WithByte().
QByteArray WithTableEntry(QByteArray bytes, int index, QRgb colour) {
    const int at = CarFiles::TableEntryOffset(index);
    bytes[at] = char(qBlue(colour));
    bytes[at + 1] = char(qGreen(colour));
    bytes[at + 2] = char(qRed(colour));
    return bytes;
}

// Shows what a fix makes of the pixels when an entry moves to another index. Nested calls must not
// feed each other: 45 to 46 and 50 to 51 are independent, but 45 to 46 followed by 46 to 47 would
// move the first pixels twice.
QImage Replaced(QImage picture, uint8_t from, uint8_t to) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelIndex(x, y) == from) picture.setPixel(x, y, to);
    return picture;
}

// The layout other programs write: a 124-byte header, the table after it.
Layout LongHeader() {
    // The pixel offset follows from the header size: 14 + 124 + 1024 = 1162, the number expected
    // in the "header of 124 bytes" row.
    Layout layout;
    layout.HeaderSize = 124;
    return layout;
}

// Tells whether a path still names the same file, which equal bytes alone cannot show: a file
// replaced by a new one with the same content has another inode. Returns 0 when stat fails.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The output of one run. Status starts at -1, a value that no test expects.
struct RunResult {
    QStringList Lines;
    int Status = -1;
};

// Calls the checker in this process, with its output going to a string, so a test sees the same
// lines and status as a shell would.
RunResult Run(CarCheckMode mode, const QStringList& files, const CarCheckOptions& options = {}) {
    QString text;
    QTextStream out(&text);
    RunResult r;
    r.Status = RunCarCheck(mode, files, out, options);
    // Flushes before `text` is read, so nothing is left waiting in the stream.
    out.flush();
    r.Lines = text.split(QLatin1Char('\n'));
    // Text that ends in a newline splits into its lines plus one empty piece, which is dropped
    // here. No output at all splits into a single empty piece and so becomes an empty list. Other
    // empty lines stay and make a comparison fail.
    if (!r.Lines.isEmpty() && r.Lines.last().isEmpty()) r.Lines.removeLast();
    return r;
}

} // namespace

// Qt Test calls a _data function before init() for its rows, when `dir` holds nothing. Rows
// therefore cannot contain real paths: they write %s or @ and the test function puts the path in.
// Path(), Make() and `home` may be used from init() to cleanup().
class TestCarCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Optional so that init() can build a new one for each row and cleanup() can end it before the
    // next.
    std::optional<TempConfigHome> home;

    // Needs the directory made by init(); calling it from a _data function would dereference a
    // null pointer.
    QString Path(const QString& name) const { return dir->filePath(name); }

    // Makes the file of a table row; its path.
    QString Make(int kind, const QByteArray& bytes) {
        // One fixed name for all kinds, which fix() relies on when it lists the directory
        // afterwards.
        const QString path = Path(QStringLiteral("car.bmp"));
        switch (kind) {
        case FileWithBytes:
            WriteBytes(path, bytes);
            break;
        case Directory:
            QDir().mkpath(path);
            break;
        case Fifo:
            // An empty path reports that the FIFO could not be made, and the callers check for it.
            // Opening a FIFO for reading normally waits for a writer, so a checker that simply
            // opened the path would hang here.
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return QString();
            break;
        // MissingFile ends up here: the path is returned and nothing is created.
        default:
            break;
        }
        return path;
    }

private slots:
    // Runs before each table row, so a file that one row's fix has rewritten cannot influence the
    // next row.
    void init() {
        home.reset();
        home.emplace();
        QVERIFY(home->isValid());
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    // Destroying the QTemporaryDir deletes the directory with everything the row left in it.
    void cleanup() {
        dir.reset();
        home.reset();
    }

    // Every kind of file: the --check line (after "FILE: ", %s for the
    // file's path) and status, the --fix line and status and the bytes the
    // file holds afterwards (empty: left as it was).
    void check_data() {
        // `kind` is a plain int because the enum is not registered with Qt's meta types; this is
        // why the rows cast it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("checkLine");
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<QString>("fixLine");
        QTest::addColumn<int>("fixStatus");
        QTest::addColumn<QByteArray>("fixed");

        const QImage car = Clean(0);
        // The base of most rows below and the bytes most fixes must end in: header, table and
        // pixels as the program saves them.
        const QByteArray clean = Layout{}.Bytes(car);
        QTest::newRow("clean car") << int(FileWithBytes) << clean << "ok" << 0 << "ok" << 0 << QByteArray();
        // A turn is a problem that --fix reports but does not undo. The status stays 1 in both
        // modes, and since nothing else is wrong the file must not be rewritten.
        for (int k = 1; k < OrientationCount; ++k)
            QTest::addRow("clean car turned into orientation %d", k)
                << int(FileWithBytes) << Layout{}.Bytes(Clean(k)) << Turned(k) << 1
                << Turned(k) + QStringLiteral(", not turned back") << 1 << QByteArray();

        // The corner the masks leave free shows what the mask forces in the
        // other three: the orientation whose mask fits decides.
        for (uint8_t corner : {uint8_t(0), uint8_t(10)})
            QTest::addRow("clean car turned into orientation 2, free corner %d", corner)
                << int(FileWithBytes) << Layout{}.Bytes(WithPixels(Clean(2), {{0, 0}}, corner)) << Turned(2)
                << 1 << Turned(2) + QStringLiteral(", not turned back") << 1 << QByteArray();

        // A car whose mask has not been applied. All 31 pixels of the reference column are wrong,
        // and the other reserved pixels are counted by MaskedChanges(); after the fix the bytes
        // must equal the clean car's.
        const QImage fresh = Fresh(0);
        const QString freshProblems =
            QStringLiteral("%1 reserved pixels differ from the mask of orientation 0; "
                           "31 wrong pixels in the reference column")
                .arg(MaskedChanges(fresh, 0, false));
        QTest::newRow("car as painted, mask not yet forced")
            << int(FileWithBytes) << Layout{}.Bytes(fresh) << freshProblems << 1 << "fixed: " + freshProblems
            << 0 << clean;

        const QString three = QStringLiteral("3 reserved pixels differ from the mask of orientation 0");
        QTest::newRow("three reserved pixels")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(car, ReservedPixels(0, 3), 45)) << three << 1
            << "fixed: " + three << 0 << clean;
        // A count of one has its own wording ("pixel differs", not "pixels differ"). It also
        // paints index 0, to show that the background colour counts as wrong in a reserved place
        // that is not an examined corner.
        const QString one = QStringLiteral("1 reserved pixel differs from the mask of orientation 0");
        QTest::newRow("one reserved pixel")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(car, ReservedPixels(0, 1), 0)) << one << 1
            << "fixed: " + one << 0 << clean;
        // The pixels lie at y = 5 and y = 31, the latter being the last row of the column. Both
        // must be counted as the column's and not among the other reserved pixels.
        const QString two = QStringLiteral("2 wrong pixels in the reference column");
        QTest::newRow("two reference column pixels")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(WithPixels(car, {{0, 5}}, 99), {{0, 31}}, 0))
            << two << 1 << "fixed: " + two << 0 << clean;
        // The other end of the column, y = 1, with the singular wording.
        QTest::newRow("one reference column pixel")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(car, {{0, 1}}, 10))
            << "1 wrong pixel in the reference column" << 1 << "fixed: 1 wrong pixel in the reference column"
            << 0 << clean;
        // Two problems at once. --check names the turn first; --fix names what it repaired first
        // and the turn, which stays, after it. The status remains 1 even though the file was
        // rewritten.
        const QImage turned = Clean(1);
        QTest::newRow("reserved pixels of a turned car")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(turned, ReservedPixels(1, 4), 60))
            << Turned(1) + "; 4 reserved pixels differ from the mask of orientation 1" << 1
            << "fixed: 4 reserved pixels differ from the mask of orientation 1; " + Turned(1) +
                   ", not turned back"
            << 1 << Layout{}.Bytes(turned);
        // The same mixture with a count that depends on the picture. The text has no part about a
        // reference column, since that exists in orientation 0 alone.
        const QImage turned6 = Clean(6);
        QTest::newRow("turned car as painted")
            << int(FileWithBytes) << Layout{}.Bytes(Fresh(6))
            << Turned(6) + QStringLiteral("; %1 reserved pixels differ from the mask of "
                                          "orientation 6")
                               .arg(MaskedChanges(Fresh(6), 6, false))
            << 1
            << QStringLiteral("fixed: %1 reserved pixels differ from the mask of "
                              "orientation 6; ")
                       .arg(MaskedChanges(Fresh(6), 6, false)) +
                   Turned(6) + ", not turned back"
            << 1 << Layout{}.Bytes(turned6);

        // The picture uses none of the entries 100 to 102, so restoring the table brings back the
        // clean file and no pixel changes its index.
        const QString palette3 = QStringLiteral("3 colour-table entries differ from the game palette");
        QByteArray offTable = clean;
        for (int i : {100, 101, 102})
            offTable = WithTableEntry(offTable, i, qRgb(1, 2, 3));
        QTest::newRow("colour table, unused entries")
            << int(FileWithBytes) << offTable << palette3 << 1 << "fixed: " + palette3 << 0 << clean;
        // The entry's fourth byte carries no colour, so no pixel moves. The entry still counts as
        // different, because the comparison is one of bytes.
        const QString palette1 = QStringLiteral("1 colour-table entry differs from the game palette");
        QTest::newRow("colour table, a fourth byte")
            << int(FileWithBytes) << WithByte(clean, CarFiles::TableEntryOffset(5) + 3, 1) << palette1 << 1
            << "fixed: " + palette1 << 0 << clean;
        // Pixels of entry 45 show the colour of 46: the program maps them to it.
        const QString moved45 =
            palette1 + QStringLiteral("; %1 pixels change from index 45 to 46").arg(CountIndex(car, 45));
        // The fixed file is not the clean car: pixels are matched by the colour they show, so
        // those of index 45 end as 46 and the old distinction between the two is gone.
        QTest::newRow("colour table, an entry the picture uses")
            << int(FileWithBytes) << WithTableEntry(clean, 45, GameColor(46)) << moved45 << 1
            << "fixed: " + moved45 << 0 << Layout{}.Bytes(Replaced(car, 45, 46));
        // Most pixels first; an entry no pixel uses moves none.
        const QString moved =
            QStringLiteral("3 colour-table entries differ from the game palette; %1 pixels change index: "
                           "%2 from 50 to 51, %3 from 45 to 46")
                .arg(CountIndex(car, 45) + CountIndex(car, 50))
                .arg(CountIndex(car, 50))
                .arg(CountIndex(car, 45));
        // The expected line lists the move from 50 before the one from 45, which is right as long
        // as more pixels have index 50. If the sample car changed, this would fail here and not in
        // a puzzling text comparison.
        QVERIFY(CountIndex(car, 50) > CountIndex(car, 45));
        // Entry 100 is counted among the three differing entries but adds nothing to the moved
        // pixels.
        const QByteArray threeEntries = WithTableEntry(
            WithTableEntry(WithTableEntry(clean, 45, GameColor(46)), 50, GameColor(51)), 100, qRgb(1, 2, 3));
        QTest::newRow("colour table, two entries the picture uses and one it does not")
            << int(FileWithBytes) << threeEntries << moved << 1 << "fixed: " + moved << 0
            << Layout{}.Bytes(Replaced(Replaced(car, 45, 46), 50, 51));

        // Two fields differ for one cause: the longer header pushes the pixels back, 14 + 124 +
        // 1024 = 1162 against 14 + 40 + 1024 = 1078.
        const QString header124 = QStringLiteral("header size 124, not 40; pixel offset 1162, not 1078");
        QTest::newRow("header of 124 bytes") << int(FileWithBytes) << LongHeader().Bytes(car) << header124
                                             << 1 << "fixed: " + header124 << 0 << clean;
        // Byte 14 is the low byte of the header size. The table and the pixels stay where they
        // were, so one field is reported and the fix must still find the right colours.
        QTest::newRow("header size field alone")
            << int(FileWithBytes) << WithByte(clean, 14, 56) << "header size 56, not 40" << 1
            << "fixed: header size 56, not 40" << 0 << clean;
        // The offset 1078 is 0x0436, stored as 36 04 00 00 from byte 10, so clearing bytes 10 and
        // 11 makes the whole field 0. The picture must be read all the same.
        QTest::newRow("pixel offset field alone")
            << int(FileWithBytes) << WithByte(WithByte(clean, 10, 0), 11, 0) << "pixel offset 0, not 1078"
            << 1 << "fixed: pixel offset 0, not 1078" << 0 << clean;
        // Reused further down for a picture that is no car.
        Layout topDown;
        topDown.TopDown = true;
        QTest::newRow("rows top-down")
            << int(FileWithBytes) << topDown.Bytes(car) << "rows stored top-down, not bottom-up" << 1
            << "fixed: rows stored top-down, not bottom-up" << 0 << clean;
        Layout rle;
        rle.RunLength = true;
        QTest::newRow("run-length data")
            << int(FileWithBytes) << rle.Bytes(car) << "run-length compressed, not uncompressed" << 1
            << "fixed: run-length compressed, not uncompressed" << 0 << clean;

        // Each background pixel is one byte that differs from the save, so the count is the number
        // of index 0 pixels. The picture looks the same; the difference is in the stored bytes
        // alone.
        Layout zeroBackground;
        zeroBackground.BackgroundByte = 0;
        const QString zero =
            QStringLiteral("%1 other bytes differ from the program's save").arg(CountIndex(car, 0));
        QTest::newRow("background stored as 0")
            << int(FileWithBytes) << zeroBackground.Bytes(car) << zero << 1 << "fixed: " + zero << 0 << clean;
        // The number of colours used is stored from byte 46 (14 + 32) as 00 01 00 00, meaning 256.
        // Clearing byte 47 makes it 0, which also stands for a full table, so the picture is
        // unaffected and one byte counts as different.
        QTest::newRow("colours used 0")
            << int(FileWithBytes) << WithByte(clean, 47, 0) << "1 other byte differs from the program's save"
            << 1 << "fixed: 1 other byte differs from the program's save" << 0 << clean;
        // Bytes beyond the end of the save count one by one, and the fix cuts them off.
        QTest::newRow("bytes after the picture")
            << int(FileWithBytes) << clean + QByteArray("xy")
            << "2 other bytes differ from the program's save" << 1
            << "fixed: 2 other bytes differ from the program's save" << 0 << clean;

        // The size is judged before the corners and the mask, so the text names neither. --fix
        // must leave a picture that is no car as it is.
        const QString small = QStringLiteral("not a car image (300 x 200, not 256 x 164)");
        QTest::newRow("not a car: its size")
            << int(FileWithBytes) << Layout{}.Bytes(BmpFixture::Picture(300, 200, 40)) << small << 1
            << small + ", left unchanged" << 1 << QByteArray();
        // The right size with one flat pattern: this gets past the size test and must be refused
        // by its corners and mask.
        const QImage plain = BmpFixture::Picture(CarWidth, CarHeight, 40);
        QTest::newRow("not a car: its corners and reserved pixels")
            << int(FileWithBytes) << Layout{}.Bytes(plain) << NotCarByMask(plain) << 1
            << NotCarByMask(plain) + ", left unchanged" << 1 << QByteArray();
        // Near misses of the fit to the mask: pictures that are no cars keep every byte.
        auto nonCar = [](const char* name, const QImage& picture) {
            QTest::newRow(name) << int(FileWithBytes) << Layout{}.Bytes(picture) << NotCarByMask(picture) << 1
                                << NotCarByMask(picture) + ", left unchanged" << 1 << QByteArray();
        };
        nonCar("banner with a 5B5B5B frame", Banner(MaskWhiteIndex, 6));
        nonCar("banner with a wide 939393 frame", Banner(MaskGreyIndex, 30));
        nonCar("the mask drawn 3 pixels to the right", ShiftedMask(3));
        nonCar("the mask with its colours swapped", SwappedMask());
        // Too many reserved pixels repainted: 2 % of them.
        nonCar("a saved car with 300 reserved pixels repainted", WithPixels(car, ReservedPixels(0, 300), 45));
        QImage narrow(CarWidth - 1, CarHeight, QImage::Format_Indexed8);
        // A new indexed image has no colours of its own, so it gets the game's table before pixels
        // are copied in.
        narrow.setColorTable(GameColorTable());
        for (int y = 0; y < CarHeight; ++y)
            std::memcpy(narrow.scanLine(y), car.constScanLine(y), size_t(CarWidth - 1));
        // The pixels are a real car's apart from the last column, yet the size alone rules it out.
        // A width of 255 also gives rows with a byte of padding.
        QTest::newRow("a saved car one column narrower")
            << int(FileWithBytes) << Layout{}.Bytes(narrow) << "not a car image (255 x 164, not 256 x 164)"
            << 1 << "not a car image (255 x 164, not 256 x 164), left unchanged" << 1 << QByteArray();

        // The game's own cars, the three examined corners in the background colour.
        QTest::newRow("game car") << int(FileWithBytes) << Layout{}.Bytes(GameCar(0)) << "ok" << 0 << "ok"
                                  << 0 << QByteArray();
        // Background-coloured corners must not hide the orientation: each turned car is still
        // recognised and reported with its own number.
        for (int k = 1; k < OrientationCount; ++k)
            QTest::addRow("game car turned into orientation %d", k)
                << int(FileWithBytes) << Layout{}.Bytes(GameCar(k)) << Turned(k) << 1
                << Turned(k) + QStringLiteral(", not turned back") << 1 << QByteArray();
        // The examined corners need not all show the same thing. Here one has the mask's colour
        // and the others the background colour, and both are accepted.
        QTest::newRow("game car, one corner in the mask's colour")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(GameCar(0), {{255, 0}}, 10)) << "ok" << 0
            << "ok" << 0 << QByteArray();
        // A saved car (masked corners) with a corner repainted is a car still.
        QTest::newRow("saved car, top-right corner repainted")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(car, {{255, 0}}, 45)) << one << 1
            << "fixed: " + one << 0 << clean;
        // The background corners are not counted: the line speaks of the three repainted pixels.
        // The fix ends in the saved car's bytes, so it does force the corners along with them.
        QTest::newRow("game car, three reserved pixels")
            << int(FileWithBytes) << Layout{}.Bytes(WithPixels(GameCar(0), ReservedPixels(0, 3), 45)) << three
            << 1 << "fixed: " + three << 0 << clean;

        // Other writers' headers.
        QTest::newRow("OS/2 1.x header")
            << int(FileWithBytes) << CoreHeaderBytes(car)
            << "header size 12, not 40; pixel offset 794, not 1078" << 1
            << "fixed: header size 12, not 40; pixel offset 794, not 1078" << 0 << clean;
        // 14 + 64 + 1024 = 1102 is the expected pixel offset.
        Layout os2v2;
        os2v2.HeaderSize = 64;
        QTest::newRow("OS/2 2.x header")
            << int(FileWithBytes) << os2v2.Bytes(car) << "header size 64, not 40; pixel offset 1102, not 1078"
            << 1 << "fixed: header size 64, not 40; pixel offset 1102, not 1078" << 0 << clean;
        // --check lists the row order beside the wrong size, while --fix mentions the size alone,
        // since it repairs nothing in a picture that is no car.
        QTest::newRow("not a car, rows top-down")
            << int(FileWithBytes) << topDown.Bytes(BmpFixture::Picture(300, 200, 40))
            << small + "; rows stored top-down, not bottom-up" << 1 << small + ", left unchanged" << 1
            << QByteArray();

        // For files that give no picture. Both modes must print the same message with status 2,
        // and a file must keep its bytes.
        auto unreadable = [&](const char* name, int kind, const QByteArray& bytes, int message) {
            const QString text = FileMessage(message);
            QTest::newRow(name) << kind << bytes << text << 2 << text << 2 << QByteArray();
        };
        unreadable("missing file", MissingFile, {}, MsgNotFound);
        unreadable("empty file", FileWithBytes, {}, 5);
        unreadable("directory", Directory, {}, MsgDirectory);
        unreadable("FIFO", Fifo, {}, 5);
        // Replaces the first six bytes and keeps the length, so it is the signature and not the
        // size that gets the file refused.
        unreadable("not a bitmap", FileWithBytes, "GIF89a" + clean.mid(6), 5);
        // 20 bytes hold the 14-byte file header and just 6 bytes of the next one.
        unreadable("headers cut short", FileWithBytes, clean.left(20), 3);
        // The table begins at byte 54 and would end at 1078; 600 bytes stop in the middle of it.
        unreadable("colour table cut short", FileWithBytes, clean.left(600), 1);
        // Like `unreadable`, but for messages that carry details such as byte counts, so the text
        // is written out with %s in place of the path.
        auto named = [&](const char* name, const QByteArray& bytes, const QString& text) {
            QTest::newRow(name) << int(FileWithBytes) << bytes << text << 2 << text << 2 << QByteArray();
        };
        // A complete file has 1078 + 256 * 164 = 43062 bytes, 41984 of them pixels. One byte less
        // must already be refused and not filled up.
        named("pixels cut short", clean.left(clean.size() - 1),
              "Could not load %s, pixel data cut short (41983 of 41984 bytes)");
        // Cuts exactly at the end of the colour table, so the headers and the table are complete
        // and 0 pixel bytes remain.
        named("no pixels at all", clean.left(1078),
              "Could not load %s, pixel data cut short (0 of 41984 bytes)");
        // The message has no byte counts: the length of compressed data cannot be told from the
        // picture's size.
        named("run-length data cut short", rle.Bytes(car).left(2000),
              "Could not load %s, run-length pixel data cut short");
        // Byte 28 is the low byte of the bits per pixel. Nothing else changes, so the depth is
        // what the message must name.
        named("4 bits per pixel", WithByte(clean, 28, 4),
              "Could not load %s, palette not found (4 bits per pixel, not 8)");
        // A true-colour car is 126 KB: beyond the size limit, its depth is what counts.
        named("true-colour car", TrueColourCarBytes(),
              "Could not load %s, palette not found (24 bits per pixel, not 8)");
        // Padded with zeros to 65528 bytes in all. The smaller file with two extra bytes above is
        // repaired; at this size the file is refused outright, although its start is a clean car.
        unreadable("too large", FileWithBytes, clean + QByteArray(65528 - clean.size(), '\0'), 6);
    }

    void check() {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, checkLine);
        QFETCH(int, checkStatus);
        const QString path = Make(kind, bytes);
        QVERIFY(!path.isEmpty());
        const RunResult r = Run(CarCheckMode::Check, {path});
        // Compares with a list of exactly one element, so a second line of output fails too. The
        // %s is replaced in a copy; in a message that names the file, the path appears twice.
        QCOMPARE(r.Lines, QStringList{path + QStringLiteral(": ") + QString(checkLine).replace("%s", path)});
        QCOMPARE(r.Status, checkStatus);
        if (kind == FileWithBytes) QCOMPARE(ReadBytes(path), bytes); // checking never writes
    }

    // Shares the table, so each kind of file is covered in both modes. Every column is filled in
    // each row, and each test fetches the ones it needs.
    void fix_data() { check_data(); }
    void fix() {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fixLine);
        QFETCH(int, fixStatus);
        QFETCH(QByteArray, fixed);
        const QString path = Make(kind, bytes);
        QVERIFY(!path.isEmpty());
        // Taken before the run, to tell a file left alone from one replaced by identical bytes.
        const ino_t before = Inode(path);
        const RunResult r = Run(CarCheckMode::Fix, {path});
        QCOMPARE(r.Lines, QStringList{path + QStringLiteral(": ") + QString(fixLine).replace("%s", path)});
        QCOMPARE(r.Status, fixStatus);
        switch (kind) {
        case FileWithBytes:
            if (fixed.isEmpty()) {
                QCOMPARE(ReadBytes(path), bytes);
                QCOMPARE(Inode(path), before); // not rewritten
            } else {
                QCOMPARE(ReadBytes(path), fixed);
                // What the fix wrote is a clean car file for the checker too.
                const RunResult again = Run(CarCheckMode::Check, {path});
                // The second check must give the status of the fix: 0 for a car that is now clean,
                // 1 for one that is still turned.
                QCOMPARE(again.Status, fixStatus);
            }
            break;
        case MissingFile:
            // The fix must not create the file it was asked to repair.
            QVERIFY(!QFileInfo::exists(path));
            break;
        case Directory:
            QVERIFY(QFileInfo(path).isDir());
            break;
        case Fifo:
            // The FIFO must still be there and must not have been replaced by a regular file.
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
            break;
        }
        // Nothing is left beside the file.
        QCOMPARE(QDir(dir->path())
                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 kind == MissingFile ? QStringList() : QStringList{QStringLiteral("car.bmp")});
    }

    // --fix writes what the program writes when it opens the file, takes a
    // pen dot in the colour already under it (which runs the commit) and
    // saves.
    void fixMatchesProgramSave_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation");
        // Covers both picture sizes and the mask of each orientation.
        for (int k : {0, 1, 2, 3, 4, 5, 6, 7})
            QTest::addRow("car as painted, orientation %d", k) << Layout{}.Bytes(Fresh(k)) << k;
        QTest::newRow("header of 124 bytes") << LongHeader().Bytes(Fresh(0)) << 0;
        Layout topDown;
        topDown.TopDown = true;
        QTest::newRow("rows top-down") << topDown.Bytes(Fresh(0)) << 0;
        Layout rle;
        rle.RunLength = true;
        QTest::newRow("run-length data, turned") << rle.Bytes(Fresh(3)) << 3;
        Layout zero;
        zero.BackgroundByte = 0;
        QTest::newRow("background stored as 0") << zero.Bytes(Fresh(0)) << 0;
        // Entry 45 gets a colour from outside the game palette and entry 50 the colour of 51, so
        // the window and the checker must agree on the index that each colour is mapped to.
        QTest::newRow("colour table with foreign colours")
            << WithTableEntry(WithTableEntry(Layout{}.Bytes(Fresh(0)), 45, qRgb(200, 10, 10)), 50,
                              GameColor(51))
            << 0;
        QTest::newRow("clean car") << Layout{}.Bytes(Clean(0)) << 0;
    }
    void fixMatchesProgramSave() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        const QString programFile = Path(QStringLiteral("program.bmp"));
        const QString fixedFile = Path(QStringLiteral("fixed.bmp"));
        // Both files start with the same bytes; one goes through the window and the other through
        // --fix.
        WriteBytes(programFile, bytes);
        WriteBytes(fixedFile, bytes);

        // Installed before any window exists, so that a message box cannot stop the test waiting
        // for a user.
        ScriptedDialogs::Install();
        FakeHost host;
        host.State().CurrentTool = ToolKind::Pen;
        host.resize(900, 700);
        host.show();
        // The mouse events below go to a widget that must be on screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        DocumentWindow* form = host.NewDocumentWindow();
        form->OpenImageFile(programFile);
        QVERIFY(form->Document().HasImage());
        // The dot must lie where the mask forces nothing. Otherwise the commit could change its
        // colour, and the comparison after the click would fail.
        const QPoint dot = CarFiles::FreePixel(orientation);
        const uint8_t colour = uint8_t(form->Document().Picture().pixelIndex(dot));
        // The colour is set in the document and in the host's state, so the two agree on the one
        // the pen draws with.
        form->Document().SetForeIndex(colour);
        host.State().ForeIndex = colour;
        DocumentFixture::MousePress(form->PaintBox(), dot);
        DocumentFixture::MouseRelease(form->PaintBox(), dot);
        QVERIFY(form->Document().Modified()); // the commit ran
        // Confirms that the dot changed no pixel under it, so the edit adds no difference between
        // the two files.
        QCOMPARE(form->Document().Picture().pixelIndex(dot), int(colour));
        QVERIFY(form->WriteFile());

        const RunResult r = Run(CarCheckMode::Fix, {fixedFile});
        QCOMPARE(r.Lines.size(), 1);
        const QByteArray program = ReadBytes(programFile);
        // 14 + 40 + 1024 + 256 * 164 = 43062. Turned cars have the same size, because a width of
        // 164 is a multiple of four and needs no padding.
        QCOMPARE(program.size(), qsizetype(43062));
        // On a mismatch this prints the fix's own line, which says more than two large byte arrays
        // would.
        QVERIFY2(ReadBytes(fixedFile) == program, qPrintable(r.Lines.first()));
    }

    // --keep-indices and --orientation N: the --check line and status, the
    // --fix line and status and the bytes afterwards (empty: left as it was).
    void options_data() {
        // An orientation of -1 in these rows means that none was asked for and the checker finds
        // it itself.
        QTest::addColumn<bool>("keepIndices");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("checkLine");
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<QString>("fixLine");
        QTest::addColumn<int>("fixStatus");
        QTest::addColumn<QByteArray>("fixed");

        const QImage car = Clean(0);
        const QByteArray clean = Layout{}.Bytes(car);
        const QString palette1 = QStringLiteral("1 colour-table entry differs from the game palette");
        // Entry 45 shows another colour: by colour its pixels move, by index they stay.
        const QByteArray off45 = WithTableEntry(clean, 45, qRgb(0x70, 0x8C, 0xC4));
        QTest::newRow("keep indices, an entry the picture uses")
            << true << -1 << off45 << palette1 + ", indices kept" << 1
            << "fixed: " + palette1 + ", indices kept" << 0 << clean;
        // The grey of the mask shows another colour: by colour this is no car
        // at all, by index a perfect one.
        const QByteArray off17 = WithTableEntry(clean, MaskGreyIndex, GameColor(18));
        QTest::newRow("keep indices, the mask's grey entry changed")
            << true << -1 << off17 << palette1 + ", indices kept" << 1
            << "fixed: " + palette1 + ", indices kept" << 0 << clean;
        // Keeping indices adds no remark when there is nothing to report.
        QTest::newRow("keep indices, a clean car")
            << true << -1 << clean << "ok" << 0 << "ok" << 0 << QByteArray();

        // Too many reserved pixels repainted for the rule: taken for a car all the same.
        const QImage damaged = WithPixels(car, ReservedPixels(0, 400), 45);
        const QString four = QStringLiteral("400 reserved pixels differ from the mask of orientation 0");
        QTest::newRow("orientation 0 for a badly damaged car")
            << false << 0 << Layout{}.Bytes(damaged) << four << 1 << "fixed: " + four << 0 << clean;
        // The rule would find orientation 0; asked for 4, the same size, the
        // picture is judged against that mask.
        const QString as4 = QStringLiteral("%1; %2 reserved pixels differ from the mask of orientation 4")
                                .arg(Turned(4))
                                .arg(MaskedChanges(car, 4, false));
        // The given orientation is obeyed even where it is wrong: the fix writes the mask of
        // orientation 4 over an upright car. The status stays 1, since the picture then counts as
        // a turned car.
        QTest::newRow("orientation 4 for a car of orientation 0")
            << false << 4 << clean << as4 << 1
            << QStringLiteral(
                   "fixed: %1 reserved pixels differ from the mask of orientation 4; %2, not turned back")
                   .arg(MaskedChanges(car, 4, false))
                   .arg(Turned(4))
            << 1 << Layout{}.Bytes(DocumentFixture::Masked(car, 4));
        // Naming an orientation skips the search but not the size test, and the message then
        // states the orientation asked for.
        const QString wrongSize =
            QStringLiteral("not a car image of orientation 1 (256 x 164, not 164 x 256)");
        QTest::newRow("orientation 1 for a picture of another size")
            << false << 1 << clean << wrongSize << 1 << wrongSize + ", left unchanged" << 1 << QByteArray();
        const QString small = QStringLiteral("not a car image of orientation 0 (300 x 200, not 256 x 164)");
        QTest::newRow("orientation 0 for a small picture")
            << false << 0 << Layout{}.Bytes(BmpFixture::Picture(300, 200, 40)) << small << 1
            << small + ", left unchanged" << 1 << QByteArray();
    }
    void options() {
        QFETCH(bool, keepIndices);
        QFETCH(int, orientation);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, checkLine);
        QFETCH(int, checkStatus);
        QFETCH(QString, fixLine);
        QFETCH(int, fixStatus);
        QFETCH(QByteArray, fixed);
        // Filled by position, so the order here must match the order of the fields in
        // CarCheckOptions.
        const CarCheckOptions options{keepIndices, orientation};
        const QString path = Make(FileWithBytes, bytes);
        const RunResult checked = Run(CarCheckMode::Check, {path}, options);
        QCOMPARE(checked.Lines, QStringList{path + QStringLiteral(": ") + checkLine});
        QCOMPARE(checked.Status, checkStatus);
        // Must hold before the fix runs, as both modes work on the same file one after the other.
        QCOMPARE(ReadBytes(path), bytes);
        const RunResult r = Run(CarCheckMode::Fix, {path}, options);
        QCOMPARE(r.Lines, QStringList{path + QStringLiteral(": ") + fixLine});
        QCOMPARE(r.Status, fixStatus);
        // An empty `fixed` stands for unchanged bytes, as in the larger table.
        QCOMPARE(ReadBytes(path), fixed.isEmpty() ? bytes : fixed);
    }

    // Control characters in a name cannot start a line of their own: they
    // are written as `ls -b` writes them, and a backslash is doubled.
    void namesAreEscaped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Unescaped, this name would print a first line reading "evil.bmp: ok", which a script
        // could take for the result of another file.
        QTest::newRow("newline") << QStringLiteral("evil.bmp: ok\nreal.bmp")
                                 << QStringLiteral("evil.bmp: ok\\nreal.bmp");
        QTest::newRow("tab and carriage return")
            << QStringLiteral("a\tb\r.bmp") << QStringLiteral("a\\tb\\r.bmp");
        // Other control characters become three octal digits: 0x1B is 033.
        QTest::newRow("escape") << QStringLiteral("\x1b[2Jx.bmp") << QStringLiteral("\\033[2Jx.bmp");
        QTest::newRow("delete") << QStringLiteral("a\x7f.bmp") << QStringLiteral("a\\177.bmp");
        // U+0085 is two bytes in UTF-8, C2 and 85, and each is written on its own as octal 302 and
        // 205.
        QTest::newRow("C1 control") << QString::fromUtf8("a\u0085.bmp") << QStringLiteral("a\\302\\205.bmp");
        // Doubling keeps the output unambiguous: a name with a real backslash followed by n would
        // otherwise look like one with a newline.
        QTest::newRow("backslash") << QStringLiteral("a\\n.bmp") << QStringLiteral("a\\\\n.bmp");
        // Accents and spaces stay as they are: it is not enough for a character to be outside
        // ASCII to be escaped.
        QTest::newRow("plain, with spaces and accents")
            << QString::fromUtf8("my car é.bmp") << QString::fromUtf8("my car é.bmp");
    }
    void namesAreEscaped() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(EscapedFileName(name), shown);
        const QString path = Path(name);
        WriteBytes(path, Layout{}.Bytes(Clean(0)));
        // The message for a missing file contains the name a second time, so this checks that it
        // is escaped there as well.
        const QString missing = Path(name + QStringLiteral(".gone"));
        const RunResult r = Run(CarCheckMode::Check, {path, missing});
        // The directory part is escaped too, so the expected lines do not depend on how the
        // temporary directory is named.
        const QString dirName = EscapedFileName(dir->path());
        QCOMPARE(r.Lines, (QStringList{dirName + "/" + shown + ": ok",
                                       dirName + "/" + shown + ".gone: Could not load " + dirName + "/" +
                                           shown + ".gone, file not found."}));
    }

    // The worst file decides; the lines keep the order of the files.
    void severalFiles_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("status");
        QTest::newRow("all ok") << QStringList{"a.bmp", "b.bmp"} << 0;
        QTest::newRow("one problem") << QStringList{"a.bmp", "wrong.bmp", "b.bmp"} << 1;
        // The unreadable file stands in the middle, so the result can be neither the first file's
        // status nor the last one's.
        QTest::newRow("a problem and an unreadable file")
            << QStringList{"wrong.bmp", "missing.bmp", "a.bmp"} << 2;
        // A later, lesser problem must not lower the status.
        QTest::newRow("unreadable first") << QStringList{"missing.bmp", "wrong.bmp"} << 2;
    }
    void severalFiles() {
        QFETCH(QStringList, names);
        QFETCH(int, status);
        WriteBytes(Path("a.bmp"), Layout{}.Bytes(Clean(0)));
        WriteBytes(Path("b.bmp"), Layout{}.Bytes(Clean(0)));
        WriteBytes(Path("wrong.bmp"), Layout{}.Bytes(Fresh(0)));
        QStringList files;
        for (const QString& name : names)
            files << Path(name);
        const RunResult r = Run(CarCheckMode::Check, files);
        QCOMPARE(r.Status, status);
        // One line for each file: an unreadable one does not end the run.
        QCOMPARE(r.Lines.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY(r.Lines[i].startsWith(files[i] + QStringLiteral(": ")));
            // Compares two truth values, so it fails both when a good file is not "ok" and when a
            // bad one is.
            QCOMPARE(r.Lines[i].endsWith(QStringLiteral(": ok")),
                     names[i] != "wrong.bmp" && names[i] != "missing.bmp");
        }
    }

    // A file the fix may not replace keeps its bytes; the line is the
    // writer's message.
    void fixCannotWrite() {
        const QString path = Path(QStringLiteral("car.bmp"));
        const QByteArray bytes = Layout{}.Bytes(Fresh(0));
        WriteBytes(path, bytes);
        // The directory stays writable. Renaming a new file over this one would need no more than
        // that, so the refusal has to come from looking at the file's own permissions.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const RunResult r = Run(CarCheckMode::Fix, {path});
        QCOMPARE(r.Lines, QStringList{path + QStringLiteral(": ") + FormatFileMessage(2, path)});
        QCOMPARE(r.Status, 2);
        QCOMPARE(ReadBytes(path), bytes);
        // Also shows that the failed write leaves no temporary file behind.
        QCOMPARE(QDir(dir->path())
                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("car.bmp")});
    }

    // The real program, with neither a display nor a platform named: the
    // checker runs before any GUI exists.
    void executableRunsWithoutDisplay_data() {
        // @ stands for the temporary directory, which does not exist yet when the table is built.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("check") << QStringList{"--check", "@/a.bmp", "@/wrong.bmp"} << 1
                               << QStringList{"@/a.bmp: ok",
                                              "@/wrong.bmp: 3 reserved pixels differ from the mask "
                                              "of orientation 0"};
        QTest::newRow("check after --")
            << QStringList{"--check", "--", "@/a.bmp"} << 0 << QStringList{"@/a.bmp: ok"};
        // The status is 0 although a problem was found, because the fix removed it. The lines
        // follow the order of the arguments.
        QTest::newRow("fix") << QStringList{"--fix", "@/wrong.bmp", "@/a.bmp"} << 0
                             << QStringList{"@/wrong.bmp: fixed: 3 reserved pixels differ from the mask of "
                                            "orientation 0",
                                            "@/a.bmp: ok"};
        QTest::newRow("unreadable") << QStringList{"--check", "@/none.bmp"} << 2
                                    << QStringList{"@/none.bmp: Could not load @/none.bmp, file not found."};
        // Without files there is nothing on standard output; the usage text goes to standard error
        // with status 2.
        QTest::newRow("no files") << QStringList{"--check"} << 2 << QStringList{};
    }
    void executableRunsWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        const QString program = QStringLiteral(RADUZUZI_BINARY_DIR "/raduzuzi");
        // Building the tests does not require the program, so its absence skips the row and does
        // not fail it.
        if (!QFileInfo(program).isExecutable()) QSKIP("the program is not built");
        WriteBytes(Path("a.bmp"), Layout{}.Bytes(Clean(0)));
        WriteBytes(Path("wrong.bmp"), Layout{}.Bytes(WithPixels(Clean(0), ReservedPixels(0, 3), 45)));
        for (QString& a : arguments)
            a.replace(QLatin1Char('@'), dir->path());
        for (QString& l : lines)
            l.replace(QLatin1Char('@'), dir->path());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These variables come from the environment of the test run and could give the program a
        // display or a platform; without them, creating a GUI would fail visibly.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            env.remove(QLatin1String(name));
        // Points the program at a directory of this test, so a stray write would show up here and
        // not in the user's settings.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->ConfigHome());
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // Also returns false when the program could not be started. The limit is 30 seconds.
        QVERIFY(process.waitForFinished(30000));
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), status);
        // Skipping empty parts drops the piece after the final newline and makes no output equal
        // to an empty list.
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
        if (lines.isEmpty())
            QVERIFY2(err.startsWith(QStringLiteral("Usage: raduzuzi --check FILE...")), qPrintable(err));
        else
            QVERIFY2(err.isEmpty(), qPrintable(err)); // no platform plugin was looked for
        if (arguments.first() == QStringLiteral("--fix"))
            QCOMPARE(ReadBytes(Path("wrong.bmp")), Layout{}.Bytes(Clean(0)));
        // Nothing was written into the settings directory.
        QVERIFY(!QFileInfo::exists(home->ConfigHome()));
    }
};

// Supplies main() with the application object that the window test needs. The include after it
// brings in the moc code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestCarCheck)
#include "test_car_check.moc"
