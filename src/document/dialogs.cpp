#include "document/dialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace {

class QtDialogs final : public TDialogs {
public:
    void Error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
    }
    void Warning(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
    }
    Answer Confirm(QWidget* parent, const QString& text) override {
        switch (QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        default: return Answer::Cancel;
        }
    }
    FileChoice OpenFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                        const QString& defaultSuffix, const QString& fileName) override {
        QFileDialog dialog(parent, title, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        return Run(dialog);
    }
    FileChoice SaveFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                        const QString& defaultSuffix, const QString& fileName) override {
        QFileDialog dialog(parent, title, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffix);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        return Run(dialog);
    }
    std::optional<QFont> Font(QWidget* parent, const QFont& initial,
                              const std::function<void(const QFont&)>& preview) override {
        QFontDialog dialog(initial, parent);
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        if (preview) QObject::connect(&dialog, &QFontDialog::currentFontChanged, preview);
        if (dialog.exec() == QDialog::Accepted) return dialog.selectedFont();
        return std::nullopt;
    }

private:
    static FileChoice Run(QFileDialog& dialog) {
        FileChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty()) choice.FileName = files.first();
        return choice;
    }
};

std::unique_ptr<TDialogs>& Slot() {
    static std::unique_ptr<TDialogs> slot;
    return slot;
}

} // namespace

TDialogs& TDialogs::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<QtDialogs>();
    return *slot;
}

void TDialogs::Install(std::unique_ptr<TDialogs> dialogs) { Slot() = std::move(dialogs); }
