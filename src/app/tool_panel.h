// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The main window's tool panel at its right edge, built from the tool
// registry: the tool buttons two a row in the registry's order, and below
// the last row the Undo and Clear buttons and the colour wells, whatever the
// number of tools. At most one tool button is down; clicking the one that is
// down puts the Arrow down.

#include "tools/tool_kind.h"

#include <QFrame>
#include <cstdint>
#include <functional>
#include <map>

class QAbstractButton;
class QToolButton;
class ColorWell;
class SpeedButtonGroup;

class ToolPanel : public QFrame {
    Q_OBJECT
public:
    // The wells show the indices their functions give.
    ToolPanel(std::function<uint8_t()> foreIndex, std::function<uint8_t()> backIndex,
              QWidget* parent = nullptr);

    // The button of `tool`; nullptr for a tool without one.
    QToolButton* ToolButton(ToolKind tool) const;
    QToolButton* UndoButton() const { return undoButton; }
    QToolButton* ClearButton() const { return clearButton; }
    ColorWell* ForegroundWell() const { return foreground; }
    ColorWell* BackgroundWell() const { return background; }
    SpeedButtonGroup* Group() const { return group; }

    // Puts the button of `tool` down and the others up (the Arrow for None).
    void ShowDown(ToolKind tool);
    // The tool whose button is down; None when the Arrow is or none is.
    ToolKind DownTool() const;

    static constexpr int ButtonSize = 25;

signals:
    // A tool button was clicked; `down` tells whether it is down now.
    void toolClicked(ToolKind tool, bool down);

private:
    std::map<ToolKind, QToolButton*> toolButtons;
    SpeedButtonGroup* group = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* clearButton = nullptr;
    ColorWell* foreground = nullptr;
    ColorWell* background = nullptr;
};
