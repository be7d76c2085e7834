// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/document_fixture.h"

#include "document/document_window.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/game_palette.h"
#include "support/bmp_fixture.h"
#include "support/fake_host.h"

#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace DocumentFixture {

// Turns car pictures into BMP files and open document windows, compares pictures pixel by pixel,
// and plays the mouse on widgets. Opening a picture writes it to disk first and then has a new
// window of the host load that path. The expected result of a mask comes from combining the mask's
// bytes with the picture's own indices.
uint8_t MaskByte(int orientation, int x, int y) {
    const int w = MaskWidth[size_t(orientation)], h = MaskHeight[size_t(orientation)];
    // Mask rows are stored bottom row first: with h = 164, y = 0 reads row 163.
    return CarMasks::Program()[orientation][size_t((h - 1 - y) * w + x)];
}

QImage Masked(const QImage& picture, int orientation) {
    QImage out = picture.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const uint8_t m = MaskByte(orientation, x, y);
            uint8_t& p = out.scanLine(y)[x];
            p = m == MaskWhite ? MaskWhiteIndex : m == MaskGrey ? MaskGreyIndex : CanonicalIndex(p);
        }
    // The reference column goes on last, so that it overrides what the mask loop left in column 0.
    if (orientation == 0)
        for (size_t i = 0; i < ReferenceColumn.size(); ++i)
            out.scanLine(ReferenceColumnTop + int(i))[0] = ReferenceColumn[i];
    return out;
}

void WritePicture(const QString& path, const QImage& picture) {
    const QByteArray bytes =
        BmpFixture::Build(picture.width(), picture.height(), [&](int x, int y) -> uint8_t {
            const uint8_t i = picture.constScanLine(y)[x];
            // Index 0 goes into the file as 255, the byte the program itself writes for the
            // background.
            return i == 0 ? 255 : i;
        });
    QVERIFY(BmpFixture::Write(path, bytes));
}

DocumentWindow* OpenPicture(FakeHost& host, const QString& path, const QImage& picture) {
    WritePicture(path, picture);
    DocumentWindow* form = host.NewDocumentWindow();
    form->OpenImageFile(path);
    return form;
}

QString Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ: %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    QStringList out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelIndex(x, y) != b.pixelIndex(x, y)) {
                out << QStringLiteral("(%1,%2): %3 not %4")
                           .arg(x)
                           .arg(y)
                           .arg(a.pixelIndex(x, y))
                           .arg(b.pixelIndex(x, y));
                // The ninth difference ends the scan, which keeps the message short when whole
                // pictures differ.
                if (out.size() > 8) return out.join(", ") + " ...";
            }
    return out.join(", ");
}

QWindow* Window(QWidget* w) {
    return w->window()->windowHandle();
}

QPoint At(QWidget* w, QPoint p) {
    // Going through global coordinates works however deeply the widget is nested in its window.
    return Window(w)->mapFromGlobal(w->mapToGlobal(p));
}

void MousePress(QWidget* w, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    QTest::mousePress(Window(w), b, m, At(w, p));
}

void MouseMove(QWidget* w, QPoint p) {
    QTest::mouseMove(Window(w), At(w, p));
}

void MouseRelease(QWidget* w, QPoint p, Qt::MouseButton b) {
    QTest::mouseRelease(Window(w), b, Qt::NoModifier, At(w, p));
}

} // namespace DocumentFixture
