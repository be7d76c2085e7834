// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/x_desktop.h"

#include "app/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

// Runs a private X server with the program under test and, on request, a window manager, and
// drives them from outside through small command-line tools. Start() has to succeed first, because
// it finds xdotool and settles the display name that the other processes receive. Input and window
// queries pass through Tool(), one short-lived process per call, while menu positions are worked
// out from the pixels of screenshots. On destruction the program ends first, then the window
// manager and last the server, so clients are gone before the server they are connected to.
XDesktop::~XDesktop() {
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(3000);
    }
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.terminate();
        if (!windowManager.waitForFinished(3000)) {
            windowManager.kill();
            windowManager.waitForFinished(3000);
        }
    }
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(3000);
    }
}

bool XDesktop::Start(QString* why) {
    xvfb = QStandardPaths::findExecutable("Xvfb");
    xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool.isEmpty()) {
        *why = "Xvfb or xdotool is not installed (make test installs them through scripts/install-deps.sh)";
        return false;
    }
    // The first number depends on the process id, so tests running side by side tend to start
    // apart: id 1234 gives 100 + 34 = 134, then 141, 148 and so on below 700.
    for (int n = 100 + int(QCoreApplication::applicationPid() % 200); n < 700; n += 7) {
        // Either file marks the number as taken. The check reserves nothing, so another server can
        // still get in between, and the wait below has to prove that this one works.
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
            continue;
        display = QString(":%1").arg(n);
        // No reset when the last client goes: a server that resets between
        // two xdotool calls refuses the program that connects meanwhile.
        server.start(xvfb, {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        if (!server.waitForStarted(5000)) continue;
        // Up when it answers a client; a loaded machine may take a while.
        for (int i = 0; i < 150 && server.state() == QProcess::Running; ++i) {
            // The file test comes first because it is cheap; xdotool is run only once there is a
            // socket to connect to.
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) && Answers()) return true;
            QThread::msleep(100);
        }
        // Another test's server took the number first, or this one hangs.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(3000);
        }
    }
    *why = "could not start Xvfb";
    return false;
}

void XDesktop::KillServer() {
    if (server.state() == QProcess::NotRunning) return;
    // Terminated, not killed: it removes its socket and lock as it goes,
    // and its clients lose their connection all the same.
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

bool XDesktop::StartWindowManager(QString* why) {
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty()) {
        *why = "openbox is not installed (make test installs it through scripts/install-deps.sh)";
        return false;
    }
    // The window manager gets an empty home, so the user's own openbox settings do not change how
    // windows behave in a test.
    windowManagerHome = std::make_unique<QTemporaryDir>();
    if (!windowManagerHome->isValid()) {
        *why = "no folder for the window manager";
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(name, windowManagerHome->path());
    windowManager.setProcessEnvironment(env);
    windowManager.setProcessChannelMode(QProcess::MergedChannels);
    windowManager.start(openbox, {"--sm-disable"});
    if (!windowManager.waitForStarted(5000)) {
        *why = "openbox did not start";
        return false;
    }
    // Up when it has announced itself on the root window.
    for (int i = 0; i < 100 && windowManager.state() == QProcess::Running; ++i) {
        // An empty window id makes Property() ask the root window. While the property is unset,
        // xprop's answer lacks the words "window id".
        if (Property({}, "_NET_SUPPORTING_WM_CHECK").contains("window id")) return true;
        QThread::msleep(100);
    }
    *why = "openbox did not take over the screen: " + QString::fromLocal8Bit(windowManager.readAll());
    return false;
}

// An empty result can mean that xprop is missing, failed or took too long; callers cannot tell
// these apart.
QString XDesktop::Property(const QString& windowId, const QString& name) {
    const QString xprop = QStandardPaths::findExecutable("xprop");
    if (xprop.isEmpty()) return {};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(xprop, windowId.isEmpty() ? QStringList{"-root", name} : QStringList{"-id", windowId, name});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QStringList XDesktop::Stacking() {
    const QString said = Property({}, "_NET_CLIENT_LIST_STACKING");
    QStringList ids;
    const QRegularExpression hex("0x[0-9a-fA-F]+");
    // xprop lists the ids in hexadecimal after a '#', while xdotool prints decimal, so 0x1a
    // becomes "26" and can be compared with ids from Tool(). Without a '#', indexOf() gives -1 and
    // the whole text is searched, which yields no ids for an unset property. The order is that of
    // the property, bottom window first.
    for (auto it = hex.globalMatch(said.mid(said.indexOf('#') + 1)); it.hasNext();)
        ids << QString::number(it.next().captured().toULongLong(nullptr, 16));
    return ids;
}

QList<QPair<QString, QRect>> XDesktop::ProgramWindows() {
    QList<QPair<QString, QRect>> windows;
    const QString ids = Tool({"search", "--onlyvisible", "--class", "raduzuzi"});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        int x, y, w, h;
        // A window can close between the search and this query; it is then left out.
        if (Geometry(id, &x, &y, &w, &h)) windows.append({id, QRect(x, y, w, h)});
    }
    return windows;
}

bool XDesktop::StartProgram(const QString& configHome, const QString& workDir, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("HOME", configHome);
    // The recovery records too, whatever the caller's environment says.
    env.insert("XDG_STATE_HOME", configHome + "/.local/state");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(workDir);
    app.start(QStringLiteral(RADUZUZI_BINARY_DIR "/raduzuzi"), arguments);
    return app.waitForStarted(10000);
}

// Waits for an exit QProcess has not noticed yet. If the program is already known not to be
// running, waitForFinished() returns false at once.
bool XDesktop::WaitProgramExit(int ms) {
    return app.waitForFinished(ms);
}

bool XDesktop::Answers() {
    // xdotool prints the screen's size once it got through.
    return !Tool({"getdisplaygeometry"}, 5000).isEmpty();
}

QString XDesktop::ProgramOutput() {
    // Reading happens while waiting; a program that is still running just
    // costs the wait.
    if (app.state() != QProcess::NotRunning) app.waitForFinished(300);
    return QString::fromLocal8Bit(app.readAllStandardOutput() + app.readAllStandardError()).trimmed();
}

// Runs xdotool once on this display and returns its trimmed output. The exit code is not looked
// at, so an empty string stands for no match as well as for a failure or a timeout. Arguments go
// over as a list without a shell, so patterns and typed text need no quoting.
QString XDesktop::Tool(const QStringList& args, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(xdotool, args);
    p.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString XDesktop::MainWindow() {
    QString main;
    int area = 0;
    // Up to 60 searches with 250 ms between them, so about 15 seconds plus the time the tool
    // takes.
    for (int tries = 0; tries < 60 && main.isEmpty(); ++tries) {
        for (const QString& id : Tool({"search", "--onlyvisible", "--name", "^RadUzuzi$"}).split('\n')) {
            int x, y, w, h;
            if (id.isEmpty() || !Geometry(id, &x, &y, &w, &h)) continue;
            // Several windows can carry this exact title. The largest one wins, and those no wider
            // than 160 pixels never count.
            if (w > 160 && w * h > area) {
                main = id;
                area = w * h;
            }
        }
        if (main.isEmpty()) QThread::msleep(250);
    }
    return main;
}

// The pattern is a regular expression for the window title. Only the sleeps count towards `ms`, so
// slow searches make the real wait longer, and with `ms` at 0 or below no search is made.
QString XDesktop::WaitWindow(const QString& pattern, int ms) {
    for (int waited = 0; waited < ms; waited += 200) {
        const QString ids = Tool({"search", "--onlyvisible", "--name", pattern});
        // xdotool prints one id per line; with several matches the last one is taken.
        if (!ids.isEmpty()) return ids.split('\n').last();
        QThread::msleep(200);
    }
    return {};
}

void XDesktop::Focus(const QString& windowId) {
    Tool({"windowfocus", "--sync", windowId});
}

bool XDesktop::FocusFollowsPointer() {
    // Only the two system folders are searched, so PATH has no say in which python3 runs. If that
    // one lacks the Xlib module, the script fails and the caller gets false.
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin", "/bin"});
    if (python.isEmpty()) return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    // With PointerRoot as the focus, keys go to whatever window is under the pointer. The sync
    // makes the server handle the request before the script ends and its connection closes.
    p.start(python, {"-c", "from Xlib import display, X\n"
                           "d = display.Display()\n"
                           "d.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)\n"
                           "d.sync()\n"});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

void XDesktop::Keys(const QStringList& keys) {
    for (const QString& k : keys) {
        Tool({"key", "--clearmodifiers", k});
        // The pause gives the program time to act on one key before the next, for example to open
        // a menu before the letter that picks an item.
        QThread::msleep(150);
    }
}

void XDesktop::Type(const QString& text) {
    Tool({"type", "--delay", "20", text});
}

// Starts the program and opens `path` through its open dialog. A returned id means that the path
// was typed and confirmed, not that the file was loaded; on failure the id is empty and `why` is
// filled in.
QString XDesktop::StartAndOpen(const QString& configHome, const QString& workDir, const QString& path,
                               QString* why) {
    if (!StartProgram(configHome, workDir)) {
        *why = QStringLiteral("raduzuzi did not start");
        return {};
    }
    // No '$' at the end of the pattern, so a title with more text after the name matches too,
    // unlike in MainWindow().
    const QString main = WaitWindow("^RadUzuzi");
    if (main.isEmpty()) {
        *why = QStringLiteral("the main window did not appear; the program said: ") + ProgramOutput();
        return {};
    }
    QThread::msleep(500);
    // A loaded machine may start the program so slowly that the first keys
    // reach it before it takes them: they are sent again until the dialog is up.
    QString open;
    for (int attempt = 0; attempt < 4 && open.isEmpty(); ++attempt) {
        Focus(main);
        Keys({"alt+f", "o"});
        // Each of the four attempts waits up to about six seconds for the dialog before the keys
        // are sent again.
        open = WaitWindow("File Open", 6000);
    }
    if (open.isEmpty()) {
        *why = QStringLiteral("the open dialog did not appear");
        return {};
    }
    Focus(open);
    QThread::msleep(300);
    // Whatever a repeated key typed into the name field goes.
    Keys({"ctrl+a"});
    Type(path);
    Keys({"Return"});
    QThread::msleep(1000);
    return main;
}

void XDesktop::MoveTo(int x, int y) {
    Tool({"mousemove", "--sync", QString::number(x), QString::number(y)});
    QThread::msleep(30);
}
// Press and release are separate calls so that a drag can put MoveTo() calls between them.
void XDesktop::Press(int button) {
    Tool({"mousedown", QString::number(button)});
    QThread::msleep(50);
}
void XDesktop::Release(int button) {
    Tool({"mouseup", QString::number(button)});
    QThread::msleep(50);
}

bool XDesktop::Geometry(const QString& windowId, int* x, int* y, int* w, int* h) {
    const QString out = Tool({"getwindowgeometry", "--shell", windowId});
    // The tool prints one NAME=value per line, and \s+ steps over the line breaks: X=10, Y=20,
    // WIDTH=640, HEIGHT=480 gives those four numbers. The pattern takes no minus sign, so a window
    // with a negative position yields false, with the outputs left untouched.
    QRegularExpression re("X=(\\d+)\\s+Y=(\\d+)\\s+WIDTH=(\\d+)\\s+HEIGHT=(\\d+)");
    auto m = re.match(out);
    if (!m.hasMatch()) return false;
    *x = m.captured(1).toInt();
    *y = m.captured(2).toInt();
    *w = m.captured(3).toInt();
    *h = m.captured(4).toInt();
    return true;
}

bool XDesktop::Screenshot(const QString& pngPath) {
    const QString import = QStandardPaths::findExecutable("import");
    if (import.isEmpty()) return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(import, {"-window", "root", pngPath});
    return p.waitForFinished(15000) && p.exitCode() == 0;
}

void XDesktop::Click(QPoint p) {
    MoveTo(p.x(), p.y());
    Press(1);
    Release(1);
}

QImage XDesktop::Shot() {
    // Process id and counter keep the names apart between tests running at once and between shots
    // of one test.
    const QString path = QDir::temp().filePath(
        QStringLiteral("raduzuzi-e2e-%1-%2.png").arg(QCoreApplication::applicationPid()).arg(++shots));
    QImage shot;
    // One fixed pixel format for the searches that follow; if the screenshot fails, the image
    // stays null and callers must check for that.
    if (Screenshot(path)) shot = QImage(path).convertToFormat(QImage::Format_RGB32);
    QFile::remove(path);
    return shot;
}

namespace {

// Runs of indices whose `ink` is set, split where at least `gap` indices in
// a row have none.
QList<QPair<int, int>> Runs(const QVector<int>& ink, int gap) {
    QList<QPair<int, int>> runs;
    int start = -1, last = -1;
    for (int i = 0; i < ink.size(); ++i) {
        if (!ink[i]) continue;
        // With a gap of 7 and ink at 2, 3, 8 and 20, the step from 3 to 8 is 5 and stays in the
        // run, while 8 to 20 is 12 and splits, giving {2, 8} and {20, 20}.
        if (start >= 0 && i - last > gap) {
            runs.append({start, last});
            start = -1;
        }
        if (start < 0) start = i;
        last = i;
    }
    // The last run has no ink after it to close it, so it is added here.
    if (start >= 0) runs.append({start, last});
    return runs;
}

int Luma(QRgb c) {
    // The weights add up to 100, so the result stays within 0 to 255; pure red gives 76 and pure
    // blue 28.
    return (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
}

// The menu bar's height below a window's top edge that the search covers.
constexpr int MenuBarRows = 22;

} // namespace

// Finds the titles by their dark pixels, from left to right; a title's place in the list is the
// index OpenMenuWithMouse() takes. The shot shows the whole screen, so the rectangles are in
// screen coordinates and can be clicked as they are.
QList<QRect> XDesktop::MenuBarTitles(const QString& windowId) {
    int x, y, w, h;
    if (!Geometry(windowId, &x, &y, &w, &h)) return {};
    const QImage shot = Shot();
    if (shot.isNull()) return {};
    // Cut to the screen, since pixels outside the shot cannot be read.
    const QRect bar = QRect(x, y, w, MenuBarRows) & shot.rect();
    QVector<int> ink(bar.width(), 0);
    // One pixel darker than 110 is enough to mark its column, which relies on dark text on a
    // lighter bar.
    for (int yy = bar.top(); yy <= bar.bottom(); ++yy)
        for (int xx = bar.left(); xx <= bar.right(); ++xx)
            if (Luma(shot.pixel(xx, yy)) < 110) ink[xx - bar.left()] = 1;
    QList<QRect> titles;
    // Letters of one title lie closer together than two titles.
    for (const auto& run : Runs(ink, 7))
        titles.append(QRect(bar.left() + run.first, bar.top(), run.second - run.first + 1, bar.height()));
    return titles;
}

// Clicks the title and returns the menu's text rows as screen rectangles, from top to bottom. An
// empty list covers a bad index, a menu that did not appear and a failed shot.
QList<QRect> XDesktop::OpenMenuWithMouse(const QString& windowId, int title) {
    const QList<QRect> titles = MenuBarTitles(windowId);
    if (title < 0 || title >= titles.size()) return {};
    // The menu is a window of its own: the one that appears with the click.
    auto windows = [this] {
        // The pattern "." matches any class name that is not empty, so windows are taken in
        // whatever their title.
        const QStringList ids = Tool({"search", "--onlyvisible", "--classname", "."}).split('\n');
        return QSet<QString>(ids.cbegin(), ids.cend());
    };
    const QSet<QString> before = windows();
    Click(titles[title].center());
    QRect popup;
    for (int waited = 0; waited < 3000 && popup.isEmpty(); waited += 100) {
        QThread::msleep(100);
        for (const QString& id : windows() - before) {
            int x, y, w, h;
            // Of the new windows, only one that starts near the lower edge of the title counts:
            // for a bar from y = 100 to 121 the popup must begin at 119 or below, which leaves out
            // windows that open higher up.
            if (Geometry(id, &x, &y, &w, &h) && y >= titles[title].bottom() - 2) popup = QRect(x, y, w, h);
        }
    }
    QThread::msleep(200); // drawn
    const QImage shot = Shot();
    if (popup.isEmpty() || shot.isNull()) return {};
    // Inside its frame, every row holding anything but the background.
    const QRect inner = popup.adjusted(3, 3, -3, -3) & shot.rect();
    // The corner just inside the frame stands for the background, so it must not be covered by an
    // item's text or highlight.
    const QRgb background = shot.pixel(inner.left(), inner.top());
    QVector<int> ink(inner.height(), 0);
    for (int yy = inner.top(); yy <= inner.bottom(); ++yy)
        for (int xx = inner.left(); xx <= inner.right(); ++xx)
            if (std::abs(Luma(shot.pixel(xx, yy)) - Luma(background)) > 40) {
                ink[yy - inner.top()] = 1;
                // One differing pixel settles the row; the break leaves only the inner loop and
                // goes on with the next row.
                break;
            }
    QList<QRect> items;
    // A single blank row, such as the one under the dot of an i, keeps an item whole; two or more
    // split it. Runs of up to three rows are then dropped, so rows 10 to 12 go and 10 to 13 stay.
    for (const auto& run : Runs(ink, 2)) {
        // A separator is a thin line across the menu; an item's text is taller.
        if (run.second - run.first < 3) continue;
        items.append(QRect(inner.left(), inner.top() + run.first, inner.width(), run.second - run.first + 1));
    }
    return items;
}

bool XDesktop::ProgramAlive() {
    // QProcess learns of an exit only while it waits or handles events, so Running can be out of
    // date and the kernel is asked as well.
    if (app.state() != QProcess::Running) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(app.processId()));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray line = stat.readAll();
    // The name may itself hold a parenthesis, so the last one is taken. In "123 (raduzuzi) S 1" it
    // is at index 13 and the state at 15; Z is a zombie and X a dead process.
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

QPoint FindSquare(const QImage& shot, const QRect& area, QRgb color, int side) {
    auto is = [&](int x, int y) {
        // Points outside the shot count as another colour, so squares at the edge need no special
        // case. The mask leaves alpha out of the comparison.
        return shot.rect().contains(x, y) && (shot.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    };
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Only a pixel without the same colour to its left or above can be a top left corner,
            // so each patch is not tested again from its inner pixels. A patch larger than `side`
            // matches too, and only the corner has to lie in `area`.
            if (!is(x, y) || is(x - 1, y) || is(x, y - 1)) continue;
            bool full = true;
            for (int dy = 0; dy < side && full; ++dy)
                for (int dx = 0; dx < side && full; ++dx)
                    full = is(x + dx, y + dy);
            if (full) return {x, y};
        }
    return {-1, -1};
}

QStringList ExitAndReadDesktop(XDesktop& desk, const QString& mainWindow, const QString& ini) {
    desk.Focus(mainWindow);
    desk.Keys({"alt+f", "e"});
    // The settings file is read only after a clean exit, when the program can no longer write to
    // it. The marker text stands in the list, so a comparison with expected titles fails visibly.
    if (!desk.WaitProgramExit(15000) || desk.Program().exitCode() != 0) return {"<no clean exit>"};
    const SettingsFile written(ini);
    QStringList titles;
    for (int i = 0;; ++i) {
        // Reads Form0_Title, Form1_Title and so on up to the first missing or empty one, so
        // entries after a gap are not seen.
        const QString t = written.ReadString("WindowsRestorer", QStringLiteral("Form%1_Title").arg(i), {});
        if (t.isEmpty()) break;
        titles << t;
    }
    return titles;
}
