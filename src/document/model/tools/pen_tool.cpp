// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/pen_tool.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Draws freehand strokes straight into the document within one open step. Press opens the step,
// and either Release or Abandon has to close it. Segments start at the gesture's last point, so
// that point may advance only after Move has returned.
class Pen final : public Tool {
public:
    Pen()
        : Tool(Named(ToolKind::Pen, QStringLiteral("Pen"), QStringLiteral("Pen"),
                     QStringLiteral("penToolButton"), crPen)) {}

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xF0, 0xC0, 0x30));
        p.drawPolygon(
            QPolygonF({QPointF(3, 16), QPointF(4, 12), QPointF(13, 3), QPointF(16, 6), QPointF(7, 15)}));
        p.drawLine(QPointF(4, 12), QPointF(7, 15));
    }
    void Press(ToolGesture& g, QPoint at, Qt::MouseButton, Qt::KeyboardModifiers) const override {
        g.Document().BeginStep(Info().Name);
        g.Document().PenDot(at, g.PenSize(), g.DrawColor());
    }
    void Move(ToolGesture& g, QPoint at) const override {
        g.Document().PenLine(g.LastPoint(), at, g.PenSize(), g.DrawColor());
    }
    // Joins the last move point to the release point before closing the step, so the final segment
    // still belongs to the stroke.
    void Release(ToolGesture& g, QPoint at) const override {
        g.Document().PenLine(g.LastPoint(), at, g.PenSize(), g.DrawColor());
        g.Document().EndStep();
    }
    // Draws nothing more, but still closes the step that Press opened.
    void Abandon(ToolGesture& g) const override { g.Document().EndStep(); }
};

} // namespace

const Tool& PenTool() {
    static const Pen tool;
    return tool;
}
