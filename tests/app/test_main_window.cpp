// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/about_box.h"
#include "app/color_well.h"
#include "app/cursor_table.h"
#include "app/main_window.h"
#include "app/palette_window.h"
#include "app/pictures.h"
#include "app/settings_file.h"
#include "app/speed_button_group.h"
#include "app/splash_screen.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/scroll_box.h"
#include "image/game_palette.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>

namespace {

// An 8-bit BMP of `width` x `height` pixels of index `fill`, with the game colours.
QByteArray MakeBmp(int width, int height, uint8_t fill) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8, while
    // 300 stays 300. A 300 x 200 picture therefore has 60000 bytes of pixels.
    const int stride = (width + 3) & ~3;
    const int imageSize = stride * height;
    QByteArray b;
    // BMP numbers are stored low byte first, so 1078, which is 0x0436, goes out as 36 04. The
    // 32-bit writer below sends its low half first for the same reason.
    auto u16 = [&b](uint32_t v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.append("BM");
    // The pixels start at 1078: 14 bytes of file header, 40 of info header and 256 colours of 4
    // bytes each. With the 60000 pixel bytes of a 300 x 200 picture the file size is 61078.
    u32(1078 + imageSize);
    u32(0);
    u32(1078);
    u32(40);
    u32(uint32_t(width));
    // A positive height means the rows are stored from the bottom up, which makes no difference
    // here as the picture has a single colour.
    u32(uint32_t(height));
    // One plane and 8 bits per pixel, followed by 0 for uncompressed data.
    u16(1);
    u16(8);
    u32(0);
    u32(uint32_t(imageSize));
    u32(0);
    u32(0);
    // Colours used and colours that matter; both name the full table of 256 entries written next.
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        // Colour table entries are stored as blue, green, red and a zero byte, so the order of
        // these appends must stay.
        b.append(char(GameBlue[i]));
        b.append(char(GameGreen[i]));
        b.append(char(GameRed[i]));
        b.append(char(0));
    }
    // The fill value also goes into the padding at the end of each row, since `imageSize` is
    // counted from the padded width.
    b.append(QByteArray(imageSize, char(fill)));
    return b;
}

// The titles of the menus the menu bar shows now (those of a document
// window are hidden without one).
QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    // The text keeps its '&' mnemonic mark, so callers compare with "&File" and not "File".
    for (QAction* a : bar->actions())
        if (a->isVisible()) titles << a->text();
    return titles;
}

// Destroys objects waiting after deleteLater. processEvents doesn't deliver those deletions when
// called outside a running event loop, as in a test, so they are sent explicitly first; the second
// call then handles what the destruction posted. Tests call this before counting documents or
// looking at menus after a close.
void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Drives the whole main window from outside: buttons are clicked, commands triggered, and the
// results read back from the shared state, the panels, the menus and the settings file. Each test
// starts with an empty settings directory and its own log of scripted dialogs, and builds its
// window itself. A test that needs particular settings calls FreshConfig again before MakeForm.
// Those that need a document add an empty one with NewDocumentWindow, since the tools are disabled
// without one.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // Not owned: the address of the object returned by Install. Tests queue answers in it before
    // an action and read its log afterwards.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;

    // A fresh settings directory; the settings file gets `ini` when given.
    void FreshConfig(const QByteArray& ini = QByteArray()) {
        // Replaces the directory made earlier, so a second call within one test starts again from
        // nothing.
        home.emplace();
        QVERIFY(home->isValid());
        // Tests for null and not for empty: the default argument leaves the settings file absent,
        // which is a case of its own for the window's defaults.
        if (!ini.isNull()) WriteBytes(SettingsFilePath(), ini);
    }

    // With `show` false the window is built but not shown, so a test can still change what is
    // looked at on the first show. The returned reference is valid as long as `form` holds this
    // window.
    MainWindow& MakeForm(bool show = true) {
        // Named like the program, so the desktop goes to the settings file.
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        if (show) {
            form->show();
            QCoreApplication::processEvents();
        }
        return *form;
    }

    // Builds a new reader at each call, so a check made after closing doesn't depend on one
    // created before the settings were written.
    SettingsFile Settings() const { return SettingsFile(); }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        FreshConfig();
    }

    void cleanup() {
        // The window goes first, then whatever it left for deferred deletion, and the settings
        // directory last, so nothing of the window is still alive when its directory disappears.
        form.reset();
        ProcessDeletes();
        home.reset();
    }

    void initialWindow() {
        MainWindow& f = MakeForm();
        QCOMPARE(f.windowTitle(), QStringLiteral("RadUzuzi"));
        QCOMPARE(f.pos(), QPoint(118, 104));
        QCOMPARE(f.size(), QSize(770, 559));
        QCOMPARE(f.TopPanel()->height(), 38);
        QCOMPARE(f.Tools()->width(), 58);
        // No document is open yet, so the tool panel is disabled as a whole, and Undo and Clear
        // are too.
        QVERIFY(!f.Tools()->isEnabled());
        QCOMPARE(f.OpenButton()->toolTip(), QStringLiteral("Open File"));
        QCOMPARE(f.ExitButton()->toolTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.ExitButton()->statusTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.ClearButton()->text(), QStringLiteral("Clear"));
        QCOMPARE(f.ClearButton()->statusTip(), QStringLiteral("Clears the whole car"));
        QCOMPARE(f.UndoButton()->text(), QStringLiteral("Undo"));
        QVERIFY(!f.UndoButton()->isEnabled());
        QVERIFY(!f.ClearButton()->isEnabled());
        // The arrow button stands for "no tool" and is down whenever no other tool is chosen.
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QCOMPARE(f.SizePanel()->width(), 183);
        QCOMPARE(f.PositionPanel()->width(), 106);
        QCOMPARE(f.RectPanel()->width(), 197);
        QCOMPARE(f.ColorPanel()->width(), 135);
        // The panel describes the foreground colour, which is index 1 at the start;
        // wellsShowTheirColours checks the same text for index 17.
        QCOMPARE(f.ColorPanel()->text(), QStringLiteral("R : 19 G : 19 B : 19"));
        // The document's button bar lives in the top panel, hidden without a document.
        QCOMPARE(f.Commands().ButtonBar()->parentWidget(), static_cast<QWidget*>(f.TopPanel()));
        QVERIFY(!f.Commands().ButtonBar()->isVisible());

        const SharedState& s = f.State();
        QCOMPARE(s.CurrentTool, ToolKind::None);
        QCOMPARE(s.ForeIndex, uint8_t(1));
        QCOMPARE(s.BackIndex, uint8_t(31));
        QCOMPARE(s.TransparentIndex, uint8_t(0));
        QCOMPARE(s.TextString, QStringLiteral("Sample"));
        QCOMPARE(s.TextStyleCode, int16_t(1));
        QCOMPARE(s.TextLightColor, QRgb(0xFFFFFF));
        QCOMPARE(s.TextShadowColor, QRgb(0x808080));
        QVERIFY(!s.TextAsImage);
        QCOMPARE(s.TextFont.pixelSize(), 16);
        QVERIFY(s.TextFont.bold());

        // The main menu alone, in group order.
        QCOMPARE(MenuTitles(f.menuBar()), QStringList({"&File", "&Options", "&Window", "&Help"}));
        // These commands arrange or close document windows, so they stay disabled until there is
        // one; closingLastWindow checks the same five in both directions.
        for (QAction* a :
             {f.Commands().Action(CommandId::TileSideBySide), f.Commands().Action(CommandId::TileStacked),
              f.Commands().Action(CommandId::Cascade), f.Commands().Action(CommandId::ArrangeIcons),
              f.Commands().Action(CommandId::CloseAll)})
            QVERIFY(!a->isEnabled());
        QVERIFY(f.Commands().Action(CommandId::ShowPalette)->isChecked());
        QCOMPARE(f.Commands().Action(CommandId::Exit)->statusTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.Commands().Action(CommandId::CloseAll)->statusTip(), QStringLiteral("Close all Windows"));
    }

    void wellsShowTheirColours() {
        MainWindow& f = MakeForm();
        f.State().ForeIndex = 17;
        f.State().BackIndex = 100;
        // Called after the indices are written straight into the shared state, so that both wells
        // and the colour text are checked against the new values.
        f.InvalidateWells();
        const QImage fore = f.ForegroundWell()->grab().toImage();
        const QImage back = f.BackgroundWell()->grab().toImage();
        QCOMPARE(fore.size(), QSize(31, 31));
        QCOMPARE(back.size(), QSize(31, 31));
        // The alpha byte is forced to opaque before comparing, because the grabbed image need not
        // carry it. Opposite corners of the 31 x 31 box are sampled to show that the colour
        // reaches the edges without a frame.
        QCOMPARE(fore.pixel(0, 0) | 0xFF000000, GameColor(17));
        QCOMPARE(fore.pixel(30, 30) | 0xFF000000, GameColor(17));
        QCOMPARE(back.pixel(15, 15) | 0xFF000000, GameColor(100));
        QCOMPARE(
            f.ColorPanel()->text(),
            QStringLiteral("R : %1 G : %2 B : %3").arg(GameRed[17]).arg(GameGreen[17]).arg(GameBlue[17]));
        // The foreground box lies over the top left of the background box.
        const QPoint foreAt = f.ForegroundWell()->mapTo(f.Tools(), QPoint(0, 0));
        // Both corners are mapped into the tool panel, since positions relative to different
        // parents could not be subtracted.
        const QPoint backAt = f.BackgroundWell()->mapTo(f.Tools(), QPoint(0, 0));
        QCOMPARE(backAt - foreAt, QPoint(10, 17));
        // With an offset of (10,17) this point is (11,18) inside the foreground box, so both boxes
        // cover it. childAt returns the topmost widget there, which proves the stacking order.
        QCOMPARE(f.Tools()->childAt(backAt + QPoint(1, 1)), static_cast<QWidget*>(f.ForegroundWell()));
    }

    // One row for each of nine tools. The tool is given twice, as an enumerator to find the button
    // and as a plain number to compare with the state, so a renumbered enumeration makes the test
    // fail. Drawing shapes and selecting share the cross cursor, while pen, pick and fill have
    // their own.
    void toolButtons_data() {
        QTest::addColumn<int>("button"); // the button of this tool
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("cursor");
        QTest::newRow("selection") << int(ToolKind::Selection) << 1 << int(crCross);
        QTest::newRow("pen") << int(ToolKind::Pen) << 2 << int(crPen);
        QTest::newRow("pick") << int(ToolKind::PickColor) << 3 << int(crPick);
        QTest::newRow("line") << int(ToolKind::Line) << 4 << int(crCross);
        QTest::newRow("fill") << int(ToolKind::Floodfill) << 5 << int(crFill);
        QTest::newRow("hollow rect") << int(ToolKind::HollowRect) << 6 << int(crCross);
        QTest::newRow("filled rect") << int(ToolKind::FilledRect) << 7 << int(crCross);
        QTest::newRow("hollow ellipse") << int(ToolKind::HollowEllipse) << 8 << int(crCross);
        QTest::newRow("filled ellipse") << int(ToolKind::FilledEllipse) << 9 << int(crCross);
    }

    void toolButtons() {
        QFETCH(int, button);
        QFETCH(int, tool);
        QFETCH(int, cursor);
        MainWindow& f = MakeForm();
        // The click below needs an open document, because the tool panel is disabled without one.
        DocumentWindow* doc = f.NewDocumentWindow();
        QVERIFY(f.Tools()->isEnabled());
        QToolButton* b = f.ToolButton(ToolKind(button));
        QVERIFY(b);

        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), tool);
        QVERIFY(b->isChecked());
        // The group keeps its own idea of which button is down, so it is compared as well as the
        // button's check mark; the two must agree.
        QCOMPARE(f.Tools()->Group()->DownButton(), static_cast<QAbstractButton*>(b));
        QVERIFY(!f.ToolButton(ToolKind::None)->isChecked());
        // The cursor is set on the document's scroll view, not on the main window, so that is
        // where it is read.
        QCOMPARE(doc->ScrollView()->cursor(), f.Cursor(cursor));

        // The current tool's button clicked once more releases it.
        QTest::mouseClick(b, Qt::LeftButton);
        // 0 is the value of "no tool". Releasing a tool has to put the arrow button down too, so
        // the group doesn't end up with nothing chosen.
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(!b->isChecked());
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QCOMPARE(f.Tools()->Group()->DownButton(),
                 static_cast<QAbstractButton*>(f.ToolButton(ToolKind::None)));
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    void switchingToolsKeepsOneDown() {
        MainWindow& f = MakeForm();
        f.NewDocumentWindow();
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        QTest::mouseClick(f.ToolButton(ToolKind::Floodfill), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 5);
        // Counts over the whole group instead of looking at the two clicked buttons, so a third
        // one left down would be noticed.
        int down = 0;
        for (QAbstractButton* b : f.Tools()->Group()->Buttons())
            down += b->isChecked() ? 1 : 0;
        QCOMPARE(down, 1);
        QVERIFY(f.ToolButton(ToolKind::Floodfill)->isChecked());
        // Nine tools from toolButtons_data, the arrow, and the two buttons named here make 12.
        QCOMPARE(f.Tools()->Group()->Buttons().size(), 12); // the text and spray buttons are in the group too
    }

    // A click on the arrow while it is already down still has an effect: it drops the selection
    // and empties the rectangle panel. Other tool buttons are released by a second click, but the
    // arrow stays down.
    void arrowWhileDown() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        // Filled by hand so that the empty text expected below is a visible change.
        f.RectPanel()->setText(QStringLiteral("(1,1) - (5,5) (4-4)"));
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QTest::mouseClick(f.ToolButton(ToolKind::None), Qt::LeftButton);
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(!doc->Document().HasSelection());
        QCOMPARE(f.RectPanel()->text(), QString());
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    // Leaves a tool by way of the arrow; toolButtons covers the other way, a second click on the
    // tool's own button. Both must end in the same state.
    void arrowAfterTool() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        QTest::mouseClick(f.ToolButton(ToolKind::HollowRect), Qt::LeftButton);
        QTest::mouseClick(f.ToolButton(ToolKind::None), Qt::LeftButton);
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!f.ToolButton(ToolKind::HollowRect)->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    // Choosing the selection tool drops the current selection, as the arrow does in
    // arrowWhileDown, but leaves the text of the rectangle panel alone. Cut and Copy have to
    // follow the loss of the selection both in the menu and on the button bar.
    void selectionToolKeepsPanelRect() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        // Cut and Copy must be enabled first, or finding them disabled after the click would prove
        // nothing.
        QVERIFY(f.Commands().Action(CommandId::Cut)->isEnabled());
        QVERIFY(f.Commands().BarButtonOf(CommandId::Copy)->isEnabled());
        // The text differs on purpose from the real selection of (1,1) to (5,5), so a panel that
        // was filled again from the document would show.
        f.RectPanel()->setText(QStringLiteral("(10,20) - (50,60) (40-40)"));
        QTest::mouseClick(f.ToolButton(ToolKind::Selection), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 1);
        QVERIFY(!doc->Document().HasSelection());
        QVERIFY(!f.Commands().Action(CommandId::Cut)->isEnabled());
        QVERIFY(!f.Commands().BarButtonOf(CommandId::Copy)->isEnabled());
        QCOMPARE(f.RectPanel()->text(), QStringLiteral("(10,20) - (50,60) (40-40)"));
    }

    void noDocumentChangesNothing() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.Tools()->isEnabled());
        // Clicks on children of a disabled panel have no effect, so this covers what a user can
        // do; the direct calls further down go around the panel.
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        QTest::mouseClick(f.ToolButton(ToolKind::None), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!f.ToolButton(ToolKind::Pen)->isChecked());
        // Called directly (as other code may), the tools and commands still do nothing.
        f.RectPanel()->setText(QStringLiteral("kept"));
        // The button is put down by hand and the tool chosen in code, which gets past the disabled
        // panel. The refusal must then come from ChooseTool itself, which finds no document and
        // leaves the state at 0.
        f.ToolButton(ToolKind::Pen)->setChecked(true);
        f.ChooseTool(ToolKind::Pen, true);
        QCOMPARE(int(f.State().CurrentTool), 0);
        f.ChooseTool(ToolKind::None);
        QCOMPARE(f.RectPanel()->text(), QStringLiteral("kept"));
        f.Commands().Run(CommandId::Undo);
        f.Commands().Run(CommandId::Clear);
        // Undo and Clear had nothing to work on, and they must not leave an application-wide
        // cursor set behind them.
        QVERIFY(!QApplication::overrideCursor());
    }

    // Closing the last document has to bring the window back to how it starts: arrow down, no
    // tool, window commands and tool panel disabled, size text empty, document menus hidden. The
    // pen and the size text are set beforehand so that each of these is a real change.
    void closingLastWindow() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        for (QAction* a :
             {f.Commands().Action(CommandId::TileSideBySide), f.Commands().Action(CommandId::TileStacked),
              f.Commands().Action(CommandId::Cascade), f.Commands().Action(CommandId::ArrangeIcons),
              f.Commands().Action(CommandId::CloseAll)})
            QVERIFY(a->isEnabled());
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 2);
        f.SizePanel()->setText(QStringLiteral("Image : 256 x 164 Car File  100%"));
        QCOMPARE(f.ActiveDocument(), doc);
        f.Commands().Action(CommandId::Close)->trigger();
        // The closed window is released by deferred deletion, so the count and the menus are read
        // after that has run.
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        QVERIFY(!f.ToolButton(ToolKind::Pen)->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        for (QAction* a :
             {f.Commands().Action(CommandId::TileSideBySide), f.Commands().Action(CommandId::TileStacked),
              f.Commands().Action(CommandId::Cascade), f.Commands().Action(CommandId::ArrangeIcons),
              f.Commands().Action(CommandId::CloseAll)})
            QVERIFY(!a->isEnabled());
        QVERIFY(!f.Tools()->isEnabled());
        QCOMPARE(f.SizePanel()->text(), QString());
        QCOMPARE(MenuTitles(f.menuBar()), QStringList({"&File", "&Options", "&Window", "&Help"}));
        QVERIFY(f.WindowListActions().isEmpty());
    }

    void closingOneOfTwoKeepsTool() {
        MainWindow& f = MakeForm();
        f.NewDocumentWindow();
        DocumentWindow* second = f.NewDocumentWindow();
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        // Deleted directly instead of closed, so the main window must keep its count right when a
        // document is simply destroyed. The chosen pen belongs to the shared state and survives
        // while another document remains.
        delete second;
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 1);
        QVERIFY(f.Tools()->isEnabled());
        QCOMPARE(int(f.State().CurrentTool), 2);
        QVERIFY(f.ToolButton(ToolKind::Pen)->isChecked());
        QVERIFY(f.Commands().Action(CommandId::CloseAll)->isEnabled());
    }

    // The menus of the main window and those of a document share one menu bar. Opening a document
    // shows more of the same menus and closing the last one hides them again; nothing is
    // duplicated for a second document, and the menus then act on whichever is active.
    void menuMerging() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        QCOMPARE(MenuTitles(f.menuBar()),
                 QStringList({"&File", "&Edit", "&Image", "&Zoom", "&Options", "&Window", "&Help"}));
        // The one "&File" shows the document's items now.
        QMenu* file = f.Menu(QStringLiteral("fileMenu"));
        // Compared by action and not by title, which shows that it is the same menu object; the
        // check is repeated with two documents, after switching and with none.
        QCOMPARE(f.menuBar()->actions().first(), file->menuAction());
        QVERIFY(file->actions().contains(f.Commands().Action(CommandId::Save)));
        QVERIFY(f.Commands().Action(CommandId::Save)->isVisible());
        QCOMPARE(f.Commands().ActiveDocument(), first);

        // The menus act on the active document, and there is one set of them.
        DocumentWindow* second = f.NewDocumentWindow();
        QCOMPARE(f.ActiveDocument(), second);
        QCOMPARE(f.Commands().ActiveDocument(), second);
        QCOMPARE(f.menuBar()->actions().first(), file->menuAction());
        // Still seven with two documents open; a set of menus for each document would give more.
        QCOMPARE(MenuTitles(f.menuBar()).size(), 7);
        f.Trigger(CommandId::Zoom500);
        // The zoom factor is not the percentage in the command's name: Zoom500 stores 8.
        QCOMPARE(second->ZoomFactor(), int16_t(8));
        QVERIFY(f.Commands().Action(CommandId::Zoom500)->isChecked());

        f.MdiArea()->setActiveSubWindow(first);
        QCOMPARE(f.ActiveDocument(), first);
        QCOMPARE(f.Commands().ActiveDocument(), first);
        QCOMPARE(f.menuBar()->actions().first(), file->menuAction());
        // Index 3 is the fourth place, after File, Edit and Image, so the order survives the
        // switch between documents.
        QCOMPARE(f.menuBar()->actions().at(3), f.Menu(QStringLiteral("zoomMenu"))->menuAction());
        // The Zoom menu shows the zoom of the window active now.
        QVERIFY(f.Commands().Action(CommandId::Zoom100)->isChecked());
        QVERIFY(!f.Commands().Action(CommandId::Zoom500)->isChecked());

        // The active document goes first, so the window has to cope with losing the active one
        // while another remains, and then with losing the last.
        delete first;
        delete second;
        ProcessDeletes();
        QCOMPARE(MenuTitles(f.menuBar()), QStringList({"&File", "&Options", "&Window", "&Help"}));
        QCOMPARE(f.menuBar()->actions().first(), file->menuAction());
        QVERIFY(!f.Commands().Action(CommandId::Save)->isVisible());
    }

    void activationMovesButtonBar() {
        MainWindow& f = MakeForm();
        // One bar in the top panel, showing the active document's pen size.
        QWidget* bar = f.Commands().ButtonBar();
        DocumentWindow* first = f.NewDocumentWindow();
        QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(f.TopPanel()));
        QVERIFY(bar->isVisible());
        // The pen size starts at 1, so two steps up give 3. The size belongs to the document: the
        // second one below still starts at 1, and going back to the first must bring the 3 back to
        // the shared display.
        f.Trigger(CommandId::PenSizeUp);
        f.Trigger(CommandId::PenSizeUp);
        QCOMPARE(first->Gesture().PenSize(), int16_t(3));
        QCOMPARE(f.Commands().PenSizeDisplay()->text(), QStringLiteral("3"));
        DocumentWindow* second = f.NewDocumentWindow();
        QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(f.TopPanel()));
        QVERIFY(bar->isVisible());
        QCOMPARE(second->Gesture().PenSize(), int16_t(1));
        QCOMPARE(f.Commands().PenSizeDisplay()->text(), QStringLiteral("1"));
        f.MdiArea()->setActiveSubWindow(first);
        QCOMPARE(f.Commands().PenSizeDisplay()->text(), QStringLiteral("3"));
        // The global buttons stay usable over the bar.
        QCOMPARE(f.TopPanel()->childAt(f.OpenButton()->mapTo(f.TopPanel(), f.OpenButton()->rect().center())),
                 static_cast<QWidget*>(f.OpenButton()));
    }

    void frameLosingFocusKeepsDocumentActive() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        // What the area reports when another window (the palette) takes the focus.
        emit f.MdiArea()->subWindowActivated(nullptr);
        // A null activation must not be taken for the last document closing: the selection, menus,
        // button bar and tools all have to stay as they were.
        QCOMPARE(f.ActiveDocument(), doc);
        QVERIFY(doc->Document().HasSelection());
        QCOMPARE(f.Commands().ActiveDocument(), doc);
        QCOMPARE(f.Commands().ButtonBar()->parentWidget(), static_cast<QWidget*>(f.TopPanel()));
        QVERIFY(f.Commands().ButtonBar()->isVisible());
        QCOMPARE(MenuTitles(f.menuBar()).size(), 7);
        QVERIFY(f.Tools()->isEnabled());
        // Coming back to the frame does not activate the document a second time.
        f.RectPanel()->setText(QStringLiteral("kept"));
        // The text set just before is the marker: it has to be unchanged after the same document
        // is reported as active again.
        emit f.MdiArea()->subWindowActivated(doc);
        QCOMPARE(f.RectPanel()->text(), QStringLiteral("kept"));
    }

    void windowList() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        // The '&' in this path matters: menus read a single one as a mnemonic mark, so the list
        // must double it to show the name correctly.
        first->setWindowTitle(QStringLiteral("/cars/a&b.bmp"));
        DocumentWindow* second = f.NewDocumentWindow();
        second->setWindowTitle(QStringLiteral("/cars/two.bmp"));
        // The titles were changed after the windows were created, so the list is rebuilt to pick
        // them up.
        f.RebuildWindowList();
        const QList<QAction*> items = f.WindowListActions();
        QCOMPARE(items.size(), 2);
        // The entry is a number with its own mnemonic, then the title, in order of creation. For
        // the first window that makes "&1 " followed by the path with "a&&b".
        QCOMPARE(items[0]->text(), QStringLiteral("&1 /cars/a&&b.bmp"));
        QCOMPARE(items[1]->text(), QStringLiteral("&2 /cars/two.bmp"));
        QVERIFY(!items[0]->isChecked());
        // The second window was created last and is therefore the active one, which is the one
        // marked.
        QVERIFY(items[1]->isChecked());
        QVERIFY(f.Menu(QStringLiteral("windowMenu"))->actions().contains(items[0]));
        items[0]->trigger();
        QCOMPARE(f.ActiveDocument(), first);
    }

    // Close All drops modified documents without a question, unlike Exit, which asks in
    // exitAsksEveryDocument. An empty dialog log proves that nothing was asked or reported.
    void closeAllAsksNothing() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        a->Document().TakeSnapshot(); // an edit marks it modified
        b->Document().TakeSnapshot();
        QVERIFY(f.Commands().Action(CommandId::CloseAll)->isEnabled());
        f.Commands().Action(CommandId::CloseAll)->trigger();
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(dialogs->Log.empty());
        QVERIFY(!f.Tools()->isEnabled());
    }

    // Destroys the main window while document windows may still be waiting for their deferred
    // deletion. The pending deletions then run with the main window gone, so they must not reach
    // back into it or release a window twice.
    void destroyedWithReleasesPending() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        // Held in a QPointer because the window is destroyed during the test; the pointer turns
        // null and can be checked, where a plain one would dangle.
        QPointer<DocumentWindow> b = f.NewDocumentWindow();
        a->close();
        f.Commands().Action(CommandId::CloseAll)->trigger();
        form.reset(); // before the releases are processed
        ProcessDeletes();
        QVERIFY(!b);
        // The static instance pointer has to be cleared along with the window, as the next test
        // builds another.
        QVERIFY(!MainWindow::Instance());
    }

    void exitAsksEveryDocument() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().TakeSnapshot(); // an edit marks it modified
        doc->Document().SetFileName(doc->windowTitle());
        // Cancel refuses the whole close: the window stays visible and the settings file isn't
        // created.
        dialogs->ConfirmAnswers = {Dialogs::Answer::Cancel};
        f.Commands().Action(CommandId::Exit)->trigger();
        QCOMPARE(dialogs->Texts("confirm").size(), 1);
        QVERIFY(f.isVisible());
        QVERIFY(!QFile::exists(SettingsFilePath())); // nothing written when the close is refused

        // No means leaving without saving the document, so this time the close goes through and
        // writes the settings. The Exit button is used here and the menu command above, so both
        // ways are covered.
        dialogs->ConfirmAnswers = {Dialogs::Answer::No};
        QTest::mouseClick(f.ExitButton(), Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    void tiling() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        // The viewport is the area the document windows can really fill, so sizes are compared
        // with it and not with the whole MDI widget.
        const QRect area = f.MdiArea()->viewport()->rect();

        f.Commands().Action(CommandId::TileSideBySide)->trigger();
        // Vertical is the mode of windows side by side and Horizontal that of windows on top of
        // each other, so the names don't describe the direction in which the windows line up.
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Vertical);
        QCOMPARE(a->geometry().top(), area.top());
        QCOMPARE(b->geometry().top(), area.top());
        QCOMPARE(a->height(), area.height());
        // The widths must add up to the full area, with no column lost to rounding when the width
        // is odd.
        QCOMPARE(a->width() + b->width(), area.width());
        QCOMPARE(b->geometry().left(), area.left()); // the active window comes first
        // QRect::right() is the last column inside the rectangle, left + width - 1. A window from
        // 0 with a width of 400 has right 399, and its neighbour starts at 400.
        QCOMPARE(a->geometry().left(), b->geometry().right() + 1);

        f.Commands().Action(CommandId::TileStacked)->trigger();
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Horizontal);
        QCOMPARE(a->geometry().left(), area.left());
        QCOMPARE(b->geometry().left(), area.left());
        QCOMPARE(a->width(), area.width());
        QCOMPARE(a->height() + b->height(), area.height());
        // The same inclusive edge applies downwards: bottom() is the last row of the window above,
        // so the next one starts a row later.
        QCOMPARE(a->geometry().top(), b->geometry().bottom() + 1);
    }

    void tilingFromDocumentButtons() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        QCOMPARE(f.ActiveDocument(), b);
        // The document's button bar.
        QTest::mouseClick(f.Commands().BarButtonOf(CommandId::TileStacked), Qt::LeftButton);
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Horizontal);
        // Full width is what tells the stacked layout from the side by side one, in which two
        // windows share it.
        QCOMPARE(a->width(), f.MdiArea()->viewport()->width());
    }

    // Depths under 8 bits are refused and 8 or more accepted. Among the accepted ones just 8 bits
    // counts as a palette device.
    void depthCheck_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("paletteDevice");
        QTest::newRow("4 bits") << 4 << false << false;
        QTest::newRow("1 bit") << 1 << false << false;
        QTest::newRow("8 bits") << 8 << true << true;
        QTest::newRow("16 bits") << 16 << true << false;
        QTest::newRow("24 bits") << 24 << true << false;
        QTest::newRow("32 bits") << 32 << true << false;
    }

    void depthCheck() {
        QFETCH(int, depth);
        QFETCH(bool, passes);
        QFETCH(bool, paletteDevice);
        // Built hidden, because the depth is looked at on the first show and the replacement
        // function has to be in place before that.
        MainWindow& f = MakeForm(false);
        f.SetDisplayDepth([depth] { return depth; });
        f.show();
        // Two passes, so that work posted while the first one runs gets its turn before the result
        // is checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (passes) {
            QVERIFY(dialogs->Log.empty());
            QVERIFY(f.isVisible());
        } else {
            QCOMPARE(dialogs->Texts("warning"), QStringList({"This program requires a 256 color mode."}));
            QVERIFY(!f.isVisible());
            // It ended through the ordinary close, which stores the settings.
            QCOMPARE(Settings().ReadInteger("Palette", "X", -1), 468);
        }
        QCOMPARE(f.State().PaletteDevice, paletteDevice);
    }

    void depthCheckedOnFirstShowOnly() {
        MainWindow& f = MakeForm(false);
        int asked = 0;
        // The counter is captured by reference and read after the second show, so one call means
        // that hiding and showing again didn't repeat the check.
        f.SetDisplayDepth([&asked] {
            ++asked;
            return 24;
        });
        f.show();
        f.hide();
        f.show();
        QCOMPARE(asked, 1);
    }

    // Without a folder in the settings the dialogs start in the user's
    // Pictures folder, or in the home folder when there is none.
    void settingsDefaults_data() {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("Pictures folder") << true;
        QTest::newRow("home only") << false;
    }
    void settingsDefaults() {
        QFETCH(bool, pictures);
        QVERIFY(!QFile::exists(SettingsFilePath()));
        const QString homeDir = QDir::homePath();
        // Checked before the folder is created, so that the test can't leave a Pictures folder in
        // a real home directory.
        QVERIFY(homeDir.startsWith(home->Root())); // the test's own home
        // Has to exist before the window is built, since that is when the starting folder is
        // chosen.
        if (pictures) QVERIFY(QDir(homeDir).mkpath(QStringLiteral("Pictures")));
        MainWindow& f = MakeForm();
        QCOMPARE(int(f.State().AutoSave), 0);
        QVERIFY(!f.State().ShowGrid);
        QCOMPARE(f.Palette()->pos(), QPoint(468, 315));
        // The working folder carries a trailing slash in both cases, and the comparisons below
        // depend on it.
        const QString programDir = homeDir + (pictures ? QStringLiteral("/Pictures/") : QStringLiteral("/"));
        QCOMPARE(f.State().WorkDir, programDir);
        // No answer has been queued, and the scripted dialog then behaves as cancelled; it still
        // logs its title and starting folder.
        f.Commands().Action(CommandId::Open)->trigger(); // cancelled
        QCOMPARE(dialogs->Log.size(), size_t(1));
        QCOMPARE(dialogs->Log[0].Kind, QStringLiteral("open"));
        QCOMPARE(dialogs->Log[0].Text, QStringLiteral("File Open"));
        QCOMPARE(dialogs->Log[0].Directory, programDir);
        QCOMPARE(dialogs->LastFilter, QStringLiteral("BMP Files (*.BMP *.bmp)"));
        QCOMPARE(dialogs->LastSuffix, QStringLiteral("BMP"));
    }

    // Each row is a small settings file with the values expected from it; what a row leaves out
    // must come back as its default: 0, grid off, palette at (468,315). An empty `workDir` means
    // the folder isn't compared in that row.
    void settingsRead_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QPoint>("palette");
        QTest::addColumn<QString>("workDir");
        // Hexadecimal is accepted for numbers: 0x1D4 is 256 + 208 + 4 = 468. The Y of 20 differs
        // from the default 315.
        QTest::newRow("hex X") << QByteArray("[Palette]\nX=0x1D4\nY=20\n") << 0 << false << QPoint(468, 20)
                               << "";
        // Numbers outside the accepted range, here 7 and -1 in the next row, are treated as 0 and
        // not cut to the nearest limit.
        QTest::newRow("autosave 7") << QByteArray("[Options]\nAutoSave=7\n") << 0 << false << QPoint(468, 315)
                                    << "";
        QTest::newRow("autosave -1") << QByteArray("[Options]\nAutoSave=-1\n") << 0 << false
                                     << QPoint(468, 315) << "";
        // Section and key are in lower case here and still found, so names are matched without
        // regard to case. 2 is in range and kept.
        QTest::newRow("autosave 2") << QByteArray("[options]\nautosave=2\n") << 2 << false << QPoint(468, 315)
                                    << "";
        QTest::newRow("autosave text")
            << QByteArray("[Options]\nAutoSave=one\n") << 0 << false << QPoint(468, 315) << "";
        // Any number other than 0 is expected to work as "on" here, shown with 5;
        // closeWritesSettings checks that it is then stored as 1.
        QTest::newRow("grid 5") << QByteArray("[Options]\nShowGrid=5\n") << 0 << true << QPoint(468, 315)
                                << "";
        // A value that is a number just at its beginning is rejected as a whole: "12abc" gives the
        // default 315 and not 12.
        QTest::newRow("bad position")
            << QByteArray("[Palette]\nX=left\nY=12abc\n") << 0 << false << QPoint(468, 315) << "";
        QTest::newRow("work dir") << QByteArray("[Paths]\nWorkDir=/data/cars/\n") << 0 << false
                                  << QPoint(468, 315) << "/data/cars/";
    }

    void settingsRead() {
        QFETCH(QByteArray, ini);
        QFETCH(int, autoSave);
        QFETCH(bool, grid);
        QFETCH(QPoint, palette);
        QFETCH(QString, workDir);
        // Replaces the empty directory from init, and must come before MakeForm because the window
        // reads its settings while it is being set up.
        FreshConfig(ini);
        MainWindow& f = MakeForm();
        QCOMPARE(int(f.State().AutoSave), autoSave);
        QCOMPARE(f.State().ShowGrid, grid);
        QCOMPARE(f.Palette()->pos(), palette);
        if (!workDir.isEmpty()) QCOMPARE(f.State().WorkDir, workDir);
    }

    void closeWritesSettings() {
        // The adjacent literals join into one text that starts with the line "; my notes". It
        // mixes values to be rewritten, a section to be removed, and a comment and a foreign
        // section that must survive.
        FreshConfig("; my "
                    "notes\n[Options]\nAutoSave=7\nShowGrid=5\n[WindowsRestorer]\nForm0_Left=3\n[Other]\nKey="
                    "Value\n");
        MainWindow& f = MakeForm();
        // Moved while visible and then hidden, so the position stored at the close must come from
        // the hidden palette.
        f.Palette()->move(100, 200);
        f.Commands().Action(CommandId::ShowPalette)->trigger(); // hidden, and still written
        QVERIFY(!f.Palette()->isVisible());
        QVERIFY(!f.Commands().Action(CommandId::ShowPalette)->isChecked());
        f.Commands().Action(CommandId::Exit)->trigger();
        QVERIFY(!f.isVisible());
        const SettingsFile ini;
        QCOMPARE(ini.ReadInteger("Palette", "X", -1), 100);
        QCOMPARE(ini.ReadInteger("Palette", "Y", -1), 200);
        // The 5 from the file was read as "on" and is written back in its plain form, 1.
        QCOMPARE(ini.ReadString("Options", "ShowGrid", "?"), QStringLiteral("1"));
        // The window worked with 0 because 7 is out of range, yet the stored 7 stays untouched.
        QCOMPARE(ini.ReadString("Options", "AutoSave", "?"),
                 QStringLiteral("7")); // only the preferences write it
        QCOMPARE(ini.ReadString("Other", "Key", "?"), QStringLiteral("Value"));
        // AutoSave counts as 0 here, so the stored window positions are dropped. With AutoSave=1,
        // as in statusBarKeepsTheWindowsWidth, the section is written instead.
        QVERIFY(ini.ReadSectionKeys("WindowsRestorer").isEmpty());
        QVERIFY(ReadBytes(SettingsFilePath()).startsWith("; my notes\n"));
        // Looks at the raw bytes as well, since an empty section header left behind would not show
        // up in the list of keys.
        QVERIFY(!ReadBytes(SettingsFilePath()).contains("WindowsRestorer"));
    }

    void closeWritesGridOff() {
        FreshConfig("[Options]\nShowGrid=1\n");
        MainWindow& f = MakeForm();
        f.State().ShowGrid = false;
        f.close();
        // Off is written as an explicit 0. The fallback "?" would appear if the key had been
        // removed.
        QCOMPARE(Settings().ReadString("Options", "ShowGrid", "?"), QStringLiteral("0"));
    }

    void showPaletteToggle() {
        MainWindow& f = MakeForm();
        QVERIFY(f.Palette()->isVisible());
        // Triggering a checkable action flips its check mark before the command runs, while Run
        // starts without that. Both ways must leave the mark and the palette's visibility in
        // agreement.
        f.Commands().Run(CommandId::ShowPalette); // as code would, not through the item
        QVERIFY(!f.Commands().Action(CommandId::ShowPalette)->isChecked());
        QVERIFY(!f.Palette()->isVisible());
        f.Commands().Action(CommandId::ShowPalette)->trigger();
        QVERIFY(f.Commands().Action(CommandId::ShowPalette)->isChecked());
        QVERIFY(f.Palette()->isVisible());
    }

    // The working folder follows the file name kept by the dialog even when it is cancelled.
    // Before any choice that name is empty, so the first cancel replaces the default folder with
    // an empty one and stores it at once, without waiting for the program to close.
    void openCancelledBeforeAnyChoice() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.State().WorkDir.isEmpty());
        f.Commands().Action(CommandId::Open)->trigger();
        QCOMPARE(f.State().WorkDir, QString());
        QVERIFY(ReadBytes(SettingsFilePath()).contains("[Paths]"));
        // The fallback "?" tells an empty stored value from a missing key.
        QCOMPARE(Settings().ReadString("Paths", "WorkDir", "?"), QString());
        QCOMPARE(f.DocumentCount(), 0);
        // The next dialog starts in the current directory.
        f.Commands().Action(CommandId::Open)->trigger();
        QCOMPARE(dialogs->Log.back().Directory, QString());
    }

    void openCreatesDocument() {
        QTemporaryDir images;
        const QString path = images.path() + QStringLiteral("/CAR.BMP");
        // The picture is 300 x 200 pixels of colour index 40, and its size comes back in the size
        // panel's text below.
        WriteBytes(path, MakeBmp(300, 200, 40));
        MainWindow& f = MakeForm();
        // An accepted answer with this path; it is used up by the first dialog, so the second Open
        // further down counts as cancelled.
        dialogs->FileAnswers.push_back({true, path});
        QTest::mouseClick(f.OpenButton(), Qt::LeftButton);
        QCOMPARE(f.DocumentCount(), 1);
        DocumentWindow* doc = f.ActiveDocument();
        QVERIFY(doc);
        QCOMPARE(doc->Document().FileName(), path);
        QCOMPARE(doc->windowTitle(), path);
        QVERIFY(doc->Document().HasImage());
        QVERIFY(f.Tools()->isEnabled());
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/'));
        // Read while the window is still open: the folder is stored when the dialog returns, not
        // at the close.
        QCOMPARE(Settings().ReadString("Paths", "WorkDir", "?"), images.path() + QLatin1Char('/'));
        QCOMPARE(f.SizePanel()->text(), QStringLiteral("Image : 300 x 200 100%"));

        // Cancel keeps the dialog's name, so WorkDir stays; the dialog starts there.
        f.Commands().Action(CommandId::Open)->trigger();
        QCOMPARE(dialogs->LastFileName, path);
        QCOMPARE(dialogs->Log.back().Directory, images.path() + QLatin1Char('/'));
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/'));
        QCOMPARE(f.DocumentCount(), 1);
    }

    // The scripted dialog returns a path that doesn't exist, so the failure comes from loading and
    // not from the dialog. One error naming the path is shown, and no document may remain.
    void openMissingFile() {
        QTemporaryDir images;
        const QString path = images.path() + QStringLiteral("/GONE.BMP");
        MainWindow& f = MakeForm();
        dialogs->FileAnswers.push_back({true, path});
        f.Trigger(CommandId::Open);
        // Runs before the count, in case the window made for the failed file was released by
        // deferred deletion.
        ProcessDeletes();
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error").first().contains(path));
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(!f.Tools()->isEnabled());
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/')); // updated all the same
    }

    void settingsWriteFailure() {
        // A plain file where the settings directory should be cannot be written through.
        WriteBytes(home->ConfigHome() + QStringLiteral("/RadUzuzi"), "not a directory");
        MainWindow& f = MakeForm();
        // Even a cancelled Open stores the working folder, so the first failed write happens here
        // and the second at the close.
        f.Commands().Action(CommandId::Open)->trigger();
        QCOMPARE(dialogs->Texts("error"), QStringList({"Unable to write to " + SettingsFilePath()}));
        // Closing still ends the program after the message.
        f.Commands().Action(CommandId::Exit)->trigger();
        QCOMPARE(dialogs->Texts("error").size(), 2);
        QVERIFY(!f.isVisible());
    }

    void statusTips() {
        MainWindow& f = MakeForm();
        // showStatusText sends the tip along the same way as hovering over a menu item, without
        // having to move the mouse through an open menu.
        f.Commands().Action(CommandId::Open)->showStatusText(f.menuBar());
        QCOMPARE(f.HintPanel()->text(), QStringLiteral("Open File"));
        f.Commands().Action(CommandId::About)->showStatusText(f.menuBar());
        QCOMPARE(f.HintPanel()->text(), QStringLiteral("About the Program"));
        QTest::mouseMove(f.ClearButton());
        // Hovering goes through real mouse events that arrive later, so this comparison retries
        // until it holds or times out.
        QTRY_COMPARE(f.HintPanel()->text(), QStringLiteral("Clears the whole car"));
        // The statusbar's own message line is never used.
        QCOMPARE(f.statusBar()->currentMessage(), QString());
    }

    // The status bar never makes the window wider: not a hint shown in it,
    // not a width restored below what its panels take. It is drawn in Arial
    // 11 px, regular, although the window's own font is bold.
    void statusBarKeepsTheWindowsWidth_data() {
        QTest::addColumn<int>("width"); // restored; 0: the designed 770
        QTest::newRow("designed width") << 0;
        QTest::newRow("restored 600") << 600;
        QTest::newRow("restored 300") << 300;
    }
    void statusBarKeepsTheWindowsWidth() {
        QFETCH(int, width);
        // AutoSave=1 is what makes the window take its stored geometry. The row with 0 writes no
        // file and so checks the designed width.
        if (width > 0)
            FreshConfig(
                "[Options]\nAutoSave=1\n[WindowsRestorer]\nMainForm_Width=" + QByteArray::number(width) +
                "\nMainForm_Height=400\nMainForm_Left=10\nMainForm_Top=10\n");
        MainWindow& f = MakeForm();
        const int expected = width > 0 ? width : 770;
        QCOMPARE(f.width(), expected);
        // The four panels measured in initialWindow alone take 183 + 106 + 197 + 135 = 621 pixels,
        // more than either restored width. The status bar must therefore not pass their sum on as
        // a minimum, or the layout would widen the window.
        QVERIFY(f.minimumSizeHint().width() <= expected);
        // Every hint of the main menu, as the menus show them.
        for (const char* name : {"fileMenu", "optionsMenu", "windowMenu", "helpMenu"}) {
            QMenu* menu = f.Menu(QString::fromLatin1(name));
            menu->popup(f.mapToGlobal(QPoint(10, 10)));
            for (QAction* a : menu->actions()) {
                if (!a->isVisible()) continue;
                a->showStatusText(f.menuBar());
                // Layout changes caused by a new text are posted, so the width is compared after
                // they have been handled.
                QCoreApplication::processEvents();
                QCOMPARE(f.HintPanel()->text(), a->statusTip());
                QCOMPARE(f.width(), expected);
            }
            menu->hide();
        }
        // A text of 200 wide letters goes far beyond the window's width, a harder case than the
        // real hints.
        f.HintPanel()->setText(QString(200, QLatin1Char('W')));
        QCoreApplication::processEvents();
        QCOMPARE(f.width(), expected);
        if (width > 0) {
            f.Commands().Action(CommandId::Exit)->trigger();
            // The close must store the width that was restored, so repeated starts don't make the
            // window grow.
            QCOMPARE(Settings().ReadInteger("WindowsRestorer", "MainForm_Width", -1), width);
        }
    }

    void statusBarFont() {
        MainWindow& f = MakeForm();
        // Child widgets inherit the window's font unless they are given their own, so the bold
        // here is what the status bar has to override.
        QVERIFY(f.font().bold());
        for (QWidget* w : std::initializer_list<QWidget*>{f.statusBar(), f.SizePanel(), f.PositionPanel(),
                                                          f.RectPanel(), f.ColorPanel(), f.HintPanel()}) {
            QCOMPARE(w->font().family(), QStringLiteral("Arial"));
            QCOMPARE(w->font().pixelSize(), 11);
            QVERIFY2(!w->font().bold(), qPrintable(w->objectName()));
            // font() tells what was asked for and QFontInfo what the system really picked; neither
            // may be bold.
            QVERIFY(!QFontInfo(w->font()).bold());
        }
    }

    void mouseMoveWithoutDocumentEmptiesPanelPos() {
        MainWindow& f = MakeForm();
        f.PositionPanel()->setText(QStringLiteral("12, 34"));
        // Built by hand with no button pressed and sent to a child panel, so the window must
        // notice mouse moves over its children. sendEvent delivers at once, which is why there is
        // no wait before the comparison.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), f.HintPanel()->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.HintPanel(), &move);
        QCOMPARE(f.PositionPanel()->text(), QString());
    }

    void cursors() {
        MainWindow& f = MakeForm();
        QCOMPARE(f.Cursor(crDefault).shape(), Qt::ArrowCursor);
        // 7 is a number without a cursor of its own and falls back to the arrow.
        QCOMPARE(f.Cursor(7).shape(), Qt::ArrowCursor);
        // Relies on the cursor numbers from crCross to crMove being consecutive. The name table
        // starts at 0 and the numbers at 1, hence the n - 1 below.
        for (int n = crCross; n <= crMove; ++n) {
            const QCursor c = f.Cursor(n);
            QCOMPARE(c.shape(), Qt::BitmapCursor);
            const QImage image = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), QSize(32, 32));
            const QPoint hot =
                CursorTable::HotSpot(QString::fromLatin1(CursorTable::ResourceNames[size_t(n - 1)]));
            QCOMPARE(c.hotSpot(), hot);
            // The hot spot is a black pixel of the figure.
            QCOMPARE(image.pixel(hot), 0xFF000000u);
        }
    }

    void splashWindow() {
        SplashScreen intro;
        QCOMPARE(intro.windowTitle(), QStringLiteral("Intro"));
        QVERIFY(intro.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(intro.size(), QSize(299, 127));
        QCOMPARE(intro.TitlePanel()->size(), QSize(299, 127));
        QCOMPARE(intro.TitleLabel()->Text(), QStringLiteral("RADUZUZI V 1.3"));
        QCOMPARE(intro.TitleLabel()->font().pixelSize(), 27);
        QVERIFY(intro.TitleLabel()->font().bold());
        const QImage car = intro.CarLabel()->pixmap().toImage();
        const QImage brush = intro.BrushLabel()->pixmap().toImage();
        QCOMPARE(car.size(), QSize(73, 32));
        QCOMPARE(brush.size(), QSize(73, 32));
        // The car's silver pixels are transparent, the brush keeps its silver ground.
        QCOMPARE(qAlpha(car.pixel(0, 0)), 0);
        // The corner checked above is background, and this point lies on the car itself, so making
        // silver transparent must not have removed the whole picture.
        QVERIFY(qAlpha(car.pixel(30, 20)) == 255);
        QCOMPARE(brush.pixel(72, 0) & 0xFFFFFF, 0xC0C0C0u);
        QVERIFY(intro.CarLabel()->geometry().right() < intro.BrushLabel()->geometry().left());
        QVERIFY(intro.CarLabel()->geometry().bottom() < intro.TitleLabel()->geometry().top());
        // grab() draws the window into an image without showing it, so no event processing is
        // needed.
        const QImage shot = intro.grab().toImage();
        // Black text over its gray shadow on silver.
        bool black = false, gray = false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
                // Black is counted only below row 56, so that dark pixels further up, where the
                // pictures are, can't pass for the title.
                black = black || (c == 0x000000 && y > 56);
                gray = gray || c == 0x808080;
            }
        QVERIFY(black);
        QVERIFY(gray);
    }

    void aboutBox() {
        MainWindow& f = MakeForm();
        bool seen = false;
        // The trigger below doesn't return while the modal box is open, so the checks are
        // scheduled first and run inside the box's own event loop.
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            // If some other window or none is modal, `seen` stays false and the test fails after
            // the trigger returns.
            if (!box) return;
            seen = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("About"));
            QCOMPARE(box->TitleLabel()->Text(), QStringLiteral("RADUZUZI V 1.3"));
            QCOMPARE(box->OkButton()->text(), QStringLiteral("Ok"));
            QVERIFY(box->OkButton()->isDefault());
            // Closes the box, which lets the trigger below return.
            QTest::mouseClick(box->OkButton(), Qt::LeftButton);
        });
        f.Commands().Action(CommandId::About)->trigger();
        QVERIFY(seen);
        QVERIFY(!f.findChild<AboutBox*>()); // destroyed again
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
