// SPDX-License-Identifier: GPL-3.0-or-later

// The real open and save dialogs, driven while they run modally: where they
// start, and that they change nothing on the disk.

#include "document/dialogs.h"
#include "support/file_bytes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

namespace {

// Runs `act` on the file dialog once it is shown.
void WhenShown(const std::function<void(QFileDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no modal file dialog");
            return;
        }
        act(*dialog);
    });
}

Dialogs::FileChoice Run(bool save, const QString& directory) {
    Dialogs& d = Dialogs::Current();
    const QString filter = QStringLiteral("BMP Files (*.BMP *.bmp)");
    return save ? d.SaveFile(nullptr, QStringLiteral("File Save As"), directory, filter,
                             QStringLiteral("BMP"), QString())
                : d.OpenFile(nullptr, QStringLiteral("File Open"), directory, filter, QStringLiteral("BMP"),
                             QString());
}

QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

    QString savedCurrentDir;

private slots:
    void init() {
        Dialogs::Install(nullptr); // the real dialogs
        savedCurrentDir = QDir::currentPath();
    }
    void cleanup() { QDir::setCurrent(savedCurrentDir); }

    // A dialog starts in the directory it is given; with none it starts in
    // the current directory, also when an earlier dialog was left somewhere
    // else (Qt would go back there).
    void startDirectory_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void startDirectory() {
        QFETCH(bool, save);
        QTemporaryDir work, visited, current;
        QVERIFY(work.isValid() && visited.isValid() && current.isValid());
        QVERIFY(QDir::setCurrent(current.path()));

        QStringList started;
        const auto startIn = [&started](const QString& goTo) {
            WhenShown([&started, goTo](QFileDialog& dialog) {
                started << Canonical(dialog.directory().absolutePath());
                if (!goTo.isEmpty()) dialog.setDirectory(goTo); // the user goes elsewhere
                dialog.reject();
            });
        };
        startIn(visited.path());
        QVERIFY(!Run(save, work.path()).Accepted);
        startIn(QString());
        QVERIFY(!Run(save, QString()).Accepted);
        startIn(visited.path());
        QVERIFY(!Run(save, work.path()).Accepted);
        startIn(QString());
        QVERIFY(!Run(save, QString()).Accepted);
        QCOMPARE(started, QStringList({Canonical(work.path()), Canonical(current.path()),
                                       Canonical(work.path()), Canonical(current.path())}));
    }

    // Neither dialog deletes or renames what it shows: the Delete key and F2
    // (the actions behind them and the context menu) do nothing. Qt's own
    // dialog would remove a file, or a folder with all it holds, after one
    // question.
    void nothingDeletedOrRenamed_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("folder");
        QTest::newRow("open, file") << false << false;
        QTest::newRow("open, folder") << false << true;
        QTest::newRow("save, file") << true << false;
        QTest::newRow("save, folder") << true << true;
    }
    void nothingDeletedOrRenamed() {
        QFETCH(bool, save);
        QFETCH(bool, folder);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString victim = work.filePath(folder ? "cars" : "car.bmp");
        WriteBytes(folder ? victim + "/inside.bmp" : victim, "BM");

        bool listed = false, selected = false, deleteFound = false, renameFound = false, editing = false;
        int questions = 0;
        // Says Yes to any question the dialog asks on the way.
        QTimer yes;
        yes.setInterval(5);
        connect(&yes, &QTimer::timeout, this, [&questions] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++questions;
                if (QAbstractButton* b = box->button(QMessageBox::Yes))
                    b->click();
                else
                    box->accept();
            }
        });
        WhenShown([&](QFileDialog& dialog) {
            auto* model = dialog.findChild<QFileSystemModel*>();
            // The list or the detail view, whichever the dialog shows; they
            // share one selection.
            QAbstractItemView* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
            if (list && !list->isVisible()) list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            if (!model || !list) {
                dialog.reject();
                return;
            }
            // The model lists the directory in the background.
            listed = QTest::qWaitFor([&] { return model->index(victim).isValid(); }, 5000);
            const QModelIndex index = model->index(victim);
            list->setFocus();
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            selected = list->selectionModel()->selectedRows().size() == 1;
            yes.start();
            const auto trigger = [&dialog](const char* name) {
                for (QAction* a : dialog.findChildren<QAction*>()) {
                    if (a->objectName() != QLatin1String(name)) continue;
                    a->setEnabled(true); // as the context menu offers it on a writable file
                    a->trigger();
                    return true;
                }
                return false;
            };
            renameFound = trigger("qt_rename_action");
            QCoreApplication::processEvents();
            for (QLineEdit* edit : list->findChildren<QLineEdit*>()) {
                if (!edit->isVisible()) continue;
                editing = true;
                QTest::keyClick(edit, Qt::Key_Escape); // no new name
            }
            deleteFound = trigger("qt_delete_action");
            QTest::qWait(50);
            yes.stop();
            dialog.reject();
        });
        QVERIFY(!Run(save, work.path()).Accepted);
        QVERIFY(listed && selected);
        QVERIFY(deleteFound && renameFound);
        QVERIFY(!editing);
        QVERIFY(QFileInfo::exists(victim));
        if (folder) QVERIFY(QFileInfo::exists(victim + "/inside.bmp"));
        QCOMPARE(questions, 0);
    }

    // Read-only for the disk, the save dialog still names a new file.
    void saveNamesANewFile() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        WhenShown([&work](QFileDialog& dialog) {
            dialog.selectFile(work.filePath("new.bmp"));
            // The Save button, as the user presses it.
            if (auto* box = dialog.findChild<QDialogButtonBox*>())
                if (QPushButton* b = box->button(QDialogButtonBox::Save)) b->click();
            if (dialog.isVisible()) dialog.reject();
        });
        const Dialogs::FileChoice choice = Run(true, work.path());
        QVERIFY(choice.Accepted);
        QCOMPARE(choice.FileName, work.filePath("new.bmp"));
        QVERIFY(!QFileInfo::exists(work.filePath("new.bmp")));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
