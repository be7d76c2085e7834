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
    QGroupBox* CstGroupBox1() const { return ui.CstGroupBox1; }
    QRadioButton* CstRadioButton1() const { return ui.CstRadioButton1; }
    QRadioButton* CstRadioButton2() const { return ui.CstRadioButton2; }
    QRadioButton* CstRadioButton3() const { return ui.CstRadioButton3; }
    QCheckBox* CstCheckBox1() const { return ui.CstCheckBox1; }
    QFrame* Bevel1() const { return ui.Bevel1; }
    QPushButton* CstButton1() const { return ui.CstButton1; }
    QPushButton* CstButton2() const { return ui.CstButton2; }

private:
    struct Controls {
        QGroupBox* CstGroupBox1 = nullptr;
        QRadioButton* CstRadioButton1 = nullptr; // "&None"
        QRadioButton* CstRadioButton2 = nullptr; // "&Desktop"
        QRadioButton* CstRadioButton3 = nullptr; // "Desktop and &Files"
        QCheckBox* CstCheckBox1 = nullptr;       // "Show Grid on &Zoom"
        QFrame* Bevel1 = nullptr;
        QPushButton* CstButton1 = nullptr; // "Ok", default
        QPushButton* CstButton2 = nullptr; // "Cancel", also Escape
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
