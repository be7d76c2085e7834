#pragma once

// The car-file checker: what keeps a BMP file from holding exactly the bytes
// the program saves for a car image, and the fix, which is the program's own
// save after an edit that changes no pixel. The pixels always come from the
// image store's reader; only the header fields and the colour table are
// looked at here, as the file stores them.

#include "image/bmp_layout.h"
#include "image/image_store.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

struct CarFileFindings {
    // 0, or the number of the file message with which the reader refused the file.
    uint16_t ReaderMessage = 0;
    int Width = 0;
    int Height = 0;
    // The car's orientation 0..7, or -1 for a picture that is no car image.
    int Orientation = -1;

    // The file's layout as stored (the game's is 8 bits per pixel, no
    // compression, a 40-byte header, pixels at 1078, rows bottom-up).
    uint16_t BitsPerPixel = 8;
    uint32_t Compression = 0;
    uint32_t HeaderSize = bmp::InfoHeaderBytes;
    uint32_t PixelOffset = bmp::StandardPixelOffset;
    bool TopDown = false;

    // Colour-table entries (of 256) not stored as in the game palette; entries
    // the file lacks count too.
    int PaletteDifferences = 0;
    // Pixels the mask of the orientation forces that have another colour; in
    // orientation 0 without the reference column, which is counted apart.
    int ReservedDifferences = 0;
    int ReferenceDifferences = 0;
    // Bytes the program's save would change although none of the above
    // differs (background stored as 0, other header fields, trailing bytes);
    // only counted when nothing above differs.
    qsizetype OtherDifferences = 0;

    bool Readable() const { return ReaderMessage == 0; }
    bool IsCar() const { return Orientation >= 0; }
    bool LayoutDiffers() const;
    // A car file that holds exactly the bytes the program writes for it, in
    // whatever orientation: a fix would not change it.
    bool AsProgramSaves() const;
    // ... and lies in the game's orientation 0: nothing to report.
    bool Clean() const { return AsProgramSaves() && Orientation == 0; }
};

// Judges the whole content of a file. `store` reads it (LoadFromData) and
// holds the picture afterwards, ready for FixCarPicture.
CarFileFindings InspectCarFile(const QByteArray& fileBytes, ImageStore& store);

// The problems of a readable file in plain words, in the order a report
// lists them: the size or orientation, the layout, the colour table, the
// reserved pixels, the reference column, other bytes.
QStringList CarFileProblems(const CarFileFindings& findings);
// The first of them for a car not in orientation 0 ("turned car in
// orientation 1 (rotated 90 degrees clockwise)"); empty for orientation 0.
QString TurnedCarProblem(int orientation);
// The problem of a picture that is no car image.
QString NotCarProblem(int width, int height);

// The orientation of a car image, or -1: the program's own car test, and
// else the same corners showing what the mask of an orientation forces there
// (a car the program has saved, whose masked corners the test no longer
// takes), in the orientation whose mask the picture fits best.
int CarFileOrientation(const QImage& picture);

// What the program does to a car picture between opening it and saving it
// after an edit that changes no pixel: the store takes the picture over
// (mapped to the game palette), forces the mask of `orientation`, and the
// saved picture carries the reference column in orientation 0. SaveToFile
// then writes the program's bytes.
void FixCarPicture(ImageStore& store, int orientation);

