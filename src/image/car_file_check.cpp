// SPDX-License-Identifier: GPL-3.0-or-later

#include "image/car_file_check.h"

#include "image/bmp_layout.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/car_recognition.h"
#include "image/color_match.h"
#include "image/game_palette.h"

#include <QPoint>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The layout the game reads.
constexpr uint32_t GameHeaderSize = bmp::InfoHeaderBytes;
constexpr uint32_t GamePixelOffset = bmp::StandardPixelOffset;
using bmp::TableEntries;

// A negative height in a BMP header marks rows stored from the top down.
void ReadLayout(const ImageStore& store, CarFileFindings& f) {
    f.PixelOffset = store.FileHeader.OffBits;
    f.HeaderSize = store.InfoHeader.Size;
    f.TopDown = store.InfoHeader.Height < 0;
    f.BitsPerPixel = store.InfoHeader.BitCount;
    f.Compression = store.InfoHeader.Compression;
}

// Counted in the table the reader coloured the pixels with.
int CountPaletteDifferences(const QByteArray& bytes, const ImageStore::FileParts& parts) {
    const qsizetype size = bytes.size();
    const int entryBytes = parts.TableEntryBytes;
    int entries = std::clamp(parts.TableEntries, 0, TableEntries);
    // A table that would run past the end of the file is not read at all; its 256 entries then all
    // count as different.
    if (parts.TableOffset < 0 || parts.TableOffset + qsizetype(entryBytes) * entries > size) entries = 0;
    // Entries the file does not have count as differences too: a table of 16 entries starts the
    // count at 240.
    int differences = TableEntries - entries;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = data + parts.TableOffset + qsizetype(entryBytes) * i; // blue, green, red (, 0)
        // The fourth byte exists only in 4-byte entries, where a value other than 0 makes the
        // entry differ even if its colour is right.
        if (e[0] != GameBlue[size_t(i)] || e[1] != GameGreen[size_t(i)] || e[2] != GameRed[size_t(i)] ||
            (entryBytes == 4 && e[3] != 0))
            ++differences;
    }
    return differences;
}

// The pixels that take another index by colour than by index, outside what
// the mask of `orientation` forces (those are counted as reserved pixels).
std::vector<IndexChange> CountIndexChanges(const QImage& byColour, const QImage& byIndex, int orientation) {
    std::vector<IndexChange> changes;
    if (byColour.size() != byIndex.size()) return changes;
    const std::vector<uint8_t>& forced = CarMasks::Program().Forced(orientation);
    const int w = byColour.width(), h = byColour.height();
    // The mask is consulted only when it has one entry per pixel; for another size the lookup
    // below would read the wrong place.
    const bool maskFits = forced.size() == size_t(w) * size_t(h);
    // The key is the index the file holds, then the index its colour leads to. The map hands the
    // pairs out in ascending order, which settles the order of equal counts after the stable sort.
    std::map<std::pair<int, int>, int> pairs;
    for (int y = 0; y < h; ++y) {
        const uchar* a = byColour.constScanLine(y);
        const uchar* b = byIndex.constScanLine(y);
        if (std::memcmp(a, b, size_t(w)) == 0) continue;
        // The reference column is the leftmost column of orientation 0. Its pixels are left out
        // here because InspectCarFile reports them as ReferenceDifferences.
        const bool column = orientation == 0 && y >= ReferenceColumnTop &&
                            y < ReferenceColumnTop + int(ReferenceColumn.size());
        for (int x = 0; x < w; ++x) {
            if (a[x] == b[x]) continue;
            if (maskFits && forced[size_t(y) * size_t(w) + size_t(x)] != 0) continue;
            if (column && x == 0) continue;
            ++pairs[{b[x], a[x]}];
        }
    }
    for (const auto& [pair, pixels] : pairs)
        changes.push_back({pair.first, pair.second, pixels});
    std::stable_sort(changes.begin(), changes.end(),
                     [](const IndexChange& l, const IndexChange& r) { return l.Pixels > r.Pixels; });
    return changes;
}

QImage GameIndexed(const QImage& picture) {
    // The colour table must match as well as the format. An 8-bit picture with another table goes
    // through the matcher, since its indices stand for other colours.
    if (picture.format() == QImage::Format_Indexed8 && picture.colorTable() == GameColorTable())
        return picture;
    return ColorMatcher::Instance().ToGameIndexed(picture);
}

// Both the upright size and the one with the sides swapped count, as a car can be turned.
bool IsCarSize(int width, int height) {
    return (width == CarWidth && height == CarHeight) || (width == CarHeight && height == CarWidth);
}

// Only %1 is filled here. Texts with %2 or %3 get the rest from further arg calls on the result.
QString Counted(qsizetype n, const char* one, const char* many) {
    return QString::fromLatin1(n == 1 ? one : many).arg(n);
}

} // namespace

bool CarFileFindings::LayoutDiffers() const {
    return BitsPerPixel != 8 || Compression != 0 || HeaderSize != GameHeaderSize ||
           PixelOffset != GamePixelOffset || TopDown;
}

// OtherDifferences cannot stand alone here: InspectCarFile counts it only after the layout, the
// palette and the mask were found in order, so the earlier counts have to be tested too.
bool CarFileFindings::AsProgramSaves() const {
    return Readable() && IsCar() && !LayoutDiffers() && PaletteDifferences == 0 && ReservedDifferences == 0 &&
           ReferenceDifferences == 0 && OtherDifferences == 0;
}

CarFileFindings InspectCarFile(const QByteArray& fileBytes, ImageStore& store,
                               const CarCheckOptions& options) {
    CarFileFindings f;
    f.KeepIndices = options.KeepIndices;
    // An orientation outside the valid range becomes -1, which makes the code below recognise the
    // orientation from the picture.
    f.RequestedOrientation =
        options.Orientation >= 0 && options.Orientation < OrientationCount ? options.Orientation : -1;
    const ImageStore::PixelReading reading =
        options.KeepIndices ? ImageStore::PixelReading::ByIndex : ImageStore::PixelReading::ByColour;
    store.LoadFromData(fileBytes, reading);
    // After a failed load there is no picture to examine, so the findings carry just what explains
    // the failure: the message, the bit depth and the pixel byte counts.
    if (store.LoadFailed) {
        f.ReaderMessage = store.ErrorCode;
        f.BitsPerPixel = store.InfoHeader.BitCount;
        const ImageStore::FileParts& parts = store.LastFileParts();
        f.PixelsCutShort = parts.PixelsCutShort;
        f.PixelBytesNeeded = parts.PixelBytesNeeded;
        f.PixelBytesHeld = parts.PixelBytesHeld;
        return f;
    }
    const QImage picture = GameIndexed(store.Image);
    f.Width = picture.width();
    f.Height = picture.height();
    ReadLayout(store, f);
    f.PaletteDifferences = CountPaletteDifferences(fileBytes, store.LastFileParts());
    std::optional<CarMaskFit> fit;
    if (f.RequestedOrientation >= 0) {
        const int k = f.RequestedOrientation;
        // For a requested orientation the size is the only condition. A picture of the right size
        // with the wrong mask passes here, and its mismatches are counted as reserved pixels
        // further down.
        if (f.Width == MaskWidth[size_t(k)] && f.Height == MaskHeight[size_t(k)]) f.Orientation = k;
    } else {
        const CarRecognition car = RecognizeCar(picture);
        f.Orientation = car.Orientation;
        // A recognition by mask has already measured the fit, so it is kept. One by corners leaves
        // it empty, and it is measured after the car test.
        if (f.IsCar() && !car.ByCorners) fit = car.Fit;
        if (!f.IsCar()) {
            // The report says how near the picture came.
            for (int k = 0; k < OrientationCount; ++k)
                if (const std::optional<CarMaskFit> fit = FitCarMask(picture, k);
                    fit && (f.NearestOrientation < 0 || fit->Total() < f.NearestDifferences)) {
                    // The comparison is strict, so among equally near masks the lowest orientation
                    // is kept. If no mask can be fitted, NearestOrientation stays negative, which
                    // NotCarProblem tests for.
                    f.NearestOrientation = k;
                    f.NearestDifferences = fit->Total();
                }
        }
    }
    // What follows is measured against the mask of the orientation found, so it makes sense only
    // for a car.
    if (!f.IsCar()) return f;
    if (!fit) fit = FitCarMask(picture, f.Orientation).value_or(CarMaskFit{});
    f.ReservedDifferences = fit->Reserved;
    f.ReferenceDifferences = fit->Reference;
    // With KeepIndices the picture was already read by index, and with a matching palette both
    // readings agree, so there is nothing to compare in either case.
    if (!options.KeepIndices && f.PaletteDifferences > 0) {
        // The same pixels by index, as the game reads them.
        ImageStore byIndex;
        // A second store takes this reading, so that the caller's store keeps the picture it was
        // loaded with.
        byIndex.LoadFromData(fileBytes, ImageStore::PixelReading::ByIndex);
        if (!byIndex.LoadFailed)
            f.IndexChanges = CountIndexChanges(picture, GameIndexed(byIndex.Image), f.Orientation);
    }
    // With all of that in order the fix changes no pixel, so the program's
    // save is the store's encoding of the picture as read.
    if (!f.LayoutDiffers() && f.PaletteDifferences == 0 && fit->Total() == 0)
        f.OtherDifferences = store.CountDifferencesFromSave(fileBytes);
    return f;
}

QString UnreadableCarFileText(const CarFileFindings& f, const QString& name) {
    const QString text = FormatFileMessage(f.ReaderMessage, name);
    if (f.ReaderMessage == MsgNoPalette && f.BitsPerPixel != 8)
        return text + QStringLiteral(" (%1 bits per pixel, not 8)").arg(f.BitsPerPixel);
    // A header read failure caused by missing pixel data gets a more exact text than the general
    // message.
    if (f.ReaderMessage == MsgHeaderRead && f.PixelsCutShort) {
        const QString load = QStringLiteral("Could not load %1, ").arg(name);
        // Zero bytes needed stands for run-length data, for which no byte counts are given in the
        // text.
        if (f.PixelBytesNeeded == 0) return load + QStringLiteral("run-length pixel data cut short");
        return load + QStringLiteral("pixel data cut short (%1 of %2 bytes)")
                          .arg(f.PixelBytesHeld)
                          .arg(f.PixelBytesNeeded);
    }
    return text;
}

QString TurnedCarProblem(int orientation) {
    // Orientation 0 is the home position and not a problem, so it gives an empty text, as does a
    // value out of range.
    if (orientation <= 0 || orientation >= OrientationCount) return QString();
    return QStringLiteral("turned car in orientation %1 (%2)")
        .arg(orientation)
        .arg(OrientationName(orientation));
}

QString NotCarProblem(const CarFileFindings& f) {
    // With a requested orientation InspectCarFile refuses a picture for its size alone, so the
    // size is the whole explanation.
    if (f.RequestedOrientation >= 0) {
        const int k = f.RequestedOrientation;
        return QStringLiteral("not a car image of orientation %1 (%2 x %3, not %4 x %5)")
            .arg(k)
            .arg(f.Width)
            .arg(f.Height)
            .arg(MaskWidth[size_t(k)])
            .arg(MaskHeight[size_t(k)]);
    }
    if (!IsCarSize(f.Width, f.Height))
        return QStringLiteral("not a car image (%1 x %2, not 256 x 164)").arg(f.Width).arg(f.Height);
    // The size is right, but no mask could be fitted, so there is no nearest orientation to name.
    if (f.NearestOrientation < 0)
        return QStringLiteral("not a car image (its corners do not have the background colour 97AB7F)");
    // The nearest mask is within its tolerance and the picture was still not recognised, so the
    // cause is ambiguity and not distance.
    if (f.NearestDifferences <= CarMaskTolerance(f.NearestOrientation))
        return QStringLiteral(
            "not a car image (its reserved pixels fit the masks of more than one orientation)");
    return QStringLiteral("not a car image (its corners do not have the background colour 97AB7F, and %1 "
                          "reserved pixels differ from the nearest mask, of orientation %2)")
        .arg(f.NearestDifferences)
        .arg(f.NearestOrientation);
}

namespace {

QString IndexChangeProblem(const std::vector<IndexChange>& changes) {
    if (changes.empty()) return QString();
    int total = 0;
    for (const IndexChange& c : changes)
        total += c.Pixels;
    // A single kind of change is told in one sentence, without the list and its total.
    if (changes.size() == 1)
        return Counted(total, "%1 pixel changes from index %2 to %3", "%1 pixels change from index %2 to %3")
            .arg(changes.front().From)
            .arg(changes.front().To);
    // The largest moves by name; the rest in one sum.
    constexpr size_t Named = 4;
    // The changes arrive sorted by pixel count from CountIndexChanges, so the first four are the
    // largest. With six kinds, four are named and the last two are summed as "2 other changes".
    QStringList parts;
    int rest = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (i < Named)
            parts << QStringLiteral("%1 from %2 to %3")
                         .arg(changes[i].Pixels)
                         .arg(changes[i].From)
                         .arg(changes[i].To);
        else
            rest += changes[i].Pixels;
    }
    // The subtraction is unsigned, but rest is above 0 only when there are more than Named
    // changes, so it cannot wrap.
    if (rest > 0) parts << QStringLiteral("%1 in %2 other changes").arg(rest).arg(changes.size() - Named);
    return QStringLiteral("%1 pixels change index: %2").arg(total).arg(parts.join(QStringLiteral(", ")));
}

} // namespace

QStringList CarFileProblems(const CarFileFindings& f) {
    QStringList problems;
    // An unreadable file gives an empty list, so an empty list alone does not mean that the file
    // is in order; UnreadableCarFileText words that case.
    if (!f.Readable()) return problems;
    if (!f.IsCar())
        problems << NotCarProblem(f);
    else if (f.Orientation != 0)
        problems << TurnedCarProblem(f.Orientation);
    if (f.BitsPerPixel != 8) problems << QStringLiteral("%1 bits per pixel, not 8").arg(f.BitsPerPixel);
    if (f.Compression == 1)
        problems << QStringLiteral("run-length compressed, not uncompressed");
    else if (f.Compression != 0)
        problems << QStringLiteral("compression %1, not uncompressed").arg(f.Compression);
    if (f.HeaderSize != GameHeaderSize)
        problems << QStringLiteral("header size %1, not 40").arg(f.HeaderSize);
    if (f.PixelOffset != GamePixelOffset)
        problems << QStringLiteral("pixel offset %1, not 1078").arg(f.PixelOffset);
    if (f.TopDown) problems << QStringLiteral("rows stored top-down, not bottom-up");
    if (f.PaletteDifferences > 0) {
        QString table = Counted(f.PaletteDifferences, "%1 colour-table entry differs from the game palette",
                                "%1 colour-table entries differ from the game palette");
        // The note tells that the differing table did not alter the indices, because the pixels
        // were read by index.
        if (f.KeepIndices && f.IsCar()) table += QStringLiteral(", indices kept");
        problems << table;
    }
    // The layout and palette problems above apply to any readable picture; those below depend on a
    // car's mask.
    if (!f.IsCar()) return problems;
    if (const QString moved = IndexChangeProblem(f.IndexChanges); !moved.isEmpty()) problems << moved;
    if (f.ReservedDifferences > 0)
        problems << Counted(f.ReservedDifferences,
                            "%1 reserved pixel differs from the mask of orientation %2",
                            "%1 reserved pixels differ from the mask of orientation %2")
                        .arg(f.Orientation);
    if (f.ReferenceDifferences > 0)
        problems << Counted(f.ReferenceDifferences, "%1 wrong pixel in the reference column",
                            "%1 wrong pixels in the reference column");
    if (f.OtherDifferences > 0)
        problems << Counted(f.OtherDifferences, "%1 other byte differs from the program's save",
                            "%1 other bytes differ from the program's save");
    return problems;
}

void FixCarPicture(ImageStore& store, int orientation) {
    // The commit of an edit that draws nothing: the store takes the shown
    // picture over and forces the mask.
    const QImage shown = store.Image;
    // `shown` is a handle of its own, so the store can replace its Image while it takes the pixels
    // over from here.
    store.SetFromBitmap(shown);
    // The mask has to follow SetFromBitmap, because it is forced onto the pixels just taken over.
    store.ApplyMask(orientation);
    // The save: the shown picture carries the reference column in the home
    // orientation, and the store takes it over whole.
    QImage saved = store.Image;
    // The column belongs to orientation 0 alone. It is stamped after the mask and into a separate
    // picture, which reaches the store through ReplaceImage.
    if (orientation == 0) StampReferenceColumn(saved);
    store.ReplaceImage(saved);
}
