// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/help_window.h"
#include "app/main_window.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Checks the help guide from two sides: the HTML page as it sits in the application's resources,
// and the window that F1 or the Help command opens for it. HelpPage gives the raw markup, or an
// empty string when the resource can't be opened, and the link and shortcut tests pick names out
// of it with regular expressions. The other tests build a main window with MakeForm and look at
// the help window found among its children. The scripted dialogs and the temporary configuration
// home from init must be in place before that window is built, and cleanup destroys the window
// first.
QString HelpPage() {
    QFile f(QStringLiteral(":/help/help.html"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Every shortcut of the actions in the menus the menu bar shows now.
QStringList MenuShortcuts(QMenuBar* bar) {
    QStringList keys;
    // Held in a std::function because the lambda calls itself by name to go down into submenus.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            // A hidden action is skipped together with its submenu, so the result depends on
            // whether a document is open at the moment of the call.
            if (!a->isVisible()) continue;
            for (const QKeySequence& k : a->shortcuts())
                keys << k.toString(QKeySequence::PortableText);
            if (a->menu()) walk(a->menu()->actions());
        }
    };
    walk(bar->actions());
    return keys;
}

} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    std::unique_ptr<MainWindow> form;

    // Hands out a reference into `form`, which is valid until `form` is reset or MakeForm is
    // called again.
    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    // The search covers all descendants of the main window, so the size of the list shows whether
    // a second guide was made. It needs a live `form`.
    QList<HelpWindow*> HelpWindows() const { return form->findChildren<HelpWindow*>(); }

private slots:
    void init() {
        ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }
    void cleanup() {
        form.reset();
        home.reset();
    }

    void helpMenuHasGuideAndInfo() {
        MainWindow& f = MakeForm();
        QCOMPARE(
            f.Menu(QStringLiteral("helpMenu"))->actions(),
            QList<QAction*>({f.Commands().Action(CommandId::Help), f.Commands().Action(CommandId::About)}));
        QCOMPARE(f.Commands().Action(CommandId::Help)->text(), QStringLiteral("RadUzuzi Help"));
        QCOMPARE(f.Commands().Action(CommandId::Help)->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(f.Commands().Action(CommandId::About)->text(), QStringLiteral("&Info"));
    }

    // F1 opens one non-modal guide owned by the main window; F1 again
    // brings the same window back, also after it was closed.
    void f1OpensOneGuide() {
        MainWindow& f = MakeForm();
        QVERIFY(HelpWindows().isEmpty());
        QTest::keyClick(&f, Qt::Key_F1);
        QCOMPARE(HelpWindows().size(), 1);
        HelpWindow* help = HelpWindows().first();
        QVERIFY(help->isVisible());
        // A widget with a parent can still be a top-level window; the parent then serves for
        // ownership and stacking.
        QVERIFY(help->isWindow());
        QCOMPARE(help->parentWidget(), static_cast<QWidget*>(&f));
        QCOMPARE(help->windowTitle(), QStringLiteral("RadUzuzi Help"));
        QVERIFY(!help->isModal());
        QVERIFY(!QApplication::activeModalWidget());

        QTest::keyClick(&f, Qt::Key_F1);
        QCOMPARE(HelpWindows(), QList<HelpWindow*>({help}));

        // The window system activates windows asynchronously, hence the wait before Escape is
        // sent. The key goes to the text browser inside, where the reader's focus would be.
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help->Browser, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        // The same pointer is used after closing, so Escape must hide the guide and not delete it.
        f.Commands().Action(CommandId::Help)->trigger();
        QCOMPARE(HelpWindows(), QList<HelpWindow*>({help}));
        QVERIFY(help->isVisible());

        // It goes with its owner.
        QPointer<HelpWindow> watch(help);
        // From here on `f` and `help` dangle; the QPointer turns null by itself when the guide is
        // destroyed.
        form.reset();
        QVERIFY(watch.isNull());
    }

    // The guide starts on screen over the main window, not at the screen's corner.
    void guideStartsOverTheMainWindow() {
        MainWindow& f = MakeForm();
        f.Commands().Action(CommandId::Help)->trigger();
        HelpWindow* help = HelpWindows().first();
        QVERIFY(f.frameGeometry().intersects(help->frameGeometry()));
        // Just the top left corner has to be on the screen, so a guide larger than a small test
        // screen still passes.
        QVERIFY(f.screen()->availableGeometry().contains(help->geometry().topLeft()));
    }

    void pageShowsTheGuide() {
        MainWindow& f = MakeForm();
        f.Commands().Action(CommandId::Help)->trigger();
        const QTextBrowser* browser = HelpWindows().first()->Browser;
        QCOMPARE(browser->documentTitle(), QStringLiteral("RadUzuzi Help"));
        const QString text = browser->toPlainText();
        // Searched in the rendered text, so tags and entities of the page play no part. The second
        // argument of QVERIFY2 names the missing piece.
        for (const char* part : {"Tools", "Floodfill", "Car files and reserved pixels", "As New Selection",
                                 "Into Selection", "Shortcuts", "$XDG_CONFIG_HOME/RadUzuzi/RADUZUZI.INI"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }

    // Every "#name" link of the page has its anchor, and following one
    // scrolls the browser there.
    void linksReachTheirSections() {
        const QString page = HelpPage();
        QVERIFY(!page.isEmpty());
        QSet<QString> anchors;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\">")).globalMatch(page))
            anchors.insert(m.captured(1));
        QStringList links;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(page))
            links << m.captured(1);
        // Without a lower bound the loop below would pass on a page in which the pattern finds
        // nothing.
        QVERIFY(links.size() >= 8);
        for (const QString& link : links) {
            QVERIFY2(link.startsWith(QLatin1Char('#')), qPrintable(link + " leaves the page"));
            // The leading '#' is cut off before the lookup: "#settings" needs an anchor named
            // "settings".
            QVERIFY2(anchors.contains(link.mid(1)), qPrintable(link + " has no anchor"));
        }

        MainWindow& f = MakeForm();
        f.Commands().Action(CommandId::Help)->trigger();
        QTextBrowser* browser = HelpWindows().first()->Browser;
        browser->scrollToAnchor(QStringLiteral("settings"));
        // The view starts at 0, so a larger value shows that the anchor was found and lies further
        // down the page.
        QVERIFY(browser->verticalScrollBar()->value() > 0);
    }

    // Each shortcut the menus carry, with and without a document, is in the
    // guide's list.
    void shortcutsAreListed() {
        const QString page = HelpPage();
        QSet<QString> listed;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("<kbd>([^<]+)</kbd>")).globalMatch(page))
            listed.insert(m.captured(1));

        MainWindow& f = MakeForm();
        QStringList keys = MenuShortcuts(f.menuBar());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("A.BMP"));
        QVERIFY(BmpFixture::Write(path, BmpFixture::Build(8, 8, [](int, int) { return uint8_t(3); })));
        f.NewDocumentWindow()->OpenImageFile(path);
        QCOMPARE(f.DocumentCount(), 1);
        // Shortcuts seen in both passes occur twice in `keys`, which does no harm because each is
        // just looked up.
        keys << MenuShortcuts(f.menuBar());
        // F1 and F12 prove that the walk reached real menu items, so the final loop can't pass on
        // an empty list.
        QVERIFY(keys.contains(QStringLiteral("F1")));
        QVERIFY(keys.contains(QStringLiteral("F12")));
        for (const QString& k : keys)
            QVERIFY2(listed.contains(k), qPrintable(k + " is missing from the guide"));
    }
};

QTEST_MAIN(TestHelpWindow)
#include "test_help_window.moc"
