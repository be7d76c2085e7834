// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/car_image_dialog.h"

#include "image/car_image.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

// Asks whether a picture is a car image and in which orientation, offering only orientations whose
// mask has the picture's size. The constructor compares the size with each mask, greys the entries
// that differ and remembers whether any fits. That flag decides whether the box can be checked at
// all, and the box in turn enables the list. The caller reads the choice through Car() and
// Orientation().
CarImageDialog::CarImageDialog(QWidget* parent, QSize pictureSize, bool car, int orientation)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Car Image"));
    carBox =
        new QCheckBox(QStringLiteral("&Car image: every edit forces the pixels the game reserves"), this);
    orientations = new QComboBox(this);
    orientations->setObjectName(QStringLiteral("CarOrientation"));
    int first = -1;
    for (int k = 0; k < OrientationCount; ++k) {
        orientations->addItem(QStringLiteral("%1 - %2").arg(k).arg(OrientationName(k)), k);
        const bool fits = pictureSize == QSize(MaskWidth[size_t(k)], MaskHeight[size_t(k)]);
        if (fits && first < 0) first = k;
        // An orientation of another size stays listed, greyed.
        if (auto* model = qobject_cast<QStandardItemModel*>(orientations->model()); model && !fits)
            model->item(k)->setEnabled(false);
    }
    anyFits = first >= 0;
    // The range test comes first because the orientation indexes the mask tables.
    const bool orientationFits =
        orientation >= 0 && orientation < OrientationCount &&
        pictureSize == QSize(MaskWidth[size_t(orientation)], MaskHeight[size_t(orientation)]);
    // With no fitting orientation `first` is -1 and the list stands on entry 0, so Orientation()
    // gives 0 while Car() is false.
    orientations->setCurrentIndex(orientationFits ? orientation : std::max(first, 0));
    carBox->setChecked(car && anyFits);

    note = new QLabel(this);
    note->setWordWrap(true);
    if (!anyFits)
        note->setText(QStringLiteral("Only a picture of 256 x 164 or 164 x 256 pixels can be a car image."));
    else
        note->setText(QStringLiteral("Unchecked, no pixel is forced: for a picture that is no car."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(carBox, &QCheckBox::toggled, this, &CarImageDialog::UpdateEnabled);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Orientation:"), orientations);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(carBox);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // The box got its state before toggled was connected, so the list's first state has to be set
    // by hand.
    UpdateEnabled();
}

void CarImageDialog::UpdateEnabled() {
    carBox->setEnabled(anyFits);
    orientations->setEnabled(carBox->isChecked());
}

bool CarImageDialog::Car() const {
    return carBox->isChecked();
}

int CarImageDialog::Orientation() const {
    // Reads the number stored with the entry, not its text or row.
    return orientations->currentData().toInt();
}
