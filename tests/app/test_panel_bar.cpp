// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's panel bars draw their background themselves under the
// Fusion style: the pixels must be the style's own, for both places a bar
// takes, at any size and palette; anywhere else the style draws.

#include "app/main_window.h"
#include "app/panel_bar.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <memory>

namespace {

// The same bar painted the style's way.
class StylePaintedBar : public PanelBar {
public:
    using PanelBar::PanelBar;

protected:
    void paintEvent(QPaintEvent* event) override { QToolBar::paintEvent(event); }
};

struct Docked {
    std::unique_ptr<QMainWindow> window;
    PanelBar* bar = nullptr;
};

template <class Bar>
Docked Dock(Qt::ToolBarArea area, QSize barSize, const QPalette& palette) {
    Docked d;
    d.window = std::make_unique<QMainWindow>();
    d.window->setPalette(palette);
    d.window->setCentralWidget(new QLabel(QStringLiteral("centre")));
    d.bar = new Bar(QStringLiteral("Panel"), d.window.get());
    d.bar->setFixedSize(barSize);
    d.window->addToolBar(area, d.bar);
    d.window->resize(700, 560);
    d.window->show();
    return d;
}

// The bar's own paint, without its children.
QImage Background(QWidget* bar) {
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x12, 0x34, 0x56));
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// Threads of the process now (Linux).
int ThreadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestPanelBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // A tall bar is painted on the painting thread alone: the raster engine
    // hands fills of many rows to its thread pool, whose threads the first
    // picture would wait for. First, before any other paint has started the
    // pool's threads.
    void tallBarStartsNoThreads() {
        const int before = ThreadCount();
        const Docked d = Dock<PanelBar>(Qt::RightToolBarArea, QSize(58, 900), QApplication::palette());
        QVERIFY(QTest::qWaitForWindowExposed(d.window.get()));
        QVERIFY(d.bar->DrawsItsOwnBackground());
        (void)Background(d.bar);
        QCOMPARE(ThreadCount(), before);
    }

    void samePixelsAsTheStyle_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("window");
        const QColor standard = QApplication::palette().window().color();
        QTest::newRow("top, program's size") << int(Qt::TopToolBarArea) << QSize(640, 40) << standard;
        QTest::newRow("top, thin") << int(Qt::TopToolBarArea) << QSize(333, 7) << standard;
        QTest::newRow("top, dark palette") << int(Qt::TopToolBarArea) << QSize(500, 31) << QColor(0x30, 0x28, 0x40);
        QTest::newRow("right, program's size") << int(Qt::RightToolBarArea) << QSize(58, 480) << standard;
        QTest::newRow("right, wide") << int(Qt::RightToolBarArea) << QSize(201, 300) << standard;
        QTest::newRow("right, coloured palette") << int(Qt::RightToolBarArea) << QSize(61, 200)
                                                 << QColor(0xC0, 0x90, 0x20);
    }
    void samePixelsAsTheStyle() {
        QFETCH(int, area);
        QFETCH(QSize, size);
        QFETCH(QColor, window);
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, window);
        const Docked own = Dock<PanelBar>(Qt::ToolBarArea(area), size, palette);
        const Docked styled = Dock<StylePaintedBar>(Qt::ToolBarArea(area), size, palette);
        QVERIFY(QTest::qWaitForWindowExposed(own.window.get()));
        QVERIFY(QTest::qWaitForWindowExposed(styled.window.get()));
        QCOMPARE(own.bar->size(), size);
        QVERIFY(own.bar->DrawsItsOwnBackground());
        const QImage mine = Background(own.bar), theirs = Background(styled.bar);
        QCOMPARE(mine.size(), theirs.size());
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x)
                if (mine.pixel(x, y) != theirs.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, the style's %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(mine.pixel(x, y), 8, 16)
                                         .arg(theirs.pixel(x, y), 8, 16)));
        // Painted a second time (the gradient row kept) it stays the same.
        QCOMPARE(Background(own.bar), mine);
    }

    // Both of the main window's bars (the reserved panel at the top, the tool
    // panel at the right) are drawn the quick way.
    void mainWindowBarsDrawTheirOwn() {
        TempConfigHome home;
        QVERIFY(home.isValid());
        MainWindow form(nullptr, QCoreApplication::applicationDirPath() + QStringLiteral("/raduzuzi"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<PanelBar*> bars = form.findChildren<PanelBar*>();
        QCOMPARE(bars.size(), 2);
        for (const PanelBar* bar : bars)
            QVERIFY2(bar->DrawsItsOwnBackground(), qPrintable(bar->objectName()));
    }

    // Where the style would draw something else, the style draws.
    void otherwiseTheStyleDraws() {
        const QPalette palette = QApplication::palette();
        {
            const Docked d = Dock<PanelBar>(Qt::LeftToolBarArea, QSize(58, 300), palette);
            QVERIFY(!d.bar->DrawsItsOwnBackground());
        }
        {
            const Docked d = Dock<PanelBar>(Qt::TopToolBarArea, QSize(300, 40), palette);
            auto* second = new PanelBar(QStringLiteral("Second"), d.window.get());
            d.window->addToolBar(Qt::TopToolBarArea, second);
            QCoreApplication::processEvents();
            QVERIFY(!d.bar->DrawsItsOwnBackground());
        }
        {
            const Docked d = Dock<PanelBar>(Qt::TopToolBarArea, QSize(300, 40), palette);
            d.bar->setMovable(true);
            QVERIFY(!d.bar->DrawsItsOwnBackground());
        }
        {
            const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
            if (!windows) QSKIP("no Windows style");
            const Docked d = Dock<PanelBar>(Qt::TopToolBarArea, QSize(300, 40), palette);
            d.bar->setStyle(windows.get());
            QVERIFY(!d.bar->DrawsItsOwnBackground());
            d.bar->setStyle(nullptr);
        }
    }
};

QTEST_MAIN(TestPanelBar)
#include "test_panel_bar.moc"
