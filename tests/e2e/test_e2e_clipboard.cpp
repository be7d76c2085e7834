// SPDX-License-Identifier: GPL-3.0-or-later

// The clipboard between the real executable and another program under Xvfb:
// a selection copied in the program is read with xclip, and a PNG that xclip
// serves is pasted as a new image and saved through the Save As dialog.

#include "image/car_image.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/x_desktop.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// A car image in orientation 0 with stripes and columns of colour; the three
// examined corners are background.
uint8_t CarPixel(int x, int y) {
    if ((x == 0 || x == CarWidth - 1) && y == 0) return 255;
    if (x == 0 && y == CarHeight - 1) return 0;
    if (y % 20 < 5) return uint8_t(32 + (x % 100));
    if (x % 37 == 0) return uint8_t(150 + y % 30);
    return 0;
}

// xclip on the test's display. Serving a selection, it keeps running until
// another owner takes the clipboard, so the caller ends it.
class XClip {
public:
    explicit XClip(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        process.setProcessEnvironment(env);
        server.setProcessEnvironment(env);
    }
    ~XClip() {
        for (QProcess* p : {&process, &server})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
    }
    static QString Path() { return QStandardPaths::findExecutable("xclip"); }

    // The clipboard's content of `type`, read as another program reads it.
    QByteArray Read(const QString& type) {
        process.start(Path(), {"-selection", "clipboard", "-o", "-t", type});
        if (!process.waitForFinished(10000)) return {};
        return process.readAllStandardOutput();
    }
    // Offers `bytes` as `type` on the clipboard until Stop().
    bool Serve(const QByteArray& bytes, const QString& type) {
        server.start(Path(), {"-selection", "clipboard", "-t", type, "-i", "-quiet"});
        if (!server.waitForStarted(5000)) return false;
        server.write(bytes);
        server.waitForBytesWritten(5000); // no event loop runs here
        server.closeWriteChannel();
        // xclip owns the selection once it has read its input.
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            if (Read(type) == bytes) return true;
        }
        return false;
    }
    void Stop() {
        if (server.state() == QProcess::NotRunning) return;
        server.kill();
        server.waitForFinished(3000);
    }

private:
    QProcess process;
    QProcess server;
};

// A free-size picture in colours of the game palette, and one colour that is
// not in it (mapped to its nearest entry when pasted).
constexpr QRgb OffPaletteColour = 0xFF2040E0;
QImage PastedPicture() {
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, GameColor(1 + (x * 5 + y * 11) % 180));
    picture.setPixel(3, 4, OffPaletteColour);
    return picture;
}

} // namespace

class TestE2eClipboard : public QObject {
    Q_OBJECT
private slots:
    void copyOutAndPasteIn();
};

void TestE2eClipboard::copyOutAndPasteIn() {
    if (XClip::Path().isEmpty()) QSKIP("xclip is not installed");
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));

    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString carPath = work.filePath("CAR.BMP");
    QVERIFY(BmpFixture::Write(carPath, BmpFixture::Build(CarWidth, CarHeight, CarPixel)));

    const QString main = desk.StartAndOpen(config.path(), work.path(), carPath, &why);
    QVERIFY2(!main.isEmpty(), qPrintable(why));

    // Another program's PNG pasted as a new image, saved as a file. The car
    // window was opened with an empty clipboard: its Paste items follow the
    // clipboard while it is active.
    XClip clip(desk.Display());
    const QImage picture = PastedPicture();
    QByteArray offered;
    {
        QBuffer buffer(&offered);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, "png").write(picture));
    }
    QVERIFY2(clip.Serve(offered, "image/png"), "xclip did not take the clipboard");
    desk.Focus(main);
    desk.Keys({"ctrl+v"});
    QThread::msleep(1000);
    desk.Keys({"F12"});
    const QString save = desk.WaitWindow("File save as");
    QVERIFY2(!save.isEmpty(), "the save dialog of the pasted image did not appear");
    desk.Focus(save);
    QThread::msleep(300);
    const QString pastedPath = work.filePath("PASTED.BMP");
    desk.Type(pastedPath);
    desk.Keys({"Return"});
    QThread::msleep(1000);

    // Back in the car window: Select All and Copy; another program reads
    // the piece as PNG.
    desk.Focus(main);
    desk.Keys({"alt+w", "1", "ctrl+a", "ctrl+c"});
    QThread::msleep(500);
    clip.Stop(); // it has lost the clipboard to the program
    const QByteArray targets = clip.Read("TARGETS");
    QVERIFY2(targets.contains("image/png"), targets.constData());
    QVERIFY2(targets.contains("image/bmp"), targets.constData());
    const QByteArray png = clip.Read("image/png");
    QVERIFY2(png.startsWith("\x89PNG"), "the clipboard gave no PNG");
    QImage copied = QImage::fromData(png, "PNG");
    QCOMPARE(copied.size(), QSize(CarWidth, CarHeight));
    QCOMPARE(copied.format(), QImage::Format_Indexed8); // the game palette travels along
    for (int y = 0; y < CarHeight; ++y)
        for (int x = 0; x < CarWidth; ++x)
            if ((copied.pixel(x, y) | 0xFF000000u) != GameColor(CanonicalIndex(CarPixel(x, y))))
                QFAIL(qPrintable(QString("copied pixel (%1,%2) differs").arg(x).arg(y)));

    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitCode(), 0);

    QImage expected = BmpFixture::Picture(picture.width(), picture.height(), 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            expected.setPixel(x, y, NearestGameIndex(picture.pixel(x, y)));
    QVERIFY(expected.pixelIndex(3, 4) != 0);
    const QByteArray saved = BmpFixture::Read(pastedPath);
    const QByteArray want = BmpFixture::ExpectedSave(expected);
    QCOMPARE(saved.size(), want.size());
    QCOMPARE(saved.left(54).toHex(' '), want.left(54).toHex(' '));
    for (int i = 0; i < want.size(); ++i)
        if (saved[i] != want[i]) QFAIL(qPrintable(QString("saved file differs at byte %1").arg(i)));
}

QTEST_GUILESS_MAIN(TestE2eClipboard)
#include "test_e2e_clipboard.moc"
