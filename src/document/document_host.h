#pragma once

// What a document window needs of the main window. The main window implements
// it; document code never includes the main window's header.

#include <QCursor>
#include <QFont>
#include <QRgb>
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;
class QAbstractButton;

// Tool values of CurrentTool.
enum ToolKind : uint8_t {
    tkNone = 0,
    tkSelection = 1,
    tkPen = 2,
    tkPickColor = 3,
    tkLine = 4,
    tkFloodfill = 5,
    tkHollowRect = 6,
    tkFilledRect = 7,
    tkHollowEllipse = 8,
    tkFilledEllipse = 9,
    tkPlaceText = 10,
    tkPlacePaste = 11,
};

// Which of the three colours a colour pick changed.
enum PickedColor { pcFore = 0, pcBack = 1, pcTransparent = 2 };

// Cursor numbers as registered by the main window.
enum CursorNumber { crDefault = 0, crCross = 1, crPick = 2, crPen = 3, crFill = 4, crText = 5, crMove = 6 };

// The shared drawing state that the main window owns.
struct SharedState {
    uint8_t CurrentTool = tkNone;
    uint8_t ForeIndex = 1;
    uint8_t BackIndex = 31;
    uint8_t TransparentIndex = 0;
    uint8_t AutoSave = 0;
    bool ShowGrid = false;
    QString WorkDir;
    bool PaletteDevice = false;
    QString TextString = QStringLiteral("Sample");
    QFont TextFont;
    QRgb TextColor = 0x000000; // the font's colour, which the font dialog chooses
    int16_t TextStyleCode = 1;
    QRgb TextLightColor = 0xFFFFFF;
    QRgb TextShadowColor = 0x808080;
    bool TextAsImage = false;
};

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    virtual SharedState& State() = 0;

    // Status bar panels and tool panel controls.
    virtual QLabel* PanelSize() = 0;
    virtual QLabel* PanelPos() = 0;
    virtual QLabel* PanelRect() = 0;
    virtual QAbstractButton* UndoButton() = 0;
    virtual QAbstractButton* ClearButton() = 0;
    // Repaint both colour wells.
    virtual void InvalidateWells() = 0;
    // The panel that holds the active document's button bar.
    virtual QWidget* ToolbarHost() = 0;
    // The registered cursor of `number` (crDefault gives the arrow).
    virtual QCursor Cursor(int number) const = 0;
    // The colour pick has set colour `which` (a PickedColor) to `index` in the
    // document and in State(): move the palette window's marker of that
    // colour. The wells are repainted through InvalidateWells.
    virtual void ColorPicked(int which, uint8_t index) {
        (void)which;
        (void)index;
    }

    // A placement has ended and CurrentTool is 0 again: show the Arrow button
    // pressed, which raises the other tool buttons.
    virtual void ShowArrowDown() {}

    // Main window commands that a document window forwards to.
    // Paste As New Image: a new document window filled from the clipboard.
    virtual void NewFromClipboard() = 0;
    virtual void MDIOpenClick() = 0;
    virtual void MDICloseClick() = 0;
    virtual void CmCascadeClick() = 0;
    virtual void CmTileClick() = 0;
    virtual void CmTileHorzClick() = 0;
};
