// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/speed_button_group.h"

#include <QAbstractButton>

// Keeps at most one button of a set down by listening to each member's toggled signal: a button
// that goes down releases the others, while one that goes up changes nothing else.
SpeedButtonGroup::SpeedButtonGroup(QObject* parent) : QObject(parent) {}

void SpeedButtonGroup::AddButton(QAbstractButton* button) {
    button->setCheckable(true);
    buttons.append(button);
    connect(button, &QAbstractButton::toggled, this, [this, button](bool down) {
        if (down) ReleaseOthers(button);
    });
    // Only the address is compared here: destroyed comes from QObject's destructor, when the
    // QAbstractButton part is already gone.
    connect(button, &QObject::destroyed, this, [this, button] { buttons.removeAll(button); });
}

// With a null button every member goes up.
void SpeedButtonGroup::SetDown(QAbstractButton* button) {
    if (button) button->setChecked(true);
    ReleaseOthers(button);
}

QAbstractButton* SpeedButtonGroup::DownButton() const {
    for (QAbstractButton* b : buttons)
        if (b->isChecked()) return b;
    return nullptr;
}

void SpeedButtonGroup::ReleaseOthers(QAbstractButton* keep) {
    for (QAbstractButton* b : buttons)
        if (b != keep && b->isChecked()) b->setChecked(false);
}
