// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/preferences_dialog.h"
#include "app/settings_file.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <optional>

namespace {

QString Option(const QString& key) {
    return SettingsFile().ReadString(QStringLiteral("Options"), key, QStringLiteral("<none>"));
}

// One row of closeDialog: the file before, the main window's state, what the
// user changes (radio button 1..3 or 0, toggling the grid), how the dialog is
// closed ("ok", "enter", "cancel", "escape", "closebox"), and the expected
// file values and state afterwards.
void Row(const char* name, const char* fileBefore, int autoSave, bool showGrid, int choose, bool toggleGrid,
         const char* close, const char* fileAutoSave, const char* fileShowGrid, int autoSaveAfter,
         bool showGridAfter) {
    // The values must follow the order and types of the columns added in closeDialog_data(), hence
    // the conversions from plain C strings.
    QTest::newRow(name) << QByteArray(fileBefore) << autoSave << showGrid << choose << toggleGrid
                        << QString(close) << QString(fileAutoSave) << QString(fileShowGrid) << autoSaveAfter
                        << showGridAfter;
}

} // namespace

// Checks the preferences dialog and RunPreferences(), which takes the current settings by
// reference and, in place of a user, a function that works the dialog and returns its result. On
// acceptance the settings file is written, the caller's values change and the callback runs once;
// on rejection or a failed write none of this happens. Each test has its own temporary home for
// the file.
class TestPreferencesDialog : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // Records the message dialogs, so a test can require that none appeared or that a certain
    // error did.
    ScriptedDialogs* dialogs = nullptr;

private slots:
    void init() {
        home.emplace();
        QVERIFY(home->isValid());
        dialogs = &ScriptedDialogs::Install();
    }
    void cleanup() { home.reset(); }

    void dialogLooks() {
        QWidget owner;
        PreferencesDialog d(&owner);
        QCOMPARE(d.windowTitle(), QString("RadUzuzi - Preferences"));
        QCOMPARE(d.minimumSize(), QSize(251, 221));
        QCOMPARE(d.maximumSize(), QSize(251, 221));
        QCOMPARE(d.parentWidget(), &owner);
        QVERIFY(d.isModal());
        QCOMPARE(d.AutoSaveGroup()->title(), QString("Autosave"));
        QCOMPARE(d.AutoSaveNoneButton()->text(), QString("&None"));
        QCOMPARE(d.AutoSaveDesktopButton()->text(), QString("&Desktop"));
        QCOMPARE(d.AutoSaveDesktopAndFilesButton()->text(), QString("Desktop and &Files"));
        QCOMPARE(d.ShowGridCheckBox()->text(), QString("Show Grid on &Zoom"));
        QCOMPARE(d.OkButton()->text(), QString("Ok"));
        QCOMPARE(d.CancelButton()->text(), QString("Cancel"));
        // The default button is what Enter presses, which the "enter" row of closeDialog uses.
        QVERIFY(d.OkButton()->isDefault());
        QVERIFY(!d.CancelButton()->isDefault());
        // Radio buttons exclude one another among those with the same parent, so the shared group
        // is what makes them one choice.
        for (QRadioButton* b :
             {d.AutoSaveNoneButton(), d.AutoSaveDesktopButton(), d.AutoSaveDesktopAndFilesButton()})
            QCOMPARE(b->parentWidget(), d.AutoSaveGroup());
        for (const char* name :
             {"autoSaveGroup", "autoSaveNoneButton", "autoSaveDesktopButton", "autoSaveDesktopAndFilesButton",
              "showGridCheckBox", "separator", "okButton", "cancelButton"})
            QVERIFY2(d.findChild<QWidget*>(name), name);

        // The three buttons are one exclusive choice.
        d.AutoSaveDesktopAndFilesButton()->click();
        QVERIFY(!d.AutoSaveNoneButton()->isChecked());
        d.AutoSaveDesktopButton()->click();
        QVERIFY(!d.AutoSaveDesktopAndFilesButton()->isChecked());
        // The mode counts from 0 in the order of the buttons: None 0, Desktop 1, Desktop and Files
        // 2.
        QCOMPARE(d.AutoSaveMode(), uint8_t(1));
    }

    void showsCurrentSettings_data() {
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("showGrid");
        QTest::addColumn<int>("checked"); // 1..3
        QTest::newRow("None") << 0 << false << 1;
        QTest::newRow("Desktop, grid") << 1 << true << 2;
        QTest::newRow("Desktop and Files") << 2 << false << 3;
    }
    void showsCurrentSettings() {
        QFETCH(int, autoSave);
        QFETCH(bool, showGrid);
        QFETCH(int, checked);
        uint8_t mode = uint8_t(autoSave);
        bool grid = showGrid;
        QWidget owner;
        // Becomes null by itself when the dialog is destroyed, so it can be tested after the
        // command without touching a dead object.
        QPointer<PreferencesDialog> seen;
        QWidget* parent = nullptr;
        int checkedSeen = 0;
        // Starts as the opposite of the expected value, as checkedSeen starts at 0, which no row
        // expects: if the function below never ran, the test would fail.
        bool gridSeen = !showGrid;
        const bool taken = RunPreferences(&owner, mode, grid, {}, [&](PreferencesDialog& d) {
            seen = &d;
            parent = d.parentWidget();
            const QRadioButton* buttons[] = {d.AutoSaveNoneButton(), d.AutoSaveDesktopButton(),
                                             d.AutoSaveDesktopAndFilesButton()};
            // Leaves the number of the checked button, 1 to 3; a second checked button turns it
            // into -1, which matches no row.
            for (int i = 0; i < 3; ++i)
                if (buttons[i]->isChecked()) checkedSeen = checkedSeen ? -1 : i + 1;
            gridSeen = d.ShowGridCheckBox()->isChecked();
            return int(QDialog::Rejected);
        });
        QCOMPARE(parent, &owner);
        QCOMPARE(checkedSeen, checked);
        QCOMPARE(gridSeen, showGrid);
        QVERIFY(!taken);
        QVERIFY(!seen); // destroyed when the command ends
        QCOMPARE(mode, uint8_t(autoSave));
        QCOMPARE(grid, showGrid);
        // A cancelled dialog doesn't even create the file.
        QVERIFY(!QFileInfo::exists(home->IniPath()));
    }

    // How the dialog is closed, what the user changed before, and what reaches
    // the file and the main window's state.
    void closeDialog_data() {
        QTest::addColumn<QByteArray>("fileBefore"); // empty: no file
        QTest::addColumn<int>("autoSave");
        QTest::addColumn<bool>("showGrid");
        QTest::addColumn<int>("choose");
        QTest::addColumn<bool>("toggleGrid");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("fileAutoSave");
        QTest::addColumn<QString>("fileShowGrid");
        QTest::addColumn<int>("autoSaveAfter");
        QTest::addColumn<bool>("showGridAfter");

        Row("Ok without changes writes both keys", "", 0, false, 0, false, "ok", "0", "0", 0, false);
        Row("Ok without changes, Desktop with grid", "[Options]\nAutoSave=1\nShowGrid=1\n", 1, true, 0, false,
            "ok", "1", "1", 1, true);
        // The file's 7 isn't a mode the dialog offers, and the state beside it is 0. Cancel leaves
        // the 7 alone, although button 3 and the grid were clicked.
        Row("AutoSave 7 stays on Cancel", "[Options]\nAutoSave=7\n", 0, false, 3, true, "cancel", "7",
            "<none>", 0, false);
        // Ok writes the state, not what the file held, so 7 becomes 0 though nothing was changed.
        Row("AutoSave 7 replaced on Ok", "[Options]\nAutoSave=7\n", 0, false, 0, false, "ok", "0", "0", 0,
            false);
        Row("ShowGrid 5 becomes 1", "[Options]\nShowGrid=5\n", 0, true, 0, false, "ok", "0", "1", 0, true);
        Row("Desktop and Files with grid, Enter", "", 0, false, 3, true, "enter", "2", "1", 2, true);
        // Starts at mode 2 with the grid on; button 2 gives mode 1 and the click turns the grid
        // off.
        Row("Desktop, grid off", "", 2, true, 2, true, "ok", "1", "0", 1, false);
        Row("None from Desktop and Files", "", 2, false, 1, false, "ok", "0", "0", 0, false);
        Row("Escape", "", 1, false, 3, true, "escape", "<none>", "<none>", 1, false);
        Row("close box", "", 1, false, 3, true, "closebox", "<none>", "<none>", 1, false);
        Row("Cancel button", "", 2, true, 1, true, "cancel", "<none>", "<none>", 2, true);
    }
    void closeDialog() {
        QFETCH(QByteArray, fileBefore);
        QFETCH(int, autoSave);
        QFETCH(bool, showGrid);
        QFETCH(int, choose);
        QFETCH(bool, toggleGrid);
        QFETCH(QString, close);
        QFETCH(QString, fileAutoSave);
        QFETCH(QString, fileShowGrid);
        QFETCH(int, autoSaveAfter);
        QFETCH(bool, showGridAfter);
        if (!fileBefore.isEmpty()) WriteBytes(home->IniPath(), fileBefore);

        uint8_t mode = uint8_t(autoSave);
        bool grid = showGrid;
        // Counts the callback's runs: exactly one after Ok or Enter, none after the other ways to
        // close.
        int invalidated = 0;
        QWidget owner;
        const bool taken = RunPreferences(
            &owner, mode, grid, [&] { ++invalidated; },
            [&](PreferencesDialog& d) {
                // The dialog is shown without a loop of its own, so the clicks and keys below act
                // on it directly and have closed it by the time the result is read.
                d.show();
                QRadioButton* buttons[] = {d.AutoSaveNoneButton(), d.AutoSaveDesktopButton(),
                                           d.AutoSaveDesktopAndFilesButton()};
                // `choose` counts from 1, and 0 leaves the selection as it is.
                if (choose > 0) buttons[choose - 1]->click();
                if (toggleGrid) d.ShowGridCheckBox()->click();
                if (close == "ok")
                    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
                else if (close == "cancel")
                    QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
                else if (close == "enter")
                    QTest::keyClick(&d, Qt::Key_Return);
                else if (close == "escape")
                    QTest::keyClick(&d, Qt::Key_Escape);
                else
                    d.close();
                // A dialog still open would report a result of 0, the same as Rejected; -1 keeps
                // the two apart.
                return d.isVisible() ? -1 : d.result();
            });

        const bool ok = close == "ok" || close == "enter";
        QCOMPARE(taken, ok);
        QCOMPARE(Option("AutoSave"), fileAutoSave);
        QCOMPARE(Option("ShowGrid"), fileShowGrid);
        QCOMPARE(int(mode), autoSaveAfter);
        QCOMPARE(grid, showGridAfter);
        QCOMPARE(invalidated, ok ? 1 : 0);
        if (!ok) QCOMPARE(ReadBytes(home->IniPath()), fileBefore); // not a byte written
        QVERIFY(dialogs->Log.empty());
    }

    // Other sections and keys of the file stay as they were.
    void okKeepsTheRest() {
        // Has a comment, a foreign section, a foreign key and CRLF line ends, all of which must
        // survive. ShowGrid is there to be replaced, while AutoSave is missing.
        const QByteArray before =
            "; settings\r\n[Palette]\r\nX=0x1D4\r\n[Options]\r\nShowGrid=0\r\nOther=a b\r\n";
        WriteBytes(home->IniPath(), before);
        uint8_t mode = 1;
        bool grid = true;
        QVERIFY(RunPreferences(nullptr, mode, grid, {},
                               [](PreferencesDialog&) { return int(QDialog::Accepted); }));
        // ShowGrid changes from 0 to 1 in its own place, and the missing AutoSave is added after
        // the section's last key, with the same line ends.
        QCOMPARE(ReadBytes(home->IniPath()),
                 QByteArray("; settings\r\n[Palette]\r\nX=0x1D4\r\n[Options]\r\nShowGrid=1\r\nOther=a b\r\n"
                            "AutoSave=1\r\n"));
    }

    void writeFailureChangesNothing() {
        // A plain file now stands where the settings directory would be, so the write must fail.
        WriteBytes(home->ConfigHome() + "/RadUzuzi", "not a directory");
        uint8_t mode = 0;
        bool grid = false;
        int invalidated = 0;
        const bool taken = RunPreferences(
            nullptr, mode, grid, [&] { ++invalidated; },
            [](PreferencesDialog& d) {
                d.AutoSaveDesktopAndFilesButton()->click();
                d.ShowGridCheckBox()->click();
                return int(QDialog::Accepted);
            });
        // The dialog was accepted, yet the command reports failure.
        QVERIFY(!taken);
        QCOMPARE(dialogs->Texts("error"), QStringList("Unable to write to " + home->IniPath()));
        // The choices were mode 2 and grid on. Neither reaches the caller, so the state can't run
        // ahead of what is stored in the file.
        QCOMPARE(mode, uint8_t(0));
        QCOMPARE(grid, false);
        QCOMPARE(invalidated, 0);
    }
};

QTEST_MAIN(TestPreferencesDialog)
#include "test_preferences_dialog.moc"
