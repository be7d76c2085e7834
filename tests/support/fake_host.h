// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A stand-in for the main window that document windows can live in: an MDI
// area, the top panel with the command surface's button bar, the status
// panels and the Undo and Clear buttons as real widgets, and the command
// surface itself. It activates and deactivates its documents as the main
// window does and counts the host commands the table runs on it.

#include "document/command_surface.h"
#include "document/document_host.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class DocumentWindow;

class FakeHost : public QWidget, public DocumentHost {
public:
    FakeHost();
    ~FakeHost() override;

    SharedState& State() override { return state; }
    QString PanelText(StatusPanel panel) const override;
    void SetPanelText(StatusPanel panel, const QString& text) override;
    void InvalidateWells() override { ++WellInvalidations; }
    QCursor Cursor(int number) const override { return QCursor(CursorShape(number)); }
    void ColorPicked(PickedColor which, uint8_t index) override { Picks.append({which, index}); }
    void CommandStatesChanged(DocumentWindow* document) override;
    void DocumentDestroying(DocumentWindow* document) override;
    int DocumentCount() const override;

    void ShowArrowDown() override { ++ArrowDownCalls; }
    // As the main window does it: a refused picture is reported and makes no window.
    void PasteAsNewImage() override;
    void ImportPicture() override { ++ImportCalls; }
    void OpenFileDialog() override { ++OpenCalls; }
    void ExitProgram() override { ++ExitCalls; }
    void Cascade() override { ++CascadeCalls; }
    void TileSideBySide() override { ++TileCalls; }
    void TileStacked() override { ++TileHorzCalls; }

    // The commands, as the main window shows them for the active document.
    CommandSurface& Commands() { return *commands; }
    QAction* Action(CommandId id) const { return commands->Action(id); }
    // Triggers the action of `id`, as its menu item or shortcut does (nothing
    // when it is disabled).
    void Trigger(CommandId id);

    // The host's status panels and tool panel buttons, as the tests look at them.
    QLabel* PanelSize() const { return panelSize; }
    QLabel* PanelPos() const { return panelPos; }
    QLabel* PanelRect() const { return panelRect; }
    QAbstractButton* UndoButton() const;
    QAbstractButton* ClearButton() const;

    // A distinct shape per registered cursor number (0 is the arrow).
    static Qt::CursorShape CursorShape(int number);

    // A new document window, shown and made the active one.
    DocumentWindow* NewDocumentWindow();
    DocumentWindow* ActiveDocument() const { return active.data(); }
    QMdiArea* Area() const { return area; }
    // The top panel, which shows the button bar, and the host's own control at its left.
    QWidget* TopPanel() const { return topPanel; }
    QWidget* GlobalButtons() const { return globalButtons; }

    SharedState state;
    int WellInvalidations = 0;
    // The colour picks reported to the palette window, in order.
    struct Pick {
        PickedColor Which;
        uint8_t Index;
        bool operator==(const Pick&) const = default;
    };
    QList<Pick> Picks;
    int OpenCalls = 0, ExitCalls = 0, CascadeCalls = 0, TileCalls = 0, TileHorzCalls = 0;
    int ArrowDownCalls = 0;
    int ImportCalls = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CommandSurface* commands;
    QWidget* topPanel;
    QWidget* globalButtons;
    QMdiArea* area;
    QLabel* panelSize;
    QLabel* panelPos;
    QLabel* panelRect;
    QPushButton* undoButton;
    QPushButton* clearButton;
    QPointer<DocumentWindow> active;

    void SubWindowActivated(QMdiSubWindow* window);
};
