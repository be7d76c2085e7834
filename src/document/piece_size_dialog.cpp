// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/piece_size_dialog.h"

#include "edit/piece_resize.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

// Builds a dialog that edits a width and a height, which follow each other while the keep box is
// checked, and a choice of resampling. Both directions compute from `original`, never from the
// other box's rounded value, and `following` stops one change from bouncing back. If either side
// of `proportions` is not positive, `original` takes `size` with each side raised to at least 1,
// so it never holds a zero side. The caller reads the result through the getters.
PieceSizeDialog::PieceSizeDialog(QWidget* parent, QSize size, QSize proportions, bool keepProportions,
                                 bool smooth)
    : QDialog(parent), original(proportions.width() > 0 && proportions.height() > 0
                                    ? proportions
                                    : QSize(std::max(size.width(), 1), std::max(size.height(), 1))) {
    setWindowTitle(QStringLiteral("Piece Size"));

    auto newBox = [this](int value) {
        auto* box = new QSpinBox(this);
        // The range must come before the value: a new QSpinBox allows only 0 to 99 and would cut
        // 300 down to 99.
        box->setRange(1, MaxPieceSide);
        box->setSuffix(QStringLiteral(" pixels"));
        box->setValue(std::clamp(value, 1, MaxPieceSide));
        return box;
    };
    widthBox = newBox(size.width());
    heightBox = newBox(size.height());
    widthBox->setObjectName(QStringLiteral("PieceWidth"));
    heightBox->setObjectName(QStringLiteral("PieceHeight"));
    keepBox = new QCheckBox(QStringLiteral("&Keep proportions"), this);
    keepBox->setChecked(keepProportions);
    keepBox->setToolTip(
        QStringLiteral("Changing the width changes the height with it, and the other way round"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Width:"), widthBox);
    form->addRow(QStringLiteral("&Height:"), heightBox);
    form->addRow(QString(), keepBox);

    auto* resampling = new QGroupBox(QStringLiteral("Resizing"), this);
    smoothButton = new QRadioButton(QStringLiteral("&Smooth"), resampling);
    nearestButton = new QRadioButton(QStringLiteral("&Nearest pixel"), resampling);
    smoothButton->setToolTip(
        QStringLiteral("Each new pixel mixes the pixels it covers: soft edges stay soft"));
    nearestButton->setToolTip(
        QStringLiteral("Each new pixel copies one pixel of the piece: hard edges stay hard"));
    auto* group = new QButtonGroup(resampling);
    group->addButton(smoothButton);
    group->addButton(nearestButton);
    (smooth ? smoothButton : nearestButton)->setChecked(true);
    auto* row = new QHBoxLayout(resampling);
    row->addWidget(smoothButton);
    row->addWidget(nearestButton);
    row->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(resampling);
    layout->addWidget(buttons);
    // The window keeps to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected only after the boxes have their first values, so opening the dialog changes
    // neither side, even when `size` is out of proportion and the keep box is checked.
    connect(widthBox, &QSpinBox::valueChanged, this, &PieceSizeDialog::WidthChanged);
    connect(heightBox, &QSpinBox::valueChanged, this, &PieceSizeDialog::HeightChanged);
    connect(keepBox, &QCheckBox::toggled, this, &PieceSizeDialog::KeepToggled);
    widthBox->setFocus();
    widthBox->selectAll();
}

QSize PieceSizeDialog::Size() const {
    // The values as they stand in the boxes, whether the dialog was accepted or cancelled; the
    // caller has to check the result first.
    return {widthBox->value(), heightBox->value()};
}

bool PieceSizeDialog::KeepProportions() const {
    return keepBox->isChecked();
}

bool PieceSizeDialog::Smooth() const {
    return smoothButton->isChecked();
}

void PieceSizeDialog::WidthChanged(int width) {
    // setValue below emits valueChanged at once and so enters HeightChanged, which returns because
    // `following` is set. Without that the typed width could change: with proportions 100 x 33, a
    // width of 50 gives 16.5, so a height of 16 or 17, and going back from there gives about 48 or
    // 52.
    if (following || !keepBox->isChecked()) return;
    following = true;
    heightBox->setValue(ProportionalHeight(original, width));
    following = false;
}

void PieceSizeDialog::HeightChanged(int height) {
    if (following || !keepBox->isChecked()) return;
    following = true;
    // The spin box holds the result within 1 to MaxPieceSide, so at these limits the two sides can
    // leave the proportions.
    widthBox->setValue(ProportionalWidth(original, height));
    following = false;
}

// Called directly because the width itself has not changed and its box sends no signal. The keep
// box is already checked when toggled arrives, so WidthChanged does not return early. Unchecking
// leaves both values alone.
void PieceSizeDialog::KeepToggled(bool on) {
    // The width stands; the height comes back into proportion with it.
    if (on) WidthChanged(widthBox->value());
}
