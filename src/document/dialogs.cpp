// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/dialogs.h"

#include "document/car_image_dialog.h"
#include "document/import_dialog.h"
#include "document/piece_size_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

namespace {

// Qt's font dialog lists real families and point sizes: "Arial" only resolves
// through fontconfig (to a metric twin), and the program's fonts are set in
// pixels, so the dialog would start on its default font instead.
QFont AsListedFont(const QFont& font, int dpi) {
    // The copy keeps weight, slant and the other attributes; just the family and the size are
    // rewritten.
    QFont listed = font;
    // QFontInfo reports the font that was really matched, so its family is one the dialog's list
    // can contain.
    listed.setFamily(QFontInfo(font).family());
    // A point is 1/72 inch: 12 pixels at 96 dpi become 12 * 72 / 96 = 9 points. pixelSize() is -1
    // for a font set in points, which then keeps its size; the dpi test also rules out a division
    // by zero.
    if (font.pixelSize() > 0 && dpi > 0) listed.setPointSizeF(font.pixelSize() * 72.0 / dpi);
    return listed;
}

// The colours a font can have: the standard sixteen of the Windows font dialog.
struct NamedColor {
    const char* Name;
    // 0xRRGGBB with the top (alpha) byte zero. Font() compares against this form, so a new entry
    // must leave that byte zero too.
    QRgb Rgb;
};
// The order here is the order in the list. The length is spelled out: one more entry needs a
// larger number, while a number too large would leave entries with a null Name at the end.
constexpr std::array<NamedColor, 16> FontColors = {{
    {"Black", 0x000000},
    {"Maroon", 0x800000},
    {"Green", 0x008000},
    {"Olive", 0x808000},
    {"Navy", 0x000080},
    {"Purple", 0x800080},
    {"Teal", 0x008080},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0xFF0000},
    {"Lime", 0x00FF00},
    {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0x00FFFF},
    {"White", 0xFFFFFF},
}};

// Holds the dialog given to SetRecoverPicturesDialog(). A function-local static is built at first
// use, so the setter does not depend on the initialization order of other globals. It is empty
// until set, which RecoverPictures() tests for.
Dialogs::RecoverPicturesFunction& RecoverDialogSlot() {
    static Dialogs::RecoverPicturesFunction dialog;
    return dialog;
}

// The Qt implementation that Current() creates on demand. It has no fields: what a dialog should
// remember between calls, such as a file name or the colour rule, comes in as a parameter and goes
// back in the result.
class QtDialogs final : public Dialogs {
public:
    void Error(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
    }
    void Warning(QWidget* parent, const QString& text) override {
        QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
    }
    // The message box offers Cancel, so Escape or closing the window counts as Cancel, not as No.
    // A caller can therefore tell "do not save" from "do not go on".
    Answer Confirm(QWidget* parent, const QString& text) override {
        switch (QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Cancel;
        }
    }
    // There is no third answer here: whatever is not Yes gives false, so the text should be worded
    // so that false is the harmless outcome.
    bool Ask(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    // The result has three states: nothing when the user declines, false for the nearest colour,
    // true for error diffusion. Callers must test for a value first, as a plain false still means
    // "import".
    std::optional<bool> ImportOtherPictures(QWidget* parent, const QStringList& fileNames,
                                            bool diffuse) override {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Import Picture"));
        // Limits the height of the dialog when many files come at once. With 10 files the first 8
        // are named and "... and 2 more" follows; with 8 or fewer mid() returns the whole list and
        // no extra line is added.
        constexpr int Listed = 8;
        QStringList shown = fileNames.mid(0, Listed);
        if (fileNames.size() > Listed)
            shown << QStringLiteral("... and %1 more").arg(fileNames.size() - Listed);
        auto* text = new QLabel((fileNames.size() == 1
                                     ? QStringLiteral("This picture is no 8-bit BMP file. It can be imported "
                                                      "as a new picture in the game colours:\n\n")
                                     : QStringLiteral("These pictures are no 8-bit BMP files. They can be "
                                                      "imported as new pictures in the game colours:\n\n")) +
                                    shown.join(QLatin1Char('\n')),
                                &dialog);
        // By default a label guesses the format of its text; a file name that looks like markup
        // would be rendered instead of shown, and the line breaks could be lost.
        text->setTextFormat(Qt::PlainText);
        auto* box = new QGroupBox(QStringLiteral("Colours"), &dialog);
        // Both radio buttons have the group box as parent, which makes them exclude each other.
        // One is checked from the start, so reading `diffusion` alone at the end tells the choice.
        auto* nearest = new QRadioButton(QStringLiteral("Nearest &colour"), box);
        auto* diffusion = new QRadioButton(QStringLiteral("&Error diffusion (Floyd-Steinberg)"), box);
        (diffuse ? diffusion : nearest)->setChecked(true);
        auto* row = new QHBoxLayout(box);
        row->addWidget(nearest);
        row->addWidget(diffusion);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
        // As the default button, Import is what Return triggers; its AcceptRole is what makes the
        // button box emit accepted().
        buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole)->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(text);
        layout->addWidget(box);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return diffusion->isChecked();
    }
    // ExistingFile makes the dialog refuse a name that does not exist. The preset name is selected
    // last, once the options have settled which kind of dialog is used.
    FileChoice OpenFile(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter, const QString& defaultSuffix,
                        const QString& fileName) override {
        QFileDialog dialog(parent, title, StartDirectory(directory), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultSuffix);
        SetOptions(dialog);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        return Run(dialog);
    }
    // Differs from OpenFile() in two modes: AcceptSave makes Qt ask before an existing file is
    // replaced, and AnyFile lets the user type a name that does not exist yet. The suffix is added
    // to a name typed without one.
    FileChoice SaveFile(QWidget* parent, const QString& title, const QString& directory,
                        const QString& filter, const QString& defaultSuffix,
                        const QString& fileName) override {
        QFileDialog dialog(parent, title, StartDirectory(directory), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(defaultSuffix);
        SetOptions(dialog);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        return Run(dialog);
    }
    // The name and the colour rule are read back after Cancel as well, so a caller must look at
    // Accepted before acting on them.
    ImportChoice ImportPicture(QWidget* parent, const QString& directory, const QString& fileName,
                               bool diffuse) override {
        ImportDialog dialog(parent, directory);
        dialog.SetDiffuse(diffuse);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        ImportChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty()) choice.FileName = files.first();
        choice.Diffuse = dialog.Diffuse();
        return choice;
    }
    // The same steps as ImportPicture() under another title; a change to how one fills its result
    // belongs in the other too.
    ImportChoice PastePictureFile(QWidget* parent, const QString& directory, const QString& fileName,
                                  bool diffuse) override {
        ImportDialog dialog(parent, directory);
        dialog.setWindowTitle(QStringLiteral("Paste Picture From File"));
        dialog.SetDiffuse(diffuse);
        if (!fileName.isEmpty()) dialog.selectFile(fileName);
        ImportChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty()) choice.FileName = files.first();
        choice.Diffuse = dialog.Diffuse();
        return choice;
    }
    ScaleChoice ScalePicture(QWidget* parent, const QString& text, QSize carFit, QSize limitFit) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Import Picture"), text, QMessageBox::NoButton,
                        parent);
        // Each arg() replaces the lowest-numbered marker left, so width goes to %1 and height to
        // %2: a size of 320 by 100 reads "320 x 100".
        const auto sized = [](const char* label, QSize size) {
            return QString::fromLatin1(label).arg(size.width()).arg(size.height());
        };
        QPushButton* car =
            box.addButton(sized("&Within a car image, %1 x %2", carFit), QMessageBox::AcceptRole);
        QPushButton* limit = box.addButton(sized("&Largest, %1 x %2", limitFit), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(car);
        box.exec();
        // Both size buttons have the same role, and exec() gives no standard value for buttons
        // added with a custom text, so the choice is told by comparing pointers. Cancel, Escape
        // and closing the box match neither and end as ScaleChoice::Cancel.
        if (box.clickedButton() == car) return ScaleChoice::CarFit;
        if (box.clickedButton() == limit) return ScaleChoice::LimitFit;
        return ScaleChoice::Cancel;
    }
    // Car and Orientation are copied from the dialog whether it was accepted or not; only Accepted
    // says if they are to be applied.
    CarImageChoice CarImage(QWidget* parent, QSize pictureSize, bool car, int orientation) override {
        CarImageDialog dialog(parent, pictureSize, car, orientation);
        CarImageChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        choice.Car = dialog.Car();
        choice.Orientation = dialog.Orientation();
        return choice;
    }
    // `size` is where the dialog starts and `proportions` the shape it can hold on to. They are
    // passed separately because a piece already resized may no longer have its first shape.
    PieceSizeChoice PieceSize(QWidget* parent, QSize size, QSize proportions, bool keepProportions,
                              bool smooth) override {
        PieceSizeDialog dialog(parent, size, proportions, keepProportions, smooth);
        PieceSizeChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        choice.Size = dialog.Size();
        choice.KeepProportions = dialog.KeepProportions();
        choice.Smooth = dialog.Smooth();
        return choice;
    }
    // Returns nothing on Cancel. By then `preview` may have been called with fonts and colours the
    // user tried, and it is not called again with the initial ones: putting those back is up to
    // the caller.
    std::optional<FontChoice> Font(QWidget* parent, const QFont& initial, QRgb initialColor,
                                   const std::function<void(const QFont&, QRgb)>& preview) override {
        // Qt's font dialog has no colour, so it sits in a dialog of our own
        // next to a colour list.
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Font"));
        auto* fonts = new QFontDialog(&dialog);
        // A QFontDialog is a window by default, even with a parent; as a plain widget it can take
        // its place in the layout below.
        fonts->setWindowFlags(Qt::Widget);
        // A native font dialog could not be embedded, and with its own buttons the inner dialog
        // could be closed apart from the outer one.
        fonts->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
        fonts->setCurrentFont(AsListedFont(initial, dialog.logicalDpiY()));

        auto* colourLabel = new QLabel(QStringLiteral("&Colour:"), &dialog);
        auto* colours = new QComboBox(&dialog);
        colours->setObjectName(QStringLiteral("FontColour"));
        colourLabel->setBuddy(colours);
        for (const auto& [name, rgb] : FontColors)
            colours->addItem(Swatch(rgb), QString::fromLatin1(name), QVariant::fromValue(rgb));
        // An opaque QRgb carries 0xFF in its top byte while the table has zero there: 0xFF800000
        // becomes 0x800000 and so finds Maroon. Without the mask a listed colour would end up as
        // "Custom".
        initialColor &= 0xFFFFFF;
        int current = colours->findData(QVariant::fromValue(initialColor));
        if (current < 0) {
            // A colour from elsewhere stays choosable rather than being lost.
            colours->addItem(Swatch(initialColor), QStringLiteral("Custom"),
                             QVariant::fromValue(initialColor));
            // addItem() appends, so the new entry is the last one: index 16 after the sixteen
            // named colours.
            current = colours->count() - 1;
        }
        // Font and colour are set before the signals are connected below, so filling the dialog
        // does not trigger a preview.
        colours->setCurrentIndex(current);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

        auto* colourRow = new QHBoxLayout;
        colourRow->addWidget(colourLabel);
        colourRow->addWidget(colours, 1);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(fonts);
        layout->addLayout(colourRow);
        layout->addWidget(buttons);

        // The colour is taken from the item's data, not its name, so "Custom" works like the named
        // ones. Previews and the final result share this.
        const auto colour = [colours] { return colours->currentData().value<QRgb>(); };
        // An empty function means no live preview, and calling it would throw. The handlers hold
        // `preview` by reference, which works because it lasts for the whole call, while the
        // connections end with the local `dialog`.
        if (preview) {
            QObject::connect(fonts, &QFontDialog::currentFontChanged, &dialog,
                             [&preview, colour](const QFont& font) { preview(font, colour()); });
            QObject::connect(colours, &QComboBox::currentIndexChanged, &dialog,
                             [&preview, fonts, colour] { preview(fonts->currentFont(), colour()); });
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        // The colour comes back with a zero top byte, as stored in the list.
        return FontChoice{fonts->currentFont(), colour()};
    }

    // A dialog that was handed in decides everything. Otherwise the answer is the default action,
    // Later, with one unchecked entry per item, so that Chosen can be indexed like `items` in both
    // cases.
    RecoverChoice RecoverPictures(QWidget* parent, const std::vector<RecoverItem>& items) override {
        if (const RecoverPicturesFunction& dialog = RecoverDialogSlot()) return dialog(parent, items);
        RecoverChoice later;
        later.Chosen.assign(items.size(), false);
        return later;
    }

private:
    static QIcon Swatch(QRgb rgb) {
        QPixmap pixmap(16, 16);
        // fromRgb() ignores the alpha byte and gives an opaque colour. Honouring it would make
        // every swatch invisible, since the list's colours have zero there.
        pixmap.fill(QColor::fromRgb(rgb));
        return QIcon(pixmap);
    }

    // Without a directory Qt's dialog goes back to the last one any file
    // dialog showed; the program's rule is the current directory.
    static QString StartDirectory(const QString& directory) {
        return directory.isEmpty() ? QDir::currentPath() : directory;
    }

    // Qt's own dialog, in every desktop alike. Read-only for the disk: it
    // would otherwise delete files and whole folders (Delete) and rename them
    // (F2) from a list the user only means to choose from.
    static void SetOptions(QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ReadOnly);
    }

    // The shared end of OpenFile() and SaveFile(): the dialog must be fully set up before it gets
    // here. FileName is filled after Cancel too, and stays empty if nothing is selected.
    static FileChoice Run(QFileDialog& dialog) {
        FileChoice choice;
        choice.Accepted = dialog.exec() == QDialog::Accepted;
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty()) choice.FileName = files.first();
        return choice;
    }
};

// Owns the program-wide instance; null until Current() or Install() fills it.
std::unique_ptr<Dialogs>& Slot() {
    static std::unique_ptr<Dialogs> slot;
    return slot;
}

} // namespace

// Creates the Qt dialogs at the first request, so a test that installs its own beforehand never
// constructs them. The reference is valid until the next Install(); fetch it anew for each
// question rather than keeping it.
Dialogs& Dialogs::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<QtDialogs>();
    return *slot;
}

// Kept apart from the instance, so it can be set before the first Current() and outlasts an
// Install(). Passing an empty function brings back the answer Later.
void Dialogs::SetRecoverPicturesDialog(RecoverPicturesFunction dialog) {
    RecoverDialogSlot() = std::move(dialog);
}

// Takes ownership and destroys the previous instance, so this must not be called while one of its
// dialogs is open. Installing null leaves the slot empty, and the next Current() creates the Qt
// dialogs again.
void Dialogs::Install(std::unique_ptr<Dialogs> dialogs) {
    Slot() = std::move(dialogs);
}
