// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The six tool cursors, loaded from the XPM resources ":/cursors/CROSS.xpm"
// ... ":/cursors/MOVE.xpm" and registered under the numbers 1..6
// (crCross ... crMove). The hot spot is read from the XPM values line.

#include <QCursor>
#include <QString>
#include <array>
#include <optional>

class CursorTable {
public:
    // Resource names in registration order: number n has ResourceNames[n - 1].
    static constexpr std::array<const char*, 6> ResourceNames{"CROSS", "PICK", "PEN", "FILL", "TEXT", "MOVE"};

    // Registers the six cursors; each is loaded when it is first asked for,
    // so a start shows no tool cursor it has not used.
    CursorTable() = default;

    // Cursor `number` (1..6); any other number gives the default arrow.
    QCursor Cursor(int number) const;
    // The hot spot stored with cursor resource `name`, or (-1, -1).
    static QPoint HotSpot(const QString& name);

private:
    static QCursor Load(const QString& name);

    mutable std::array<std::optional<QCursor>, 6> cursors;
};
