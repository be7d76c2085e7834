// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's part in the selection and clipboard commands: tool
// buttons end a floating piece, the drop puts the Arrow button down, moves
// over the frame reach the piece, Paste As New Image makes its window.

#include "app/main_window.h"
#include "app/speed_button_group.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/scroll_box.h"
#include "edit/clipboard_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

QImage Pattern(int width, int height) {
    // The value written is 1 + (x * 7 + y * 31) % 190, so indexes run from 1 to 190 and 0 stays
    // unused. At (50, 5) that is 1 + 505 % 190 = 126. Writing bytes through scanLine needs the
    // 8-bit picture that the fixture returns.
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 7 + y * 31) % 190);
    return p;
}

// Compares palette indexes, not colours: two pictures with different colour tables still match
// when their indexes do. The size test comes first because it also keeps every pixelIndex call on
// b within range.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y)) return false;
    return true;
}

} // namespace

// Each test makes its own main window with MakeForm after init has pointed the settings at a fresh
// folder. Placing then brings a document to the state where a pasted piece follows the mouse, and
// the tests end that state in different ways.
class TestMainWindowEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the folder, so the window is destroyed before it even when cleanup did not
    // run.
    std::unique_ptr<MainWindow> form;
    // Not owned: it points at the object that Install returns by reference, and init sets it anew
    // before each test.
    ScriptedDialogs* dialogs = nullptr;

    // The returned reference holds until cleanup or the next MakeForm. Events are processed once
    // after show so that the window has handled its show and layout events before a test clicks in
    // it.
    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    // A document with a 200 x 120 picture and a 20 x 10 piece floating over it
    // at (100, 50).
    DocumentWindow* Placing(MainWindow& f) {
        const QImage picture = Pattern(200, 120);
        const QString path = dir->filePath("pic.bmp");
        // The file is built from the same indexes as Pattern, so a test can work out what lies
        // under the piece from the formula alone.
        BmpFixture::Write(path, BmpFixture::Build(200, 120, [&](int x, int y) {
                              return uint8_t(picture.pixelIndex(x, y));
                          }));
        DocumentWindow* doc = f.NewDocumentWindow();
        doc->OpenImageFile(path);
        // The clipboard takes ownership of the mime data, hence release(). The piece is filled
        // with index 77, which tells it from the picture at the pixel checked later.
        QGuiApplication::clipboard()->setMimeData(PieceMimeData(BmpFixture::Picture(20, 10, 77)).release());
        f.Trigger(CommandId::PasteAsNewSelection);
        QCoreApplication::processEvents();
        // The piece hangs centred on the pointer: at (100, 50) a 20 x 10 piece has its left edge
        // at 90 and its top at 45. No button is released, so it still floats when this returns.
        doc->MouseMoved(doc->PaintBox(), Qt::NoModifier, QPoint(100, 50));
        return doc;
    }

private slots:
    // The folder and both variables must be set before MakeForm, since the window is built under
    // whatever they name at that time. The clipboard is emptied so that a picture left by an
    // earlier test does not enable Paste.
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        qputenv("XDG_CONFIG_HOME", dir->filePath("config").toUtf8());
        // The recovery records of the documents stay in the test's folder too.
        qputenv("XDG_STATE_HOME", dir->filePath("state").toUtf8());
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        // The window goes first, while its folder and the variables still stand.
        form.reset();
        // processEvents alone leaves deleteLater objects alive when no event loop is running, so
        // their deferred deletes are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QGuiApplication::clipboard()->clear();
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }

    void toolButtonEndsThePlacement_data() {
        // The tool buttons by their tool; -1: none.
        QTest::addColumn<int>("button");
        // A negative value skips both the extra document and the click that chooses a tool.
        QTest::addColumn<int>("downBefore"); // the tool chosen before the placement
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("cursor");
        QTest::newRow("pen") << int(ToolKind::Pen) << -1 << int(ToolKind::Pen) << int(crPen);
        // The button clicked is the one chosen before the paste; the click must still end the
        // placement and choose the tool again.
        QTest::newRow("selection, down before") << int(ToolKind::Selection) << int(ToolKind::Selection)
                                                << int(ToolKind::Selection) << int(crCross);
        QTest::newRow("line, another down before")
            << int(ToolKind::Line) << int(ToolKind::Floodfill) << int(ToolKind::Line) << int(crCross);
        QTest::newRow("arrow") << int(ToolKind::None) << -1 << int(ToolKind::None) << int(crDefault);
    }
    void toolButtonEndsThePlacement() {
        QFETCH(int, button);
        QFETCH(int, downBefore);
        QFETCH(int, tool);
        QFETCH(int, cursor);
        MainWindow& f = MakeForm();
        if (downBefore >= 0) {
            f.NewDocumentWindow();
            QTest::mouseClick(f.ToolButton(ToolKind(downBefore)), Qt::LeftButton);
        }
        DocumentWindow* doc = Placing(f);
        QVERIFY(doc->Gesture().Tracking());
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::PlacePaste));
        // A deep copy, so that a later change to the stored picture cannot change the reference
        // too.
        const QImage stored = doc->Document().Store().Image.copy();

        QToolButton* b = f.ToolButton(ToolKind(button));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(int(f.State().CurrentTool), tool);
        QVERIFY(b->isChecked());
        // QCOMPARE wants both sides of one type, hence the cast to the base class.
        QCOMPARE(f.Tools()->Group()->DownButton(), static_cast<QAbstractButton*>(b));
        QVERIFY(!doc->Gesture().Tracking());
        QCOMPARE(int(doc->Gesture().WindowTool()), tool);
        QCOMPARE(doc->ScrollView()->cursor(), f.Cursor(cursor));
        // The frame is gone, nothing was committed, no undo step.
        QVERIFY(SamePixels(doc->Document().Picture(), stored));
        QVERIFY(SamePixels(doc->Document().Store().Image, stored));
        QVERIFY(!doc->Document().UndoAvailable());
        QVERIFY(!f.UndoButton()->isEnabled());
        // The release that would have dropped it does nothing now.
        doc->MouseReleased(doc->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
        QVERIFY(!doc->Document().UndoAvailable());
        QVERIFY(SamePixels(doc->Document().Store().Image, stored));
    }

    // Over the frame the piece follows at the frame's coordinates; a release
    // there drops it at the last point and the Arrow button goes down.
    void moveAndReleaseOverTheFrame() {
        MainWindow& f = MakeForm();
        f.NewDocumentWindow();
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        DocumentWindow* doc = Placing(f);
        QWidget* panel = f.SizePanel();
        QTest::mouseMove(panel, QPoint(60, 5));
        const QPoint at = QPoint(60, 5);
        QCOMPARE(doc->Gesture().LastPoint(), at);
        // The panel's own coordinates are used without mapping: (60, 5) puts the corner of the
        // piece at (50, 0).
        QCOMPARE(doc->Document().Selection().Left, at.x() - 10);
        QCOMPARE(doc->Document().Selection().Top, at.y() - 5);
        // The point (300, 300) must have no effect; the piece lands where the last move left it.
        QTest::mouseRelease(&f, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QVERIFY(!doc->Gesture().Tracking());
        QVERIFY(doc->Document().UndoAvailable());
        QVERIFY(f.UndoButton()->isEnabled());
        // Pixel (50, 5) is in the leftmost column of the dropped piece. Pattern gives 126 there,
        // so 77 proves that the piece was written into the stored picture.
        QCOMPARE(doc->Document().Store().Image.pixelIndex(at.x() - 10, at.y()), 77);
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::None));
        QVERIFY(f.ToolButton(ToolKind::None)->isChecked());
        // The tool used before the paste does not come back after the drop.
        QVERIFY(!f.ToolButton(ToolKind::Pen)->isChecked());
        QCOMPARE(doc->ScrollView()->cursor().shape(), Qt::ArrowCursor);
    }

    // A picture that another program puts on the clipboard reaches the
    // active document's Paste items at once; the others wait for activation.
    void clipboardChangesReachTheActiveDocument() {
        MainWindow& f = MakeForm();
        DocumentWindow* first = f.NewDocumentWindow();
        DocumentWindow* second = f.NewDocumentWindow();
        QCOMPARE(f.ActiveDocument(), second);
        QAction* paste = f.Commands().Submenu(CommandId::PasteMenu)->menuAction();
        QAbstractButton* pasteButton = f.Commands().BarButtonOf(CommandId::PasteAsNewSelection);
        QVERIFY(!paste->isEnabled() && !pasteButton->isEnabled());
        QGuiApplication::clipboard()->setMimeData(PieceMimeData(Pattern(3, 3)).release());
        // No events are processed since the clipboard was set, so the change must have been
        // handled inside that call.
        QVERIFY(paste->isEnabled() && pasteButton->isEnabled());
        QVERIFY(!first->Document().Commands().Paste);
        // Ctrl+V in the frame now pastes.
        QTest::keyClick(&f, Qt::Key_V, Qt::ControlModifier);
        // The two empty documents stay and the paste adds a third, which becomes the active one.
        QCOMPARE(f.DocumentCount(), 3);
        QCOMPARE(f.ActiveDocument()->windowTitle(), QStringLiteral("NONAME"));
        QGuiApplication::clipboard()->clear();
        QVERIFY(!paste->isEnabled());
    }

    void pasteAsNewImage() {
        MainWindow& f = MakeForm();
        QGuiApplication::clipboard()->setMimeData(PieceMimeData(Pattern(30, 20)).release());
        f.PasteAsNewImage();
        QCOMPARE(f.DocumentCount(), 1);
        DocumentWindow* doc = f.ActiveDocument();
        QCOMPARE(doc->windowTitle(), QStringLiteral("NONAME"));
        QVERIFY(SamePixels(doc->Document().Picture(), Pattern(30, 20)));
        QCOMPARE(f.SizePanel()->text(), QStringLiteral("Image : 30 x 20 100%"));
        // Through the menu item as well.
        f.Commands().Action(CommandId::PasteAsNewImage)->trigger();
        // The clipboard still holds the picture, so the same paste works a second time and opens
        // another window.
        QCOMPARE(f.DocumentCount(), 2);
        QVERIFY(dialogs->Log.empty());
    }

    void pasteAsNewImageRefusesAHugePicture() {
        MainWindow& f = MakeForm();
        // One pixel wide keeps the test data small while the height alone goes over the limit.
        QImage big(1, 20000, QImage::Format_RGB32);
        big.fill(GameColor(40));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "png").write(big));
        // Passed to the clipboard below, which then owns it, so nothing here deletes it.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(data);
        f.PasteAsNewImage();
        // The refusal leaves no empty window behind, and the list compare also proves that exactly
        // one error was shown.
        QCOMPARE(f.DocumentCount(), 0);
        QCOMPARE(dialogs->Texts("error"), QStringList{PictureTooLargeMessage(QSize(1, 20000))});
    }
};

QTEST_MAIN(TestMainWindowEdit)
#include "test_main_window_edit.moc"
