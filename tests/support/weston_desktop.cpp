// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/weston_desktop.h"

#include "support/x_desktop.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace {

// No panel (its launcher would start a terminal on a click in the corner),
// a plain background, no screen lock.
constexpr char WestonIni[] = "[core]\nidle-time=0\n\n[shell]\npanel-position=none\n"
                             "background-color=0xff304050\nlocking=false\n";

// Asks the process to end and kills it only if it is still there after three seconds, so a call
// can block for about six seconds at worst.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// The program goes before weston because it is weston's client. The runtime folder is declared
// before both processes and so is destroyed after them, when the socket and the log in it are no
// longer needed.
WestonDesktop::~WestonDesktop() {
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(3000);
    }
    Stop(weston);
}

bool WestonDesktop::StartHeadless(QSize size, QString* why) {
    // The debug protocol lets the screenshooter read the output.
    return Launch({"--backend=headless-backend.so", QStringLiteral("--width=%1").arg(size.width()),
                   QStringLiteral("--height=%1").arg(size.height()), "--debug"},
                  {}, why);
}

bool WestonDesktop::StartNested(XDesktop& x, QString* why) {
    const QString size = x.Tool({"getdisplaygeometry"});
    // xdotool prints width and height with a space between them, so "1280 1024" gives two parts;
    // an empty answer gives one empty part and ends here.
    const QStringList wh = size.split(' ');
    if (wh.size() != 2) {
        *why = "the X display has no size";
        return false;
    }
    // Launch() waits for the socket and the shell only, so the window on the X screen needs a wait
    // of its own below.
    if (!Launch({"--backend=x11-backend.so", "--width=" + wh[0], "--height=" + wh[1]}, x.Display(), why))
        return false;
    // Up when its window is on the X screen.
    for (int waited = 0; waited < 10000; waited += 200) {
        if (!x.Tool({"search", "--onlyvisible", "--class", "Weston Compositor"}).isEmpty()) return true;
        QThread::msleep(200);
    }
    *why = "weston's window did not appear on the X display";
    return false;
}

bool WestonDesktop::Launch(const QStringList& backendArguments, const QString& x11Display, QString* why) {
    const QString program = QStandardPaths::findExecutable("weston");
    if (program.isEmpty()) {
        *why = "weston is not installed (make test installs it through scripts/install-deps.sh)";
        return false;
    }
    // Each launch gets a new folder; assigning it deletes the folder of an earlier launch together
    // with its files.
    runtime = std::make_unique<QTemporaryDir>();
    if (!runtime->isValid()) {
        *why = "no runtime folder for weston";
        return false;
    }
    QFile ini(runtime->filePath("weston.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write(WestonIni) < 0) {
        *why = "could not write weston.ini";
        return false;
    }
    // Closing flushes what is still buffered, so weston finds the whole configuration when it
    // reads the file.
    ini.close();
    socket = QStringLiteral("rz-wayland");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Weston creates its socket in this folder and clients look for it there, so StartProgram()
    // and Screenshot() must pass the same path.
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("HOME", runtime->path());
    env.insert("XDG_CONFIG_HOME", runtime->path());
    // Inherited display variables would point weston at the caller's own desktop; only a nested
    // run gets a DISPLAY, that of the given X screen.
    env.remove("WAYLAND_DISPLAY");
    if (x11Display.isEmpty())
        env.remove("DISPLAY");
    else
        env.insert("DISPLAY", x11Display);
    weston.setProcessEnvironment(env);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.setWorkingDirectory(runtime->path());
    QStringList arguments = backendArguments;
    arguments << "--socket=" + socket << "--use-pixman"
              << "--idle-time=0"
              << "--config=" + runtime->filePath("weston.ini") << "--log=" + runtime->filePath("weston.log");
    weston.start(program, arguments);
    if (!weston.waitForStarted(5000)) {
        *why = "weston did not start";
        return false;
    }
    // Up when its socket answers and the desktop shell is running.
    const QString info = QStandardPaths::findExecutable("weston-info");
    // Only the 200 ms sleeps are counted, so time spent in probes comes on top of the 15 seconds.
    // The loop also ends as soon as weston exits.
    for (int waited = 0; waited < 15000 && weston.state() == QProcess::Running; waited += 200) {
        QThread::msleep(200);
        if (!QFile::exists(runtime->filePath(socket))) continue;
        QFile log(runtime->filePath("weston.log"));
        if (!log.open(QIODevice::ReadOnly) || !log.readAll().contains("weston-desktop-shell")) continue;
        // Without weston-info no client can be tried, and the socket and the log line have to be
        // enough.
        if (info.isEmpty()) return true;
        QProcess probe;
        QProcessEnvironment probeEnv = env;
        probeEnv.insert("WAYLAND_DISPLAY", socket);
        probe.setProcessEnvironment(probeEnv);
        probe.start(info, {});
        // A probe that cannot connect exits with an error or runs out of time, and the loop tries
        // again with a new one.
        if (probe.waitForFinished(5000) && probe.exitCode() == 0) {
            QThread::msleep(300); // the shell client binds its globals
            return true;
        }
    }
    // The end of the log goes into the reason because the log file itself disappears with the
    // runtime folder.
    QFile log(runtime->filePath("weston.log"));
    *why = "weston did not come up: " +
           (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString());
    return false;
}

// Needs a launch before it, since it uses the runtime folder and the socket name set there. True
// means only that the process started, not that a window is up.
bool WestonDesktop::StartProgram(const QString& configHome, const QString& workDir,
                                 const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("WAYLAND_DISPLAY", socket);
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.remove("DISPLAY");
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

QString WestonDesktop::ProgramOutput() {
    // The short wait lets QProcess take in pending output. Reading empties its buffers, so a later
    // call returns only newer text, and standard output comes before standard error whatever the
    // order of writing.
    if (app.state() != QProcess::NotRunning) app.waitForFinished(300);
    return QString::fromLocal8Bit(app.readAllStandardOutput() + app.readAllStandardError()).trimmed();
}

bool WestonDesktop::Screenshot(const QString& pngPath) {
    const QString shooter = QStandardPaths::findExecutable("weston-screenshooter");
    if (shooter.isEmpty() || !runtime) return false;
    // It writes wayland-screenshot-<time>.png into its working folder.
    QTemporaryDir into;
    if (!into.isValid()) return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime->path());
    env.insert("WAYLAND_DISPLAY", socket);
    p.setProcessEnvironment(env);
    // The tool picks the file name itself; in a folder that starts empty, the PNG found afterwards
    // can only be the new shot.
    p.setWorkingDirectory(into.path());
    p.start(shooter, {});
    if (!p.waitForFinished(15000) || p.exitCode() != 0) return false;
    const QStringList shots = QDir(into.path()).entryList({"*.png"}, QDir::Files);
    if (shots.isEmpty()) return false;
    // QFile::copy() refuses to overwrite, so an older picture at this path has to go first.
    QFile::remove(pngPath);
    return QFile::copy(QDir(into.path()).filePath(shots.first()), pngPath);
}

void WestonDesktop::AlignPointer(XDesktop& x) {
    const QStringList wh = x.Tool({"getdisplaygeometry"}).split(' ');
    const int w = wh.size() == 2 ? wh[0].toInt() : 1280, h = wh.size() == 2 ? wh[1].toInt() : 1024;
    // On a 1280 x 1024 screen the sweep goes to (640, 512), then (1279, 1023), then (0, 0). If the
    // size cannot be read, these same numbers are used.
    x.MoveTo(std::max(1, w / 2), std::max(1, h / 2));
    x.MoveTo(w - 1, h - 1);
    x.MoveTo(0, 0);
}
