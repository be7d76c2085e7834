// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/import_dialog.h"

#include "edit/picture_reader.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStringList>

// An empty directory means the current one.
ImportDialog::ImportDialog(QWidget* parent, const QString& directory)
    : QFileDialog(parent, QStringLiteral("Import Picture"),
                  directory.isEmpty() ? QDir::currentPath() : directory, PictureFilter()) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, which takes widgets of ours; read-only for the disk.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ReadOnly);

    auto* box = new QGroupBox(QStringLiteral("Colours"), this);
    nearest = new QRadioButton(QStringLiteral("Nearest &colour"), box);
    diffusion = new QRadioButton(QStringLiteral("&Error diffusion (Floyd-Steinberg)"), box);
    nearest->setToolTip(QStringLiteral("Every pixel takes the game colour nearest to its own"));
    diffusion->setToolTip(
        QStringLiteral("Shades between the game colours are mixed from neighbouring pixels; "
                       "the background colour stays exact"));
    auto* group = new QButtonGroup(box);
    group->addButton(nearest);
    group->addButton(diffusion);
    // One button is checked from the start, so the pair always has an answer.
    nearest->setChecked(true);
    auto* row = new QHBoxLayout(box);
    row->addWidget(nearest);
    row->addWidget(diffusion);
    row->addStretch(1);
    // Qt's dialog lays itself out in a grid; the choice goes below it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
}

QString ImportDialog::PictureFilter() {
    // The formats the picture reader takes (names are matched as they are
    // written, so both cases); the reader tells a file by its content all
    // the same.
    return QStringLiteral("Pictures (%1);;All Files (*)").arg(PictureFilePatterns().join(QLatin1Char(' ')));
}

bool ImportDialog::Diffuse() const {
    return diffusion->isChecked();
}

// Checks the wanted button instead of unchecking the other, since an exclusive group does not let
// its checked button be switched off directly.
void ImportDialog::SetDiffuse(bool diffuse) {
    (diffuse ? diffusion : nearest)->setChecked(true);
}
