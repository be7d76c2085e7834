// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/flood_fill_tool.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Fills an area with the draw colour as soon as the button goes down. The document does the fill
// under the tool's own name, and nothing is added here for moves or the release.
class FloodFill final : public Tool {
public:
    FloodFill()
        : Tool(Named(ToolKind::Floodfill, QStringLiteral("Floodfill"), QStringLiteral("Floodfill"),
                     QStringLiteral("floodfillToolButton"), crFill)) {}

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(9, 2), QPointF(16, 9), QPointF(10, 15), QPointF(3, 8)}));
        p.setPen(Qt::NoPen);
        p.setBrush(GlyphPaint);
        // Painted over the white outline without a pen, so only the part below the slanted edge
        // looks full.
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(16, 9), QPointF(10, 15)}));
        p.drawRect(QRectF(2, 9, 1.5, 7));
    }
    void Press(ToolGesture& g, QPoint at, Qt::MouseButton, Qt::KeyboardModifiers) const override {
        // Needs its name: an unnamed temporary would end with its own statement, before the fill
        // runs.
        const ToolGesture::Busy busy(g.Host());
        g.Document().Fill(at, g.DrawColor(), Info().Name);
    }
};

} // namespace

const Tool& FloodFillTool() {
    static const FloodFill tool;
    return tool;
}
