// SPDX-License-Identifier: GPL-3.0-or-later

#include "edit/clipboard_image.h"

#include "image/color_match.h"
#include "image/game_palette.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QStringList>

namespace {

// Enough for the largest accepted picture in any format Qt decodes into
// (16 384 x 16 384 at 8 bytes a pixel); the size itself is checked first.
constexpr int DecodeLimitMegabytes = 2048;

// The limit is inclusive and applies to each side by itself: 16384 x 16384 passes, 16385 x 1 does
// not.
bool TooLarge(QSize size) {
    return size.width() > MaxClipboardSide || size.height() > MaxClipboardSide;
}

// The piece with the game colour table, as the encoders should write it.
QImage GamePiece(const QImage& piece) {
    // Only pictures in another format go through colour matching. An 8-bit piece is taken to hold
    // game indices already, so its pixels stay as they are and at most its colour table is
    // exchanged, on a copy that leaves the caller's piece unchanged.
    if (piece.format() != QImage::Format_Indexed8) return ColorMatcher::Instance().ToGameIndexed(piece);
    if (piece.colorTable() == GameColorTable()) return piece;
    QImage copy = piece;
    copy.setColorTable(GameColorTable());
    return copy;
}

// An empty array stands both for a null piece and for a failed write, so callers cannot tell the
// two apart.
QByteArray Encode(const QImage& piece, const char* format) {
    if (piece.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(GamePiece(piece))) return QByteArray();
    return bytes;
}

ClipboardPiece Refused(ClipboardPiece::Status status, const QString& message) {
    ClipboardPiece result;
    result.status = status;
    result.Message = message;
    return result;
}

// What a paste makes of the picture: game indices, or its own colours.
enum class Form { Game, TrueColour };

// The limit is on the area, not the shape: 8192 x 2048 is exactly as many pixels as 4096 x 4096
// and passes, 8192 x 2049 does not. The product is formed in 64 bits, so no pair of int sides can
// overflow it.
bool TooManyPixels(QSize size) {
    return qint64(size.width()) * size.height() > MaxBlendedPixels;
}

ClipboardPiece FromImage(const QImage& picture, Form form) {
    return form == Form::Game ? PieceFromImage(picture) : TrueColourPieceFromImage(picture);
}

ClipboardPiece Decode(const QByteArray& bytes, const QByteArray& formatHint, Form form) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatHint);
    // Refuse by the header's size before a huge picture is decoded.
    const QSize announced = reader.size();
    // A picture whose format does not announce a size gets past both checks here; FromImage
    // repeats them on the decoded picture.
    if (announced.isValid() && TooLarge(announced))
        return Refused(ClipboardPiece::Status::TooLarge, PictureTooLargeMessage(announced));
    if (form == Form::TrueColour && announced.isValid() && TooManyPixels(announced))
        return Refused(ClipboardPiece::Status::TooLarge, BlendedPictureTooLargeMessage(announced));
    // This is a static setting of QImageReader, so it stays in force for later readers in the
    // process. It has to come before read(): a 16384 x 16384 picture at 4 bytes a pixel needs 1024
    // MB, which Qt's default limit would refuse.
    reader.setAllocationLimit(DecodeLimitMegabytes);
    const QImage picture = reader.read();
    if (picture.isNull()) return Refused(ClipboardPiece::Status::Unreadable, PictureUnreadableMessage());
    return FromImage(picture, form);
}

// Image types to try, best first: the two that carry the game palette
// losslessly, then whatever else the data offers and Qt can read.
QStringList CandidateTypes(const QStringList& formats) {
    // PNG comes before BMP whatever order the owner listed them in; the rest keep the owner's
    // order. From image/gif, image/bmp, text/plain and image/png the result is image/png,
    // image/bmp, image/gif, provided Qt has a GIF reader.
    QStringList types;
    for (const char* best : {PngMimeType, BmpMimeType})
        if (formats.contains(QLatin1String(best))) types.append(QString::fromLatin1(best));
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : formats)
        if (!types.contains(format) && readable.contains(format.toLatin1())) types.append(format);
    return types;
}

// Qt's own image form, which it offers beside the image types.
const QLatin1String QtImageType("application/x-qt-image");

} // namespace

QByteArray EncodePiecePng(const QImage& piece) {
    return Encode(piece, "png");
}

QByteArray EncodePieceBmp(const QImage& piece) {
    return Encode(piece, "bmp");
}

// A null piece gives an empty data object, not a null pointer. The piece is converted once here,
// so both encoders find the game table in place and write the same indices that the image form
// carries.
std::unique_ptr<QMimeData> PieceMimeData(const QImage& piece) {
    auto data = std::make_unique<QMimeData>();
    if (piece.isNull()) return data;
    const QImage game = GamePiece(piece);
    data->setData(QString::fromLatin1(PngMimeType), EncodePiecePng(game));
    data->setData(QString::fromLatin1(BmpMimeType), EncodePieceBmp(game));
    data->setImageData(game);
    return data;
}

QString PictureTooLargeMessage(QSize size) {
    return QStringLiteral("The picture on the clipboard is %1 x %2 pixels. Pictures wider or higher than "
                          "%3 pixels cannot be pasted.")
        .arg(size.width())
        .arg(size.height())
        .arg(MaxClipboardSide);
}

QString PictureUnreadableMessage() {
    return QStringLiteral("The picture on the clipboard cannot be read.");
}

// The limit is spelled out in this text, while PictureTooLargeMessage takes its limit from the
// constant. A change of MaxBlendedPixels has to be carried over by hand.
QString BlendedPictureTooLargeMessage(QSize size) {
    return QStringLiteral("The picture on the clipboard is %1 x %2 pixels. Pictures of more than 4096 x 4096 "
                          "pixels cannot be pasted blended.")
        .arg(size.width())
        .arg(size.height());
}

bool HasClipboardPicture(const QMimeData* data) {
    return data && HasClipboardPicture(data->formats());
}

// Looks at format names only and fetches no data, so a true answer does not promise that decoding
// will succeed.
bool HasClipboardPicture(const QStringList& formats) {
    return formats.contains(QtImageType) || !CandidateTypes(formats).isEmpty();
}

ClipboardPiece PieceFromMimeData(const QMimeData* data) {
    return data ? PieceFromMimeData(data, data->formats()) : ClipboardPiece();
}

namespace {

ClipboardPiece FromMimeData(const QMimeData* data, const QStringList& formats, Form form) {
    if (!data) return ClipboardPiece();
    bool unreadable = false;
    for (const QString& type : CandidateTypes(formats)) {
        const QByteArray bytes = data->data(type);
        // Each type asked for may cost its owner's whole answer time; an
        // empty answer is the owner's last word.
        if (bytes.isEmpty()) return Refused(ClipboardPiece::Status::Unreadable, PictureUnreadableMessage());
        ClipboardPiece piece = Decode(bytes, type.mid(type.indexOf(u'/') + 1).toLatin1(), form);
        // Ok and TooLarge both end the search; only data that could not be decoded leads on to the
        // next type.
        if (piece.status != ClipboardPiece::Status::Unreadable) return piece;
        unreadable = true;
    }
    // Reached when there was no candidate type or when every one failed to decode, so a broken PNG
    // can still be pasted from Qt's own form.
    if (formats.contains(QtImageType)) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) return FromImage(picture, form);
    }
    // A type that was tried and failed earns the user a message; otherwise the result is NoPicture
    // and the paste does nothing.
    if (unreadable) return Refused(ClipboardPiece::Status::Unreadable, PictureUnreadableMessage());
    return ClipboardPiece();
}

} // namespace

ClipboardPiece PieceFromMimeData(const QMimeData* data, const QStringList& formats) {
    return FromMimeData(data, formats, Form::Game);
}

ClipboardPiece TrueColourPieceFromMimeData(const QMimeData* data, const QStringList& formats) {
    return FromMimeData(data, formats, Form::TrueColour);
}

ClipboardPiece TrueColourPieceFromImage(const QImage& picture) {
    if (picture.isNull()) return ClipboardPiece();
    // Needed even after the header check in Decode: the header may not have told a size, and
    // pictures from Qt's image form arrive without that check.
    if (TooLarge(picture.size()))
        return Refused(ClipboardPiece::Status::TooLarge, PictureTooLargeMessage(picture.size()));
    if (TooManyPixels(picture.size()))
        return Refused(ClipboardPiece::Status::TooLarge, BlendedPictureTooLargeMessage(picture.size()));
    ClipboardPiece result;
    result.Original =
        picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    if (result.Original.isNull()) // out of memory
        return Refused(ClipboardPiece::Status::Unreadable, PictureUnreadableMessage());
    result.status = ClipboardPiece::Status::Ok;
    return result;
}

ClipboardPiece PieceFromImage(const QImage& picture) {
    if (picture.isNull()) return ClipboardPiece();
    if (TooLarge(picture.size()))
        return Refused(ClipboardPiece::Status::TooLarge, PictureTooLargeMessage(picture.size()));
    ClipboardPiece result;
    // Only the side limit applies on this path, so 16384 x 16384 is still matched. Original is
    // filled in after the matching has succeeded, so a refused piece carries no picture at all.
    result.Image = ColorMatcher::Instance().ToGameIndexed(picture);
    if (result.Image.isNull()) // out of memory
        return Refused(ClipboardPiece::Status::Unreadable, PictureUnreadableMessage());
    result.Original = picture;
    result.status = ClipboardPiece::Status::Ok;
    return result;
}
