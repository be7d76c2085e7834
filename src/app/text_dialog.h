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
    static constexpr int mrOk = 1;     // "&Paste Into Image"
    static constexpr int mrCancel = 2; // Cancel, also Escape and the close box
    static constexpr int mrRetry = 4;  // "Paste As &New Image"

    // Builds the dialog and takes the style and colours (also the font's colour)
    // from `state` (FormCreate).
    TextDialog(QWidget* owner, const SharedState& state);

    // Appends the earlier texts to the list of Edit1.
    void AddHistory(const QStringList& history);
    // The entries of Edit1's list in order.
    QStringList History() const;

    // The text and font the dialog opens with (also the font dialog's font).
    void SetTextAndFont(const QString& text, const QFont& font);

    // What the dialog gives back.
    QString Text() const; // Label3's caption
    QFont SelectedFont() const { return fontDialogFont; }
    QRgb SelectedColor() const { return fontDialogColor; } // the font's colour
    int SelectedStyleCode() const;                         // 1..6, 0 when no button is selected
    QImage Picture() const;                                // CstStatic1's picture, Format_RGB32

    // Handlers, named after the controls they serve.
    void FormCreate(const SharedState& state);
    void Edit1Change();
    void Edit1Exit();
    void SpinEdit1Change();
    void CstRadioButtonsClick();
    void CstButton3Click();
    void FontDialogApply(const QFont& font, QRgb color);
    void ColorGrid1Change();
    void SizePreview();
    void StyleFromButtons();

    void reject() override; // Escape and the close box give mrCancel

    // Controls (designer names).
    ShadowGroupBox* CstGroupBox3() const { return ui.CstGroupBox3; }
    QLabel* Label2() const { return ui.Label2; }
    QSpinBox* SpinEdit1() const { return ui.SpinEdit1; }
    QPushButton* CstButton3() const { return ui.CstButton3; }
    ColorGrid* ColorGrid1() const { return ui.ColorGrid1; }
    ShadowGroupBox* CstGroupBox1() const { return ui.CstGroupBox1; }
    const std::array<QRadioButton*, 6>& CstRadioButtons() const { return ui.CstRadioButtons; }
    ShadowGroupBox* CstGroupBox2() const { return ui.CstGroupBox2; }
    QLabel* Label1() const { return ui.Label1; }
    QComboBox* Edit1() const { return ui.Edit1; }
    QFrame* CstStatic2() const { return ui.CstStatic2; }
    QLabel* Label3() const { return ui.Label3; }
    StyledTextLabel* CstStatic1() const { return ui.CstStatic1; }
    QPushButton* BitBtn1() const { return ui.BitBtn1; }
    QPushButton* BitBtn2() const { return ui.BitBtn2; }
    QPushButton* BitBtn3() const { return ui.BitBtn3; }

signals:
    // The preview was sized or drawn anew.
    void PreviewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls {
        ShadowGroupBox* CstGroupBox3 = nullptr; // "Font :"
        QLabel* Label2 = nullptr;               // "Shadow :"
        QSpinBox* SpinEdit1 = nullptr;
        QPushButton* CstButton3 = nullptr; // "Select"
        ColorGrid* ColorGrid1 = nullptr;
        ShadowGroupBox* CstGroupBox1 = nullptr;         // "Style :"
        std::array<QRadioButton*, 6> CstRadioButtons{}; // CstRadioButton1 .. CstRadioButton6
        ShadowGroupBox* CstGroupBox2 = nullptr;         // "Preview :"
        QLabel* Label1 = nullptr;                       // "Enter Text :"
        QComboBox* Edit1 = nullptr;
        QFrame* CstStatic2 = nullptr;          // frame of the preview
        QLabel* Label3 = nullptr;              // measures the text, under CstStatic1
        StyledTextLabel* CstStatic1 = nullptr; // the preview and renderer
        QPushButton* BitBtn1 = nullptr;        // "&Paste Into Image"
        QPushButton* BitBtn2 = nullptr;        // "Paste As &New Image"
        QPushButton* BitBtn3 = nullptr;        // Cancel
    };
    Controls ui;
    QFont fontDialogFont;            // the font dialog's font
    QRgb fontDialogColor = 0x000000; // and its colour, the colour of the letters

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
