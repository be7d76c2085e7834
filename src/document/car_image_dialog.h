// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The dialog of Image > Car Image...: whether the picture is a car image,
// whose reserved pixels every edit forces, and in which of the eight
// orientations it lies. Only the orientations of the picture's size can be
// chosen; a picture of no car's size can only be no car image.

#include <QDialog>
#include <QSize>

class QCheckBox;
class QComboBox;
class QLabel;

class CarImageDialog : public QDialog {
    Q_OBJECT
public:
    // `car` and `orientation` are the picture's state now; an orientation
    // the size does not allow starts on the first one it does.
    CarImageDialog(QWidget* parent, QSize pictureSize, bool car, int orientation);

    bool Car() const;
    int Orientation() const;

    QCheckBox* CarBox() const { return carBox; }
    QComboBox* OrientationList() const { return orientations; }

private:
    void UpdateEnabled();

    QCheckBox* carBox = nullptr;
    QComboBox* orientations = nullptr;
    QLabel* note = nullptr;
    bool anyFits = false;
};
