#include "app/speed_button_group.h"

#include <QAbstractButton>

TSpeedButtonGroup::TSpeedButtonGroup(QObject* parent) : QObject(parent) {}

void TSpeedButtonGroup::AddButton(QAbstractButton* button) {
    button->setCheckable(true);
    buttons.append(button);
    connect(button, &QAbstractButton::toggled, this, [this, button](bool down) {
        if (down) ReleaseOthers(button);
    });
    connect(button, &QObject::destroyed, this, [this, button] { buttons.removeAll(button); });
}

void TSpeedButtonGroup::SetDown(QAbstractButton* button) {
    if (button) button->setChecked(true);
    ReleaseOthers(button);
}

QAbstractButton* TSpeedButtonGroup::DownButton() const {
    for (QAbstractButton* b : buttons)
        if (b->isChecked()) return b;
    return nullptr;
}

void TSpeedButtonGroup::ReleaseOthers(QAbstractButton* keep) {
    for (QAbstractButton* b : buttons)
        if (b != keep && b->isChecked()) b->setChecked(false);
}
