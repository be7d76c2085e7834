/*
 * Drives the text dialog with real key presses, clicks and focus changes, and compares what it
 * shows, hands back and writes with separately computed values. Some tests build a TextDialog
 * directly; the others go through RunTextDialog, whose last argument is a function that works the
 * dialog and returns its closing code. StartState supplies the settings that go in, and Expected
 * supplies the picture that must come out. Before a test or data row runs, init sets up a fresh
 * configuration folder and scripted answers for the font and error dialogs, so history files and
 * answers do not carry over.
 */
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

// The size is in pixels, not points, so text extents do not change with the screen's resolution.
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

// Covers the text settings and the current tool. A new text setting must be added here too, or the
// tests for cancelling and for errors will not notice it changing.
bool SameTextState(const SharedState& a, const SharedState& b) {
    return a.TextString == b.TextString && a.TextFont == b.TextFont && a.TextStyleCode == b.TextStyleCode &&
           a.TextLightColor == b.TextLightColor && a.TextShadowColor == b.TextShadowColor &&
           a.TextAsImage == b.TextAsImage && a.CurrentTool == b.CurrentTool && a.TextColor == b.TextColor;
}

// The picture the dialog must show for these settings.
QImage Expected(const QString& text, const QFont& font, TextStyle style, QRgb light, QRgb shadow, int width,
                QRgb textColor = 0x000000) {
    // The reference comes from RenderTextPicture, so a match proves that the dialog uses the right
    // text, font, colours and width, not that the drawing itself is right.
    TextPictureStyle look;
    look.style = style;
    look.textColor = textColor;
    look.lightColor = light;
    look.shadowColor = shadow;
    look.shadowWidth = width;
    return RenderTextPicture(text, font, look);
}

// Focus changes and typed keys need an active window. A failed check here returns from this helper
// alone; the calling script carries on, and the test is still marked as failed.
void ShowAndActivate(QWidget& w) {
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

// Lets the enum be a column type in paste_data and be fetched in paste.
Q_DECLARE_METATYPE(TextDialogResult)

class TestTextDialog : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // Points to what Install returned for the current test; it is set again in init and not
    // deleted here.
    ScriptedDialogs* dialogs = nullptr;

private slots:
    // Qt Test calls this before each test function and again before each data row, so one row's
    // history file is gone when the next one starts.
    void init() {
        home.emplace();
        QVERIFY(home->isValid());
        dialogs = &ScriptedDialogs::Install();
    }
    void cleanup() { home.reset(); }

    void dialogLooks() {
        QWidget owner;
        TextDialog d(&owner, StartState());
        QCOMPARE(d.windowTitle(), QString("RadUzuzi - Edit Text"));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(d.minimumSize(), QSize(456, 305));
        QCOMPARE(d.maximumSize(), QSize(456, 305));
        QCOMPARE(d.parentWidget(), &owner);
        QVERIFY(d.isModal());
        QCOMPARE(d.font().family(), QString("Arial"));
        QCOMPARE(d.font().pixelSize(), 12);
        QVERIFY(d.font().bold());

        QCOMPARE(d.SpinEdit1()->minimum(), 1);
        QCOMPARE(d.SpinEdit1()->maximum(), 20);
        QCOMPARE(d.SpinEdit1()->value(), 1);
        QCOMPARE(d.SpinEdit1()->toolTip(), QString("Change the Shadowwidth of the Font"));
        QCOMPARE(d.CstButton3()->toolTip(), QString("Select a new Font"));
        QCOMPARE(d.ColorGrid1()->toolTip(),
                 QString("border/highlight = foreground colour  shadow = background colour"));
        QCOMPARE(d.Label2()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(d.Edit1()->isEditable());
        QCOMPARE(d.Edit1()->currentText(), QString("Sample"));
        // The text stands in the edit field without being a list entry; with no history file the
        // list is empty.
        QCOMPARE(d.Edit1()->count(), 0);
        QVERIFY(d.BitBtn1()->isDefault());
        QVERIFY(!d.BitBtn2()->isDefault());
        QVERIFY(!d.BitBtn3()->isDefault());
        QVERIFY(d.CstRadioButtons()[0]->isChecked());
        QCOMPARE(d.SelectedStyleCode(), 1);
        QCOMPARE(d.Label3()->font().pixelSize(), 16);
        QCOMPARE(d.CstStatic1()->TextFont().pixelSize(), 16);
        QCOMPARE(d.SelectedFont().pixelSize(), 16);
        QCOMPARE(d.CstStatic2()->frameShape(), QFrame::Panel);
        QCOMPARE(d.CstStatic2()->frameShadow(), QFrame::Raised);
        QCOMPARE(d.CstStatic2()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        // The preview lies over the measuring label, at the frame's corner.
        QCOMPARE(d.CstStatic1()->parentWidget(), d.CstStatic2());
        QCOMPARE(d.Label3()->parentWidget(), d.CstStatic2());
        QCOMPARE(d.CstStatic1()->pos(), QPoint(0, 0));
        QCOMPARE(d.Label3()->pos(), QPoint(0, 0));
    }

    // Every control: its name, parent, caption and place.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        // The control's object name serves both as the row's tag and as the name to look up.
        auto row = [](const char* name, const char* parent, const char* caption, QRect place) {
            QTest::newRow(name) << QString(name) << QString(parent) << QString(caption) << place;
        };
        row("CstGroupBox3", "TextDialog", "Font :", QRect(8, 9, 243, 127));
        row("Label2", "CstGroupBox3", "Shadow :", QRect(13, 65, 52, 15));
        row("SpinEdit1", "CstGroupBox3", "", QRect(71, 61, 50, 24));
        row("CstButton3", "CstGroupBox3", "Select", QRect(9, 22, 111, 25));
        row("ColorGrid1", "CstGroupBox3", "", QRect(130, 19, 100, 96));
        row("CstGroupBox1", "TextDialog", "Style :", QRect(259, 9, 188, 127));
        row("CstGroupBox2", "TextDialog", "Preview :", QRect(8, 141, 439, 121));
        row("Label1", "CstGroupBox2", "Enter Text :", QRect(28, 23, 64, 15));
        row("Edit1", "CstGroupBox2", "", QRect(96, 17, 267, 23));
        row("CstStatic2", "CstGroupBox2", "", QRect(15, 48, 415, 60));
        row("BitBtn1", "TextDialog", "&Paste Into Image", QRect(10, 270, 145, 29));
        row("BitBtn2", "TextDialog", "Paste As &New Image", QRect(156, 270, 145, 29));
        row("BitBtn3", "TextDialog", "Cancel", QRect(302, 270, 145, 29));
        const char* styles[] = {"&Flat", "&Lowered", "Raised", "Border", "BorderShadow", "Shadow"};
        // The radio buttons are numbered from 1, so i = 4 gives CstRadioButton5 with the caption
        // BorderShadow. Their empty rectangle means that no exact place is demanded.
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "CstRadioButton" + QByteArray::number(i + 1);
            QTest::newRow(name.constData())
                << QString(name) << QString("CstGroupBox1") << QString(styles[i]) << QRect();
        }
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        TextDialog d(nullptr, StartState());
        // The lookup goes by object name, so renaming a control in the dialog breaks its row here.
        auto* w = d.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // A default QRect is not valid, which skips this comparison for the radio buttons. They
        // must still lie inside their parent, as checked below.
        if (place.isValid()) QCOMPARE(w->geometry(), place);
        // Group boxes, labels and buttons keep their caption in different properties, and a widget
        // is at most one of the three. For others, such as the spin field, the text stays empty,
        // as their rows expect.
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
        // This size divides evenly into four columns of 25 and four rows of 24 pixels. Index 6 is
        // column 2, row 1, so its cell starts at (50, 24).
        grid.resize(100, 96);
        const QRgb expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        const QImage shot = grid.grab().toImage();
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(ColorGridColors[size_t(i)], expected[i]);
            // The lookup must ignore the alpha byte: 0xFF800000 is still found at index 1.
            QCOMPARE(ColorGridIndexOf(expected[i] | 0xFF000000u), i);
            const QRect cell = grid.CellRect(i);
            QCOMPARE(cell.left(), (i % 4) * 25);
            QCOMPARE(cell.top(), (i / 4) * 24);
            QCOMPARE(grid.IndexAt(cell.center()), i);
            // The cell shows its colour (away from the marks and edges).
            QCOMPARE(shot.pixel(cell.left() + 3, cell.top() + 3) & 0xFFFFFFu, expected[i]);
        }
        // A colour must match exactly to have an index. The grid is 100 pixels wide, so x = 99 is
        // its last column and x = 100 already lies outside.
        QCOMPARE(ColorGridIndexOf(0x123456), -1);
        QCOMPARE(grid.IndexAt(QPoint(100, 10)), -1);
    }

    // Left button chooses the light colour, right button the shadow colour.
    void colorGridClicks() {
        TextDialog d(nullptr, StartState());
        // White is index 15 and 0x808080 is index 8, the two colours from StartState.
        QCOMPARE(d.ColorGrid1()->ForegroundIndex(), 15);
        QCOMPARE(d.ColorGrid1()->BackgroundIndex(), 8);
        QTest::mouseClick(d.ColorGrid1(), Qt::LeftButton, {}, d.ColorGrid1()->CellRect(9).center());
        QCOMPARE(d.ColorGrid1()->ForegroundIndex(), 9);
        QCOMPARE(d.CstStatic1()->LightColor(), QRgb(0xFF0000));
        QCOMPARE(d.CstStatic1()->ShadowColor(), QRgb(0x808080));
        QTest::mouseClick(d.ColorGrid1(), Qt::RightButton, {}, d.ColorGrid1()->CellRect(12).center());
        QCOMPARE(d.ColorGrid1()->BackgroundIndex(), 12);
        QCOMPARE(d.CstStatic1()->ShadowColor(), QRgb(0x0000FF));
        QCOMPARE(d.CstStatic1()->LightColor(), QRgb(0xFF0000));
        // One cell may hold both marks: choosing red as the shadow colour leaves the light colour
        // on it as well.
        QTest::mouseClick(d.ColorGrid1(), Qt::RightButton, {}, d.ColorGrid1()->CellRect(9).center());
        QCOMPARE(d.ColorGrid1()->BackgroundIndex(), 9);
        QCOMPARE(d.ColorGrid1()->ForegroundIndex(), 9);
    }

    // FormCreate takes the style and colours from the main window.
    void initialValues_data() {
        QTest::addColumn<int>("styleCode");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("shadow");
        QTest::addColumn<int>("checked");    // radio button 1..6
        QTest::addColumn<int>("foreground"); // grid index
        QTest::addColumn<int>("background");
        // A row's indices follow from its colours: in the second row 0xFFFF00 is index 11 and
        // 0x000080 is index 4.
        QTest::newRow("start values") << 1 << 0xFFFFFFu << 0x808080u << 1 << 15 << 8;
        QTest::newRow("Lowered, yellow, navy") << 2 << 0xFFFF00u << 0x000080u << 2 << 11 << 4;
        QTest::newRow("Raised") << 3 << 0x00FF00u << 0x000000u << 3 << 10 << 0;
        QTest::newRow("Border") << 4 << 0xFFFFFFu << 0x808080u << 4 << 15 << 8;
        QTest::newRow("BorderShadow") << 5 << 0xC0C0C0u << 0xFF00FFu << 5 << 7 << 13;
        QTest::newRow("Shadow") << 6 << 0x800000u << 0x008080u << 6 << 1 << 6;
        // Other codes leave the form's Flat; colours outside the grid keep the
        // indices of the form (15 and 0) but the colours themselves.
        QTest::newRow("code 0") << 0 << 0x123456u << 0x654321u << 1 << 15 << 0;
        // The light and shadow colours are looked up separately: white is found at 15, while the
        // unknown shadow colour leaves index 0.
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
        s.TextStyleCode = int16_t(styleCode);
        s.TextLightColor = light;
        s.TextShadowColor = shadow;
        TextDialog d(nullptr, s);
        // The number of the checked radio button is also the numeric value of the TextStyle, so
        // one column serves both checks and the expected picture.
        QCOMPARE(d.SelectedStyleCode(), checked);
        QCOMPARE(int(d.CstStatic1()->Style()), checked);
        // The preview must keep the exact colour passed in, even where the grid has no cell for
        // it. Reading the colour back from the grid index would turn 0x123456 into white.
        QCOMPARE(d.CstStatic1()->LightColor(), QRgb(light));
        QCOMPARE(d.CstStatic1()->ShadowColor(), QRgb(shadow));
        QCOMPARE(d.ColorGrid1()->ForegroundIndex(), foreground);
        QCOMPARE(d.ColorGrid1()->BackgroundIndex(), background);
        // The shadow width is not among the settings passed in; a new dialog starts with 1.
        QCOMPARE(d.Picture(), Expected("Sample", ArialBold(16), TextStyle(checked), light, shadow, 1));
    }

    // The dialog opens with the main window's text and font.
    void opensWithTextAndFont() {
        SharedState s = StartState();
        // The ampersand must come through unchanged in the edit field, the measuring label and the
        // preview's caption.
        s.TextString = QStringLiteral("Team &Red");
        s.TextFont = ArialBold(22);
        s.TextStyleCode = 6;
        s.TextColor = 0x008080;
        QString text;
        QFont font;
        QImage picture;
        QSize previewSize;
        QString label3, caption;
        QFont label3Font, dialogFont;
        QRgb dialogColor = 0;
        // The values are copied out because the dialog is gone once the call returns. The checks
        // also have to wait until then: QCOMPARE leaves with a plain return, which does not
        // compile in a function that returns an int.
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            text = d.Edit1()->currentText();
            font = d.CstStatic1()->TextFont();
            picture = d.Picture();
            previewSize = d.CstStatic1()->size();
            label3 = d.Label3()->text();
            caption = d.CstStatic1()->Caption();
            label3Font = d.Label3()->font();
            dialogFont = d.SelectedFont();
            dialogColor = d.SelectedColor();
            return TextDialog::mrCancel;
        });
        QCOMPARE(text, s.TextString);
        QCOMPARE(label3, s.TextString);
        QCOMPARE(caption, s.TextString);
        QCOMPARE(font, s.TextFont);
        QCOMPARE(label3Font, s.TextFont);
        QCOMPARE(dialogFont, s.TextFont);
        QCOMPARE(dialogColor, s.TextColor);
        QCOMPARE(picture,
                 Expected(s.TextString, s.TextFont, TextStyle::Shadow, 0xFFFFFF, 0x808080, 1, 0x008080));
        // The preview's size depends on the text's extent and the shadow width, here 1, and must
        // not stay at the size it had before the text was set.
        QCOMPARE(previewSize, SizePreview(TextExtent(s.TextString, s.TextFont), 1));
    }

    // Each change of the controls shows at once in the preview, which is
    // always as large as its picture.
    void previewFollows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style"); // radio button to click, 0: none
        // Style 0 and grid index -1 mean that the control is not touched, so the value from
        // StartState must remain.
        QTest::addColumn<int>("width"); // value typed into the spin field
        QTest::addColumn<int>("light"); // grid index for the left button, -1: none
        QTest::addColumn<int>("shadow");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("text only") << "Hi there" << 0 << 1 << -1 << -1 << 1;
        QTest::newRow("Lowered") << "Sample" << 2 << 1 << -1 << -1 << 1;
        QTest::newRow("Raised, red on blue") << "Sample" << 3 << 1 << 9 << 12 << 1;
        QTest::newRow("Border, yellow") << "Go" << 4 << 1 << 11 << -1 << 1;
        QTest::newRow("BorderShadow, width 5") << "Go" << 5 << 5 << -1 << 0 << 5;
        QTest::newRow("Shadow, width 20") << "Sample" << 6 << 20 << -1 << 2 << 20;
        QTest::newRow("Shadow, width 8 cuts off") << "Sample" << 6 << 8 << -1 << -1 << 8;
        QTest::newRow("prefix characters") << "&Go && stop" << 1 << 3 << -1 << -1 << 3;
        // With no text there must still be a picture of a defined size, computed from the empty
        // text's extent and width 4.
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
        // Selecting first makes the typing replace "Sample". Typing nothing would leave the
        // selection in place, so the empty row needs the Delete key.
        d.Edit1()->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(d.Edit1()->lineEdit(), Qt::Key_Delete);
        else
            QTest::keyClicks(d.Edit1()->lineEdit(), text);
        if (style > 0) d.CstRadioButtons()[size_t(style - 1)]->click();
        // Without the selection the digits would be added to the 1 already in the field instead of
        // replacing it.
        d.SpinEdit1()->selectAll();
        QTest::keyClicks(d.SpinEdit1(), QString::number(width));
        if (light >= 0)
            QTest::mouseClick(d.ColorGrid1(), Qt::LeftButton, {}, d.ColorGrid1()->CellRect(light).center());
        if (shadow >= 0)
            QTest::mouseClick(d.ColorGrid1(), Qt::RightButton, {}, d.ColorGrid1()->CellRect(shadow).center());

        const TextStyle expectedStyle = style > 0 ? TextStyle(style) : TextStyle::Flat;
        // Works out what the clicks should have set: in the row "Raised, red on blue", indices 9
        // and 12 give 0xFF0000 and 0x0000FF, while -1 keeps white or gray.
        const QRgb l = light >= 0 ? ColorGridColors[size_t(light)] : 0xFFFFFF;
        const QRgb s = shadow >= 0 ? ColorGridColors[size_t(shadow)] : 0x808080;
        QCOMPARE(d.Label3()->text(), text);
        QCOMPARE(d.CstStatic1()->Caption(), text);
        QCOMPARE(d.SpinEdit1()->value(), expectedWidth);
        QCOMPARE(d.CstStatic1()->ShadowWidth(), expectedWidth);
        const QImage expected = Expected(text, ArialBold(16), expectedStyle, l, s, expectedWidth);
        QCOMPARE(d.Picture(), expected);
        QCOMPARE(d.CstStatic1()->size(), expected.size());
        // The size is checked in two ways, against the rendered picture and against SizePreview,
        // so the two calculations cannot drift apart unnoticed.
        QCOMPARE(d.CstStatic1()->size(), SizePreview(TextExtent(text, ArialBold(16)), expectedWidth));
        // What the control shows is the picture itself (cut to the frame).
        const QImage shown = d.CstStatic1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, expected);
    }

    // The spin field keeps 1..20; the control ignores widths below 1.
    void shadowWidthLimits() {
        TextDialog d(nullptr, StartState());
        // The spin field moves values to the nearest limit, 0 to 1 and 25 to 20. SetShadowWidth,
        // called directly below, instead keeps the old width when given 0 or -3.
        d.SpinEdit1()->setValue(0);
        QCOMPARE(d.SpinEdit1()->value(), 1);
        d.SpinEdit1()->setValue(25);
        QCOMPARE(d.SpinEdit1()->value(), 20);
        QCOMPARE(d.CstStatic1()->ShadowWidth(), 20);
        d.CstStatic1()->SetShadowWidth(0);
        QCOMPARE(d.CstStatic1()->ShadowWidth(), 20);
        d.CstStatic1()->SetShadowWidth(-3);
        QCOMPARE(d.CstStatic1()->ShadowWidth(), 20);
    }

    // Choosing an earlier text from the list makes it the text.
    void chooseFromList() {
        WriteBytes(home->IniPath(), "[History]\nHistory_0=One\nHistory_1=Two words\n");
        QImage picture;
        QString caption;
        // Dereferencing the pointer gives an object that can be changed, which a plain call to
        // StartState would not. It lives until the end of this statement, so for the whole run of
        // the dialog.
        RunTextDialog(nullptr, *std::make_unique<SharedState>(StartState()), nullptr, [&](TextDialog& d) {
            // List indices count from 0 like the keys, so 1 picks History_1, "Two words".
            d.Edit1()->setCurrentIndex(1);
            caption = d.CstStatic1()->Caption();
            picture = d.Picture();
            return TextDialog::mrCancel;
        });
        QCOMPARE(caption, QString("Two words"));
        QCOMPARE(picture, Expected("Two words", ArialBold(16), TextStyle::Flat, 0xFFFFFF, 0x808080, 1));
    }

    // The list on opening: the keys from History_0 up to the first gap.
    void historyOnOpen_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("no file") << QByteArray() << QStringList{};
        // Reading stops at the missing History_2, so "four" does not appear although its key
        // exists.
        QTest::newRow("gap after History_1")
            << QByteArray("[History]\nHistory_0=one\nHistory_1=two\nHistory_3=four\n")
            << QStringList{"one", "two"};
        QTest::newRow("first key missing") << QByteArray("[History]\nHistory_1=two\n") << QStringList{};
        // Texts that differ in case are separate entries; both stay in the list.
        QTest::newRow("same text in other case")
            << QByteArray("[History]\nHistory_0=Red\nHistory_1=RED\n") << QStringList{"Red", "RED"};
    }
    void historyOnOpen() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, list);
        // An empty column stands for no file, so none is created.
        if (!file.isEmpty()) WriteBytes(home->IniPath(), file);
        SharedState s = StartState();
        QStringList seen;
        QString text;
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            seen = d.History();
            text = d.Edit1()->currentText();
            return TextDialog::mrCancel;
        });
        QCOMPARE(seen, list);
        QCOMPARE(text, QString("Sample")); // the list does not change the text
        // Opening and cancelling must leave the file byte for byte as it was, including the gap in
        // its numbering. For a missing file ReadBytes has to give an empty array, as the first row
        // expects.
        QCOMPARE(ReadBytes(home->IniPath()), file);
    }

    // Leaving the text field adds its text unless the list holds it already
    // in the same case; a paste rewrites the section from 0, gap and all.
    void historyRewrite() {
        // The history section lies between two others and has a gap, so the test shows both what
        // happens to its neighbours and that "four" is dropped.
        WriteBytes(home->IniPath(), "[Options]\nShowGrid=1\n[History]\nHistory_0=one\nHistory_1=Two\n"
                                    "History_3=four\n[Paths]\nWorkDir=/tmp/\n");
        SharedState s = StartState();
        const TextDialogResult r = RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            // The text is added when the field loses focus, which needs a window that is shown and
            // active.
            ShowAndActivate(d);
            d.Edit1()->setFocus();
            // Replaces the text and moves the focus to the spin field, which makes the dialog
            // consider the text for its list. The focus then returns so that the next call can
            // type again.
            auto typeAndLeave = [&](const QString& t) {
                d.Edit1()->lineEdit()->selectAll();
                QTest::keyClicks(d.Edit1()->lineEdit(), t);
                d.SpinEdit1()->setFocus(Qt::TabFocusReason);
                QVERIFY(d.SpinEdit1()->hasFocus());
                d.Edit1()->setFocus(Qt::TabFocusReason);
            };
            typeAndLeave("Two");   // already there
            typeAndLeave("two");   // other case
            typeAndLeave("one");   // already there
            typeAndLeave("Fifth"); // new
            // The inner function returns nothing, so QCOMPARE can be used inside a script that
            // must return an int. A failure is recorded and the script runs on.
            [&] { QCOMPARE(d.History(), (QStringList{"one", "Two", "two", "Fifth"})); }();
            d.Edit1()->lineEdit()->selectAll();
            QTest::keyClicks(d.Edit1()->lineEdit(), "Last");
            // Enter closes with the default button while the field has the focus.
            QTest::keyClick(d.Edit1()->lineEdit(), Qt::Key_Return);
            // If Enter did not close the dialog, -1 is returned instead of the dialog's result, so
            // an open dialog is not mistaken for one that closed.
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(r, TextDialogResult::PasteIntoImage);
        QCOMPARE(s.TextString, QString("Last"));
        // The list was one, Two, two, Fifth, and the paste adds Last, giving keys 0 to 4 without a
        // gap. The section moves to the end of the file behind a blank line, while the other
        // sections keep their content and order.
        QCOMPARE(ReadBytes(home->IniPath()),
                 QByteArray("[Options]\nShowGrid=1\n[Paths]\nWorkDir=/tmp/\n\n[History]\nHistory_0=one\n"
                            "History_1=Two\nHistory_2=two\nHistory_3=Fifth\nHistory_4=Last\n"));
    }

    // An empty text is not added; a new one joins the end of the list and
    // the oldest go, so the list keeps the newest MaxTextHistory texts.
    void historyGrows() {
        QByteArray file = "[History]\n";
        // The file holds t0 to t299, three times what the list may keep.
        for (int i = 0; i < 300; ++i)
            file += "History_" + QByteArray::number(i) + "=t" + QByteArray::number(i) + "\n";
        WriteBytes(home->IniPath(), file);
        SharedState s = StartState();
        RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) {
            d.Edit1()->setEditText(QString());
            // Called directly because the dialog is not shown here and no focus change would
            // trigger it. The empty text must not take a place in the list.
            d.Edit1Exit();
            d.Edit1()->setEditText("new");
            // The field is not left after "new" was set, so closing with a paste has to add it.
            // mrRetry is such a paste, as the rewritten section shows.
            return TextDialog::mrRetry;
        });
        const SettingsFile ini;
        QCOMPARE(MaxTextHistory, 100);
        // 300 old texts and one new make 301; keeping 100 drops the first 201, t0 to t200. So t201
        // comes first, t299 is at 98 and "new" at 99. Had the empty text been added, t202 would be
        // first.
        QCOMPARE(ini.ReadString("History", "History_0", "-"), QString("t201"));
        QCOMPARE(ini.ReadString("History", "History_98", "-"), QString("t299"));
        QCOMPARE(ini.ReadString("History", "History_99", "-"), QString("new"));
        // The default "-" shows that the key is missing, not just empty.
        QCOMPARE(ini.ReadString("History", "History_100", "-"), QString("-"));
        QCOMPARE(ini.ReadSectionKeys("History").size(), 100);
    }

    // The two paste buttons and Enter hand back the settings and the picture.
    void paste_data() {
        // This column names the way of closing the dialog. Enter must act like the first paste
        // button, which is the default one.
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
        // Queued before the dialog runs, because the click on the font button takes its answer
        // from here.
        dialogs->FontAnswers.push_back(Dialogs::FontChoice{chosen, 0x800000});
        QImage game;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [&](TextDialog& d) {
            ShowAndActivate(d);
            d.Edit1()->lineEdit()->selectAll();
            QTest::keyClicks(d.Edit1()->lineEdit(), "No 7");
            // Index 4 is the fifth radio button, BorderShadow, so style code 5 is expected
            // afterwards.
            d.CstRadioButtons()[4]->click();
            d.SpinEdit1()->selectAll();
            QTest::keyClicks(d.SpinEdit1(), "3");
            // Cells 11 and 4 hold 0xFFFF00 and 0x000080, the light and shadow colours checked
            // below.
            QTest::mouseClick(d.ColorGrid1(), Qt::LeftButton, {}, d.ColorGrid1()->CellRect(11).center());
            QTest::mouseClick(d.ColorGrid1(), Qt::RightButton, {}, d.ColorGrid1()->CellRect(4).center());
            d.CstButton3()->click();
            if (close == "into")
                QTest::mouseClick(d.BitBtn1(), Qt::LeftButton);
            else if (close == "new")
                QTest::mouseClick(d.BitBtn2(), Qt::LeftButton);
            else if (close == "enter")
                QTest::keyClick(d.Edit1()->lineEdit(), Qt::Key_Return);
            else {
                // A mnemonic clicks its button with a short animation.
                QTest::keyClick(d.windowHandle(), Qt::Key_N, Qt::AltModifier);
                (void)QTest::qWaitFor([&] { return !d.isVisible(); });
            }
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

        // Built from the values entered in the script, not from the returned state, which has no
        // shadow width among the fields used here.
        const QImage picture =
            Expected("No 7", chosen, TextStyle::BorderShadow, 0xFFFF00, 0x000080, 3, 0x800000);
        // The caller gets the picture already converted to palette indices. It must equal the
        // conversion of the full-colour picture and keep its size.
        QCOMPARE(game.format(), QImage::Format_Indexed8);
        QCOMPARE(game, TextPictureToGame(picture));
        QCOMPARE(game.size(), SizePreview(TextExtent("No 7", chosen), 3));
        QCOMPARE(SettingsFile().ReadString("History", "History_0", "-"), QString("No 7"));
        QVERIFY(dialogs->Texts("error").isEmpty());
    }

    // Cancel, Escape and the close box: nothing written, nothing changed.
    void cancel_data() {
        // The files differ on purpose: the gap would be lost if the section were rewritten, and
        // the CRLF line ends would be lost if the file were saved again with plain ones.
        QTest::addColumn<QString>("close");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("Cancel, no file") << "cancel" << QByteArray();
        QTest::newRow("Cancel") << "cancel" << QByteArray("[History]\nHistory_0=a\nHistory_2=c\n");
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
        dialogs->FontAnswers.push_back(Dialogs::FontChoice{ArialBold(30), 0xFF0000});
        // Filled with a value beforehand, so that an image cleared or replaced on cancelling would
        // be noticed.
        QImage game(3, 3, QImage::Format_Indexed8);
        game.fill(7);
        const QImage gameBefore = game;
        int seenResult = 0;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [&](TextDialog& d) {
            ShowAndActivate(d);
            d.Edit1()->lineEdit()->selectAll();
            QTest::keyClicks(d.Edit1()->lineEdit(), "Typed");
            d.SpinEdit1()->setFocus(Qt::TabFocusReason); // adds "Typed" to the list
            // From here on the style, light colour and font are changed as well, so cancelling has
            // real changes to discard.
            d.CstRadioButtons()[5]->click();
            QTest::mouseClick(d.ColorGrid1(), Qt::LeftButton, {}, d.ColorGrid1()->CellRect(2).center());
            d.CstButton3()->click();
            if (close == "cancel")
                QTest::mouseClick(d.BitBtn3(), Qt::LeftButton);
            else if (close == "escape")
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            // Noted separately to check the dialog's own code: all three ways of closing must give
            // mrCancel, whatever RunTextDialog makes of it.
            seenResult = d.result();
            return d.isVisible() ? -1 : d.result();
        });
        QCOMPARE(seenResult, TextDialog::mrCancel);
        QCOMPARE(r, TextDialogResult::Cancel);
        QVERIFY(SameTextState(s, before));
        QCOMPARE(game, gameBefore);
        QCOMPARE(ReadBytes(home->IniPath()), file);
        // Comparing the bytes cannot tell a missing file from an empty one, so this makes sure
        // that cancelling did not create one.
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
        // The scripted font dialog first tries these two choices in order. With no answer queued
        // it then counts as cancelled, which is the second row.
        dialogs->FontPreviews = {{big, 0xFF0000}, {small, 0x0000FF}};
        if (confirm) dialogs->FontAnswers.push_back(Dialogs::FontChoice{small, 0x0000FF});
        SharedState s = StartState();
        s.TextFont = ArialBold(18);
        s.TextColor = 0x008000;
        TextDialog d(nullptr, s);
        d.SetTextAndFont("Live", s.TextFont);
        std::vector<QSize> sizes;
        std::vector<QImage> pictures;
        // Records size and picture at the moment of each signal. Looking after the click would
        // show just the last state, not the fonts tried on the way.
        connect(&d, &TextDialog::PreviewChanged, &d, [&] {
            sizes.push_back(d.CstStatic1()->size());
            pictures.push_back(d.Picture());
        });
        d.CstButton3()->click();
        // The font dialog must have been opened once, starting from the current font, and with the
        // current colour, 0x008000.
        QCOMPARE(dialogs->Texts("font"), QStringList{"Arial"});
        QCOMPARE(dialogs->LastFontColor, QRgb(0x008000));

        const QSize bigSize = SizePreview(TextExtent("Live", big), 1);
        const QSize smallSize = SizePreview(TextExtent("Live", small), 1);
        const QSize startSize = SizePreview(TextExtent("Live", s.TextFont), 1);
        // If two of the fonts gave the same size, the size checks below could not tell which one
        // was shown.
        QVERIFY(bigSize != smallSize && bigSize != startSize && smallSize != startSize);
        // At least two signals make the indexing below valid. More are allowed, since confirming
        // or restoring a font may change the preview again.
        QVERIFY(sizes.size() >= 2);
        QCOMPARE(sizes[0], bigSize);
        QCOMPARE(pictures[0], Expected("Live", big, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, 0xFF0000));
        QCOMPARE(sizes[1], smallSize);
        QCOMPARE(pictures[1], Expected("Live", small, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, 0x0000FF));
        // After a cancel, both font and colour must return to the values from before the click,
        // not to the last ones tried.
        const QFont after = confirm ? small : s.TextFont;
        const QRgb afterColor = confirm ? 0x0000FF : 0x008000;
        QCOMPARE(d.CstStatic1()->TextFont(), after);
        QCOMPARE(d.Label3()->font(), after);
        QCOMPARE(d.SelectedFont(), after);
        QCOMPARE(d.SelectedFont(), after);
        QCOMPARE(d.SelectedColor(), afterColor);
        QCOMPARE(d.CstStatic1()->TextColor(), afterColor);
        QCOMPARE(d.CstStatic1()->size(), SizePreview(TextExtent("Live", after), 1));
        QCOMPARE(d.Picture(), Expected("Live", after, TextStyle::Flat, 0xFFFFFF, 0x808080, 1, afterColor));
    }

    // The font dialog starts from the font the dialog was opened with.
    void fontDialogStartsWithTextFont() {
        // Another family than in StartState, so a font dialog that started from a fixed Arial
        // would be noticed.
        QFont courier(QStringLiteral("Courier New"));
        courier.setPixelSize(14);
        SharedState s = StartState();
        s.TextFont = courier;
        RunTextDialog(nullptr, s, nullptr, [](TextDialog& d) {
            d.CstButton3()->click();
            return TextDialog::mrCancel;
        });
        QCOMPARE(dialogs->Texts("font"), QStringList{"Courier New"});
    }

    // The dialog is freed when the command ends, also when showing it throws.
    void freedOnError() {
        SharedState s = StartState();
        const SharedState before = s;
        // A QPointer turns null when its object is destroyed, so it can be tested after the call
        // without touching freed memory.
        QPointer<TextDialog> seen;
        bool thrown = false;
        try {
            // The return type is written out because a body that just throws would otherwise be
            // taken to return nothing.
            RunTextDialog(nullptr, s, nullptr, [&](TextDialog& d) -> int {
                seen = &d;
                throw std::runtime_error("fails");
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(!seen);
        // Besides freeing the dialog, an exception must leave the settings unchanged and write no
        // history.
        QVERIFY(SameTextState(s, before));
        QVERIFY(!QFileInfo::exists(home->IniPath()));
    }

    // A history that cannot be written is reported; the paste goes on.
    void historyWriteFails() {
        // A plain file stands where the settings folder has to be, so the history file cannot be
        // created inside it. Unlike removed write permission, this also works when the tests run
        // as root.
        WriteBytes(home->ConfigHome() + "/RadUzuzi", "not a directory");
        SharedState s = StartState();
        QImage game;
        const TextDialogResult r = RunTextDialog(nullptr, s, &game, [](TextDialog& d) {
            d.Edit1()->setEditText("Kept");
            return TextDialog::mrOk;
        });
        QCOMPARE(r, TextDialogResult::PasteIntoImage);
        QCOMPARE(s.TextString, QString("Kept"));
        QVERIFY(!game.isNull());
        // One failed write must give exactly one message. The text and the picture were checked
        // first because the error must not hold them back.
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error").first().startsWith("Unable to write to "));
    }

    // The group box captions are drawn with a shadow below and right of them.
    void groupCaptionShadow() {
        ShadowGroupBox box(QStringLiteral("Font :"));
        box.setFont(ArialBold(12));
        box.resize(120, 60);
        const QImage shot = box.grab().toImage();
        // Only the caption's rectangle is counted, so the frame elsewhere cannot add to the
        // result. QRect's bottom and right are the last pixels inside it, hence the <= in both
        // loops.
        const QRect caption = box.CaptionRect();
        int dark = 0, gray = 0;
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x) {
                const QRgb c = shot.pixel(x, y) & 0xFFFFFFu;
                // Just the exact text and shadow colours count; blended pixels at the edges of
                // letters are left out. The limits of 10 ask for clearly visible amounts without
                // depending on the exact letter shapes.
                if (c == 0x000000) ++dark;
                if (c == 0x808080) ++gray;
            }
        QVERIFY(dark > 10);
        QVERIFY(gray > 10);
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc file is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestTextDialog)
#include "test_text_dialog.moc"
