// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The text tool's dialog "RadUzuzi - Edit Text": one line of text, its font,
// shadow width, style and colours, with a preview that is the very picture
// that goes into the image.

#include "edit/text_picture.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRgb>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ColorGrid;
class ShadowGroupBox;
class StyledTextLabel;
struct SharedState;

class TextDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results of the three buttons.
    static constexpr int PasteIntoImageResult = 1;  // "&Paste Into Image"
    static constexpr int CancelResult = 2;          // Cancel, also Escape and the close box
    static constexpr int PasteAsNewImageResult = 4; // "Paste As &New Image"

    // Builds the dialog and takes the style and colours (also the font's colour)
    // from `state`.
    TextDialog(QWidget* owner, const SharedState& state);

    // Appends the earlier texts to the text field's list.
    void AddHistory(const QStringList& history);
    // The entries of the text field's list in order.
    QStringList History() const;

    // The text and font the dialog opens with (also the font dialog's font).
    void SetTextAndFont(const QString& text, const QFont& font);

    // What the dialog gives back.
    QString Text() const; // the measuring label's caption
    QFont SelectedFont() const { return fontDialogFont; }
    QRgb SelectedColor() const { return fontDialogColor; } // the font's colour
    int SelectedStyleCode() const;                         // 1..6, 0 when no button is selected
    QImage Picture() const;                                // the preview's picture, Format_RGB32

    // Adds the text field's text to its list as a used text (AddTextToHistory);
    // leaving the field does this.
    void AddTextToList();
    // Gives the preview the light and shadow colours of the grid's entries.
    void ApplyGridColors();

    void reject() override; // Escape and the close box give CancelResult

    // Controls.
    ShadowGroupBox* FontGroup() const { return ui.fontGroup; }
    QLabel* ShadowWidthLabel() const { return ui.shadowWidthLabel; }
    QSpinBox* ShadowWidthBox() const { return ui.shadowWidthBox; }
    QPushButton* FontButton() const { return ui.fontButton; }
    ColorGrid* LightShadowGrid() const { return ui.lightShadowGrid; }
    ShadowGroupBox* StyleGroup() const { return ui.styleGroup; }
    const std::array<QRadioButton*, 6>& StyleButtons() const { return ui.styleButtons; } // style codes 1..6
    ShadowGroupBox* PreviewGroup() const { return ui.previewGroup; }
    QLabel* TextLabel() const { return ui.textLabel; }
    QComboBox* TextField() const { return ui.textField; }
    QFrame* PreviewFrame() const { return ui.previewFrame; }
    QLabel* MeasuringLabel() const { return ui.measuringLabel; }
    StyledTextLabel* PreviewLabel() const { return ui.previewLabel; }
    QPushButton* PasteIntoImageButton() const { return ui.pasteIntoImageButton; }
    QPushButton* PasteAsNewImageButton() const { return ui.pasteAsNewImageButton; }
    QPushButton* CancelButton() const { return ui.cancelButton; }

signals:
    // The preview was sized or drawn anew.
    void PreviewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls {
        ShadowGroupBox* fontGroup = nullptr; // "Font :"
        QLabel* shadowWidthLabel = nullptr;  // "Shadow :"
        QSpinBox* shadowWidthBox = nullptr;
        QPushButton* fontButton = nullptr; // "Select"
        ColorGrid* lightShadowGrid = nullptr;
        ShadowGroupBox* styleGroup = nullptr;        // "Style :"
        std::array<QRadioButton*, 6> styleButtons{}; // Flat .. Shadow
        ShadowGroupBox* previewGroup = nullptr;      // "Preview :"
        QLabel* textLabel = nullptr;                 // "Enter Text :"
        QComboBox* textField = nullptr;
        QFrame* previewFrame = nullptr;               // frame of the preview
        QLabel* measuringLabel = nullptr;             // measures the text, under previewLabel
        StyledTextLabel* previewLabel = nullptr;      // the preview and renderer
        QPushButton* pasteIntoImageButton = nullptr;  // "&Paste Into Image"
        QPushButton* pasteAsNewImageButton = nullptr; // "Paste As &New Image"
        QPushButton* cancelButton = nullptr;          // Cancel
    };
    Controls ui;
    QFont fontDialogFont;            // the font dialog's font
    QRgb fontDialogColor = 0x000000; // and its colour, the colour of the letters

    // The handlers of the controls.
    void TakeSettings(const SharedState& state);
    void ShowEditedText();
    void ApplyShadowWidth();
    void ApplyCheckedStyle();
    void ChooseFont();
    void ShowTriedFont(const QFont& font, QRgb color);
    void SizePreview();
    void StyleFromButtons();

    void SetPreviewFont(const QFont& font);
    void SetCaption(const QString& text);
};

// The style of the static text control for a style code 1..6.
TextStyle StyleOfCode(int code);

enum class TextDialogResult { Cancel, PasteIntoImage, PasteAsNewImage };

// The main window's text button: runs the dialog with the history from the
// settings file and the text settings of `state`. With one of the two paste
// buttons it stores the text, font and its colour, colours and style in `state`, rewrites
// the history (a failed write is shown as an error box; the paste goes on)
// and gives the picture in game colours (Format_Indexed8 with the game
// colour table) in `gamePicture`, which the caller then places (tool value
// 10) or pastes as a new image. With Cancel or Escape nothing changes and
// nothing is written. `state.CurrentTool` and `state.TextAsImage` are left to
// the caller. `exec` shows the dialog modally and returns its result; tests
// replace it.
TextDialogResult RunTextDialog(
    QWidget* owner, SharedState& state, QImage* gamePicture,
    const std::function<int(TextDialog&)>& exec = [](TextDialog& dialog) { return dialog.exec(); });
