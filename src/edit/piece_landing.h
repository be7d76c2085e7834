// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How a true-colour piece with alpha (a sponsor logo with soft edges) lands
// on a livery in game indices. Each piece pixel over the picture:
//
// - fully transparent (alpha 0): the livery stays;
// - over a reserved pixel (the car mask forces it): the livery stays;
// - otherwise its colour is blended by its alpha onto the game colour of the
//   livery pixel under it, per channel (s * a + u * (255 - a) + 127) / 255;
//   a blend that gives exactly the livery's colour leaves the livery as it
//   is, and every other blend becomes a paintable game colour (1..191,
//   PaintableMatch), also one of exactly the background colour 97AB7F: a
//   logo never punches background into the car's body:
//   - Nearest: the nearest one;
//   - ErrorDiffusion: Floyd-Steinberg over the piece's area, left to right
//     and top to bottom, the error in sixteenths of a channel step, 7 to the
//     right, 3, 5 and 1 to the row below. A pixel takes the error it received
//     (rounded half up, the sum clamped to 0..255) and passes on its own.
//     Pixels that leave the livery as it is take and pass no error.
//
// Pixels beyond the picture's edges are left out like transparent ones. The
// result depends only on the piece, the livery under it, the mask and the
// mapping, so a move that changes none of them recomputes nothing.

#include "edit/picture_import.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

class PieceLanding {
public:
    PieceLanding() = default;
    explicit PieceLanding(const QImage& piece);

    // The piece, as ARGB32 (other formats are converted, premultiplied ones
    // taken back to plain alpha).
    void SetPiece(const QImage& piece);
    const QImage& Piece() const { return piece; }

    // Lands the piece with its top-left corner at `topLeft` on `livery`
    // (Format_Indexed8, game colours). `mask`: the car mask of the livery's
    // orientation, one byte per pixel, rows bottom-up as CarMasks gives them
    // (non-zero: reserved); nullptr, or a mask of another size, reserves
    // nothing.
    void Land(QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask, ColorMapping mapping);

    // The same pixels written into `target` (the livery's size and format),
    // within the piece's rectangle only: the livery's pixels there with the
    // piece landed on them. `target` may be `livery` itself; its other
    // pixels stay as they are.
    void LandOnto(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                  ColorMapping mapping, QImage& target);

    // The part of the picture the last landing covered (the piece's
    // rectangle clipped to the picture).
    QRect LastArea() const { return area; }

private:
    // Code of a piece pixel: the index it lands as, or Leave.
    static constexpr uint8_t Leave = 255;

    // Brings `codes` up to date for the placement; false when the piece
    // covers nothing of the picture.
    bool Compute(const QImage& livery, QPoint topLeft, const std::vector<uint8_t>* mask,
                 ColorMapping mapping);
    void ComputeNearest();
    void ComputeDiffused();

    QImage piece; // ARGB32
    // Per piece pixel, once per piece: the index an opaque pixel lands as
    // (wherever it lands, its blend is its own colour).
    std::vector<uint8_t> opaqueIndex;

    // The last landing: where, on what, and what it gave.
    bool valid = false;
    QPoint lastTopLeft;
    const std::vector<uint8_t>* lastMask = nullptr;
    ColorMapping lastMapping = ColorMapping::Nearest;
    QRect area;                    // picture pixels covered
    std::vector<uint8_t> under;    // the livery's pixels over `area`, row by row
    std::vector<uint8_t> reserved; // the mask's bytes over `area` (zeros without a mask)
    std::vector<uint8_t> codes;    // per pixel of `area`
    std::vector<uint8_t> landed;   // `under` with the codes in place: what a landing writes
    // Error diffusion only: what each pixel of `area` blends to (or a mark
    // for leave and background); the same blends give the same codes, as
    // long as `codes` still holds the diffusion of `blends` (blendsSize
    // then is the area's size).
    std::vector<uint32_t> blends;
    std::vector<uint32_t> newBlends;
    QSize blendsSize;
};

// The landing of `piece` at `topLeft` on `livery` once, with nothing kept.
void LandPiece(QImage& livery, const QImage& piece, QPoint topLeft, const std::vector<uint8_t>* mask,
               ColorMapping mapping);
