// SPDX-License-Identifier: GPL-3.0-or-later

// A document brought back from its recovery record, without any window: it
// is the document that was captured (its save writes the same bytes, its
// name, car state and orientation are the same) and its undo and redo steps
// lead through the same pictures, for a car in each orientation, a free
// picture and pictures never saved. The file it names asks before its first
// save once it changed on disk. A record's car state that does not fit its
// picture is dropped rather than forced onto it.

#include "document/model/image_document.h"
#include "document/model/recovery_capture.h"
#include "document/model/recovery_record_format.h"
#include "document/model/recovery_writer.h"
#include "edit/clipboard_image.h"
#include "edit/transforms.h"
#include "support/bmp_fixture.h"
#include "support/car_files.h"
#include "support/document_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

QImage Pattern(int width, int height, int seed) {
    QImage p = BmpFixture::Picture(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.scanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5 + seed) % 180);
    return p;
}

} // namespace

class TestRecoveryRestore : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    QString Path(const QString& name) const { return dir->filePath(name); }

    // The record of `doc` as the writer wrote it and a next start reads it.
    RecoveryRecord WrittenAndRead(const ImageDocument& doc) {
        RecoveryWriter writer(Path(QStringLiteral("state")));
        const uint64_t id = writer.NewDocument();
        writer.Schedule(
            id, CaptureDocument(doc, {QRect(5, 6, 300, 200), RecoveryWindow::State::Normal, 4}, 1234567));
        writer.Flush();
        RecoveryRecordFormat::ReadResult read = RecoveryRecordFormat::ReadFile(writer.RecordPath(id));
        if (!read.Record) qWarning("%s", qPrintable(read.Problem));
        return read.Record ? std::move(*read.Record) : RecoveryRecord{};
    }

    // What saving `doc` writes, into the file `name` (the document keeps its name).
    QByteArray SavedBytes(ImageDocument& doc, const QString& name) {
        const QString kept = doc.FileName();
        doc.SetFileName(Path(name));
        if (doc.Write() != 0) return {};
        doc.SetFileName(kept);
        return BmpFixture::Read(Path(name));
    }

    static void CompareStates(const ImageDocument& restored, const ImageDocument& original) {
        COMPARE_PICTURES(restored.Picture(), original.Picture());
        QCOMPARE(restored.Orientation(), original.Orientation());
        QCOMPARE(restored.MaskOn(), original.MaskOn());
        QCOMPARE(restored.UndoCount(), original.UndoCount());
        QCOMPARE(restored.RedoCount(), original.RedoCount());
        QCOMPARE(restored.UndoName(), original.UndoName());
        QCOMPARE(restored.RedoName(), original.RedoName());
    }

private slots:
    void init() { QVERIFY(dir.emplace().isValid()); }
    void cleanup() { dir.reset(); }

    void restoredDocumentIsTheCapturedOne_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("orientation");
        for (int o = 0; o < 8; ++o)
            QTest::addRow("car in orientation %d", o) << QStringLiteral("car") << o;
        QTest::newRow("free picture") << QStringLiteral("free") << 0;
        QTest::newRow("unnamed picture") << QStringLiteral("unnamed") << 0;
        QTest::newRow("unnamed car") << QStringLiteral("unnamed car") << 0;
    }
    void restoredDocumentIsTheCapturedOne() {
        QFETCH(QString, kind);
        QFETCH(int, orientation);
        ImageDocument doc;
        const QString opened = Path(QStringLiteral("CAR1.BMP"));
        if (kind == QLatin1String("car")) {
            QVERIFY(BmpFixture::Write(opened, CarFiles::Layout{}.Bytes(CarFiles::Fresh(orientation))));
            QCOMPARE(doc.Open(opened), 0);
            QCOMPARE(doc.Orientation(), int16_t(orientation));
        } else if (kind == QLatin1String("free")) {
            QVERIFY(BmpFixture::Write(opened, BmpFixture::ExpectedSave(Pattern(120, 90, 7))));
            QCOMPARE(doc.Open(opened), 0);
        } else {
            doc.LoadFromClipboard(PieceFromImage(kind == QLatin1String("unnamed car") ? CarFiles::Fresh(0)
                                                                                      : Pattern(70, 50, 3)));
        }
        // Steps of two sizes and orientations, and two to redo.
        const QPoint free = doc.MaskOn() ? CarFiles::FreePixel(doc.Orientation()) : QPoint(20, 20);
        doc.PenDot(free, 3, 40);
        doc.ApplyTransform(Transform::Rotate);
        doc.PenDot(QPoint(free.y(), free.x()), 1, 60);
        doc.ApplyTransform(Transform::Flip);
        doc.PenDot(QPoint(free.y(), free.x()), 2, 80);
        QVERIFY(doc.Undo());
        QVERIFY(doc.Undo());
        QCOMPARE(doc.RedoCount(), 2);

        const RecoveryRecord record = WrittenAndRead(doc);
        QVERIFY(!record.Picture.isNull());
        ImageDocument restored;
        QSignalSpy edited(&restored, &ImageDocument::editFinished);
        QVERIFY(restored.RestoreRecovered(record));
        QCOMPARE(edited.count(), 1);
        QVERIFY(restored.HasImage());
        QVERIFY(restored.Modified());
        QCOMPARE(restored.FileName(), doc.FileName());
        QCOMPARE(restored.IsUnnamed(), doc.IsUnnamed());
        QVERIFY(!restored.FileChangedOnDisk());

        // Step by step through the history, both ways, the same pictures.
        QByteArray before = SavedBytes(doc, QStringLiteral("A.BMP"));
        QVERIFY(!before.isEmpty());
        QCOMPARE(SavedBytes(restored, QStringLiteral("B.BMP")), before);
        CompareStates(restored, doc);
        while (doc.UndoAvailable()) {
            QVERIFY(doc.Undo());
            QVERIFY(restored.Undo());
            CompareStates(restored, doc);
        }
        QVERIFY(!restored.Undo());
        while (doc.RedoAvailable()) {
            QVERIFY(doc.Redo());
            QVERIFY(restored.Redo());
            CompareStates(restored, doc);
        }
        QCOMPARE(SavedBytes(restored, QStringLiteral("B.BMP")), SavedBytes(doc, QStringLiteral("A.BMP")));
    }

    // The file the record names changed on disk after the record: the
    // restored document knows it (so its first save asks); unnamed ones and
    // untouched files do not.
    void fileChangedSinceTheRecordIsKnown() {
        const QString file = Path(QStringLiteral("FREE.BMP"));
        QVERIFY(BmpFixture::Write(file, BmpFixture::ExpectedSave(Pattern(40, 30, 1))));
        ImageDocument doc;
        QCOMPARE(doc.Open(file), 0);
        doc.PenDot(QPoint(3, 3), 1, 9);
        const RecoveryRecord record = WrittenAndRead(doc);
        QVERIFY(BmpFixture::Write(file, BmpFixture::ExpectedSave(Pattern(40, 30, 2))));
        ImageDocument restored;
        QVERIFY(restored.RestoreRecovered(record));
        QVERIFY(restored.FileChangedOnDisk());
        QCOMPARE(restored.KnownFileName(), file);

        // A record without a stamp of its file: any file found there counts as changed.
        RecoveryRecord unstamped = record;
        unstamped.HasFileStamp = false;
        ImageDocument second;
        QVERIFY(second.RestoreRecovered(unstamped));
        QVERIFY(second.FileChangedOnDisk());
    }

    // A record is outside data: a car state for a picture of another size,
    // in the record or in a step, is dropped, and the pictures stay as kept.
    void carStateThatDoesNotFitIsDropped() {
        RecoveryRecord record;
        record.Picture = Pattern(100, 60, 4);
        record.FileName = Path(QStringLiteral("X.BMP"));
        record.CarImage = true;
        record.Orientation = 0;
        record.UndoSteps.push_back({Pattern(90, 50, 5), 2, true, QStringLiteral("Pen")});
        ImageDocument restored;
        QVERIFY(restored.RestoreRecovered(record));
        QVERIFY(!restored.MaskOn());
        COMPARE_PICTURES(restored.Picture(), record.Picture);
        QVERIFY(restored.Undo());
        QVERIFY(!restored.MaskOn());
        COMPARE_PICTURES(restored.Picture(), Pattern(90, 50, 5));

        // Nothing to show: nothing changes.
        ImageDocument empty;
        QVERIFY(!empty.RestoreRecovered(RecoveryRecord{}));
        QVERIFY(!empty.HasImage());
        QVERIFY(!empty.Modified());
    }
};

QTEST_GUILESS_MAIN(TestRecoveryRestore)
#include "test_recovery_restore.moc"
