// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/figure_tools.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <functional>

namespace {

// Draws lines, rectangles and ellipses by dragging, with one class for all the tools here: they
// differ only in their traits and in the glyph function passed in. A press draws an inverted band
// of no size, a move erases the old band and draws the next, and the release erases the last one
// before the figure is committed. The band's place is not kept here but read from the gesture's
// points, so the gesture may change its last point only after Move has returned.
class Figure final : public Tool {
public:
    Figure(Traits traits, std::function<void(QPainter&)> glyph)
        : Tool(std::move(traits)), glyph(std::move(glyph)) {}

    void DrawGlyph(QPainter& p) const override {
        // Sets a thin pen and no brush first, so a glyph function needs to change only what
        // differs, such as the brush of the filled shapes.
        p.setPen(QPen(GlyphInk, 1));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    }
    // Gives the first Move a band to erase: without it, that move's first inversion would leave a
    // mark instead of removing one. This needs the gesture's last point to equal the press point
    // by then.
    void Press(ToolGesture& g, QPoint at, Qt::MouseButton, Qt::KeyboardModifiers) const override {
        g.DrawPreview({at.x(), at.y(), at.x(), at.y()});
    }
    void Move(ToolGesture& g, QPoint at) const override {
        const QPoint from = g.PressPoint(), last = g.LastPoint();
        g.Host().SetScreenCursor(crCross);
        // Drag() still ends at the previous point here, so this inversion erases the old band.
        // With a press at (2,3), a last point of (5,6) and a move to (8,9), the band to (5,6) goes
        // and the one to (8,9) appears.
        g.DrawPreview(g.Drag());
        g.DrawPreview({from.x(), from.y(), at.x(), at.y()});
        g.Host().SetRectText(
            QStringLiteral("(%1,%2) - (%3,%4)").arg(from.x()).arg(from.y()).arg(last.x()).arg(last.y()));
    }
    void Release(ToolGesture& g, QPoint) const override {
        // The figure ends at the last move point, not at the release.
        g.DrawPreview(g.Drag());
        // Lives to the end of the method, so the hourglass covers the whole commit; its destructor
        // also takes back the cross that Move put on the screen cursor.
        const ToolGesture::Busy busy(g.Host());
        const ToolShape& shape = Info().Shape;
        g.Document().DrawFigure(shape.Figure, shape.Filled, Info().Name, g.PressPoint(), g.LastPoint(),
                                g.PenSize(), g.DrawColor());
    }
    // The band is on the picture exactly once during a drag, so one more inversion removes it; no
    // figure is committed.
    void Abandon(ToolGesture& g) const override { g.DrawPreview(g.Drag()); }

private:
    std::function<void(QPainter&)> glyph;
};

Tool::Traits FigureTraits(ToolKind kind, const char* name, const char* button, FigureKind figure,
                          bool filled) {
    Tool::Traits t = Tool::Named(kind, QString::fromLatin1(name), QString::fromLatin1(name),
                                 QString::fromLatin1(button), crCross);
    // Release reads the figure and the filled flag back from here for the commit.
    t.Shape = {figure, filled, PreviewKind::Figure};
    return t;
}

} // namespace

const Tool& LineTool() {
    static const Figure tool(FigureTraits(ToolKind::Line, "Line", "lineToolButton", FigureKind::Line, false),
                             [](QPainter& p) {
                                 p.setRenderHint(QPainter::Antialiasing);
                                 p.setPen(QPen(Tool::GlyphInk, 1.5));
                                 p.drawLine(QPointF(3, 15), QPointF(15, 3));
                             });
    return tool;
}

const Tool& HollowRectangleTool() {
    static const Figure tool(FigureTraits(ToolKind::HollowRect, "Hollowed Rectangle",
                                          "hollowRectangleToolButton", FigureKind::Rectangle, false),
                             [](QPainter& p) { p.drawRect(3, 4, 12, 10); });
    return tool;
}

// Shares its figure kind with the hollow rectangle; the filled flag makes the difference in the
// commit, the brush only in the glyph.
const Tool& FilledRectangleTool() {
    static const Figure tool(FigureTraits(ToolKind::FilledRect, "Filled Rectangle",
                                          "filledRectangleToolButton", FigureKind::Rectangle, true),
                             [](QPainter& p) {
                                 p.setBrush(Tool::GlyphPaint);
                                 p.drawRect(3, 4, 12, 10);
                             });
    return tool;
}

const Tool& HollowEllipseTool() {
    static const Figure tool(FigureTraits(ToolKind::HollowEllipse, "Hollowed Ellipse",
                                          "hollowEllipseToolButton", FigureKind::Ellipse, false),
                             [](QPainter& p) {
                                 p.setRenderHint(QPainter::Antialiasing);
                                 p.drawEllipse(QRectF(2.5, 4.5, 13, 10));
                             });
    return tool;
}

const Tool& FilledEllipseTool() {
    static const Figure tool(FigureTraits(ToolKind::FilledEllipse, "Filled Ellipse",
                                          "filledEllipseToolButton", FigureKind::Ellipse, true),
                             [](QPainter& p) {
                                 p.setRenderHint(QPainter::Antialiasing);
                                 p.setBrush(Tool::GlyphPaint);
                                 p.drawEllipse(QRectF(2.5, 4.5, 13, 10));
                             });
    return tool;
}
