// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/main_window.h"

// The main window's arrangement of the document windows: tiling side by side
// or one above the other, cascading, the icons of minimized windows, and
// closing them all.

#include "document/document_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>

void MainWindow::TileSideBySide() {
    tileMode = TileModes::Vertical;
    TileWindows(true);
}

void MainWindow::TileStacked() {
    tileMode = TileModes::Horizontal;
    TileWindows(false);
}

void MainWindow::Cascade() {
    mdiArea->cascadeSubWindows();
}

void MainWindow::TileWindows(bool sideBySide) {
    QList<QMdiSubWindow*> windows;
    bool anyMinimized = false;
    const QList<QMdiSubWindow*> all = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        QMdiSubWindow* w = *it;
        if (w->isHidden()) continue;
        if (w->isMinimized()) {
            anyMinimized = true;
            continue;
        }
        windows.append(w);
    }
    if (windows.isEmpty()) return;
    QRect area = mdiArea->viewport()->rect();
    if (anyMinimized) {
        // Leave the bottom row to the icons.
        ArrangeIcons();
        area.setBottom(area.bottom() - mdiArea->fontMetrics().height() - 16);
    }
    // Up to three windows share one row (side by side) or one column;
    // more make a grid whose last lines hold the extra windows.
    const int n = int(windows.size());
    const int lines = n <= 3 ? n : int(std::ceil(std::sqrt(double(n))));
    const int base = n / lines, extra = n % lines;
    int k = 0;
    for (int line = 0; line < lines; ++line) {
        const int count = base + (line >= lines - extra ? 1 : 0);
        for (int j = 0; j < count; ++j, ++k) {
            QRect r;
            if (sideBySide) {
                const int x0 = area.left() + area.width() * line / lines,
                          x1 = area.left() + area.width() * (line + 1) / lines;
                const int y0 = area.top() + area.height() * j / count,
                          y1 = area.top() + area.height() * (j + 1) / count;
                r = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
            } else {
                const int y0 = area.top() + area.height() * line / lines,
                          y1 = area.top() + area.height() * (line + 1) / lines;
                const int x0 = area.left() + area.width() * j / count,
                          x1 = area.left() + area.width() * (j + 1) / count;
                r = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
            }
            QMdiSubWindow* w = windows[k];
            if (w->isMaximized()) w->showNormal();
            w->setGeometry(r);
        }
    }
}

void MainWindow::ArrangeIcons() {
    const QRect area = mdiArea->viewport()->rect();
    int x = area.left();
    int y = area.bottom() + 1;
    int rowHeight = 0;
    for (QMdiSubWindow* w : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isHidden() || !w->isMinimized()) continue;
        const QSize s = w->size();
        if (x > area.left() && x + s.width() > area.right() + 1) {
            x = area.left();
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, s.height());
        w->move(x, y - s.height());
        x += s.width();
    }
}

void MainWindow::CloseAllDocuments() {
    const QList<DocumentWindow*> documents = DocumentWindows();
    // No close query: unsaved changes go without a question.
    for (auto it = documents.crbegin(); it != documents.crend(); ++it)
        (*it)->deleteLater();
}
