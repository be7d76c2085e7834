// SPDX-License-Identifier: GPL-3.0-or-later

// The text button of the main window driven end to end: the dialog (answered
// by a test exec), the placement of the text piece with the mouse and its
// drop into the active document, the paste as a new image, and Cancel.

#include "app/color_grid.h"
#include "app/main_window.h"
#include "app/settings_file.h"
#include "app/speed_button_group.h"
#include "app/text_dialog.h"
#include "app/tool_panel.h"
#include "document/document_window.h"
#include "document/scroll_box.h"
#include "edit/clipboard_image.h"
#include "edit/text_picture.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <optional>

namespace {

using BmpFixture::Picture;

// A free-size picture (no car mask) with a pattern, so that a transparent
// pixel that took the wrong colour shows.
QImage Pattern(int width, int height) {
    QImage p = Picture(width, height, 40);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t((x / 3 + y / 2) % 2 ? 40 : 75);
    return p;
}

void WritePicture(const QString& path, const QImage& picture) {
    const QByteArray bytes = BmpFixture::Build(picture.width(), picture.height(),
                                               [&](int x, int y) { return picture.constScanLine(y)[x]; });
    QVERIFY(BmpFixture::Write(path, bytes));
}

// The text picture in game colours, as the document must receive it.
QImage GameText(const QString& text, const QFont& font, TextStyle style, QRgb light, QRgb shadow,
                int width = 1) {
    TextPictureStyle look;
    look.style = style;
    look.textColor = 0x000000;
    look.lightColor = light;
    look.shadowColor = shadow;
    look.shadowWidth = width;
    return TextPictureToGame(RenderTextPicture(text, font, look));
}

// Indices as the image store keeps them.
QImage Canonical(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_Indexed8);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.scanLine(y)[x] = CanonicalIndex(out.constScanLine(y)[x]);
    return out;
}

// The canonical colours of the pixels of `after` that differ from `before`.
QSet<uint8_t> ChangedColours(const QImage& after, const QImage& before) {
    QSet<uint8_t> colours;
    const QImage shown = Canonical(after), old = Canonical(before);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.constScanLine(y)[x] != old.constScanLine(y)[x])
                colours.insert(shown.constScanLine(y)[x]);
    return colours;
}

QString Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ: %1x%2, %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    QStringList out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int p = CanonicalIndex(uint8_t(a.pixelIndex(x, y)));
            const int q = CanonicalIndex(uint8_t(b.pixelIndex(x, y)));
            if (p != q) {
                out << QStringLiteral("(%1,%2): %3 not %4").arg(x).arg(y).arg(p).arg(q);
                if (out.size() > 8) return out.join(", ") + " ...";
            }
        }
    return out.join(", ");
}

#define COMPARE_PICTURES(actual, expected)                                                                   \
    do {                                                                                                     \
        const QString diff = Differences(actual, expected);                                                  \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                          \
    } while (false)

void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Mouse input at point `p` of widget `w`, sent to its window as the window
// system would: the widget under the pointer takes the press and the moves.
QWindow* Window(QWidget* w) {
    return w->window()->windowHandle();
}
QPoint At(QWidget* w, QPoint p) {
    return Window(w)->mapFromGlobal(w->mapToGlobal(p));
}
void MouseMove(QWidget* w, QPoint p) {
    QTest::mouseMove(Window(w), At(w, p));
}
// A click at `p`: the press only moves the piece there, the release drops it.
void MouseClick(QWidget* w, QPoint p) {
    QTest::mousePress(Window(w), Qt::LeftButton, Qt::NoModifier, At(w, p));
    QTest::mouseRelease(Window(w), Qt::LeftButton, Qt::NoModifier, At(w, p));
}

// What the test's dialog does before it closes with `result`.
struct DialogScript {
    QString text;
    int styleButton = 0; // 0..5, the radio button to click; -1 none
    int lightCell = -1;  // grid cell for the light colour (left click), -1 none
    int shadowCell = -1; // grid cell for the shadow colour (right click)
    int shadowWidth = 1;
    int result = TextDialog::PasteIntoImageResult;
};

} // namespace

class TestTextTool : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
    int dialogRuns = 0;

    QString IniPath() const { return home->IniPath(); }

    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->resize(1000, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qWarning("main window not exposed");
        return *form;
    }

    DocumentWindow* Open(const QImage& picture, const QString& name = QStringLiteral("PIC.BMP")) {
        const QString path = home->Root() + QLatin1Char('/') + name;
        WritePicture(path, picture);
        DocumentWindow* d = form->NewDocumentWindow();
        d->OpenImageFile(path);
        QCoreApplication::processEvents();
        return d;
    }

    // The dialog as the test exec runs it: the controls set as `script`
    // says, then closed with its result.
    void Script(const DialogScript& script) {
        form->SetTextDialogExec([this, script](TextDialog& d) {
            ++dialogRuns;
            if (!script.text.isNull()) d.TextField()->setEditText(script.text);
            if (script.styleButton >= 0) d.StyleButtons()[size_t(script.styleButton)]->click();
            if (script.lightCell >= 0)
                QTest::mouseClick(d.LightShadowGrid(), Qt::LeftButton, {},
                                  d.LightShadowGrid()->CellRect(script.lightCell).center());
            if (script.shadowCell >= 0)
                QTest::mouseClick(d.LightShadowGrid(), Qt::RightButton, {},
                                  d.LightShadowGrid()->CellRect(script.shadowCell).center());
            d.ShadowWidthBox()->setValue(script.shadowWidth);
            return script.result;
        });
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.reset();
        home.emplace();
        QVERIFY(home->isValid());
        dialogRuns = 0;
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        form.reset();
        ProcessDeletes();
        home.reset();
        QVERIFY2(!QApplication::overrideCursor(), "a screen cursor was left set");
    }

    // The text button is a working button of the tool panel.
    void buttonRunsTheDialog() {
        MainWindow& f = MakeForm();
        Open(Pattern(120, 80));
        QVERIFY(f.ToolButton(ToolKind::PlaceText)->isEnabled());
        QCOMPARE(f.ToolButton(ToolKind::PlaceText)->toolTip(), QStringLiteral("Text"));
        Script({QString(), -1, -1, -1, 1, TextDialog::CancelResult});
        QTest::mouseClick(f.ToolButton(ToolKind::PlaceText), Qt::LeftButton);
        QCOMPARE(dialogRuns, 1);
        // The group shows the Arrow pressed again.
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!f.ToolButton(ToolKind::PlaceText)->isChecked());
    }

    // Without a document window the panel is disabled and a click does nothing.
    void noDocument() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.Tools()->isEnabled());
        Script({QStringLiteral("X"), 0, -1, -1, 1, TextDialog::PasteIntoImageResult});
        f.ChooseTextTool();
        QCOMPARE(dialogRuns, 0);
        QCOMPARE(f.DocumentCount(), 0);
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::None));
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!QFileInfo::exists(IniPath()));
    }

    // "&Paste Into Image": the piece follows the mouse and the release drops
    // it there; pixels of the silver background's game colour are
    // transparent, also where a chosen colour became that colour.
    void pasteIntoImage_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("lightCell");
        QTest::addColumn<QPoint>("drop");
        QTest::newRow("Border, yellow light") << 3 << 11 << QPoint(60, 40);
        QTest::newRow("Border, silver light is transparent") << 3 << 7 << QPoint(61, 41);
        QTest::newRow("Raised, at the edge") << 2 << 15 << QPoint(3, 78);
        QTest::newRow("Flat") << 0 << 15 << QPoint(100, 10);
    }
    void pasteIntoImage() {
        QFETCH(int, style);
        QFETCH(int, lightCell);
        QFETCH(QPoint, drop);
        MainWindow& f = MakeForm();
        const QImage original = Pattern(120, 80);
        DocumentWindow* d = Open(original);
        QVERIFY(d && d->Document().HasImage());
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::Pen));

        Script({QStringLiteral("Hi"), style, lightCell, 8, 1, TextDialog::PasteIntoImageResult});
        f.ChooseTextTool();
        QCOMPARE(dialogRuns, 1);

        const QRgb light = ColorGridColors[size_t(lightCell)];
        const QImage piece = GameText("Hi", f.State().TextFont, TextStyle(style + 1), light, 0x808080);
        QVERIFY(!piece.isNull());
        COMPARE_PICTURES(d->Document().TextPiece(), piece);
        QCOMPARE(d->Document().TextPiece().size(), piece.size());

        // The placement has started: tool 10 in both, the move cursor, the
        // Arrow pressed; nothing has reached the image yet.
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::PlaceText));
        QCOMPARE(int(d->Gesture().WindowTool()), int(ToolKind::PlaceText));
        QVERIFY(d->Gesture().Tracking());
        QVERIFY(!d->Document().HasSelection());
        QCOMPARE(d->ScrollView()->cursor(), f.Cursor(crMove));
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!d->Document().Modified());
        QCOMPARE(Canonical(d->Document().Store().Image), Canonical(original));

        MouseMove(d->PaintBox(), QPoint(30, 30));
        MouseMove(d->PaintBox(), drop);
        QCOMPARE(d->Gesture().LastPoint(), drop);
        MouseClick(d->PaintBox(), drop);

        // Every pixel of the piece that is not in the background's game
        // colour lands; all others keep the image's own pixel.
        QImage expected = Canonical(original);
        const uint8_t background = CanonicalIndex(piece.constScanLine(0)[0]);
        const QPoint topLeft = drop - QPoint(piece.width() / 2, piece.height() / 2);
        int landed = 0;
        bool lightLanded = false;
        const uint8_t lightIndex = CanonicalIndex(NearestGameIndex(light));
        for (int j = 0; j < piece.height(); ++j)
            for (int i = 0; i < piece.width(); ++i) {
                const QPoint p = topLeft + QPoint(i, j);
                const uint8_t v = CanonicalIndex(piece.constScanLine(j)[i]);
                if (v == background || !expected.rect().contains(p)) continue;
                expected.scanLine(p.y())[p.x()] = v;
                ++landed;
                lightLanded = lightLanded || v == lightIndex;
            }
        QVERIFY(landed > 0);
        COMPARE_PICTURES(d->Document().Picture(), expected);
        // A light colour of its own shows wherever the style draws it.
        if (lightIndex != background && style != 0) QVERIFY(lightLanded);

        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::None));
        QCOMPARE(int(d->Gesture().WindowTool()), int(ToolKind::None));
        QVERIFY(!d->Gesture().Tracking());
        QVERIFY(d->Document().Modified());
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QCOMPARE(d->ScrollView()->cursor().shape(), Qt::ArrowCursor);

        // One snapshot: Undo brings the picture back.
        f.Trigger(CommandId::Undo);
        COMPARE_PICTURES(d->Document().Picture(), Canonical(original));
        QVERIFY(dialogs->Log.empty());
    }

    // The silver of the grid is the background colour: a Border text in it
    // leaves only the letters themselves.
    void silverBorderLeavesOnlyTheLetters() {
        MainWindow& f = MakeForm();
        const QImage original = Pattern(120, 80);
        DocumentWindow* d = Open(original);
        Script({QStringLiteral("W"), 3, 7, 8, 1, TextDialog::PasteIntoImageResult});
        f.ChooseTextTool();
        MouseMove(d->PaintBox(), QPoint(50, 40));
        MouseClick(d->PaintBox(), QPoint(50, 40));
        const QSet<uint8_t> colours = ChangedColours(d->Document().Picture(), original);
        QCOMPARE(colours, QSet<uint8_t>{CanonicalIndex(NearestGameIndex(0x000000))});
    }

    // The font's colour is the colour of the letters: red chosen in the font
    // dialog shows in the live preview and lands as red's game colour.
    void fontColourColoursTheLetters() {
        MainWindow& f = MakeForm();
        const QImage original = Pattern(120, 80);
        DocumentWindow* d = Open(original);
        const QFont font = f.State().TextFont;
        dialogs->FontPreviews = {{font, 0xFF0000}};
        dialogs->FontAnswers.push_back(Dialogs::FontChoice{font, 0xFF0000});
        QSet<QRgb> previewColours;
        form->SetTextDialogExec([&](TextDialog& dialog) {
            ++dialogRuns;
            dialog.TextField()->setEditText(QStringLiteral("W"));
            // Border in silver, the background: only the letters are drawn.
            dialog.StyleButtons()[3]->click();
            QTest::mouseClick(dialog.LightShadowGrid(), Qt::LeftButton, {},
                              dialog.LightShadowGrid()->CellRect(7).center());
            connect(&dialog, &TextDialog::PreviewChanged, &dialog, [&] {
                const QImage p = dialog.Picture();
                for (int y = 0; y < p.height(); ++y)
                    for (int x = 0; x < p.width(); ++x)
                        previewColours.insert(p.pixel(x, y) & 0xFFFFFF);
            });
            dialog.FontButton()->click();
            return int(TextDialog::PasteIntoImageResult);
        });
        f.ChooseTextTool();
        QCOMPARE(dialogRuns, 1);
        QCOMPARE(dialogs->Texts("font").size(), 1);
        QCOMPARE(dialogs->LastFontColor, QRgb(0x000000)); // the font starts black
        QVERIFY(previewColours.contains(0xFF0000));
        QVERIFY(!previewColours.contains(0x000000));
        QCOMPARE(f.State().TextColor, QRgb(0xFF0000));

        MouseMove(d->PaintBox(), QPoint(50, 40));
        MouseClick(d->PaintBox(), QPoint(50, 40));
        const QSet<uint8_t> colours = ChangedColours(d->Document().Picture(), original);
        QCOMPARE(colours, QSet<uint8_t>{CanonicalIndex(NearestGameIndex(0xFF0000))});
    }

    // "Paste As &New Image": a window "NONAME" with the picture, through the
    // clipboard; the picture stays there for the next paste.
    void pasteAsNewImage() {
        MainWindow& f = MakeForm();
        const QImage original = Pattern(120, 80);
        DocumentWindow* d = Open(original);
        QTest::mouseClick(f.ToolButton(ToolKind::Line), Qt::LeftButton);
        Script({QStringLiteral("New"), 5, 14, 4, 3, TextDialog::PasteAsNewImageResult});
        f.ChooseTextTool();

        const QImage piece = GameText("New", f.State().TextFont, TextStyle::Shadow, 0x00FFFF, 0x000080, 3);
        QCOMPARE(f.DocumentCount(), 2);
        DocumentWindow* n = f.ActiveDocument();
        QVERIFY(n && n != d);
        QCOMPARE(n->windowTitle(), QStringLiteral("NONAME"));
        QVERIFY(n->Document().HasImage());
        QVERIFY(n->Document().Modified());
        COMPARE_PICTURES(n->Document().Picture(), piece);
        QVERIFY(!f.State().TextAsImage);
        // The source window got the picture but nothing else.
        COMPARE_PICTURES(d->Document().TextPiece(), piece);
        COMPARE_PICTURES(d->Document().Picture(), Canonical(original));
        QVERIFY(!d->Document().Modified());
        // No placement; the tool stays, the Arrow shows pressed.
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::Line));
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());

        // The two flips are in the history: the first Undo shows it upside down.
        QCOMPARE(f.ActiveDocument(), n);
        f.Trigger(CommandId::Undo);
        COMPARE_PICTURES(n->Document().Picture(), Canonical(piece).mirrored(false, true));

        // The clipboard holds the picture; pasting it again gives no flips.
        const ClipboardPiece onClipboard = PieceFromMimeData(QGuiApplication::clipboard()->mimeData());
        QVERIFY(onClipboard.Ok());
        COMPARE_PICTURES(onClipboard.Image, piece);
        f.Trigger(CommandId::PasteAsNewImage);
        QCOMPARE(f.DocumentCount(), 3);
        DocumentWindow* again = f.ActiveDocument();
        QVERIFY(again != n && again != d);
        COMPARE_PICTURES(again->Document().Picture(), piece);
        QVERIFY(!again->Document().UndoAvailable());
        QVERIFY(dialogs->Log.empty());
    }

    // Cancel and Escape change nothing: no file written, no window, no tool,
    // no picture, the settings as they were.
    void cancel_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("Cancel, no settings file") << "cancel" << QByteArray();
        QTest::newRow("Cancel") << "cancel" << QByteArray("[History]\nHistory_0=a\nHistory_2=c\n");
        QTest::newRow("Escape") << "escape" << QByteArray("[History]\r\nHistory_0=a\r\n[Options]\r\nX=1\r\n");
    }
    void cancel() {
        QFETCH(QString, close);
        QFETCH(QByteArray, file);
        if (!file.isEmpty()) WriteBytes(IniPath(), file);
        MainWindow& f = MakeForm();
        const QImage original = Pattern(120, 80);
        DocumentWindow* d = Open(original);
        QTest::mouseClick(f.ToolButton(ToolKind::Floodfill), Qt::LeftButton);
        const QByteArray iniBefore = ReadBytes(IniPath());
        const SharedState before = f.State();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

        form->SetTextDialogExec([this, close](TextDialog& dialog) {
            ++dialogRuns;
            dialog.show();
            dialog.activateWindow();
            // The activation comes through the event loop; wait until the dialog has the keyboard.
            [&] { QVERIFY(QTest::qWaitFor([&] { return dialog.isActiveWindow(); })); }();
            dialog.TextField()->setFocus();
            dialog.TextField()->setEditText(QStringLiteral("Typed"));
            // Leaving the field grows the list, which must not be written.
            dialog.ShadowWidthBox()->setFocus(Qt::TabFocusReason);
            [&] { QVERIFY(dialog.History().contains(QStringLiteral("Typed"))); }();
            dialog.StyleButtons()[5]->click();
            QTest::mouseClick(dialog.LightShadowGrid(), Qt::LeftButton, {},
                              dialog.LightShadowGrid()->CellRect(2).center());
            if (close == "cancel")
                dialog.CancelButton()->click();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
            return dialog.result();
        });
        QTest::mouseClick(f.ToolButton(ToolKind::PlaceText), Qt::LeftButton);
        QCOMPARE(dialogRuns, 1);

        QCOMPARE(ReadBytes(IniPath()), iniBefore);
        QCOMPARE(QFileInfo::exists(IniPath()), !iniBefore.isNull() && !iniBefore.isEmpty());
        QCOMPARE(f.DocumentCount(), 1);
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::Floodfill));
        QCOMPARE(d->ScrollView()->cursor(), f.Cursor(crFill));
        QVERIFY(
            f.ToolButton(ToolKind::None)->isChecked()); // shown pressed although the fill tool stays current
        QCOMPARE(f.State().TextString, before.TextString);
        QCOMPARE(f.State().TextStyleCode, before.TextStyleCode);
        QCOMPARE(f.State().TextLightColor, before.TextLightColor);
        QCOMPARE(f.State().TextShadowColor, before.TextShadowColor);
        QVERIFY(d->Document().TextPiece().isNull());
        QVERIFY(!d->Gesture().Tracking());
        QVERIFY(!d->Document().Modified());
        COMPARE_PICTURES(d->Document().Picture(), Canonical(original));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // A paste rewrites the history from the list, numbered from 0, and the
    // next run of the dialog starts with the text, style and colours used.
    void historyAndSettingsAfterPaste() {
        WriteBytes(IniPath(), "[History]\nHistory_0=a\nHistory_1=b\nHistory_3=d\n[Paths]\nWorkDir=/x/\n");
        MainWindow& f = MakeForm();
        DocumentWindow* d = Open(Pattern(120, 80));
        Script({QStringLiteral("c"), 4, 9, 12, 2, TextDialog::PasteIntoImageResult});
        f.ChooseTextTool();
        MouseMove(d->PaintBox(), QPoint(40, 40));
        MouseClick(d->PaintBox(), QPoint(40, 40));

        const SettingsFile ini;
        QCOMPARE(ini.ReadString("History", "History_0", "-"), QStringLiteral("a"));
        QCOMPARE(ini.ReadString("History", "History_1", "-"), QStringLiteral("b"));
        QCOMPARE(ini.ReadString("History", "History_2", "-"), QStringLiteral("c"));
        QCOMPARE(ini.ReadString("History", "History_3", "-"), QStringLiteral("-"));
        QCOMPARE(ini.ReadString("Paths", "WorkDir", "-"), QStringLiteral("/x/"));
        QCOMPARE(f.State().TextString, QStringLiteral("c"));
        QCOMPARE(int(f.State().TextStyleCode), 5);
        QCOMPARE(f.State().TextLightColor, QRgb(0xFF0000));
        QCOMPARE(f.State().TextShadowColor, QRgb(0x0000FF));

        QStringList listSeen;
        QString textSeen;
        int styleSeen = 0, widthSeen = 0;
        form->SetTextDialogExec([&](TextDialog& dialog) {
            listSeen = dialog.History();
            textSeen = dialog.TextField()->currentText();
            styleSeen = dialog.SelectedStyleCode();
            widthSeen = dialog.ShadowWidthBox()->value();
            return int(TextDialog::CancelResult);
        });
        f.ChooseTextTool();
        QCOMPARE(listSeen, (QStringList{"a", "b", "c"}));
        QCOMPARE(textSeen, QStringLiteral("c"));
        QCOMPARE(styleSeen, 5);
        QCOMPARE(widthSeen, 1); // the shadow width is not kept
    }
};

QTEST_MAIN(TestTextTool)
#include "test_text_tool.moc"
