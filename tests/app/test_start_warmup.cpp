// SPDX-License-Identifier: GPL-3.0-or-later

// The start's warm-up threads read the font configuration and load the image
// format plugins while the main thread goes on; afterwards fonts, Qt's own
// icons and every image format work as without them, also when the main
// thread used the plugin loader at the same time. The session bus is warmed
// up only where reaching it forks no process.

#include "app/start_warmup.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Checks that fonts, style icons and image formats still work after a StartWarmup object has run
// through its stages beside a QApplication. main builds the warm-up first, reports its stages,
// fetches a style icon in between and calls Finish before the tests run, so they see the state
// after the threads. That icon travels from main to qtIconsWork in the global styleIcon. RoundTrip
// writes and reads an image in memory for the format test, and a failed write gives a null image
// whose size no longer matches. The session bus test only calls a static function with made-up
// addresses and folders.
QImage RoundTrip(const QImage& image, const QByteArray& format) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!QImageWriter(&out, format).write(image)) return {};
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in); // found by its contents, as an import does
    return reader.read();
}

// Used by the main thread while the plugins load beside it.
QIcon styleIcon;

} // namespace

class TestStartWarmup : public QObject {
    Q_OBJECT

private slots:
    void fontsWork() {
        QVERIFY(!QFontDatabase::families().isEmpty());
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(27);
        font.setBold(true);
        // Font matching may put another family in Arial's place, so only a positive width is asked
        // for, not an exact one.
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("RADUZUZI V 1.3")) > 0);
    }

    void qtIconsWork() {
        QVERIFY(!styleIcon.isNull());
        QVERIFY(!styleIcon.pixmap(16, 16).isNull());
    }

    void sessionBusWithoutFork_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("runtimeEntry"); // what XDG_RUNTIME_DIR/bus is
        QTest::addColumn<bool>("withoutFork");
        QTest::newRow("a desktop's bus") << QByteArray("unix:path=/run/user/1000/bus") << "" << true;
        QTest::newRow("abstract socket, guid")
            << QByteArray("unix:abstract=/tmp/dbus-x,guid=1f") << "" << true;
        QTest::newRow("switched off") << QByteArray("disabled:") << "" << true;
        QTest::newRow("autolaunch") << QByteArray("autolaunch:") << "" << false;
        QTest::newRow("autolaunch as a fallback")
            << QByteArray("unix:path=/nowhere;autolaunch:") << "" << false;
        QTest::newRow("none, socket in the runtime folder") << QByteArray() << "socket" << true;
        QTest::newRow("none, a file named bus") << QByteArray() << "file" << false;
        QTest::newRow("none, nothing there") << QByteArray() << "nothing" << false;
        QTest::newRow("none, no runtime folder") << QByteArray() << "" << false;
    }
    void sessionBusWithoutFork() {
        QFETCH(QByteArray, address);
        QFETCH(QString, runtimeEntry);
        QFETCH(bool, withoutFork);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
        if (runtimeEntry == QLatin1String("socket")) {
            sockaddr_un name{};
            name.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(runtime.filePath("bus"));
            // The strict comparison leaves room for the zero byte that ends the path; the zeroed
            // sockaddr_un supplies it.
            QVERIFY(size_t(path.size()) < sizeof name.sun_path);
            std::memcpy(name.sun_path, path.constData(), size_t(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
        }
        // In the "nothing" row neither block runs, so the folder exists but holds no entry named
        // bus.
        if (runtimeEntry == QLatin1String("file")) {
            QFile file(runtime.filePath("bus"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // An empty runtimeEntry passes an empty folder name, while "nothing" passes a real but
        // empty folder.
        const QByteArray dir = runtimeEntry.isEmpty() ? QByteArray() : QFile::encodeName(runtime.path());
        QCOMPARE(StartWarmup::SessionBusWithoutFork(address, dir), withoutFork);
    }

    void everyFormatReads_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("bmp") << QByteArray("bmp");
        for (const QByteArray& plugin : {QByteArray("jpeg"), QByteArray("ico")})
            if (QImageReader::supportedImageFormats().contains(plugin)) QTest::newRow(plugin) << plugin;
    }
    void everyFormatReads() {
        QFETCH(QByteArray, format);
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x80, 0xC0));
        if (!QImageWriter::supportedImageFormats().contains(format)) QSKIP("no writer for this format");
        const QImage back = RoundTrip(image, format);
        QCOMPARE(back.size(), image.size());
        const QColor c = back.pixelColor(5, 5);
        // JPEG loses detail, so each channel may be off by up to 7: red 0x20 is 32, and 25 to 39
        // pass.
        QVERIFY2(qAbs(c.red() - 0x20) < 8 && qAbs(c.green() - 0x80) < 8 && qAbs(c.blue() - 0xC0) < 8,
                 qPrintable(c.name()));
    }
};

int main(int argc, char** argv) {
    // Declared before the application, so it is also destroyed after it.
    StartWarmup warmup;
    QApplication app(argc, argv);
    warmup.ApplicationCreated();
    warmup.FirstWindowShown();
    // This must stay above Finish, or the plugin loader would no longer be used while the threads
    // may still run.
    styleIcon = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    warmup.Finish();
    TestStartWarmup test;
    const int status = QTest::qExec(&test, argc, argv);
    // A global icon would otherwise be destroyed after the QApplication, which its pixmaps must
    // not outlive.
    styleIcon = QIcon();
    return status;
}

#include "test_start_warmup.moc"
