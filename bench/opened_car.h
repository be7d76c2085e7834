// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A painted car opened from its file into a real ImageDocument, with the
// gesture and the paint path of a document window: what the benchmarks of
// the document's edits drive. Repaint() does what the window does after a
// change: compose and find what changed (its PaintBoxPaint), then paint the
// changed pixels (its paint event) into a surface of the paint box's size.

#include "document/model/image_document.h"
#include "document/model/picture_view.h"
#include "document/model/tool_gesture.h"

#include <QImage>
#include <QRegion>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace bench {

// A host that keeps the current tool and ignores the rest, as a window does
// when nobody looks at its status bar.
class QuietGestureHost : public GestureHost {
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
    QPoint PlacementStart() override { return {128, 82}; }
    void MovePointerToPlacementStart() override {}

    ToolKind tool = ToolKind::None;
};

class OpenedCar {
public:
    // Writes a painted car file and opens it; `zoomFactor` 0 shows it 1:1,
    // 8 at 500 %.
    explicit OpenedCar(int zoomFactor, bool grid = false);

    ImageDocument document;
    QuietGestureHost host;
    ToolGesture gesture{document, host};
    PictureView view;
    QImage surface; // the paint box's surface
    int zoom = 0;
    bool grid = false;

    // The window's repaint after a change: compose, find the changes, paint them.
    void Repaint();
    // A paint of the whole paint box, as when the window is exposed.
    void PaintAll();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

// The baseline the window's edit benchmarks are measured against: a repaint
// of the whole paint box at 500 % (factor 8).
void FullRepaintAt500(benchmark::State& state);

} // namespace bench
