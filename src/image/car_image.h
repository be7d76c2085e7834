// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Facts about car images that the whole program shares: the eight
// orientations, the fixed reference column and the protected display areas,
// and the test that recognises a car image and its orientation.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

constexpr int OrientationCount = 8;
constexpr int CarWidth = 256;
constexpr int CarHeight = 164;
constexpr int CarPixelBytes = CarWidth * CarHeight; // 41 984

// Width and height of the car image in each orientation.
constexpr std::array<int16_t, 8> MaskWidth = {256, 164, 256, 164, 256, 256, 164, 164};
constexpr std::array<int16_t, 8> MaskHeight = {164, 256, 164, 256, 164, 164, 256, 256};

// Palette index of the reference column at x = 0, y = 1..31 (index 0 is y = 1)
// in the home orientation.
constexpr std::array<uint8_t, 31> ReferenceColumn = {1,  2,  3,   4,   5,   6,  7,  8,  9,  10, 11,
                                                     12, 13, 187, 189, 191, 20, 23, 25, 31, 34, 35,
                                                     36, 37, 38,  39,  40,  41, 42, 43, 44};
constexpr int ReferenceColumnTop = 1;

// Areas of a home-orientation car image always shown from the image store.
inline QRect ProtectedRect() {
    return QRect(133, 21, 40, 8);
} // (133, 21, 173, 29)
inline QRect ReferenceColumnRect() {
    return QRect(0, 1, 1, 31);
} // (0, 1, 1, 32)

// The transform of the home layout that gives `orientation`, in words
// ("rotated 90 degrees clockwise"); "as the game has it" for orientation 0.
QString OrientationName(int orientation);

// Writes the reference column into a home-orientation picture (game
// indices) that is tall enough for it; other pictures are left alone.
void StampReferenceColumn(QImage& picture);

// The corner test: the orientation of a car image, or -1 when `image` is no
// car image by its corners. The corners are compared by colour with game
// entry 0 (97AB7F), not by index. The program's whole car rule, which
// starts with this test, is RecognizeCar (car_recognition.h).
int RecognizeCarImage(const QImage& image);

// The orientation-0 row of the same test.
bool IsHomeCarImage(const QImage& image);

// The three corners the corner test examines for `orientation` (0..7), in a
// picture of that orientation's size; the masks force exactly these.
std::array<QPoint, 3> CarTestCorners(int orientation);
