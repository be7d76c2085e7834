// SPDX-License-Identifier: GPL-3.0-or-later

// The "Recover Pictures" dialog: a row per document with its checkbox, small
// picture, caption, time of the last edit and the note on a changed file;
// Recover (the default), Discard and Later with the checkboxes; and the way
// the Dialogs interface reaches it, so that tests answer it.

#include "app/recover_pictures_dialog.h"
#include "document/dialogs.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using Action = Dialogs::RecoverChoice::Action;

// The tests find a row by its place here: two documents that can be recovered, then a record that
// cannot be read. The captions, dates and sizes come back as literal texts and pixels in
// rowsShowEachDocument, so both must change together.
std::vector<Dialogs::RecoverItem> Items() {
    const QDateTime when = QDateTime::fromString(QStringLiteral("2025-03-01T14:05:09"), Qt::ISODate);
    std::vector<Dialogs::RecoverItem> items(3);
    items[0].Caption = QStringLiteral("/cars/CAR1.BMP");
    items[0].LastEdit = when;
    // The 40 comes back as the index into GameColorTable() whose colour the icon of row 0 must
    // show.
    items[0].Picture = BmpFixture::Picture(256, 164, 40);
    items[1].Caption = QStringLiteral("NONAME");
    items[1].LastEdit = when.addSecs(60);
    items[1].Picture = BmpFixture::Picture(164, 256, 80);
    items[1].FileChanged = true;
    items[2].Caption = QStringLiteral("/state/1.record");
    // A set Problem becomes the whole text of the row. LastEdit and Picture keep their defaults
    // here, and the row shows neither caption nor time.
    items[2].Problem = QStringLiteral("Could not read the recovery record /state/1.record: it is cut short.");
    return items;
}

// findChild looks through the whole tree below the dialog and gives null when no QPushButton has
// that object name, so the names used here must stay those the dialog sets.
QPushButton* Button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

QListWidget* List(QWidget* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("RecoverList"));
}

} // namespace

class TestRecoverPicturesDialog : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this after each test function and each data row. The installed dialogs and the
    // registered recover function outlive one test, so both are reset for the next.
    void cleanup() {
        Dialogs::Install(nullptr);
        Dialogs::SetRecoverPicturesDialog({});
    }

    void rowsShowEachDocument();
    void buttonsAnswer_data();
    void buttonsAnswer();
    void nothingCheckedRecoversNothing();
    void escapeMeansLater();
    void realDialogsReachTheApplicationsDialog();
    void scriptedDialogsAnswer();
};

void TestRecoverPicturesDialog::rowsShowEachDocument() {
    RecoverPicturesDialog dialog(Items());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Recover Pictures"));
    QListWidget* list = List(&dialog);
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("/cars/CAR1.BMP\nLast edit: 2025-03-01 14:05:09"));
    QCOMPARE(list->item(1)->text(),
             QStringLiteral("NONAME\nLast edit: 2025-03-01 14:06:09\nThe file has changed on disk since. "
                            "Saving will ask before it overwrites it."));
    QCOMPARE(list->item(2)->text(),
             QStringLiteral("Could not read the recovery record /state/1.record: it is cut short."));
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);
    // A record that cannot be read is not chosen at first.
    QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
    // The small picture keeps the car's shape: the wide one fills the width.
    const QImage icon = list->item(0)->icon().pixmap(RecoverPicturesDialog::ThumbnailSide).toImage();
    // The icon is square although the picture is 256 by 164. Scaled to the full width, the picture
    // covers 164/256, about 64 percent, of the height. The rest stays transparent, as pixel (48,
    // 2) near the top shows.
    QCOMPARE(icon.size(), QSize(RecoverPicturesDialog::ThumbnailSide, RecoverPicturesDialog::ThumbnailSide));
    // A QColor made from a QRgb drops the alpha, so only the colours are compared here.
    QCOMPARE(QColor(icon.pixel(0, 48)).rgb(), QColor(GameColorTable()[40]).rgb());
    QCOMPARE(qAlpha(icon.pixel(48, 2)), 0);
    QVERIFY(Button(&dialog, "RecoverButton")->isDefault());
    QCOMPARE(Button(&dialog, "RecoverButton")->text(), QStringLiteral("&Recover"));
    QCOMPARE(Button(&dialog, "DiscardButton")->text(), QStringLiteral("&Discard"));
    QCOMPARE(Button(&dialog, "LaterButton")->text(), QStringLiteral("&Later"));
}

void TestRecoverPicturesDialog::buttonsAnswer_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::newRow("Recover") << QStringLiteral("RecoverButton") << int(Action::Recover);
    QTest::newRow("Discard") << QStringLiteral("DiscardButton") << int(Action::Discard);
    QTest::newRow("Later") << QStringLiteral("LaterButton") << int(Action::Later);
}

// The checkbox states come back whichever of the three buttons is clicked, so Chosen alone does
// not mean that something is to be recovered.
void TestRecoverPicturesDialog::buttonsAnswer() {
    QFETCH(QString, button);
    QFETCH(int, action);
    Dialogs::RecoverChoice choice;
    // The timer has to be set before Ask, which returns only when the dialog is closed. It fires
    // in the dialog's own event loop. A failed QVERIFY in here leaves the lambda, not the test
    // function.
    QTimer::singleShot(0, this, [button] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QListWidget* list = List(dialog);
        // The second unchecked, the unreadable third checked.
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    choice = RecoverPicturesDialog::Ask(nullptr, Items());
    QCOMPARE(int(choice.What), action);
    // Row 0 keeps its first check, row 1 was cleared and row 2 was set, unreadable or not.
    QCOMPARE(choice.Chosen, std::vector<bool>({true, false, true}));
}

void TestRecoverPicturesDialog::nothingCheckedRecoversNothing() {
    RecoverPicturesDialog dialog(Items());
    QListWidget* list = List(&dialog);
    QPushButton* recover = Button(&dialog, "RecoverButton");
    QPushButton* discard = Button(&dialog, "DiscardButton");
    // Rows 0 and 1 start checked. Recover needs a checked row that can be read, Discard needs a
    // checked row of either kind.
    QVERIFY(recover->isEnabled() && discard->isEnabled());
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(!recover->isEnabled() && !discard->isEnabled());
    // Only an unreadable record chosen: it can be discarded, not recovered.
    list->item(2)->setCheckState(Qt::Checked);
    QVERIFY(!recover->isEnabled());
    QVERIFY(discard->isEnabled());
    QVERIFY(Button(&dialog, "LaterButton")->isEnabled());
}

void TestRecoverPicturesDialog::escapeMeansLater() {
    QTimer::singleShot(0, this, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    const Dialogs::RecoverChoice choice = RecoverPicturesDialog::Ask(nullptr, Items());
    QCOMPARE(choice.What, Action::Later);
    // Enter takes the default button.
    QTimer::singleShot(0, this, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QCOMPARE(RecoverPicturesDialog::Ask(nullptr, Items()).What, Action::Recover);
}

void TestRecoverPicturesDialog::realDialogsReachTheApplicationsDialog() {
    // With nothing installed, Current() gives the real dialogs, which pass the question to the
    // function set by SetRecoverPicturesDialog.
    Dialogs::Install(nullptr);
    // Without the application's dialog: Later, nothing lost.
    Dialogs::RecoverChoice choice = Dialogs::Current().RecoverPictures(nullptr, Items());
    QCOMPARE(choice.What, Action::Later);
    // Chosen has one entry for each item even when no dialog was shown, so it can be indexed like
    // the items.
    QCOMPARE(choice.Chosen, std::vector<bool>(3, false));
    Dialogs::SetRecoverPicturesDialog(&RecoverPicturesDialog::Ask);
    QTimer::singleShot(0, this, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("RecoverPicturesDialog"));
        QTest::mouseClick(Button(dialog, "DiscardButton"), Qt::LeftButton);
    });
    choice = Dialogs::Current().RecoverPictures(nullptr, Items());
    QCOMPARE(choice.What, Action::Discard);
    QCOMPARE(choice.Chosen, std::vector<bool>({true, true, false}));
}

void TestRecoverPicturesDialog::scriptedDialogsAnswer() {
    ScriptedDialogs& scripted = ScriptedDialogs::Install();
    Dialogs::RecoverChoice answer;
    answer.What = Action::Recover;
    // Only What is set and Chosen stays empty. The scripted dialogs fill it with true for the
    // three items, the unreadable one included. One queued answer serves one call.
    scripted.RecoverAnswers.push_back(answer);
    const Dialogs::RecoverChoice choice = Dialogs::Current().RecoverPictures(nullptr, Items());
    QCOMPARE(choice.What, Action::Recover);
    QCOMPARE(choice.Chosen, std::vector<bool>(3, true));
    // The call is logged as one text with the captions joined by line breaks, not as three texts.
    QCOMPARE(scripted.Texts(QStringLiteral("recover")),
             QStringList{QStringLiteral("/cars/CAR1.BMP\nNONAME\n/state/1.record")});
    QCOMPARE(scripted.LastRecoverItems.size(), size_t(3));
    // Unanswered: Later.
    QCOMPARE(Dialogs::Current().RecoverPictures(nullptr, Items()).What, Action::Later);
}

QTEST_MAIN(TestRecoverPicturesDialog)
#include "test_recover_pictures_dialog.moc"
