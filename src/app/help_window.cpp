// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/help_window.h"

#include "app/program_icon.h"

#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("RadUzuzi Help"));
    setWindowIcon(ProgramIcon());
    // The guide stays beside the pictures while the user paints.
    setWindowModality(Qt::NonModal);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // The page links only to its own sections.
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(false);
    Browser->setSource(QUrl(QStringLiteral("qrc:/help/help.html")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    resize(640, 600);
    // First over the middle of the owner, inside the screen; afterwards
    // where the user put it.
    if (owner) {
        QRect place = rect();
        place.moveCenter(owner->frameGeometry().center());
        if (const QScreen* s = owner->screen()) {
            const QRect avail = s->availableGeometry();
            place.moveLeft(
                std::clamp(place.left(), avail.left(), std::max(avail.left(), avail.right() - width())));
            place.moveTop(
                std::clamp(place.top(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
        }
        move(place.topLeft());
    }
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Escape puts the guide away, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
