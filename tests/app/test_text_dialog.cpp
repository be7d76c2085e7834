// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/color_grid.h"
#include "app/settings_file.h"
#include "app/shadow_group_box.h"
#include "app/styled_text_label.h"
#include "app/text_dialog.h"
#include "app/text_history.h"
#include "document/document_host.h"
#include "image/game_palette.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <optional>

namespace {

// Drives the text dialog through its widgets and compares preview, returned settings and settings
// file with values worked out beside it. Tests of the dialog alone construct a TextDialog from
// StartState; tests of the whole command call RunTextDialog with a callback that plays the user
// and returns a result code. Expected calls RenderTextPicture directly, so these tests check which
// settings reach the renderer, not how it draws. init gives every run its own config home, where
// the text history is read and written, and installs the scripted dialogs that answer for the font
// dialog and log error messages.
QFont ArialBold(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The main window's text settings as they start.
SharedState StartState() {
    SharedState s;
    s.TextString = QStringLiteral("Sample");
    s.TextFont = ArialBold(16);
    s.TextStyleCode = 1;
    s.TextLightColor = 0xFFFFFF;
    s.TextShadowColor = 0x808080;
    return s;
}

// Used after a cancelled or failed dialog to show that nothing leaked into the caller's state. It
// compares just these eight fields, so a new text setting has to be added here before those tests
// cover it.
bool SameTextState(const SharedState& a, const SharedState& b) {
    return a.TextString == b.TextString && a.TextFont == b.TextFont && a.TextStyleCode == b.TextStyleCode &&
           a.TextLightColor == b.TextLightColor && a.TextShadowColor == b.TextShadowColor &&
           a.TextAsImage == b.TextAsImage && a.CurrentTool == b.CurrentTool && a.TextColor == b.TextColor;
}

// The picture the dialog must show for these settings.
QImage Expected(const QString& text, const QFont& font, TextStyle style, QRgb light, QRgb shadow, int width,
                QRgb textColor = 0x000000) {
    // Tests that never set TextColor use the default black, so they also rely on black being that
    // field's own start value in SharedState.
    TextPictureStyle look;
    look.style = style;
    look.textColor = textColor;
    look.lightColor = light;
    look.shadowColor = shadow;
    look.shadowWidth = width;
    return RenderTextPicture(text, font, look);
}

// Focus changes reach the widgets only in an active window, so tests that depend on entering or
// leaving the text field call this first.
void ShowAndActivate(QWidget& w) {
    w.show();
    w.activateWindow();
    // A failing QVERIFY returns from this helper only. The caller goes on, but the test is already
    // marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

// Lets the enum travel through QVariant, which the "result" column in paste_data and its QFETCH
// need. It has to stand at global scope, before the first use.
Q_DECLARE_METATYPE(TextDialogResult)

class TestTextDialog : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // Set by init before each run and not deleted here. Tests queue font answers in it beforehand
    // and read its log afterwards.
    ScriptedDialogs* dialogs = nullptr;

private slots:
    // Qt Test calls this before each data row, not just once per test function, so every row
    // starts with a new config home.
    void init() {
        home.emplace();
        QVERIFY(home->isValid());
        dialogs = &ScriptedDialogs::Install();
    }
    // Destroying the home after each row keeps a settings file written by one row from reaching
    // the next; rows that expect no file depend on it.
    void cleanup() { home.reset(); }

    void dialogLooks() {
        QWidget owner;
        TextDialog d(&owner, StartState());
        QCOMPARE(d.windowTitle(), QString("RadUzuzi - Edit Text"));
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        QCOMPARE(d.minimumSize(), QSize(456, 305));
        QCOMPARE(d.maximumSize(), QSize(456, 305));
        QCOMPARE(d.parentWidget(), &owner);
        QVERIFY(d.isModal());
        // QFont::family gives the family that was asked for, so this holds also where Arial is not
        // installed.
        QCOMPARE(d.font().family(), QString("Arial"));
        QCOMPARE(d.font().pixelSize(), 12);
        QVERIFY(d.font().bold());

        QCOMPARE(d.ShadowWidthBox()->minimum(), 1);
        QCOMPARE(d.ShadowWidthBox()->maximum(), 20);
        QCOMPARE(d.ShadowWidthBox()->value(), 1);
        QCOMPARE(d.ShadowWidthBox()->toolTip(), QString("Change the Shadowwidth of the Font"));
        QCOMPARE(d.FontButton()->toolTip(), QString("Select a new Font"));
        QCOMPARE(d.LightShadowGrid()->toolTip(),
                 QString("border/highlight = foreground colour  shadow = background colour"));
        // The mask drops the vertical alignment bits, so only the horizontal part is compared.
        QCOMPARE(d.ShadowWidthLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(d.TextField()->isEditable());
        QCOMPARE(d.TextField()->currentText(), QString("Sample"));
        // The start text stands in the edit line only. With no settings file the list is empty,
        // and showing "Sample" must not add it.
        QCOMPARE(d.TextField()->count(), 0);
        // The default button is the one Enter presses from the text field; historyRewrite and the
        // "Enter" row of paste rely on it.
        QVERIFY(d.PasteIntoImageButton()->isDefault());
        QVERIFY(!d.PasteAsNewImageButton()->isDefault());
        QVERIFY(!d.CancelButton()->isDefault());
        // The buttons count from 0 and the style codes from 1, so button 0 belongs to code 1.
        QVERIFY(d.StyleButtons()[0]->isChecked());
        QCOMPARE(d.SelectedStyleCode(), 1);
        QCOMPARE(d.MeasuringLabel()->font().pixelSize(), 16);
        QCOMPARE(d.PreviewLabel()->TextFont().pixelSize(), 16);
        QCOMPARE(d.SelectedFont().pixelSize(), 16);
        QCOMPARE(d.PreviewFrame()->frameShape(), QFrame::Panel);
        QCOMPARE(d.PreviewFrame()->frameShadow(), QFrame::Raised);
        QCOMPARE(d.PreviewFrame()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        // The preview lies over the measuring label, at the frame's corner.
        QCOMPARE(d.PreviewLabel()->parentWidget(), d.PreviewFrame());
        QCOMPARE(d.MeasuringLabel()->parentWidget(), d.PreviewFrame());
        QCOMPARE(d.PreviewLabel()->pos(), QPoint(0, 0));
        QCOMPARE(d.MeasuringLabel()->pos(), QPoint(0, 0));
    }

    // Every control: its name, parent, caption and place.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        auto row = [](const char* name, const char* parent, const char* caption, QRect place) {
            QTest::newRow(name) << QString(name) << QString(parent) << QString(caption) << place;
        };
        // Places are relative to the parent, not to the dialog: textField at (96, 17) in
        // previewGroup, itself at (8, 141), lies at (104, 158) in the dialog.
        row("fontGroup", "TextDialog", "Font :", QRect(8, 9, 243, 127));
        row("shadowWidthLabel", "fontGroup", "Shadow :", QRect(13, 65, 52, 15));
        row("shadowWidthBox", "fontGroup", "", QRect(71, 61, 50, 24));
        row("fontButton", "fontGroup", "Select", QRect(9, 22, 111, 25));
        row("lightShadowGrid", "fontGroup", "", QRect(130, 19, 100, 96));
        row("styleGroup", "TextDialog", "Style :", QRect(259, 9, 188, 127));
        row("previewGroup", "TextDialog", "Preview :", QRect(8, 141, 439, 121));
        row("textLabel", "previewGroup", "Enter Text :", QRect(28, 23, 64, 15));
        row("textField", "previewGroup", "", QRect(96, 17, 267, 23));
        row("previewFrame", "previewGroup", "", QRect(15, 48, 415, 60));
        row("pasteIntoImageButton", "TextDialog", "&Paste Into Image", QRect(10, 270, 145, 29));
        row("pasteAsNewImageButton", "TextDialog", "Paste As &New Image", QRect(156, 270, 145, 29));
        row("cancelButton", "TextDialog", "Cancel", QRect(302, 270, 145, 29));
        const char* styles[] = {"&Flat", "&Lowered", "Raised", "Border", "BorderShadow", "Shadow"};
        const char* names[] = {"flatStyleButton",   "loweredStyleButton",      "raisedStyleButton",
                               "borderStyleButton", "borderShadowStyleButton", "shadowStyleButton"};
        // The style buttons carry an empty rectangle, which is not valid, so controls() skips the
        // exact place and only checks that they lie inside their group.
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << QString(names[i]) << QString("styleGroup") << QString(styles[i])
                                    << QRect();
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        TextDialog d(nullptr, StartState());
        // findChild looks through all levels by object name, so controls inside the groups are
        // found from the dialog too.
        auto* w = d.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (place.isValid()) QCOMPARE(w->geometry(), place);
        // The text stays empty for controls that are neither group box, label nor button, such as
        // the spin field or the grid; their rows give "" as caption.
        QString text;
        if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        QCOMPARE(text, caption);
        // Inside their parent.
        QVERIFY(w->parentWidget()->rect().contains(w->geometry()));
    }

    // The grid's colours by index, four to a row.
    void colorGrid() {
        ColorGrid grid;
        // 100 by 96 makes 16 cells of 25 by 24. Index 6, for example, is column 2 of row 1, so its
        // cell starts at (50, 24).
        grid.resize(100, 96);
        const QRgb expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        const QImage shot = grid.grab().toImage();
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(ColorGridColors[size_t(i)], expected[i]);
            // The lookup must not mind the alpha byte, so it is given here as fully opaque, while
            // the table holds the colours without alpha.
            QCOMPARE(ColorGridIndexOf(expected[i] | 0xFF000000u), i);
            const QRect cell = grid.CellRect(i);
            QCOMPARE(cell.left(), (i % 4) * 25);
            QCOMPARE(cell.top(), (i / 4) * 24);
            QCOMPARE(grid.IndexAt(cell.center()), i);
            // The cell shows its colour (away from the marks and edges).
            QCOMPARE(shot.pixel(cell.left() + 3, cell.top() + 3) & 0xFFFFFFu, expected[i]);
        }
        QCOMPARE(ColorGridIndexOf(0x123456), -1);
        // The cells cover x from 0 to 99, so x = 100 is the first point right of the grid and
        // belongs to no cell.
        QCOMPARE(grid.IndexAt(QPoint(100, 10)), -1);
    }

    // Left button chooses the light colour, right button the shadow colour.
    void colorGridClicks() {
        TextDialog d(nullptr, StartState());
        // The start colours 0xFFFFFF and 0x808080 are entries 15 and 8 of the grid, so both are
        // marked on opening.
        QCOMPARE(d.LightShadowGrid()->ForegroundIndex(), 15);
        QCOMPARE(d.LightShadowGrid()->BackgroundIndex(), 8);
        QTest::mouseClick(d.LightShadowGrid(), Qt::LeftButton, {}, d.LightShadowGrid()->CellRect(9).center());
        QCOMPARE(d.LightShadowGrid()->ForegroundIndex(), 9);
        QCOMPARE(d.PreviewLabel()->LightColor(), QRgb(0xFF0000));
        QCOMPARE(d.PreviewLabel()->ShadowColor(), QRgb(0x808080));
        QTest::mouseClick(d.LightShadowGrid(), Qt::RightButton, {},
                          d.LightShadowGrid()->CellRect(12).center());
        QCOMPARE(d.LightShadowGrid()->BackgroundIndex(), 12);
        QCOMPARE(d.PreviewLabel()->ShadowColor(), QRgb(0x0000FF));
        QCOMPARE(d.PreviewLabel()->LightColor(), QRgb(0xFF0000));
        // Both colours may sit on the same cell: index 9 is already the light colour and must stay
        // so when it becomes the shadow colour too.
        QTest::mouseClick(d.LightShadowGrid(), Qt::RightButton, {},
                          d.LightShadowGrid()->CellRect(9).center());
        QCOMPARE(d.LightShadowGrid()->BackgroundIndex(), 9);
        QCOMPARE(d.LightShadowGrid()->ForegroundIndex(), 9);
    }

    // The dialog takes the style and colours from the main window.
    void initialValues_data() {
        QTest::addColumn<int>("styleCode");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("shadow");
        QTest::addColumn<int>("checked");    // radio button 1..6
        QTest::addColumn<int>("foreground"); // grid index
        QTest::addColumn<int>("background");
        QTest::newRow("start values") << 1 << 0xFFFFFFu << 0x808080u << 1 << 15 << 8;
        // The indices follow from the grid's table: 0xFFFF00 is entry 11 and 0x000080 is entry 4.
        QTest::newRow("Lowered, yellow, navy") << 2 << 0xFFFF00u << 0x000080u << 2 << 11 << 4;
        QTest::newRow("Raised") << 3 << 0x00FF00u << 0x000000u << 3 << 10 << 0;
        QTest::newRow("Border") << 4 << 0xFFFFFFu << 0x808080u << 4 << 15 << 8;
        QTest::newRow("BorderShadow") << 5 << 0xC0C0C0u << 0xFF00FFu << 5 << 7 << 13;
        QTest::newRow("Shadow") << 6 << 0x800000u << 0x008080u << 6 << 1 << 6;
        // Other codes leave the form's Flat; colours outside the grid keep the
        // indices of the form (15 and 0) but the colours themselves.
        QTest::newRow("code 0") << 0 << 0x123456u << 0x654321u << 1 << 15 << 0;
        QTest::newRow("code 7") << 7 << 0xFFFFFFu << 0x123456u << 1 << 15 << 0;
    }
    void initialValues() {
        QFETCH(int, styleCode);
        QFETCH(uint, light);
        QFETCH(uint, shadow);
        QFETCH(int, checked);
        QFETCH(int, foreground);
        QFETCH(int, background);
        SharedState s = StartState();
        // The test column is an int, while the setting holds a 16-bit code; all the codes used
        // here fit.
        s.TextStyleCode = int16_t(styleCode);
        s.TextLightColor = light;
        s.TextShadowColor = shadow;
        TextDialog d(nullptr, s);
        QCOMPARE(d.SelectedStyleCode(), checked);
        QCOMPARE(int(d.PreviewLabel()->Style()), checked);
        // The colour is compared as well as the grid index because they can differ. In row "code
        // 0" the light colour stays 0x123456 while index 15, which is white, is marked; taking the
        // colour back from the grid would change it.
        QCOMPARE(d.PreviewLabel()->LightColor(), QRgb(light));
        QCOMPARE(d.PreviewLabel()->ShadowColor(), QRgb(shadow));
        QCOMPARE(d.LightShadowGrid()->ForegroundIndex(), foreground);
        QCOMPARE(d.LightShadowGrid()->BackgroundIndex(), background);
        // The shadow width is 1 in every row, the spin field's start value, as none of the changed
        // settings concerns it.
        QCOMPARE(d.Picture(), Expected("Sample", ArialBold(16), TextStyle(checked), light, shadow, 1));
    }

    // The dialog opens with the main window's text and font.
    void opensWithTextAndFont() {
        SharedState s = StartState();
        // The ampersand is there to show that the text passes through the field, the label and the
        // preview unchanged.
        s.TextString = QStringLiteral("Team &Red");
        s.TextFont = ArialBold(22);
        s.TextStyleCode = 6;
        s.TextColor = 0x008080;
        QString text;
        QFont font;
        QImage picture;
        QSize previewSize;
        QString measured, caption;
        QFont measuredFont, dialogFont;
        QRgb dialogColor = 0;
        // The values are copied out inside the callback because the dialog no longer exists once
        // RunTextDialog has returned.
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            text = d.TextField()->currentText();
            font = d.PreviewLabel()->TextFont();
            picture = d.Picture();
            previewSize = d.PreviewLabel()->size();
            measured = d.MeasuringLabel()->text();
            caption = d.PreviewLabel()->Caption();
            measuredFont = d.MeasuringLabel()->font();
            dialogFont = d.SelectedFont();
            dialogColor = d.SelectedColor();
            return TextDialog::CancelResult;
        });
        QCOMPARE(text, s.TextString);
        QCOMPARE(measured, s.TextString);
        QCOMPARE(caption, s.TextString);
        QCOMPARE(font, s.TextFont);
        QCOMPARE(measuredFont, s.TextFont);
        QCOMPARE(dialogFont, s.TextFont);
        QCOMPARE(dialogColor, s.TextColor);
        QCOMPARE(picture,
                 Expected(s.TextString, s.TextFont, TextStyle::Shadow, 0xFFFFFF, 0x808080, 1, 0x008080));
        // The preview's size comes from the text's extent in the chosen font together with the
        // shadow width, here the start value 1.
        QCOMPARE(previewSize, SizePreview(TextExtent(s.TextString, s.TextFont), 1));
    }

    // Each change of the controls shows at once in the preview, which is
    // always as large as its picture.
    void previewFollows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style"); // radio button to click, 0: none
        QTest::addColumn<int>("width"); // value typed into the spin field
        QTest::addColumn<int>("light"); // grid index for the left button, -1: none
        QTest::addColumn<int>("shadow");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("text only") << "Hi there" << 0 << 1 << -1 << -1 << 1;
        QTest::newRow("Lowered") << "Sample" << 2 << 1 << -1 << -1 << 1;
        // Indices 9 and 12 are 0xFF0000 and 0x0000FF in the grid; previewFollows looks them up in
        // ColorGridColors.
        QTest::newRow("Raised, red on blue") << "Sample" << 3 << 1 << 9 << 12 << 1;
        QTest::newRow("Border, yellow") << "Go" << 4 << 1 << 11 << -1 << 1;
        QTest::newRow("BorderShadow, width 5") << "Go" << 5 << 5 << -1 << 0 << 5;
        QTest::newRow("Shadow, width 20") << "Sample" << 6 << 20 << -1 << 2 << 20;
        QTest::newRow("Shadow, width 8 cuts off") << "Sample" << 6 << 8 << -1 << -1 << 8;
        QTest::newRow("prefix characters") << "&Go && stop" << 1 << 3 << -1 << -1 << 3;
        QTest::newRow("empty text") << "" << 6 << 4 << -1 << -1 << 4;
    }
    void previewFollows() {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(int, width);
        QFETCH(int, light);
        QFETCH(int, shadow);
        QFETCH(int, expectedWidth);
        TextDialog d(nullptr, StartState());
        // With everything selected, the first key typed replaces "Sample" instead of adding to it.
        d.TextField()->lineEdit()->selectAll();
        // Typing an empty string sends no key at all and would leave "Sample" in place, so the
        // selection is deleted instead.
        if (text.isEmpty())
            QTest::keyClick(d.TextField()->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(d.TextField()->lineEdit(), text);
        if (style > 0) d.StyleButtons()[size_t(style - 1)]->click();
        // Without the selection the digits would be added to the 1 already in the field, and a 5
        // would not give width 5.
        d.ShadowWidthBox()->selectAll();
        QTest::keyClicks(d.ShadowWidthBox(), QString::number(width));
        if (light >= 0)
            QTest::mouseClick(d.LightShadowGrid(), Qt::LeftButton, {},
                              d.LightShadowGrid()->CellRect(light).center());
        if (shadow >= 0)
            QTest::mouseClick(d.LightShadowGrid(), Qt::RightButton, {},
                              d.LightShadowGrid()->CellRect(shadow).center());

        // Where a row leaves a control alone, the expected value is the one from StartState: Flat,
        // 0xFFFFFF and 0x808080. A change there has to be made here too.
        const TextStyle expectedStyle = style > 0 ? TextStyle(style) : TextStyle::Flat;
        const QRgb l = light >= 0 ? ColorGridColors[size_t(light)] : 0xFFFFFF;
        const QRgb s = shadow >= 0 ? ColorGridColors[size_t(shadow)] : 0x808080;
        QCOMPARE(d.MeasuringLabel()->text(), text);
        QCOMPARE(d.PreviewLabel()->Caption(), text);
        QCOMPARE(d.ShadowWidthBox()->value(), expectedWidth);
        QCOMPARE(d.PreviewLabel()->ShadowWidth(), expectedWidth);
        const QImage expected = Expected(text, ArialBold(16), expectedStyle, l, s, expectedWidth);
        QCOMPARE(d.Picture(), expected);
        // The size is checked against the rendered picture and then against SizePreview, so the
        // renderer and the size calculation cannot drift apart unnoticed.
        QCOMPARE(d.PreviewLabel()->size(), expected.size());
        QCOMPARE(d.PreviewLabel()->size(), SizePreview(TextExtent(text, ArialBold(16)), expectedWidth));
        // What the control shows is the picture itself (cut to the frame).
        const QImage shown = d.PreviewLabel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, expected);
    }

    // The spin field keeps 1..20; the control ignores widths below 1.
    void shadowWidthLimits() {
        TextDialog d(nullptr, StartState());
        // QSpinBox moves a value outside its range to the nearest end, so 0 becomes 1 and 25
        // becomes 20.
        d.ShadowWidthBox()->setValue(0);
        QCOMPARE(d.ShadowWidthBox()->value(), 1);
        d.ShadowWidthBox()->setValue(25);
        QCOMPARE(d.ShadowWidthBox()->value(), 20);
        QCOMPARE(d.PreviewLabel()->ShadowWidth(), 20);
        // The preview is called directly because the spin field cannot pass on such a value. The
        // 20 set before must remain; a preview that clamped instead of ignoring would now hold 1.
        d.PreviewLabel()->SetShadowWidth(0);
        QCOMPARE(d.PreviewLabel()->ShadowWidth(), 20);
        d.PreviewLabel()->SetShadowWidth(-3);
        QCOMPARE(d.PreviewLabel()->ShadowWidth(), 20);
    }

    // Choosing an earlier text from the list makes it the text.
    void chooseFromList() {
        WriteBytes(home->IniPath(), "[History]\nHistory_0=One\nHistory_1=Two words\n");
        QImage picture;
        QString caption;
        // The temporary state lives until the end of this whole statement, so the reference stays
        // valid while the dialog runs. What the command does to it is not looked at.
        RunTextDialog(nullptr, *std::make_unique<SharedState>(StartState()), nullptr, [&](TextDialog& d) {
            // List indices count from 0 like the keys, so index 1 is the text of History_1.
            d.TextField()->setCurrentIndex(1);
            caption = d.PreviewLabel()->Caption();
            picture = d.Picture();
            return TextDialog::CancelResult;
        });
        QCOMPARE(caption, QString("Two words"));
        QCOMPARE(picture, Expected("Two words", ArialBold(16), TextStyle::Flat, 0xFFFFFF, 0x808080, 1));
    }

    // The list on opening: the keys from History_0 up to the first gap.
    void historyOnOpen_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("no file") << QByteArray() << QStringList{};
        QTest::newRow("gap after History_1")
            << QByteArray("[History]\nHistory_0=one\nHistory_1=two\nHistory_3=four\n")
            << QStringList{"one", "two"};
        // Reading starts at History_0, so without that key the list is empty although History_1
        // has a text.
        QTest::newRow("first key missing") << QByteArray("[History]\nHistory_1=two\n") << QStringList{};
        QTest::newRow("same text in other case")
            << QByteArray("[History]\nHistory_0=Red\nHistory_1=RED\n") << QStringList{"Red", "RED"};
    }
    void historyOnOpen() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, list);
        // Empty bytes mean that the row wants no settings file, so none is written.
        if (!file.isEmpty()) WriteBytes(home->IniPath(), file);
        SharedState s = StartState();
        QStringList seen;
        QString text;
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            seen = d.History();
            text = d.TextField()->currentText();
            return TextDialog::CancelResult;
        });
        QCOMPARE(seen, list);
        QCOMPARE(text, QString("Sample")); // the list does not change the text
        // Cancelling leaves the file as it was, byte for byte. In the row with a gap, History_3
        // stays in the file although the list never showed it.
        QCOMPARE(ReadBytes(home->IniPath()), file);
    }

    // Leaving the text field adds its text unless the list holds it already
    // in the same case; a paste rewrites the section from 0, gap and all.
    void historyRewrite() {
        // The History section stands between two others to show that rewriting it leaves their
        // contents alone.
        WriteBytes(home->IniPath(), "[Options]\nShowGrid=1\n[History]\nHistory_0=one\nHistory_1=Two\n"
                                    "History_3=four\n[Paths]\nWorkDir=/tmp/\n");
        SharedState s = StartState();
        const TextDialogResult r = RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            ShowAndActivate(d);
            d.TextField()->setFocus();
            // The text joins the list when the field loses the focus, so each text is typed, the
            // focus moved to the spin field and then brought back for the next one.
            auto typeAndLeave = [&](const QString& t) {
                d.TextField()->lineEdit()->selectAll();
                QTest::keyClicks(d.TextField()->lineEdit(), t);
                d.ShadowWidthBox()->setFocus(Qt::TabFocusReason);
                QVERIFY(d.ShadowWidthBox()->hasFocus());
                d.TextField()->setFocus(Qt::TabFocusReason);
            };
            typeAndLeave("Two");   // already there
            typeAndLeave("two");   // other case
            typeAndLeave("one");   // already there
            typeAndLeave("Fifth"); // new
            // QCOMPARE contains a plain return, which does not fit a callback that returns an int,
            // so it gets a small lambda of its own. Starting from one and Two, only "two" and
            // "Fifth" are new, which makes four entries.
            [&] { QCOMPARE(d.History(), (QStringList{"one", "Two", "two", "Fifth"})); }();
            d.TextField()->lineEdit()->selectAll();
            // The focus stays in the field this time, so "Last" can only get into the list through
            // the closing itself.
            QTest::keyClicks(d.TextField()->lineEdit(), "Last");
            // Enter closes with the default button while the field has the focus.
            QTest::keyClick(d.TextField()->lineEdit(), Qt::Key_Return);
            // A dialog that Enter failed to close gives -1 instead of its own result code.
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(r, TextDialogResult::PasteIntoImage);
        QCOMPARE(s.TextString, QString("Last"));
        // The old section is gone, History_3=four included, and the new one stands at the end of
        // the file after an empty line, numbered from 0 without a gap.
        QCOMPARE(ReadBytes(home->IniPath()),
                 QByteArray("[Options]\nShowGrid=1\n[Paths]\nWorkDir=/tmp/\n\n[History]\nHistory_0=one\n"
                            "History_1=Two\nHistory_2=two\nHistory_3=Fifth\nHistory_4=Last\n"));
    }

    // An empty text is not added; a new one joins the end of the list and
    // the oldest go, so the list keeps the newest MaxTextHistory texts.
    void historyGrows() {
        // Writes t0 to t299, three times as many texts as the history keeps.
        QByteArray file = "[History]\n";
        for (int i = 0; i < 300; ++i)
            file += "History_" + QByteArray::number(i) + "=t" + QByteArray::number(i) + "\n";
        WriteBytes(home->IniPath(), file);
        SharedState s = StartState();
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            ShowAndActivate(d);
            const QStringList loaded = d.History();
            d.TextField()->setFocus();
            d.TextField()->setEditText(QString());
            d.ShadowWidthBox()->setFocus(Qt::TabFocusReason); // leaves the empty field
            // As above, the comparison needs its own lambda because the callback returns an int.
            [&] { QCOMPARE(d.History(), loaded); }();
            // Set from code without leaving the field, so it is the paste that has to add this
            // text.
            d.TextField()->setEditText("new");
            return TextDialog::PasteAsNewImageResult;
        });
        const SettingsFile ini;
        // The key numbers below are worked out for 100 and have to change together with this
        // constant.
        QCOMPARE(MaxTextHistory, 100);
        // With "new" there are more texts than fit, and the last 100 stay: t201 to t299 are 99
        // texts at History_0 to History_98, and "new" takes History_99.
        QCOMPARE(ini.ReadString("History", "History_0", "-"), QString("t201"));
        QCOMPARE(ini.ReadString("History", "History_98", "-"), QString("t299"));
        QCOMPARE(ini.ReadString("History", "History_99", "-"), QString("new"));
        // The default "-" comes back only because the key does not exist.
        QCOMPARE(ini.ReadString("History", "History_100", "-"), QString("-"));
        QCOMPARE(ini.ReadSectionKeys("History").size(), 100);
    }

    // The two paste buttons and Enter hand back the settings and the picture.
    void paste_data() {
        // The names in this column select the branch in paste() that closes the dialog; any name
        // other than "into", "new" and "enter" ends in the Alt+N branch.
        QTest::addColumn<QString>("close");
        QTest::addColumn<TextDialogResult>("result");
        QTest::newRow("Paste Into Image") << "into" << TextDialogResult::PasteIntoImage;
        QTest::newRow("Paste As New Image") << "new" << TextDialogResult::PasteAsNewImage;
        QTest::newRow("Enter") << "enter" << TextDialogResult::PasteIntoImage;
        QTest::newRow("Alt+N") << "alt-n" << TextDialogResult::PasteAsNewImage;
    }
    void paste() {
        QFETCH(QString, close);
        QFETCH(TextDialogResult, result);
        SharedState s = StartState();
        s.CurrentTool = ToolKind::Pen;
        const QFont chosen = ArialBold(20);
        // The answer has to be queued before the font button is clicked, as the scripted dialog
        // takes it from here instead of asking a user.
        dialogs->FontAnswers.push_back(Dialogs::FontChoice{chosen, 0x800000});
        QImage game;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [&](TextDialog& d) {
            ShowAndActivate(d);
            d.TextField()->lineEdit()->selectAll();
            QTest::keyClicks(d.TextField()->lineEdit(), "No 7");
            // Button 4 is the fifth one, BorderShadow, which is why style code 5 is expected
            // below.
            d.StyleButtons()[4]->click();
            d.ShadowWidthBox()->selectAll();
            QTest::keyClicks(d.ShadowWidthBox(), "3");
            QTest::mouseClick(d.LightShadowGrid(), Qt::LeftButton, {},
                              d.LightShadowGrid()->CellRect(11).center());
            QTest::mouseClick(d.LightShadowGrid(), Qt::RightButton, {},
                              d.LightShadowGrid()->CellRect(4).center());
            d.FontButton()->click();
            if (close == "into")
                QTest::mouseClick(d.PasteIntoImageButton(), Qt::LeftButton);
            else if (close == "new")
                QTest::mouseClick(d.PasteAsNewImageButton(), Qt::LeftButton);
            else if (close == "enter")
                QTest::keyClick(d.TextField()->lineEdit(), Qt::Key_Return);
            else {
                // A mnemonic clicks its button with a short animation.
                QTest::keyClick(d.windowHandle(), Qt::Key_N, Qt::AltModifier);
                (void)QTest::qWaitFor([&] { return !d.isVisible(); });
            }
            // The wait after Alt+N has a time limit and its outcome is ignored; a dialog still
            // open by then shows up here as -1.
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(r, result);
        QCOMPARE(s.TextString, QString("No 7"));
        QCOMPARE(s.TextFont, chosen);
        QCOMPARE(s.TextColor, QRgb(0x800000));
        QCOMPARE(s.TextStyleCode, int16_t(5));
        QCOMPARE(s.TextLightColor, QRgb(0xFFFF00));
        QCOMPARE(s.TextShadowColor, QRgb(0x000080));
        QCOMPARE(s.CurrentTool, ToolKind::Pen); // the caller starts the placement
        QVERIFY(!s.TextAsImage);

        const QImage picture =
            Expected("No 7", chosen, TextStyle::BorderShadow, 0xFFFF00, 0x000080, 3, 0x800000);
        // The caller gets the picture with palette indices, not RGB colours, so the expected
        // picture goes through TextPictureToGame before it is compared.
        QCOMPARE(game.format(), QImage::Format_Indexed8);
        QCOMPARE(game, TextPictureToGame(picture));
        QCOMPARE(game.size(), SizePreview(TextExtent("No 7", chosen), 3));
        // The config home starts without a settings file, so the pasted text is the first entry.
        QCOMPARE(SettingsFile().ReadString("History", "History_0", "-"), QString("No 7"));
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // Cancel, Escape and the close box: nothing written, nothing changed.
    void cancel_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("Cancel, no file") << "cancel" << QByteArray();
        QTest::newRow("Cancel") << "cancel" << QByteArray("[History]\nHistory_0=a\nHistory_2=c\n");
        // The \r\n line ends make a rewrite with other line ends show up in the byte comparison,
        // even if the entries stayed the same.
        QTest::newRow("Escape") << "escape" << QByteArray("[History]\r\nHistory_0=a\r\n");
        QTest::newRow("close box") << "closebox" << QByteArray("[History]\nHistory_0=a\n");
    }
    void cancel() {
        QFETCH(QString, close);
        QFETCH(QByteArray, file);
        if (!file.isEmpty()) WriteBytes(home->IniPath(), file);
        SharedState s = StartState();
        s.CurrentTool = ToolKind::Line;
        const SharedState before = s;
        // The font dialog is confirmed with a new font and colour, so the test shows that even an
        // accepted choice is dropped when the text dialog is cancelled.
        dialogs->FontAnswers.push_back(Dialogs::FontChoice{ArialBold(30), 0xFF0000});
        // The image starts with a size and contents of its own, so that clearing or replacing it
        // on cancel would be noticed.
        QImage game(3, 3, QImage::Format_Indexed8);
        game.fill(7);
        const QImage gameBefore = game;
        int seenResult = 0;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [&](TextDialog& d) {
            ShowAndActivate(d);
            d.TextField()->lineEdit()->selectAll();
            QTest::keyClicks(d.TextField()->lineEdit(), "Typed");
            d.ShadowWidthBox()->setFocus(Qt::TabFocusReason); // adds "Typed" to the list
            d.StyleButtons()[5]->click();
            QTest::mouseClick(d.LightShadowGrid(), Qt::LeftButton, {},
                              d.LightShadowGrid()->CellRect(2).center());
            d.FontButton()->click();
            if (close == "cancel")
                QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
            else if (close == "escape")
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            // The dialog's own result is kept apart from the returned one, to show that Escape and
            // the close box also leave CancelResult in the dialog itself.
            seenResult = d.result();
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(seenResult, TextDialog::CancelResult);
        QCOMPARE(r, TextDialogResult::Cancel);
        QVERIFY(SameTextState(s, before));
        QCOMPARE(game, gameBefore);
        QCOMPARE(ReadBytes(home->IniPath()), file);
        // An empty file created by mistake would pass the byte comparison in the "no file" row, so
        // its existence is checked as well.
        QCOMPARE(QFileInfo::exists(home->IniPath()), !file.isEmpty());
    }

    // Every font and colour tried in the font dialog shows at once; the choice
    // stays, leaving the font dialog without one brings the earlier ones back.
    void fontDialog_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("chosen") << true;
        QTest::newRow("font dialog cancelled") << false;
    }
    void fontDialog() {
        QFETCH(bool, confirm);
        const QFont big = ArialBold(40);
        const QFont small = ArialBold(10);
        // These are the tries made while the font dialog is open. An answer is queued only for the
        // confirmed row; with none, the scripted dialog counts as cancelled.
        dialogs->FontPreviews = {{big, 0xFF0000}, {small, 0x0000FF}};
        if (confirm) dialogs->FontAnswers.push_back(Dialogs::FontChoice{small, 0x0000FF});
        SharedState s = StartState();
        s.TextFont = ArialBold(18);
        s.TextColor = 0x008000;
        TextDialog d(nullptr, s);
        d.SetTextAndFont("Live", s.TextFont);
        std::vector<QSize> sizes;
        std::vector<QImage> pictures;
        // Connected only after SetTextAndFont, so that change is not recorded and entry 0 belongs
        // to the first font tried. Size and picture are taken at each signal, before the next try
        // replaces them.
        connect(&d, &TextDialog::PreviewChanged, &d, [&] {
            sizes.push_back(d.PreviewLabel()->size());
            pictures.push_back(d.Picture());
        });
        d.FontButton()->click();
        // One entry means the font dialog was opened once, starting with the Arial font. The
        // colour checked next is the one it started from, not one of the tried ones.
        QCOMPARE(dialogs->Texts("font"), QStringList{"Arial"});
        QCOMPARE(dialogs->LastFontColor, QRgb(0x008000));

        const QSize bigSize = SizePreview(TextExtent("Live", big), 1);
        const QSize smallSize = SizePreview(TextExtent("Live", small), 1);
        const QSize startSize = SizePreview(TextExtent("Live", s.TextFont), 1);
        // If two of the three sizes were equal, the size checks below could not tell which font is
        // shown.
        QVERIFY(bigSize != smallSize && bigSize != startSize && smallSize != startSize);
        // More than two changes are allowed, since ending the font dialog may report another one.
        // With fewer, the test stops here, before entries 0 and 1 are read.
        QVERIFY(sizes.size() >= 2);
        QCOMPARE(sizes[0], bigSize);
        QCOMPARE(pictures[0], Expected("Live", big, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, 0xFF0000));
        QCOMPARE(sizes[1], smallSize);
        QCOMPARE(pictures[1], Expected("Live", small, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, 0x0000FF));
        // The last try is the small font in both rows, so the cancelled row passes only if the
        // earlier font and colour are really put back.
        const QFont after = confirm ? small : s.TextFont;
        const QRgb afterColor = confirm ? 0x0000FF : 0x008000;
        QCOMPARE(d.PreviewLabel()->TextFont(), after);
        QCOMPARE(d.MeasuringLabel()->font(), after);
        QCOMPARE(d.SelectedFont(), after);
        QCOMPARE(d.SelectedFont(), after);
        QCOMPARE(d.SelectedColor(), afterColor);
        QCOMPARE(d.PreviewLabel()->TextColor(), afterColor);
        QCOMPARE(d.PreviewLabel()->size(), SizePreview(TextExtent("Live", after), 1));
        QCOMPARE(d.Picture(), Expected("Live", after, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, afterColor));
    }

    // The font dialog starts from the font the dialog was opened with.
    void fontDialogStartsWithTextFont() {
        // A family other than the Arial of StartState and of the dialog itself, so a font dialog
        // that started from either of those would be noticed.
        QFont courier(QStringLiteral("Courier New"));
        courier.setPixelSize(14);
        SharedState s = StartState();
        s.TextFont = courier;
        RunTextDialog(nullptr, s, nullptr, [](TextDialog& d) {
            d.FontButton()->click();
            return TextDialog::CancelResult;
        });
        QCOMPARE(dialogs->Texts("font"), QStringList{"Courier New"});
    }

    // The dialog is freed when the command ends, also when showing it throws.
    void freedOnError() {
        SharedState s = StartState();
        const SharedState before = s;
        QPointer<TextDialog> seen;
        bool thrown = false;
        try {
            // The return type is written out because the body only throws; it would otherwise be
            // deduced as void and not fit a callback that returns an int.
            RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) -> int {
                // A QPointer becomes null when its object is destroyed. As the exception is thrown
                // right after this line, a null pointer later means the dialog was deleted, not
                // that it was never seen.
                seen = &d;
                throw std::runtime_error("fails");
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(!seen);
        QVERIFY(SameTextState(s, before));
        QVERIFY(!QFileInfo::exists(home->IniPath()));
    }

    // A history that cannot be written is reported; the paste goes on.
    void historyWriteFails() {
        // An ordinary file takes the name of the settings folder, so the folder cannot be created
        // and writing the history fails.
        WriteBytes(home->ConfigHome() + "/RadUzuzi", "not a directory");
        SharedState s = StartState();
        QImage game;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [](TextDialog& d) {
            d.TextField()->setEditText("Kept");
            // No button is clicked; the code returned by the callback alone makes this a paste.
            return TextDialog::PasteIntoImageResult;
        });
        QCOMPARE(r, TextDialogResult::PasteIntoImage);
        QCOMPARE(s.TextString, QString("Kept"));
        QVERIFY(!game.isNull());
        // One failed write gives one message, not one for each history entry.
        QCOMPARE(dialogs->Texts("error").size(), 1);
        // Only the start of the message is fixed here, as the config home is a different folder in
        // each run.
        QVERIFY(dialogs->Texts("error").first().startsWith("Unable to write to "));
    }

    // The group box captions are drawn with a shadow below and right of them.
    void groupCaptionShadow() {
        ShadowGroupBox box(QStringLiteral("Font :"));
        box.setFont(ArialBold(12));
        box.resize(120, 60);
        // grab() renders the box without its ever being shown, so no window has to become active
        // here.
        const QImage shot = box.grab().toImage();
        const QRect caption = box.CaptionRect();
        // Counts pure black for the caption and 0x808080 for its shadow. The exact numbers depend
        // on the font in use, so the checks only ask for more than 10 of each.
        int dark = 0, gray = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x) {
                const QRgb c = shot.pixel(x, y) & 0xFFFFFFu;
                if (c == 0x000000) ++dark;
                if (c == 0x808080) ++gray;
            }
        QVERIFY(dark > 10);
        QVERIFY(gray > 10);
    }
};

// The tests create widgets, which need the QApplication that this macro sets up; the macro for
// tests without a GUI would not do.
QTEST_MAIN(TestTextDialog)
#include "test_text_dialog.moc"
