// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/tools/spray_tool.h"

#include "document/model/tool_gesture.h"

#include <QPainter>
#include <QPolygonF>

namespace {

class Spray final : public Tool {
public:
    Spray() : Tool(MakeTraits()) {}

    void DrawGlyph(QPainter& p) const override {
        p.setPen(QPen(GlyphInk, 1));
        // The can, its nozzle, and the cloud it sprays.
        p.setBrush(GlyphPaint);
        p.drawRect(3, 8, 6, 9);
        p.setBrush(Qt::white);
        p.drawRect(4, 5, 4, 3);
        p.drawRect(8, 5, 2, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(GlyphInk);
        const QPoint cloud[] = {{12, 3}, {14, 5}, {16, 2}, {13, 7}, {16, 6}, {15, 9}, {12, 10}, {17, 4}};
        for (const QPoint& dot : cloud)
            p.drawRect(dot.x(), dot.y(), 1, 1);
    }
    void Press(ToolGesture& g, QPoint, Qt::MouseButton, Qt::KeyboardModifiers) const override {
        g.Document().BeginStep(Info().Name);
        // A click sprays too, without waiting for the first tick.
        Tick(g);
    }
    void Tick(ToolGesture& g) const override {
        const QPoint center = g.LastPoint();
        const int pen = g.PenSize();
        const uint8_t color = g.DrawColor();
        std::mt19937& random = g.Random();
        g.Document().Step(Info().Name, [&] {
            g.Document().Commit([&](QImage& picture) { SprayPixels(picture, center, pen, color, random); });
        });
    }
    void Release(ToolGesture& g, QPoint) const override { g.Document().EndStep(); }
    void Abandon(ToolGesture& g) const override { g.Document().EndStep(); }

private:
    static Traits MakeTraits() {
        Traits t = Named(ToolKind::Spray, QStringLiteral("Spray"), QStringLiteral("Spray"),
                         QStringLiteral("sprayToolButton"), crCross);
        t.TickMilliseconds = SprayTickMilliseconds;
        return t;
    }
};

} // namespace

void SprayPixels(QImage& picture, QPoint center, int penSize, uint8_t color, std::mt19937& random) {
    if (picture.format() != QImage::Format_Indexed8) return;
    const int radius = 4 * std::max(1, penSize);
    const int span = 2 * radius + 1;
    for (int n = 0; n < SprayPixelsPerTick;) {
        // Uniform in the circle: points of the square outside it are drawn
        // again. The raw numbers, not a distribution, so that a seed gives
        // the same pixels with every standard library.
        const int dx = int(random() % uint32_t(span)) - radius;
        const int dy = int(random() % uint32_t(span)) - radius;
        if (dx * dx + dy * dy > radius * radius) continue;
        ++n;
        const QPoint at = center + QPoint(dx, dy);
        if (picture.rect().contains(at)) picture.scanLine(at.y())[at.x()] = color;
    }
}

const Tool& SprayTool() {
    static const Spray tool;
    return tool;
}
