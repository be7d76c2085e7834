/*
 * Lets the user edit a text, its font, style, shadow width and colours with a live preview, and
 * hands the finished picture to the caller. Most control signals reach small handlers that change
 * the preview label CstStatic1 and size it by the hidden Label3, which measures the text.
 * RunTextDialog drives a whole session: it fills the dialog from the shared state, runs it, and
 * writes the choices back only after the dialog was accepted and the picture could be made.
 * Accepted texts are also offered to the saved history.
 */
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

// Sized in pixels, not points, so that the text keeps its proportion to the fixed control geometry
// whatever the screen's dots per inch.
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
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height);
        return size;
    }

private:
    int height;
};

QPushButton* MakeButton(const QString& name, const QString& caption, QStyle::StandardPixmap glyph,
                        QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    const QIcon icon = parent->style()->standardIcon(glyph, nullptr, b);
    if (!icon.isNull()) b->setIcon(icon);
    return b;
}

// The order is that of the style codes: entry i belongs to code i + 1, so "Raised" at index 2 is
// code 3. SelectedStyleCode and FormCreate count the same way.
constexpr std::array<const char*, 6> StyleCaptions = {"&Flat",  "&Lowered",     "Raised",
                                                      "Border", "BorderShadow", "Shadow"};

} // namespace

// Codes that IsTextStyleCode refuses become Flat, so the cast is reached only with an accepted
// code.
TextStyle StyleOfCode(int code) {
    return IsTextStyleCode(code) ? TextStyle(code) : TextStyle::Flat;
}

// Builds the controls in an order that matters: values set before the preview exists are set
// before their signals are connected or with signals blocked, because the handlers use CstStatic1
// and Label3. FormCreate comes last, once the controls are there, and applies the shared state.
TextDialog::TextDialog(QWidget* owner, const SharedState& state)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TextDialog"));
    setWindowTitle(QStringLiteral("RadUzuzi - Edit Text"));
    setModal(true);
    setFont(ArialBold(12));
    setFixedSize(456, 305);

    // Font group: the font button, the shadow width and the colours.
    ui.CstGroupBox3 = new ShadowGroupBox(QStringLiteral("Font :"), this);
    ui.CstGroupBox3->setObjectName(QStringLiteral("CstGroupBox3"));
    ui.CstGroupBox3->setGeometry(8, 9, 243, 127);

    ui.CstButton3 = new QPushButton(QStringLiteral("Select"), ui.CstGroupBox3);
    ui.CstButton3->setObjectName(QStringLiteral("CstButton3"));
    ui.CstButton3->setGeometry(9, 22, 111, 25);
    ui.CstButton3->setToolTip(QStringLiteral("Select a new Font"));
    connect(ui.CstButton3, &QPushButton::clicked, this, [this] { CstButton3Click(); });

    ui.Label2 = new QLabel(QStringLiteral("Shadow :"), ui.CstGroupBox3);
    ui.Label2->setObjectName(QStringLiteral("Label2"));
    ui.Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.Label2->setGeometry(13, 65, 52, 15);

    ui.SpinEdit1 = new QSpinBox(ui.CstGroupBox3);
    ui.SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    ui.SpinEdit1->setRange(MinShadowWidth, MaxShadowWidth);
    ui.SpinEdit1->setValue(1);
    ui.SpinEdit1->setGeometry(71, 61, 50, 24);
    ui.SpinEdit1->setToolTip(QStringLiteral("Change the Shadowwidth of the Font"));
    ui.Label2->setBuddy(ui.SpinEdit1);
    connect(ui.SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });

    ui.ColorGrid1 = new ColorGrid(ui.CstGroupBox3);
    ui.ColorGrid1->setObjectName(QStringLiteral("ColorGrid1"));
    ui.ColorGrid1->setGeometry(130, 19, 100, 96);
    {
        // The form's settings, before the preview they would act on exists.
        const QSignalBlocker quiet(ui.ColorGrid1);
        ui.ColorGrid1->SetForegroundIndex(15);
    }
    ui.ColorGrid1->setToolTip(
        QStringLiteral("border/highlight = foreground colour  shadow = background colour"));
    connect(ui.ColorGrid1, &ColorGrid::Changed, this, [this] { ColorGrid1Change(); });

    // Style group: one radio button per style code.
    ui.CstGroupBox1 = new ShadowGroupBox(QStringLiteral("Style :"), this);
    ui.CstGroupBox1->setObjectName(QStringLiteral("CstGroupBox1"));
    ui.CstGroupBox1->setGeometry(259, 9, 188, 127);
    for (size_t i = 0; i < ui.CstRadioButtons.size(); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(StyleCaptions[i]), ui.CstGroupBox1);
        b->setObjectName(QStringLiteral("CstRadioButton%1").arg(i + 1));
        // Rows are 17 pixels apart from y = 22: the sixth button starts at 22 + 5 * 17 = 107 and
        // ends at 124, inside the group's 127.
        b->setGeometry(16, 22 + int(i) * 17, 160, 17);
        // A change of choice toggles two buttons, the old one off and the new one on; reacting
        // only to the second applies the style once.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) CstRadioButtonsClick();
        });
        ui.CstRadioButtons[i] = b;
    }
    {
        // Blocked because the toggled signal is already connected and its handler would reach for
        // the preview, which is created only below.
        const QSignalBlocker quiet(ui.CstRadioButtons[0]);
        ui.CstRadioButtons[0]->setChecked(true);
    }

    // Preview group: the text and its picture.
    ui.CstGroupBox2 = new ShadowGroupBox(QStringLiteral("Preview :"), this);
    ui.CstGroupBox2->setObjectName(QStringLiteral("CstGroupBox2"));
    ui.CstGroupBox2->setGeometry(8, 141, 439, 121);

    ui.Label1 = new QLabel(QStringLiteral("Enter Text :"), ui.CstGroupBox2);
    ui.Label1->setObjectName(QStringLiteral("Label1"));
    ui.Label1->setGeometry(28, 23, 64, 15);

    ui.Edit1 = new QComboBox(ui.CstGroupBox2);
    ui.Edit1->setObjectName(QStringLiteral("Edit1"));
    ui.Edit1->setEditable(true);
    // The list grows only when the text field is left (Edit1Exit), not on Return.
    ui.Edit1->setInsertPolicy(QComboBox::NoInsert);
    ui.Edit1->lineEdit()->setMaxLength(SettingsFile::MaxTextLength);
    ui.Edit1->setItemDelegate(new FixedRowDelegate(15, ui.Edit1));
    ui.Edit1->setGeometry(96, 17, 267, 23);
    ui.Edit1->setEditText(QStringLiteral("Sample"));
    ui.Label1->setBuddy(ui.Edit1);
    connect(ui.Edit1, &QComboBox::editTextChanged, this, [this] { Edit1Change(); });
    ui.Edit1->installEventFilter(this);

    ui.CstStatic2 = new QFrame(ui.CstGroupBox2);
    ui.CstStatic2->setObjectName(QStringLiteral("CstStatic2"));
    ui.CstStatic2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui.CstStatic2->setLineWidth(1);
    ui.CstStatic2->setGeometry(15, 48, 415, 60);
    ui.CstStatic2->setAutoFillBackground(true);
    {
        QPalette silver = ui.CstStatic2->palette();
        silver.setColor(QPalette::Window, QColor::fromRgb(TextBackgroundColor));
        ui.CstStatic2->setPalette(silver);
    }

    // ui.Label3 only measures the text; ui.CstStatic1 lies over it and is what shows.
    ui.Label3 = new QLabel(QStringLiteral("Sample"), ui.CstStatic2);
    ui.Label3->setObjectName(QStringLiteral("Label3"));
    ui.Label3->setFont(ArialBold(16));
    ui.Label3->setTextFormat(Qt::PlainText);
    ui.Label3->move(0, 0);
    ui.Label3->resize(TextExtent(ui.Label3->text(), ui.Label3->font()));
    // A hidden label still keeps its size, which is all that SizePreview reads from it.
    ui.Label3->hide();

    ui.CstStatic1 = new StyledTextLabel(QStringLiteral("Sample"), ui.CstStatic2);
    ui.CstStatic1->setObjectName(QStringLiteral("CstStatic1"));
    ui.CstStatic1->SetTextFont(ArialBold(16));
    ui.CstStatic1->SetTextColor(0x000000);
    ui.CstStatic1->SetLightColor(0xFFFFFF);
    ui.CstStatic1->SetShadowColor(0x808080);
    ui.CstStatic1->setGeometry(0, 0, 415, 60);

    fontDialogFont = ArialBold(16);

    ui.BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("&Paste Into Image"),
                            QStyle::SP_DialogOkButton, this);
    ui.BitBtn1->setGeometry(10, 270, 145, 29);
    ui.BitBtn1->setDefault(true);
    connect(ui.BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    ui.BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Paste As &New Image"),
                            QStyle::SP_BrowserReload, this);
    ui.BitBtn2->setGeometry(156, 270, 145, 29);
    connect(ui.BitBtn2, &QPushButton::clicked, this, [this] { done(mrRetry); });

    ui.BitBtn3 =
        MakeButton(QStringLiteral("BitBtn3"), QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, this);
    ui.BitBtn3->setGeometry(302, 270, 145, 29);
    connect(ui.BitBtn3, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The text field first, so that typing replaces the text at once.
    setTabOrder(ui.Edit1, ui.BitBtn1);
    setTabOrder(ui.BitBtn1, ui.BitBtn2);
    setTabOrder(ui.BitBtn2, ui.BitBtn3);
    setTabOrder(ui.BitBtn3, ui.CstButton3);
    setTabOrder(ui.CstButton3, ui.SpinEdit1);
    setTabOrder(ui.SpinEdit1, ui.CstRadioButtons[0]);
    ui.Edit1->setFocus(Qt::OtherFocusReason);

    // Centred on the screen (set here, so Qt does not centre it on the owner).
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(state);
}

// Applies the shared state to the finished controls. The colours go straight to the preview, and
// the grid then only marks the matching entries.
void TextDialog::FormCreate(const SharedState& state) {
    StyleFromButtons();
    SizePreview();
    fontDialogColor = state.TextColor & 0xFFFFFF;
    ui.CstStatic1->SetTextColor(fontDialogColor);
    ui.CstStatic1->SetLightColor(state.TextLightColor);
    ui.CstStatic1->SetShadowColor(state.TextShadowColor);
    {
        // Choosing the entries must not take their colours before both are
        // set: a colour that is no grid colour keeps the state's value.
        const QSignalBlocker quiet(ui.ColorGrid1);
        ui.ColorGrid1->SetForegroundIndex(ColorGridIndexOf(state.TextLightColor));
        ui.ColorGrid1->SetBackgroundIndex(ColorGridIndexOf(state.TextShadowColor));
    }
    if (IsTextStyleCode(state.TextStyleCode)) {
        // Set directly as well as through the button: for code 1 the first button is already
        // checked, so setChecked emits no toggled signal and the style handler does not run.
        ui.CstStatic1->SetStyle(StyleOfCode(state.TextStyleCode));
        ui.CstRadioButtons[size_t(state.TextStyleCode - 1)]->setChecked(true);
    }
    emit PreviewChanged();
}

void TextDialog::AddHistory(const QStringList& history) {
    // Adding the first entry of an empty list would make it the text.
    const QString text = ui.Edit1->currentText();
    {
        const QSignalBlocker quiet(ui.Edit1);
        for (const QString& entry : history)
            ui.Edit1->addItem(entry);
        // Deselects whatever entry the combo box picked for itself; the text is put back
        // afterwards because changing the index can overwrite it.
        ui.Edit1->setCurrentIndex(-1);
        ui.Edit1->setEditText(text);
    }
}

QStringList TextDialog::History() const {
    QStringList list;
    for (int i = 0; i < ui.Edit1->count(); ++i)
        list.append(ui.Edit1->itemText(i));
    return list;
}

void TextDialog::SetTextAndFont(const QString& text, const QFont& font) {
    fontDialogFont = font;
    SetPreviewFont(font);
    {
        // Blocked so that Edit1Change does not run as well; SetCaption below gets the full text,
        // even when it is longer than the edit field takes.
        const QSignalBlocker quiet(ui.Edit1);
        ui.Edit1->setEditText(text);
    }
    SetCaption(text);
    SizePreview();
}

QString TextDialog::Text() const {
    // Cuts the caption to the stored limit, since SetTextAndFont may have set one longer than the
    // edit field accepts.
    return ui.Label3->text().left(SettingsFile::MaxTextLength);
}

int TextDialog::SelectedStyleCode() const {
    for (size_t i = 0; i < ui.CstRadioButtons.size(); ++i)
        if (ui.CstRadioButtons[i]->isChecked()) return int(i) + 1;
    // 0 means that no button is checked; StyleFromButtons and RunTextDialog then keep the style
    // they have.
    return 0;
}

QImage TextDialog::Picture() const {
    // The picture is rendered from caption, font and look, not from the label's size, so it is
    // whole even where the preview frame cuts the label off.
    return ui.CstStatic1->Picture();
}

// Changes both labels, the visible one and the measuring one, and measures again; the callers
// follow with SizePreview, which reads the new size.
void TextDialog::SetPreviewFont(const QFont& font) {
    ui.Label3->setFont(font);
    ui.CstStatic1->SetTextFont(font);
    ui.Label3->resize(TextExtent(ui.Label3->text(), font));
}

void TextDialog::SetCaption(const QString& text) {
    ui.CstStatic1->SetCaption(text);
    ui.Label3->setText(text);
    ui.Label3->resize(TextExtent(text, ui.Label3->font()));
}

void TextDialog::SizePreview() {
    const int w = ui.SpinEdit1->value();
    // Room for the text, the shadow and 6 pixels more: a text of 50 by 19 with shadow width 3
    // gives 59 by 28.
    ui.CstStatic1->resize(ui.Label3->width() + w + 6, ui.Label3->height() + w + 6);
    emit PreviewChanged();
}

void TextDialog::StyleFromButtons() {
    const int code = SelectedStyleCode();
    if (code != 0) ui.CstStatic1->SetStyle(StyleOfCode(code));
}

void TextDialog::Edit1Change() {
    SetCaption(ui.Edit1->currentText());
    SizePreview();
}

void TextDialog::Edit1Exit() {
    const QString text = ui.Edit1->currentText();
    QStringList list = History();
    if (!AddTextToHistory(list, text)) return;
    // Adding to an empty list can select the new entry, and resetting the index can clear the
    // text; blocked signals keep the preview from following either step.
    const QSignalBlocker quiet(ui.Edit1);
    ui.Edit1->addItem(text);
    ui.Edit1->setCurrentIndex(-1);
    ui.Edit1->setEditText(text);
}

void TextDialog::SpinEdit1Change() {
    ui.CstStatic1->SetShadowWidth(ui.SpinEdit1->value());
    SizePreview();
}

void TextDialog::CstRadioButtonsClick() {
    StyleFromButtons();
    SizePreview();
}

void TextDialog::CstButton3Click() {
    // Every font and colour tried in the font dialog shows at once; leaving it
    // without a choice brings back the font and colour the preview had before.
    const QFont before = ui.CstStatic1->TextFont();
    const QRgb beforeColor = ui.CstStatic1->TextColor();
    // The callback touches only the preview. fontDialogFont and fontDialogColor change below, and
    // only on a choice, so after a cancelled visit the next one starts from the same values again.
    const std::optional<Dialogs::FontChoice> chosen =
        Dialogs::Current().Font(this, fontDialogFont, fontDialogColor,
                                [this](const QFont& font, QRgb color) { FontDialogApply(font, color); });
    if (chosen) {
        fontDialogFont = chosen->Font;
        fontDialogColor = chosen->Color & 0xFFFFFF;
        SetPreviewFont(fontDialogFont);
        ui.CstStatic1->SetTextColor(fontDialogColor);
    } else {
        SetPreviewFont(before);
        ui.CstStatic1->SetTextColor(beforeColor);
    }
    SizePreview();
}

void TextDialog::FontDialogApply(const QFont& font, QRgb color) {
    SetPreviewFont(font);
    ui.CstStatic1->SetTextColor(color & 0xFFFFFF);
    SizePreview();
}

void TextDialog::ColorGrid1Change() {
    const int fg = ui.ColorGrid1->ForegroundIndex();
    const int bg = ui.ColorGrid1->BackgroundIndex();
    // An index outside the table leaves that colour of the preview as it is, while the other one
    // is still taken from the grid.
    if (fg >= 0 && fg < int(ColorGridColors.size()))
        ui.CstStatic1->SetLightColor(ColorGridColors[size_t(fg)]);
    if (bg >= 0 && bg < int(ColorGridColors.size()))
        ui.CstStatic1->SetShadowColor(ColorGridColors[size_t(bg)]);
    emit PreviewChanged();
}

// Escape and the window's close button end here; passing mrCancel gives them the same result as
// the Cancel button.
void TextDialog::reject() {
    done(mrCancel);
}

bool TextDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.Edit1 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of the dialog leaves the field; its
        // own drop-down list or another window taking the focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Edit1Exit();
    }
    // The event goes on to the base class in every case; the filter only watches, and the field
    // still has to handle the loss of focus itself.
    return QDialog::eventFilter(watched, event);
}

// Runs one session. The caller's exec shows the dialog and returns its result code. On a cancel or
// a failed picture, state and gamePicture are not written; otherwise the choices go into state,
// and the converted picture into gamePicture unless that is null.
TextDialogResult RunTextDialog(QWidget* owner, SharedState& state, QImage* gamePicture,
                               const std::function<int(TextDialog&)>& exec) {
    // On the stack: freed on every way out, also when an error interrupts.
    TextDialog dialog(owner, state);
    dialog.AddHistory(LoadTextHistory());
    dialog.SetTextAndFont(state.TextString, state.TextFont);

    const int result = exec(dialog);
    if (result != TextDialog::mrOk && result != TextDialog::mrRetry) return TextDialogResult::Cancel;

    // The text being pasted joins the list also when the dialog was closed
    // from the keyboard, without the text field losing the focus first.
    dialog.Edit1Exit();
    // Done before the picture is taken, so that the picture and the colours stored below agree.
    dialog.ColorGrid1Change();
    const QImage picture = dialog.Picture();
    // Checked before any field of state is written, so a failure does not leave half of the new
    // settings behind.
    if (picture.isNull()) {
        Dialogs::Current().Error(owner, QStringLiteral("The text is too large for a picture."));
        return TextDialogResult::Cancel;
    }

    state.TextString = dialog.Text();
    state.TextFont = dialog.SelectedFont();
    state.TextColor = dialog.SelectedColor();
    state.TextLightColor = dialog.CstStatic1()->LightColor();
    state.TextShadowColor = dialog.CstStatic1()->ShadowColor();
    QString error;
    // A history that cannot be saved is reported, but the paste goes on: the picture is already
    // made.
    if (!SaveTextHistory(dialog.History(), &error)) Dialogs::Current().Error(owner, error);
    // With no style button checked, the stored code stays.
    if (const int code = dialog.SelectedStyleCode(); code != 0) state.TextStyleCode = int16_t(code);

    if (gamePicture) *gamePicture = TextPictureToGame(picture);
    return result == TextDialog::mrOk ? TextDialogResult::PasteIntoImage : TextDialogResult::PasteAsNewImage;
}
