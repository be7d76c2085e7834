// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A Dialogs that answers from queues and records what was asked, so GUI
// tests drive every modal question without a window.

#include "document/dialogs.h"

#include <QStringList>
#include <deque>

class ScriptedDialogs final : public Dialogs {
public:
    // Installs a fresh instance as Dialogs::Current() and returns it.
    static ScriptedDialogs& Install();

    struct Asked {
        QString Kind; // "error", "warning", "confirm", "ask", "open", "save", "font", "import", "scale", "car image", "piece size", "recover", ...
        QString Text; // message text, or the dialog's title
        QString Directory;
    };
    std::vector<Asked> Log;

    std::deque<Answer> ConfirmAnswers;                 // default when empty: Cancel
    std::deque<FileChoice> FileAnswers;                // default when empty: not accepted, empty name
    std::deque<std::optional<FontChoice>> FontAnswers; // default when empty: cancelled
    std::deque<ImportChoice> ImportAnswers;            // default when empty: not accepted
    std::deque<bool> AskAnswers;                       // default when empty: No
    // Answers of ImportOtherPictures; default when empty: declined.
    std::deque<std::optional<bool>> ImportOtherAnswers;
    QStringList LastImportOthers;         // the files ImportOtherPictures last listed
    std::deque<ScaleChoice> ScaleAnswers;              // default when empty: Cancel
    QSize LastCarFit, LastLimitFit;                    // the sizes the scale question last offered
    bool LastScaleUnderWaitCursor = false;             // the hourglass showed while it was asked
    bool LastImportDiffuse = false;                    // the choice the import dialog last opened with
    std::deque<CarImageChoice> CarImageAnswers;        // default when empty: not accepted
    // What the car image dialog last opened with (logged as "car image").
    QSize LastCarImageSize;
    bool LastCarImageCar = false;
    int LastCarImageOrientation = -1;
    std::deque<PieceSizeChoice> PieceSizeAnswers;      // default when empty: not accepted
    // What the piece size dialog last opened with.
    QSize LastPieceSize;
    QSize LastPieceProportions; // the proportions it keeps
    bool LastPieceKeep = false, LastPieceSmooth = false;
    std::vector<FontChoice> FontPreviews; // fonts and colours offered to the live preview before answering
    QRgb LastFontColor = 0;               // the colour the font dialog last opened with

    QStringList Texts(const QString& kind) const;

    void Error(QWidget*, const QString& text) override;
    void Warning(QWidget*, const QString& text) override;
    Answer Confirm(QWidget*, const QString& text) override;
    // Logged as "ask".
    bool Ask(QWidget*, const QString& text) override;
    // Logged as "import others" with the files joined by newlines.
    std::optional<bool> ImportOtherPictures(QWidget*, const QStringList& fileNames, bool diffuse) override;
    FileChoice OpenFile(QWidget*, const QString& title, const QString& directory, const QString& filter,
                        const QString& defaultSuffix, const QString& fileName) override;
    FileChoice SaveFile(QWidget*, const QString& title, const QString& directory, const QString& filter,
                        const QString& defaultSuffix, const QString& fileName) override;
    std::optional<FontChoice> Font(QWidget*, const QFont& initial, QRgb initialColor,
                                   const std::function<void(const QFont&, QRgb)>& preview) override;
    // Logged as "import" with the directory; LastFileName is the name it opened with.
    ImportChoice ImportPicture(QWidget*, const QString& directory, const QString& fileName,
                               bool diffuse) override;
    // Logged as "paste picture" with the directory; answered from
    // PastePictureAnswers (default when empty: not accepted).
    std::deque<ImportChoice> PastePictureAnswers;
    ImportChoice PastePictureFile(QWidget*, const QString& directory, const QString& fileName,
                                  bool diffuse) override;
    ScaleChoice ScalePicture(QWidget*, const QString& text, QSize carFit, QSize limitFit) override;
    CarImageChoice CarImage(QWidget*, QSize pictureSize, bool car, int orientation) override;

    // Logged as "piece size" with the title "Piece Size".
    PieceSizeChoice PieceSize(QWidget*, QSize size, QSize proportions, bool keepProportions,
                              bool smooth) override;

    // Logged as "recover" with the captions joined by "\n"; the items it was
    // shown are kept. An answer's Chosen may be empty: every item chosen.
    std::deque<RecoverChoice> RecoverAnswers; // default when empty: Later, nothing chosen
    std::vector<RecoverItem> LastRecoverItems;
    RecoverChoice RecoverPictures(QWidget*, const std::vector<RecoverItem>& items) override;

    QString LastFilter, LastSuffix, LastFileName;

private:
    FileChoice AnswerFile(const QString& kind, const QString& title, const QString& directory,
                          const QString& filter, const QString& defaultSuffix, const QString& fileName);
};
