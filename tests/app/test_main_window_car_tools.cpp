// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's car tools: Options > Show Reserved Pixels with its
// setting, File > Import Picture... with and without a document, the import dialog,
// and File > Export PNG... of a document.

#include "app/main_window.h"
#include "app/settings_file.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "document/import_dialog.h"
#include "document/model/display_render.h"
#include "edit/picture_import.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

namespace {

constexpr QRgb Background = 0xFF97AB7Fu;

// The items a menu shows now (those of a document window are hidden without one).
QStringList Captions(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Renders only the one pixel at (x, y) through the widget's own painting, so the result is what a
// user would see and not what the document stores. The alpha byte is forced to opaque so that the
// value compares equal to a GameColor.
QRgb ScreenPixel(QWidget* w, int x, int y) {
    return w->grab(QRect(x, y, 1, 1)).toImage().pixel(0, 0) | 0xFF000000u;
}

// Deferred deletes are sent by hand because processEvents, called outside a running event loop,
// does not handle them. Without this an object released with deleteLater could outlive the test
// that made it.
void ProcessDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Drives a real MainWindow against scripted dialogs and a settings file in a temporary home. A
// test queues its dialog answers first, triggers a command, then checks the dialog log, the
// documents and the settings file. The order in each test is fixed: init prepares dialogs, folder
// and home, MakeForm builds the window, and cleanup takes the window down before the home.
class TestMainWindowCarTools : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    // Borrowed from ScriptedDialogs::Install and fetched again for each test; the class never
    // deletes it.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<QTemporaryDir> dir;

    // Must run before MakeForm when a test wants the window to start from given settings. A null
    // `ini` leaves the home without a settings file, which showReservedItem relies on to prove
    // that a start writes none.
    void FreshConfig(const QByteArray& ini = QByteArray()) {
        // emplace destroys the earlier home before it builds the next, so the two never exist
        // together. A test that passes its own settings calls this a second time, after init.
        home.emplace();
        QVERIFY(home->isValid());
        if (!ini.isNull()) WriteBytes(SettingsFilePath(), ini);
    }

    // Builds the window from the settings present at this moment and shows it, so that painting
    // and visibility can be tested. The reference is valid until cleanup resets `form`.
    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        // The trailing slash is part of the value: importATrueColourCar expects the import dialog
        // to open in exactly this string.
        form->State().WorkDir = dir->path() + QLatin1Char('/');
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    // Writes PNG data whatever the extension of `name` says. A failed write gives an empty string,
    // which callers can check before they use the path.
    QString SavePng(const QString& name, const QImage& picture) {
        const QString path = dir->filePath(name);
        if (!QImageWriter(path, "png").write(picture)) return QString();
        return path;
    }

    // A car opened from a BMP file: background with a patch of colour 44.
    DocumentWindow* OpenCar(MainWindow& f) {
        QImage car = BmpFixture::Picture(CarWidth, CarHeight, 0);
        // The patch covers x 60 to 159 and y 50 to 89. Tests use (100, 70) as a point inside it
        // and (0, 50) as one outside.
        for (int y = 50; y < 90; ++y)
            for (int x = 60; x < 160; ++x)
                car.scanLine(y)[x] = 44;
        const QString path = dir->filePath("car.bmp");
        // The file differs from `car` in one respect: a pixel of index 0 is written as 255. So
        // (100, 70) goes out as 44, while a pixel still at 0 outside the patch goes out as 255.
        BmpFixture::Write(path, BmpFixture::Build(CarWidth, CarHeight, [&](int x, int y) {
                              const uint8_t i = car.constScanLine(y)[x];
                              return uint8_t(i == 0 ? 255 : i);
                          }));
        DocumentWindow* d = f.NewDocumentWindow();
        d->OpenImageFile(path);
        QCoreApplication::processEvents();
        return d;
    }

    // An import answered with `path` and `diffuse`.
    void AnswerImport(const QString& path, bool diffuse = false) {
        Dialogs::ImportChoice choice;
        choice.Accepted = true;
        choice.FileName = path;
        choice.Diffuse = diffuse;
        // One queued answer serves one import. Tests count on an import with nothing queued ending
        // as cancelled, as the second one in importATrueColourCar does.
        dialogs->ImportAnswers.push_back(choice);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no answers,
    // files or settings are meant to carry over.
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        FreshConfig();
    }
    void cleanup() {
        // The window goes first, while its settings home still exists, since closing or destroying
        // it may touch the settings. Pending deletes follow, and only then is the home removed.
        form.reset();
        ProcessDeletes();
        home.reset();
    }

    // Options > Show Reserved Pixels ---------------------------------------------------

    void showReservedItem() {
        MainWindow& f = MakeForm();
        // The whole list is compared, so an extra item, a missing one or a changed order fails
        // here. No document is open at this point.
        QCOMPARE(Captions(f.Menu(QStringLiteral("optionsMenu"))),
                 (QStringList{"Show &Palette", "Show Reserved Pixels", "-", "Pre&ferences"}));
        QVERIFY(f.Commands().Action(CommandId::ShowReservedPixels)->isCheckable());
        QVERIFY(!f.Commands().Action(CommandId::ShowReservedPixels)->isChecked());
        QVERIFY(!f.State().ShowReserved);
        QVERIFY(!f.Commands().Action(CommandId::ShowReservedPixels)->statusTip().isEmpty());
        // The start writes nothing.
        QVERIFY(!QFile::exists(SettingsFilePath()));
    }

    void showReservedRead_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << QByteArray("[Options]\nShowReserved=1\n") << true;
        // The section and the key are in lower case here as well, so this row covers both names
        // read without regard to case and a nonzero number other than 1.
        QTest::newRow("any number") << QByteArray("[options]\nshowreserved=7\n") << true;
        QTest::newRow("off") << QByteArray("[Options]\nShowReserved=0\n") << false;
        // A value that is no number counts as off; it neither turns the option on nor stops the
        // window from starting.
        QTest::newRow("not a number") << QByteArray("[Options]\nShowReserved=yes\n") << false;
        QTest::newRow("other keys only") << QByteArray("[Options]\nShowGrid=1\n") << false;
    }
    void showReservedRead() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, on);
        // Replaces the empty home from init before the window exists, because the window takes the
        // option up as it starts.
        FreshConfig(ini);
        MainWindow& f = MakeForm();
        QCOMPARE(f.State().ShowReserved, on);
        // The state and the check mark are separate values, and both have to follow the file.
        QCOMPARE(f.Commands().Action(CommandId::ShowReservedPixels)->isChecked(), on);
    }

    // A choice is written at once, repaints the documents, and the close
    // writes it again.
    void showReservedToggled() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        d->Document().PenDot(QPoint(100, 70), 1, 44); // the mask is forced
        // The first point lies left of the patch, which starts at x = 60, and the second lies
        // within it. The two mask checks below confirm that one is reserved and the other free
        // before any colour is judged.
        const QPoint reserved(0, 50), free(100, 70);
        QVERIFY(DocumentFixture::MaskByte(0, reserved.x(), reserved.y()) != MaskFree);
        QCOMPARE(DocumentFixture::MaskByte(0, free.x(), free.y()), MaskFree);
        const QRgb plain = GameColor(d->Document().Picture().pixelIndex(reserved));
        QCOMPARE(ScreenPixel(d->PaintBox(), reserved.x(), reserved.y()), plain);

        f.Commands().Action(CommandId::ShowReservedPixels)->trigger();
        QVERIFY(f.State().ShowReserved);
        // A new SettingsFile reads what is on disk now. The default "?" tells a key that was never
        // written from one written as 0.
        QCOMPARE(SettingsFile().ReadString("Options", "ShowReserved", "?"), QStringLiteral("1"));
        QCoreApplication::processEvents();
        // The overlay colour depends on the position as well as on the colour beneath, so the
        // expected value is computed for this same pixel.
        QCOMPARE(ScreenPixel(d->PaintBox(), reserved.x(), reserved.y()),
                 ReservedOverlayColor(plain, reserved.x(), reserved.y()));
        // A free pixel keeps its plain colour while the option is on, which shows that the overlay
        // follows the mask and does not cover the whole picture.
        QCOMPARE(ScreenPixel(d->PaintBox(), free.x(), free.y()), GameColor(44));

        f.Commands().Action(CommandId::ShowReservedPixels)->trigger();
        QVERIFY(!f.State().ShowReserved);
        QCOMPARE(SettingsFile().ReadString("Options", "ShowReserved", "?"), QStringLiteral("0"));
        QCOMPARE(ScreenPixel(d->PaintBox(), reserved.x(), reserved.y()), plain);

        f.Commands().Action(CommandId::ShowReservedPixels)->trigger();
        // The toggle has just written 1, so the file is set back to 0 behind the window's back.
        // The 1 found after the close can then only come from the close itself.
        WriteBytes(SettingsFilePath(), "[Options]\nShowReserved=0\n");
        dialogs->ConfirmAnswers.push_back(Dialogs::Answer::No); // the changed car goes unsaved
        f.close();
        QVERIFY(!f.isVisible());
        QCOMPARE(SettingsFile().ReadString("Options", "ShowReserved", "?"), QStringLiteral("1"));
    }

    // File > Import Picture... -----------------------------------------------------------

    void importItems() {
        MainWindow& f = MakeForm();
        QMenu* file = f.Menu(QStringLiteral("fileMenu"));
        QCOMPARE(Captions(file), (QStringList{"&Open", "Recent Files", "Import Picture...", "-", "&Exit"}));
        QVERIFY(!f.Commands().Action(CommandId::ImportPicture)->statusTip().isEmpty());
        // With a document the File menu shows the document's items, and the
        // import still asks the main window.
        OpenCar(f);
        QCOMPARE(Captions(file),
                 (QStringList{"&Open", "Recent Files", "&Save", "Save &As...", "Import Picture...",
                              "Export PNG...", "-", "&Close", "-", "&Exit"}));
        // No answer is queued, so the scripted dialog cancels. The title still lands in the log,
        // which proves that the command reached the main window while a document was active.
        f.Commands().Action(CommandId::ImportPicture)->trigger();
        QCOMPARE(dialogs->Texts("import"), QStringList{"Import Picture"});
        QCOMPARE(f.DocumentCount(), 1); // cancelled
    }

    void importATrueColourCar_data() {
        QTest::addColumn<bool>("diffuse");
        QTest::newRow("nearest colour") << false;
        QTest::newRow("error diffusion") << true;
    }
    void importATrueColourCar() {
        QFETCH(bool, diffuse);
        MainWindow& f = MakeForm();
        const QImage car = CarFiles::TrueColour(11);
        const QString path = SavePng("livery.png", car);
        QVERIFY(!path.isEmpty());
        AnswerImport(path, diffuse);
        // Trigger runs the whole import before it returns, so the log and the new document can be
        // checked at once.
        f.Trigger(CommandId::ImportPicture);
        QCOMPARE(dialogs->Log.back().Directory, dir->path() + QLatin1Char('/'));
        QVERIFY(dialogs->Texts("error").isEmpty());
        QCOMPARE(f.DocumentCount(), 1);
        DocumentWindow* d = f.ActiveDocument();
        QCOMPARE(d->windowTitle(), QStringLiteral("NONAME"));
        // An imported picture has no file of its own yet: it starts unnamed and already modified,
        // so that closing it can ask about saving.
        QVERIFY(d->Document().IsUnnamed());
        QVERIFY(d->Document().Modified());
        QVERIFY(d->Document().MaskOn());
        QCOMPARE(f.SizePanel()->text(), QStringLiteral("Image : 256 x 164 Car File  100%"));
        // The expected picture comes from the same conversion functions applied directly to the
        // source, so the test checks that the dialog's choice picks the right one, not the quality
        // of the matching.
        const QImage expected = diffuse ? DiffuseToGame(car) : ColorMatcher::Instance().ToGameIndexed(car);
        COMPARE_PICTURES(d->Document().Picture(), expected);
        // The next import starts with the last file and the last choice.
        f.Trigger(CommandId::ImportPicture);
        QCOMPARE(dialogs->LastFileName, path);
        QCOMPARE(dialogs->LastImportDiffuse, diffuse);
        QCOMPARE(f.DocumentCount(), 1);
    }

    void importRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // %1: the path
        // FileMessage carries a %s placeholder. It is changed to %1 so that the test can fill in
        // the path with QString::arg, as it does for the other rows.
        QTest::newRow("unreadable") << "junk.png" << FileMessage(5).replace("%s", "%1");
        QTest::newRow("missing") << "missing.png" << FileMessage(5).replace("%s", "%1");
        // 5000 x 5000 is 25,000,000 pixels, above the 16,777,216 named in the message.
        QTest::newRow("beyond what is read at all")
            << "huge.bmp"
            << "Could not load %1, the picture is 5000 x 5000 pixels: at most 16,777,216 pixels can be read.";
        QTest::newRow("incomplete")
            << "cut.jpg"
            << "Could not load %1, the file is incomplete: it ends before its picture does.";
        QTest::newRow("drawing")
            << "logo.svg"
            << "Could not load %1, it is an SVG drawing: only pictures of pixels (PNG, JPEG, GIF, "
               "BMP) can be read.";
    }
    // The row's name decides what is written to disk. "missing.png" matches none of the
    // conditions, so that path has no file behind it.
    void importRefused() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        MainWindow& f = MakeForm();
        const QString path = dir->filePath(name);
        if (name == "junk.png") WriteBytes(path, "no picture in here");
        if (name == "huge.bmp") WriteBytes(path, BmpFixture::HeaderOnly(5000, 5000));
        if (name == "cut.jpg") {
            const QByteArray jpeg = BmpFixture::Encoded(CarFiles::TrueColour(3), "jpg");
            // Half of the bytes keeps the start of the JPEG, so the file is still recognised as a
            // picture and fails for being cut short, not for being unreadable.
            WriteBytes(path, jpeg.left(jpeg.size() / 2));
        }
        if (name == "logo.svg")
            WriteBytes(path, "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>");
        AnswerImport(path);
        f.Trigger(CommandId::ImportPicture);
        QCOMPARE(dialogs->Texts("error"), QStringList{message.arg(path)});
        // A refused file must not lead to the scaling question first; that is kept for pictures
        // that can be read but are too large to keep.
        QVERIFY(dialogs->Texts("scale").isEmpty());
        QCOMPARE(f.DocumentCount(), 0);
        // A null override cursor means that each wait cursor set during the import was taken back,
        // on the failure path too.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A picture too large for the reader's limit: scaled down as the user
    // chooses, or not imported, and no error either way.
    void importTooLargeAsksToScale_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QSize>("size"); // of the new image; empty: none
        // The width decides: 480 goes down to 256, and 192 x 256 / 480 = 102.4 gives a height of
        // 102.
        QTest::newRow("within a car image") << int(Dialogs::ScaleChoice::CarFit) << QSize(256, 102);
        // As an 8-bit BMP with a full colour table, 400 x 160 takes 64,000 bytes of pixels and
        // 1,078 of headers and table, 65,078 in all. One pixel wider, each row is padded to 404
        // bytes and the file reaches 65,718, past the limit of 65,528.
        QTest::newRow("the largest the limit allows")
            << int(Dialogs::ScaleChoice::LimitFit) << QSize(400, 160);
        // A default QSize is invalid, and the test reads that as "no document expected".
        QTest::newRow("cancelled") << int(Dialogs::ScaleChoice::Cancel) << QSize();
    }
    void importTooLargeAsksToScale() {
        QFETCH(int, answer);
        QFETCH(QSize, size);
        MainWindow& f = MakeForm();
        QImage logo(480, 192, QImage::Format_ARGB32);
        // A flat fill with an exact palette colour stays that colour however it is scaled, so the
        // middle pixel can be expected to come out as index 44.
        logo.fill(0xFF000000u | GameColor(44));
        const QString path = SavePng("logo.png", logo);
        QVERIFY(!path.isEmpty());
        AnswerImport(path);
        // The answer has to be queued before the trigger, because the question is asked while the
        // import is still running.
        dialogs->ScaleAnswers.push_back(Dialogs::ScaleChoice(answer));
        f.Trigger(CommandId::ImportPicture);
        QCOMPARE(dialogs->Texts("scale"),
                 QStringList{path +
                             " is 480 x 192 pixels: too large for an image of this program, whose BMP file "
                             "must stay below 65,528 bytes.\n\nScale it down, keeping its proportions?"});
        // Both sizes are offered in the one question, so they are the same for each row, whatever
        // the answer.
        QCOMPARE(dialogs->LastCarFit, QSize(256, 102));
        QCOMPARE(dialogs->LastLimitFit, QSize(400, 160));
        QVERIFY(!dialogs->LastScaleUnderWaitCursor); // the question is no busy time
        QVERIFY(dialogs->Texts("error").isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        if (!size.isValid()) {
            QCOMPARE(f.DocumentCount(), 0);
            return;
        }
        QCOMPARE(f.DocumentCount(), 1);
        const ImageDocument& document = f.ActiveDocument()->Document();
        QCOMPARE(document.Picture().size(), size);
        QCOMPARE(document.Picture().pixelIndex(size.width() / 2, size.height() / 2), 44);
        QVERIFY(document.Modified());
        QVERIFY(!document.MaskOn()); // no car: its corners are not background
    }

    // The dialog itself.
    void importDialog() {
        ImportDialog dialog(nullptr, dir->path());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Picture"));
        QVERIFY(dialog.testOption(QFileDialog::ReadOnly));
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
        // contains compares with regard to case here, so "*.bmp" does not satisfy the search for
        // "*.BMP".
        for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.BMP", "*.PNG"})
            QVERIFY2(ImportDialog::PictureFilter().contains(QLatin1String(pattern)), pattern);
        QVERIFY(ImportDialog::PictureFilter().endsWith(QStringLiteral(";;All Files (*)")));
        // Pictures of pixels only: an SVG drawing can name files to open.
        QVERIFY(!ImportDialog::PictureFilter().contains(QLatin1String("svg"), Qt::CaseInsensitive));
        // Nearest colour unless chosen otherwise; the choice sits in the dialog.
        QVERIFY(dialog.NearestButton()->isChecked());
        QVERIFY(!dialog.Diffuse());
        QVERIFY(dialog.isAncestorOf(dialog.DiffusionButton()));
        dialog.SetDiffuse(true);
        QVERIFY(dialog.Diffuse());
        QVERIFY(!dialog.NearestButton()->isChecked());
        // The diffusion button is already on after SetDiffuse, and clicking it must leave it on.
        // The click on the other button then has to switch it off, which shows that the two
        // exclude each other.
        dialog.DiffusionButton()->click();
        dialog.NearestButton()->click();
        QVERIFY(!dialog.Diffuse());
        dialog.show();
        // Visibility and geometry mean something only once the dialog is shown and laid out, so
        // the checks below wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.DiffusionButton()->isVisible());
        // A top of 0 would put the group box at the upper edge of the dialog; a positive one shows
        // that the layout placed it further down.
        QVERIFY(dialog.findChild<QGroupBox*>()->geometry().top() > 0);
    }

    // Alt with a letter reaches one control of the dialog only: the colour
    // choice shares the dialog with Qt's own labels and buttons.
    void importDialogMnemonicsAreUnique() {
        ImportDialog dialog(nullptr, dir->path());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList texts;
        // Hidden labels and buttons are left out, since only visible ones can compete for a key.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible()) texts << button->text();
        // Keyed by the lower-case letter, because Alt does not tell the cases apart. The text is
        // kept as the value so that a clash can name both controls.
        QMap<QChar, QString> seen;
        for (const QString& text : texts) {
            const int at = text.indexOf(QLatin1Char('&'));
            // Skips texts without a mnemonic: no ampersand, one at the very end, or "&&", which
            // shows a plain ampersand. For "&Open", `at` is 0 and the key becomes "o".
            if (at < 0 || at + 1 >= text.size() || text[at + 1] == QLatin1Char('&')) continue;
            const QChar key = text[at + 1].toLower();
            QVERIFY2(!seen.contains(key), qPrintable(seen.value(key) + " and " + text));
            seen.insert(key, text);
        }
        // Without this the loop would also pass if it had found no mnemonics at all.
        QVERIFY(seen.contains(QLatin1Char('e')) && seen.contains(QLatin1Char('c')));
    }

    // File > Export PNG... ------------------------------------------------------------------

    void exportPng() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        // The dot makes the document differ from car.bmp on disk, so the export has to take the
        // picture from memory. It also sets the modified state that is checked after the export.
        d->Document().PenDot(QPoint(100, 70), 2, 77);
        const QString path = dir->filePath("out.png");
        dialogs->FileAnswers.push_back({true, path});
        // The export works on the active document, so a lost activation shows up here and not as a
        // puzzling failure further down.
        QCOMPARE(f.ActiveDocument(), d);
        f.Trigger(CommandId::ExportPng);
        QCOMPARE(dialogs->Log.back().Kind, QStringLiteral("save"));
        QCOMPARE(dialogs->Log.back().Text, QStringLiteral("Export PNG"));
        QCOMPARE(dialogs->LastFileName, dir->filePath("car.png")); // named after the document
        QCOMPARE(dialogs->LastSuffix, QStringLiteral("png"));
        QVERIFY(dialogs->Texts("error").isEmpty());
        const QImage back(path);
        // The format and the table are checked along with the picture: an export in true colour
        // could look the same and still lose the palette indexes.
        QCOMPARE(back.format(), QImage::Format_Indexed8);
        QCOMPARE(back.colorTable(), GameColorTable());
        COMPARE_PICTURES(back, d->Document().Picture());
        // An export is no save.
        QVERIFY(d->Document().Modified());
        QCOMPARE(d->Document().FileName(), dir->filePath("car.bmp"));
        // The dialog remembers the name.
        QCOMPARE(f.ActiveDocument(), d);
        // Nothing is queued this time, so no second file is asked for; only the name offered by
        // the dialog matters.
        f.Trigger(CommandId::ExportPng);
        QCOMPARE(dialogs->LastFileName, path);
    }

    void exportFails() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        // The folder "gone" is never created, so the file cannot be opened for writing. The user
        // has to be told once, with the full path.
        const QString path = dir->filePath("gone/out.png");
        dialogs->FileAnswers.push_back({true, path});
        QCOMPARE(f.ActiveDocument(), d);
        f.Trigger(CommandId::ExportPng);
        QCOMPARE(dialogs->Texts("error"), QStringList{FormatFileMessage(2, path)});
    }

    void exportOfAnImportedPicture() {
        MainWindow& f = MakeForm();
        AnswerImport(SavePng("in.png", CarFiles::TrueColour(11)), true);
        f.Trigger(CommandId::ImportPicture);
        DocumentWindow* d = f.ActiveDocument();
        QVERIFY(d);
        // The save dialog is declined, yet the name it was offered is still recorded. A document
        // without a file is offered under its NONAME title with the png suffix.
        dialogs->FileAnswers.push_back({false, QString()});
        QCOMPARE(f.ActiveDocument(), d);
        f.Trigger(CommandId::ExportPng);
        QCOMPARE(dialogs->LastFileName, QStringLiteral("NONAME.png"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindowCarTools)
#include "test_main_window_car_tools.moc"
