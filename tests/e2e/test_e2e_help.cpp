// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end test of the program's icon and its guide: the real executable
// under Xvfb gives the window manager its icon, F1 opens one guide window,
// and the program still ends with the guide open.

#include "support/x_desktop.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <map>

// Drives one program instance through a single scenario, so each step starts from the windows the
// step before left behind. WindowIcons reads a window's icon property through xprop and turns it
// into images, which SameIcon compares with the PNG files of the source tree. Where the desktop
// cannot start or xprop is absent the test is skipped; later mismatches fail it.
class TestE2eHelp : public QObject {
    Q_OBJECT
private slots:
    void iconAndGuide();
};

namespace {

// The icons a window offers the window manager (_NET_WM_ICON), by width.
std::map<int, QImage> WindowIcons(const QString& display, const QString& windowId) {
    std::map<int, QImage> icons;
    const QString xprop = QStandardPaths::findExecutable("xprop");
    if (xprop.isEmpty()) return icons;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    // The format 32c makes xprop print the property as decimal numbers parted by commas, the form
    // the parsing below relies on.
    p.start(xprop, {"-id", windowId, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
    if (!p.waitForFinished(10000)) return icons;
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    const int eq = out.indexOf('=');
    // Without the property xprop prints no equals sign, and the caller gets an empty map.
    if (eq < 0) return icons;
    const QStringList parts = out.mid(eq + 1).split(',', Qt::SkipEmptyParts);
    std::vector<quint32> v;
    for (const QString& s : parts)
        v.push_back(s.trimmed().toUInt());
    // The numbers are icon after icon: width, height, then the ARGB pixels row by row. A 16 x 16
    // icon takes 2 + 256 numbers, so the next one starts at index 258.
    for (size_t i = 0; i + 2 <= v.size();) {
        const int w = int(v[i]), h = int(v[i + 1]);
        i += 2;
        // This bound is what keeps v[i++] below inside the list. A cut-off icon ends the parsing,
        // but those already read are kept.
        if (w <= 0 || h <= 0 || i + size_t(w) * size_t(h) > v.size()) break;
        QImage img(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, v[i++]);
        icons[w] = img;
    }
    return icons;
}

// Alike but for rounding in the half-transparent edge pixels.
bool SameIcon(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qAlpha(p) - qAlpha(q)) > 1) return false;
            // The comparison includes alpha, so 255 against 254 fails here although the line above
            // lets it pass.
            if (qAlpha(p) == 255 && p != q) return false;
        }
    return true;
}

} // namespace

void TestE2eHelp::iconAndGuide() {
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("xprop (x11-utils) is not installed");

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    QVERIFY2(desk.StartProgram(config.path(), work.path()), "raduzuzi did not start");
    const QString main = desk.WaitWindow("^RadUzuzi$");
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(500);

    // The window manager gets the installed icon files.
    const std::map<int, QImage> icons = WindowIcons(desk.Display(), main);
    for (const int size : {16, 32, 48}) {
        QVERIFY2(icons.count(size), qPrintable(QString("no %1 px icon on the main window").arg(size)));
        // A file that cannot be read gives a null image, whose size differs, so SameIcon fails.
        const QImage file(
            QString(RADUZUZI_SOURCE_DIR "/resources/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size));
        QVERIFY2(SameIcon(icons.at(size), file.convertToFormat(QImage::Format_ARGB32)),
                 qPrintable(QString("the %1 px icon is not the program's").arg(size)));
    }

    desk.Focus(main);
    desk.Keys({"F1"});
    const QString help = desk.WaitWindow("^RadUzuzi Help$", 10000);
    QVERIFY2(!help.isEmpty(), "F1 opened no guide");
    QVERIFY2(WindowIcons(desk.Display(), help).count(32), "the guide has no icon");
    desk.Focus(main);
    desk.Keys({"F1"});
    // A fixed pause, because WaitWindow would find the first guide at once and leave a second one
    // no time to appear.
    QThread::msleep(500);
    QCOMPARE(desk.Tool({"search", "--onlyvisible", "--name", "^RadUzuzi Help$"}).split('\n').size(), 1);

    desk.Focus(help);
    desk.Keys({"Escape"});
    QThread::msleep(500);
    // The guide must be gone here, or the menu step below would find this old window.
    QVERIFY2(desk.Tool({"search", "--onlyvisible", "--name", "^RadUzuzi Help$"}).isEmpty(),
             "Escape left the guide open");

    // Help > RadUzuzi Help from the menu, then File > Exit with the guide open.
    desk.Focus(main);
    desk.Keys({"alt+h", "Return"});
    QVERIFY2(!desk.WaitWindow("^RadUzuzi Help$", 10000).isEmpty(), "the Help menu opened no guide");
    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit with the guide open");
    QCOMPARE(desk.Program().exitCode(), 0);
}

// The windows belong to the program's own process; the test needs no GUI application, and QImage
// works without one.
QTEST_GUILESS_MAIN(TestE2eHelp)
#include "test_e2e_help.moc"
