// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/cursor_table.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

namespace {

// Serves cursors by number, building each from an XPM resource on first use and keeping it for
// later calls. Cursor checks the number and the cache, Load decodes the image, and HotSpot reads
// the same resource again as text.
QString ResourcePath(const QString& name) {
    return QStringLiteral(":/cursors/%1.xpm").arg(name);
}

} // namespace

QCursor CursorTable::Cursor(int number) const {
    if (number < 1 || number > int(cursors.size())) return QCursor(Qt::ArrowCursor);
    std::optional<QCursor>& cursor = cursors[size_t(number - 1)];
    // Whatever Load returns is kept, the cross fallback included, so a failed load is not retried.
    if (!cursor) cursor = Load(QString::fromLatin1(ResourceNames[size_t(number - 1)]));
    return *cursor;
}

QPoint CursorTable::HotSpot(const QString& name) {
    QFile file(ResourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {-1, -1};
    // The values line is the first quoted string: "width height colours cpp [x y]".
    const QString text = QString::fromLatin1(file.read(4096));
    // All six numbers must be there: "32 32 3 1 15 16" gives (15, 16), while a line without a hot
    // spot gives (-1, -1).
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\"\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)"))
            .match(text);
    if (!m.hasMatch()) return {-1, -1};
    const int width = m.captured(1).toInt(), height = m.captured(2).toInt();
    const int x = m.captured(5).toInt(), y = m.captured(6).toInt();
    if (x >= width || y >= height) return {-1, -1};
    return {x, y};
}

QCursor CursorTable::Load(const QString& name) {
    const QImage image(ResourcePath(name), "XPM");
    if (image.isNull())
        return QCursor(Qt::CrossCursor); // a build without the resource still has a usable tool
    const QPoint hot = HotSpot(name);
    // QCursor takes a negative hot spot as the centre of the pixmap, so (-1, -1) still gives a
    // usable cursor.
    return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
}
