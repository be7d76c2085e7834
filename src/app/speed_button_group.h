// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A group of checkable buttons of which at most one is down, and in which
// every button may also be up: clicking the button that is down releases it.
// (QButtonGroup's exclusive mode never lets the last button go up.)

#include <QList>
#include <QObject>

class QAbstractButton;

class SpeedButtonGroup : public QObject {
    Q_OBJECT
public:
    explicit SpeedButtonGroup(QObject* parent = nullptr);

    // Makes `button` checkable and a member. The group reacts to a click
    // before any handler connected to the button afterwards.
    void AddButton(QAbstractButton* button);
    const QList<QAbstractButton*>& Buttons() const { return buttons; }

    // Puts `button` down and every other member up.
    void SetDown(QAbstractButton* button);
    // The member that is down, or nullptr when all are up.
    QAbstractButton* DownButton() const;

private:
    void ReleaseOthers(QAbstractButton* keep);

    QList<QAbstractButton*> buttons;
};
