// SPDX-License-Identifier: GPL-3.0-or-later

// A save over a file that another program changed since this document read
// or wrote it asks first: the document's view of its file, and the question
// of the document window with its two answers.

#include "document/document_window.h"
#include "document/model/image_document.h"
#include "support/bmp_fixture.h"
#include "support/fake_host.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

namespace {

QByteArray Stripes(uint8_t shift) {
    return BmpFixture::Build(16, 8, [shift](int x, int y) { return uint8_t(1 + (x + y + shift) % 50); });
}

void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestSaveConflict : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    ScriptedDialogs* dialogs = nullptr;

    QString Path(const QString& name) const { return dir->filePath(name); }

private slots:
    void init() {
        dialogs = &ScriptedDialogs::Install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // What happened to the file after the document opened it, and whether
    // the document takes it for another program's change.
    void changedOnDisk_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("only its time") << "touch" << false;
        QTest::newRow("other bytes, same size") << "rewrite" << true;
        QTest::newRow("longer") << "append" << true;
        QTest::newRow("same bytes written again") << "same" << false;
        QTest::newRow("deleted") << "delete" << false;
        QTest::newRow("a folder now") << "folder" << false;
        QTest::newRow("saved by us, then rewritten") << "save, rewrite" << true;
        QTest::newRow("saved by us") << "save" << false;
        QTest::newRow("saved under another name") << "save as" << false;
    }
    void changedOnDisk() {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        const QString path = Path("SAME.BMP");
        QVERIFY(BmpFixture::Write(path, Stripes(0)));
        ImageDocument document;
        QCOMPARE(document.Open(path), 0);
        QVERIFY(!document.FileChangedOnDisk());
        if (change.startsWith("save")) {
            document.TakeSnapshot();
            QCOMPARE(document.Write(), 0);
        }
        if (change == "save as") {
            QVERIFY(BmpFixture::Write(Path("OTHER.BMP"), Stripes(3)));
            document.SetFileName(Path("OTHER.BMP"));
        }
        if (change == "touch") {
            struct utimbuf times {
                1000000, 1000000
            };
            QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
        }
        if (change.endsWith("rewrite")) QVERIFY(BmpFixture::Write(path, Stripes(7)));
        if (change == "append") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("x");
        }
        if (change == "same") QVERIFY(BmpFixture::Write(path, Stripes(0)));
        if (change == "delete") QVERIFY(QFile::remove(path));
        if (change == "folder") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        }
        QCOMPARE(document.FileChangedOnDisk(), changed);
    }

    // Two programs have SAME.BMP open: the first saves its edit, then the
    // second saves. It is asked; "No" keeps the first program's file and the
    // second document changed, "Yes" writes it.
    void secondSaveAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void secondSaveAsks() {
        QFETCH(bool, yes);
        const QString path = Path("SAME.BMP");
        QVERIFY(BmpFixture::Write(path, Stripes(0)));
        ImageDocument other; // the other program
        QCOMPARE(other.Open(path), 0);

        FakeHost host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        DocumentWindow* window = host.NewDocumentWindow();
        QVERIFY(window->OpenImageFile(path));

        other.TakeSnapshot();
        other.PenDot({3, 3}, 1, 33);
        QCOMPARE(other.Write(), 0);
        const QByteArray theirs = BmpFixture::Read(path);

        window->Document().PenDot({5, 5}, 1, 44);
        window->Document().TakeSnapshot();
        dialogs->AskAnswers.push_back(yes);
        host.Trigger(CommandId::Save);
        QCOMPARE(dialogs->Texts("ask"),
                 QStringList({path + " has been changed by another program. Save anyway ?"}));
        QCOMPARE(window->Document().Modified(), !yes);
        if (yes) {
            QVERIFY(BmpFixture::Read(path) != theirs);
            // From now on the file is ours again: no question.
            window->Document().PenDot({6, 5}, 1, 44);
            window->Document().TakeSnapshot();
            host.Trigger(CommandId::Save);
            QCOMPARE(dialogs->Texts("ask").size(), 1);
        } else {
            QCOMPARE(BmpFixture::Read(path), theirs);
        }
        delete window;
        ProcessDeferredDeletes();
    }
};

QTEST_MAIN(TestSaveConflict)
#include "test_save_conflict.moc"
