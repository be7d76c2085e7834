// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/pick_color_tool.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <QPolygonF>

namespace {

// Takes the colour index under the pointer and makes it the document's foreground, background or
// transparent colour, depending on the button and Shift. It all happens in Press, and the host is
// told which colour changed.
class PickColor final : public Tool {
public:
    PickColor()
        : Tool(Named(ToolKind::PickColor, QStringLiteral("Pick Color"), QStringLiteral("Pick Color"),
                     QStringLiteral("pickColorToolButton"), crPick)) {}

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1));
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xE0, 0xE8, 0xF0));
        p.drawPolygon(
            QPolygonF({QPointF(3, 16), QPointF(4, 13), QPointF(11, 6), QPointF(13, 8), QPointF(6, 15)}));
        p.setBrush(GlyphInk);
        p.drawEllipse(QPointF(14, 5), 3, 3);
    }
    void Press(ToolGesture& g, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) const override {
        // Leaves only two buttons, so the last branch below can only mean the right one.
        if (button != Qt::LeftButton && button != Qt::RightButton) return;
        ImageDocument& document = g.Document();
        const std::optional<uint8_t> index = document.ColorAt(at);
        if (!index) return; // beside the image there is no colour to take
        // Tested before the plain left button, which would otherwise catch this case too. Shift
        // with the right button still picks the background colour.
        if (button == Qt::LeftButton && modifiers.testFlag(Qt::ShiftModifier)) {
            document.SetTransparentIndex(*index);
            g.Host().ColorPicked(PickedColor::Transparent, *index);
        } else if (button == Qt::LeftButton) {
            document.SetForeIndex(*index);
            // Told after the document is set, so a host that reads the colour back finds the new
            // one.
            g.Host().ColorPicked(PickedColor::Fore, *index);
        } else {
            document.SetBackIndex(*index);
            g.Host().ColorPicked(PickedColor::Back, *index);
        }
    }
};

} // namespace

const Tool& PickColorTool() {
    static const PickColor tool;
    return tool;
}
