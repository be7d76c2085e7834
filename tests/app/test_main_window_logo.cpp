// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's part in putting a logo on a car: a picture file dropped
// onto the picture of an open document floats there as a blended piece (a
// drop elsewhere opens or imports as before), the colour rule of the import
// dialog lasts in the settings and is the blended piece's, and the tool
// buttons end a floating logo as they end any placement.

#include "app/main_window.h"
#include "app/settings_file.h"
#include "app/tool_panel.h"
#include "document/command_surface.h"
#include "document/document_window.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_config_home.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <optional>

namespace {

QImage Logo() {
    QImage logo(24, 12, QImage::Format_ARGB32);
    logo.fill(0x00000000);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 60, 220, 200));
    painter.drawEllipse(QRectF(0.5, 0.5, 23, 11));
    painter.end();
    return logo;
}

std::unique_ptr<QMimeData> Offer(const QStringList& files) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data->setUrls(urls);
    return data;
}

void ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestMainWindowLogo : public QObject {
    Q_OBJECT

    std::optional<TempConfigHome> home;
    std::unique_ptr<MainWindow> form;
    ScriptedDialogs* dialogs = nullptr;

    MainWindow& MakeForm() {
        form = std::make_unique<MainWindow>(nullptr, QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/raduzuzi"));
        form->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(form.get())); }();
        ProcessEvents();
        return *form;
    }
    QString File(const QString& name) const { return home->Root() + QLatin1Char('/') + name; }
    DocumentWindow* OpenCar(MainWindow& f) {
        const QString path = File(QStringLiteral("CAR.BMP"));
        DocumentFixture::WritePicture(path, CarFiles::Clean(0));
        f.OpenFiles({path});
        ProcessEvents();
        return f.ActiveDocument();
    }
    QString LogoFile() const {
        const QString path = File(QStringLiteral("logo.png"));
        Logo().save(path);
        return path;
    }
    // A drop of `files` at `at` (main window coordinates), as a file manager makes it.
    void Drop(MainWindow& f, const QStringList& files, QPoint at) {
        const auto data = Offer(files);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f, &drop);
        QVERIFY(drop.isAccepted());
        ProcessEvents();
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        home.emplace();
        QVERIFY(home->isValid());
    }
    void cleanup() {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        home.reset();
    }

    // One picture file dropped onto the car's picture floats there, centred
    // on the drop point, until a click drops it; nothing opens.
    void dropOntoThePictureFloatsThere() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        QVERIFY(d);
        d->ZoomTo(2);
        ProcessEvents();
        const QImage car = d->Document().Picture().copy();
        const QPoint onPicture(2 * 60 + 1, 2 * 40 + 1);
        Drop(f, {LogoFile()}, d->PaintBox()->mapTo(&f, onPicture));
        QCOMPARE(f.DocumentCount(), 1);
        QVERIFY(dialogs->Log.empty());
        QVERIFY(d->BlendedPieceFloats());
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::PlaceBlended));
        QCOMPARE(d->Gesture().BlendedFrame(), QRect(48, 34, 24, 12));
        QVERIFY(f.Commands().Action(CommandId::PieceSize)->isVisible());
        COMPARE_PICTURES(d->Document().Picture(), car);

        d->MousePressed(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, onPicture);
        d->MouseReleased(d->PaintBox(), Qt::LeftButton, Qt::NoModifier, onPicture);
        QVERIFY(!d->BlendedPieceFloats());
        QCOMPARE(d->Document().UndoName(), QStringLiteral("Paste Blended"));
        QVERIFY(d->Document().Picture() != car);
        // The Arrow is down again.
        QCOMPARE(f.Tools()->DownTool(), ToolKind::None);
    }

    // A BMP the program opens, dropped onto the picture, opens in a window
    // of its own as it always did.
    void droppedDocumentOpens() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        QVERIFY(d);
        const QString other = File(QStringLiteral("OTHER.BMP"));
        DocumentFixture::WritePicture(other, CarFiles::Clean(0));
        Drop(f, {other}, d->PaintBox()->mapTo(&f, QPoint(30, 30)));
        QVERIFY(!d->BlendedPieceFloats());
        QCOMPARE(f.DocumentCount(), 2);
        QCOMPARE(f.ActiveDocument()->Document().FileName(), other);
    }

    // Beside the picture, or with more than one file, a drop opens and
    // imports as it always did: the import's question for the PNG.
    void dropElsewhereImports_data() {
        QTest::addColumn<bool>("onPicture");
        QTest::addColumn<int>("files");
        QTest::newRow("beside the picture") << false << 1;
        QTest::newRow("two files onto the picture") << true << 2;
    }
    void dropElsewhereImports() {
        QFETCH(bool, onPicture);
        QFETCH(int, files);
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        QVERIFY(d);
        d->showNormal();
        ProcessEvents();
        QStringList dropped = {LogoFile()};
        if (files == 2) {
            dropped << File(QStringLiteral("second.png"));
            QVERIFY(Logo().save(dropped.last()));
        }
        // The empty frame right of the car's window, or the picture.
        const QPoint at =
            onPicture ? d->PaintBox()->mapTo(&f, QPoint(30, 30))
                      : f.MdiArea()->mapTo(&f, QPoint(f.MdiArea()->width() - 20, f.MdiArea()->height() - 20));
        Drop(f, dropped, at);
        QVERIFY(!d->BlendedPieceFloats());
        QCOMPARE(dialogs->Texts("import others").size(), 1);
        QCOMPARE(dialogs->LastImportOthers, dropped);
    }

    // The colour rule chosen in the import dialog is written to the
    // settings, read at the next start, offered by Paste Picture From File
    // and taken by the blended piece.
    void importChoiceLasts() {
        {
            MainWindow& f = MakeForm();
            QVERIFY(!f.State().ImportDiffuse);
            dialogs->ImportAnswers.push_back({true, File(QStringLiteral("gone.png")), true});
            f.Trigger(CommandId::ImportPicture);
            QVERIFY(f.State().ImportDiffuse);
            const SettingsFile ini(home->IniPath());
            QCOMPARE(ini.ReadString(QStringLiteral("Options"), QStringLiteral("ImportDiffusion"), {}),
                     QStringLiteral("1"));
            form.reset();
        }
        MainWindow& f = MakeForm();
        QVERIFY(f.State().ImportDiffuse);
        DocumentWindow* d = OpenCar(f);
        QVERIFY(d);
        dialogs->PastePictureAnswers.push_back({true, LogoFile(), true});
        f.Trigger(CommandId::PastePictureFromFile);
        QVERIFY(dialogs->LastImportDiffuse);
        QVERIFY(d->BlendedPieceFloats());
        QCOMPARE(d->Document().BlendedMapping(), ColorMapping::ErrorDiffusion);

        // Turned back in the paste's dialog: the settings follow.
        d->CancelBlendedPiece();
        dialogs->PastePictureAnswers.push_back({true, LogoFile(), false});
        f.Trigger(CommandId::PastePictureFromFile);
        QCOMPARE(d->Document().BlendedMapping(), ColorMapping::Nearest);
        const SettingsFile ini(home->IniPath());
        QCOMPARE(ini.ReadString(QStringLiteral("Options"), QStringLiteral("ImportDiffusion"), {}),
                 QStringLiteral("0"));
    }

    // A tool button ends the floating logo without its drop, as it ends a
    // pasted piece.
    void toolButtonEndsTheFloat() {
        MainWindow& f = MakeForm();
        DocumentWindow* d = OpenCar(f);
        QVERIFY(d);
        const QImage car = d->Document().Picture().copy();
        d->PlacePictureFile(LogoFile(), QPoint(80, 50));
        QVERIFY(d->BlendedPieceFloats());
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        QVERIFY(!d->BlendedPieceFloats());
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::Pen));
        QVERIFY(!d->Document().UndoAvailable());
        COMPARE_PICTURES(d->Document().Picture(), car);
        QVERIFY(!f.Commands().Action(CommandId::PieceSize)->isVisible());
        QVERIFY(!f.Commands().Action(CommandId::MovePieceLeft)->isEnabled());
    }

    // A window closed while a logo floats over it takes the placement with
    // it: the window that becomes active works with its own tool, its
    // selection stays, and its first click is not lost.
    void closingWhileALogoFloats_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close") << "close";
        QTest::newRow("Close All") << "close all";
        QTest::newRow("the close box") << "close box";
    }
    void closingWhileALogoFloats() {
        QFETCH(QString, how);
        MainWindow& f = MakeForm();
        DocumentWindow* b = OpenCar(f);
        QVERIFY(b);
        f.Trigger(CommandId::SelectAll);
        QVERIFY(b->Document().HasSelection());
        const PixelRect selection = b->Document().Selection();
        const QString otherPath = File(QStringLiteral("OTHER.BMP"));
        DocumentFixture::WritePicture(otherPath, CarFiles::Clean(0));
        f.OpenFiles({otherPath});
        ProcessEvents();
        QPointer<DocumentWindow> a = f.ActiveDocument();
        QVERIFY(a && a != b);
        a->PlacePictureFile(LogoFile(), QPoint(80, 50));
        QVERIFY(a->BlendedPieceFloats());
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::PlaceBlended));

        if (how == "close")
            f.Trigger(CommandId::Close);
        else if (how == "close all")
            f.Trigger(CommandId::CloseAll);
        else
            a->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProcessEvents();
        QVERIFY(!a);
        QCOMPARE(int(f.State().CurrentTool), int(ToolKind::None));
        QCOMPARE(f.Tools()->DownTool(), ToolKind::None);
        if (how == "close all") return; // no window is left to work in

        QCOMPARE(f.ActiveDocument(), b);
        const QImage car = b->Document().Picture().copy();
        // A press and a drag with the Arrow: nothing happens.
        b->MousePressed(b->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        b->MouseMoved(b->PaintBox(), Qt::NoModifier, QPoint(60, 40));
        b->MouseReleased(b->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
        QVERIFY(b->Document().HasSelection());
        QCOMPARE(b->Document().Selection(), selection);
        COMPARE_PICTURES(b->Document().Picture(), car);
        QVERIFY(!b->Document().UndoAvailable());
        // The pen's first click paints.
        QTest::mouseClick(f.ToolButton(ToolKind::Pen), Qt::LeftButton);
        b->MousePressed(b->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
        b->MouseReleased(b->PaintBox(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
        QCOMPARE(b->Document().UndoName(), QStringLiteral("Pen"));
        QCOMPARE(b->Document().Picture().pixelIndex(100, 60), int(f.State().ForeIndex));
    }
};

QTEST_MAIN(TestMainWindowLogo)
#include "test_main_window_logo.moc"
