// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/preferences_dialog.h"

#include "app/settings_file.h"
#include "document/dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

// Builds a modal dialog from child widgets at fixed positions and runs it on two settings that
// belong to the caller. RunPreferences loads the settings into the controls, lets `exec` show the
// dialog, reads the controls back and writes both values to the settings file. The caller's
// references change only after that file has closed without failure. SetAutoSave and AutoSaveMode
// translate between the mode number and the three radio buttons, so a change to one mapping needs
// the same change in the other.
PreferencesDialog::PreferencesDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("RadUzuzi - Preferences"));
    setModal(true);
    setFixedSize(251, 221);

    ui.autoSaveGroup = new QGroupBox(QStringLiteral("Autosave"), this);
    ui.autoSaveGroup->setObjectName(QStringLiteral("autoSaveGroup"));
    ui.autoSaveGroup->setGeometry(8, 8, 235, 105);

    // Radio buttons with one parent form one exclusive group.
    ui.autoSaveNoneButton = new QRadioButton(QStringLiteral("&None"), ui.autoSaveGroup);
    ui.autoSaveNoneButton->setObjectName(QStringLiteral("autoSaveNoneButton"));
    ui.autoSaveDesktopButton = new QRadioButton(QStringLiteral("&Desktop"), ui.autoSaveGroup);
    ui.autoSaveDesktopButton->setObjectName(QStringLiteral("autoSaveDesktopButton"));
    ui.autoSaveDesktopAndFilesButton =
        new QRadioButton(QStringLiteral("Desktop and &Files"), ui.autoSaveGroup);
    ui.autoSaveDesktopAndFilesButton->setObjectName(QStringLiteral("autoSaveDesktopAndFilesButton"));
    // The three buttons get the tops 24, 49 and 74; the last one ends at 96, within the group's
    // height of 105.
    int y = 24;
    for (QRadioButton* b :
         {ui.autoSaveNoneButton, ui.autoSaveDesktopButton, ui.autoSaveDesktopAndFilesButton}) {
        b->setGeometry(16, y, 205, 22);
        y += 25;
    }
    // AutoSaveMode answers 2 when neither of the first two buttons is checked, so with no button
    // checked here a fresh dialog would report Desktop and Files.
    ui.autoSaveNoneButton->setChecked(true);

    ui.showGridCheckBox = new QCheckBox(QStringLiteral("Show Grid on &Zoom"), this);
    ui.showGridCheckBox->setObjectName(QStringLiteral("showGridCheckBox"));
    ui.showGridCheckBox->setGeometry(16, 122, 221, 22);

    ui.separator = new QFrame(this);
    ui.separator->setObjectName(QStringLiteral("separator"));
    ui.separator->setFrameShape(QFrame::HLine);
    ui.separator->setFrameShadow(QFrame::Sunken);
    ui.separator->setGeometry(8, 156, 235, 2);

    ui.okButton = new QPushButton(QStringLiteral("Ok"), this);
    ui.okButton->setObjectName(QStringLiteral("okButton"));
    ui.okButton->setDefault(true);
    ui.okButton->setGeometry(40, 174, 75, 27);
    connect(ui.okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Escape and the close box reject the dialog as well (QDialog does both).
    ui.cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    ui.cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // A push button in a dialog is auto-default unless told otherwise and would take over the
    // default role from Ok when it gets the focus.
    ui.cancelButton->setAutoDefault(false);
    ui.cancelButton->setGeometry(136, 174, 75, 27);
    connect(ui.cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesDialog::SetAutoSave(uint8_t mode) {
    QRadioButton* b = mode == 1   ? ui.autoSaveDesktopButton
                      : mode == 2 ? ui.autoSaveDesktopAndFilesButton
                                  : ui.autoSaveNoneButton;
    // The group is exclusive, so checking one button unchecks the one checked before.
    b->setChecked(true);
}

uint8_t PreferencesDialog::AutoSaveMode() const {
    if (ui.autoSaveNoneButton->isChecked()) return 0;
    if (ui.autoSaveDesktopButton->isChecked()) return 1;
    return 2;
}

bool RunPreferences(QWidget* owner, uint8_t& autoSave, bool& showGrid,
                    const std::function<void()>& invalidateDocuments,
                    const std::function<int(PreferencesDialog&)>& exec) {
    // On the stack: destroyed on every way out, also when showing it throws.
    PreferencesDialog dialog(owner);
    // The controls must be loaded before the dialog is shown, or Ok would save the constructor's
    // None and an unchecked grid box.
    dialog.SetAutoSave(autoSave);
    dialog.ShowGridCheckBox()->setChecked(showGrid);
    if (exec(dialog) != QDialog::Accepted) return false;

    const uint8_t mode = dialog.AutoSaveMode();
    const bool grid = dialog.ShowGridCheckBox()->isChecked();
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), mode);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), grid);
    // On failure the function leaves before the references are assigned, so the running program
    // keeps its old settings.
    if (!ini.Close()) {
        Dialogs::Current().Error(owner, ini.LastError());
        return false;
    }
    showGrid = grid;
    autoSave = mode;
    // Called after `showGrid` is set, so that a repaint it causes finds the new value. An empty
    // function is allowed.
    if (invalidateDocuments) invalidateDocuments();
    return true;
}
