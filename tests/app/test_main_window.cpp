#include "app/about_box.h"
#include "app/color_well.h"
#include "app/cursor_table.h"
#include "app/main_window.h"
#include "app/palette_window.h"
#include "app/pictures.h"
#include "app/settings_file.h"
#include "app/speed_button_group.h"
#include "app/splash_screen.h"
#include "document/document_window.h"
#include "document/scroll_box.h"
#include "image/game_palette.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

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
    const int stride = (width + 3) & ~3;
    const int imageSize = stride * height;
    QByteArray b;
    auto u16 = [&b](uint32_t v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.append("BM");
    u32(1078 + imageSize);
    u32(0);
    u32(1078);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(8);
    u32(0);
    u32(uint32_t(imageSize));
    u32(0);
    u32(0);
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        b.append(char(GameBlue[i]));
        b.append(char(GameGreen[i]));
        b.append(char(GameRed[i]));
        b.append(char(0));
    }
    b.append(QByteArray(imageSize, char(fill)));
    return b;
}

QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    return titles;
}

void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;

    // A fresh settings directory; the settings file gets `ini` when given.
    void FreshConfig(const QByteArray& ini = QByteArray()) {
        home.emplace();
        QVERIFY(home->isValid());
        if (!ini.isNull()) WriteBytes(SettingsFilePath(), ini);
    }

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

    SettingsFile Settings() const { return SettingsFile(); }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        FreshConfig();
    }

    void cleanup() {
        form.reset();
        ProcessDeletes();
        home.reset();
    }

    void initialWindow() {
        MainWindow& f = MakeForm();
        QCOMPARE(f.windowTitle(), QStringLiteral("RadUzuzi"));
        QCOMPARE(f.pos(), QPoint(118, 104));
        QCOMPARE(f.size(), QSize(770, 559));
        QCOMPARE(f.ReservedPanel()->height(), 38);
        QCOMPARE(f.PCXTool()->width(), 58);
        QVERIFY(!f.PCXTool()->isEnabled());
        QCOMPARE(f.btnFileOpen()->toolTip(), QStringLiteral("Open File"));
        QCOMPARE(f.SpeedButton3()->toolTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.SpeedButton3()->statusTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.ClearButton()->text(), QStringLiteral("Clear"));
        QCOMPARE(f.ClearButton()->statusTip(), QStringLiteral("Clears the whole car"));
        QCOMPARE(f.UndoButton()->text(), QStringLiteral("Undo"));
        QVERIFY(!f.UndoButton()->isEnabled());
        QVERIFY(!f.ClearButton()->isEnabled());
        QVERIFY(f.Arrow()->isChecked());
        QCOMPARE(f.PanelSize()->width(), 183);
        QCOMPARE(f.PanelPos()->width(), 106);
        QCOMPARE(f.PanelRect()->width(), 197);
        QCOMPARE(f.PanelCol()->width(), 135);
        QCOMPARE(f.PanelCol()->text(), QStringLiteral("R : 19 G : 19 B : 19"));
        QCOMPARE(f.ToolbarHost(), static_cast<QWidget*>(f.ReservedPanel()));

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
        for (QAction* a : {f.CmTile(), f.CmTileHorz(), f.CmCascade(), f.CmArrangeIcons(), f.CmCloseAll()})
            QVERIFY(!a->isEnabled());
        QVERIFY(f.CmShowPalette()->isChecked());
        QCOMPARE(f.MDIClose()->statusTip(), QStringLiteral("Exit Program"));
        QCOMPARE(f.CmCloseAll()->statusTip(), QStringLiteral("Close all Windows"));
    }

    void wellsShowTheirColours() {
        MainWindow& f = MakeForm();
        f.State().ForeIndex = 17;
        f.State().BackIndex = 100;
        f.InvalidateWells();
        const QImage fore = f.ForeGround()->grab().toImage();
        const QImage back = f.BackGround()->grab().toImage();
        QCOMPARE(fore.size(), QSize(31, 31));
        QCOMPARE(back.size(), QSize(31, 31));
        QCOMPARE(fore.pixel(0, 0) | 0xFF000000, GameColor(17));
        QCOMPARE(fore.pixel(30, 30) | 0xFF000000, GameColor(17));
        QCOMPARE(back.pixel(15, 15) | 0xFF000000, GameColor(100));
        QCOMPARE(
            f.PanelCol()->text(),
            QStringLiteral("R : %1 G : %2 B : %3").arg(GameRed[17]).arg(GameGreen[17]).arg(GameBlue[17]));
        // The foreground box lies over the top left of the background box.
        const QPoint foreAt = f.ForeGround()->mapTo(f.PCXTool(), QPoint(0, 0));
        const QPoint backAt = f.BackGround()->mapTo(f.PCXTool(), QPoint(0, 0));
        QCOMPARE(backAt - foreAt, QPoint(10, 17));
        QCOMPARE(f.PCXTool()->childAt(backAt + QPoint(1, 1))->objectName(), QStringLiteral("ForeGround"));
    }

    void toolButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("cursor");
        QTest::newRow("selection") << "CutButton" << 1 << int(crCross);
        QTest::newRow("pen") << "BrushButton" << 2 << int(crPen);
        QTest::newRow("pick") << "PickButton" << 3 << int(crPick);
        QTest::newRow("line") << "SpeedButton7" << 4 << int(crCross);
        QTest::newRow("fill") << "FillButton" << 5 << int(crFill);
        QTest::newRow("hollow rect") << "SpeedButton9" << 6 << int(crCross);
        QTest::newRow("filled rect") << "SpeedButton10" << 7 << int(crCross);
        QTest::newRow("hollow ellipse") << "SpeedButton11" << 8 << int(crCross);
        QTest::newRow("filled ellipse") << "SpeedButton12" << 9 << int(crCross);
    }

    void toolButtons() {
        QFETCH(QString, button);
        QFETCH(int, tool);
        QFETCH(int, cursor);
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        QVERIFY(f.PCXTool()->isEnabled());
        auto* b = f.PCXTool()->findChild<QToolButton*>(button);
        QVERIFY(b);

        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), tool);
        QVERIFY(b->isChecked());
        QCOMPARE(f.ToolGroup()->DownButton(), static_cast<QAbstractButton*>(b));
        QVERIFY(!f.Arrow()->isChecked());
        QCOMPARE(doc->ScrollView()->cursor(), f.Cursor(cursor));

        // The current tool's button clicked once more releases it.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(!b->isChecked());
        QVERIFY(f.Arrow()->isChecked());
        QCOMPARE(f.ToolGroup()->DownButton(), static_cast<QAbstractButton*>(f.Arrow()));
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    void switchingToolsKeepsOneDown() {
        MainWindow& f = MakeForm();
        f.NewDocumentWindow();
        QTest::mouseClick(f.BrushButton(), Qt::LeftButton);
        QTest::mouseClick(f.FillButton(), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 5);
        int down = 0;
        for (QAbstractButton* b : f.ToolGroup()->Buttons())
            down += b->isChecked() ? 1 : 0;
        QCOMPARE(down, 1);
        QVERIFY(f.FillButton()->isChecked());
        QCOMPARE(f.ToolGroup()->Buttons().size(), 11); // the text button is in the group too
    }

    void arrowWhileDown() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        f.PanelRect()->setText(QStringLiteral("(1,1) - (5,5) (4-4)"));
        QVERIFY(f.Arrow()->isChecked());
        QTest::mouseClick(f.Arrow(), Qt::LeftButton);
        QVERIFY(f.Arrow()->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(!doc->Document().HasSelection());
        QCOMPARE(f.PanelRect()->text(), QString());
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    void arrowAfterTool() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        QTest::mouseClick(f.SpeedButton9(), Qt::LeftButton);
        QTest::mouseClick(f.Arrow(), Qt::LeftButton);
        QVERIFY(f.Arrow()->isChecked());
        QVERIFY(!f.SpeedButton9()->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    void selectionToolKeepsPanelRect() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        doc->cmCut()->setEnabled(true);
        doc->btnCopy()->setEnabled(true);
        f.PanelRect()->setText(QStringLiteral("(10,20) - (50,60) (40-40)"));
        QTest::mouseClick(f.CutButton(), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 1);
        QVERIFY(!doc->Document().HasSelection());
        QVERIFY(!doc->cmCut()->isEnabled());
        QVERIFY(!doc->btnCopy()->isEnabled());
        QCOMPARE(f.PanelRect()->text(), QStringLiteral("(10,20) - (50,60) (40-40)"));
    }

    void noDocumentChangesNothing() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.PCXTool()->isEnabled());
        QTest::mouseClick(f.BrushButton(), Qt::LeftButton);
        QTest::mouseClick(f.Arrow(), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 0);
        QVERIFY(f.Arrow()->isChecked());
        QVERIFY(!f.BrushButton()->isChecked());
        // Called directly (as other code may), the handlers still do nothing.
        f.PanelRect()->setText(QStringLiteral("kept"));
        f.BrushButton()->setChecked(true);
        f.SpeedButtonsClick(f.BrushButton());
        QCOMPARE(int(f.State().CurrentTool), 0);
        f.ArrowClick();
        QCOMPARE(f.PanelRect()->text(), QStringLiteral("kept"));
        f.UndoButtonClick();
        f.ClearButtonClick();
        QVERIFY(!QApplication::overrideCursor());
    }

    void closingLastWindow() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        for (QAction* a : {f.CmTile(), f.CmTileHorz(), f.CmCascade(), f.CmArrangeIcons(), f.CmCloseAll()})
            QVERIFY(a->isEnabled());
        QTest::mouseClick(f.BrushButton(), Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), 2);
        f.PanelSize()->setText(QStringLiteral("Image : 256 x 164 Car File  100%"));
        doc->cmClose()->trigger();
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(f.Arrow()->isChecked());
        QVERIFY(!f.BrushButton()->isChecked());
        QCOMPARE(int(f.State().CurrentTool), 0);
        for (QAction* a : {f.CmTile(), f.CmTileHorz(), f.CmCascade(), f.CmArrangeIcons(), f.CmCloseAll()})
            QVERIFY(!a->isEnabled());
        QVERIFY(!f.PCXTool()->isEnabled());
        QCOMPARE(f.PanelSize()->text(), QString());
        QCOMPARE(MenuTitles(f.menuBar()), QStringList({"&File", "&Options", "&Window", "&Help"}));
        QVERIFY(f.WindowListActions().isEmpty());
    }

    void closingOneOfTwoKeepsTool() {
        MainWindow& f = MakeForm();
        f.NewDocumentWindow();
        DocumentWindow* second = f.NewDocumentWindow();
        QTest::mouseClick(f.BrushButton(), Qt::LeftButton);
        delete second;
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 1);
        QVERIFY(f.PCXTool()->isEnabled());
        QCOMPARE(int(f.State().CurrentTool), 2);
        QVERIFY(f.BrushButton()->isChecked());
        QVERIFY(f.CmCloseAll()->isEnabled());
    }

    void menuMerging() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        QCOMPARE(MenuTitles(f.menuBar()),
                 QStringList({"&File", "&Edit", "&Image", "&Zoom", "&Options", "&Window", "&Help"}));
        // The document's "&File" replaces the main one.
        QCOMPARE(f.menuBar()->actions().first(), first->CmFile()->menuAction());
        QVERIFY(!f.menuBar()->actions().contains(f.CmFile()->menuAction()));

        DocumentWindow* second = f.NewDocumentWindow();
        QCOMPARE(f.ActiveDocument(), second);
        QCOMPARE(f.menuBar()->actions().first(), second->CmFile()->menuAction());
        QVERIFY(!f.menuBar()->actions().contains(first->cmEdit()->menuAction()));
        QCOMPARE(MenuTitles(f.menuBar()).size(), 7);

        f.MdiArea()->setActiveSubWindow(first);
        QCOMPARE(f.ActiveDocument(), first);
        QCOMPARE(f.menuBar()->actions().first(), first->CmFile()->menuAction());
        QCOMPARE(f.menuBar()->actions().at(3), first->CmZoom()->menuAction());

        delete first;
        delete second;
        ProcessDeletes();
        QCOMPARE(MenuTitles(f.menuBar()), QStringList({"&File", "&Options", "&Window", "&Help"}));
        QCOMPARE(f.menuBar()->actions().first(), f.CmFile()->menuAction());
    }

    void activationMovesButtonBar() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        QCOMPARE(first->ChildMousePalette()->parentWidget(), static_cast<QWidget*>(f.ReservedPanel()));
        DocumentWindow* second = f.NewDocumentWindow();
        QCOMPARE(second->ChildMousePalette()->parentWidget(), static_cast<QWidget*>(f.ReservedPanel()));
        QVERIFY(first->ChildMousePalette()->parentWidget() != f.ReservedPanel());
        // The global buttons stay usable over the bar.
        QCOMPARE(f.ReservedPanel()->childAt(f.btnFileOpen()->geometry().center()),
                 static_cast<QWidget*>(f.btnFileOpen()));
    }

    void frameLosingFocusKeepsDocumentActive() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().Select({1, 1, 5, 5});
        // What the area reports when another window (the palette) takes the focus.
        emit f.MdiArea()->subWindowActivated(nullptr);
        QCOMPARE(f.ActiveDocument(), doc);
        QVERIFY(doc->Document().HasSelection());
        QCOMPARE(doc->ChildMousePalette()->parentWidget(), static_cast<QWidget*>(f.ReservedPanel()));
        QCOMPARE(MenuTitles(f.menuBar()).size(), 7);
        QVERIFY(f.PCXTool()->isEnabled());
        // Coming back to the frame does not activate the document a second time.
        f.PanelRect()->setText(QStringLiteral("kept"));
        emit f.MdiArea()->subWindowActivated(doc);
        QCOMPARE(f.PanelRect()->text(), QStringLiteral("kept"));
    }

    void windowList() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        first->setWindowTitle(QStringLiteral("/cars/a&b.bmp"));
        DocumentWindow* second = f.NewDocumentWindow();
        second->setWindowTitle(QStringLiteral("/cars/two.bmp"));
        f.RebuildWindowList();
        const QList<QAction*> items = f.WindowListActions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("&1 /cars/a&&b.bmp"));
        QCOMPARE(items[1]->text(), QStringLiteral("&2 /cars/two.bmp"));
        QVERIFY(!items[0]->isChecked());
        QVERIFY(items[1]->isChecked());
        QVERIFY(f.CmWindow()->actions().contains(items[0]));
        items[0]->trigger();
        QCOMPARE(f.ActiveDocument(), first);
    }

    void closeAllAsksNothing() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        a->Document().TakeSnapshot(); // an edit marks it modified
        b->Document().TakeSnapshot();
        QVERIFY(f.CmCloseAll()->isEnabled());
        f.CmCloseAll()->trigger();
        ProcessDeletes();
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(dialogs->Log.empty());
        QVERIFY(!f.PCXTool()->isEnabled());
    }

    void destroyedWithReleasesPending() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        QPointer<DocumentWindow> b = f.NewDocumentWindow();
        a->close();
        f.CmCloseAll()->trigger();
        form.reset(); // before the releases are processed
        ProcessDeletes();
        QVERIFY(!b);
        QVERIFY(!MainWindow::Instance());
    }

    void exitAsksEveryDocument() {
        MainWindow& f = MakeForm();
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->Document().TakeSnapshot(); // an edit marks it modified
        doc->Document().SetFileName(doc->windowTitle());
        dialogs->ConfirmAnswers = {Dialogs::Answer::Cancel};
        f.MDIClose()->trigger();
        QCOMPARE(dialogs->Texts("confirm").size(), 1);
        QVERIFY(f.isVisible());
        QVERIFY(!QFile::exists(SettingsFilePath())); // nothing written when the close is refused

        dialogs->ConfirmAnswers = {Dialogs::Answer::No};
        QTest::mouseClick(f.SpeedButton3(), Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    void tiling() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        const QRect area = f.MdiArea()->viewport()->rect();

        f.CmTile()->trigger();
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Vertical);
        QCOMPARE(a->geometry().top(), area.top());
        QCOMPARE(b->geometry().top(), area.top());
        QCOMPARE(a->height(), area.height());
        QCOMPARE(a->width() + b->width(), area.width());
        QCOMPARE(b->geometry().left(), area.left()); // the active window comes first
        QCOMPARE(a->geometry().left(), b->geometry().right() + 1);

        f.CmTileHorz()->trigger();
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Horizontal);
        QCOMPARE(a->geometry().left(), area.left());
        QCOMPARE(b->geometry().left(), area.left());
        QCOMPARE(a->width(), area.width());
        QCOMPARE(a->height() + b->height(), area.height());
        QCOMPARE(a->geometry().top(), b->geometry().bottom() + 1);
    }

    void tilingFromDocumentButtons() {
        MainWindow& f = MakeForm();
        DocumentWindow* a = f.NewDocumentWindow();
        DocumentWindow* b = f.NewDocumentWindow();
        b->CmTileHorzClick(); // the document's forwarding command
        QCOMPARE(f.TileMode(), MainWindow::TileModes::Horizontal);
        QCOMPARE(a->width(), f.MdiArea()->viewport()->width());
    }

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
        MainWindow& f = MakeForm(false);
        f.SetDisplayDepth([depth] { return depth; });
        f.show();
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
        QVERIFY(homeDir.startsWith(home->Root())); // the test's own home
        if (pictures) QVERIFY(QDir(homeDir).mkpath(QStringLiteral("Pictures")));
        MainWindow& f = MakeForm();
        QCOMPARE(int(f.State().AutoSave), 0);
        QVERIFY(!f.State().ShowGrid);
        QCOMPARE(f.Palette()->pos(), QPoint(468, 315));
        const QString programDir = homeDir + (pictures ? QStringLiteral("/Pictures/") : QStringLiteral("/"));
        QCOMPARE(f.State().WorkDir, programDir);
        f.MDIOpen()->trigger(); // cancelled
        QCOMPARE(dialogs->Log.size(), size_t(1));
        QCOMPARE(dialogs->Log[0].Kind, QStringLiteral("open"));
        QCOMPARE(dialogs->Log[0].Text, QStringLiteral("File Open"));
        QCOMPARE(dialogs->Log[0].Directory, programDir);
        QCOMPARE(dialogs->LastFilter, QStringLiteral("BMP Files (*.BMP *.bmp)"));
        QCOMPARE(dialogs->LastSuffix, QStringLiteral("BMP"));
    }

    void settingsRead_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QPoint>("palette");
        QTest::addColumn<QString>("workDir");
        QTest::newRow("hex X") << QByteArray("[Palette]\nX=0x1D4\nY=20\n") << 0 << false << QPoint(468, 20)
                               << "";
        QTest::newRow("autosave 7") << QByteArray("[Options]\nAutoSave=7\n") << 0 << false << QPoint(468, 315)
                                    << "";
        QTest::newRow("autosave -1") << QByteArray("[Options]\nAutoSave=-1\n") << 0 << false
                                     << QPoint(468, 315) << "";
        QTest::newRow("autosave 2") << QByteArray("[options]\nautosave=2\n") << 2 << false << QPoint(468, 315)
                                    << "";
        QTest::newRow("autosave text")
            << QByteArray("[Options]\nAutoSave=one\n") << 0 << false << QPoint(468, 315) << "";
        QTest::newRow("grid 5") << QByteArray("[Options]\nShowGrid=5\n") << 0 << true << QPoint(468, 315)
                                << "";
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
        FreshConfig(ini);
        MainWindow& f = MakeForm();
        QCOMPARE(int(f.State().AutoSave), autoSave);
        QCOMPARE(f.State().ShowGrid, grid);
        QCOMPARE(f.Palette()->pos(), palette);
        if (!workDir.isEmpty()) QCOMPARE(f.State().WorkDir, workDir);
    }

    void closeWritesSettings() {
        FreshConfig("; my "
                    "notes\n[Options]\nAutoSave=7\nShowGrid=5\n[WindowsRestorer]\nForm0_Left=3\n[Other]\nKey="
                    "Value\n");
        MainWindow& f = MakeForm();
        f.Palette()->move(100, 200);
        f.CmShowPalette()->trigger(); // hidden, and still written
        QVERIFY(!f.Palette()->isVisible());
        QVERIFY(!f.CmShowPalette()->isChecked());
        f.MDIClose()->trigger();
        QVERIFY(!f.isVisible());
        const SettingsFile ini;
        QCOMPARE(ini.ReadInteger("Palette", "X", -1), 100);
        QCOMPARE(ini.ReadInteger("Palette", "Y", -1), 200);
        QCOMPARE(ini.ReadString("Options", "ShowGrid", "?"), QStringLiteral("1"));
        QCOMPARE(ini.ReadString("Options", "AutoSave", "?"),
                 QStringLiteral("7")); // only the preferences write it
        QCOMPARE(ini.ReadString("Other", "Key", "?"), QStringLiteral("Value"));
        QVERIFY(ini.ReadSectionKeys("WindowsRestorer").isEmpty());
        QVERIFY(ReadBytes(SettingsFilePath()).startsWith("; my notes\n"));
        QVERIFY(!ReadBytes(SettingsFilePath()).contains("WindowsRestorer"));
    }

    void closeWritesGridOff() {
        FreshConfig("[Options]\nShowGrid=1\n");
        MainWindow& f = MakeForm();
        f.State().ShowGrid = false;
        f.close();
        QCOMPARE(Settings().ReadString("Options", "ShowGrid", "?"), QStringLiteral("0"));
    }

    void showPaletteToggle() {
        MainWindow& f = MakeForm();
        QVERIFY(f.Palette()->isVisible());
        f.CmShowPaletteClick();
        QVERIFY(!f.CmShowPalette()->isChecked());
        QVERIFY(!f.Palette()->isVisible());
        f.CmShowPalette()->trigger();
        QVERIFY(f.CmShowPalette()->isChecked());
        QVERIFY(f.Palette()->isVisible());
    }

    void openCancelledBeforeAnyChoice() {
        MainWindow& f = MakeForm();
        QVERIFY(!f.State().WorkDir.isEmpty());
        f.MDIOpen()->trigger();
        QCOMPARE(f.State().WorkDir, QString());
        QVERIFY(ReadBytes(SettingsFilePath()).contains("[Paths]"));
        QCOMPARE(Settings().ReadString("Paths", "WorkDir", "?"), QString());
        QCOMPARE(f.DocumentCount(), 0);
        // The next dialog starts in the current directory.
        f.MDIOpen()->trigger();
        QCOMPARE(dialogs->Log.back().Directory, QString());
    }

    void openCreatesDocument() {
        QTemporaryDir images;
        const QString path = images.path() + QStringLiteral("/CAR.BMP");
        WriteBytes(path, MakeBmp(300, 200, 40));
        MainWindow& f = MakeForm();
        dialogs->FileAnswers.push_back({true, path});
        QTest::mouseClick(f.btnFileOpen(), Qt::LeftButton);
        QCOMPARE(f.DocumentCount(), 1);
        DocumentWindow* doc = f.ActiveDocument();
        QVERIFY(doc);
        QCOMPARE(doc->Document().FileName(), path);
        QCOMPARE(doc->windowTitle(), path);
        QVERIFY(doc->Document().HasImage());
        QVERIFY(f.PCXTool()->isEnabled());
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/'));
        QCOMPARE(Settings().ReadString("Paths", "WorkDir", "?"), images.path() + QLatin1Char('/'));
        QCOMPARE(f.PanelSize()->text(), QStringLiteral("Image : 300 x 200 100%"));

        // Cancel keeps the dialog's name, so WorkDir stays; the dialog starts there.
        f.MDIOpen()->trigger();
        QCOMPARE(dialogs->LastFileName, path);
        QCOMPARE(dialogs->Log.back().Directory, images.path() + QLatin1Char('/'));
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/'));
        QCOMPARE(f.DocumentCount(), 1);
    }

    void openMissingFile() {
        QTemporaryDir images;
        const QString path = images.path() + QStringLiteral("/GONE.BMP");
        MainWindow& f = MakeForm();
        dialogs->FileAnswers.push_back({true, path});
        f.MDIOpenClick();
        ProcessDeletes();
        QCOMPARE(dialogs->Texts("error").size(), 1);
        QVERIFY(dialogs->Texts("error").first().contains(path));
        QCOMPARE(f.DocumentCount(), 0);
        QVERIFY(!f.PCXTool()->isEnabled());
        QCOMPARE(f.State().WorkDir, images.path() + QLatin1Char('/')); // updated all the same
    }

    void settingsWriteFailure() {
        // A plain file where the settings directory should be cannot be written through.
        WriteBytes(home->ConfigHome() + QStringLiteral("/RadUzuzi"), "not a directory");
        MainWindow& f = MakeForm();
        f.MDIOpen()->trigger();
        QCOMPARE(dialogs->Texts("error"), QStringList({"Unable to write to " + SettingsFilePath()}));
        // Closing still ends the program after the message.
        f.MDIClose()->trigger();
        QCOMPARE(dialogs->Texts("error").size(), 2);
        QVERIFY(!f.isVisible());
    }

    void statusTips() {
        MainWindow& f = MakeForm();
        f.MDIOpen()->showStatusText(f.menuBar());
        QCOMPARE(f.PanelStatus()->text(), QStringLiteral("Open File"));
        f.CmAbout()->showStatusText(f.menuBar());
        QCOMPARE(f.PanelStatus()->text(), QStringLiteral("About the Program"));
        QTest::mouseMove(f.ClearButton());
        QTRY_COMPARE(f.PanelStatus()->text(), QStringLiteral("Clears the whole car"));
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
        if (width > 0)
            FreshConfig(
                "[Options]\nAutoSave=1\n[WindowsRestorer]\nMainForm_Width=" + QByteArray::number(width) +
                "\nMainForm_Height=400\nMainForm_Left=10\nMainForm_Top=10\n");
        MainWindow& f = MakeForm();
        const int expected = width > 0 ? width : 770;
        QCOMPARE(f.width(), expected);
        QVERIFY(f.minimumSizeHint().width() <= expected);
        // Every hint of the main menu, as the menus show them.
        for (QMenu* menu : {f.CmFile(), f.Tools1(), f.CmWindow(), f.CmHelpMenu()}) {
            menu->popup(f.mapToGlobal(QPoint(10, 10)));
            for (QAction* a : menu->actions()) {
                a->showStatusText(f.menuBar());
                QCoreApplication::processEvents();
                QCOMPARE(f.PanelStatus()->text(), a->statusTip());
                QCOMPARE(f.width(), expected);
            }
            menu->hide();
        }
        f.PanelStatus()->setText(QString(200, QLatin1Char('W')));
        QCoreApplication::processEvents();
        QCOMPARE(f.width(), expected);
        if (width > 0) {
            f.MDIClose()->trigger();
            QCOMPARE(Settings().ReadInteger("WindowsRestorer", "MainForm_Width", -1), width);
        }
    }

    void statusBarFont() {
        MainWindow& f = MakeForm();
        QVERIFY(f.font().bold());
        for (QWidget* w : std::initializer_list<QWidget*>{f.Panel3(), f.PanelSize(), f.PanelPos(),
                                                          f.PanelRect(), f.PanelCol(), f.PanelStatus()}) {
            QCOMPARE(w->font().family(), QStringLiteral("Arial"));
            QCOMPARE(w->font().pixelSize(), 11);
            QVERIFY2(!w->font().bold(), qPrintable(w->objectName()));
            QVERIFY(!QFontInfo(w->font()).bold());
        }
    }

    void mouseMoveWithoutDocumentEmptiesPanelPos() {
        MainWindow& f = MakeForm();
        f.PanelPos()->setText(QStringLiteral("12, 34"));
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), f.PanelStatus()->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.PanelStatus(), &move);
        QCOMPARE(f.PanelPos()->text(), QString());
    }

    void cursors() {
        MainWindow& f = MakeForm();
        QCOMPARE(f.Cursor(crDefault).shape(), Qt::ArrowCursor);
        QCOMPARE(f.Cursor(7).shape(), Qt::ArrowCursor);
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
        QCOMPARE(intro.Panel1()->size(), QSize(299, 127));
        QCOMPARE(intro.CstStatic1()->Text(), QStringLiteral("RADUZUZI V 1.3"));
        QCOMPARE(intro.CstStatic1()->font().pixelSize(), 27);
        QVERIFY(intro.CstStatic1()->font().bold());
        const QImage car = intro.CstBitmap1()->pixmap().toImage();
        const QImage brush = intro.CstBitmap2()->pixmap().toImage();
        QCOMPARE(car.size(), QSize(73, 32));
        QCOMPARE(brush.size(), QSize(73, 32));
        // The car's silver pixels are transparent, the brush keeps its silver ground.
        QCOMPARE(qAlpha(car.pixel(0, 0)), 0);
        QVERIFY(qAlpha(car.pixel(30, 20)) == 255);
        QCOMPARE(brush.pixel(72, 0) & 0xFFFFFF, 0xC0C0C0u);
        QVERIFY(intro.CstBitmap1()->geometry().right() < intro.CstBitmap2()->geometry().left());
        QVERIFY(intro.CstBitmap1()->geometry().bottom() < intro.CstStatic1()->geometry().top());
        const QImage shot = intro.grab().toImage();
        // Black text over its gray shadow on silver.
        bool black = false, gray = false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
                black = black || (c == 0x000000 && y > 56);
                gray = gray || c == 0x808080;
            }
        QVERIFY(black);
        QVERIFY(gray);
    }

    void aboutBox() {
        MainWindow& f = MakeForm();
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("About"));
            QCOMPARE(box->CstStatic1()->Text(), QStringLiteral("RADUZUZI V 1.3"));
            QCOMPARE(box->OkButton()->text(), QStringLiteral("Ok"));
            QVERIFY(box->OkButton()->isDefault());
            QTest::mouseClick(box->OkButton(), Qt::LeftButton);
        });
        f.CmAbout()->trigger();
        QVERIFY(seen);
        QVERIFY(!f.findChild<AboutBox*>()); // destroyed again
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
