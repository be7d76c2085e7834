// The start's warm-up threads read the font configuration and load the image
// format plugins while the main thread goes on; afterwards fonts, Qt's own
// icons and every image format work as without them, also when the main
// thread used the plugin loader at the same time.

#include "app/start_warmup.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStyle>
#include <QTest>

namespace {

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
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("RADUZUZI V 1.3")) > 0);
    }

    void qtIconsWork() {
        QVERIFY(!styleIcon.isNull());
        QVERIFY(!styleIcon.pixmap(16, 16).isNull());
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
        QVERIFY2(qAbs(c.red() - 0x20) < 8 && qAbs(c.green() - 0x80) < 8 && qAbs(c.blue() - 0xC0) < 8,
                 qPrintable(c.name()));
    }
};

int main(int argc, char** argv) {
    StartWarmup warmup;
    QApplication app(argc, argv);
    warmup.ApplicationCreated();
    styleIcon = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    warmup.Finish();
    TestStartWarmup test;
    const int status = QTest::qExec(&test, argc, argv);
    styleIcon = QIcon();
    return status;
}

#include "test_start_warmup.moc"
