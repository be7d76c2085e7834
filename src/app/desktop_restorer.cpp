// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/desktop_restorer.h"

#include "app/screen_fit.h"
#include "app/settings_file.h"
#include "document/dialogs.h"
#include "document/window_caption.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString WindowsSection = QStringLiteral("Windows");
const QString CountKey = QStringLiteral("Count");

const QString DefaultItemsMessage = QStringLiteral(
    "Attempt to initialize default window position paramaters with set  containing [default] item.  "
    "Default params may contain only members of [size, location, state].  ");
const QString NoMdiFrameMessage = QStringLiteral("Keine MDI Kindfenster !!");

QString Prefix(int index) {
    return index == -1 ? QStringLiteral("MainForm") : QStringLiteral("Form") + QString::number(index);
}

// The caption the window shows, so a document's title is its file name again.
QString Caption(const QWidget* window) {
    return CaptionOfTitle(window->windowTitle());
}

int StateValue(const QWidget* window) {
    if (window->isMinimized()) return 1;
    if (window->isMaximized()) return 3;
    return 2;
}

void ApplyState(QWidget* window, Qt::WindowState state) {
    Qt::WindowStates states =
        window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state != Qt::WindowNoState) states |= state;
    if (states != window->windowState()) window->setWindowState(states);
}

bool ExplicitlyHidden(const QWidget* w) {
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The saved document titles from Form<count>_Title down to Form0_Title, as
// (index, title) pairs, read in one pass over the keys that are there: a
// count far above the saved windows, or a title under a huge index, costs
// nothing more than the keys it finds.
std::vector<std::pair<int, QString>> SavedTitles(const SettingsFile& ini, const QString& section, int count) {
    std::vector<std::pair<int, QString>> titles;
    const QLatin1String head("Form"), tail("_Title");
    for (SettingsFile::Entry& entry : ini.ReadSection(section)) {
        const QString& key = entry.Key;
        if (key.size() <= head.size() + tail.size() || !key.startsWith(head, Qt::CaseInsensitive) ||
            !key.endsWith(tail, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(key).mid(head.size(), key.size() - head.size() - tail.size());
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const int n = digits.toInt(&ok);
        // Only the spelling that Form<n>_Title has: "Form01_Title" is another key.
        if (!ok || n > count || QString::number(n) != digits) continue;
        titles.emplace_back(n, std::move(entry.Value));
    }
    std::sort(titles.begin(), titles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return titles;
}

// The document window that the open callback made and left open: the most
// recently active window of `area` that was not there before.
QMdiSubWindow* NewWindow(const QMdiArea* area, const QList<QPointer<QMdiSubWindow>>& before) {
    if (!area) return nullptr;
    for (QMdiSubWindow* w : DesktopRestorer::MdiChildren(area))
        if (!before.contains(QPointer<QMdiSubWindow>(w))) return w;
    return nullptr;
}

// While the document windows get their states back, activating one must not
// change the others: by default an area maximizes the window it activates
// when the active one is maximized, and restores that one. Every change of
// state activates the window, so without this the states of a maximized and
// a normal or minimized window would end up swapped.
class KeepStatesOnActivation {
public:
    explicit KeepStatesOnActivation(QMdiArea* area)
        : area(area), wasSet(area && area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation)) {
        if (area && !wasSet) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    }
    ~KeepStatesOnActivation() {
        if (area && !wasSet) area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    }
    KeepStatesOnActivation(const KeepStatesOnActivation&) = delete;
    KeepStatesOnActivation& operator=(const KeepStatesOnActivation&) = delete;

private:
    QPointer<QMdiArea> area;
    bool wasSet;
};

// Changing a document window's state activates it; the activation order is
// what numbers the windows, so it is put back as it was.
void KeepActivationOrder(QMdiArea* area, const QList<QPointer<QMdiSubWindow>>& order) {
    QList<QPointer<QMdiSubWindow>> alive;
    for (const auto& w : order)
        if (w) alive.append(w);
    QList<QPointer<QMdiSubWindow>> now;
    for (QMdiSubWindow* w : DesktopRestorer::MdiChildren(area))
        if (alive.contains(QPointer<QMdiSubWindow>(w))) now.append(w);
    if (now == alive) return;
    for (auto it = alive.rbegin(); it != alive.rend(); ++it)
        area->setActiveSubWindow(*it);
}

} // namespace

RestorerError::RestorerError(const QString& message) : std::runtime_error(message.toStdString()) {}

DesktopRestorer::DesktopRestorer(const QString& programPath, bool localDir, WindowItems items) {
    if (items & wiDefault) throw RestorerError(DefaultItemsMessage);
    defaultItems = items;
    // File names are not cut to a length limit: a cut path names another file.
    QString name = ProgramIniFileName(programPath);
    if (localDir) {
        QString dir = QFileInfo(programPath).absolutePath();
        if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
        name = dir + name;
    }
    iniFileName = name;
    section = QStringLiteral("WindowsRestorer");
}

QMdiArea* DesktopRestorer::MdiArea(const QWidget* form) {
    if (!form) return nullptr;
    if (const auto* main = qobject_cast<const QMainWindow*>(form))
        if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
    return form->findChild<QMdiArea*>();
}

QList<QMdiSubWindow*> DesktopRestorer::MdiChildren(const QMdiArea* area) {
    QList<QMdiSubWindow*> children;
    if (!area) return children;
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (!ExplicitlyHidden(*it)) children.append(*it);
    return children;
}

bool DesktopRestorer::SaveWindow(const QWidget* window, int index, QString* error) const {
    if (!window) return true;
    SettingsFile ini(iniFileName);
    const QString p = Prefix(index);
    ini.WriteString(section, p + QStringLiteral("_Title"), Caption(window));
    if (defaultItems & wiSize) {
        ini.WriteInteger(section, p + QStringLiteral("_Width"), window->width());
        ini.WriteInteger(section, p + QStringLiteral("_Height"), window->height());
    }
    if (defaultItems & wiLocation) {
        ini.WriteInteger(section, p + QStringLiteral("_Top"), window->y());
        ini.WriteInteger(section, p + QStringLiteral("_Left"), window->x());
    }
    if (defaultItems & wiState)
        ini.WriteInteger(section, p + QStringLiteral("_WindowState"), StateValue(window));
    ini.WriteInteger(WindowsSection, CountKey, index);
    if (ini.Close()) return true;
    if (error) *error = ini.LastError();
    return false;
}

bool DesktopRestorer::SaveChildren(const QWidget* form, QString* error) const {
    const QMdiArea* area = MdiArea(form);
    if (!area) throw RestorerError(NoMdiFrameMessage);
    const QList<QMdiSubWindow*> children = MdiChildren(area);
    for (int i = 0; i < children.size(); ++i)
        if (!SaveWindow(children[i], i, error)) return false;
    return true;
}

void DesktopRestorer::RestoreWindow(QWidget* window, WindowItems items, int index) const {
    if (!window) return;
    const SettingsFile ini(iniFileName);
    const QString p = Prefix(index);
    if (items & wiDefault) items = defaultItems;

    std::optional<Qt::WindowState> state;
    if (items & wiState) {
        switch (ini.ReadInteger(section, p + QStringLiteral("_WindowState"), 2)) {
        case 1:
            state = Qt::WindowMinimized;
            break;
        case 2:
            state = Qt::WindowNoState;
            break;
        case 3:
            state = Qt::WindowMaximized;
            break;
        default:
            break; // leaves the state as it is
        }
    }

    const bool topLevel = window->isWindow();
    // A document window that ends minimized takes its state first, so that
    // its icon moves to the saved place. Any other one is placed while normal
    // and takes its state after that: a maximized one keeps filling the area
    // and goes back to the saved place when it is restored.
    const Qt::WindowState target = state                   ? *state
                                   : window->isMinimized() ? Qt::WindowMinimized
                                   : window->isMaximized() ? Qt::WindowMaximized
                                                           : Qt::WindowNoState;
    if (!topLevel) ApplyState(window, target == Qt::WindowMinimized ? target : Qt::WindowNoState);

    int left = window->x(), top = window->y(), width = window->width(), height = window->height();
    // Document windows keep the size their open routine gave them.
    if ((items & wiSize) && MdiArea(window)) {
        width = ini.ReadInteger(section, p + QStringLiteral("_Width"), width);
        height = ini.ReadInteger(section, p + QStringLiteral("_Height"), height);
    }
    if (items & wiLocation) {
        top = ini.ReadInteger(section, p + QStringLiteral("_Top"), top);
        left = ini.ReadInteger(section, p + QStringLiteral("_Left"), left);
    }

    if (!topLevel) {
        window->setGeometry(left, top, width, height);
        ApplyState(window, target);
        return;
    }
    // Window managers ignore or undo a new geometry of a maximized window, so
    // the main window gets its normal bounds first and its state after them.
    // move() places the frame, resize() the inside: the pair that pos() and
    // size() were saved from.
    if (state == Qt::WindowNoState) ApplyState(window, Qt::WindowNoState);
    const QRect place = FitOnScreen(window, QPoint(left, top), QSize(width, height));
    window->move(place.topLeft());
    window->resize(place.size());
    if (state && *state != Qt::WindowNoState) ApplyState(window, *state);
}

void DesktopRestorer::RestoreChildren(QWidget* form, WindowItems items) const {
    QMdiArea* area = MdiArea(form);
    if (!area) throw RestorerError(NoMdiFrameMessage);
    const KeepStatesOnActivation keepStates(area);
    // The list is taken once: restoring a state may change the activation order.
    const QList<QMdiSubWindow*> children = MdiChildren(area);
    const QList<QPointer<QMdiSubWindow>> order(children.begin(), children.end());
    for (int i = 0; i < children.size(); ++i)
        RestoreWindow(children[i], items, i);
    KeepActivationOrder(area, order);
}

bool SaveDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave) {
    QString error;
    if (SaveDesktop(restorer, mainWindow, autoSave, &error)) return true;
    Dialogs::Current().Error(mainWindow, error);
    return false;
}

bool SaveDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave, QString* failure) {
    QString error;
    {
        SettingsFile ini(restorer.IniFileName());
        ini.EraseSection(restorer.Section());
        if (!ini.Close()) error = ini.LastError();
    }
    if (error.isEmpty() && (autoSave == 1 || autoSave == 2) && restorer.SaveWindow(mainWindow, -1, &error)) {
        SettingsFile ini(restorer.IniFileName());
        ini.WriteInteger(WindowsSection, CountKey, -1);
        if (!ini.Close()) error = ini.LastError();
    }
    if (error.isEmpty() && autoSave == 2) restorer.SaveChildren(mainWindow, &error);
    if (error.isEmpty()) return true;
    if (failure) *failure = error;
    return false;
}

void RestoreDesktop(const DesktopRestorer& restorer, QWidget* mainWindow, uint8_t autoSave,
                    const OpenDocumentFunction& openDocument) {
    QMdiArea* area = DesktopRestorer::MdiArea(mainWindow);

    // Each window that really opened, with the index its file was saved under.
    struct Reopened {
        QPointer<QMdiSubWindow> Window;
        int Index;
    };
    std::vector<Reopened> reopened;
    {
        const SettingsFile ini(restorer.IniFileName());
        const int count = ini.ReadInteger(WindowsSection, CountKey, -1);
        // From the highest index down, so that Form0 ends as the active window
        // and the activation order is the saved one again.
        for (const auto& [i, title] : SavedTitles(ini, restorer.Section(), count)) {
            if (title.isEmpty() || !QFileInfo(title).isFile() || !openDocument) continue;
            QList<QPointer<QMdiSubWindow>> before;
            if (area)
                for (QMdiSubWindow* w : area->subWindowList())
                    before.append(w);
            openDocument(title);
            if (QMdiSubWindow* w = NewWindow(area, before)) reopened.push_back({w, i});
        }
    }

    if (autoSave == 1 || autoSave == 2) restorer.RestoreWindow(mainWindow, wiDefault, -1);
    if (autoSave == 2) {
        if (!area) throw RestorerError(NoMdiFrameMessage);
        const KeepStatesOnActivation keepStates(area);
        // By saved index rather than by list position: a file that was missing
        // or failed to open must not shift the placements of the others.
        const QList<QMdiSubWindow*> children = DesktopRestorer::MdiChildren(area);
        const QList<QPointer<QMdiSubWindow>> order(children.begin(), children.end());
        for (auto it = reopened.rbegin(); it != reopened.rend(); ++it)
            if (it->Window && !ExplicitlyHidden(it->Window))
                restorer.RestoreWindow(it->Window, wiDefault, it->Index);
        KeepActivationOrder(area, order);
    }
}
