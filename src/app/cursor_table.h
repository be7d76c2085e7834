#pragma once

// The six tool cursors, loaded from the XPM resources ":/cursors/CROSS.xpm"
// ... ":/cursors/MOVE.xpm" and registered under the numbers 1..6
// (crCross ... crMove). The hot spot is read from the XPM values line.

#include <QCursor>
#include <QString>
#include <array>

class CursorTable {
public:
    // Resource names in registration order: number n has ResourceNames[n - 1].
    static constexpr std::array<const char*, 6> ResourceNames{"CROSS", "PICK", "PEN", "FILL", "TEXT", "MOVE"};

    // Loads and registers the six cursors.
    CursorTable();

    // Cursor `number` (1..6); any other number gives the default arrow.
    QCursor Cursor(int number) const;
    // The hot spot stored with cursor resource `name`, or (-1, -1).
    static QPoint HotSpot(const QString& name);

private:
    static QCursor Load(const QString& name);

    std::array<QCursor, 6> cursors;
};
