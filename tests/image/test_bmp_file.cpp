// SPDX-License-Identifier: GPL-3.0-or-later

// The BMP reader and writer of the image store: the file layout written, the
// reader's checks and their order, the messages, files from other writers,
// and saves that must not destroy the existing file.

#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "image/safe_file_write.h"
#include "support/file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads two bytes, low byte first. The casts to uint8_t matter because char may be signed: without
// them a byte such as A8 would be sign-extended and spill ones into the upper bits. The bytes 36
// A8 give 0xA836, which is 43062, the size of a saved car file.
uint32_t U16(const QByteArray& b, int at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
// Joins two U16 halves, the low half first. U16 returns uint32_t so that the shift by 16 stays
// unsigned and a high byte of 80 or more does not overflow an int.
uint32_t U32(const QByteArray& b, int at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Low byte first, the order in which BMP stores its fields and the one U16 reads back.
void Put16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
// Takes the raw 32 bits, so signed fields are cast by the caller: a height of -2 goes in as
// FFFFFFFE and lands in the file as FE FF FF FF.
void Put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char(uint8_t(v >> (8 * i))));
}

// Rounds a row of 8-bit pixels up to a multiple of four bytes, as BMP requires: 4 stays 4, 5
// becomes 8, 127 becomes 128. Meant for real widths; the tests with absurd ones supply their own
// pixel bytes so that this sum is not reached.
int StrideOf(int width) {
    return (width + 3) / 4 * 4;
}

// Pixel data as stored: `rows` rows of StrideOf(width) bytes, row r (in file
// order) holding value(x, r) at x; padding 0.
QByteArray StoredRows(int width, int rows, const std::function<uint8_t(int, int)>& value) {
    // The callback gets the row in file order, not picture order. For an ordinary bottom-up file,
    // row 0 here is therefore the bottom row of the picture, and tests turn it round with height -
    // 1 - r when they work out what they expect.
    QByteArray out;
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < StrideOf(width); ++x)
            out.append(char(x < width ? value(x, r) : 0));
    return out;
}

// A BMP file made to measure. Defaults give a standard game file.
struct Bmp {
    // Bytes() writes just the first two characters, so a replacement must be two bytes long to
    // keep the later fields at their places.
    QByteArray type = "BM";
    // Also decides where the colour table starts, at 14 + headerSize. Bytes() writes 40 bytes of
    // fields whatever this says and pads up to it, so a smaller value would be stated in the file
    // but not shorten the header.
    uint32_t headerSize = 40;
    // Signed, like the field in the file, so that a test can write a negative width.
    int32_t width = 4;
    int32_t height = 2; // negative: top-down rows
    uint16_t bits = 8;
    uint32_t compression = 0;
    // Just the number written in the header. It is not tied to the size of `table`, so a test that
    // shortens the table sets both, unless the two are meant to disagree.
    uint32_t colorsUsed = 256;
    QList<QRgb> table = GameColorTable();
    // Wider than the 32-bit field so that -1 can mean "work it out" while 0 remains an offset a
    // test can ask for.
    int64_t pixelOffset = -1; // -1: right after the table
    QByteArray pixels;        // empty: every pixel index 1

    // Builds the info header, colour table and pixels as separate pieces first, because the
    // 14-byte file header in front of them states their sizes. With the defaults the pixels start
    // at 14 + 40 + 1024 = 1078 and the file has 1078 + 8 = 1086 bytes.
    QByteArray Bytes() const {
        QByteArray info;
        Put32(info, headerSize);
        Put32(info, uint32_t(width));
        Put32(info, uint32_t(height));
        // The number of colour planes, which the format fixes at 1.
        Put16(info, 1);
        Put16(info, bits);
        Put32(info, compression);
        Put32(info, 0);    // image size
        Put32(info, 2835); // resolution, as other programs write it
        Put32(info, 2835);
        Put32(info, colorsUsed);
        Put32(info, 0);
        // The fields above make 40 bytes. A header size of 124 adds 84 zero bytes here; 40 adds
        // none.
        while (uint32_t(info.size()) < headerSize)
            info.append('\0'); // the longer headers' extra fields
        QByteArray colours;
        // Table entries are stored blue, green, red and a zero byte, the reverse of how a QRgb
        // reads in hex.
        for (QRgb c : table) {
            colours.append(char(qBlue(c)));
            colours.append(char(qGreen(c)));
            colours.append(char(qRed(c)));
            colours.append('\0');
        }
        // StoredRows runs only when no pixels were given. Tests with a width of 0x7FFFFFFF, a
        // height of INT32_MIN or a 65535 x 65535 picture depend on that: they give pixels, so
        // neither the row size, the absolute height nor the huge buffer is ever computed.
        const QByteArray data = pixels.isEmpty()
                                    ? StoredRows(width, std::abs(height), [](int, int) { return uint8_t(1); })
                                    : pixels;
        const uint32_t offset =
            pixelOffset >= 0 ? uint32_t(pixelOffset) : uint32_t(14 + info.size() + colours.size());
        QByteArray file = type.left(2);
        Put32(file, uint32_t(14 + info.size() + colours.size() + data.size()));
        Put32(file, 0);
        Put32(file, offset);
        file += info + colours;
        // Fills a gap when the offset lies beyond the table. An offset that points into the
        // headers or the table adds nothing, and the pixels then still follow the table directly,
        // so the field disagrees with the real layout.
        while (file.size() < qsizetype(offset))
            file.append('\0');
        return file + data;
    }
};

// A file with the 12-byte header of OS/2 1.x: 16-bit width and height,
// three-byte table entries right after it; the pixels after the table, or
// at `pixelOffset` when that lies a little beyond it (a larger one is a lie
// of the field alone).
QByteArray CoreBmp(int width, int height, const QList<QRgb>& table, const QByteArray& pixels,
                   int64_t pixelOffset = -1, uint16_t bits = 8) {
    // The 12-byte header has no field for the number of colours. A reader has to infer it from the
    // room between the table at 26 and the pixel offset: with 20 entries the pixels start at 86,
    // and (86 - 26) / 3 = 20.
    QByteArray file("BM");
    const uint32_t start = uint32_t(14 + 12 + 3 * table.size());
    const uint32_t offset = pixelOffset >= 0 ? uint32_t(pixelOffset) : start;
    // Where the pixels really go, as opposed to what the header says. With 256 entries the table
    // ends at 794: an offset of 804 moves the pixels there behind ten zero bytes, while 0 or
    // 100000 is written to the field and the pixels stay at 794.
    const uint32_t at = offset > start && offset <= start + 1000 ? offset : start;
    Put32(file, uint32_t(at + pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    Put32(file, 12);
    Put16(file, uint16_t(width));
    Put16(file, uint16_t(height));
    Put16(file, 1);
    Put16(file, bits);
    for (QRgb c : table) {
        file.append(char(qBlue(c)));
        file.append(char(qGreen(c)));
        file.append(char(qRed(c)));
    }
    while (file.size() < qsizetype(at))
        file.append('\0');
    return file + pixels;
}

// Builds an 8-bit picture with the game palette straight from indices. The values are not checked,
// so indices 192 to 255 can be planted to see how the store treats them. Unlike StoredRows, the
// callback's y counts from the top.
QImage GamePicture(int width, int height, const std::function<int(int, int)>& index) {
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uint8_t(index(x, y));
    return image;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with content that is not empty, or check the save's error code as well.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure, so a test does not go on with a set-up file that is incomplete.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The picture's pixels (x, y) as a flat top-down list, for compact comparisons.
QList<int> Pixels(const QImage& image) {
    // Takes one byte per pixel, so the picture must be an 8-bit one. The fill bytes at the end of
    // a scan line are left out, and a null picture gives an empty list.
    QList<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.append(image.constScanLine(y)[x]);
    return out;
}

// Lowers the largest file this process may write, so a save fails part-way.
class FileSizeLimit {
public:
    // Lowers just the soft limit and keeps the hard one, since a process without privileges may
    // raise its soft limit again only up to the hard limit. The limit holds for every file the
    // process writes, so the object should live no longer than the save under test.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts the old limit back even when a check returns early, so that later saves and the test
    // log are not cut off.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    // False when the limit could not be set. Tests check it first, because a save that succeeds
    // without the limit would prove nothing.
    bool active = false;

private:
    rlimit saved{};
};

// Lists hidden files too, so a temporary whose name starts with a dot shows up. An empty result
// means the save cleaned up after itself.
QStringList LeftoverFiles(const QString& dir, const QString& keep) {
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(keep);
    return names;
}

// Everything in a folder, links and folders too, sorted.
QStringList Entries(const QString& dir) {
    // The System flag brings in links to nothing, which a plain listing leaves out. Sorting by
    // name makes the listings from before and after a save comparable as lists.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// Tells a file written in place, which keeps its number, from one replaced by a new file. stat
// follows links, so a link reports the file it leads to; 0 stands for a failed call.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs the rest of a scope with another effective user and group.
class EffectiveUser {
public:
    // The group goes first: once the effective user is no longer root, the process may not take on
    // another group. Only a process started as root may use this class, since the destructor goes
    // back to user 0 and group 0.
    EffectiveUser(uid_t uid, gid_t gid) { active = ::setegid(gid) == 0 && ::seteuid(uid) == 0; }
    // Reverse order of the constructor: the user must be root again before the group can be set.
    // Failure ends the whole run, because the remaining tests would otherwise continue under the
    // wrong identity.
    ~EffectiveUser() {
        if (::seteuid(0) != 0 || ::setegid(0) != 0) qFatal("cannot become root again");
    }
    // A copy would switch back to root in its own destructor, while the original was still meant
    // to be in force.
    EffectiveUser(const EffectiveUser&) = delete;
    EffectiveUser& operator=(const EffectiveUser&) = delete;
    // False when either switch was refused. Callers must check it before relying on the changed
    // rights.
    bool active = false;
};

// A process id that no process has: a child that has ended and been reaped.
pid_t DeadProcessId() {
    // The child leaves through _exit, which skips exit handlers and does not flush the output
    // buffers it inherited from the test, so nothing is printed twice.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // An ended child still occupies its process id until its parent has waited for it. Without the
    // wait the id would still look alive to a check for the process.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Use the id soon: the system may hand it to a new process later.
    return child;
}

} // namespace

// Tests the store by feeding it files built byte by byte with Bmp or CoreBmp, and by comparing the
// files it saves with known bytes. Most reader tests go from bytes through LoadFromData or
// LoadFromFile to an error code and a pixel list; writer tests save into a temporary folder of
// their own and then look at content, permissions and leftovers. Qt Test runs the slots in the
// order they are declared, and that order matters for the first one, since the colour matcher's
// tables, like the signal setting, belong to the whole process.
class TestBmpFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The signal's default action would end the
    // process as soon as FileSizeLimit took effect.
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); } // a write past the limit then just fails

    // First: no earlier test may have needed the colour matcher.
    void gameColoursNeedNoColourMatching();

    // A slot ending in _data is not a test of its own: Qt Test calls it to fill a table, then runs
    // the slot of the same name once per row. The column names and types must match the QFETCH
    // lines there.
    void messages_data();
    void messages();

    void savedCarFileLayout();
    void savingTwiceGivesIdenticalFiles();
    void backgroundWrittenAs255_data();
    void backgroundWrittenAs255();
    void oddWidthRowsArePadded();
    void saveThenLoadKeepsEveryIndex();

    void readerChecks_data();
    void readerChecks();
    void unreadableNamesSayWhy_data();
    void unreadableNamesSayWhy();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void sizeLimit_data();
    void sizeLimit();
    void largeBitmapOfOtherDepth_data();
    void largeBitmapOfOtherDepth();
    void failedLoadLeavesStoreEmpty();
    void gameFileLoads();
    void foreignColoursMatchNearest();

    void shortColourTableFollowsPixelOffset();
    void longerHeaders_data();
    void longerHeaders();
    void invalidOffsetsFallBackToStandard_data();
    void invalidOffsetsFallBackToStandard();
    void validOffsetsAreFollowed_data();
    void validOffsetsAreFollowed();
    void os2CoreHeader_data();
    void os2CoreHeader();
    void os2CoreHeaderRefused_data();
    void os2CoreHeaderRefused();
    void negativeHeightIsTopDown();
    void rle8Decodes();
    void rle8Errors_data();
    void rle8Errors();

    void readOnlyTargetIsNotReplaced();
    void missingDirectoryOrDirectoryTarget_data();
    void missingDirectoryOrDirectoryTarget();
    void failedWriteKeepsOriginal_data();
    void failedWriteKeepsOriginal();
    void replacingKeepsPermissions();
    void saveThroughSymlinkReplacesItsTarget();
    void saveFaults_data();
    void saveFaults();
    void replacingKeepsOwnerAndGroup();
    void writableFileInUnwritableFolder();
    void deadTemporariesAreRemoved();
    void fullDiskKeepsOriginal_data();
    void fullDiskKeepsOriginal();
};

void TestBmpFile::gameColoursNeedNoColourMatching() {
    // A precondition for the whole test. It fails if another test that needs the matcher is moved
    // in front of this one.
    QVERIFY(!ColorMatcher::TablesBuilt());
    // A game file, and one whose table holds the game colours in another
    // order: both are read by lookup, the index of each colour the lowest
    // entry that has it.
    Bmp game;
    game.width = 4;
    game.height = 1;
    // Pixels 40, 41, 42 and 200. The last is one of the upper entries that hold the background
    // colour, so it has to come back as 0, the lowest entry with that colour.
    game.pixels = StoredRows(4, 1, [](int x, int) { return uint8_t(x == 3 ? 200 : 40 + x); });
    Bmp shuffled = game;
    // Shifts the table by seven: entry 40 now holds game colour 47, and entry 200 holds colour
    // 207, again the background. A reader that kept the raw indices would give 40, 41, 42 here in
    // place of 47, 48, 49.
    for (int i = 0; i < 256; ++i)
        shuffled.table[i] = GameColor((i + 7) % 256);
    ImageStore store;
    store.LoadFromData(game.Bytes());
    QVERIFY(!store.LoadFailed);
    QCOMPARE(Pixels(store.Image), (QList<int>{40, 41, 42, 0}));
    store.LoadFromData(shuffled.Bytes());
    QVERIFY(!store.LoadFailed);
    QCOMPARE(Pixels(store.Image), (QList<int>{47, 48, 49, 0}));
    // The function for nearest colours must also answer an exact palette colour by lookup, without
    // building the tables.
    QCOMPARE(int(NearestGameIndex(GameColor(120))), 120);
    QVERIFY(!ColorMatcher::TablesBuilt());

    // A colour the palette lacks needs the matcher, which builds its tables.
    Bmp foreign = game;
    // Changes a single entry, so the first pixel alone needs a nearest match and the other three
    // must come out as before.
    foreign.table[40] = qRgb(0xF3, 0x4F, 0x60); // next to entry 47 (F34F5F)
    store.LoadFromData(foreign.Bytes());
    QVERIFY(!store.LoadFailed);
    QCOMPARE(Pixels(store.Image), (QList<int>{47, 41, 42, 0}));
    // Also shows that the flag reacts at all, which gives the earlier checks for false their
    // worth.
    QVERIFY(ColorMatcher::TablesBuilt());
}

void TestBmpFile::messages_data() {
    // The texts are compared character by character. Messages 2, 7 and 9 have no full stop at the
    // end, and that is part of what is expected.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "Could not load %s, not able to open file.";
    QTest::newRow("2") << 2 << "Could not write %s, not able to open file";
    QTest::newRow("3") << 3 << "Could not load %s, not able to read header.";
    QTest::newRow("4") << 4 << "Could not write %s, not able to write header.";
    QTest::newRow("5") << 5 << "Could not load %s, no valid bitmap file.";
    QTest::newRow("6") << 6 << "Could not load %s, file size is too large.";
    QTest::newRow("7") << 7 << "Could not load %s, palette not found";
    QTest::newRow("8") << 8 << "Could not load %s, not enough memory.";
    QTest::newRow("9") << 9 << "Could not write %s, not enough memory";
    QTest::newRow("10") << 10 << "Could not load %s, file not found.";
    QTest::newRow("11") << 11 << "Could not load %s, it is a directory.";
    QTest::newRow("12") << 12 << "Could not load %s, no permission to read it.";
}

void TestBmpFile::messages() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(FileMessage(number), text);
    QString expected = text;
    // The name holds a space and slashes, so the test shows that it is put in whole, without
    // quotes or shortening.
    expected.replace("%s", "/home/me/CAR 1.BMP");
    QCOMPARE(FormatFileMessage(number, "/home/me/CAR 1.BMP"), expected);
}

void TestBmpFile::savedCarFileLayout() {
    QTemporaryDir dir;
    ImageStore store;
    // Indices stay below 192 so that, apart from 0, they are written to the file as they are; the
    // background has its own test.
    store.ReplaceImage(GamePicture(256, 164, [](int x, int y) { return (x * 7 + y) % 192; }));
    const QString path = dir.filePath("CAR.BMP");
    store.SaveToFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(0));

    const QByteArray file = ReadFile(path);
    // 14 + 40 bytes of headers, 256 * 4 of table and 256 * 164 of pixels: 1078 + 41984 = 43062.
    QCOMPARE(file.size(), 43062);
    // In order: "BM", file size 43062, four reserved bytes, pixel offset 1078, header size 40,
    // width 256, height 164, one plane, 8 bits per pixel. The height is positive, which means
    // bottom-up rows.
    const QByteArray head = QByteArray::fromHex("424D36A80000000000003604000028000000000100"
                                                "00A40000000100"
                                                "0800");
    QCOMPARE(file.left(30).toHex(' '), head.toHex(' '));
    QCOMPARE(U32(file, 30), 0u);     // compression
    QCOMPARE(U32(file, 34), 41984u); // image size
    // The store writes a resolution of 0 in both directions, but states 256 both for the colours
    // used and for the important ones.
    QCOMPARE(U32(file, 38), 0u);
    QCOMPARE(U32(file, 42), 0u);
    QCOMPARE(U32(file, 46), 256u);
    QCOMPARE(U32(file, 50), 256u);
    for (int i = 0; i < 256; ++i) {
        QCOMPARE(uint8_t(file[54 + 4 * i]), GameBlue[i]);
        QCOMPARE(uint8_t(file[55 + 4 * i]), GameGreen[i]);
        QCOMPARE(uint8_t(file[56 + 4 * i]), GameRed[i]);
        QCOMPARE(uint8_t(file[57 + 4 * i]), uint8_t(0));
    }
    // Rows bottom-up from offset 1078: the file's first row is the picture's last.
    QCOMPARE(uint8_t(file[1078 + 5]), uint8_t((5 * 7 + 163) % 192));
    // The last row in the file is picture row 0, where pixel 2 has the value 2 * 7 + 0 = 14. The
    // line before looks at picture row 163: (35 + 163) % 192 = 6.
    QCOMPARE(uint8_t(file[1078 + 163 * 256 + 2]), uint8_t(2 * 7));
    // Saving also brings the store's own header fields up to date with the file it has written.
    QCOMPARE(store.FileHeader.Size, 43062u);
    QCOMPARE(store.InfoHeader.SizeImage, 41984u);
}

void TestBmpFile::savingTwiceGivesIdenticalFiles() {
    QTemporaryDir dir;
    ImageStore store;
    // x ^ y runs through values above 191 too, so the comparison includes pixels that are
    // rewritten as background.
    store.ReplaceImage(GamePicture(256, 164, [](int x, int y) { return (x ^ y) & 0xFF; }));
    store.SaveToFile(dir.filePath("a.bmp"));
    store.SaveToFile(dir.filePath("b.bmp"));
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(ReadFile(dir.filePath("a.bmp")), ReadFile(dir.filePath("b.bmp")));

    // Opening the saved file and saving it again changes nothing either.
    ImageStore reopened;
    // Background pixels come back from the file as 0 and are written as 255 again, which is why a
    // round trip can give the same bytes although the indices in memory were changed.
    reopened.LoadFromFile(dir.filePath("a.bmp"));
    QVERIFY(!reopened.LoadFailed);
    reopened.SaveToFile(dir.filePath("c.bmp"));
    QCOMPARE(ReadFile(dir.filePath("c.bmp")), ReadFile(dir.filePath("a.bmp")));
}

void TestBmpFile::backgroundWrittenAs255_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("written");
    // The rows sit on both sides of each border: 0 and 192 to 255 are background and become 255,
    // while 1 and 191 are the first and last indices that are kept.
    QTest::newRow("0") << 0 << 255;
    QTest::newRow("192") << 192 << 255;
    QTest::newRow("200") << 200 << 255;
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("191") << 191 << 191;
}

void TestBmpFile::backgroundWrittenAs255() {
    QFETCH(int, index);
    QFETCH(int, written);
    QTemporaryDir dir;
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [&](int, int) { return index; }));
    store.SaveToFile(dir.filePath("x.bmp"));
    const QByteArray file = ReadFile(dir.filePath("x.bmp"));
    QCOMPARE(file.size(), 43062);
    // The width of 256 is a multiple of four, so the pixel part is exactly 256 * 164 = 41984 bytes
    // with no padding that would differ from the expected value.
    QCOMPARE(file.mid(1078), QByteArray(41984, char(written)));

    // The same when the picture arrives by colour: 97AB7F is the background.
    ImageStore byColour;
    // A 32-bit picture carries no indices, so the store has to find each one from its colour. The
    // result must equal the indexed save in the whole file, headers included.
    QImage rgb(256, 164, QImage::Format_RGB32);
    rgb.fill(GameColor(index));
    byColour.ReplaceImage(rgb);
    byColour.SaveToFile(dir.filePath("y.bmp"));
    QCOMPARE(ReadFile(dir.filePath("y.bmp")), file);
}

void TestBmpFile::oddWidthRowsArePadded() {
    QTemporaryDir dir;
    ImageStore store;
    // Numbers the pixels 1 to 15 in reading order, so a swapped row or a shifted column is visible
    // at once in the bytes.
    store.ReplaceImage(GamePicture(5, 3, [](int x, int y) { return 1 + x + 5 * y; }));
    store.SaveToFile(dir.filePath("odd.bmp"));
    const QByteArray file = ReadFile(dir.filePath("odd.bmp"));
    // Five pixels take a row of 8 bytes, and three rows make 24. The image size field must count
    // the padding as well.
    QCOMPARE(file.size(), 1078 + 3 * 8);
    QCOMPARE(U32(file, 2), uint32_t(1078 + 24));
    QCOMPARE(U32(file, 34), 24u);
    // Bottom row first; three padding bytes of 0 after each row of five.
    QCOMPARE(file.mid(1078).toHex(' '), QByteArray::fromHex("0b0c0d0e0f000000"
                                                            "060708090a000000"
                                                            "0102030405000000")
                                            .toHex(' '));
}

void TestBmpFile::saveThenLoadKeepsEveryIndex() {
    QTemporaryDir dir;
    ImageStore store;
    // Values stay within 0 to 191 because higher ones would rightly come back as 0. Index 0 does
    // make the detour: it is 255 in the file and 0 again after loading.
    const QImage picture = GamePicture(164, 256, [](int x, int y) { return (x + 3 * y) % 192; });
    store.ReplaceImage(picture);
    store.SaveToFile(dir.filePath("r.bmp"));
    ImageStore loaded;
    loaded.LoadFromFile(dir.filePath("r.bmp"));
    QCOMPARE(loaded.ErrorCode, uint16_t(0));
    QCOMPARE(loaded.Image.size(), QSize(164, 256));
    QCOMPARE(Pixels(loaded.Image), Pixels(picture));
    // Compares the bottom-up buffer too, padding included, and not just the picture made from it.
    QCOMPARE(loaded.IndexBuffer(), store.IndexBuffer());
}

// Several rows have two things wrong at once; the message shows which check comes first. Together
// they fix this order: file type, complete headers, bits per pixel, and then compression. Moving a
// check in the reader changes the message a user sees for such files.
void TestBmpFile::readerChecks_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("message");

    // Starts from a good file and changes just what the row is about, so the message can be traced
    // to that change.
    auto with = [](const std::function<void(Bmp&)>& change) {
        Bmp b;
        change(b);
        return b.Bytes();
    };
    const QByteArray good = Bmp().Bytes();

    QTest::newRow("missing file") << QByteArray() << false << int(MsgNotFound);
    QTest::newRow("empty file") << QByteArray() << true << 5;
    // One byte is too short to hold the type, so this is "no valid bitmap" like the empty file,
    // not a header cut short.
    QTest::newRow("one byte B") << QByteArray("B") << true << 5;
    // The type is complete and right here, but the headers are not, which gives message 3. The
    // next row has the same length with another type and gets 5.
    QTest::newRow("20 bytes starting BM") << good.left(20) << true << 3;
    QTest::newRow("20 other bytes") << QByteArray("MB").append(good.mid(2, 18)) << true << 5;
    // One byte less than the 14 + 40 that the two headers need.
    QTest::newRow("53 bytes starting BM") << good.left(53) << true << 3;
    // The headers are judged short before their bit count: 30 bytes reach it.
    QTest::newRow("short headers with 4 bits") << with([](Bmp& b) { b.bits = 4; }).left(30) << true << 3;
    // Eight bytes are two rows of four 4-bit pixels: 2 bytes a row, padded to 4.
    QTest::newRow("4-bit") << with([](Bmp& b) {
        b.bits = 4;
        b.table = GameColorTable().mid(0, 16);
        b.pixels = QByteArray(8, '\x11');
    }) << true << 7;
    // Twelve bytes a row for four pixels, two rows, no padding needed.
    QTest::newRow("24-bit") << with([](Bmp& b) {
        b.bits = 24;
        b.table.clear();
        b.pixels = QByteArray(24, '\x7F');
    }) << true << 7;
    QTest::newRow("type before bits") << with([](Bmp& b) {
        b.type = "BA";
        b.bits = 24;
    }) << true << 5;
    QTest::newRow("bits before compression") << with([](Bmp& b) {
        b.bits = 4;
        b.compression = 2;
    }) << true << 7;
    // The headers are complete, but the table would run to 1078.
    QTest::newRow("colour table cut short") << good.left(600) << true << 1;
    // A single missing byte is enough for refusal; the reader does not fill up the last row.
    QTest::newRow("pixels cut short") << good.left(good.size() - 1) << true << 3;
    QTest::newRow("no pixels at all") << good.left(1078) << true << 3;
    QTest::newRow("compression 2") << with([](Bmp& b) { b.compression = 2; }) << true << 5;
    QTest::newRow("compression 3") << with([](Bmp& b) { b.compression = 3; }) << true << 5;
    // Pixels are given explicitly in this and the next rows, because the defaults would yield none
    // for an empty picture. With bytes present, the refusal comes from the dimension and not from
    // missing data.
    QTest::newRow("width 0") << with([](Bmp& b) {
        b.width = 0;
        b.pixels = QByteArray(8, 1);
    }) << true << 5;
    QTest::newRow("height 0") << with([](Bmp& b) {
        b.height = 0;
        b.pixels = QByteArray(8, 1);
    }) << true << 5;
    QTest::newRow("negative width") << with([](Bmp& b) {
        b.width = -4;
        b.pixels = QByteArray(8, 1);
    }) << true << 5;
    QTest::newRow("absurd width") << with([](Bmp& b) {
        b.width = 0x7FFFFFFF;
        b.pixels = QByteArray(8, 1);
    }) << true << 5;
    // This height has no positive counterpart in 32 bits, so a reader that simply negates it would
    // overflow.
    QTest::newRow("absurd negative height") << with([](Bmp& b) {
        b.height = INT32_MIN;
        b.pixels = QByteArray(8, 1);
    }) << true << 5;
    // A width that is possible in itself: the file is called too short (3), not invalid (5).
    QTest::newRow("width beyond the pixels") << with([](Bmp& b) {
        b.width = 60000;
        b.pixels = QByteArray(8, 1);
    }) << true << 3;
    // The control row: the unchanged file must load, or the refusals above would mean little.
    QTest::newRow("good") << good << true << 0;
}

void TestBmpFile::readerChecks() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(int, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.bmp");
    if (exists) QVERIFY(WriteFile(path, content));

    ImageStore store;
    store.LoadFromFile(path);
    QCOMPARE(int(store.ErrorCode), message);
    QCOMPARE(store.LoadFailed, message != 0);
    // An error and a picture exclude each other: any message other than 0 must leave the picture
    // null.
    QCOMPARE(store.Image.isNull(), message != 0);

    // The in-memory reader judges the same bytes the same way.
    if (!exists) return;
    // LoadFromData has no file to miss, so the row without a file has ended before this point.
    ImageStore fromData;
    fromData.LoadFromData(content);
    QCOMPARE(int(fromData.ErrorCode), message);
}

void TestBmpFile::unreadableNamesSayWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("message");
    QTest::newRow("missing file") << "missing" << int(MsgNotFound);
    QTest::newRow("missing folder in the path") << "missing folder" << int(MsgNotFound);
    QTest::newRow("a file as a folder in the path") << "file as folder" << int(MsgNotFound);
    QTest::newRow("link to nothing") << "dangling link" << int(MsgNotFound);
    QTest::newRow("directory") << "directory" << int(MsgDirectory);
    QTest::newRow("link to a directory") << "link to directory" << int(MsgDirectory);
    QTest::newRow("file without read permission") << "unreadable" << int(MsgNoPermission);
    QTest::newRow("file in a folder without permission") << "closed folder" << int(MsgNoPermission);
}

void TestBmpFile::unreadableNamesSayWhy() {
    QFETCH(QString, kind);
    QFETCH(int, message);
    QTemporaryDir dir;
    // A temporary folder is open to its owner alone. Others get read and search rights here, so
    // that when the reader runs as 'nobody' it is stopped by the file or folder under test and not
    // already by this one.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QByteArray good = Bmp().Bytes();
    const QString file = dir.filePath("car.bmp");
    QVERIFY(WriteFile(file, good));
    // No file of this name is made at first, so the row "missing" needs no further set-up.
    QString path = dir.filePath("other.bmp");
    // Declared after `dir`, so if a check fails and returns early, the process becomes root again
    // before the folder is removed.
    std::optional<EffectiveUser> user;
    if (kind == "missing folder") path = dir.filePath("no/such/car.bmp");
    // The path goes through a regular file as if it were a folder. The system reports that
    // differently from a missing name, but the user should read the same message.
    if (kind == "file as folder") path = file + "/car.bmp";
    if (kind == "dangling link") QVERIFY(QFile::link(dir.filePath("gone.bmp"), path));
    if (kind == "directory") QVERIFY(QDir(dir.path()).mkpath(path));
    if (kind == "link to directory") QVERIFY(QFile::link(dir.path(), path));
    if (kind == "unreadable" || kind == "closed folder") {
        if (kind == "unreadable") {
            path = file;
            // Write permission for the owner and nothing else: neither the owner nor 'nobody' can
            // read it, so the row works for both kinds of run.
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        } else {
            // The file inside is readable; what is missing is the right to pass through the
            // folder, so even its existence cannot be checked.
            QVERIFY(QDir(dir.path()).mkdir("closed"));
            path = dir.filePath("closed/car.bmp");
            QVERIFY(WriteFile(path, good));
            QVERIFY(QFile::setPermissions(dir.filePath("closed"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        // Root reads every file: the reader runs as another user then.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr) QSKIP("no user 'nobody' here");
            // From here to the reset below, file access is judged with the rights of 'nobody'.
            user.emplace(nobody->pw_uid, nobody->pw_gid);
            QVERIFY(user->active);
        }
    }
    ImageStore store;
    store.LoadFromFile(path);
    QCOMPARE(int(store.ErrorCode), message);
    QVERIFY(store.LoadFailed);
    QVERIFY(store.Image.isNull());
    // Starts with content so that the last check proves the function empties the buffer on failure
    // and does not merely leave it alone.
    QByteArray bytes("left over");
    QCOMPARE(int(ReadFileStart(path, 100, bytes)), message);
    QVERIFY(bytes.isEmpty());
    // Rights must be back before the permissions of the closed folder are changed, which only its
    // owner or root may do.
    user.reset();
    // The folder can be emptied again.
    if (kind == "closed folder")
        QVERIFY(QFile::setPermissions(dir.filePath("closed"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestBmpFile::onlyRegularFilesAreRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a writer") << "fifo"; // opening it for reading would wait for ever
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("socket") << "socket";
    QTest::newRow("device") << "device";
}

void TestBmpFile::onlyRegularFilesAreRead() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("car.bmp");
    // Used by the socket case alone, which binds to `path` itself; the other kinds point `path`
    // elsewhere.
    const QByteArray name = QFile::encodeName(path);
    if (kind.contains("fifo")) {
        const QString fifo = dir.filePath("fifo");
        // Readable by its owner, so permission is not the reason for the refusal.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        if (kind == "fifo")
            path = fifo;
        else
            QVERIFY(QFile::link(fifo, path));
    } else if (kind == "socket") {
        // Binding creates the socket's name in the folder, and closing the descriptor does not
        // remove it, so the file is there for the reader to find.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that at least one zero byte of the cleared address remains as the end
        // of the name.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // The result is kept until after the close, because a failing QVERIFY returns from the
        // test and would leave the descriptor open.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        QVERIFY(bound);
    } else {
        path = "/dev/zero"; // endless bytes: not read up to a limit either
    }
    ImageStore store;
    store.LoadFromFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(5));
    QVERIFY(store.LoadFailed);
    QVERIFY(store.Image.isNull());
}

void TestBmpFile::sizeLimit_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bitmap");
    QTest::addColumn<int>("message");
    // The two middle sizes are the last one accepted and the first one refused. The accepted file
    // is a small bitmap followed by zeros, so extra bytes after the pixels are no error.
    QTest::newRow("65 527 bytes, a bitmap") << 65527 << true << 0;
    QTest::newRow("65 528 bytes, a bitmap") << 65528 << true << 6;
    QTest::newRow("65 528 bytes, not a bitmap") << 65528 << false << 6; // size is judged before type
    QTest::newRow("70 000 bytes, not a bitmap") << 70000 << false << 6;
    QTest::newRow("65 527 bytes, not a bitmap") << 65527 << false << 5;
}

// A picture of other than 8 bits per pixel is told so at any size, a
// true-colour car (126 KB) too; a large 8-bit one is too large.
void TestBmpFile::largeBitmapOfOtherDepth_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("message");
    QTest::newRow("24 bits") << 24 << 40 << 7;
    QTest::newRow("32 bits, version 5 header") << 32 << 124 << 7;
    QTest::newRow("4 bits") << 4 << 40 << 7;
    QTest::newRow("8 bits") << 8 << 40 << 6;
}

void TestBmpFile::largeBitmapOfOtherDepth() {
    QFETCH(int, bits);
    QFETCH(int, headerSize);
    QFETCH(int, message);
    Bmp b;
    b.bits = uint16_t(bits);
    b.headerSize = uint32_t(headerSize);
    b.width = 256;
    b.height = 164;
    // No table, so the file is 14 + header size + 70000 bytes, for example 70054 with a 40-byte
    // header. The pixel count need not fit the depth, since these files are refused before their
    // pixels matter.
    b.table.clear();
    b.pixels = QByteArray(70000, '\x40');
    const QByteArray file = b.Bytes();
    // Guards the premise: at this size an 8-bit file is too large, so message 7 can only come from
    // looking at the depth first.
    QVERIFY(file.size() >= 65528);
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("big.bmp"), file));
    ImageStore store;
    store.LoadFromFile(dir.filePath("big.bmp"));
    QCOMPARE(int(store.ErrorCode), message);
    QVERIFY(store.Image.isNull());
    // The headers have to be read to tell the depth, and they stay in the store after the refusal.
    if (message == 7) QCOMPARE(int(store.InfoHeader.BitCount), bits);
    ImageStore fromData;
    fromData.LoadFromData(file);
    QCOMPARE(int(fromData.ErrorCode), message);
}

void TestBmpFile::sizeLimit() {
    QFETCH(int, size);
    QFETCH(bool, bitmap);
    QFETCH(int, message);
    QByteArray content = Bmp().Bytes();
    if (!bitmap) content[0] = 'X';
    // Grows the 1086 bytes to the exact size wanted: 65527 needs 64441 zeros.
    content.append(QByteArray(size - content.size(), '\0'));
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("big.bmp"), content));
    ImageStore store;
    store.LoadFromFile(dir.filePath("big.bmp"));
    QCOMPARE(int(store.ErrorCode), message);
    if (message == 6) { // refused before anything is read
        QCOMPARE(store.FileHeader.Type, uint16_t(0));
        QCOMPARE(store.InfoHeader.BitCount, uint16_t(0));
    }
}

void TestBmpFile::failedLoadLeavesStoreEmpty() {
    // A file whose pixels are cut short is not shown half-read.
    Bmp b;
    b.width = 256;
    b.height = 164;
    b.pixels = StoredRows(256, 164, [](int x, int) { return uint8_t(x % 192); });
    ImageStore store;
    // Headers and table are complete and 28922 of the 41984 pixel bytes are there, so the failure
    // comes late, when a half-filled picture would be possible.
    store.LoadFromData(b.Bytes().left(30000));
    QCOMPARE(store.ErrorCode, uint16_t(3));
    QVERIFY(store.LoadFailed);
    QVERIFY(store.Image.isNull());
    QVERIFY(store.IndexBuffer().empty());
    // The headers keep what was read.
    QCOMPARE(store.InfoHeader.Width, 256);

    // A later good load is judged on its own.
    store.LoadFromData(b.Bytes());
    // The same store object is used again, so the error code and flag from the failed load must be
    // cleared by the next one.
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QVERIFY(!store.LoadFailed);
}

void TestBmpFile::gameFileLoads() {
    Bmp b;
    b.width = 6;
    b.height = 3;
    // Stored bottom-up: file row r is picture row 2 - r.
    const int rows[3][6] = {{0, 1, 2, 3, 4, 5}, {191, 192, 200, 255, 10, 17}, {31, 30, 29, 28, 27, 26}};
    // rows[] is written as the picture looks, top row first, and turned over here for the file.
    b.pixels = StoredRows(6, 3, [&](int x, int r) { return uint8_t(rows[2 - r][x]); });
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(store.Image.format(), QImage::Format_Indexed8);
    QCOMPARE(store.Image.colorTable(), GameColorTable());
    QCOMPARE(Pixels(store.Image),
             QList<int>({0, 1, 2, 3, 4, 5, 191, 0, 0, 0, 10, 17, 31, 30, 29, 28, 27, 26}));
    // Six pixels are stored in rows of 8 bytes, three rows make 24.
    QCOMPARE(store.Stride, 8u);
    QCOMPARE(store.PixelBufferSize, 24u);
    // Bottom row first, two zero bytes after each six pixels. The values 192, 200 and 255 are
    // already 0 here: the buffer holds the converted indices, not the bytes of the file.
    const std::vector<uint8_t> expected = {31, 30, 29, 28, 27, 26, 0, 0, 191, 0, 0, 0,
                                           10, 17, 0,  0,  0,  1,  2, 3, 4,   5, 0, 0};
    QCOMPARE(store.IndexBuffer(), expected);
    // The file's headers are kept as read.
    QCOMPARE(store.InfoHeader.XPelsPerMeter, 2835);
    QCOMPARE(store.FileHeader.OffBits, 1078u);
}

void TestBmpFile::foreignColoursMatchNearest() {
    Bmp b;
    b.width = 4;
    b.height = 1;
    // All entries begin as black, which the palette lacks; the four that the pixels use are set
    // below.
    b.table = QList<QRgb>(256, qRgb(0, 0, 0));
    b.table[0] = qRgb(0xFF, 0xFF, 0xFE); // next to FFFFFF, entry 31
    b.table[1] = qRgb(0x97, 0xAB, 0x7F); // the background colour
    b.table[2] = qRgb(0xDF, 0x3F, 0x4C); // next to entry 45
    b.table[3] = qRgb(0x00, 0x00, 0x00); // nearest is 131313, entry 1
    b.pixels = StoredRows(4, 1, [](int x, int) { return uint8_t(x); });
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(store.ErrorCode, uint16_t(0));
    // The background colour becomes 0 by an exact match. The other three take the index of the
    // closest palette entry.
    QCOMPARE(Pixels(store.Image), QList<int>({31, 0, 45, 1}));
}

void TestBmpFile::shortColourTableFollowsPixelOffset() {
    // Four entries, pixels right after them (offset 70, not 1078); index 9 is
    // beyond the table and shows black.
    Bmp b;
    b.width = 5;
    b.height = 1;
    // The table ends at 14 + 40 + 4 * 4 = 70. A reader that assumed 256 entries would take pixel
    // bytes for colours and look for pixels at 1078.
    b.colorsUsed = 4;
    b.table = {GameColor(31), GameColor(45), GameColor(0), GameColor(100)};
    // The last pixel refers to entry 9, which this file does not have. Black is not in the
    // palette, so it ends up as entry 1, its nearest match.
    b.pixels = StoredRows(5, 1, [](int x, int) { return uint8_t(x < 4 ? x : 9); });
    const QByteArray file = b.Bytes();
    QCOMPARE(U32(file, 10), 70u);
    ImageStore store;
    store.LoadFromData(file);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(Pixels(store.Image), QList<int>({31, 45, 0, 100, 1}));
}

void TestBmpFile::longerHeaders_data() {
    QTest::addColumn<int>("headerSize");
    QTest::newRow("108 (version 4)") << 108;
    QTest::newRow("124 (version 5)") << 124;
    QTest::newRow("40") << 40;
}

void TestBmpFile::longerHeaders() {
    QFETCH(int, headerSize);
    Bmp b;
    b.headerSize = uint32_t(headerSize);
    b.width = 3;
    b.height = 2;
    // Row 0 in the file, with 20 to 22, is the bottom row, so the picture starts with 23. If the
    // table were read from 54 whatever the header size, the longer headers would shift the
    // colours.
    b.pixels = StoredRows(3, 2, [](int x, int r) { return uint8_t(20 + x + 3 * r); });
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(Pixels(store.Image), QList<int>({23, 24, 25, 20, 21, 22}));
}

void TestBmpFile::invalidOffsetsFallBackToStandard_data() {
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("pixelOffset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("pixel offset 0") << 40 << 0 << 3 << 2;
    QTest::newRow("pixel offset inside the header") << 40 << 20 << 3 << 2;
    QTest::newRow("pixel offset past the end") << 40 << 1000000 << 3 << 2;
    // With 56 bytes of header the table would end at 14 + 56 + 1024 = 1094, beyond the pixel
    // offset, so the fields contradict each other.
    QTest::newRow("header size 56") << 56 << 1078 << 3 << 2;
    // The offset is followed only at or after the end of the 256-entry table
    // the header describes, and only where the rows still fit in the file.
    QTest::newRow("car file, pixel offset 1000") << 40 << 1000 << 256 << 164;
    QTest::newRow("car file, pixel offset 2000") << 40 << 2000 << 256 << 164;
    QTest::newRow("car file, pixel offset 1077") << 40 << 1077 << 256 << 164;
    // One byte too far: 1079 + 41984 = 43063, but the file has 43062 bytes. The row before misses
    // on the other side, one byte inside the table.
    QTest::newRow("car file, pixel offset 1079") << 40 << 1079 << 256 << 164;
    QTest::newRow("pixel offset inside the table") << 40 << 1000 << 3 << 2;
    QTest::newRow("rows beyond the end") << 40 << 1080 << 3 << 2;
    // This header would put the end of the table at 14 + 124 + 1024 = 1162, so pixels at 1078
    // cannot be right.
    QTest::newRow("version 5 header, pixel offset 1078") << 124 << 1078 << 3 << 2;
}

void TestBmpFile::invalidOffsetsFallBackToStandard() {
    QFETCH(int, headerSize);
    QFETCH(int, pixelOffset);
    QFETCH(int, width);
    QFETCH(int, height);
    // A standard layout whose fields lie: table at 54, pixels at 1078.
    auto value = [](int x, int r) { return uint8_t(1 + (x * 3 + r * 7) % 191); };
    Bmp b;
    b.width = width;
    b.height = height;
    b.pixels = StoredRows(width, height, value);
    QByteArray file = b.Bytes();
    // Confirms that the bytes really have the standard layout before the two fields are falsified.
    QCOMPARE(file.size(), 1078 + StrideOf(width) * height);
    // Overwrites the pixel offset at 10 and the header size at 14, low byte first, without moving
    // anything else in the file.
    for (int i = 0; i < 4; ++i) {
        file[10 + i] = char(uint8_t(uint32_t(pixelOffset) >> (8 * i)));
        file[14 + i] = char(uint8_t(uint32_t(headerSize) >> (8 * i)));
    }
    ImageStore store;
    store.LoadFromData(file);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QList<int> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expected.append(value(x, height - 1 - y)); // rows bottom-up
    QCOMPARE(Pixels(store.Image), expected);
}

// The counterpart to the fallback test: here the unusual offsets are true, and a reader that fell
// back to 54 and 1078 would get wrong pixels.
void TestBmpFile::validOffsetsAreFollowed_data() {
    QTest::addColumn<int>("headerSize");
    QTest::addColumn<int>("colorsUsed"); // 0: 256
    QTest::addColumn<int>("gap");        // bytes between the table and the pixels
    QTest::newRow("gap after the table") << 40 << 256 << 22;
    QTest::newRow("colours used 0 means 256, with a gap") << 40 << 0 << 4;
    QTest::newRow("16 colours, pixels right after them") << 40 << 16 << 0;
    QTest::newRow("16 colours, then a gap") << 40 << 16 << 100;
    QTest::newRow("version 4 header, pixels at 1146") << 108 << 256 << 0;
    QTest::newRow("version 5 header, pixels at 1162") << 124 << 256 << 0;
    QTest::newRow("version 5 header, 2 colours") << 124 << 2 << 0;
    QTest::newRow("OS/2 2.x header, pixels at 1102") << 64 << 256 << 0;
    QTest::newRow("OS/2 2.x header, 16 colours, then a gap") << 64 << 16 << 8;
}

void TestBmpFile::validOffsetsAreFollowed() {
    QFETCH(int, headerSize);
    QFETCH(int, colorsUsed);
    QFETCH(int, gap);
    // By the format's rule, 0 colours used stands for the full table of an 8-bit picture.
    const int entries = colorsUsed == 0 ? 256 : colorsUsed;
    Bmp b;
    b.headerSize = uint32_t(headerSize);
    b.colorsUsed = uint32_t(colorsUsed);
    b.width = 6;
    b.height = 2;
    b.table.clear();
    // Shifting the colours by one tells apart a reader that looks pixels up in the table from one
    // that takes them over as game indices.
    for (int i = 0; i < entries; ++i) // entry i holds game colour i + 1
        b.table.append(GameColor(i + 1));
    // For 16 colours, a 40-byte header and a gap of 100, this is 14 + 40 + 64 + 100 = 218.
    const int offset = 14 + headerSize + 4 * entries + gap;
    b.pixelOffset = offset;
    // The remainder keeps pixels inside a short table: with 2 colours they alternate between
    // entries 0 and 1.
    b.pixels = StoredRows(6, 2, [&](int x, int r) { return uint8_t((x + 5 * r) % entries); });
    const QByteArray file = b.Bytes();
    QCOMPARE(U32(file, 10), uint32_t(offset));
    ImageStore store;
    store.LoadFromData(file);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QList<int> expected;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            expected.append(1 + (x + 5 * (1 - y)) % entries);
    QCOMPARE(Pixels(store.Image), expected);
}

void TestBmpFile::os2CoreHeader_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pixelOffset"); // -1: right after the table
    QTest::newRow("256 entries, pixels after them") << 6 << 2 << 256 << -1;
    QTest::newRow("127 x 64, rows padded") << 127 << 64 << 256 << -1;
    // The pixel offset is 86, and the reader must conclude from it that the table has 20 entries.
    QTest::newRow("20 entries, pixels right after them") << 6 << 2 << 20 << -1;
    // The room up to the pixels would hold 259 entries, (804 - 26) / 3, but an 8-bit picture has
    // no more than 256, and that is the number expected.
    QTest::newRow("256 entries, then a gap") << 6 << 2 << 256 << 26 + 768 + 10;
    // An offset that cannot be: the whole table, the pixels after it.
    QTest::newRow("pixel offset 0") << 6 << 2 << 256 << 0;
    // CoreBmp writes the 100000 into the field and leaves the pixels right after the table, at
    // 794.
    QTest::newRow("pixel offset past the end") << 6 << 2 << 256 << 100000;
}

// Read as the header describes: three-byte entries from offset 26, every
// pixel in the colour of its own entry.
void TestBmpFile::os2CoreHeader() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, entries);
    QFETCH(int, pixelOffset);
    QList<QRgb> table;
    // Uses game colours 1 to 191, so no entry has the background colour and the expected indices
    // follow directly from the entry number.
    for (int i = 0; i < entries; ++i) // entry i holds game colour 1 + i % 191
        table.append(GameColor(1 + i % 191));
    auto value = [&](int x, int r) { return uint8_t((x * 7 + r * 3) % entries); };
    const QByteArray file = CoreBmp(width, height, table, StoredRows(width, height, value), pixelOffset);
    ImageStore store;
    store.LoadFromData(file);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(store.Image.size(), QSize(width, height));
    QList<int> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            expected.append(1 + value(x, height - 1 - y) % 191); // rows bottom-up
    QCOMPARE(Pixels(store.Image), expected);
    // The table starts after 14 + 12 bytes of headers and has three bytes an entry, without the
    // fourth byte of the later formats.
    QCOMPARE(store.LastFileParts().TableOffset, int64_t(26));
    QCOMPARE(store.LastFileParts().TableEntryBytes, 3);
    QCOMPARE(store.LastFileParts().TableEntries, entries);

    // The program saves it in its own layout, every pixel kept.
    ImageStore again;
    // EncodeFile gives the bytes of a save without touching the disk. The expected indices are all
    // at least 1, so none is rewritten as background on the way.
    again.LoadFromData(store.EncodeFile());
    QCOMPARE(Pixels(again.Image), expected);
}

void TestBmpFile::os2CoreHeaderRefused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("message");
    const QByteArray pixels = StoredRows(6, 2, [](int x, int) { return uint8_t(x); });
    const QByteArray good = CoreBmp(6, 2, GameColorTable(), pixels);
    QTest::newRow("pixels cut short") << good.left(good.size() - 1) << 3;
    // The 256 entries need 768 bytes and 700 are there. As with the longer header, a table cut
    // short is message 1, not 3.
    QTest::newRow("table cut short") << good.left(26 + 700) << 1;
    // Six pixels of three bytes make 18, padded to 20, for two rows.
    QTest::newRow("24 bits per pixel") << CoreBmp(6, 2, {}, QByteArray(2 * 20, '\x10'), -1, 24) << 7;
    QTest::newRow("width 0") << CoreBmp(0, 2, GameColorTable(), pixels) << 5;
    QTest::newRow("good") << good << 0;
}

void TestBmpFile::os2CoreHeaderRefused() {
    QFETCH(QByteArray, file);
    QFETCH(int, message);
    ImageStore store;
    store.LoadFromData(file);
    QCOMPARE(int(store.ErrorCode), message);
}

void TestBmpFile::negativeHeightIsTopDown() {
    Bmp b;
    b.width = 3;
    // The sign only states the row order: the loaded picture is 2 high, and the first row in the
    // file is its top row.
    b.height = -2;
    b.pixels = StoredRows(3, 2, [](int x, int r) { return uint8_t(50 + x + 3 * r); });
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(store.Image.size(), QSize(3, 2));
    QCOMPARE(Pixels(store.Image), QList<int>({50, 51, 52, 53, 54, 55}));
    // The index buffer is bottom-up as always.
    QCOMPARE(store.IndexBuffer(), std::vector<uint8_t>({53, 54, 55, 0, 50, 51, 52, 0}));
}

void TestBmpFile::rle8Decodes() {
    Bmp b;
    b.width = 6;
    b.height = 4;
    // Compression 1 is run-length encoding for 8-bit pixels: a count and a value, or a zero
    // followed by a code.
    b.compression = 1;
    // Drawing starts at the bottom left. The move comes at the start of the second row from the
    // bottom and goes to column 2 of the third, so the two 4s land in columns 2 and 3 there.
    // Pixels that are skipped keep entry 0, which is the background, and the run of eight fills
    // the six columns of the top row.
    b.pixels = QByteArray::fromHex("0305"         // bottom row: three of 5
                                   "000307080900" // literal 7 8 9, odd: one padding byte
                                   "0000"         // end of line
                                   "00020201"     // move right 2 and up 1: this row stays empty
                                   "0204"         // two of 4
                                   "0000"
                                   "0801"   // eight of 1, clipped at the right edge
                                   "0001"); // end of bitmap
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(Pixels(store.Image),
             QList<int>({1, 1, 1, 1, 1, 1, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 7, 8, 9}));
    QCOMPARE(store.Image.size(), QSize(6, 4));
}

void TestBmpFile::rle8Errors_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("message");
    // A count with no value after it.
    QTest::newRow("ends inside a run") << 4 << 2 << QByteArray::fromHex("04") << 3;
    // The first row is drawn and ended, but nothing follows for the second, and there is no end
    // mark to say that this is intended.
    QTest::newRow("ends before the last row") << 4 << 2 << QByteArray::fromHex("04010000") << 3;
    QTest::newRow("literal cut short") << 4 << 2 << QByteArray::fromHex("0004010203") << 3;
    QTest::newRow("move cut short") << 4 << 2 << QByteArray::fromHex("000201") << 3;
    // The end mark may be missing as long as the rows are complete.
    QTest::newRow("lines without end of bitmap") << 4 << 2
                                                 << QByteArray::fromHex("040100000402"
                                                                        "0000")
                                                 << 0;
    // The move goes 255 right and 255 up in a 4 x 2 picture. What is drawn there is dropped, and
    // the reader must not write outside its buffer.
    QTest::newRow("move far beyond the top") << 4 << 2 << QByteArray::fromHex("0002FFFF0401") << 0;
    // Three runs of 255 for a row of four pixels: the rest of each run is clipped and does not
    // flow into another row.
    QTest::newRow("runs far past the edge") << 4 << 1 << QByteArray::fromHex("FF01FF01FF010001") << 0;
    // The file itself is tiny, so the size of the unpacked picture has to be judged before memory
    // is set aside for it.
    QTest::newRow("too large a picture") << 65535 << 65535 << QByteArray::fromHex("0001") << 6;
    // 256 * 251 pixels plus 1078 bytes make 65334, below the 65527 a file may have; one more row
    // would make 65590.
    QTest::newRow("just within the limit") << 256 << 251 << QByteArray::fromHex("0001") << 0;
    // Run-length data is defined for bottom-up pictures, so a negative height is refused as
    // invalid.
    QTest::newRow("top-down") << 4 << -2 << QByteArray::fromHex("0001") << 5;
}

void TestBmpFile::rle8Errors() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, data);
    QFETCH(int, message);
    Bmp b;
    b.width = width;
    b.height = height;
    b.compression = 1;
    // Goes into the file as it is. Since it is not empty, Bmp does not try to make rows for the
    // stated width and height.
    b.pixels = data;
    ImageStore store;
    store.LoadFromData(b.Bytes());
    QCOMPARE(int(store.ErrorCode), message);
    QCOMPARE(store.Image.isNull(), message != 0);
}

void TestBmpFile::readOnlyTargetIsNotReplaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.bmp");
    QVERIFY(WriteFile(path, "original"));
    // The folder stays writable, so replacing the file by renaming a new one over it would be
    // possible. The save must respect the permissions of the file and refuse.
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 5; }));
    store.SaveToFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(2));
    QCOMPARE(ReadFile(path), QByteArray("original"));
    QCOMPARE(LeftoverFiles(dir.path(), "ro.bmp"), QStringList());
}

void TestBmpFile::missingDirectoryOrDirectoryTarget_data() {
    QTest::addColumn<QString>("relative");
    // Both rows expect message 2, as nothing can be opened for writing under either name.
    QTest::newRow("missing directory") << "no/such/dir/x.bmp";
    QTest::newRow("target is a directory") << "sub";
}

void TestBmpFile::missingDirectoryOrDirectoryTarget() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    ImageStore store;
    const QImage picture = GamePicture(4, 4, [](int x, int) { return x; });
    store.ReplaceImage(picture);
    store.SaveToFile(dir.filePath(relative));
    QCOMPARE(store.ErrorCode, uint16_t(2));
    QCOMPARE(Pixels(store.Image), Pixels(picture)); // the picture is the caller's to keep
    // The folder must not have been replaced by a file of its name.
    QVERIFY(QFileInfo(dir.filePath("sub")).isDir());
}

void TestBmpFile::failedWriteKeepsOriginal_data() {
    QTest::addColumn<int>("limit");
    // Ten bytes end inside the headers. The other row's 2000 bytes lie past 1078 and so end among
    // the pixels.
    QTest::newRow("headers cannot be written") << 10;
    QTest::newRow("pixels cannot be written") << 2000;
}

void TestBmpFile::failedWriteKeepsOriginal() {
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString path = dir.filePath("car.bmp");
    QVERIFY(WriteFile(path, "the previous save"));
    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int x, int) { return x % 192; }));
    {
        // The inner scope lifts the limit before the results are checked and before the second
        // save.
        FileSizeLimit small{rlim_t(limit)};
        QVERIFY(small.active);
        store.SaveToFile(path);
    }
    QCOMPARE(store.ErrorCode, uint16_t(4));
    QCOMPARE(ReadFile(path), QByteArray("the previous save"));
    // The partly written file must be gone as well, not just the original intact.
    QCOMPARE(LeftoverFiles(dir.path(), "car.bmp"), QStringList());

    // Once writing works again the same store saves normally.
    store.SaveToFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(ReadFile(path).size(), 43062);
}

void TestBmpFile::replacingKeepsPermissions() {
    QTemporaryDir dir;
    const QString path = dir.filePath("car.bmp");
    QVERIFY(WriteFile(path, "old"));
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // Mode 640, which differs from what a new file commonly gets, so lost permissions would be
    // noticed.
    QVERIFY(QFile::setPermissions(path, perms));
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 7; }));
    store.SaveToFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(ReadFile(path).size(), 1078 + 16);
    // Owner, group and other bits (the "user" bits depend on who runs the test).
    QCOMPARE(QFile::permissions(path) & 0xF0FF, perms & 0xF0FF);
    QCOMPARE(LeftoverFiles(dir.path(), "car.bmp"), QStringList());
}

void TestBmpFile::saveThroughSymlinkReplacesItsTarget() {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.bmp"), link = dir.filePath("link.bmp");
    QVERIFY(WriteFile(real, "old"));
    QVERIFY(QFile::link(real, link));
    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 7; }));
    store.SaveToFile(link);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    // A rename over the name that was given would have turned the link into a regular file and
    // left the real one old.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFile(real).size(), 1078 + 16);
}

// One set-up for the ways a save can go: a car file "the previous save"
// with mode 640 (at `real`), links to it, a save to `saved` under `fault`.
// Names starting with '@' are made absolute in the test folder.
void TestBmpFile::saveFaults_data() {
    QTest::addColumn<QStringList>("links"); // "link>target"
    QTest::addColumn<QString>("real");      // the file the save must change; empty: none
    QTest::addColumn<bool>("realExists");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("inPlace"); // the real file keeps its inode

    const QStringList none;
    // car.bmp leads to l2.bmp, which leads to real.bmp: following a single link is not enough.
    const QStringList chain{"car.bmp>l2.bmp", "l2.bmp>real.bmp"};
    QTest::newRow("plain file") << none << "car.bmp" << true << "car.bmp"
                                << "" << 0 << false;
    QTest::newRow("chain of links") << chain << "real.bmp" << true << "car.bmp"
                                    << "" << 0 << false;
    // The first link holds an absolute path; the second is relative and counts from its own
    // folder, so the file to change is sub/real.bmp and not one beside car.bmp.
    QTest::newRow("absolute link into another folder")
        << QStringList{"car.bmp>@sub/l2.bmp", "sub/l2.bmp>real.bmp"} << "sub/real.bmp" << true << "car.bmp"
        << "" << 0 << false;
    QTest::newRow("dangling link makes its file")
        << QStringList{"car.bmp>sub/new.bmp"} << "sub/new.bmp" << false << "car.bmp"
        << "" << 0 << false;
    // Such a chain has no end, so the save has to give up with message 2 and leave both links as
    // they are.
    QTest::newRow("loop of links") << QStringList{"car.bmp>l2.bmp", "l2.bmp>car.bmp"} << "" << false
                                   << "car.bmp"
                                   << "" << 2 << false;
    // When no temporary can be made beside the file, the old file is overwritten instead. That
    // keeps its inode, whereas a replacement brings a new one.
    QTest::newRow("no temporary: in place") << none << "car.bmp" << true << "car.bmp"
                                            << "no temporary" << 0 << true;
    QTest::newRow("no temporary: in place through links") << chain << "real.bmp" << true << "car.bmp"
                                                          << "no temporary" << 0 << true;
    // Writing in place needs an existing file; without one the save is refused and none is
    // created.
    QTest::newRow("no temporary and no file") << none << "car.bmp" << false << "car.bmp"
                                              << "no temporary" << 2 << false;
    // 4096 bytes hold the headers, the table and part of the 41984 pixel bytes.
    QTest::newRow("disk full after 4096 bytes") << chain << "real.bmp" << true << "car.bmp"
                                                << "disk full after 4096" << 4 << false;
    QTest::newRow("disk full at once") << none << "car.bmp" << true << "car.bmp"
                                       << "disk full after 0" << 4 << false;
    // The data must be known to be on the disk before the new file takes the old one's name, so a
    // failure here still leaves the old file in force.
    QTest::newRow("sync fails") << none << "car.bmp" << true << "car.bmp"
                                << "sync fails" << 4 << false;
    QTest::newRow("close fails") << none << "car.bmp" << true << "car.bmp"
                                 << "close fails" << 4 << false;
    // Faults can be combined, separated by a comma. In this and the next row the error and the
    // inode's folder entries are checked, but not the content of the old file.
    QTest::newRow("in place, disk full") << none << "car.bmp" << true << "car.bmp"
                                         << "no temporary, disk full after 4096" << 4 << true;
    QTest::newRow("in place, sync fails") << none << "car.bmp" << true << "car.bmp"
                                          << "no temporary, sync fails" << 4 << true;
}

void TestBmpFile::saveFaults() {
    QFETCH(QStringList, links);
    QFETCH(QString, real);
    QFETCH(bool, realExists);
    QFETCH(QString, saved);
    QFETCH(QString, fault);
    QFETCH(int, message);
    QFETCH(bool, inPlace);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // Relative names are left alone, because the system resolves them from the folder the link
    // lies in.
    auto absolute = [&](QString name) { return name.startsWith('@') ? dir.filePath(name.mid(1)) : name; };
    const QByteArray old = "the previous save";
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    if (realExists) {
        QVERIFY(WriteFile(dir.filePath(real), old));
        QVERIFY(QFile::setPermissions(dir.filePath(real), mode));
    }
    for (const QString& link : links) {
        const QStringList ends = link.split('>');
        // Takes the target first and then the link's own path. The target text is stored as given
        // and need not exist, which the dangling link and the loop rely on.
        QVERIFY(::symlink(QFile::encodeName(absolute(ends[1])).constData(),
                          QFile::encodeName(dir.filePath(ends[0])).constData()) == 0);
    }
    // Covers both folders, since a temporary belongs next to the real file, which may lie in sub
    // while the link does not.
    const QStringList before = Entries(dir.path()) + Entries(dir.filePath("sub"));
    const ino_t oldInode = realExists ? Inode(dir.filePath(real)) : 0;

    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int x, int y) { return (x + y) % 192; }));
    // Encoded before the save, so the file is compared with bytes that the faults could not have
    // influenced.
    const QByteArray expected = store.EncodeFile();
    {
        // Faults apply to the save alone; the scope ends before the test itself reads files and
        // links.
        InjectedFaults faults;
        faults.Apply(fault);
        store.SaveToFile(dir.filePath(saved));
    }
    QCOMPARE(int(store.ErrorCode), message);

    // The links stay links to what they named.
    for (const QString& link : links) {
        const QStringList ends = link.split('>');
        const QByteArray path = QFile::encodeName(dir.filePath(ends[0]));
        char target[4096] = {};
        // readlink does not end the text with a zero. The cleared buffer and the size reduced by
        // one provide it.
        QVERIFY(::readlink(path.constData(), target, sizeof target - 1) > 0);
        QCOMPARE(QFile::decodeName(target), absolute(ends[1]));
    }
    // Nothing left beside the files: no temporary, no replaced link.
    QStringList after = Entries(dir.path()) + Entries(dir.filePath("sub"));
    // The one new name allowed is the file made through a dangling link. Removing one occurrence
    // keeps a second entry of that name visible.
    if (message == 0 && !realExists) after.removeOne(QFileInfo(real).fileName());
    QCOMPARE(after, before);

    if (message == 0) {
        QCOMPARE(ReadFile(dir.filePath(real)), expected);
        if (realExists) QCOMPARE(QFile::permissions(dir.filePath(real)) & 0xF0FF, mode & 0xF0FF);
        if (inPlace) QCOMPARE(Inode(dir.filePath(real)), oldInode);
    } else if (realExists && !inPlace) {
        // Holds for saves through a temporary. An in-place save writes over the old bytes, so its
        // failures are not held to this check.
        QCOMPARE(ReadFile(dir.filePath(real)), old);
    } else if (!realExists && !real.isEmpty()) {
        // A failed save must not leave a new, perhaps incomplete file behind either.
        QVERIFY(!QFileInfo::exists(dir.filePath(real)));
    }
}

void TestBmpFile::replacingKeepsOwnerAndGroup() {
    if (::geteuid() != 0) QSKIP("only root can give a file to another user");
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) QSKIP("no user 'nobody' here");
    QTemporaryDir dir;
    const QString real = dir.filePath("real.bmp"), link = dir.filePath("car.bmp");
    QVERIFY(WriteFile(real, "theirs"));
    const QByteArray realName = QFile::encodeName(real);
    QVERIFY(::chown(realName.constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    QVERIFY(::chmod(realName.constData(), 0640) == 0);
    // A relative link, so the save has to resolve it from the link's folder before it can look up
    // the owner of the real file.
    QVERIFY(QFile::link("real.bmp", link));

    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 9; }));
    store.SaveToFile(link);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    struct stat st {};
    QVERIFY(::stat(realName.constData(), &st) == 0);
    // The save runs as root, so a newly made file would belong to root unless the old owner and
    // group were passed on to it.
    QCOMPARE(st.st_uid, nobody->pw_uid);
    QCOMPARE(st.st_gid, nobody->pw_gid);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(ReadFile(real), store.EncodeFile());
}

void TestBmpFile::writableFileInUnwritableFolder() {
    // A folder the user may not write, holding a file the user may: the file
    // is written in place. Root writes every folder, so root plays 'nobody'.
    QTemporaryDir dir;
    const QString path = dir.filePath("car.bmp");
    QVERIFY(WriteFile(path, "the previous save"));
    const QByteArray dirName = QFile::encodeName(dir.path()), fileName = QFile::encodeName(path);
    // Others may still read and search the folder, so 'nobody' can reach the file but not add a
    // name beside it.
    QVERIFY(::chmod(dirName.constData(), 0555) == 0);
    // Gives the write permission back however the test ends, a skip included. Being declared after
    // `dir`, it runs before the folder is removed, which an ordinary user could not do otherwise.
    const auto writable = qScopeGuard([&] { ::chmod(dirName.constData(), 0755); });
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) QSKIP("root needs the user 'nobody' for this test");
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // Makes 'nobody' the owner, so that the file is writable to the user who will save it.
        QVERIFY(::chown(fileName.constData(), uid, gid) == 0);
    }
    const ino_t inode = Inode(path);

    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int x, int) { return x % 192; }));
    {
        std::optional<EffectiveUser> user;
        // Differs only when the test runs as root; an ordinary user is already held back by the
        // folder's mode.
        if (uid != ::geteuid()) {
            user.emplace(uid, gid);
            QVERIFY(user->active);
        }
        // AT_EACCESS asks with the effective user. A plain access check goes by the real one,
        // which is still root here.
        QVERIFY(::faccessat(AT_FDCWD, dirName.constData(), W_OK, AT_EACCESS) != 0); // takes no new file
        store.SaveToFile(path);
    }
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(ReadFile(path), store.EncodeFile());
    // The same inode shows that the bytes went into the existing file.
    QCOMPARE(Inode(path), inode);
    QCOMPARE(LeftoverFiles(dir.path(), "car.bmp"), QStringList());
}

void TestBmpFile::deadTemporariesAreRemoved() {
    QTemporaryDir dir;
    QProcess live;
    // Gives a process id that is certainly in use by another process while the save runs.
    live.start("sleep", {"60"});
    QVERIFY(live.waitForStarted());
    const pid_t dead = DeadProcessId();
    QVERIFY(dead > 0);

    // Carries the id of an ended process and this machine's tag, so it is the one file below that
    // the save may delete.
    const QString deadOne = TemporaryFileName(dead, 1);
    QString otherHost = TemporaryFileName(dead, 2);
    // The third part of the name between dashes. It is swapped for another value of the same form,
    // so the name differs from a deletable one in nothing but the tag and its number.
    const QString tag = otherHost.section('-', 2, 2);
    otherHost.replace('-' + tag + '-', tag == "00000000" ? "-11111111-" : "-00000000-");
    const QStringList kept = {
        TemporaryFileName(pid_t(live.processId()), 3), // a save in progress in another process
        TemporaryFileName(::getpid(), 4),              // and one of this process
        otherHost,                                     // another machine's process ids mean nothing here
        ".raduzuzi-notes.tmp",                         // not a temporary of ours
    };
    for (const QString& name : kept + QStringList{deadOne})
        QVERIFY(WriteFile(dir.filePath(name), "partial"));

    ImageStore store;
    store.ReplaceImage(GamePicture(4, 4, [](int, int) { return 3; }));
    store.SaveToFile(dir.filePath("car.bmp"));
    // Not before the save: the owner of the first kept file has to be alive at the moment the save
    // looks for dead ones.
    live.kill();
    live.waitForFinished();
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QStringList expected = kept + QStringList{"car.bmp"};
    // Entries lists by name, so the expected names are put in order too. The comparison fails both
    // when a kept file is missing and when the dead one remains.
    expected.sort();
    QCOMPARE(Entries(dir.path()), expected);
}

void TestBmpFile::fullDiskKeepsOriginal_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("replaced") << "";
    // The space is reserved before the first byte goes over the old ones.
    QTest::newRow("in place") << "no temporary";
}

void TestBmpFile::fullDiskKeepsOriginal() {
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    // Needs the right to mount, which ordinary test runs lack; the test is then skipped.
    SmallFilesystem small(disk, 64);
    if (!small.active()) QSKIP("no right to mount a file system here");
    const QString path = disk + "/car.bmp";
    // Written while there is still room; the line below then uses up the space.
    QVERIFY(WriteFile(path, "the previous save"));
    QVERIFY(small.LeaveFree(8192)); // a car file needs 43 062 bytes

    ImageStore store;
    store.ReplaceImage(GamePicture(256, 164, [](int x, int y) { return (x * y) % 192; }));
    {
        InjectedFaults faults;
        faults.Apply(fault);
        store.SaveToFile(path);
    }
    QCOMPARE(store.ErrorCode, uint16_t(4));
    // Must hold in both rows. In place there is no second copy, so the save has to find out about
    // the missing space while the old bytes are still untouched.
    QCOMPARE(ReadFile(path), QByteArray("the previous save"));
    // The filler is the test's own; anything else would be a temporary left behind, still taking
    // up space on a full disk.
    QCOMPARE(LeftoverFiles(disk, "car.bmp"), QStringList{SmallFilesystem::FillName});

    // Frees the space again, so the second save, now without faults, shows that the same store
    // recovers.
    QVERIFY(QFile::remove(disk + "/" + SmallFilesystem::FillName));
    store.SaveToFile(path);
    QCOMPARE(store.ErrorCode, uint16_t(0));
    QCOMPARE(ReadFile(path), store.EncodeFile());
}

// Sets up an application object without a display, which is enough for QImage and for the QProcess
// used above.
QTEST_GUILESS_MAIN(TestBmpFile)
#include "test_bmp_file.moc"
