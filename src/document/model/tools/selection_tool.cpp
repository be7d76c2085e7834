// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/selection_tool.h"

#include "document/model/tool_gesture.h"
#include "edit/paste_ops.h"

#include <QPainter>

namespace {

// Lets the user drag out a rectangle and makes it the document's selection. The tool itself stores
// nothing about the drag: the press and last points come from the gesture, so one const instance
// can serve each drag. The frame is inverted on the picture, so drawing the same frame twice
// removes it, and Press, Move, Release and Abandon must keep those draws paired.
class Selection final : public Tool {
public:
    Selection() : Tool(MakeTraits()) {}

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 3, 12, 12);
    }
    // The middle button is tracked too, but Press returns early for it, so the old selection
    // stands until Release selects anew.
    bool Tracks(Qt::MouseButton button) const override { return button != Qt::RightButton; }
    void Press(ToolGesture& g, QPoint, Qt::MouseButton button, Qt::KeyboardModifiers) const override {
        if (button != Qt::LeftButton) return;
        g.Document().DropSelection(); // the old frame goes with the repaint
        g.Host().SetRectText(QString());
        g.DrawPreview(g.Drag());
    }
    void Move(ToolGesture& g, QPoint at) const override {
        const QPoint from = g.PressPoint();
        // The gesture updates its last point only after this call, so Drag() still gives the frame
        // on screen. With a press at (10, 10) and a last point of (20, 15), a move to (30, 25)
        // first removes the frame to (20, 15), then draws the one to (30, 25).
        g.DrawPreview(g.Drag());
        g.DrawPreview({from.x(), from.y(), at.x(), at.y()});
        g.Host().SetRectText(DragStatusText(from, g.LastPoint(), at));
    }
    void Release(ToolGesture& g, QPoint) const override {
        // The release point is not used: the selection ends at the last move.
        g.DrawPreview(g.Drag());
        g.Host().SelectionFinished();
        const PixelRect rect = g.SortDrag();
        g.Document().Select(rect);
        g.Host().SetRectText(SelectionStatusText(rect));
    }
    void Abandon(ToolGesture& g) const override { g.DrawPreview(g.Drag()); }

private:
    static Traits MakeTraits() {
        Traits t = Named(ToolKind::Selection, QStringLiteral("Selection"), QStringLiteral("Selection"),
                         QStringLiteral("selectionToolButton"), crCross);
        t.Shape.Preview = PreviewKind::Frame;
        return t;
    }
};

} // namespace

const Tool& SelectionTool() {
    static const Selection tool;
    return tool;
}
