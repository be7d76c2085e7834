// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/clipboard_image.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

using BmpFixture::Encoded;

// Every game index once (192..255 included), in a piece of odd width.
QImage AllIndices(int width = 17) {
    // Rounds up so that the rows hold at least 256 pixels: width 17 gives (256 + 16) / 17 = 16
    // rows and 272 pixels, width 16 gives exactly 256.
    const int height = (256 + width - 1) / width;
    QImage piece(width, height, QImage::Format_Indexed8);
    piece.setColorTable(GameColorTable());
    // Past 255 the indices start again at 0, so the 16 spare pixels of the 17-wide piece hold
    // 0..15 and no pixel is left unset.
    for (int i = 0; i < width * height; ++i)
        piece.setPixel(i % width, i / width, uint(i % 256));
    return piece;
}

// Reads two bytes, low byte first. The casts to uint8_t come before widening because char may be
// signed: a byte of 0xFF would otherwise become -1 and set the upper bits too.
uint32_t U16(const QByteArray& b, int at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
// The low half comes first here as well, so bytes 1, 2, 0, 0 read as 1 + 2 * 256 = 513.
uint32_t U32(const QByteArray& b, int at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Compares format and size before the pixels, since pixelIndex needs an indexed image and
// coordinates within it. A failing QCOMPARE returns from this helper and not from the test that
// called it, so the tests here make the call their last step.
void ExpectCanonical(const QImage& got, const QImage& original) {
    QCOMPARE(got.format(), QImage::Format_Indexed8);
    QCOMPARE(got.size(), original.size());
    QCOMPARE(got.colorTable(), GameColorTable());
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            QCOMPARE(got.pixelIndex(x, y), int(CanonicalIndex(uint8_t(original.pixelIndex(x, y)))));
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the rows of the slot with the same
// name plus _data. The class has no fields, so the tests share no state and can run in any order
// or alone.
class TestClipboardImage : public QObject {
    Q_OBJECT

private slots:
    // The order matters as well as the presence: PNG is offered ahead of BMP. The size is checked
    // first because at() must not be given an index beyond the list.
    void offeredTypes() {
        const std::unique_ptr<QMimeData> data = PieceMimeData(AllIndices());
        const QStringList formats = data->formats();
        QVERIFY(formats.size() >= 2);
        QCOMPARE(formats.at(0), QStringLiteral("image/png"));
        QCOMPARE(formats.at(1), QStringLiteral("image/bmp"));
        QVERIFY(data->hasImage());
        QVERIFY(HasClipboardPicture(data.get()));
    }

    // The BMP is 8-bit with the 256 game colours, rows bottom-up, the pixels
    // being the piece's indices.
    void bmpLayout() {
        // Width 13 is no multiple of four, so the rows need fill bytes and a writer that left them
        // out would be noticed.
        const QImage piece = AllIndices(13);
        // The QMimeData is destroyed at the end of this statement; the bytes outlive it because
        // data() returns a QByteArray by value.
        const QByteArray bmp = PieceMimeData(piece)->data(QStringLiteral("image/bmp"));
        // 54 is the 14-byte file header plus the 40-byte info header. The header reads below end
        // at byte 50 and so stay within the data.
        QVERIFY(bmp.size() > 54);
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(U32(bmp, 2), uint32_t(bmp.size()));
        QCOMPARE(U32(bmp, 18), 13u);
        // A positive height means rows stored bottom-up. A top-down BMP has a negative height,
        // which would show here as a huge unsigned number.
        QCOMPARE(U32(bmp, 22), uint32_t(piece.height()));
        QCOMPARE(U16(bmp, 28), 8u);
        QCOMPARE(U32(bmp, 30), 0u);
        // A count of 0 stands for the full table of an 8-bit picture, so a writer may store either
        // 0 or 256.
        const uint32_t tableEntries = U32(bmp, 46) ? U32(bmp, 46) : 256;
        QCOMPARE(tableEntries, 256u);
        const uint32_t offset = U32(bmp, 10);
        QCOMPARE(offset, 14u + 40u + 1024u);
        for (int i = 0; i < 256; ++i) {
            // A table entry is four bytes in the order blue, green, red, unused, hence red is read
            // from at + 2.
            const int at = 54 + 4 * i;
            QCOMPARE(qRgb(uint8_t(bmp[at + 2]), uint8_t(bmp[at + 1]), uint8_t(bmp[at])), GameColor(i));
        }
        // 13 rounded up to a multiple of four. With 20 rows that makes 320 bytes of pixels, and
        // 1078 + 320 = 1398 for the file.
        const int stride = 16;
        QCOMPARE(uint32_t(bmp.size()), offset + uint32_t(stride * piece.height()));
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < 13; ++x)
                QCOMPARE(int(uint8_t(bmp[int(offset) + (piece.height() - 1 - y) * stride + x])),
                         piece.pixelIndex(x, y));
    }

    // Byte 25 is reached by 8 bytes of signature, 8 of chunk length and name, 8 of width and
    // height and 1 of bit depth. Pixel (5, 0) must be index 5 because the first row of the piece
    // counts up from 0.
    void pngIsPaletted() {
        const QByteArray png = EncodePiecePng(AllIndices());
        QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        QCOMPARE(int(uint8_t(png[25])), 3); // colour type: palette
        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        QCOMPARE(decoded.format(), QImage::Format_Indexed8);
        QCOMPARE(decoded.pixelIndex(5, 0), 5);
    }

    // Through each type on its own the same indices come back (entries
    // 192..255 as 0, the same colour).
    void roundTrip_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::newRow("png, odd width") << "image/png" << 17;
        QTest::newRow("png, even width") << "image/png" << 16;
        QTest::newRow("bmp, odd width") << "image/bmp" << 17;
        QTest::newRow("bmp, even width") << "image/bmp" << 16;
        // The narrowest case: 256 rows, with three fill bytes after the one pixel byte.
        QTest::newRow("bmp, one pixel wide") << "image/bmp" << 1;
        QTest::newRow("all types") << "" << 17;
    }
    void roundTrip() {
        QFETCH(QString, type);
        QFETCH(int, width);
        const QImage piece = AllIndices(width);
        const std::unique_ptr<QMimeData> offered = PieceMimeData(piece);
        QMimeData only;
        // With a type named, that type alone is copied into a fresh object, so the reader cannot
        // fall back on another form and hide a broken one. Otherwise the whole offer is read.
        if (!type.isEmpty()) only.setData(type, offered->data(type));
        const QMimeData* data = type.isEmpty() ? offered.get() : &only;
        QVERIFY(HasClipboardPicture(data));
        const ClipboardPiece got = PieceFromMimeData(data);
        QVERIFY(got.Ok());
        ExpectCanonical(got.Image, piece);
    }

    // A picture from another program is mapped by the nearest colour.
    void foreignColours() {
        // RGB32 has no colour table, so there are no indices to carry over and the reader has to
        // match by colour.
        QImage colour(3, 1, QImage::Format_RGB32);
        colour.setPixel(0, 0, GameColor(45));
        colour.setPixel(1, 0, qRgb(0x97, 0xAB, 0x80)); // next to the background
        colour.setPixel(2, 0, qRgb(0xFE, 0xFE, 0xFE)); // next to white
        for (const char* format : {"png", "bmp"}) {
            QMimeData data;
            data.setData(QStringLiteral("image/") + QLatin1String(format), Encoded(colour, format));
            const ClipboardPiece got = PieceFromMimeData(&data);
            QVERIFY(got.Ok());
            QCOMPARE(got.Image.pixelIndex(0, 0), 45);
            QCOMPARE(got.Image.pixelIndex(1, 0), 0);
            QCOMPARE(got.Image.pixelIndex(2, 0), 31);
        }
        // Qt's own image form alone, as another Qt program may offer it.
        QMimeData qtOnly;
        qtOnly.setImageData(colour);
        const ClipboardPiece got = PieceFromMimeData(&qtOnly);
        QVERIFY(got.Ok());
        QCOMPARE(got.Image.pixelIndex(0, 0), 45);
    }

    void sizeLimit_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("refused");
        // The limit holds for a side, whatever the other one is: 16384 still passes and 16385 is
        // refused, in width and in height.
        QTest::newRow("16384 wide") << 16384 << 1 << false;
        QTest::newRow("16385 wide") << 16385 << 1 << true;
        QTest::newRow("16384 high") << 1 << 16384 << false;
        QTest::newRow("16385 high") << 2 << 16385 << true;
    }
    // Sends the same picture straight through PieceFromImage and as PNG through PieceFromMimeData;
    // both have to give the same verdict and message.
    void sizeLimit() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, refused);
        QImage picture(width, height, QImage::Format_Indexed8);
        picture.setColorTable(GameColorTable());
        picture.fill(7u);
        const ClipboardPiece fromImage = PieceFromImage(picture);
        QMimeData data;
        data.setData(QStringLiteral("image/png"), EncodePiecePng(picture));
        const ClipboardPiece fromMime = PieceFromMimeData(&data);
        for (const ClipboardPiece& got : {fromImage, fromMime}) {
            QCOMPARE(got.Ok(), !refused);
            if (refused) {
                QCOMPARE(got.status, ClipboardPiece::Status::TooLarge);
                QVERIFY(got.Image.isNull());
                QCOMPARE(got.Message,
                         QStringLiteral("The picture on the clipboard is %1 x %2 pixels. Pictures "
                                        "wider or higher than 16384 pixels cannot be pasted.")
                             .arg(width)
                             .arg(height));
            } else {
                QCOMPARE(got.Image.size(), QSize(width, height));
                // The last corner is read to show that the picture came through to its end.
                QCOMPARE(got.Image.pixelIndex(width - 1, height - 1), 7);
            }
        }
    }

    // The header's size is enough to refuse: a picture announced as huge is
    // not decoded (its pixels are not even there).
    void refusedBeforeDecoding() {
        QMimeData data;
        data.setData(QStringLiteral("image/bmp"), BmpFixture::HeaderOnly(20000, 9000));
        const ClipboardPiece got = PieceFromMimeData(&data);
        // An attempt to decode would find the pixels missing and end in Unreadable, so TooLarge
        // shows that the size check came first. The width alone is over the limit here; 9000 is
        // within it.
        QCOMPARE(got.status, ClipboardPiece::Status::TooLarge);
        QVERIFY(got.Message.contains(QStringLiteral("20000 x 9000")));
    }

    // Paste Blended takes the picture in its own colours with its alpha, as
    // it came, and maps nothing; it refuses more pixels than a floating
    // piece may have, by the size the data announce, before decoding.
    void trueColourPiece() {
        QImage picture(5, 3, QImage::Format_ARGB32);
        // The factors keep the channels within 0..255: at (4, 2) red is 160, green 180 and alpha
        // 242. Alpha differs from pixel to pixel, starting from 0 at (0, 0).
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                picture.setPixel(x, y, qRgba(40 * x, 90 * y, 7, 60 * x + y));
        QMimeData data;
        data.setData(QStringLiteral("image/png"), Encoded(picture, "png"));
        const ClipboardPiece got = TrueColourPieceFromMimeData(&data, data.formats());
        QVERIFY(got.Ok());
        // The true-colour picture is returned in Original; Image, which holds indexed pieces,
        // stays null.
        QVERIFY(got.Image.isNull());
        QCOMPARE(got.Original.format(), QImage::Format_ARGB32);
        QCOMPARE(got.Original, picture);
        // Qt's own form, premultiplied, comes back plain.
        const ClipboardPiece fromImage =
            TrueColourPieceFromImage(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(fromImage.Original.format(), QImage::Format_ARGB32);
        // Premultiplying rounds, so a faint pixel need not come back exactly: red 40 at alpha 60
        // is stored as 9 and returns as 38. At (4, 2), red 160 at alpha 242 is stored as 152 and
        // returns as 160.
        QCOMPARE(fromImage.Original.pixel(4, 2), picture.pixel(4, 2));
    }

    void trueColourPieceLimit_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The status travels as an int, so the enum needs no metatype declaration.
        QTest::addColumn<int>("status");
        // The header alone: within the limit it is decoded and found short.
        QTest::newRow("4096 x 4096") << 4096 << 4096 << int(ClipboardPiece::Status::Unreadable);
        QTest::newRow("4097 x 4096") << 4097 << 4096 << int(ClipboardPiece::Status::TooLarge);
        // The limit counts pixels and not sides: 16384 * 1025 = 16793600 is more than 4096 * 4096
        // = 16777216, though neither side is over 16384.
        QTest::newRow("16384 x 1025") << 16384 << 1025 << int(ClipboardPiece::Status::TooLarge);
    }
    void trueColourPieceLimit() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, status);
        QMimeData data;
        data.setData(QStringLiteral("image/bmp"), BmpFixture::HeaderOnly(width, height));
        const ClipboardPiece got = TrueColourPieceFromMimeData(&data, data.formats());
        QCOMPARE(int(got.status), status);
        if (got.status == ClipboardPiece::Status::TooLarge)
            QCOMPARE(got.Message,
                     QStringLiteral("The picture on the clipboard is %1 x %2 pixels. Pictures of "
                                    "more than 4096 x 4096 pixels cannot be pasted blended.")
                         .arg(width)
                         .arg(height));
        // The game-indexed paste keeps its own limit.
        QVERIFY(PieceFromMimeData(&data).status != ClipboardPiece::Status::TooLarge);
    }

    void nothingToPaste() {
        // A null pointer is a permitted argument and counts as having no picture, like text alone
        // or a null QImage.
        QCOMPARE(PieceFromMimeData(nullptr).status, ClipboardPiece::Status::NoPicture);
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QVERIFY(!HasClipboardPicture(&text));
        QCOMPARE(PieceFromMimeData(&text).status, ClipboardPiece::Status::NoPicture);
        QCOMPARE(PieceFromImage(QImage()).status, ClipboardPiece::Status::NoPicture);

        QMimeData broken;
        // A valid signature followed by seven bytes of rubbish: the type is offered but cannot be
        // decoded, which must be told apart from NoPicture.
        broken.setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\nrubbish", 15));
        const ClipboardPiece got = PieceFromMimeData(&broken);
        QCOMPARE(got.status, ClipboardPiece::Status::Unreadable);
        QCOMPARE(got.Message, PictureUnreadableMessage());

        // A broken first type does not hide a good second one.
        const QImage piece = AllIndices();
        broken.setData(QStringLiteral("image/bmp"), EncodePieceBmp(piece));
        const ClipboardPiece second = PieceFromMimeData(&broken);
        QVERIFY(second.Ok());
        ExpectCanonical(second.Image, piece);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it or its
// meta-object would be undefined.
QTEST_MAIN(TestClipboardImage)
#include "test_clipboard_image.moc"
