// SPDX-License-Identifier: GPL-3.0-or-later

// The command table and the surface built from it: one action per command
// with the row's text, keys and hint, every command with an item reachable
// in the menus, no key for two commands, the document's items only with a
// document window, the button bar's buttons where they always were, and the
// one wrapper around every command.

#include "document/command_surface.h"
#include "document/command_table.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Every action of `menu` and its submenus.
QList<QAction*> AllActions(QMenu* menu) {
    QList<QAction*> all;
    for (QAction* a : menu->actions()) {
        all << a;
        if (a->menu()) all << AllActions(a->menu());
    }
    return all;
}

void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestCommandTable : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<QTemporaryDir> dir;

    DocumentWindow* Open() {
        QImage picture = BmpFixture::Picture(60, 40, 0);
        for (int y = 5; y < 35; ++y)
            for (int x = 5; x < 55; ++x)
                picture.scanLine(y)[x] = uint8_t(1 + (x + y) % 40);
        return DocumentFixture::OpenPicture(*host, dir->filePath(QStringLiteral("pic.bmp")), picture);
    }

private slots:
    void init() {
        ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        host = std::make_unique<FakeHost>();
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        host.reset();
        ProcessDeferredDeletes();
    }

    // The rows in the order of their ids, each with its action as the row says.
    void oneActionPerRow() {
        const std::vector<Command>& table = CommandTable();
        QSet<QString> names;
        for (size_t i = 0; i < table.size(); ++i) {
            const Command& c = table[i];
            QCOMPARE(size_t(c.Id), i);
            QCOMPARE(&CommandRow(c.Id), &c);
            QAction* a = host->Action(c.Id);
            QCOMPARE(a->objectName(), c.ObjectName);
            QCOMPARE(a->text(), c.Text);
            QCOMPARE(a->isCheckable(), c.Checkable);
            QVERIFY2(bool(c.Run) || c.Id == CommandId::PasteMenu, qPrintable(c.ObjectName));
            names << c.ObjectName;
        }
        QCOMPARE(names.size(), qsizetype(table.size()));
    }

    // Every command with an item is in the menus once; the others are the
    // bar's pen size; no key belongs to two commands, with or without a
    // document window.
    void menusReachEveryCommand() {
        QList<QAction*> inMenus;
        for (QMenu* m : host->Commands().Menus())
            inMenus << AllActions(m);
        for (const Command& c : CommandTable()) {
            QAction* a = c.Id == CommandId::PasteMenu ? host->Commands().Submenu(c.Id)->menuAction()
                                                      : host->Action(c.Id);
            const qsizetype count = inMenus.count(a);
            if (c.Text.isEmpty())
                QCOMPARE(count, 0);
            else
                QVERIFY2(count == 1, qPrintable(c.ObjectName));
        }
        for (bool withDocument : {false, true}) {
            if (withDocument) Open();
            QSet<QString> keys;
            int total = 0;
            for (const Command& c : CommandTable())
                for (const QKeySequence& k : host->Action(c.Id)->shortcuts()) {
                    keys << k.toString();
                    ++total;
                }
            QCOMPARE(keys.size(), total);
        }
    }

    // Without a document window its menus and File items are hidden, and so
    // their keys do nothing; with one they show. File > Open takes its key
    // and its other hint with a document window.
    void documentItemsFollowTheDocument() {
        CommandSurface& c = host->Commands();
        for (const char* menu : {"editMenu", "imageMenu", "zoomMenu"})
            QVERIFY(!c.Menu(QString::fromLatin1(menu))->menuAction()->isVisible());
        for (CommandId id : {CommandId::Save, CommandId::SaveAs, CommandId::ExportPng, CommandId::Close,
                             CommandId::Cut, CommandId::Zoom200}) {
            QVERIFY(!host->Action(id)->isVisible());
            QVERIFY(!host->Action(id)->isEnabled());
        }
        QVERIFY(host->Action(CommandId::Open)->isVisible());
        QVERIFY(host->Action(CommandId::Open)->shortcuts().isEmpty());
        QCOMPARE(host->Action(CommandId::Open)->statusTip(), QStringLiteral("Open File"));
        QVERIFY(!c.ButtonBar()->isVisible());

        DocumentWindow* d = Open();
        for (const char* menu : {"editMenu", "imageMenu", "zoomMenu"})
            QVERIFY(c.Menu(QString::fromLatin1(menu))->menuAction()->isVisible());
        for (CommandId id : {CommandId::Save, CommandId::SaveAs, CommandId::ExportPng, CommandId::Close})
            QVERIFY(host->Action(id)->isVisible() && host->Action(id)->isEnabled());
        QCOMPARE(host->Action(CommandId::Open)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(host->Action(CommandId::Open)->statusTip(), QStringLiteral("File Open"));
        QVERIFY(c.ButtonBar()->isVisible());

        delete d;
        ProcessDeferredDeletes();
        QVERIFY(!c.Menu(QStringLiteral("editMenu"))->menuAction()->isVisible());
        QVERIFY(host->Action(CommandId::Open)->shortcuts().isEmpty());
        QVERIFY(!c.ButtonBar()->isVisible());
    }

    // The bar's buttons at their places with their hints; Cut and Copy act
    // once there is a selection, Paste waits for a picture on the clipboard,
    // the pen size shows the active document's.
    void buttonBar() {
        Open();
        CommandSurface& c = host->Commands();
        const struct {
            CommandId Id;
            int X;
            const char* Hint;
        } buttons[] = {
            {CommandId::Save, 56, "Save File"},
            {CommandId::Cut, 88, "Cut"},
            {CommandId::Copy, 111, "Copy"},
            {CommandId::PasteAsNewSelection, 135, "Paste as new Selection"},
            {CommandId::ZoomIn, 166, "Increase Zoom Level"},
            {CommandId::ZoomOut, 190, "Decrease Zoom Level"},
            {CommandId::Cascade, 220, "Cascade Windows"},
            {CommandId::TileSideBySide, 244, "Tile Horizontal"},
            {CommandId::TileStacked, 268, "Tile Vertical"},
        };
        for (const auto& b : buttons) {
            QAbstractButton* button = c.BarButtonOf(b.Id);
            QVERIFY(button);
            QCOMPARE(button->geometry(), QRect(b.X, 5, 25, 25));
            QCOMPARE(button->toolTip(), QString::fromLatin1(b.Hint));
            QVERIFY(!button->icon().isNull());
        }
        QVERIFY(!c.BarButtonOf(CommandId::Cut)->isEnabled());
        QVERIFY(!host->Action(CommandId::Cut)->isEnabled());
        host->Trigger(CommandId::SelectAll);
        for (CommandId id : {CommandId::Cut, CommandId::Copy}) {
            QVERIFY(c.BarButtonOf(id)->isEnabled());
            QVERIFY(host->Action(id)->isEnabled());
        }
        QVERIFY(!c.BarButtonOf(CommandId::ZoomOut)->isEnabled());
        host->Trigger(CommandId::ZoomIn);
        QVERIFY(c.BarButtonOf(CommandId::ZoomOut)->isEnabled());
        QCOMPARE(c.PenSizeDisplay()->geometry(), QRect(298, 6, 46, 23));
        QCOMPARE(c.PenSizeDisplay()->text(), QStringLiteral("1"));
        host->Trigger(CommandId::PenSizeUp);
        QCOMPARE(c.PenSizeDisplay()->text(), QStringLiteral("2"));
    }

    // The wrapper ends a drag in progress before a command that asks for it:
    // the line's rubber band goes and no line is committed.
    void wrapperEndsTheDrag() {
        DocumentWindow* d = Open();
        host->state.CurrentTool = ToolKind::Line;
        const QImage before = d->Document().Picture().copy();
        d->MousePressed(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        d->MouseMoved(d->PaintBox(), Qt::NoModifier, QPoint(40, 30));
        QVERIFY(d->Document().Picture() != before); // the rubber band
        host->Trigger(CommandId::Mirror);
        QVERIFY(!d->Gesture().Tracking());
        QImage mirrored = before.mirrored(true, false);
        COMPARE_PICTURES(d->Document().Picture(), mirrored);
        d->MouseReleased(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
        COMPARE_PICTURES(d->Document().Picture(), mirrored);
        QCOMPARE(d->Document().UndoName(), QStringLiteral("Mirror"));
    }

    // Host commands reach the host through the table, also from the bar.
    void hostCommands() {
        Open();
        host->Trigger(CommandId::Open);
        host->Trigger(CommandId::Exit);
        host->Trigger(CommandId::ImportPicture);
        host->Commands().BarButtonOf(CommandId::Cascade)->click();
        host->Commands().BarButtonOf(CommandId::TileSideBySide)->click();
        host->Trigger(CommandId::TileStacked);
        QCOMPARE(host->OpenCalls, 1);
        QCOMPARE(host->ExitCalls, 1);
        QCOMPARE(host->ImportCalls, 1);
        QCOMPARE(host->CascadeCalls, 1);
        QCOMPARE(host->TileCalls, 1);
        QCOMPARE(host->TileHorzCalls, 1);
    }
};

QTEST_MAIN(TestCommandTable)
#include "test_command_table.moc"
