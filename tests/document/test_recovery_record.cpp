// SPDX-License-Identifier: GPL-3.0-or-later

// The recovery record of a document: written by the writer and read back it
// brings the document back exactly (the picture byte for byte as Save writes
// it, the car state, the undo and redo steps with their names, the window),
// for a car in each orientation, a free picture and pictures never saved.
// Records that are cut, damaged, foreign or huge give their reason and never
// more memory than their size allows.

#include "document/model/image_document.h"
#include "document/model/recovery_capture.h"
#include "document/model/recovery_record_format.h"
#include "document/model/recovery_writer.h"
#include "edit/clipboard_image.h"
#include "edit/transforms.h"
#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Values run from 1 to 180, one byte per pixel: at (2, 1) with seed 1 the pixel is 1 + (6 + 5 + 1)
// % 180 = 13. Two patterns of one size whose seeds differ by less than 180 differ in each pixel,
// so a mixed-up step or picture shows at once.
QImage Pattern(int width, int height, int seed) {
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5 + seed) % 180);
    return p;
}

// Bytes are read as unsigned before they are shifted; a plain char above 0x7F could be
// sign-extended and spoil the higher bytes. The bytes 46 00 00 00 (hex) give 70. There is no
// bounds check: `at` + 3 must lie inside the array.
uint32_t Le32(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Lowest byte first, the counterpart of Le32. Writing through the non-const index detaches the
// array, so a copy of a good record can be changed while the original stays intact.
void SetLe32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// The checksum made right again after a change of the payload, so that the
// reader gets past it to the structure.
void Reseal(QByteArray& b) {
    // Bytes 12 to 15 of the header hold the payload's length, bytes 16 to 19 its CRC-32; neither
    // covers the header itself. Call this after the last change to the payload, and only on an
    // array at least a header long, since the length is a subtraction.
    const int h = RecoveryRecordFormat::HeaderBytes;
    SetLe32(b, 12, uint32_t(b.size() - h));
    SetLe32(b, 16,
            uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(b.constData() + h), size_t(b.size() - h))));
}

// A small record of a free picture with one undo step, its file name empty.
RecoveryRecord SmallRecord() {
    RecoveryRecord r;
    // Seed 1 here and seed 2 in the step below keep the picture and its undo step apart. FileName
    // must stay empty: BitmapBlob counts on a name of no bytes, and a name would move every offset
    // built on it.
    r.Picture = Pattern(40, 30, 1);
    r.Bitmap = SavedBitmap(r.Picture, false, 0);
    r.Modified = true;
    r.LastEditMs = 1700000000000;
    r.UndoSteps.push_back({Pattern(40, 30, 2), 0, false, QStringLiteral("Pen")});
    return r;
}

// Offset in a record (header included) of the picture blob when the file
// name is empty: the fixed fields take 80 bytes, the name's length 4.
constexpr int BitmapBlob = RecoveryRecordFormat::HeaderBytes + 84;

// The sizes are compared first because the loop indexes both lists by the length of `read`. A
// failed comparison marks the test as failed but returns only from this helper, so the calling
// test goes on with its next line.
void CompareSteps(const std::vector<RecoveryStep>& read, const std::vector<RecoveryStep>& written) {
    QCOMPARE(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        COMPARE_PICTURES(read[i].Picture, written[i].Picture);
        QCOMPARE(read[i].Orientation, written[i].Orientation);
        QCOMPARE(read[i].CarImage, written[i].CarImage);
        QCOMPARE(read[i].Name, written[i].Name);
    }
}

} // namespace

// Most tests follow one path: build a document or a RecoveryRecord, encode it directly or through
// RecoveryWriter, read it with Decode or ReadFile, and compare the result or the Problem text. The
// damage tests go between the two halves and patch the encoded bytes at fixed offsets, so a change
// of the record's layout has to be followed in those offsets too.
class TestRecoveryRecord : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, and cleanup after it. Each row thus
    // starts in an empty folder of its own, which the row of a missing file relies on.
    void init() { QVERIFY(dir.emplace().isValid()); }
    void cleanup() { dir.reset(); }

    void recordBringsBackTheDocument_data();
    void recordBringsBackTheDocument();
    void captureSharesThePictures();
    void unchangedStepsAreNotPackedAgain_data();
    void unchangedStepsAreNotPackedAgain();
    void bigPicturesSurvive();
    void unreadableRecordsGiveTheirReason_data();
    void unreadableRecordsGiveTheirReason();
    void farWindowPlaceKeepsThePictures();
    void hugeRecordIsRefusedUnread();
    void foreignFilesAreRefused_data();
    void foreignFilesAreRefused();

private:
    // This needs the folder made by init. The _data functions run before init, so they must not
    // call it; they hand over kinds or bytes and leave the paths to the tests.
    QString Path(const QString& name) const { return dir->filePath(name); }
    std::optional<QTemporaryDir> dir;
};

// The orientation is used only by the "car" rows; the others pass 0 to fill the column. `edited`
// also gives the Modified flag expected of the record.
void TestRecoveryRecord::recordBringsBackTheDocument_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("edited");
    for (int o = 0; o < 8; ++o)
        QTest::addRow("car in orientation %d", o) << QStringLiteral("car") << o << true;
    // Its file has no reference column yet: the record has it, as a save would.
    QTest::newRow("car as opened") << QStringLiteral("car") << 0 << false;
    QTest::newRow("free picture") << QStringLiteral("free") << 0 << true;
    QTest::newRow("unnamed picture") << QStringLiteral("unnamed") << 0 << true;
    QTest::newRow("unnamed car") << QStringLiteral("unnamed car") << 0 << true;
}

void TestRecoveryRecord::recordBringsBackTheDocument() {
    QFETCH(QString, kind);
    QFETCH(int, orientation);
    QFETCH(bool, edited);
    ImageDocument doc;
    const QString opened = Path(QStringLiteral("CAR1.BMP"));
    if (kind == QLatin1String("car")) {
        QVERIFY(BmpFixture::Write(opened, CarFiles::Layout{}.Bytes(CarFiles::Fresh(orientation))));
        QCOMPARE(doc.Open(opened), 0);
        QVERIFY(doc.MaskOn());
        QCOMPARE(doc.Orientation(), int16_t(orientation));
    } else if (kind == QLatin1String("free")) {
        QVERIFY(BmpFixture::Write(opened, BmpFixture::ExpectedSave(Pattern(120, 90, 7))));
        QCOMPARE(doc.Open(opened), 0);
        QVERIFY(!doc.MaskOn());
    } else {
        const QImage piece = kind == QLatin1String("unnamed car") ? CarFiles::Fresh(0) : Pattern(70, 50, 3);
        // Whether the pasted picture becomes a car is decided by the document from the picture
        // itself; the check of MaskOn below pins that for both kinds.
        doc.LoadFromClipboard(PieceFromImage(piece));
        QVERIFY(doc.IsUnnamed());
        QCOMPARE(doc.MaskOn(), kind == QLatin1String("unnamed car"));
    }

    if (edited) {
        // Steps of two sizes and orientations, and one to redo.
        const QPoint free = doc.MaskOn() ? CarFiles::FreePixel(doc.Orientation()) : QPoint(20, 20);
        doc.BeginStep(QStringLiteral("Pen"));
        doc.PenDot(free, 3, 40);
        doc.EndStep();
        doc.ApplyTransform(Transform::Rotate);
        doc.BeginStep(QStringLiteral("Pen"));
        // The rotation has swapped width and height, so the coordinates are swapped as well to
        // keep the dot inside the turned picture.
        doc.PenDot(QPoint(free.y(), free.x()), 1, 60);
        doc.EndStep();
        doc.ApplyTransform(Transform::Flip);
        QVERIFY(doc.Undo());
        // Pen, Rotate, Pen and Flip make four steps; the one Undo moves Flip to the redo side,
        // which leaves three and one.
        QCOMPARE(doc.UndoCount(), int16_t(3));
        QCOMPARE(doc.RedoCount(), 1);
    }

    RecoveryRecord capture =
        CaptureDocument(doc, {QRect(30, 40, 300, 200), RecoveryWindow::State::Maximized, 3}, 1234567);
    // Both pen strokes carry the same name, so an exchange of the two would not show in the names.
    // Numbered names reveal a wrong order, and the letter outside ASCII reveals a wrong text
    // encoding.
    for (size_t i = 0; i < capture.UndoSteps.size(); ++i)
        capture.UndoSteps[i].Name = QStringLiteral("Schritt %1 \u00fc").arg(i);
    if (edited) capture.RedoSteps.at(0).Name = QStringLiteral("Flip");
    // A copy taken before the capture is moved into the writer; `capture` must not be used after
    // Schedule.
    const RecoveryRecord expected = capture;

    RecoveryWriter writer(Path(QStringLiteral("state")));
    const uint64_t id = writer.NewDocument();
    writer.Schedule(id, std::move(capture));
    // Schedule only hands the record over. The file may be read once Flush has returned true.
    QVERIFY(writer.Flush());
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(writer.RecordPath(id));
    QVERIFY2(read.Record, qPrintable(read.Problem));
    const RecoveryRecord& r = *read.Record;

    // The picture is what Save writes now, and reads back as opening that file does.
    const QString saved = Path(QStringLiteral("SAVED.BMP"));
    // The document gets its new name only after the capture, so the record still holds the opened
    // path. Saving to another file also leaves the opened one untouched, which the last check of
    // this test needs.
    doc.SetFileName(saved);
    QCOMPARE(doc.Write(), 0);
    // The capture itself carries no bitmap bytes, so this compares what was made on the way to the
    // file with a real save.
    QCOMPARE(r.Bitmap, BmpFixture::Read(saved));
    ImageDocument reopened;
    QCOMPARE(reopened.Open(saved), 0);
    // The comparison is with the reopened file, not with `expected`: a car opened without its
    // reference column gains it in the record, so the captured picture may differ.
    COMPARE_PICTURES(r.Picture, reopened.Picture());

    QCOMPARE(r.FileName, expected.FileName);
    QCOMPARE(r.Unnamed, kind.startsWith(QLatin1String("unnamed")));
    QCOMPARE(r.Caption(), r.Unnamed ? UnnamedDocumentName : opened);
    QCOMPARE(r.CarImage, expected.CarImage);
    QCOMPARE(r.Orientation, expected.Orientation);
    QCOMPARE(r.Modified, expected.Modified);
    QCOMPARE(r.Modified, edited);
    QCOMPARE(r.LastEditMs, expected.LastEditMs);
    QCOMPARE(r.Window.Geometry, QRect(30, 40, 300, 200));
    QCOMPARE(r.Window.WindowState, RecoveryWindow::State::Maximized);
    QCOMPARE(r.Window.Zoom, 3);
    CompareSteps(r.UndoSteps, expected.UndoSteps);
    CompareSteps(r.RedoSteps, expected.RedoSteps);
    // The steps are the document's own states.
    for (int i = 0; i < doc.UndoCount(); ++i)
        COMPARE_PICTURES(r.UndoSteps[size_t(i)].Picture, doc.UndoStates().Slot(i).Bitmap);
    // The file was the one the document opened, untouched since the record.
    QCOMPARE(r.HasFileStamp, !r.Unnamed);
    QVERIFY(!r.FileChangedOnDisk());
}

void TestRecoveryRecord::captureSharesThePictures() {
    ImageDocument doc;
    doc.LoadFromClipboard(PieceFromImage(Pattern(64, 48, 0)));
    doc.BeginStep(QStringLiteral("Pen"));
    doc.PenDot({10, 10}, 1, 5);
    doc.EndStep();
    const RecoveryRecord capture = CaptureDocument(doc, {}, 1);
    // Equal addresses prove that the QImages share one pixel buffer, so a capture costs no copy of
    // the pixels. constBits is needed here, as bits() would detach the image and give a new
    // address.
    QCOMPARE(capture.Picture.constBits(), doc.Picture().constBits());
    QCOMPARE(capture.UndoSteps.at(0).Picture.constBits(), doc.UndoStates().Slot(0).Bitmap.constBits());
    QVERIFY(capture.Bitmap.isEmpty());
    // An edit after the capture leaves the captured picture as it was.
    const QImage before = capture.Picture.copy();
    doc.BeginStep(QStringLiteral("Pen"));
    doc.PenDot({20, 20}, 3, 9);
    doc.EndStep();
    COMPARE_PICTURES(capture.Picture, before);
}

void TestRecoveryRecord::unchangedStepsAreNotPackedAgain_data() {
    QTest::addColumn<bool>("car");
    QTest::addColumn<bool>("column");
    QTest::newRow("free picture") << false << false;
    QTest::newRow("car with its reference column") << true << true;
    // Saved with the column, kept as a step without it.
    QTest::newRow("car without its reference column") << true << false;
}

// The cached encoding must be byte for byte the same as one without a cache. `column` matters only
// when `car` is set.
void TestRecoveryRecord::unchangedStepsAreNotPackedAgain() {
    QFETCH(bool, car);
    QFETCH(bool, column);
    RecoveryRecord r = SmallRecord();
    if (car) {
        r.CarImage = true;
        r.Picture = CarFiles::Fresh(0);
        if (column) StampReferenceColumn(r.Picture);
        // In the row without the column these bytes hold a column that r.Picture lacks. Taking the
        // packed picture over unchanged for the later step would then bring back other pixels.
        r.Bitmap = SavedBitmap(r.Picture, true, 0);
    }
    const QImage shown = r.Picture;
    RecoveryRecordFormat::StepCache cache;
    // The result is dropped; the call is there to fill the cache with the first step and the
    // picture shown.
    RecoveryRecordFormat::Encode(r, &cache);
    // The next edit: the picture shown becomes the newest step.
    r.UndoSteps.push_back({shown, 0, car, QStringLiteral("Fill")});
    r.Picture = Pattern(40, 30, 9);
    r.Bitmap = SavedBitmap(r.Picture, false, 0);
    r.CarImage = false;
    const QByteArray cached = RecoveryRecordFormat::Encode(r, &cache);
    QCOMPARE(cached, RecoveryRecordFormat::Encode(r));
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::Decode(cached);
    QVERIFY2(read.Record, qPrintable(read.Problem));
    CompareSteps(read.Record->UndoSteps, r.UndoSteps);
    // Only what the record holds stays cached: its steps and its picture.
    QCOMPARE(cache.Size(), size_t(3));
    r.UndoSteps.erase(r.UndoSteps.begin());
    RecoveryRecordFormat::Encode(r, &cache);
    // With "Pen" erased, one step and the picture remain; its entry must leave the cache, or the
    // cache would grow with each edit.
    QCOMPARE(cache.Size(), size_t(2));
}

void TestRecoveryRecord::bigPicturesSurvive() {
    // Beyond the BMP reader's file size limit: the record keeps it all the same.
    RecoveryRecord r;
    // At one byte per pixel this is 1500 x 1100 = 1,650,000 bytes. The steps add the same size
    // turned on its side and the smallest picture there can be, 1 x 1.
    r.Picture = Pattern(1500, 1100, 4);
    r.Bitmap = SavedBitmap(r.Picture, false, 0);
    r.UndoSteps.push_back({Pattern(1100, 1500, 5), 1, false, {}});
    r.UndoSteps.push_back({Pattern(1, 1, 6), 0, false, {}});
    const RecoveryRecordFormat::ReadResult read =
        RecoveryRecordFormat::Decode(RecoveryRecordFormat::Encode(r));
    QVERIFY2(read.Record, qPrintable(read.Problem));
    COMPARE_PICTURES(read.Record->Picture, r.Picture);
    CompareSteps(read.Record->UndoSteps, r.UndoSteps);
}

void TestRecoveryRecord::unreadableRecordsGiveTheirReason_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = RecoveryRecordFormat::Encode(SmallRecord());
    // If the untouched record did not read, the rows below would fail for reasons other than their
    // own damage.
    QVERIFY(RecoveryRecordFormat::Decode(good).Record);
    const QString cut = QStringLiteral("it is cut short");

    QTest::newRow("empty") << QByteArray() << QStringLiteral("it is empty");
    QTest::newRow("magic only") << good.left(8) << cut;
    QTest::newRow("header cut") << good.left(20) << cut;
    // The header is whole here, but its length field promises five bytes more than follow. The
    // reason must be the cut, not the checksum, so the length has to be checked first.
    QTest::newRow("body cut") << good.left(good.size() - 5) << cut;
    QTest::newRow("half of it") << good.left(good.size() / 2) << cut;
    QTest::newRow("bytes appended") << good + QByteArray(3, 'x')
                                    << QStringLiteral("it is damaged (bytes after its end)");
    {
        QByteArray b = good;
        // One bit changes and the length stays right. Reseal is left out on purpose, so that the
        // checksum is what catches it.
        b[b.size() - 10] = char(b[b.size() - 10] ^ 0x40);
        QTest::newRow("a bit flipped") << b << QStringLiteral("it is damaged (checksum mismatch)");
    }
    {
        QByteArray b = good;
        // The format number stands at byte 8 of the header, outside the checksum, so no Reseal is
        // needed.
        SetLe32(b, 8, 2);
        QTest::newRow("newer format")
            << b << QStringLiteral("it has format 2, which this version of RadUzuzi does not read");
    }
    {
        QByteArray b = good;
        // 0xFFFFFFF0 is 4,294,967,280, but -16 when taken as a signed 32-bit number; the reader
        // must compare it with the bytes at hand without such a wrap.
        SetLe32(b, 12, 0xFFFFFFF0u);
        QTest::newRow("length claims 4 GB") << b << cut;
    }
    {
        RecoveryRecord r = SmallRecord();
        // Encode writes the value without complaint and with a matching checksum, so the refusal
        // comes from the reader's own check. The cars of these tests use 0 to 7.
        r.Orientation = 9;
        QTest::newRow("orientation 9")
            << RecoveryRecordFormat::Encode(r) << QStringLiteral("it is damaged (bad orientation)");
    }
    {
        RecoveryRecord r = SmallRecord();
        r.UndoSteps[0].Picture = QImage();
        QTest::newRow("step of no pixels")
            << RecoveryRecordFormat::Encode(r) << QStringLiteral("it is damaged (bad picture size)");
    }
    {
        RecoveryRecord r = SmallRecord();
        // One step more than allowed, each of a single pixel so that the record stays small and
        // only the count is wrong.
        r.UndoSteps.assign(RecoveryRecordFormat::MaxSteps + 1, {Pattern(1, 1, 0), 0, false, {}});
        QTest::newRow("too many steps")
            << RecoveryRecordFormat::Encode(r) << QStringLiteral("it is damaged (too many undo steps)");
    }
    {
        RecoveryRecord r = SmallRecord();
        r.Bitmap = QByteArray("no bitmap at all, just some words");
        QTest::newRow("picture no bitmap")
            << RecoveryRecordFormat::Encode(r)
            << QStringLiteral("it is damaged (its picture is no bitmap of the program)");
    }
    {
        // The picture's packed data claims 2 GB.
        QByteArray b = good;
        // This confirms that the offset lands on the blob's packing byte before anything is
        // patched. The blob goes on with its unpacked size at 4, its packed length at 8 and the
        // packed data from 12.
        QCOMPARE(int(b[BitmapBlob]), 1);
        SetLe32(b, BitmapBlob + 4, 0x7FFFFFFFu);
        Reseal(b);
        QTest::newRow("packed data claims 2 GB")
            << b << QStringLiteral("it is damaged (packed data claims too much)");
    }
    {
        QByteArray b = good;
        // A byte 20 into the packed data is inverted. Without Reseal the checksum would stop the
        // reader before it tried to unpack.
        b[BitmapBlob + 12 + 20] = char(b[BitmapBlob + 12 + 20] ^ 0xFF);
        Reseal(b);
        QTest::newRow("packed data damaged") << b << QStringLiteral("it is damaged (bad packed data)");
    }
    {
        QByteArray b = good;
        // The packed length now reaches a million bytes past the record's end. The payload as a
        // whole has its right length, so the reason is damage and not the plain "cut short" of a
        // truncated file.
        SetLe32(b, BitmapBlob + 8, Le32(b, BitmapBlob + 8) + 1000000);
        Reseal(b);
        QTest::newRow("blob longer than the record") << b << QStringLiteral("it is damaged (cut short)");
    }
    {
        QByteArray b = good;
        b[BitmapBlob] = 7;
        Reseal(b);
        QTest::newRow("unknown packing") << b << QStringLiteral("it is damaged (unknown packing)");
    }
}

void TestRecoveryRecord::unreadableRecordsGiveTheirReason() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Decode and ReadFile must give the same words for the same bytes, the empty array included.
    const RecoveryRecordFormat::ReadResult decoded = RecoveryRecordFormat::Decode(bytes);
    QVERIFY(!decoded.Record);
    QCOMPARE(decoded.Problem, reason);
    // The same from a file.
    const QString path = Path(QStringLiteral("1.record"));
    QVERIFY(BmpFixture::Write(path, bytes));
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(path);
    QVERIFY(!read.Record);
    QCOMPARE(read.Problem, reason);
}

void TestRecoveryRecord::farWindowPlaceKeepsThePictures() {
    RecoveryRecord r = SmallRecord();
    r.Window.Geometry = QRect(5, 6, 70, 80);
    QByteArray b = RecoveryRecordFormat::Encode(r);
    // The window's left edge and width (after the time, flags, orientation
    // and file stamp) at the ends of the 32-bit range.
    constexpr int Window = RecoveryRecordFormat::HeaderBytes + 56;
    // The width was set to 70 above, so this proves that the offset points at the window before it
    // is patched. The four values follow in the order left, top, width, height, four bytes each.
    QCOMPARE(Le32(b, Window + 8), 70u);
    // As signed numbers these are -2147483648 for the left edge and 2147483647 for the width.
    SetLe32(b, Window, 0x80000000u);
    SetLe32(b, Window + 8, 0x7FFFFFFFu);
    Reseal(b);
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::Decode(b);
    QVERIFY2(read.Record, qPrintable(read.Problem));
    // Only the window's place is given up: it comes back as a null rectangle, while the record
    // still counts as readable.
    QVERIFY(read.Record->Window.Geometry.isNull());
    COMPARE_PICTURES(read.Record->Picture, r.Picture);
    CompareSteps(read.Record->UndoSteps, r.UndoSteps);
}

void TestRecoveryRecord::hugeRecordIsRefusedUnread() {
    // A sparse file beyond the limit, starting like a good record.
    const QString path = Path(QStringLiteral("1.record"));
    QByteArray good = RecoveryRecordFormat::Encode(SmallRecord());
    QVERIFY(BmpFixture::Write(path, good));
    const qint64 size = RecoveryRecordFormat::MaxRecordBytes + 1;
    // truncate makes the file longer here: the added part reads as zeros and takes hardly any disk
    // space. One byte above the limit tests the border itself, and the good start means that only
    // the size can be the reason.
    QVERIFY(::truncate(QFile::encodeName(path).constData(), off_t(size)) == 0);
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(path);
    QVERIFY(!read.Record);
    QCOMPARE(read.Problem, QStringLiteral("it is too large (%1 bytes; a record has at most %2)")
                               .arg(size)
                               .arg(RecoveryRecordFormat::MaxRecordBytes));
}

void TestRecoveryRecord::foreignFilesAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a car file") << QStringLiteral("bmp");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a fifo") << QStringLiteral("fifo");
    QTest::newRow("a link to a record") << QStringLiteral("link");
    QTest::newRow("missing") << QStringLiteral("missing");
}

void TestRecoveryRecord::foreignFilesAreRefused() {
    QFETCH(QString, kind);
    const QString path = Path(QStringLiteral("1.record"));
    const QByteArray p = QFile::encodeName(path);
    QString reason = QStringLiteral("it is no recovery record of RadUzuzi");
    if (kind == QLatin1String("bmp")) {
        QVERIFY(BmpFixture::Write(path, CarFiles::Layout{}.Bytes(CarFiles::Clean(0))));
    } else if (kind == QLatin1String("text")) {
        // The text is long enough that its content, not its shortness, has to be the reason.
        QVERIFY(BmpFixture::Write(path, QByteArray(100000, 'a')));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
        reason = QStringLiteral("it is no regular file");
    } else if (kind == QLatin1String("fifo")) {
        // Opening a fifo to read normally waits for a writer, and none ever comes here. A reader
        // that opened it that way would hang this test instead of failing it.
        QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        reason = QStringLiteral("it is no regular file");
    } else if (kind == QLatin1String("link")) {
        const QString target = Path(QStringLiteral("2.record"));
        // The target is a good record, so the refusal can only be due to the link. The expected
        // text is the system's message for ELOOP, which open gives when told not to follow a link.
        QVERIFY(BmpFixture::Write(target, RecoveryRecordFormat::Encode(SmallRecord())));
        QVERIFY(QFile::link(target, path));
        reason = QStringLiteral("it cannot be opened (Too many levels of symbolic links)");
    } else {
        reason = QStringLiteral("it cannot be opened (No such file or directory)");
    }
    const RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(path);
    QVERIFY(!read.Record);
    QCOMPARE(read.Problem, reason);
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestRecoveryRecord)
#include "test_recovery_record.moc"
