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

    CstGroupBox1 = new QGroupBox(QStringLiteral("Autosave"), this);
    CstGroupBox1->setObjectName(QStringLiteral("CstGroupBox1"));
    CstGroupBox1->setGeometry(8, 8, 235, 105);

    // Radio buttons with one parent form one exclusive group.
    CstRadioButton1 = new QRadioButton(QStringLiteral("&None"), CstGroupBox1);
    CstRadioButton1->setObjectName(QStringLiteral("CstRadioButton1"));
    CstRadioButton2 = new QRadioButton(QStringLiteral("&Desktop"), CstGroupBox1);
    CstRadioButton2->setObjectName(QStringLiteral("CstRadioButton2"));
    CstRadioButton3 = new QRadioButton(QStringLiteral("Desktop and &Files"), CstGroupBox1);
    CstRadioButton3->setObjectName(QStringLiteral("CstRadioButton3"));
    int y = 24;
    for (QRadioButton* b : {CstRadioButton1, CstRadioButton2, CstRadioButton3}) {
        b->setGeometry(16, y, 205, 22);
        y += 25;
    }
    CstRadioButton1->setChecked(true);

    CstCheckBox1 = new QCheckBox(QStringLiteral("Show Grid on &Zoom"), this);
    CstCheckBox1->setObjectName(QStringLiteral("CstCheckBox1"));
    CstCheckBox1->setGeometry(16, 122, 221, 22);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 156, 235, 2);

    CstButton1 = new QPushButton(QStringLiteral("Ok"), this);
    CstButton1->setObjectName(QStringLiteral("CstButton1"));
    CstButton1->setDefault(true);
    CstButton1->setGeometry(40, 174, 75, 27);
    connect(CstButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Escape and the close box reject the dialog as well (QDialog does both).
    CstButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    CstButton2->setObjectName(QStringLiteral("CstButton2"));
    CstButton2->setAutoDefault(false);
    CstButton2->setGeometry(136, 174, 75, 27);
    connect(CstButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesDialog::SetAutoSave(uint8_t mode) {
    QRadioButton* b = mode == 1 ? CstRadioButton2 : mode == 2 ? CstRadioButton3 : CstRadioButton1;
    b->setChecked(true);
}

uint8_t PreferencesDialog::AutoSaveMode() const {
    if (CstRadioButton1->isChecked()) return 0;
    if (CstRadioButton2->isChecked()) return 1;
    return 2;
}

bool RunPreferences(QWidget* owner, uint8_t& autoSave, bool& showGrid,
                    const std::function<void()>& invalidateDocuments,
                    const std::function<int(PreferencesDialog&)>& exec) {
    // On the stack: destroyed on every way out, also when showing it throws.
    PreferencesDialog dialog(owner);
    dialog.SetAutoSave(autoSave);
    dialog.CstCheckBox1->setChecked(showGrid);
    if (exec(dialog) != QDialog::Accepted) return false;

    const uint8_t mode = dialog.AutoSaveMode();
    const bool grid = dialog.CstCheckBox1->isChecked();
    SettingsFile ini;
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("AutoSave"), mode);
    ini.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowGrid"), grid);
    if (!ini.Close()) {
        Dialogs::Current().Error(owner, ini.LastError());
        return false;
    }
    showGrid = grid;
    autoSave = mode;
    if (invalidateDocuments) invalidateDocuments();
    return true;
}
