// SPDX-License-Identifier: GPL-3.0-or-later

// The tool registry and the tools written as its units: what the registry
// holds (the panel's order, names, hints, cursors and figures), the spray
// (the same pixels for the same seed, within its circle, one undo step per
// press, the mask forced, the host's clock while the button is held) and the
// pen's joined stroke.

#include "document/model/image_document.h"
#include "document/model/tool_gesture.h"
#include "document/model/tools/spray_tool.h"
#include "document/model/tools/tool_registry.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "tools/draw_ops.h"

#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

class ClockHost : public GestureHost {
public:
    ToolKind CurrentTool() const override { return tool; }
    void SetCurrentTool(ToolKind t) override { tool = t; }
    void ShowArrowDown() override {}
    void SetToolCursor(CursorNumber) override {}
    void SetScreenCursor(CursorNumber) override {}
    void ResetScreenCursor() override {}
    void SetBusy(bool) override {}
    void SetRectText(const QString&) override {}
    void ColorPicked(PickedColor, uint8_t) override {}
    void SelectionFinished() override {}
    QPoint PlacementStart() override { return {}; }
    void MovePointerToPlacementStart() override {}
    void StartTicks(int milliseconds) override { tickMilliseconds = milliseconds; }
    void StopTicks() override { tickMilliseconds = 0; }

    ToolKind tool = ToolKind::None;
    int tickMilliseconds = 0; // the clock runs at this pace; 0 stopped
};

constexpr uint8_t Ink = 33;

struct Opened {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    ImageDocument document;
    ClockHost host;
    ToolGesture gesture{document, host};

    // A free picture of one colour, or a home-orientation car of stripes.
    explicit Opened(bool car) {
        const QString path = dir->filePath(QStringLiteral("pic.bmp"));
        QImage picture = car ? BmpFixture::Picture(CarWidth, CarHeight, 0) : BmpFixture::Picture(80, 60, 2);
        if (car)
            for (int y = 30; y < 140; ++y)
                for (int x = 20; x < 240; ++x)
                    picture.scanLine(y)[x] = uint8_t(y % 16 < 8 ? 40 : 60);
        DocumentFixture::WritePicture(path, picture);
        document.Open(path);
        document.SetColors(Ink, 70, 0);
    }
};

QList<QPoint> Inked(const QImage& picture, uint8_t colour) {
    QList<QPoint> points;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelIndex(x, y) == colour) points << QPoint(x, y);
    return points;
}

} // namespace

class TestToolUnits : public QObject {
    Q_OBJECT
private slots:
    // The tool panel's order, and what each tool is: the buttons as they
    // always were, the spray after them.
    void registryHoldsEveryTool() {
        struct Row {
            ToolKind Kind;
            const char* Hint;
            CursorNumber Cursor;
            FigureKind Figure;
            bool Filled;
            PreviewKind Preview;
        };
        const Row rows[] = {
            {ToolKind::None, "", crDefault, FigureKind::None, false, PreviewKind::None},
            {ToolKind::Selection, "Selection", crCross, FigureKind::None, false, PreviewKind::Frame},
            {ToolKind::Pen, "Pen", crPen, FigureKind::None, false, PreviewKind::None},
            {ToolKind::PickColor, "Pick Color", crPick, FigureKind::None, false, PreviewKind::None},
            {ToolKind::Line, "Line", crCross, FigureKind::Line, false, PreviewKind::Figure},
            {ToolKind::Floodfill, "Floodfill", crFill, FigureKind::None, false, PreviewKind::None},
            {ToolKind::HollowRect, "Hollowed Rectangle", crCross, FigureKind::Rectangle, false,
             PreviewKind::Figure},
            {ToolKind::FilledRect, "Filled Rectangle", crCross, FigureKind::Rectangle, true,
             PreviewKind::Figure},
            {ToolKind::HollowEllipse, "Hollowed Ellipse", crCross, FigureKind::Ellipse, false,
             PreviewKind::Figure},
            {ToolKind::FilledEllipse, "Filled Ellipse", crCross, FigureKind::Ellipse, true,
             PreviewKind::Figure},
            {ToolKind::PlaceText, "Text", crMove, FigureKind::None, false, PreviewKind::Frame},
            {ToolKind::Spray, "Spray", crCross, FigureKind::None, false, PreviewKind::None},
        };
        QList<const Tool*> panel;
        for (const Tool* t : RegisteredTools())
            if (t->Info().OnPanel) panel << t;
        QCOMPARE(panel.size(), qsizetype(std::size(rows)));
        QSet<int> kinds;
        QSet<QString> buttons;
        for (qsizetype i = 0; i < panel.size(); ++i) {
            const Tool::Traits& t = panel[i]->Info();
            const Row& want = rows[i];
            QCOMPARE(int(t.Kind), int(want.Kind));
            QCOMPARE(t.Hint, QString::fromLatin1(want.Hint));
            QCOMPARE(int(t.Cursor), int(want.Cursor));
            QCOMPARE(int(t.Shape.Figure), int(want.Figure));
            QCOMPARE(t.Shape.Filled, want.Filled);
            QCOMPARE(int(t.Shape.Preview), int(want.Preview));
            QVERIFY(!t.Name.isEmpty());
            QVERIFY(t.ButtonName.endsWith(QStringLiteral("ToolButton")));
            kinds << int(t.Kind);
            buttons << t.ButtonName;
            QCOMPARE(&ToolFor(t.Kind), panel[i]);
        }
        QCOMPARE(kinds.size(), panel.size());
        QCOMPARE(buttons.size(), panel.size());
        // Only the text tool's button opens a dialog; the placements keep their cursors.
        for (const Tool* t : RegisteredTools()) {
            QCOMPARE(t->Info().ButtonOpensDialog, t->Kind() == ToolKind::PlaceText);
            QCOMPARE(t->Info().KeepsCursor, t->Info().Placement);
            QCOMPARE(t->Info().TickMilliseconds > 0, t->Kind() == ToolKind::Spray);
        }
        // The pasted piece is a tool without a button; an id of no tool is the Arrow.
        QVERIFY(ToolFor(ToolKind::PlacePaste).Info().Placement);
        QVERIFY(!ToolFor(ToolKind::PlacePaste).Info().OnPanel);
        QCOMPARE(ToolFor(ToolKind(200)).Kind(), ToolKind::None);
    }

    // Every button's glyph is a picture of its own.
    void glyphsDiffer() {
        QList<QImage> glyphs;
        for (const Tool* t : RegisteredTools()) {
            if (!t->Info().OnPanel) continue;
            QImage glyph(Tool::GlyphSize, Tool::GlyphSize, QImage::Format_ARGB32_Premultiplied);
            glyph.fill(Qt::transparent);
            QPainter p(&glyph);
            t->DrawGlyph(p);
            p.end();
            QVERIFY2(glyph != QImage(glyph.size(), glyph.format()), qPrintable(t->Info().Name));
            for (const QImage& other : glyphs)
                QVERIFY2(glyph != other, qPrintable(t->Info().Name));
            glyphs << glyph;
        }
    }

    // One tick's pixels: the same for the same seed, others for another,
    // every one of them within four times the pen size of the centre.
    void sprayPixels_data() {
        QTest::addColumn<int>("pen");
        QTest::newRow("pen 1") << 1;
        QTest::newRow("pen 4") << 4;
        QTest::newRow("pen 10") << 10;
    }
    void sprayPixels() {
        QFETCH(int, pen);
        auto spray = [pen](uint32_t seed) {
            QImage picture = BmpFixture::Picture(120, 120, 2);
            std::mt19937 random(seed);
            for (int tick = 0; tick < 5; ++tick)
                SprayPixels(picture, {60, 60}, pen, Ink, random);
            return picture;
        };
        const QImage a = spray(11), b = spray(11), c = spray(12);
        QCOMPARE(a, b);
        QVERIFY(a != c);
        const QList<QPoint> inked = Inked(a, Ink);
        QVERIFY(!inked.isEmpty());
        QVERIFY(inked.size() <= 5 * SprayPixelsPerTick);
        const int radius = 4 * pen;
        for (const QPoint& p : inked) {
            const QPoint d = p - QPoint(60, 60);
            QVERIFY(d.x() * d.x() + d.y() * d.y() <= radius * radius);
        }
        // Near the edge of the picture the pixels outside are left out.
        QImage corner = BmpFixture::Picture(10, 10, 2);
        std::mt19937 random(3);
        SprayPixels(corner, {0, 0}, pen, Ink, random);
        QCOMPARE(corner.size(), QSize(10, 10));
    }

    // A press of the spray: the host's clock runs at 30 ms while the button
    // is held, every tick sprays, the release stops the clock, and the press
    // is one undo step named "Spray" with the same pixels for the same seed.
    void sprayGesture() {
        auto run = [](uint32_t seed) {
            auto o = std::make_unique<Opened>(false);
            o->host.tool = ToolKind::Spray;
            o->gesture.SetPenSize(2);
            o->gesture.SetRandomSeed(seed);
            o->gesture.Press({40, 30}, Qt::LeftButton, Qt::NoModifier);
            [&] { QCOMPARE(o->host.tickMilliseconds, SprayTickMilliseconds); }();
            const int afterPress = int(Inked(o->document.Picture(), Ink).size());
            [&] { QVERIFY(afterPress > 0); }();
            o->gesture.Tick();
            o->gesture.Move({50, 30});
            o->gesture.Tick();
            o->gesture.Tick();
            [&] { QVERIFY(Inked(o->document.Picture(), Ink).size() > afterPress); }();
            o->gesture.Release({50, 30});
            [&] { QCOMPARE(o->host.tickMilliseconds, 0); }();
            // A tick after the release sprays nothing.
            const QImage released = o->document.Picture().copy();
            o->gesture.Tick();
            [&] { QCOMPARE(o->document.Picture(), released); }();
            [&] {
                QCOMPARE(o->document.UndoCount(), int16_t(1));
                QCOMPARE(o->document.UndoName(), QStringLiteral("Spray"));
            }();
            return released;
        };
        const QImage a = run(99), b = run(99), c = run(100);
        QCOMPARE(a, b);
        QVERIFY(a != c);
        // Around both centres of the stroke.
        const QList<QPoint> inked = Inked(a, Ink);
        bool nearFirst = false, nearSecond = false;
        for (const QPoint& p : inked) {
            nearFirst |= (p - QPoint(40, 30)).manhattanLength() <= 12 && p.x() < 45;
            nearSecond |= p.x() > 45;
        }
        QVERIFY(nearFirst && nearSecond);
    }

    // Sprayed over a car's reserved pixels: they keep their forced colours.
    void sprayKeepsTheMask() {
        Opened o(true);
        QVERIFY(o.document.MaskOn());
        o.host.tool = ToolKind::Spray;
        o.gesture.SetPenSize(10);
        o.gesture.SetRandomSeed(5);
        // The reference column and the top left corner are reserved.
        o.gesture.Press({2, 10}, Qt::LeftButton, Qt::NoModifier);
        for (int i = 0; i < 20; ++i)
            o.gesture.Tick();
        o.gesture.Release({2, 10});
        const QImage masked = DocumentFixture::Masked(o.document.Picture(), 0);
        COMPARE_PICTURES(o.document.Picture(), masked);
        QVERIFY(!Inked(o.document.Picture(), Ink).isEmpty());
    }

    // A fast drag of the pen, reported at a few points only: the stroke is
    // the pen's line between them with the mark at each, without gaps, one
    // undo step.
    void penStrokeJoinsItsPoints_data() {
        QTest::addColumn<int>("pen");
        QTest::newRow("pen 1") << 1;
        QTest::newRow("pen 3") << 3;
    }
    void penStrokeJoinsItsPoints() {
        QFETCH(int, pen);
        Opened o(false);
        o.host.tool = ToolKind::Pen;
        o.gesture.SetPenSize(pen);
        const QList<QPoint> points = {{5, 5}, {45, 5}, {60, 40}, {20, 50}};
        o.gesture.Press(points[0], Qt::LeftButton, Qt::NoModifier);
        for (int i = 1; i < points.size(); ++i)
            o.gesture.Move(points[i]);
        o.gesture.Release(points.last());
        QImage plain = BmpFixture::Picture(80, 60, 2);
        tools::PenDot(plain, points[0].x(), points[0].y(), pen, Ink);
        for (int i = 1; i < points.size(); ++i) {
            tools::DrawLine(plain, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), pen,
                            Ink);
            tools::PenDot(plain, points[i].x(), points[i].y(), pen, Ink);
        }
        COMPARE_PICTURES(o.document.Picture(), plain);
        // Every column from 5 to 45 on the first row of the stroke is inked.
        for (int x = 5; x <= 45; ++x)
            QCOMPARE(o.document.Picture().pixelIndex(x, 5), int(Ink));
        QCOMPARE(o.document.UndoCount(), int16_t(1));
        QCOMPARE(o.document.UndoName(), QStringLiteral("Pen"));
    }
};

QTEST_MAIN(TestToolUnits)
#include "test_tool_units.moc"
