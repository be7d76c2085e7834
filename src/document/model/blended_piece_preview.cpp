// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/blended_piece_preview.h"

void BlendedPiecePreview::SetPiece(const QImage& piece) {
    landing.SetPiece(piece);
}

void BlendedPiecePreview::Compose(QImage& work, const ComposeInput& input, const QImage& livery,
                                  QPoint topLeft, const std::vector<uint8_t>* mask) {
    // With no picture to show, work is left untouched.
    if (!input.Display || input.Display->isNull()) return;
    // The piece is cleared in a copy, so the caller's input keeps its own.
    ComposeInput base = input;
    base.Piece = nullptr;
    ComposeWorkBitmap(work, base);
    // The livery must also be Indexed8; one of another format is passed over for the shown
    // picture, like one of the wrong size.
    const bool ownLivery = !livery.isNull() && livery.size() == input.Display->size() &&
                           livery.format() == QImage::Format_Indexed8;
    landing.LandOnto(ownLivery ? livery : *input.Display, topLeft, mask, colorMapping, work);
}

DrawStep BlendedPiecePreview::DropStep(QPoint topLeft, const std::vector<uint8_t>* mask) {
    // mask is held as a bare pointer and must outlive the step.
    return [this, topLeft, mask](QImage& work) { landing.Land(work, topLeft, mask, colorMapping); };
}

DrawStep BlendedDropStep(const QImage& piece, QPoint topLeft, const std::vector<uint8_t>* mask,
                         ColorMapping mapping) {
    // The step holds its own copy of the piece, but mask stays a pointer to the caller's data.
    return [piece, topLeft, mask, mapping](QImage& work) { LandPiece(work, piece, topLeft, mask, mapping); };
}
