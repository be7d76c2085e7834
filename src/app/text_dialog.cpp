// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/text_dialog.h"

#include "app/color_grid.h"
#include "app/shadow_group_box.h"
#include "app/styled_text_label.h"
#include "app/text_history.h"
#include "document/dialogs.h"
#include "document/document_host.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// The size is in pixels, not points, so it does not follow the screen's DPI setting; the dialog's
// controls have fixed pixel positions and sizes.
QFont ArialBold(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The drop-down list of earlier texts has rows of a fixed height.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height(height) {}
    // Only the height is replaced; the width still comes from the entry's text and the style.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height);
        return size;
    }

private:
    int height;
};

// A style without the requested icon leaves the button with its caption alone. The caption's &
// marks the letter that works with Alt.
QPushButton* MakeButton(const QString& name, const QString& caption, QStyle::StandardPixmap glyph,
                        QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    const QIcon icon = parent->style()->standardIcon(glyph, nullptr, b);
    if (!icon.isNull()) b->setIcon(icon);
    return b;
}

// The position gives the style code: entry i belongs to code i + 1, so "Raised" at index 2 is code
// 3. The object names below follow the same order, and SelectedStyleCode and TakeSettings count on
// it.
constexpr std::array<const char*, 6> StyleCaptions = {"&Flat",  "&Lowered",     "Raised",
                                                      "Border", "BorderShadow", "Shadow"};
constexpr std::array<const char*, 6> StyleButtonNames = {"flatStyleButton",         "loweredStyleButton",
                                                         "raisedStyleButton",       "borderStyleButton",
                                                         "borderShadowStyleButton", "shadowStyleButton"};

} // namespace

// The cast is made only for codes that pass the check, so an unknown code gives Flat instead of an
// invalid enum value.
TextStyle StyleOfCode(int code) {
    return IsTextStyleCode(code) ? TextStyle(code) : TextStyle::Flat;
}

// Builds the controls from top to bottom, then lets TakeSettings fill them from the state. The
// handlers of the shadow width, colours, styles and text all use the preview labels, which are
// created late, so until then no control may call its handler: values are set before connecting or
// with signals blocked. From then on a change goes from the control to its handler, on to the
// preview label, and ends in PreviewChanged.
TextDialog::TextDialog(QWidget* owner, const SharedState& state)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TextDialog"));
    setWindowTitle(QStringLiteral("RadUzuzi - Edit Text"));
    setModal(true);
    setFont(ArialBold(12));
    setFixedSize(456, 305);

    // Font group: the font button, the shadow width and the colours.
    ui.fontGroup = new ShadowGroupBox(QStringLiteral("Font :"), this);
    ui.fontGroup->setObjectName(QStringLiteral("fontGroup"));
    ui.fontGroup->setGeometry(8, 9, 243, 127);

    ui.fontButton = new QPushButton(QStringLiteral("Select"), ui.fontGroup);
    ui.fontButton->setObjectName(QStringLiteral("fontButton"));
    ui.fontButton->setGeometry(9, 22, 111, 25);
    ui.fontButton->setToolTip(QStringLiteral("Select a new Font"));
    connect(ui.fontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });

    ui.shadowWidthLabel = new QLabel(QStringLiteral("Shadow :"), ui.fontGroup);
    ui.shadowWidthLabel->setObjectName(QStringLiteral("shadowWidthLabel"));
    ui.shadowWidthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.shadowWidthLabel->setGeometry(13, 65, 52, 15);

    ui.shadowWidthBox = new QSpinBox(ui.fontGroup);
    ui.shadowWidthBox->setObjectName(QStringLiteral("shadowWidthBox"));
    ui.shadowWidthBox->setRange(MinShadowWidth, MaxShadowWidth);
    ui.shadowWidthBox->setValue(1);
    ui.shadowWidthBox->setGeometry(71, 61, 50, 24);
    ui.shadowWidthBox->setToolTip(QStringLiteral("Change the Shadowwidth of the Font"));
    ui.shadowWidthLabel->setBuddy(ui.shadowWidthBox);
    // Connected after setRange and setValue, whose valueChanged would otherwise reach
    // ApplyShadowWidth while there is no preview label.
    connect(ui.shadowWidthBox, &QSpinBox::valueChanged, this, [this] { ApplyShadowWidth(); });

    ui.lightShadowGrid = new ColorGrid(ui.fontGroup);
    ui.lightShadowGrid->setObjectName(QStringLiteral("lightShadowGrid"));
    ui.lightShadowGrid->setGeometry(130, 19, 100, 96);
    {
        // The form's settings, before the preview they would act on exists.
        const QSignalBlocker quiet(ui.lightShadowGrid);
        ui.lightShadowGrid->SetForegroundIndex(15);
    }
    ui.lightShadowGrid->setToolTip(
        QStringLiteral("border/highlight = foreground colour  shadow = background colour"));
    connect(ui.lightShadowGrid, &ColorGrid::Changed, this, [this] { ApplyGridColors(); });

    // Style group: one radio button per style code.
    ui.styleGroup = new ShadowGroupBox(QStringLiteral("Style :"), this);
    ui.styleGroup->setObjectName(QStringLiteral("styleGroup"));
    ui.styleGroup->setGeometry(259, 9, 188, 127);
    for (size_t i = 0; i < ui.styleButtons.size(); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(StyleCaptions[i]), ui.styleGroup);
        b->setObjectName(QString::fromLatin1(StyleButtonNames[i]));
        // Rows are 17 pixels apart: the first starts at 22, the sixth at 22 + 5 * 17 = 107 and
        // ends at 124, just inside the group's height of 127.
        b->setGeometry(16, 22 + int(i) * 17, 160, 17);
        // Choosing another style toggles two buttons, the old one off and the new one on; acting
        // only on the second avoids handling one choice twice.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ApplyCheckedStyle();
        });
        ui.styleButtons[i] = b;
    }
    {
        // The handler is connected already, and ApplyCheckedStyle would use the preview label,
        // which is not created yet.
        const QSignalBlocker quiet(ui.styleButtons[0]);
        ui.styleButtons[0]->setChecked(true);
    }

    // Preview group: the text and its picture.
    ui.previewGroup = new ShadowGroupBox(QStringLiteral("Preview :"), this);
    ui.previewGroup->setObjectName(QStringLiteral("previewGroup"));
    ui.previewGroup->setGeometry(8, 141, 439, 121);

    ui.textLabel = new QLabel(QStringLiteral("Enter Text :"), ui.previewGroup);
    ui.textLabel->setObjectName(QStringLiteral("textLabel"));
    ui.textLabel->setGeometry(28, 23, 64, 15);

    ui.textField = new QComboBox(ui.previewGroup);
    ui.textField->setObjectName(QStringLiteral("textField"));
    ui.textField->setEditable(true);
    // The list grows only when the text field is left (AddTextToList), not on Return.
    ui.textField->setInsertPolicy(QComboBox::NoInsert);
    // Limits what can be typed to the length that Text() hands out.
    ui.textField->lineEdit()->setMaxLength(SettingsFile::MaxTextLength);
    ui.textField->setItemDelegate(new FixedRowDelegate(15, ui.textField));
    ui.textField->setGeometry(96, 17, 267, 23);
    ui.textField->setEditText(QStringLiteral("Sample"));
    ui.textLabel->setBuddy(ui.textField);
    // Connected after "Sample" is set, because ShowEditedText needs both labels of the preview.
    connect(ui.textField, &QComboBox::editTextChanged, this, [this] { ShowEditedText(); });
    // The line edit of an editable combo box has the box as its focus proxy, so the box itself
    // gets the FocusOut that eventFilter waits for.
    ui.textField->installEventFilter(this);

    ui.previewFrame = new QFrame(ui.previewGroup);
    ui.previewFrame->setObjectName(QStringLiteral("previewFrame"));
    ui.previewFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui.previewFrame->setLineWidth(1);
    ui.previewFrame->setGeometry(15, 48, 415, 60);
    ui.previewFrame->setAutoFillBackground(true);
    {
        QPalette silver = ui.previewFrame->palette();
        silver.setColor(QPalette::Window, QColor::fromRgb(TextBackgroundColor));
        ui.previewFrame->setPalette(silver);
    }

    // ui.measuringLabel only measures the text; ui.previewLabel lies over it and is what shows.
    ui.measuringLabel = new QLabel(QStringLiteral("Sample"), ui.previewFrame);
    ui.measuringLabel->setObjectName(QStringLiteral("measuringLabel"));
    ui.measuringLabel->setFont(ArialBold(16));
    ui.measuringLabel->setTextFormat(Qt::PlainText);
    ui.measuringLabel->move(0, 0);
    // TextExtent gives the size for the given text and font. The label does not follow changes by
    // itself, so SetCaption and SetPreviewFont repeat this resize.
    ui.measuringLabel->resize(TextExtent(ui.measuringLabel->text(), ui.measuringLabel->font()));
    ui.measuringLabel->hide();

    ui.previewLabel = new StyledTextLabel(QStringLiteral("Sample"), ui.previewFrame);
    ui.previewLabel->setObjectName(QStringLiteral("previewLabel"));
    ui.previewLabel->SetTextFont(ArialBold(16));
    ui.previewLabel->SetTextColor(0x000000);
    ui.previewLabel->SetLightColor(0xFFFFFF);
    ui.previewLabel->SetShadowColor(0x808080);
    // A first size only; SizePreview, called from TakeSettings, replaces it with one that fits the
    // text.
    ui.previewLabel->setGeometry(0, 0, 415, 60);

    fontDialogFont = ArialBold(16);

    ui.pasteIntoImageButton =
        MakeButton(QStringLiteral("pasteIntoImageButton"), QStringLiteral("&Paste Into Image"),
                   QStyle::SP_DialogOkButton, this);
    ui.pasteIntoImageButton->setGeometry(10, 270, 145, 29);
    ui.pasteIntoImageButton->setDefault(true);
    // Each button closes the dialog with a result code of its own, which RunTextDialog tells apart
    // after exec returns.
    connect(ui.pasteIntoImageButton, &QPushButton::clicked, this, [this] { done(PasteIntoImageResult); });

    ui.pasteAsNewImageButton =
        MakeButton(QStringLiteral("pasteAsNewImageButton"), QStringLiteral("Paste As &New Image"),
                   QStyle::SP_BrowserReload, this);
    ui.pasteAsNewImageButton->setGeometry(156, 270, 145, 29);
    connect(ui.pasteAsNewImageButton, &QPushButton::clicked, this, [this] { done(PasteAsNewImageResult); });

    ui.cancelButton = MakeButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"),
                                 QStyle::SP_DialogCancelButton, this);
    ui.cancelButton->setGeometry(302, 270, 145, 29);
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { done(CancelResult); });

    // The text field first, so that typing replaces the text at once.
    setTabOrder(ui.textField, ui.pasteIntoImageButton);
    setTabOrder(ui.pasteIntoImageButton, ui.pasteAsNewImageButton);
    setTabOrder(ui.pasteAsNewImageButton, ui.cancelButton);
    setTabOrder(ui.cancelButton, ui.fontButton);
    setTabOrder(ui.fontButton, ui.shadowWidthBox);
    setTabOrder(ui.shadowWidthBox, ui.styleButtons[0]);
    ui.textField->setFocus(Qt::OtherFocusReason);

    // Centred on the screen (set here, so Qt does not centre it on the owner).
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Comes last because it sets controls whose handlers are now connected and reach into the
    // preview.
    TakeSettings(state);
}

// Copies style and colours from the state into the controls and the preview. Text and font are
// left to SetTextAndFont, and the shadow width stays at what its box holds.
void TextDialog::TakeSettings(const SharedState& state) {
    StyleFromButtons();
    SizePreview();
    fontDialogColor = state.TextColor & 0xFFFFFF;
    ui.previewLabel->SetTextColor(fontDialogColor);
    ui.previewLabel->SetLightColor(state.TextLightColor);
    ui.previewLabel->SetShadowColor(state.TextShadowColor);
    {
        // Choosing the entries must not take their colours before both are
        // set: a colour that is no grid colour keeps the state's value.
        const QSignalBlocker quiet(ui.lightShadowGrid);
        ui.lightShadowGrid->SetForegroundIndex(ColorGridIndexOf(state.TextLightColor));
        ui.lightShadowGrid->SetBackgroundIndex(ColorGridIndexOf(state.TextShadowColor));
    }
    // An invalid code leaves the style that StyleFromButtons took from the checked button above.
    if (IsTextStyleCode(state.TextStyleCode)) {
        // Set directly as well, because setChecked sends toggled only on a change: for code 1 in a
        // new dialog the first button is down already and ApplyCheckedStyle would not run.
        ui.previewLabel->SetStyle(StyleOfCode(state.TextStyleCode));
        ui.styleButtons[size_t(state.TextStyleCode - 1)]->setChecked(true);
    }
    emit PreviewChanged();
}

void TextDialog::AddHistory(const QStringList& history) {
    // Adding the first entry of an empty list would make it the text.
    const QString text = ui.textField->currentText();
    {
        // Keeps the changes of the edit text below from reaching ShowEditedText; the text is the
        // same again at the end, so the preview needs no update.
        const QSignalBlocker quiet(ui.textField);
        for (const QString& entry : history)
            ui.textField->addItem(entry);
        // Selecting no entry also empties the edit text, which is why the saved text is put back
        // afterwards.
        ui.textField->setCurrentIndex(-1);
        ui.textField->setEditText(text);
    }
}

QStringList TextDialog::History() const {
    QStringList list;
    for (int i = 0; i < ui.textField->count(); ++i)
        list.append(ui.textField->itemText(i));
    return list;
}

// Sets font and text together and sizes the preview once at the end. The field's signals are
// blocked, since ShowEditedText would otherwise do the same work and send PreviewChanged a second
// time.
void TextDialog::SetTextAndFont(const QString& text, const QFont& font) {
    fontDialogFont = font;
    SetPreviewFont(font);
    {
        const QSignalBlocker quiet(ui.textField);
        ui.textField->setEditText(text);
    }
    SetCaption(text);
    SizePreview();
}

// Read from the measuring label, which SetCaption keeps equal to the preview's caption. The cut
// matters for text from SetTextAndFont, which reaches the label without passing through the field
// and its length limit.
QString TextDialog::Text() const {
    return ui.measuringLabel->text().left(SettingsFile::MaxTextLength);
}

// Codes start at 1, so 0 is free to mean that no button is checked; callers then keep the style
// they have.
int TextDialog::SelectedStyleCode() const {
    for (size_t i = 0; i < ui.styleButtons.size(); ++i)
        if (ui.styleButtons[i]->isChecked()) return int(i) + 1;
    return 0;
}

QImage TextDialog::Picture() const {
    return ui.previewLabel->Picture();
}

// Gives both labels the same font, so that the measured size fits the drawn text. The preview
// label itself is not resized here: callers must finish with SizePreview, as they must after
// SetCaption.
void TextDialog::SetPreviewFont(const QFont& font) {
    ui.measuringLabel->setFont(font);
    ui.previewLabel->SetTextFont(font);
    ui.measuringLabel->resize(TextExtent(ui.measuringLabel->text(), font));
}

void TextDialog::SetCaption(const QString& text) {
    ui.previewLabel->SetCaption(text);
    ui.measuringLabel->setText(text);
    ui.measuringLabel->resize(TextExtent(text, ui.measuringLabel->font()));
}

void TextDialog::SizePreview() {
    const int w = ui.shadowWidthBox->value();
    // Adds the shadow width and 6 more pixels each way: text measured at 100 by 20 with a shadow
    // of 4 gives 110 by 30. The measuring label must therefore be up to date before this runs.
    ui.previewLabel->resize(ui.measuringLabel->width() + w + 6, ui.measuringLabel->height() + w + 6);
    emit PreviewChanged();
}

void TextDialog::StyleFromButtons() {
    const int code = SelectedStyleCode();
    if (code != 0) ui.previewLabel->SetStyle(StyleOfCode(code));
}

void TextDialog::ShowEditedText() {
    SetCaption(ui.textField->currentText());
    SizePreview();
}

// Adds the current text to the drop-down list if AddTextToHistory accepts it, working on a copy of
// the entries. Nothing is saved here; RunTextDialog does that when the text is pasted.
void TextDialog::AddTextToList() {
    const QString text = ui.textField->currentText();
    QStringList list = History();
    if (!AddTextToHistory(list, text)) return;
    // Adding to an empty list selects the new entry, and clearing the selection empties the field.
    // Blocked signals keep these passing states out of the preview.
    const QSignalBlocker quiet(ui.textField);
    ui.textField->addItem(text);
    ui.textField->setCurrentIndex(-1);
    ui.textField->setEditText(text);
}

void TextDialog::ApplyShadowWidth() {
    ui.previewLabel->SetShadowWidth(ui.shadowWidthBox->value());
    SizePreview();
}

// The style itself does not enter the size, but SizePreview also sends PreviewChanged, which the
// new look needs.
void TextDialog::ApplyCheckedStyle() {
    StyleFromButtons();
    SizePreview();
}

void TextDialog::ChooseFont() {
    // Every font and colour tried in the font dialog shows at once; leaving it
    // without a choice brings back the font and colour the preview had before.
    const QFont before = ui.previewLabel->TextFont();
    const QRgb beforeColor = ui.previewLabel->TextColor();
    // The callback shows each tried font on this dialog while the call is still running, so the
    // preview may have changed several times by the time it returns.
    const std::optional<Dialogs::FontChoice> chosen =
        Dialogs::Current().Font(this, fontDialogFont, fontDialogColor,
                                [this](const QFont& font, QRgb color) { ShowTriedFont(font, color); });
    if (chosen) {
        // Stored only for an accepted choice, so the next opening of the font dialog starts from
        // the last accepted font and colour, not from one merely tried.
        fontDialogFont = chosen->Font;
        fontDialogColor = chosen->Color & 0xFFFFFF;
        SetPreviewFont(fontDialogFont);
        ui.previewLabel->SetTextColor(fontDialogColor);
    } else {
        SetPreviewFont(before);
        ui.previewLabel->SetTextColor(beforeColor);
    }
    // Needed on both ways: a larger font that was tried and then dropped has already changed the
    // preview's size.
    SizePreview();
}

// Changes only the preview and leaves fontDialogFont and fontDialogColor alone, so that ChooseFont
// can still go back.
void TextDialog::ShowTriedFont(const QFont& font, QRgb color) {
    SetPreviewFont(font);
    ui.previewLabel->SetTextColor(color & 0xFFFFFF);
    SizePreview();
}

// An index outside the grid's colours leaves that colour of the preview as it is. A colour from
// the state that the grid does not offer thus survives until the user picks another.
void TextDialog::ApplyGridColors() {
    const int fg = ui.lightShadowGrid->ForegroundIndex();
    const int bg = ui.lightShadowGrid->BackgroundIndex();
    if (fg >= 0 && fg < int(ColorGridColors.size()))
        ui.previewLabel->SetLightColor(ColorGridColors[size_t(fg)]);
    if (bg >= 0 && bg < int(ColorGridColors.size()))
        ui.previewLabel->SetShadowColor(ColorGridColors[size_t(bg)]);
    emit PreviewChanged();
}

// QDialog sends both Escape and the window's close button here; the override makes them end with
// the same code as the Cancel button.
void TextDialog::reject() {
    done(CancelResult);
}

bool TextDialog::eventFilter(QObject* watched, QEvent* event) {
    // The type test also makes the cast to QFocusEvent below valid.
    if (watched == ui.textField && event->type() == QEvent::FocusOut) {
        // Only a move to another control of the dialog leaves the field; its
        // own drop-down list or another window taking the focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) AddTextToList();
    }
    // The event is only observed; passing it on lets the field handle its loss of focus as usual.
    return QDialog::eventFilter(watched, event);
}

// Fills the dialog from the state, lets exec run it and return its result code, and writes the
// choices back only for a paste with a usable picture. Every way to Cancel leaves the state and
// gamePicture untouched. The dialog is gone on return, so everything wanted from it is read before
// that.
TextDialogResult RunTextDialog(QWidget* owner, SharedState& state, QImage* gamePicture,
                               const std::function<int(TextDialog&)>& exec) {
    // On the stack: freed on every way out, also when an error interrupts.
    TextDialog dialog(owner, state);
    dialog.AddHistory(LoadTextHistory());
    // Comes after AddHistory, which keeps whatever text the field held, here still "Sample"; this
    // call then puts in the state's text.
    dialog.SetTextAndFont(state.TextString, state.TextFont);

    const int result = exec(dialog);
    if (result != TextDialog::PasteIntoImageResult && result != TextDialog::PasteAsNewImageResult)
        return TextDialogResult::Cancel;

    // The text being pasted joins the list also when the dialog was closed
    // from the keyboard, without the text field losing the focus first.
    dialog.AddTextToList();
    // Takes the grid's colours once more before the picture is read. The label ignores a colour it
    // already has, so this causes no new rendering when nothing differs.
    dialog.ApplyGridColors();
    const QImage picture = dialog.Picture();
    // Tested before the first write to the state, so a text that is too large changes nothing
    // there and the list is not saved.
    if (picture.isNull()) {
        Dialogs::Current().Error(owner, QStringLiteral("The text is too large for a picture."));
        return TextDialogResult::Cancel;
    }

    state.TextString = dialog.Text();
    state.TextFont = dialog.SelectedFont();
    state.TextColor = dialog.SelectedColor();
    state.TextLightColor = dialog.PreviewLabel()->LightColor();
    state.TextShadowColor = dialog.PreviewLabel()->ShadowColor();
    QString error;
    // A list that cannot be saved is reported, but the paste still goes ahead.
    if (!SaveTextHistory(dialog.History(), &error)) Dialogs::Current().Error(owner, error);
    // With no button checked the state keeps its earlier code; the codes 1 to 6 fit the narrower
    // type.
    if (const int code = dialog.SelectedStyleCode(); code != 0) state.TextStyleCode = int16_t(code);

    // A caller that does not want the converted picture passes null.
    if (gamePicture) *gamePicture = TextPictureToGame(picture);
    return result == TextDialog::PasteIntoImageResult ? TextDialogResult::PasteIntoImage
                                                      : TextDialogResult::PasteAsNewImage;
}
