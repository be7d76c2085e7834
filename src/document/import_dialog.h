// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The dialog of File > Import Picture...: Qt's own open dialog (read-only
// for the disk, as every file dialog of the program) for the pictures the
// picture reader takes, with a choice below the file list of how the picture's colours
// become game colours: the nearest colour (the default) or Floyd-Steinberg
// error diffusion.

#include <QFileDialog>

class QRadioButton;

class ImportDialog : public QFileDialog {
    Q_OBJECT
public:
    ImportDialog(QWidget* parent, const QString& directory);

    // The filter: the picture formats read for import, then all files.
    static QString PictureFilter();

    bool Diffuse() const;
    void SetDiffuse(bool diffuse);

    QRadioButton* NearestButton() const { return nearest; }
    QRadioButton* DiffusionButton() const { return diffusion; }

private:
    QRadioButton* nearest = nullptr;
    QRadioButton* diffusion = nullptr;
};
