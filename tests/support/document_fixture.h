// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Helpers for the document window's tests: pictures written as files for it
// to open, what the car masks make of a picture, picture comparisons with
// readable messages, and a real mouse on its widgets.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTest>
#include <cstdint>

class FakeHost;
class QWidget;
class QWindow;
class DocumentWindow;

namespace DocumentFixture {

// The mask byte of orientation `orientation` at (x, y), y counted from the top.
uint8_t MaskByte(int orientation, int x, int y);
// What the mask of `orientation` makes of `picture` (a car of that orientation).
QImage Masked(const QImage& picture, int orientation = 0);

// Writes `picture` (game indices) as an 8-bit BMP; a failure fails the test.
void WritePicture(const QString& path, const QImage& picture);
// Writes `picture` to `path` and opens it in a new document window of `host`.
DocumentWindow* OpenPicture(FakeHost& host, const QString& path, const QImage& picture);

// The pixels of `a` and `b` that differ, as "(x,y): a not b" texts (for messages).
QString Differences(const QImage& a, const QImage& b);

// The mouse at point `p` of widget `w`, sent to the window system's window as
// a real mouse would be: the widget under the pointer gets the press and
// keeps the mouse until the release.
QWindow* Window(QWidget* w);
QPoint At(QWidget* w, QPoint p);
void MousePress(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton,
                Qt::KeyboardModifiers m = Qt::NoModifier);
void MouseMove(QWidget* w, QPoint p);
void MouseRelease(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton);

} // namespace DocumentFixture

#define COMPARE_PICTURES(actual, expected)                                                                   \
    do {                                                                                                     \
        const QString diff = DocumentFixture::Differences(actual, expected);                                 \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                          \
    } while (false)
