// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The "Piece Size..." dialog of a floating piece: its new width and height
// in pixels, whether they keep the piece's proportions (changing one then
// changes the other, in the proportions of the piece as it came, so that
// sizes rounded one after the other do not drift), and whether the piece is
// resized smoothly or by nearest pixels.

#include <QDialog>
#include <QSize>

class QCheckBox;
class QRadioButton;
class QSpinBox;

class PieceSizeDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with `size`; `proportions` are those kept (empty: those of `size`).
    PieceSizeDialog(QWidget* parent, QSize size, QSize proportions, bool keepProportions, bool smooth);

    QSize Size() const;
    bool KeepProportions() const;
    bool Smooth() const;

    QSpinBox* WidthBox() const { return widthBox; }
    QSpinBox* HeightBox() const { return heightBox; }
    QCheckBox* KeepBox() const { return keepBox; }
    QRadioButton* SmoothButton() const { return smoothButton; }
    QRadioButton* NearestButton() const { return nearestButton; }

private:
    void WidthChanged(int width);
    void HeightChanged(int height);
    void KeepToggled(bool on);

    QSize original;         // the proportions kept
    bool following = false; // one box is being set from the other
    QSpinBox* widthBox = nullptr;
    QSpinBox* heightBox = nullptr;
    QCheckBox* keepBox = nullptr;
    QRadioButton* smoothButton = nullptr;
    QRadioButton* nearestButton = nullptr;
};
