// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Every modal question the program asks goes through this one interface, so
// that tests can answer it and a GUI test never hangs on a modal window.

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

class Dialogs {
public:
    enum class Answer { Ok, Yes, No, Cancel };

    struct FileChoice {
        bool Accepted = false;
        QString FileName; // the dialog's file name when it closed (also after Cancel)
    };

    virtual ~Dialogs() = default;

    // Message boxes with an OK button.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // Confirmation with Yes, No and Cancel.
    virtual Answer Confirm(QWidget* parent, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& text) = 0;

    // File dialogs. `fileName` is the dialog's previous file name.
    virtual FileChoice OpenFile(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter, const QString& defaultSuffix,
                                const QString& fileName) = 0;
    // Save dialog with an overwrite prompt.
    virtual FileChoice SaveFile(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter, const QString& defaultSuffix,
                                const QString& fileName) = 0;

    // The import dialog: a picture file (PNG, JPEG, GIF, BMP, ...), and whether
    // its colours become game colours by error diffusion rather than each
    // by its nearest. `diffuse` is the choice it opens with.
    struct ImportChoice {
        bool Accepted = false;
        QString FileName;
        bool Diffuse = false;
    };
    virtual ImportChoice ImportPicture(QWidget* parent, const QString& directory, const QString& fileName,
                                       bool diffuse) = 0;
    // Edit > Paste Picture From File...: the same dialog for a picture to
    // place on the open one, its colours chosen alike.
    virtual ImportChoice PastePictureFile(QWidget* parent, const QString& directory, const QString& fileName,
                                          bool diffuse) = 0;

    // Pictures opened from outside (a drop, the command line, the open
    // dialog) that are no 8-bit BMP files: whether they are imported as new
    // pictures in game colours, and whether by error diffusion rather than
    // each colour by its nearest (`diffuse` is the choice it opens with).
    // Nothing when the user declines.
    virtual std::optional<bool> ImportOtherPictures(QWidget* parent, const QStringList& fileNames,
                                                    bool diffuse) = 0;
    // A picture too large to import as it is (`text` says so): scaled down
    // to `carFit` (within a car image) or to `limitFit` (the largest the
    // reader's limit allows), or not imported.
    enum class ScaleChoice { CarFit, LimitFit, Cancel };
    virtual ScaleChoice ScalePicture(QWidget* parent, const QString& text, QSize carFit, QSize limitFit) = 0;
    // Image > Car Image...: whether the picture, of `pictureSize`, is a car
    // image and in which orientation; it opens with `car` and `orientation`.
    struct CarImageChoice {
        bool Accepted = false;
        bool Car = false;
        int Orientation = 0;
    };
    virtual CarImageChoice CarImage(QWidget* parent, QSize pictureSize, bool car, int orientation) = 0;
    // The "Piece Size..." dialog of a floating piece: its new size, whether
    // the size keeps its proportions, and whether it is resized smoothly.
    // It opens with `size` and the two choices given; the proportions it
    // keeps are those of `proportions` (the piece as it came).
    struct PieceSizeChoice {
        bool Accepted = false;
        QSize Size;
        bool KeepProportions = true;
        bool Smooth = true;
    };
    virtual PieceSizeChoice PieceSize(QWidget* parent, QSize size, QSize proportions, bool keepProportions,
                                      bool smooth) = 0;

    // A font and its colour: QFont has none, so the font dialog chooses both.
    struct FontChoice {
        QFont Font;
        QRgb Color = 0x000000;
    };

    // Font dialog with a colour choice; `preview` is called for every font and
    // colour the user tries before closing it (live preview).
    virtual std::optional<FontChoice> Font(QWidget* parent, const QFont& initial, QRgb initialColor,
                                           const std::function<void(const QFont&, QRgb)>& preview) = 0;

    // "Recover Pictures", at start when records of a program that stopped
    // were found: one row per document, each with a checkbox.
    struct RecoverItem {
        QString Caption;
        QDateTime LastEdit;
        QImage Picture;           // shown small; null for a record that cannot be read
        bool FileChanged = false; // its file changed on disk since the record was written
        QString Problem;          // why the record cannot be read (it can only be discarded)
    };
    struct RecoverChoice {
        enum class Action { Recover, Discard, Later };
        Action What = Action::Later;
        std::vector<bool> Chosen; // one per item: its checkbox when the dialog closed
    };
    virtual RecoverChoice RecoverPictures(QWidget* parent, const std::vector<RecoverItem>& items) = 0;

    // The real "Recover Pictures" dialog is the application's; it hands it in
    // at start. Without one the real dialogs answer Later, which keeps every record.
    using RecoverPicturesFunction = std::function<RecoverChoice(QWidget*, const std::vector<RecoverItem>&)>;
    static void SetRecoverPicturesDialog(RecoverPicturesFunction dialog);

    // The program-wide instance: real Qt dialogs unless a test installed its own.
    static Dialogs& Current();
    static void Install(std::unique_ptr<Dialogs> dialogs);
};
