// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/placement_tools.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

class Placement final : public Tool {
public:
    explicit Placement(Traits traits) : Tool(std::move(traits)) {}

    void DrawGlyph(QPainter& p) const override {
        // A bold serif capital A as a shape: drawn without a font, so the
        // start loads no font for a tool that is not in use yet.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(GlyphInk);
        QPainterPath a;
        a.setFillRule(Qt::OddEvenFill);
        a.addPolygon(QPolygonF({QPointF(8.2, 2.5), QPointF(10.8, 2.5), QPointF(15.2, 15), QPointF(16.5, 15),
                                QPointF(16.5, 16.5), QPointF(11, 16.5), QPointF(11, 15), QPointF(12.2, 15),
                                QPointF(11.4, 12.3), QPointF(7.6, 12.3), QPointF(6.8, 15), QPointF(8, 15),
                                QPointF(8, 16.5), QPointF(2.5, 16.5), QPointF(2.5, 15), QPointF(3.8, 15)}));
        a.closeSubpath();
        a.addPolygon(QPolygonF({QPointF(9.5, 5.6), QPointF(10.9, 10.5), QPointF(8.1, 10.5)}));
        a.closeSubpath();
        p.drawPath(a);
    }
    void Move(ToolGesture& g, QPoint at) const override { g.PlacementMove(at); }
    void Release(ToolGesture& g, QPoint at) const override { g.PlacementDrop(at); }
};

// The blended piece: the gesture moves it by the mouse's movement, and a
// press with Shift on one of its handles resizes it instead of dropping it.
class BlendedPlacement final : public Tool {
public:
    explicit BlendedPlacement(Traits traits) : Tool(std::move(traits)) {}

    void DrawGlyph(QPainter&) const override {} // no button
    void Press(ToolGesture& g, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) const override {
        g.BlendedPress(at, button, modifiers);
    }
    void Move(ToolGesture& g, QPoint at) const override { g.PlacementMove(at); }
    void Release(ToolGesture& g, QPoint at) const override { g.BlendedRelease(at); }
};

Tool::Traits PlacementTraits(ToolKind kind, const char* name, const char* hint, const char* button,
                             bool onPanel) {
    Tool::Traits t = Tool::Named(kind, QString::fromLatin1(name), QString::fromLatin1(hint),
                                 QString::fromLatin1(button), crMove);
    t.KeepsCursor = true;
    t.Shape.Preview = PreviewKind::Frame;
    t.Placement = true;
    t.OnPanel = onPanel;
    t.ButtonOpensDialog = onPanel;
    return t;
}

} // namespace

const Tool& TextTool() {
    static const Placement tool(PlacementTraits(ToolKind::PlaceText, "Text", "Text", "textToolButton", true));
    return tool;
}

const Tool& PastedPieceTool() {
    static const Placement tool(PlacementTraits(ToolKind::PlacePaste, "Paste", "", "", false));
    return tool;
}

const Tool& BlendedPieceTool() {
    static const BlendedPlacement tool([] {
        Tool::Traits t = PlacementTraits(ToolKind::PlaceBlended, "Paste Blended", "", "", false);
        // Its frame and handles are drawn with the piece, not inverted on the picture.
        t.Shape.Preview = PreviewKind::None;
        return t;
    }());
    return tool;
}
