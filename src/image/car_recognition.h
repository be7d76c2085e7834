// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The program's one rule for what is a car image and in which orientation it
// lies, used wherever a picture enters the program (open, paste as new image,
// import) and by the car-file checker.
//
// First the corner test (RecognizeCarImage), unchanged: the game's own files
// are judged by it. Only when no row of it holds, a picture of an
// orientation's size is that orientation's car when its pixels already show
// what the orientation's mask forces (colours 10 and 17, in orientation 0 the
// reference column) but for a few exceptions, and no other orientation comes
// close. Every mask forces the corners the corner test examines, so this is
// how a car the program has saved is known again.

#include <QImage>
#include <optional>

// How far a picture is from what the mask of an orientation makes of it.
struct CarMaskFit {
    // Pixels the mask forces that show another index, the reference column
    // apart. A corner the corner test examines counts as right when it shows
    // the background colour, as the game's files have it.
    int Reserved = 0;
    // Orientation 0: pixels of the reference column that differ from it.
    int Reference = 0;
    int Total() const { return Reserved + Reference; }
};

// The fit of `picture` (game indices, Format_Indexed8 with the game colour
// table) to the program's mask of `orientation`; nothing when the picture
// does not have that orientation's size.
std::optional<CarMaskFit> FitCarMask(const QImage& picture, int orientation);

// The pixels the mask of `orientation` forces, the reference column included.
int ForcedPixelCount(int orientation);
// The most of them that may differ in a car of that orientation: 1 %.
int CarMaskTolerance(int orientation);

struct CarRecognition {
    // 0..7, or -1 for a picture that is no car image.
    int Orientation = -1;
    // The corner test found it (else the fit to the mask did).
    bool ByCorners = false;
    // Found by the fit: how far the picture is from that orientation's mask.
    CarMaskFit Fit;
};

// The rule. `picture` is any picture (a true-colour one is judged by its
// nearest game colours); `cornerColours`, when given, is the same picture in
// its own colours, which the corner test then looks at (a pasted picture
// before its colours became game colours).
CarRecognition RecognizeCar(const QImage& picture, const QImage& cornerColours = QImage());
