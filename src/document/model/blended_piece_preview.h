// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A floating true-colour piece (a logo with alpha) shown as it will land:
// blended onto the livery under it and mapped to the game colours, exactly
// the pixels its drop gives, in the composition the screen shows. The
// landing is kept between compositions, so a repaint without a move, or a
// move over the same pixels, recomputes nothing; the drop after the last
// move reuses it too.

#include "document/model/display_render.h"
#include "document/model/edit_cycle.h"
#include "edit/piece_landing.h"

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

class BlendedPiecePreview {
public:
    // The piece (ARGB32 with alpha; other formats are converted).
    void SetPiece(const QImage& piece);
    const QImage& Piece() const { return landing.Piece(); }
    QSize Size() const { return landing.Piece().size(); }
    bool HasPiece() const { return !landing.Piece().isNull(); }

    // Nearest colour or error diffusion, for the preview and the drop alike.
    void SetMapping(ColorMapping mapping) { colorMapping = mapping; }
    ColorMapping Mapping() const { return colorMapping; }

    // Composes `work` as ComposeWorkBitmap(work, input) does, without an
    // indexed piece (input.Piece is not drawn), then puts over it the piece's
    // rectangle as the drop with its top-left corner at `topLeft` will leave
    // it: `livery` (the picture the drop lands on, the store's picture,
    // without the rubber bands the shown picture may carry; a null picture
    // or one of another size means input.Display) with the piece landed on
    // it. `mask`: the car mask of the orientation (rows bottom-up, as
    // CarMasks gives them), nullptr for a picture without masks.
    void Compose(QImage& work, const ComposeInput& input, const QImage& livery, QPoint topLeft,
                 const std::vector<uint8_t>* mask);

    // The drop for CommitEdit: lands the piece at `topLeft` on the work
    // picture. The step refers to this preview and runs at once.
    DrawStep DropStep(QPoint topLeft, const std::vector<uint8_t>* mask);

private:
    PieceLanding landing;
    ColorMapping colorMapping = ColorMapping::Nearest;
};

// The drop of `piece` at `topLeft` for CommitEdit, computed afresh
// (LandPiece); `mask` as for BlendedPiecePreview::Compose.
DrawStep BlendedDropStep(const QImage& piece, QPoint topLeft, const std::vector<uint8_t>* mask,
                         ColorMapping mapping);
