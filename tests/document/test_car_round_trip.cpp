// SPDX-License-Identifier: GPL-3.0-or-later

// A car through the real document window as a painter takes it: open, edit,
// save, close, open again; it stays a car in its orientation and its
// reserved pixels stay forced. Image > Car Image... sets by hand whether a
// picture is a car image and in which orientation, as one undo step.

#include "document/document_window.h"
#include "edit/clipboard_image.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/car_recognition.h"
#include "image/game_palette.h"
#include "image/image_store.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"
#include "support/fake_host.h"
#include "support/file_bytes.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using DocumentFixture::Masked;

// Forced pixels of `orientation` (the reference column included in
// orientation 0) that `picture` does not show as the mask forces them.
int UnforcedPixels(const QImage& picture, int orientation) {
    const QImage masked = Masked(picture, orientation);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += masked.pixelIndex(x, y) != picture.pixelIndex(x, y);
    return n;
}

// Two points of `orientation` joined by a line that crosses reserved pixels:
// from a paintable pixel to near the top edge.
std::pair<QPoint, QPoint> LineAcrossReserved(int orientation) {
    const int w = MaskWidth[size_t(orientation)];
    return {CarFiles::FreePixel(orientation), {w / 3, 2}};
}

} // namespace

class TestCarRoundTrip : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> host;
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedDialogs* dialogs = nullptr;

    QString Path(const QString& name) const { return dir->filePath(name); }

    DocumentWindow* OpenFile(const QString& path) {
        DocumentWindow* form = host->NewDocumentWindow();
        form->OpenImageFile(path);
        return form;
    }
    DocumentWindow* OpenPicture(const QImage& picture, const QString& name = QStringLiteral("car.bmp")) {
        WriteBytes(Path(name), CarFiles::Layout{}.Bytes(picture));
        return OpenFile(Path(name));
    }
    void DrawLine(DocumentWindow* form, QPoint from, QPoint to) {
        host->State().CurrentTool = ToolKind::Line;
        form->SetActive(true); // the window takes the host's tool
        DocumentFixture::MousePress(form->PaintBox(), from);
        DocumentFixture::MouseMove(form->PaintBox(), (from + to) / 2);
        DocumentFixture::MouseMove(form->PaintBox(), to);
        DocumentFixture::MouseRelease(form->PaintBox(), to);
    }
    bool CarFileShown() const { return host->PanelSize()->text().contains(QStringLiteral(" Car File ")); }
    // What the user sees of the car state: the status text, Clear in the
    // menu and on the tool panel.
    void VerifyCarState(DocumentWindow* form, bool car) {
        QCOMPARE(form->Document().MaskOn(), car);
        QCOMPARE(CarFileShown(), car);
        QCOMPARE(host->ActiveDocument(), form);
        QCOMPARE(host->Action(CommandId::Clear)->isEnabled(), car);
        QCOMPARE(host->ClearButton()->isEnabled(), car);
    }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        host = std::make_unique<FakeHost>();
        host->State().WorkDir = dir->path() + QLatin1Char('/');
        host->State().ForeIndex = 45;
        host->resize(1000, 800);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    void cleanup() {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Open a car, draw a line, save, close, open again, draw, save: a car in
    // its orientation all the way, and no reserved pixel is ever left painted.
    void roundTrip_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("gameCar"); // the game's file, else one as painted
        for (int k = 0; k < OrientationCount; ++k) {
            QTest::addRow("game car, orientation %d", k) << k << true;
            QTest::addRow("car as painted, orientation %d", k) << k << false;
        }
    }
    void roundTrip() {
        QFETCH(int, orientation);
        QFETCH(bool, gameCar);
        const QImage picture = gameCar ? CarFiles::GameCar(orientation) : CarFiles::Fresh(orientation);
        DocumentWindow* form = OpenPicture(picture);
        QVERIFY(form->Document().HasImage());
        VerifyCarState(form, true);
        QCOMPARE(int(form->Document().Orientation()), orientation);

        const auto [from, to] = LineAcrossReserved(orientation);
        DrawLine(form, from, to);
        QVERIFY(form->Document().Modified());
        QCOMPARE(UnforcedPixels(form->Document().Picture(), orientation), 0);
        QCOMPARE(form->Document().Picture().pixelIndex(from), 45); // the line is there
        QVERIFY(form->WriteFile());
        const QByteArray saved = ReadBytes(Path("car.bmp"));
        host->Trigger(CommandId::Close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(host->Area()->subWindowList().isEmpty());

        // The saved file: what the window showed, byte for byte.
        ImageStore reread;
        reread.LoadFromData(saved);
        QCOMPARE(reread.ErrorCode, uint16_t(0));
        QCOMPARE(UnforcedPixels(reread.Image, orientation), 0);
        QCOMPARE(RecognizeCarImage(reread.Image), -1); // the corner test alone no longer takes it

        DocumentWindow* again = OpenFile(Path("car.bmp"));
        QVERIFY(again->Document().HasImage());
        VerifyCarState(again, true);
        QCOMPARE(int(again->Document().Orientation()), orientation);
        QVERIFY(!again->Document().Modified());
        // A second line over the reserved pixels of the other side: forced again.
        const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
        DrawLine(again, {w / 2, h / 2}, {2 * w / 3, h - 3});
        QCOMPARE(UnforcedPixels(again->Document().Picture(), orientation), 0);
        QVERIFY(again->WriteFile());
        QCOMPARE(ReadBytes(Path("car.bmp")), BmpFixture::ExpectedSave(again->Document().Picture()));
    }

    // A saved car whose reserved pixels were touched by another program is
    // still a car; the next edit forces them again.
    void damagedSaveOpensAsCar() {
        QImage damaged = CarFiles::Clean(0);
        const QList<QPoint> touched = CarFiles::ReservedPixels(0, 12);
        for (const QPoint& p : touched)
            damaged.setPixel(p, 45);
        damaged.setPixel(255, 0, 45); // a corner the corner test examines
        DocumentWindow* form = OpenPicture(damaged);
        VerifyCarState(form, true);
        QCOMPARE(UnforcedPixels(form->Document().Picture(), 0), 13); // opening forces nothing
        DrawLine(form, {128, 82}, {130, 84});
        QCOMPARE(UnforcedPixels(form->Document().Picture(), 0), 0);
    }

    // A picture that is no car opens as none, whatever grey it has.
    void bannerIsNoCar() {
        DocumentWindow* form = OpenPicture(CarFiles::Banner(MaskWhiteIndex, 6));
        VerifyCarState(form, false);
        DrawLine(form, {2, 2}, {120, 2}); // over the frame
        QCOMPARE(form->Document().Picture().pixelIndex(60, 2), 45);
    }

    // Image > Car Image...: a picture the rule does not take becomes a car by
    // hand, its mask forced at once; Undo brings the picture and the state
    // back, Redo the car again.
    void carImageByHand() {
        const QImage banner = CarFiles::Banner(MaskWhiteIndex, 6);
        DocumentWindow* form = OpenPicture(banner);
        VerifyCarState(form, false);
        dialogs->CarImageAnswers.push_back({true, true, 0});
        host->Trigger(CommandId::CarImage);
        QCOMPARE(dialogs->Texts("car image").size(), 1);
        QCOMPARE(dialogs->LastCarImageSize, QSize(CarWidth, CarHeight));
        QVERIFY(!dialogs->LastCarImageCar);
        VerifyCarState(form, true);
        QCOMPARE(int(form->Document().Orientation()), 0);
        QCOMPARE(UnforcedPixels(form->Document().Picture(), 0), 0);
        QVERIFY(form->Document().Modified());
        QVERIFY(host->Action(CommandId::Undo)->isEnabled());

        host->Trigger(CommandId::Undo);
        VerifyCarState(form, false);
        COMPARE_PICTURES(form->Document().Picture(), banner);
        host->Trigger(CommandId::Redo);
        VerifyCarState(form, true);
        QCOMPARE(UnforcedPixels(form->Document().Picture(), 0), 0);

        // Saved and opened again it is a car by the rule.
        QVERIFY(form->WriteFile());
        host->Trigger(CommandId::Close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VerifyCarState(OpenFile(Path("car.bmp")), true);
    }

    // Masking off for a car: nothing forces its reserved pixels any more,
    // until Undo makes it a car again.
    void maskingOff() {
        DocumentWindow* form = OpenPicture(CarFiles::GameCar(0));
        dialogs->CarImageAnswers.push_back({true, false, 0});
        host->Trigger(CommandId::CarImage);
        QVERIFY(dialogs->LastCarImageCar);
        QCOMPARE(dialogs->LastCarImageOrientation, 0);
        VerifyCarState(form, false);
        COMPARE_PICTURES(form->Document().Picture(), CarFiles::GameCar(0)); // no pixel changed
        DrawLine(form, {10, 2}, {100, 2});                                  // along the reserved top rows
        QCOMPARE(form->Document().Picture().pixelIndex(64, 2), 45);
        host->Trigger(CommandId::Undo); // the line
        host->Trigger(CommandId::Undo); // masking off
        VerifyCarState(form, true);
        QVERIFY(!host->Action(CommandId::Undo)->isEnabled());
    }

    // Another orientation of the same size: its mask from now on.
    void otherOrientation() {
        DocumentWindow* form = OpenPicture(CarFiles::GameCar(0));
        dialogs->CarImageAnswers.push_back({true, true, 4});
        host->Trigger(CommandId::CarImage);
        VerifyCarState(form, true);
        QCOMPARE(int(form->Document().Orientation()), 4);
        QCOMPARE(UnforcedPixels(form->Document().Picture(), 4), 0);
        host->Trigger(CommandId::Undo);
        QCOMPARE(int(form->Document().Orientation()), 0);
        COMPARE_PICTURES(form->Document().Picture(), CarFiles::GameCar(0));
    }

    // What changes nothing takes no undo step.
    void nothingToChange_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("car");
        QTest::addColumn<int>("orientation");
        QTest::newRow("cancelled") << CarFiles::GameCar(0) << false << false << 0;
        QTest::newRow("the same orientation") << CarFiles::GameCar(0) << true << true << 0;
        QTest::newRow("no car, and none before") << BmpFixture::Picture(300, 200, 40) << true << false << 0;
        QTest::newRow("a car of another size") << CarFiles::GameCar(0) << true << true << 1;
        QTest::newRow("a picture of no car's size") << BmpFixture::Picture(300, 200, 40) << true << true << 0;
    }
    void nothingToChange() {
        QFETCH(QImage, picture);
        QFETCH(bool, accepted);
        QFETCH(bool, car);
        QFETCH(int, orientation);
        DocumentWindow* form = OpenPicture(picture);
        const bool wasCar = form->Document().MaskOn();
        dialogs->CarImageAnswers.push_back({accepted, car, orientation});
        host->Trigger(CommandId::CarImage);
        QCOMPARE(dialogs->Texts("car image").size(), 1);
        VerifyCarState(form, wasCar);
        QCOMPARE(int(form->Document().Orientation()), 0);
        QVERIFY(!form->Document().Modified());
        QVERIFY(!host->Action(CommandId::Undo)->isEnabled());
        COMPARE_PICTURES(form->Document().Picture(), picture);
    }

    // Paste as new image takes a program-saved car for a car in orientation
    // 0, as it takes a game car; a turned one stays a plain picture there.
    void pasteAsNewImage_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("car");
        QTest::newRow("game car") << CarFiles::GameCar(0) << true;
        QTest::newRow("program's save") << CarFiles::Clean(0) << true;
        QTest::newRow("program's save, turned") << CarFiles::Clean(1) << false;
        QTest::newRow("banner") << CarFiles::Banner(MaskWhiteIndex, 6) << false;
    }
    void pasteAsNewImage() {
        QFETCH(QImage, picture);
        QFETCH(bool, car);
        DocumentWindow* form = host->NewDocumentWindow();
        form->LoadFromClipboard(PieceFromImage(picture.convertToFormat(QImage::Format_RGB32)));
        QVERIFY(form->Document().HasImage());
        VerifyCarState(form, car);
        QCOMPARE(int(form->Document().Orientation()), 0);
    }
};

QTEST_MAIN(TestCarRoundTrip)
#include "test_car_round_trip.moc"
