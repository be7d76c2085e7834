// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// File > Import Picture... once a file is chosen: the picture is read with
// the hourglass showing; one too large for the reader's limit is scaled down
// (within a car image, or to the largest size the limit allows, keeping its
// proportions) when the user agrees to it through Dialogs; then it is
// mapped to game indices with the hourglass again.

#include "edit/picture_import.h"

#include <QString>

class QWidget;

// The picture as a game-indexed piece. A refusal has its Message; a scale
// the user declined gives Status::NoPicture without one.
ClipboardPiece ImportPictureAsking(QWidget* parent, const QString& fileName, ColorMapping mapping);

// The text of the scale question for a picture of `size`.
QString ScaleQuestion(const QString& fileName, QSize size);
