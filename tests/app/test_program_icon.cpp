// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "document/document_window.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

// Premultiplied, the form pixmaps keep: half-transparent edges compare alike.
QImage IconImage(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The title bar draws the icon at a size of the style's choosing; the flat
// cells of the icon's palette grid keep their colours at any scale, and
// Qt's logo has none of them.
bool ShowsPaletteGrid(const QImage& picture, const QRect& area) {
    const QRgb cells[] = {0xFFC0282D, 0xFFE8692A, 0xFFF4E04D, 0xFF8CC63F, 0xFF2E9E4F, 0xFF3BB6D8};
    for (const QRgb c : cells) {
        bool found = false;
        for (int y = area.top(); y <= area.bottom() && !found; ++y)
            for (int x = area.left(); x <= area.right() && !found; ++x)
                found = (picture.pixel(x, y) | 0xFF000000) == c;
        if (!found) return false;
    }
    return true;
}

} // namespace

class TestProgramIcon : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    std::unique_ptr<MainWindow> form;

    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

private slots:
    void init() {
        ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }
    void cleanup() {
        form.reset();
        home.reset();
    }

    // The compiled-in sizes are the PNG files that are installed, pixel for pixel.
    void sizesAreTheInstalledFiles_data() {
        QTest::addColumn<int>("size");
        for (const int s : ProgramIconSizes)
            QTest::addRow("%d", s) << s;
    }
    void sizesAreTheInstalledFiles() {
        QFETCH(int, size);
        const QIcon icon = ProgramIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage file(
            QStringLiteral(RADUZUZI_SOURCE_DIR "/resources/icons/hicolor/%1x%1/apps/raduzuzi.png").arg(size));
        QCOMPARE(file.size(), QSize(size, size));
        QCOMPARE(IconImage(icon, size), file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // Until the first picture the windows carry the small sizes, the same
    // pixels as the whole icon's.
    void titleIconIsTheSmallSizes() {
        const QIcon title = ProgramTitleIcon();
        QList<QSize> expected;
        for (const int s : ProgramTitleIconSizes)
            expected.append(QSize(s, s));
        QCOMPARE(title.availableSizes(), expected);
        for (const int s : ProgramTitleIconSizes)
            QCOMPARE(IconImage(title, s), IconImage(ProgramIcon(), s));
    }

    // Main window, dialogs, every document window and the about box carry
    // the program's icon.
    void windowsCarryTheIcon() {
        MainWindow& f = MakeForm();
        const QImage expected = IconImage(ProgramIcon(), 32);
        QCOMPARE(IconImage(f.windowIcon(), 32), expected);
        QCOMPARE(IconImage(QApplication::windowIcon(), 32), expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("A.BMP"));
        QVERIFY(BmpFixture::Write(path, BmpFixture::Build(64, 40, [](int x, int) { return uint8_t(x); })));
        DocumentWindow* d = f.NewDocumentWindow();
        d->OpenImageFile(path);
        QCOMPARE(IconImage(d->windowIcon(), 32), expected);
        // Also a picture pasted as a new image.
        DocumentWindow* pasted = f.NewDocumentWindow();
        QCOMPARE(IconImage(pasted->windowIcon(), 32), expected);

        AboutBox about(&f);
        QCOMPARE(IconImage(about.windowIcon(), 32), expected);
    }

    // The windows start with the icon's small sizes; every size follows once
    // the main window's first picture is on the screen.
    void windowsGetEverySizeOnceShown() {
        MainWindow& f = MakeForm();
        const QSize largest(ProgramIconSizes.back(), ProgramIconSizes.back());
        QTRY_VERIFY(f.windowIcon().availableSizes().contains(largest));
        QCOMPARE(QApplication::windowIcon().availableSizes(), ProgramIcon().availableSizes());
        QCOMPARE(IconImage(f.windowIcon(), 256), IconImage(ProgramIcon(), 256));
    }

    // What the title bar of a document window draws is the program's icon,
    // not Qt's logo.
    void documentTitleBarShowsIt() {
        MainWindow& f = MakeForm();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("B.BMP"));
        QVERIFY(BmpFixture::Write(path, BmpFixture::Build(120, 80, [](int, int y) { return uint8_t(y); })));
        DocumentWindow* d = f.NewDocumentWindow();
        d->OpenImageFile(path);
        QCoreApplication::processEvents();
        const int titleHeight = d->widget()->geometry().top();
        QVERIFY(titleHeight >= 16);
        const QRect iconArea(0, 0, 2 * titleHeight, titleHeight);
        QVERIFY2(ShowsPaletteGrid(d->grab().toImage().convertToFormat(QImage::Format_RGB32), iconArea),
                 "no program icon in the title bar");
    }
};

QTEST_MAIN(TestProgramIcon)
#include "test_program_icon.moc"
