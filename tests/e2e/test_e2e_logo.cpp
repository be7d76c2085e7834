// SPDX-License-Identifier: GPL-3.0-or-later

// End-to-end: a sponsor logo put on a car in the real program under Xvfb,
// the job as a livery painter does it. A PNG logo with soft, semi-transparent
// edges is placed on a car by Edit > Paste Picture From File... (the menu
// opened with the mouse), or, copied in another program, by Paste Blended
// (Ctrl+Shift+V), or dropped from a file manager onto the car's picture;
// Piece Size... scales it, a click drops it, F2 saves. The file passes the
// car check, only pixels inside the logo's rectangle changed and none of the
// reserved ones, and the program still runs.

#include "image/car_image.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/x_desktop.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {

// The logo's size as it comes and after Piece Size (proportions kept).
constexpr int LogoWidth = 120, LogoHeight = 48;
constexpr int ScaledWidth = 40, ScaledHeight = 16;

// A blue badge with soft edges (blue: no colour of the car's), a
// half-transparent white ring and a yellow stripe, on transparency.
QImage Logo() {
    QImage logo(LogoWidth, LogoHeight, QImage::Format_ARGB32);
    logo.fill(0x00000000);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 60, 220));
    painter.drawRoundedRect(QRectF(2.5, 2.5, LogoWidth - 5, LogoHeight - 5), 16, 16);
    painter.setBrush(QColor(240, 208, 32, 220));
    painter.drawPolygon(QPolygonF({QPointF(20, 44), QPointF(40, 4), QPointF(52, 4), QPointF(32, 44)}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 150), 4));
    painter.drawEllipse(QRectF(26, 10, 68, 28));
    painter.end();
    return logo;
}

QByteArray Png(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return bytes;
}

// xclip serving a picture as another program copies one, until it ends.
class ClipboardOwner {
public:
    explicit ClipboardOwner(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        server.setProcessEnvironment(env);
        reader.setProcessEnvironment(env);
    }
    ~ClipboardOwner() {
        for (QProcess* p : {&server, &reader})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
    }
    static QString Path() { return QStandardPaths::findExecutable("xclip"); }
    void Stop() {
        if (server.state() == QProcess::NotRunning) return;
        server.kill();
        server.waitForFinished(3000);
    }
    bool Serve(const QByteArray& bytes, const QString& type) {
        server.start(Path(), {"-selection", "clipboard", "-t", type, "-i", "-quiet"});
        if (!server.waitForStarted(5000)) return false;
        server.write(bytes);
        server.waitForBytesWritten(5000);
        server.closeWriteChannel();
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            reader.start(Path(), {"-selection", "clipboard", "-o", "-t", type});
            if (reader.waitForFinished(10000) && reader.readAllStandardOutput() == bytes) return true;
        }
        return false;
    }

private:
    QProcess server;
    QProcess reader;
};

// The Edit menu's items, top to bottom, with a car open and nothing on the
// clipboard: Undo, Redo, Cut, Copy, Paste, Paste Blended, Paste Picture From
// File..., Clear, Select All, Empty Clipboard; while a logo floats Piece
// Size... follows Paste Picture From File....
constexpr int EditMenu = 1, EditItems = 10, PasteBlended = 5, PastePictureFromFile = 6, PieceSize = 7;

// The marker block of the car: paintable pixels in a colour found nowhere
// else, by which the test finds the picture on the screen.
constexpr uint8_t Marker = 150;
constexpr int MarkerSide = 44;

// A clean car (as the program saves one) with the marker block where no
// pixel is reserved; its place in `block`.
QImage MarkedCar(QRect* block) {
    QImage car = CarFiles::Clean(0);
    for (int y = 20; y + MarkerSide < CarHeight; ++y)
        for (int x = 20; x + MarkerSide < CarWidth; ++x) {
            bool free = true;
            for (int dy = 0; dy < MarkerSide && free; ++dy)
                for (int dx = 0; dx < MarkerSide && free; ++dx)
                    free = DocumentFixture::MaskByte(0, x + dx, y + dy) == 0;
            if (!free) continue;
            *block = QRect(x, y, MarkerSide, MarkerSide);
            for (int dy = 0; dy < MarkerSide; ++dy)
                for (int dx = 0; dx < MarkerSide; ++dx)
                    car.setPixel(x + dx, y + dy, Marker);
            return car;
        }
    *block = QRect();
    return car;
}

// The python with python3-xlib (the Debian one), or empty.
QString XlibPython() {
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin", "/bin"});
    if (python.isEmpty()) return {};
    QProcess check;
    check.start(python, {"-c", "import Xlib"});
    return check.waitForFinished(10000) && check.exitCode() == 0 ? python : QString();
}

// Drops `file` on `window` at screen point `at` as a file manager does (the
// tests' XDND source); what the source reports.
QStringList DropFile(XDesktop& desk, const QString& python, const QString& window, QPoint at,
                     const QString& file) {
    desk.MoveTo(at.x(), at.y()); // a drag brings the pointer along
    QProcess source;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desk.Display());
    source.setProcessEnvironment(env);
    source.start(python, {QStringLiteral(RADUZUZI_SOURCE_DIR "/tests/support/xdnd_source.py"), window,
                          QString::number(at.x()), QString::number(at.y()), QStringLiteral("text/uri-list"),
                          QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("\r\n")});
    if (!source.waitForFinished(30000)) return {"<no answer>"};
    return QString::fromUtf8(source.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Where the pointer is, in screen coordinates.
QPoint Pointer(XDesktop& desk) {
    const QString where = desk.Tool({"getmouselocation"});
    QPoint p(-1, -1);
    for (const QString& part : where.split(' ')) {
        if (part.startsWith("x:")) p.setX(part.mid(2).toInt());
        if (part.startsWith("y:")) p.setY(part.mid(2).toInt());
    }
    return p;
}

} // namespace

class TestE2eLogo : public QObject {
    Q_OBJECT
private slots:
    void logoOnACar_data();
    void logoOnACar();
};

void TestE2eLogo::logoOnACar_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Paste Picture From File by the mouse") << "file";
    QTest::newRow("Paste Blended by Ctrl+Shift+V") << "clipboard";
    QTest::newRow("Paste Blended by the mouse") << "clipboard by the mouse";
    QTest::newRow("dropped onto the picture") << "drop";
}

void TestE2eLogo::logoOnACar() {
    QFETCH(QString, how);
    const bool fromClipboard = how.startsWith("clipboard"), dropped = how == "drop";
    if (fromClipboard && ClipboardOwner::Path().isEmpty()) QSKIP("xclip is not installed");
    const QString python = XlibPython();
    if (dropped && python.isEmpty()) QSKIP("python3-xlib is not installed (make test installs it)");
    XDesktop desk;
    QString why;
    if (!desk.Start(&why)) QSKIP(qPrintable(why));
    QTemporaryDir config, work;
    QVERIFY(config.isValid() && work.isValid());
    const QString car = work.filePath("CAR.BMP");
    QRect marker;
    const QByteArray original = CarFiles::Layout{}.Bytes(MarkedCar(&marker));
    QVERIFY2(!marker.isEmpty(), "no place on the car for the marker");
    QVERIFY(BmpFixture::Write(car, original));
    const QImage before = CarFiles::SavedPicture(car);
    QVERIFY(!before.isNull());
    const QString logoFile = work.filePath("logo.png");
    QVERIFY(BmpFixture::Write(logoFile, Png(Logo())));

    QVERIFY2(desk.StartProgram(config.path(), work.path(), {car}), "raduzuzi did not start");
    const QString main = desk.MainWindow();
    QVERIFY2(!main.isEmpty(), "the main window did not appear");
    QThread::msleep(800);

    ClipboardOwner clipboard(desk.Display());
    if (fromClipboard) {
        QVERIFY2(clipboard.Serve(Png(Logo()), "image/png"), "xclip did not take the clipboard");
        QThread::msleep(300);
        if (how == "clipboard") {
            desk.Focus(main);
            desk.Keys({"ctrl+shift+v"});
        } else {
            const QList<QRect> items = desk.OpenMenuWithMouse(main, EditMenu);
            QVERIFY2(items.size() == EditItems,
                     qPrintable(QString("the Edit menu showed %1 items").arg(items.size())));
            desk.Click(items[PasteBlended].center());
        }
        QThread::msleep(800);
        // Another program takes its picture away; the logo floats on.
        clipboard.Stop();
    } else if (dropped) {
        int x, y, w, h;
        QVERIFY(desk.Geometry(main, &x, &y, &w, &h));
        const QString shotPath = work.filePath("shot.png");
        QVERIFY(desk.Screenshot(shotPath));
        const QPoint block =
            FindSquare(QImage(shotPath), QRect(x, y, w, h), GameColor(Marker), MarkerSide - 4);
        QVERIFY2(block.x() >= 0, "the car's picture is not on the screen");
        QCOMPARE(DropFile(desk, python, main, block + QPoint(MarkerSide / 2, MarkerSide / 2), logoFile),
                 QStringList({"accepted XdndActionCopy", "finished"}));
    } else {
        const QList<QRect> items = desk.OpenMenuWithMouse(main, EditMenu);
        QVERIFY2(items.size() == EditItems,
                 qPrintable(QString("the Edit menu showed %1 items").arg(items.size())));
        desk.Click(items[PastePictureFromFile].center());
        const QString dialog = desk.WaitWindow("^Paste Picture From File$");
        QVERIFY2(!dialog.isEmpty(), "the dialog of Paste Picture From File did not appear");
        desk.Focus(dialog);
        QThread::msleep(300);
        desk.Type(logoFile);
        desk.Keys({"Return"});
    }
    // The logo floats in the middle of the car's window, the pointer there.
    QThread::msleep(1000);
    const QPoint onLogo = Pointer(desk);
    QVERIFY(onLogo.x() >= 0);

    if (fromClipboard) {
        // Piece Size... by the keys: the item after Paste Picture From File...,
        // the first one that acts; the pointer and the logo stay.
        desk.Focus(main);
        desk.Keys({"alt+e", "Down", "Return"});
    } else {
        // By the mouse, Shift held: the pointer goes to the menu without the logo.
        desk.Tool({"keydown", "shift"});
        const QList<QRect> items = desk.OpenMenuWithMouse(main, EditMenu);
        QVERIFY2(items.size() == EditItems + 1,
                 qPrintable(QString("the Edit menu showed %1 items with a logo floating").arg(items.size())));
        desk.Click(items[PieceSize].center());
        desk.Tool({"keyup", "shift"});
    }
    const QString size = desk.WaitWindow("^Piece Size$");
    QVERIFY2(!size.isEmpty(), "the Piece Size dialog did not appear");
    desk.Focus(size);
    QThread::msleep(300);
    desk.Type(QString::number(ScaledWidth)); // the width is selected; the height follows
    desk.Keys({"Return"});
    QThread::msleep(800);

    // The arrow keys take it left, off the reserved block in the middle of
    // the car (a drop put it on the marker, where it stays).
    if (!dropped) {
        desk.Focus(main);
        desk.Tool({"key", "--repeat", "34", "--delay", "40", "Left"});
        QThread::msleep(300);
    }
    // Back over the logo without it (Shift), then the click drops it where
    // it floats; F2 saves.
    desk.Tool({"keydown", "shift"});
    desk.MoveTo(onLogo.x(), onLogo.y());
    QThread::msleep(200);
    desk.Tool({"keyup", "shift"});
    QThread::msleep(200);
    desk.Press(1);
    desk.Release(1);
    QThread::msleep(800);
    desk.Focus(main);
    desk.Keys({"F2"});
    QThread::msleep(1000);
    QVERIFY2(desk.ProgramAlive(), qPrintable(desk.ProgramOutput()));

    QProcess check;
    check.start(QStringLiteral(RADUZUZI_BINARY_DIR "/raduzuzi"), {"--check", car});
    QVERIFY(check.waitForFinished(15000));
    QCOMPARE(QString::fromLocal8Bit(check.readAllStandardOutput()).trimmed(), car + QStringLiteral(": ok"));
    QCOMPARE(check.exitCode(), 0);

    // Only pixels inside one rectangle of the scaled logo's size changed, and
    // no reserved one.
    const QImage after = CarFiles::SavedPicture(car);
    QCOMPARE(after.size(), before.size());
    QRect changed;
    int count = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixelIndex(x, y) != before.pixelIndex(x, y)) {
                QVERIFY2(DocumentFixture::MaskByte(0, x, y) == 0,
                         qPrintable(QString("reserved pixel (%1,%2) changed").arg(x).arg(y)));
                changed |= QRect(x, y, 1, 1);
                ++count;
            }
    QVERIFY2(count > ScaledWidth * ScaledHeight / 2, qPrintable(QString("%1 pixels changed").arg(count)));
    QVERIFY2(changed.width() <= ScaledWidth && changed.height() <= ScaledHeight,
             qPrintable(QString("pixels changed over %1 x %2").arg(changed.width()).arg(changed.height())));
    // The file's bytes outside the pixels are the program's own.
    const QByteArray saved = BmpFixture::Read(car);
    QCOMPARE(saved.size(), original.size());
    QCOMPARE(saved.left(1078), original.left(1078));

    // Still running, with a working File menu: the exit ends it cleanly.
    desk.Focus(main);
    desk.Keys({"alt+f", "e"});
    QVERIFY2(desk.WaitProgramExit(15000), "raduzuzi did not exit after File > Exit");
    QCOMPARE(desk.Program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(desk.Program().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2eLogo)
#include "test_e2e_logo.moc"
