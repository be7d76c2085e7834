// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/arrow_tool.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Stands for having no tool: it supplies the button's glyph and answers no to tracking for every
// mouse button, the left one included.
class Arrow final : public Tool {
public:
    Arrow()
        : Tool(Named(ToolKind::None, QStringLiteral("Arrow"), QString(), QStringLiteral("arrowToolButton"))) {
    }

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(5, 16), QPointF(8.5, 12.5), QPointF(11, 17.5),
                                 QPointF(13, 16.5), QPointF(10.5, 11.5), QPointF(15, 11.5)}));
    }
    bool Tracks(Qt::MouseButton) const override { return false; }
};

} // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const Tool& ArrowTool() {
    static const Arrow tool;
    return tool;
}
