// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures of other formats brought in (nearest colour or error diffusion,
// scaled down when too large) and written out as 8-bit PNG files in the game
// palette.

#include "document/model/image_document.h"
#include "edit/picture_import.h"
#include "image/car_image.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sys/stat.h>

namespace {

using BmpFixture::Encoded;

// Opaque on purpose: qRgb() and QImage::pixel() of an opaque picture give alpha 255 too, so the
// tests can compare whole QRgb values with ==. Pixels of exactly this colour are expected to come
// in as index 0.
constexpr QRgb Background = 0xFF97AB7Fu;

// Every game index once (192..255 included) in a picture of game indices.
QImage AllIndices(int width = 16, int height = 16) {
    // The value is y * width + x modulo 256, so only the default 16 x 16 holds each index once.
    // Other sizes hold a part: 4 x 4 gives 0..15, and 17 x 12 gives 0..203, which still reaches
    // past 191.
    QImage picture(width, height, QImage::Format_Indexed8);
    picture.setColorTable(GameColorTable());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = uint8_t((y * width + x) % 256);
    return picture;
}

// The same pixels as true colour.
QImage AsRgb(const QImage& indexed) {
    // RGB32 drops the index numbers and keeps the colours. What comes back from such a file shows
    // which index the importer picks for a colour, not which one was stored.
    return indexed.convertToFormat(QImage::Format_RGB32);
}

// One red pixel, and one transparent pixel, as GIF files (Qt reads GIF but
// does not write it).
const QByteArray RedGif = QByteArray::fromHex("4749463839610100010080000"  // header, 1 x 1, global table
                                              "0ff0000000000"              // red, black
                                              "2c000000000100010000020244" // image, LZW data
                                              "01003b");
const QByteArray TransparentGif = QByteArray::fromHex("47494638396101000100800000000000ffffff"
                                                      "21f90401000000002c00000000010001000002024401003b");

// Left squared so that it stays in whole numbers; the largest value, 3 x 255 x 255 = 195 075, fits
// an int easily. Alpha is not compared. A limit of 3 * 2 * 2 therefore allows two steps of error
// in each channel at once.
int SquaredDistance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Gives the first differing pixel in reading order as text, or an empty string when there is none,
// so a failed test says where it went wrong. It compares index numbers, not colours: two indices
// of equal colour count as different. The sizes are checked first because the loop reads b at the
// coordinates of a. Two null pictures count as equal.
QString Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y))
                return QStringLiteral("(%1,%2): %3 not %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixelIndex(x, y))
                    .arg(b.pixelIndex(x, y));
    return QString();
}

// Works on a copy and leaves the argument as it was. The importer works from colours and answers
// with the canonical index, so an expected picture that may hold other indices has to pass through
// here before Differences() compares it.
QImage Canonical(const QImage& indexed) {
    QImage out = indexed.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.scanLine(y)[x] = CanonicalIndex(out.scanLine(y)[x]);
    return out;
}

} // namespace

// Needed to carry the mapping through addColumn() and QFETCH, which store test data by meta type.
// The macro has to stand at global scope, outside the unnamed namespace, and before the first use
// as a column.
Q_DECLARE_METATYPE(ColorMapping)

class TestPictureImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Returns the full path, or an empty string when the file cannot be opened or is written only
    // in part. The file is closed when the function returns, so its bytes are on disk before the
    // importer opens the path. A name used before is overwritten, which lets the rows of one test
    // share a name.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
        return file.fileName();
    }

private slots:
    // When this check fails Qt Test skips the remaining tests, so none of them has to ask whether
    // the folder exists.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Game colours come in as their own indices ------------------------------------

    void gameColoursComeInExactly_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ColorMapping>("mapping");
        const QImage indexed = AllIndices();
        // Two rules times five encodings make ten rows. Diffusion has to be as exact as the
        // nearest colour here: a pixel that already has a game colour leaves no error to pass on
        // to its neighbours.
        for (ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion}) {
            const char* rule = mapping == ColorMapping::Nearest ? "nearest" : "diffusion";
            QTest::addRow("8-bit PNG, %s", rule) << Encoded(indexed, "png") << mapping;
            QTest::addRow("true-colour PNG, %s", rule) << Encoded(AsRgb(indexed), "png") << mapping;
            QTest::addRow("PNG with alpha, %s", rule)
                << Encoded(indexed.convertToFormat(QImage::Format_ARGB32), "png") << mapping;
            QTest::addRow("24-bit BMP, %s", rule) << Encoded(AsRgb(indexed), "bmp") << mapping;
            QTest::addRow("8-bit BMP, %s", rule) << Encoded(indexed, "bmp") << mapping;
        }
    }
    void gameColoursComeInExactly() {
        QFETCH(QByteArray, file);
        QFETCH(ColorMapping, mapping);
        // An empty array means that the picture could not be encoded, for example because the
        // image plugin is absent. Stopping here keeps that apart from a failure of the importer.
        QVERIFY(!file.isEmpty());
        // The BMP rows are written under the .png name as well, so they pass only if the importer
        // goes by the content and not by the ending.
        const ClipboardPiece piece = ImportPictureFile(Write("game.png", file), mapping);
        QVERIFY2(piece.Ok(), qPrintable(piece.Message));
        QCOMPARE(piece.Image.format(), QImage::Format_Indexed8);
        QCOMPARE(piece.Image.colorTable(), GameColorTable());
        // The expected picture is made canonical because the true-colour files cannot tell which
        // of several equal colours was meant. The 8-bit files, which could, are held to the same
        // result.
        const QString diff = Differences(piece.Image, Canonical(AllIndices()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Formats Qt reads, whatever the file is called.
    void otherFormats_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index"); // of pixel (0, 0)
        const QImage one = AllIndices(4, 4);
        QTest::newRow("GIF, red") << RedGif << QSize(1, 1) << int(NearestGameIndex(0xFF0000));
        QTest::newRow("GIF, transparent") << TransparentGif << QSize(1, 1) << 0;
        // All bits are 1, so the whole picture is entry 1, white, and the expected index 31 is the
        // game's match for white. Black as entry 0 is there only to complete the table.
        QImage mono(8, 3, QImage::Format_Mono);
        mono.fill(1);
        mono.setColor(0, 0xFF000000u);
        mono.setColor(1, 0xFFFFFFFFu);
        QTest::newRow("1-bit BMP") << Encoded(mono, "bmp") << QSize(8, 3) << 31;
        // One flat colour, since JPEG is lossy: without edges the decoded pixels stay close enough
        // to entry 120 for the nearest match to find it again.
        QImage jpeg(40, 30, QImage::Format_RGB32);
        jpeg.fill(GameColor(120));
        QTest::newRow("JPEG") << Encoded(jpeg, "jpg") << QSize(40, 30) << 120;
        QTest::newRow("PNG named .bmp") << Encoded(one, "png") << QSize(4, 4) << 0;
    }
    void otherFormats() {
        QFETCH(QByteArray, file);
        QFETCH(QSize, size);
        QFETCH(int, index);
        QVERIFY(!file.isEmpty());
        // Each row is written as other.bmp, also the GIF, JPEG and PNG data, so a reader that
        // trusted the ending would fail here.
        const ClipboardPiece piece = ImportPictureFile(Write("other.bmp", file), ColorMapping::Nearest);
        QVERIFY2(piece.Ok(), qPrintable(piece.Message));
        QCOMPARE(piece.Image.size(), size);
        QCOMPARE(piece.Image.pixelIndex(0, 0), index);
    }

    // Transparent parts show the car background; half transparent ones a mix.
    void alphaOverTheBackground() {
        QImage picture(3, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, 0x00FF0000u);                 // fully transparent red
        picture.setPixel(1, 0, 0xFF000000u | GameColor(44)); // opaque
        picture.setPixel(2, 0, 0x80FFFFFFu);                 // half white
        const QImage over = OverBackground(picture);
        QCOMPARE(over.pixel(0, 0), Background);
        QCOMPARE(over.pixel(1, 0), GameColor(44));
        // Alpha 0x80 is 128 of 255. Red: 255 x 128 / 255 + 0x97 x 127 / 255 = 128 + 75.2, about
        // 203 or 0xCB; green and blue come to 0xD5 and 0xBF in the same way. The tolerance leaves
        // room for different ways of rounding, up to two steps a channel.
        QVERIFY(SquaredDistance(over.pixel(2, 0), qRgb(0xCB, 0xD5, 0xBF)) <= 3 * 2 * 2);
        // The same picture again through a PNG file and the whole importer. Only the first two
        // pixels have a sure index; the third is a mix that need not be a game colour.
        for (ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion}) {
            const ClipboardPiece piece =
                ImportPictureFile(Write("alpha.png", Encoded(picture, "png")), mapping);
            QVERIFY(piece.Ok());
            QCOMPARE(piece.Image.pixelIndex(0, 0), 0);
            QCOMPARE(piece.Image.pixelIndex(1, 0), 44);
        }
    }

    // Error diffusion ----------------------------------------------------------------

    // Exactly the background stays background; nothing else becomes background
    // by the error it received, only by being nearest to it itself.
    void diffusionKeepsTheBackground() {
        // Every fifth pixel or so is exactly the background, 1313 of the 6561. The others run up
        // to 40 steps around it: red from 111 to 191, green from 131 to 211, blue from 87 to 167.
        // They stay within 0..255, so no channel wraps round, and the colours lie both near to and
        // far from the background.
        QImage picture(81, 81, QImage::Format_RGB32);
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 81; ++x)
                picture.setPixel(x, y,
                                 (x * 7 + y * 3) % 5 == 0
                                     ? Background
                                     : qRgb(0x97 + x - 40, 0xAB + y - 40, 0x7F + (x - y) / 2));
        const QImage out = DiffuseToGame(picture);
        QCOMPARE(out.size(), picture.size());
        int background = 0, nearBackground = 0, elsewhere = 0;
        for (int y = 0; y < 81; ++y)
            for (int x = 0; x < 81; ++x) {
                const QRgb color = picture.pixel(x, y);
                const int index = out.pixelIndex(x, y);
                // Indices from 192 on may appear in a picture but must not be chosen for a colour.
                QVERIFY(index < 192);
                // The exact match is asked first. The matcher is judged on the pixel's own colour,
                // before any error is added, so the branches after this one tell pixels that may
                // become background from those that must not.
                if (color == Background) {
                    QCOMPARE(index, 0);
                    ++background;
                } else if (ColorMatcher::Instance().Nearest(color) == 0) {
                    QCOMPARE(index, 0);
                    ++nearBackground;
                } else {
                    // This is where received error would show: the colour itself is nearer to
                    // another entry, and only what its neighbours passed on could have pushed it
                    // to 0.
                    QVERIFY2(index != 0, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
                    ++elsewhere;
                }
            }
        // All three kinds are there.
        QVERIFY(background > 100 && nearBackground > 10 && elsewhere > 100);
    }

    // A background pixel stops the error: what follows it does not depend on
    // what came before.
    void backgroundStopsTheError() {
        // A single row, so that no error can arrive from a row above. The grey after the
        // background lies half way between two entries, where even a small leftover error would
        // change the pattern of indices.
        QImage a(6, 1, QImage::Format_RGB32);
        a.setPixel(1, 0, Background);
        for (int x = 2; x < 6; ++x)
            a.setPixel(x, 0, qRgb(0x5F, 0x5F, 0x5F));
        // Copied before pixel 0 is set in either picture, so the two differ in that pixel alone.
        // Each gets its own strong colour there, to leave different errors behind.
        QImage b = a.copy();
        a.setPixel(0, 0, qRgb(0x60, 0x20, 0x90));
        b.setPixel(0, 0, qRgb(0xF0, 0xF0, 0x10));
        const QImage da = DiffuseToGame(a), db = DiffuseToGame(b);
        QCOMPARE(da.pixelIndex(1, 0), 0);
        for (int x = 1; x < 6; ++x)
            QCOMPARE(da.pixelIndex(x, 0), db.pixelIndex(x, 0));
    }

    // A shade between two game colours becomes a mix of both, which looks like
    // the shade; the nearest colour makes it all one of them.
    void diffusionMixesAShade() {
        QImage flat(64, 64, QImage::Format_RGB32);
        flat.fill(qRgb(0x5F, 0x5F, 0x5F)); // half way between entries 10 (5B5B5B) and 11 (636363)
        const QImage nearest = ColorMatcher::Instance().ToGameIndexed(flat);
        const QImage diffused = DiffuseToGame(flat);
        QSet<int> nearestUsed;
        // The counts show that only the two neighbouring greys are used, and the sum gives the
        // average brightness. Red can stand for all three channels because both entries are grey.
        int tens = 0, elevens = 0;
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                nearestUsed.insert(nearest.pixelIndex(x, y));
                const int i = diffused.pixelIndex(x, y);
                tens += i == 10;
                elevens += i == 11;
                sum += GameRed[size_t(i)];
            }
        // The shade is equally far from both entries. The test does not say which one wins the
        // tie, only that it is the same one for all pixels.
        QCOMPARE(nearestUsed.size(), 1);
        QCOMPARE(tens + elevens, 64 * 64);
        // 0x5F is 95, between 91 and 99, so the two entries should each take about half of the
        // 4096 pixels. A difference of less than 64 puts the average at most 4 x 64 / 4096 = 0.06
        // away from 95, well within the next check.
        QVERIFY(std::abs(tens - elevens) < 64);
        QVERIFY(std::abs(sum / (64 * 64) - 0x5F) < 0.5);
        // Through the file and the importer the same.
        const ClipboardPiece piece =
            ImportPictureFile(Write("flat.png", Encoded(flat, "png")), ColorMapping::ErrorDiffusion);
        QVERIFY(piece.Ok());
        QCOMPARE(Differences(piece.Image, diffused), QString());
    }

    // The car test ---------------------------------------------------------------------

    void trueColourCarIsACar_data() {
        QTest::addColumn<ColorMapping>("mapping");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG, nearest") << ColorMapping::Nearest << QByteArray("png");
        QTest::newRow("PNG, diffusion") << ColorMapping::ErrorDiffusion << QByteArray("png");
        QTest::newRow("24-bit BMP, diffusion") << ColorMapping::ErrorDiffusion << QByteArray("bmp");
    }
    void trueColourCarIsACar() {
        QFETCH(ColorMapping, mapping);
        QFETCH(QByteArray, format);
        // True colour, so the importer first has to turn the background back into index 0. The
        // document can only know the car by its size and its corners after that has worked.
        const QImage car = CarFiles::TrueColour(7);
        const ClipboardPiece piece =
            ImportPictureFile(Write("car." + QString::fromLatin1(format), Encoded(car, format)), mapping);
        QVERIFY2(piece.Ok(), qPrintable(piece.Message));
        QCOMPARE(piece.Image.size(), QSize(CarWidth, CarHeight));
        ImageDocument document;
        document.LoadFromClipboard(piece);
        QVERIFY(document.MaskOn());
        QCOMPARE(int(document.Orientation()), 0);
        // Although the piece was read from a file, the document does not take over that file's
        // name and counts as changed.
        QVERIFY(document.IsUnnamed());
        QVERIFY(document.Modified());
        // Not yet masked; the corners are background.
        QCOMPARE(document.Picture().pixelIndex(0, 0), 0);
        QCOMPARE(document.Picture().pixelIndex(CarWidth - 1, 0), 0);
        // One corner in another colour: no car.
        QImage notCar = car;
        // Size and all other pixels stay those of the car, so a mask that stays off can only be
        // due to this corner.
        notCar.setPixel(0, CarHeight - 1, 0xFF102030u);
        ImageDocument other;
        other.LoadFromClipboard(ImportPictureFile(Write("notcar.png", Encoded(notCar, "png")), mapping));
        // Without this check a failed import would also pass, since a document without a picture
        // has no mask either.
        QVERIFY(other.HasImage());
        QVERIFY(!other.MaskOn());
    }

    // Refusals -------------------------------------------------------------------------

    void loaderLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("car") << QSize(256, 164) << true;
        QTest::newRow("turned car") << QSize(164, 256) << true;
        QTest::newRow("256 x 251") << QSize(256, 251) << true;  // 65 334 bytes
        QTest::newRow("256 x 252") << QSize(256, 252) << false; // 65 590 bytes
        QTest::newRow("1 x 16112") << QSize(1, 16112) << true;  // rows of 4 bytes: 65 526
        // The byte counts are the rows, padded to a multiple of 4, plus 1078. So 256 x 251 + 1078
        // = 65 334, and here 4 x 16113 + 1078 = 65 530 is already too much while 65 526 still
        // fits.
        QTest::newRow("1 x 16113") << QSize(1, 16113) << false;
        QTest::newRow("253 x 251") << QSize(253, 251) << true;  // padded to 256
        QTest::newRow("257 x 250") << QSize(257, 250) << false; // padded to 260
    }
    void loaderLimit() {
        QFETCH(QSize, size);
        QFETCH(bool, fits);
        // The predicate and the importer are checked on the same size, so the two cannot drift
        // apart: what FitsLoaderLimit() accepts must come in, and what it rejects must be refused
        // with TooLarge.
        QCOMPARE(FitsLoaderLimit(size), fits);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(GameColor(5));
        const QString path = Write("limit.png", Encoded(picture, "png"));
        const ClipboardPiece piece = ImportPictureFile(path, ColorMapping::Nearest);
        QCOMPARE(piece.Ok(), fits);
        if (!fits) {
            QCOMPARE(piece.status, ClipboardPiece::Status::TooLarge);
            QCOMPARE(piece.Message, QStringLiteral("Could not load %1, file size is too large.").arg(path));
        }
    }

    // The size comes from the header: a header that announces a huge picture
    // is refused with the limit's message before its (missing) pixels are read.
    void tooLargeFromTheHeader() {
        const QString path = Write("huge.bmp", BmpFixture::HeaderOnly(10000, 10000));
        const ClipboardPiece piece = ImportPictureFile(path, ColorMapping::ErrorDiffusion);
        QCOMPARE(piece.status, ClipboardPiece::Status::TooLarge);
        QCOMPARE(piece.Message, FormatFileMessage(6, path));
        // Within the limit the same header is read and found without pixels.
        const QString small = Write("small.bmp", BmpFixture::HeaderOnly(20, 20));
        const ClipboardPiece incomplete = ImportPictureFile(small, ColorMapping::Nearest);
        // A file that ends early shares its status with one that is no picture at all, as in
        // unreadable(). Only the message tells the two apart, so both are compared.
        QCOMPARE(incomplete.status, ClipboardPiece::Status::Unreadable);
        QCOMPARE(incomplete.Message,
                 QStringLiteral("Could not load %1, the file is incomplete: it ends before its picture does.")
                     .arg(small));
    }

    // A JPEG cut short is refused, not shown with a grey part.
    void truncatedJpegIsRefused() {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(GameColor(120));
        const QByteArray jpeg = Encoded(picture, "jpg");
        // How much is kept matters for the message: a JPEG cut within its first bytes, before its
        // size is known, is reported as no valid picture instead of an incomplete one.
        const QString path = Write("cut.jpg", jpeg.left(jpeg.size() * 2 / 3));
        const ClipboardPiece piece = ImportPictureFile(path, ColorMapping::Nearest);
        QCOMPARE(piece.status, ClipboardPiece::Status::Unreadable);
        QVERIFY(piece.Image.isNull());
        QVERIFY2(piece.Message.contains(QLatin1String("incomplete")), qPrintable(piece.Message));
    }

    // Scaling a picture too large to import --------------------------------------------

    void scaledSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("carFit");   // within 256 x 164
        QTest::addColumn<QSize>("limitFit"); // the largest within the reader's limit
        QTest::newRow("480 x 192 logo") << QSize(480, 192) << QSize(256, 102) << QSize(400, 160);
        QTest::newRow("square") << QSize(300, 300) << QSize(164, 164) << QSize(252, 252);
        // Car fit: 100 x 256 / 2000 = 12.8, rounded to 13. Limit fit: 1129 gives a height of
        // 56.45, so 56, and 1132 x 56 + 1078 = 64 470 bytes. At 1130 the height is 56.5, rounded
        // up to 57, and 1132 x 57 + 1078 = 65 602 is too much.
        QTest::newRow("wide strip") << QSize(2000, 100) << QSize(256, 13) << QSize(1129, 56);
        QTest::newRow("tall") << QSize(100, 1000) << QSize(16, 164) << QSize(80, 804);
        // The width would round to 0 in both fits, so it is held at one pixel.
        QTest::newRow("one pixel wide") << QSize(1, 70000) << QSize(1, 164) << QSize(1, 16112);
        QTest::newRow("a turned car, twice") << QSize(328, 512) << QSize(105, 164) << QSize(202, 315);
        // The two fits part here: FitLoaderLimit() leaves a picture that fits unchanged, while
        // FitWithin() still shrinks it to the car's height, 256 x 164 / 251 = 167.
        QTest::newRow("fits already") << QSize(256, 251) << QSize(167, 164) << QSize(256, 251);
    }
    void scaledSizes() {
        QFETCH(QSize, picture);
        QFETCH(QSize, carFit);
        QFETCH(QSize, limitFit);
        QCOMPARE(FitWithin(picture, QSize(CarWidth, CarHeight)), carFit);
        QCOMPARE(FitLoaderLimit(picture), limitFit);
        QVERIFY(FitsLoaderLimit(limitFit));
        // The largest: no longer side up to the picture's own fits, the
        // other side rounded from it.
        const bool wide = picture.width() >= picture.height();
        const int longer = wide ? picture.width() : picture.height();
        const int shorter = wide ? picture.height() : picture.width();
        // Tries each longer side above the answer, not only the next one. For a picture that fits
        // already the range is empty, as the answer is the picture's own size.
        for (int side = (wide ? limitFit.width() : limitFit.height()) + 1; side <= longer; ++side) {
            const int other = std::max(1, int(std::floor(double(shorter) * side / longer + 0.5)));
            QVERIFY(!FitsLoaderLimit(wide ? QSize(side, other) : QSize(other, side)));
        }
    }

    // Smoothly scaled to exactly the size chosen, in the picture's colours.
    void scaledImport_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<ColorMapping>("mapping");
        QTest::newRow("car fit, nearest") << QSize(256, 102) << ColorMapping::Nearest;
        QTest::newRow("limit fit, diffusion") << QSize(400, 160) << ColorMapping::ErrorDiffusion;
    }
    void scaledImport() {
        QFETCH(QSize, size);
        QFETCH(ColorMapping, mapping);
        // Left half colour 44, right half colour 120, a transparent band at the bottom.
        QImage picture(480, 192, QImage::Format_ARGB32);
        // The band is transparent black, not a game colour, so it can only become index 0 by being
        // laid over the background. The rows above it are opaque and hold exactly two game
        // colours.
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 480; ++x)
                picture.setPixel(x, y, y >= 160 ? 0u : 0xFF000000u | GameColor(x < 240 ? 44 : 120));
        const ClipboardPiece piece = ImportPicture(picture, mapping, size, QStringLiteral("logo.png"));
        QVERIFY2(piece.Ok(), qPrintable(piece.Message));
        QCOMPARE(piece.Image.size(), size);
        QCOMPARE(piece.Image.format(), QImage::Format_Indexed8);
        QCOMPARE(piece.Image.pixelIndex(0, 0), 44);
        QCOMPARE(piece.Image.pixelIndex(size.width() - 1, 0), 120);
        // A quarter across and half way down is well inside the left half and above the band.
        // Smooth scaling mixes colours only near the borders, so the index is still exact here.
        QCOMPARE(piece.Image.pixelIndex(size.width() / 4, size.height() / 2), 44);
        QCOMPARE(piece.Image.pixelIndex(0, size.height() - 1), 0); // transparent: background
        QCOMPARE(piece.Image.pixelIndex(size.width() - 1, size.height() - 1), 0);
    }

    void unreadable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("text") << "text";
        QTest::newRow("PNG signature, then nothing") << "signature";
        QTest::newRow("directory") << "directory";
        QTest::newRow("pipe") << "pipe";
    }
    void unreadable() {
        QFETCH(QString, kind);
        // The kinds missing, directory and pipe use this path as it is; for the others Write()
        // gives the same path again once the bytes are on disk, or an empty one on failure.
        QString path = dir.filePath(kind + QStringLiteral(".png"));
        QFile::remove(path);
        if (kind == "empty") path = Write(kind + ".png", QByteArray());
        if (kind == "text") path = Write(kind + ".png", "this is no picture at all\n");
        if (kind == "signature") path = Write(kind + ".png", QByteArray::fromHex("89504e470d0a1a0a0000"));
        if (kind == "directory") QVERIFY(QDir(dir.path()).mkpath(path));
        // Nobody ever writes to this pipe, so an ordinary open for reading would wait for ever and
        // hang the test. The mode lets the owner read it, so a refusal cannot come from missing
        // rights.
        if (kind == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY(!path.isEmpty());
        const ClipboardPiece piece = ImportPictureFile(path, ColorMapping::Nearest); // never blocks
        QCOMPARE(piece.status, ClipboardPiece::Status::Unreadable);
        QCOMPARE(piece.Message, QStringLiteral("Could not load %1, no valid bitmap file.").arg(path));
    }

    // Export PNG ------------------------------------------------------------------------

    void exportRoundTripsTheIndices() {
        // A row of 17 indices is padded to 20 bytes in memory, so a writer that took the pixels as
        // one unbroken block would shift every row after the first. Canonical, so that the picture
        // can also be compared after it comes in again.
        const QImage picture = Canonical(AllIndices(17, 12));
        const QString path = dir.filePath("export.png");
        QCOMPARE(WritePicturePng(picture, path), 0);
        // The format is asked before read(): once the picture has been read, QImageReader may have
        // none left to name.
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage back = reader.read();
        QCOMPARE(back.format(), QImage::Format_Indexed8);
        QCOMPARE(back.colorTable(), GameColorTable());
        QCOMPARE(Differences(back, picture), QString());
        // And in again through the importer, by either rule.
        for (ColorMapping mapping : {ColorMapping::Nearest, ColorMapping::ErrorDiffusion})
            QCOMPARE(Differences(ImportPictureFile(path, mapping).Image, picture), QString());
        // Written again over the old file.
        QImage changed = picture.copy();
        // Row 3, column 4, where AllIndices() had put 3 x 17 + 4 = 55. The value 99 in the file
        // therefore shows that the second export replaced the first.
        changed.scanLine(3)[4] = 99;
        QCOMPARE(WritePicturePng(changed, path), 0);
        QCOMPARE(QImage(path).pixelIndex(4, 3), 99);
    }

    // A folder that does not exist is reported as a failure, not created, and no file is left
    // behind.
    void exportFailure() {
        const QString path = dir.filePath("no/such/dir/export.png");
        QCOMPARE(WritePicturePng(AllIndices(), path), 2);
        QVERIFY(!QFile::exists(path));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header. Qt Test runs the private slots in the order of their declaration and pairs each
// with its _data slot by name.
QTEST_MAIN(TestPictureImport)
#include "test_picture_import.moc"
