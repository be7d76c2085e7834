// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/scripted_dialogs.h"

#include <QGuiApplication>

// Answers the program's modal questions from queues that a test fills beforehand, and logs what
// was asked. A question first adds an entry to Log and records the parameters a test may want to
// check, then takes the front answer off its queue. With an empty queue it returns a declining
// default, so an unexpected question never blocks a test. Messages without an answer are only
// logged.
ScriptedDialogs& ScriptedDialogs::Install() {
    auto owned = std::make_unique<ScriptedDialogs>();
    // Taken before ownership moves to Dialogs; it is valid only as long as Dialogs keeps the
    // instance.
    ScriptedDialogs& ref = *owned;
    Dialogs::Install(std::move(owned));
    return ref;
}

// Keeps the order in which the questions came, so a test can compare the whole sequence of one
// kind.
QStringList ScriptedDialogs::Texts(const QString& kind) const {
    QStringList out;
    for (const auto& a : Log)
        if (a.Kind == kind) out << a.Text;
    return out;
}

void ScriptedDialogs::Error(QWidget*, const QString& text) {
    Log.push_back({"error", text, {}});
}
void ScriptedDialogs::Warning(QWidget*, const QString& text) {
    Log.push_back({"warning", text, {}});
}

// Each queued answer serves one question: with two queued, the third question gets Cancel.
Dialogs::Answer ScriptedDialogs::Confirm(QWidget*, const QString& text) {
    Log.push_back({"confirm", text, {}});
    if (ConfirmAnswers.empty()) return Answer::Cancel;
    Answer a = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return a;
}

bool ScriptedDialogs::Ask(QWidget*, const QString& text) {
    Log.push_back({"ask", text, {}});
    if (AskAnswers.empty()) return false;
    // Copied out first, because pop_front destroys the element.
    const bool a = AskAnswers.front();
    AskAnswers.pop_front();
    return a;
}

// A queued nullopt declines just as an empty queue does, so a test can decline one question and
// still answer the next.
std::optional<bool> ScriptedDialogs::ImportOtherPictures(QWidget*, const QStringList& fileNames,
                                                         bool diffuse) {
    Log.push_back({"import others", fileNames.join(QLatin1Char('\n')), {}});
    LastImportOthers = fileNames;
    LastImportDiffuse = diffuse;
    if (ImportOtherAnswers.empty()) return std::nullopt;
    const std::optional<bool> a = ImportOtherAnswers.front();
    ImportOtherAnswers.pop_front();
    return a;
}

// Serves both OpenFile and SaveFile from the one FileAnswers queue, so answers must be queued in
// the order the dialogs appear, whichever kind they are. Only `kind` tells them apart in the log,
// and the Last values are those of the latest dialog.
Dialogs::FileChoice ScriptedDialogs::AnswerFile(const QString& kind, const QString& title,
                                                const QString& directory, const QString& filter,
                                                const QString& defaultSuffix, const QString& fileName) {
    Log.push_back({kind, title, directory});
    LastFilter = filter;
    LastSuffix = defaultSuffix;
    LastFileName = fileName;
    if (FileAnswers.empty()) return {};
    FileChoice c = FileAnswers.front();
    FileAnswers.pop_front();
    return c;
}

Dialogs::FileChoice ScriptedDialogs::OpenFile(QWidget*, const QString& title, const QString& directory,
                                              const QString& filter, const QString& defaultSuffix,
                                              const QString& fileName) {
    return AnswerFile("open", title, directory, filter, defaultSuffix, fileName);
}

Dialogs::FileChoice ScriptedDialogs::SaveFile(QWidget*, const QString& title, const QString& directory,
                                              const QString& filter, const QString& defaultSuffix,
                                              const QString& fileName) {
    return AnswerFile("save", title, directory, filter, defaultSuffix, fileName);
}

std::optional<Dialogs::FontChoice>
ScriptedDialogs::Font(QWidget*, const QFont& initial, QRgb initialColor,
                      const std::function<void(const QFont&, QRgb)>& preview) {
    // The log text here is the initial font's family, not a title.
    Log.push_back({"font", initial.family(), {}});
    LastFontColor = initialColor;
    // The previews run before the answer is returned, so a test can preview fonts and then cancel.
    // The list is not emptied: a second font dialog offers the same previews again.
    for (const FontChoice& f : FontPreviews)
        if (preview) preview(f.Font, f.Color);
    if (FontAnswers.empty()) return std::nullopt;
    auto a = FontAnswers.front();
    FontAnswers.pop_front();
    return a;
}

// Has its own answer queue, but shares LastFileName and LastImportDiffuse with ImportPicture, so
// those tell only about whichever dialog came last.
Dialogs::ImportChoice ScriptedDialogs::PastePictureFile(QWidget*, const QString& directory,
                                                        const QString& fileName, bool diffuse) {
    Log.push_back({"paste picture", QStringLiteral("Paste Picture From File"), directory});
    LastFileName = fileName;
    LastImportDiffuse = diffuse;
    if (PastePictureAnswers.empty()) return {};
    ImportChoice c = PastePictureAnswers.front();
    PastePictureAnswers.pop_front();
    return c;
}

Dialogs::ImportChoice ScriptedDialogs::ImportPicture(QWidget*, const QString& directory,
                                                     const QString& fileName, bool diffuse) {
    Log.push_back({"import", QStringLiteral("Import Picture"), directory});
    LastFileName = fileName;
    LastImportDiffuse = diffuse;
    if (ImportAnswers.empty()) return {};
    ImportChoice c = ImportAnswers.front();
    ImportAnswers.pop_front();
    return c;
}

Dialogs::ScaleChoice ScriptedDialogs::ScalePicture(QWidget*, const QString& text, QSize carFit,
                                                   QSize limitFit) {
    Log.push_back({"scale", text, {}});
    LastCarFit = carFit;
    LastLimitFit = limitFit;
    // Must be read during the question, since the caller may change the cursor afterwards. Any
    // override cursor counts, whatever its shape.
    LastScaleUnderWaitCursor = QGuiApplication::overrideCursor() != nullptr;
    if (ScaleAnswers.empty()) return ScaleChoice::Cancel;
    const ScaleChoice c = ScaleAnswers.front();
    ScaleAnswers.pop_front();
    return c;
}

Dialogs::CarImageChoice ScriptedDialogs::CarImage(QWidget*, QSize pictureSize, bool car, int orientation) {
    Log.push_back({"car image", QStringLiteral("Car Image"), {}});
    // Recorded before the queue is looked at, so a test can also check a dialog that gets the
    // default answer.
    LastCarImageSize = pictureSize;
    LastCarImageCar = car;
    LastCarImageOrientation = orientation;
    if (CarImageAnswers.empty()) return {};
    CarImageChoice c = CarImageAnswers.front();
    CarImageAnswers.pop_front();
    return c;
}

Dialogs::PieceSizeChoice ScriptedDialogs::PieceSize(QWidget*, QSize size, QSize proportions,
                                                    bool keepProportions, bool smooth) {
    Log.push_back({"piece size", QStringLiteral("Piece Size"), {}});
    LastPieceSize = size;
    LastPieceProportions = proportions;
    LastPieceKeep = keepProportions;
    LastPieceSmooth = smooth;
    if (PieceSizeAnswers.empty()) return {};
    PieceSizeChoice c = PieceSizeAnswers.front();
    PieceSizeAnswers.pop_front();
    return c;
}

Dialogs::RecoverChoice ScriptedDialogs::RecoverPictures(QWidget*, const std::vector<RecoverItem>& items) {
    QStringList captions;
    for (const RecoverItem& item : items)
        captions << item.Caption;
    Log.push_back({"recover", captions.join(QLatin1Char('\n')), {}});
    LastRecoverItems = items;
    RecoverChoice choice;
    // Even the default answer carries one flag per item, all false.
    choice.Chosen.assign(items.size(), false);
    if (RecoverAnswers.empty()) return choice;
    choice = RecoverAnswers.front();
    RecoverAnswers.pop_front();
    // Fits the answer to the items shown. With three items, an empty list becomes three times
    // true, a single true becomes true, false, false, and a list of five is cut to three.
    if (choice.Chosen.empty()) choice.Chosen.assign(items.size(), true);
    choice.Chosen.resize(items.size(), false);
    return choice;
}
