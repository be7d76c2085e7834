// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The preferences dialog: the desktop saving mode and the grid option.

#include <QDialog>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* owner = nullptr);

    // 0 None, 1 Desktop, 2 Desktop and Files; any other value selects None.
    void SetAutoSave(uint8_t mode);
    uint8_t AutoSaveMode() const;
    QGroupBox* AutoSaveGroup() const { return ui.autoSaveGroup; }
    QRadioButton* AutoSaveNoneButton() const { return ui.autoSaveNoneButton; }
    QRadioButton* AutoSaveDesktopButton() const { return ui.autoSaveDesktopButton; }
    QRadioButton* AutoSaveDesktopAndFilesButton() const { return ui.autoSaveDesktopAndFilesButton; }
    QCheckBox* ShowGridCheckBox() const { return ui.showGridCheckBox; }
    QFrame* Separator() const { return ui.separator; }
    QPushButton* OkButton() const { return ui.okButton; }
    QPushButton* CancelButton() const { return ui.cancelButton; }

private:
    struct Controls {
        QGroupBox* autoSaveGroup = nullptr;
        QRadioButton* autoSaveNoneButton = nullptr;            // "&None"
        QRadioButton* autoSaveDesktopButton = nullptr;         // "&Desktop"
        QRadioButton* autoSaveDesktopAndFilesButton = nullptr; // "Desktop and &Files"
        QCheckBox* showGridCheckBox = nullptr;                 // "Show Grid on &Zoom"
        QFrame* separator = nullptr;
        QPushButton* okButton = nullptr;     // "Ok", default
        QPushButton* cancelButton = nullptr; // "Cancel", also Escape
    };
    Controls ui;
};

// Runs the dialog for the main window's Preferences command. With "Ok" it
// writes Options/AutoSave and Options/ShowGrid (both, changed or not), then
// sets `autoSave` and `showGrid` and calls `invalidateDocuments` so that every
// document repaints with or without its grid. A failed write is shown as an
// error box and changes nothing else. Cancel, Escape and the close box write
// and change nothing. Returns true when the new settings were taken.
// `exec` shows the dialog modally and returns its result; tests replace it.
bool RunPreferences(
    QWidget* owner, uint8_t& autoSave, bool& showGrid, const std::function<void()>& invalidateDocuments,
    const std::function<int(PreferencesDialog&)>& exec = [](PreferencesDialog& dialog) {
        return dialog.exec();
    });
