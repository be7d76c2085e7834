// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The desktop restorer: stores the placement of the main window and of the
// document windows in the settings file at close and puts it back at start.
// It works on plain Qt types so that it needs neither the main window nor the
// document window: an "MDI frame" is a widget that holds a QMdiArea (a
// QMainWindow whose central widget is one, or any widget with one inside), its
// document windows are the area's QMdiSubWindows.
//
// Placement values:
// - Left/Top are QWidget::pos(): for the main window the top-left corner of
//   its window-manager frame in screen coordinates, for a document window its
//   position in the MDI client area (the area's viewport).
// - Width/Height are QWidget::size(). A document window draws its own frame, so
//   that is its outer size; for the main window it is the size inside the
//   window manager's decoration. move()/resize() take both back exactly, even
//   when the decoration is not known yet at restore time (a window restored at
//   its first show would otherwise grow by its title bar on every run).
// - WindowState: 1 minimized, 2 normal, 3 maximized.

#include <QFlags>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

enum WindowItem {
    wiDefault = 0x1, // stands for the restorer's DefaultItems
    wiSize = 0x2,
    wiLocation = 0x4,
    wiState = 0x8,
};
Q_DECLARE_FLAGS(WindowItems, WindowItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(WindowItems)

class RestorerError : public std::runtime_error {
public:
    explicit RestorerError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

class DesktopRestorer {
public:
    // `programPath` is the program file (QCoreApplication::applicationFilePath()).
    // With `localDir` the settings file lies in the program's directory, else in
    // the settings directory. Throws RestorerError when `defaultItems` contains
    // wiDefault.
    DesktopRestorer(const QString& programPath, bool localDir, WindowItems defaultItems);

    // A bare file name ("RADUZUZI.INI": the settings directory) or a path.
    const QString& IniFileName() const { return iniFileName; }
    const QString& Section() const { return section; }
    WindowItems DefaultItems() const { return defaultItems; }

    // Writes the keys of `window` under "MainForm" (index -1) or "Form<index>"
    // and sets Windows/Count := index. Returns false when the file could not be
    // written, with the message ("Unable to write to <path>") in `error`.
    bool SaveWindow(const QWidget* window, int index, QString* error = nullptr) const;
    // SaveWindow for every document window of `form` with its index; stops at
    // the first failed write. Throws RestorerError when `form` is no MDI frame.
    bool SaveChildren(const QWidget* form, QString* error = nullptr) const;
    // Reads the keys of `window` and applies `items` (wiDefault: DefaultItems).
    // Only an MDI frame gets its size back.
    void RestoreWindow(QWidget* window, WindowItems items, int index) const;
    // RestoreWindow for every document window of `form` by its list position.
    // Throws RestorerError when `form` is no MDI frame.
    void RestoreChildren(QWidget* form, WindowItems items) const;

    // The QMdiArea of an MDI frame, or nullptr.
    static QMdiArea* MdiArea(const QWidget* form);
    // The document windows of `area`, most recently active first (index 0 is
    // the active one). Windows that were closed but not yet deleted are left
    // out: they are no longer open documents.
    static QList<QMdiSubWindow*> MdiChildren(const QMdiArea* area);

private:
    QString iniFileName;
    QString section;
    WindowItems defaultItems;
};

// Opens one document in a new document window of the main window (there:
// NewDocumentWindow() and OpenImageFile()). On failure it reports the problem
// and closes or deletes the window it made.
using OpenDocumentFunction = std::function<void(const QString& fileName)>;

// The desktop part of the main window's close: erases the restorer's section;
// AutoSave 1 or 2 saves the main window and sets Windows/Count := -1; AutoSave 2
// also saves every document window. A failed write is shown as an error box
// (Dialogs) and ends the desktop saving; returns false then. The program
// should go on closing all the same.
bool SaveDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave);
// The same without the message box: the failure's message goes into `error`.
bool SaveDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave, QString* error);

// The desktop part of the main window's first show: reopens the saved
// documents from the highest index down to 0 (a title that is empty or names
// no existing file is skipped), then with AutoSave 1 or 2 restores the main
// window's state, size and location, and with AutoSave 2 the state and
// location of each reopened document window. Each reopened window gets the
// placement saved for its own file, also when a file before it was missing or
// failed to open. Throws RestorerError with AutoSave 2 when `mainWindow` is no
// MDI frame.
void RestoreDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave,
                    const OpenDocumentFunction& openDocument);
