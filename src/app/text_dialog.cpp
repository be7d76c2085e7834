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

constexpr std::array<const char*, 6> StyleCaptions = {"&Flat",  "&Lowered",     "Raised",
                                                      "Border", "BorderShadow", "Shadow"};

} // namespace

TextStyle StyleOfCode(int code) {
    return IsTextStyleCode(code) ? TextStyle(code) : TextStyle::Flat;
}

TextDialog::TextDialog(QWidget* owner, const SharedState& state)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TextDialog"));
    setWindowTitle(QStringLiteral("RadUzuzi - Edit Text"));
    setModal(true);
    setFont(ArialBold(12));
    setFixedSize(456, 305);

    // Font group: the font button, the shadow width and the colours.
    CstGroupBox3 = new ShadowGroupBox(QStringLiteral("Font :"), this);
    CstGroupBox3->setObjectName(QStringLiteral("CstGroupBox3"));
    CstGroupBox3->setGeometry(8, 9, 243, 127);

    CstButton3 = new QPushButton(QStringLiteral("Select"), CstGroupBox3);
    CstButton3->setObjectName(QStringLiteral("CstButton3"));
    CstButton3->setGeometry(9, 22, 111, 25);
    CstButton3->setToolTip(QStringLiteral("Select a new Font"));
    connect(CstButton3, &QPushButton::clicked, this, [this] { CstButton3Click(); });

    Label2 = new QLabel(QStringLiteral("Shadow :"), CstGroupBox3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setGeometry(13, 65, 52, 15);

    SpinEdit1 = new QSpinBox(CstGroupBox3);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(MinShadowWidth, MaxShadowWidth);
    SpinEdit1->setValue(1);
    SpinEdit1->setGeometry(71, 61, 50, 24);
    SpinEdit1->setToolTip(QStringLiteral("Change the Shadowwidth of the Font"));
    Label2->setBuddy(SpinEdit1);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });

    ColorGrid1 = new ColorGrid(CstGroupBox3);
    ColorGrid1->setObjectName(QStringLiteral("ColorGrid1"));
    ColorGrid1->setGeometry(130, 19, 100, 96);
    {
        // The form's settings, before the preview they would act on exists.
        const QSignalBlocker quiet(ColorGrid1);
        ColorGrid1->SetForegroundIndex(15);
    }
    ColorGrid1->setToolTip(
        QStringLiteral("border/highlight = foreground colour  shadow = background colour"));
    connect(ColorGrid1, &ColorGrid::Changed, this, [this] { ColorGrid1Change(); });

    // Style group: one radio button per style code.
    CstGroupBox1 = new ShadowGroupBox(QStringLiteral("Style :"), this);
    CstGroupBox1->setObjectName(QStringLiteral("CstGroupBox1"));
    CstGroupBox1->setGeometry(259, 9, 188, 127);
    for (size_t i = 0; i < CstRadioButtons.size(); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(StyleCaptions[i]), CstGroupBox1);
        b->setObjectName(QStringLiteral("CstRadioButton%1").arg(i + 1));
        b->setGeometry(16, 22 + int(i) * 17, 160, 17);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) CstRadioButtonsClick();
        });
        CstRadioButtons[i] = b;
    }
    {
        const QSignalBlocker quiet(CstRadioButtons[0]);
        CstRadioButtons[0]->setChecked(true);
    }

    // Preview group: the text and its picture.
    CstGroupBox2 = new ShadowGroupBox(QStringLiteral("Preview :"), this);
    CstGroupBox2->setObjectName(QStringLiteral("CstGroupBox2"));
    CstGroupBox2->setGeometry(8, 141, 439, 121);

    Label1 = new QLabel(QStringLiteral("Enter Text :"), CstGroupBox2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(28, 23, 64, 15);

    Edit1 = new QComboBox(CstGroupBox2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    // The list grows only when the text field is left (Edit1Exit), not on Return.
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->lineEdit()->setMaxLength(SettingsFile::MaxTextLength);
    Edit1->setItemDelegate(new FixedRowDelegate(15, Edit1));
    Edit1->setGeometry(96, 17, 267, 23);
    Edit1->setEditText(QStringLiteral("Sample"));
    Label1->setBuddy(Edit1);
    connect(Edit1, &QComboBox::editTextChanged, this, [this] { Edit1Change(); });
    Edit1->installEventFilter(this);

    CstStatic2 = new QFrame(CstGroupBox2);
    CstStatic2->setObjectName(QStringLiteral("CstStatic2"));
    CstStatic2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CstStatic2->setLineWidth(1);
    CstStatic2->setGeometry(15, 48, 415, 60);
    CstStatic2->setAutoFillBackground(true);
    {
        QPalette silver = CstStatic2->palette();
        silver.setColor(QPalette::Window, QColor::fromRgb(TextBackgroundColor));
        CstStatic2->setPalette(silver);
    }

    // Label3 only measures the text; CstStatic1 lies over it and is what shows.
    Label3 = new QLabel(QStringLiteral("Sample"), CstStatic2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(ArialBold(16));
    Label3->setTextFormat(Qt::PlainText);
    Label3->move(0, 0);
    Label3->resize(TextExtent(Label3->text(), Label3->font()));
    Label3->hide();

    CstStatic1 = new StyledTextLabel(QStringLiteral("Sample"), CstStatic2);
    CstStatic1->setObjectName(QStringLiteral("CstStatic1"));
    CstStatic1->SetTextFont(ArialBold(16));
    CstStatic1->SetTextColor(0x000000);
    CstStatic1->SetLightColor(0xFFFFFF);
    CstStatic1->SetShadowColor(0x808080);
    CstStatic1->setGeometry(0, 0, 415, 60);

    FontDialogFont = ArialBold(16);

    BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("&Paste Into Image"),
                         QStyle::SP_DialogOkButton, this);
    BitBtn1->setGeometry(10, 270, 145, 29);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });

    BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Paste As &New Image"),
                         QStyle::SP_BrowserReload, this);
    BitBtn2->setGeometry(156, 270, 145, 29);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrRetry); });

    BitBtn3 =
        MakeButton(QStringLiteral("BitBtn3"), QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, this);
    BitBtn3->setGeometry(302, 270, 145, 29);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // The text field first, so that typing replaces the text at once.
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, CstButton3);
    setTabOrder(CstButton3, SpinEdit1);
    setTabOrder(SpinEdit1, CstRadioButtons[0]);
    Edit1->setFocus(Qt::OtherFocusReason);

    // Centred on the screen (set here, so Qt does not centre it on the owner).
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(state);
}

void TextDialog::FormCreate(const SharedState& state) {
    StyleFromButtons();
    SizePreview();
    FontDialogColor = state.TextColor & 0xFFFFFF;
    CstStatic1->SetTextColor(FontDialogColor);
    CstStatic1->SetLightColor(state.TextLightColor);
    CstStatic1->SetShadowColor(state.TextShadowColor);
    {
        // Choosing the entries must not take their colours before both are
        // set: a colour that is no grid colour keeps the state's value.
        const QSignalBlocker quiet(ColorGrid1);
        ColorGrid1->SetForegroundIndex(ColorGridIndexOf(state.TextLightColor));
        ColorGrid1->SetBackgroundIndex(ColorGridIndexOf(state.TextShadowColor));
    }
    if (IsTextStyleCode(state.TextStyleCode)) {
        CstStatic1->SetStyle(StyleOfCode(state.TextStyleCode));
        CstRadioButtons[size_t(state.TextStyleCode - 1)]->setChecked(true);
    }
    emit PreviewChanged();
}

void TextDialog::AddHistory(const QStringList& history) {
    // Adding the first entry of an empty list would make it the text.
    const QString text = Edit1->currentText();
    {
        const QSignalBlocker quiet(Edit1);
        for (const QString& entry : history)
            Edit1->addItem(entry);
        Edit1->setCurrentIndex(-1);
        Edit1->setEditText(text);
    }
}

QStringList TextDialog::History() const {
    QStringList list;
    for (int i = 0; i < Edit1->count(); ++i)
        list.append(Edit1->itemText(i));
    return list;
}

void TextDialog::SetTextAndFont(const QString& text, const QFont& font) {
    FontDialogFont = font;
    SetPreviewFont(font);
    {
        const QSignalBlocker quiet(Edit1);
        Edit1->setEditText(text);
    }
    SetCaption(text);
    SizePreview();
}

QString TextDialog::Text() const {
    return Label3->text().left(SettingsFile::MaxTextLength);
}

int TextDialog::SelectedStyleCode() const {
    for (size_t i = 0; i < CstRadioButtons.size(); ++i)
        if (CstRadioButtons[i]->isChecked()) return int(i) + 1;
    return 0;
}

QImage TextDialog::Picture() const {
    return CstStatic1->Picture();
}

void TextDialog::SetPreviewFont(const QFont& font) {
    Label3->setFont(font);
    CstStatic1->SetTextFont(font);
    Label3->resize(TextExtent(Label3->text(), font));
}

void TextDialog::SetCaption(const QString& text) {
    CstStatic1->SetCaption(text);
    Label3->setText(text);
    Label3->resize(TextExtent(text, Label3->font()));
}

void TextDialog::SizePreview() {
    const int w = SpinEdit1->value();
    CstStatic1->resize(Label3->width() + w + 6, Label3->height() + w + 6);
    emit PreviewChanged();
}

void TextDialog::StyleFromButtons() {
    const int code = SelectedStyleCode();
    if (code != 0) CstStatic1->SetStyle(StyleOfCode(code));
}

void TextDialog::Edit1Change() {
    SetCaption(Edit1->currentText());
    SizePreview();
}

void TextDialog::Edit1Exit() {
    const QString text = Edit1->currentText();
    QStringList list = History();
    if (!AddTextToHistory(list, text)) return;
    const QSignalBlocker quiet(Edit1);
    Edit1->addItem(text);
    Edit1->setCurrentIndex(-1);
    Edit1->setEditText(text);
}

void TextDialog::SpinEdit1Change() {
    CstStatic1->SetShadowWidth(SpinEdit1->value());
    SizePreview();
}

void TextDialog::CstRadioButtonsClick() {
    StyleFromButtons();
    SizePreview();
}

void TextDialog::CstButton3Click() {
    // Every font and colour tried in the font dialog shows at once; leaving it
    // without a choice brings back the font and colour the preview had before.
    const QFont before = CstStatic1->TextFont();
    const QRgb beforeColor = CstStatic1->TextColor();
    const std::optional<Dialogs::FontChoice> chosen =
        Dialogs::Current().Font(this, FontDialogFont, FontDialogColor,
                                [this](const QFont& font, QRgb color) { FontDialogApply(font, color); });
    if (chosen) {
        FontDialogFont = chosen->Font;
        FontDialogColor = chosen->Color & 0xFFFFFF;
        SetPreviewFont(FontDialogFont);
        CstStatic1->SetTextColor(FontDialogColor);
    } else {
        SetPreviewFont(before);
        CstStatic1->SetTextColor(beforeColor);
    }
    SizePreview();
}

void TextDialog::FontDialogApply(const QFont& font, QRgb color) {
    SetPreviewFont(font);
    CstStatic1->SetTextColor(color & 0xFFFFFF);
    SizePreview();
}

void TextDialog::ColorGrid1Change() {
    const int fg = ColorGrid1->ForegroundIndex();
    const int bg = ColorGrid1->BackgroundIndex();
    if (fg >= 0 && fg < int(ColorGridColors.size())) CstStatic1->SetLightColor(ColorGridColors[size_t(fg)]);
    if (bg >= 0 && bg < int(ColorGridColors.size())) CstStatic1->SetShadowColor(ColorGridColors[size_t(bg)]);
    emit PreviewChanged();
}

void TextDialog::reject() {
    done(mrCancel);
}

bool TextDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of the dialog leaves the field; its
        // own drop-down list or another window taking the focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Edit1Exit();
    }
    return QDialog::eventFilter(watched, event);
}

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
    dialog.ColorGrid1Change();
    const QImage picture = dialog.Picture();
    if (picture.isNull()) {
        Dialogs::Current().Error(owner, QStringLiteral("The text is too large for a picture."));
        return TextDialogResult::Cancel;
    }

    state.TextString = dialog.Text();
    state.TextFont = dialog.SelectedFont();
    state.TextColor = dialog.SelectedColor();
    state.TextLightColor = dialog.CstStatic1->LightColor();
    state.TextShadowColor = dialog.CstStatic1->ShadowColor();
    QString error;
    if (!SaveTextHistory(dialog.History(), &error)) Dialogs::Current().Error(owner, error);
    if (const int code = dialog.SelectedStyleCode(); code != 0) state.TextStyleCode = int16_t(code);

    if (gamePicture) *gamePicture = TextPictureToGame(picture);
    return result == TextDialog::mrOk ? TextDialogResult::PasteIntoImage : TextDialogResult::PasteAsNewImage;
}
