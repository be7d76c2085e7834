/*
 * Builds a fixed-size modal dialog from hand-placed controls and runs one round of editing two
 * settings. RunPreferences copies the caller's values into the controls, shows the dialog through
 * `exec`, and reads the controls back after acceptance. The values then go to the settings file
 * first and to the caller's variables second, so a failed write leaves the running program as it
 * was. The callback comes last, when both variables already hold the new values.
 */
#include "app/preferences_dialog.h"

#include "app/settings_file.h"
#include "document/dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

PreferencesDialog::PreferencesDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("RadUzuzi - Preferences"));
    setModal(true);
    setFixedSize(251, 221);

    ui.CstGroupBox1 = new QGroupBox(QStringLiteral("Autosave"), this);
    ui.CstGroupBox1->setObjectName(QStringLiteral("CstGroupBox1"));
    ui.CstGroupBox1->setGeometry(8, 8, 235, 105);

    // Radio buttons with one parent form one exclusive group.
    ui.CstRadioButton1 = new QRadioButton(QStringLiteral("&None"), ui.CstGroupBox1);
    ui.CstRadioButton1->setObjectName(QStringLiteral("CstRadioButton1"));
    ui.CstRadioButton2 = new QRadioButton(QStringLiteral("&Desktop"), ui.CstGroupBox1);
    ui.CstRadioButton2->setObjectName(QStringLiteral("CstRadioButton2"));
    ui.CstRadioButton3 = new QRadioButton(QStringLiteral("Desktop and &Files"), ui.CstGroupBox1);
    ui.CstRadioButton3->setObjectName(QStringLiteral("CstRadioButton3"));
    int y = 24;
    // The tops come out at 24, 49 and 74 inside the group box; the last button ends at 74 + 22 =
    // 96, within the box's height of 105.
    for (QRadioButton* b : {ui.CstRadioButton1, ui.CstRadioButton2, ui.CstRadioButton3}) {
        b->setGeometry(16, y, 205, 22);
        y += 25;
    }
    // A new group has no button checked, and AutoSaveMode would then fall through to 2.
    ui.CstRadioButton1->setChecked(true);

    ui.CstCheckBox1 = new QCheckBox(QStringLiteral("Show Grid on &Zoom"), this);
    ui.CstCheckBox1->setObjectName(QStringLiteral("CstCheckBox1"));
    ui.CstCheckBox1->setGeometry(16, 122, 221, 22);

    ui.Bevel1 = new QFrame(this);
    ui.Bevel1->setObjectName(QStringLiteral("Bevel1"));
    ui.Bevel1->setFrameShape(QFrame::HLine);
    ui.Bevel1->setFrameShadow(QFrame::Sunken);
    ui.Bevel1->setGeometry(8, 156, 235, 2);

    ui.CstButton1 = new QPushButton(QStringLiteral("Ok"), this);
    ui.CstButton1->setObjectName(QStringLiteral("CstButton1"));
    ui.CstButton1->setDefault(true);
    ui.CstButton1->setGeometry(40, 174, 75, 27);
    connect(ui.CstButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Escape and the close box reject the dialog as well (QDialog does both).
    ui.CstButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    ui.CstButton2->setObjectName(QStringLiteral("CstButton2"));
    // Return still triggers the default "Ok" while this button has the focus.
    ui.CstButton2->setAutoDefault(false);
    ui.CstButton2->setGeometry(136, 174, 75, 27);
    connect(ui.CstButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesDialog::SetAutoSave(uint8_t mode) {
    QRadioButton* b = mode == 1 ? ui.CstRadioButton2 : mode == 2 ? ui.CstRadioButton3 : ui.CstRadioButton1;
    // Checking one button unchecks the other two through their exclusive group, which is what lets
    // AutoSaveMode test two buttons and infer the third.
    b->setChecked(true);
}

uint8_t PreferencesDialog::AutoSaveMode() const {
    if (ui.CstRadioButton1->isChecked()) return 0;
    if (ui.CstRadioButton2->isChecked()) return 1;
    return 2;
}

bool RunPreferences(QWidget* owner, uint8_t& autoSave, bool& showGrid,
                    const std::function<void()>& invalidateDocuments,
                    const std::function<int(PreferencesDialog&)>& exec) {
    // On the stack: destroyed on every way out, also when showing it throws.
    PreferencesDialog dialog(owner);
    dialog.SetAutoSave(autoSave);
    dialog.CstCheckBox1()->setChecked(showGrid);
    if (exec(dialog) != QDialog::Accepted) return false;

    const uint8_t mode = dialog.AutoSaveMode();
    const bool grid = dialog.CstCheckBox1()->isChecked();
    // Opened after the dialog closes, so the rest of the file is read as it is now and not as it
    // was before the user's editing.
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), mode);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), grid);
    // Closed explicitly because the destructor could log a failure but not report it to the user
    // or to the caller.
    if (!ini.Close()) {
        Dialogs::Current().Error(owner, ini.LastError());
        return false;
    }
    showGrid = grid;
    autoSave = mode;
    // An empty std::function would throw when called.
    if (invalidateDocuments) invalidateDocuments();
    return true;
}
