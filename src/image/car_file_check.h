// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The car-file checker: what keeps a BMP file from holding exactly the bytes
// the program saves for a car image, and the fix, which is the program's own
// save after an edit that changes no pixel. What is a car is the program's
// car rule (car_recognition.h). The pixels and the header fields always come
// from the image store's reader; the colour table is looked at as the file
// stores it.

#include "image/bmp_layout.h"
#include "image/image_store.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What the checker is asked to do beside its own judgement.
struct CarCheckOptions {
    // The pixels keep the file's indices: the colour table is replaced by
    // the game palette rather than each pixel taking the game colour of its
    // entry.
    bool KeepIndices = false;
    // 0..7: every picture is taken for a car of this orientation (when it
    // has that orientation's size); -1: the program's car rule decides.
    int Orientation = -1;
};

// Pixels that change index when a car's pixels take the game colours of
// their colour-table entries (its reserved pixels apart).
struct IndexChange {
    int From = 0;
    int To = 0;
    int Pixels = 0;
};

struct CarFileFindings {
    // 0, or the number of the file message with which the reader refused the file.
    uint16_t ReaderMessage = 0;
    int Width = 0;
    int Height = 0;
    // The car's orientation 0..7, or -1 for a picture that is no car image.
    int Orientation = -1;
    // For a picture that is no car image although it has a car's size: the
    // orientation whose mask it fits best and the pixels that differ there
    // (-1 when an orientation was asked for instead).
    int NearestOrientation = -1;
    int NearestDifferences = 0;
    // The orientation that was asked for (CarCheckOptions), or -1.
    int RequestedOrientation = -1;
    bool KeepIndices = false;

    // The file's layout as stored (the game's is 8 bits per pixel, no
    // compression, a 40-byte header, pixels at 1078, rows bottom-up).
    // Bits per pixel also for a file the reader refused.
    uint16_t BitsPerPixel = 8;
    uint32_t Compression = 0;
    uint32_t HeaderSize = bmp::InfoHeaderBytes;
    uint32_t PixelOffset = bmp::StandardPixelOffset;
    bool TopDown = false;
    // The reader refused the file because its pixel data ends early.
    bool PixelsCutShort = false;
    int64_t PixelBytesNeeded = 0;
    int64_t PixelBytesHeld = 0;

    // Colour-table entries (of 256) not stored as in the game palette; entries
    // the file lacks count too.
    int PaletteDifferences = 0;
    // Pixels the mask of the orientation forces that have another colour; in
    // orientation 0 without the reference column, which is counted apart.
    // The corners the car test examines count as right in the background
    // colour, in which the game ships its cars.
    int ReservedDifferences = 0;
    int ReferenceDifferences = 0;
    // The pixels whose index the colour table changes, most pixels first.
    std::vector<IndexChange> IndexChanges;
    // Bytes the program's save would change although none of the above
    // differs (background stored as 0, other header fields, trailing bytes);
    // only counted when nothing above differs.
    qsizetype OtherDifferences = 0;

    bool Readable() const { return ReaderMessage == 0; }
    bool IsCar() const { return Orientation >= 0; }
    bool LayoutDiffers() const;
    // A car file that holds exactly the bytes the program writes for it, or
    // the game writes (the examined corners in the background colour), in
    // whatever orientation: a fix would not change it.
    bool AsProgramSaves() const;
    // ... and lies in the game's orientation 0: nothing to report.
    bool Clean() const { return AsProgramSaves() && Orientation == 0; }
};

// Judges the whole content of a file. `store` reads it (LoadFromData) and
// holds the picture afterwards, ready for FixCarPicture.
CarFileFindings InspectCarFile(const QByteArray& fileBytes, ImageStore& store,
                               const CarCheckOptions& options = {});

// The line of a file the reader refused, the cause named where the file
// message does not ("palette not found (24 bits per pixel, not 8)", "pixel
// data cut short (...)"); `name` is the file's name as it is to be shown.
QString UnreadableCarFileText(const CarFileFindings& findings, const QString& name);

// The problems of a readable file in plain words, in the order a report
// lists them: the size or orientation, the layout, the colour table and the
// pixels it moves, the reserved pixels, the reference column, other bytes.
QStringList CarFileProblems(const CarFileFindings& findings);
// The first of them for a car not in orientation 0 ("turned car in
// orientation 1 (rotated 90 degrees clockwise)"); empty for orientation 0.
QString TurnedCarProblem(int orientation);
// The problem of a picture that is no car image.
QString NotCarProblem(const CarFileFindings& findings);

// What the program does to a car picture between opening it and saving it
// after an edit that changes no pixel: the store takes the picture over
// (mapped to the game palette), forces the mask of `orientation`, and the
// saved picture carries the reference column in orientation 0. SaveToFile
// then writes the program's bytes.
void FixCarPicture(ImageStore& store, int orientation);
