// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// "Recover Pictures": the documents a program that stopped without saving
// left in its recovery records, each with a checkbox, a small picture, its
// caption, the time of its last edit and, where its file changed on disk
// since, a note saying so. Recover (the default) brings back the checked
// ones, Discard deletes their records, Later keeps every record for the
// next start (as does closing the dialog).

#include "document/dialogs.h"

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

class RecoverPicturesDialog : public QDialog {
    Q_OBJECT
public:
    RecoverPicturesDialog(const std::vector<Dialogs::RecoverItem>& items, QWidget* parent = nullptr);

    // The answer: the button that closed the dialog and the checkboxes.
    Dialogs::RecoverChoice Choice() const;

    // Runs the dialog modally: the Dialogs interface's real dialog.
    static Dialogs::RecoverChoice Ask(QWidget* parent, const std::vector<Dialogs::RecoverItem>& items);

    // The texts of a row.
    static QString RowText(const Dialogs::RecoverItem& item);
    static constexpr int ThumbnailSide = 96;

private:
    void Close(Dialogs::RecoverChoice::Action action);
    void UpdateButtons();

    std::vector<bool> readable; // per row: the record was read, so it can be recovered
    QListWidget* list = nullptr;
    QPushButton* recoverButton = nullptr;
    QPushButton* discardButton = nullptr;
    Dialogs::RecoverChoice::Action action = Dialogs::RecoverChoice::Action::Later;
};
