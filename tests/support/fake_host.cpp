// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/fake_host.h"

#include "document/dialogs.h"
#include "document/document_window.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a small main window around an MDI area and keeps track of its active document.
// Activations reported by the area end in SubWindowActivated, which moves `active`, the command
// surface and the documents' own active state together. A document that goes away clears the first
// two through DocumentDestroying. The command surface has to be created first, because the top
// panel takes its button bar and the Undo and Clear buttons are bound to it.
FakeHost::FakeHost() {
    commands = new CommandSurface(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Like the main window's top panel: no layout, its own buttons at the
    // left, the button bar over the rest.
    auto* top = new QFrame(this);
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    top->setFixedHeight(38);
    topPanel = top;
    commands->ButtonBar()->setParent(top);
    globalButtons = new QPushButton(QStringLiteral("G"), top);
    globalButtons->setGeometry(2, 2, 50, 34);
    layout->addWidget(top);
    area = new QMdiArea(this);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(area, 1);
    auto* status = new QHBoxLayout;
    panelSize = new QLabel(this);
    panelPos = new QLabel(this);
    panelRect = new QLabel(this);
    undoButton = new QPushButton(QStringLiteral("Undo"), this);
    clearButton = new QPushButton(QStringLiteral("Clear"), this);
    commands->BindButton(undoButton, CommandId::Undo);
    commands->BindButton(clearButton, CommandId::Clear);
    for (QWidget* w :
         std::initializer_list<QWidget*>{panelSize, panelPos, panelRect, undoButton, clearButton})
        status->addWidget(w);
    layout->addLayout(status);
    resize(900, 700);
    QObject::connect(area, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* w) { SubWindowActivated(w); });
    // No document is active yet, so the commands start in the state they have without one.
    commands->Update();
}

FakeHost::~FakeHost() {
    // The area reports activations while it is torn down; we are gone by then.
    QObject::disconnect(area, nullptr, this, nullptr);
    // A document window tells its host that it goes: it must go while the
    // host is still one, not with the widgets below it.
    const QList<DocumentWindow*> documents = area->findChildren<DocumentWindow*>();
    // Guarded pointers turn null if deleting one document takes another with it, and deleting null
    // does nothing.
    QList<QPointer<DocumentWindow>> pending(documents.cbegin(), documents.cend());
    for (const QPointer<DocumentWindow>& d : pending)
        delete d.data();
}

void FakeHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout places the bar, so it is fitted by hand at each resize, inside the panel's frame.
    commands->ButtonBar()->setGeometry(static_cast<QFrame*>(topPanel)->contentsRect());
}

void FakeHost::Trigger(CommandId id) {
    Action(id)->trigger();
}

QAbstractButton* FakeHost::UndoButton() const {
    return undoButton;
}
QAbstractButton* FakeHost::ClearButton() const {
    return clearButton;
}

QString FakeHost::PanelText(StatusPanel panel) const {
    switch (panel) {
    case StatusPanel::Size:
        return panelSize->text();
    case StatusPanel::Position:
        return panelPos->text();
    case StatusPanel::Rect:
        return panelRect->text();
    }
    // Only a value outside the three cases gets here.
    return {};
}

void FakeHost::SetPanelText(StatusPanel panel, const QString& text) {
    switch (panel) {
    case StatusPanel::Size:
        panelSize->setText(text);
        break;
    case StatusPanel::Position:
        panelPos->setText(text);
        break;
    case StatusPanel::Rect:
        panelRect->setText(text);
        break;
    }
}

void FakeHost::CommandStatesChanged(DocumentWindow* document) {
    // The commands show the active document, so changes in a background one need no update.
    if (document == active.data()) commands->Update();
}

void FakeHost::DocumentDestroying(DocumentWindow* document) {
    if (active != document) return;
    // Cleared before the command surface is told, so ActiveDocument() is already null during that
    // call.
    active = nullptr;
    commands->SetActiveDocument(nullptr);
}

int FakeHost::DocumentCount() const {
    int n = 0;
    // Subwindows that are not document windows are left out of the count.
    for (QMdiSubWindow* w : area->subWindowList())
        if (qobject_cast<DocumentWindow*>(w)) ++n;
    return n;
}

Qt::CursorShape FakeHost::CursorShape(int number) {
    switch (number) {
    case crCross:
        return Qt::CrossCursor;
    case crPick:
        return Qt::PointingHandCursor;
    case crPen:
        return Qt::UpArrowCursor;
    case crFill:
        return Qt::SizeAllCursor;
    case crText:
        return Qt::IBeamCursor;
    case crMove:
        return Qt::OpenHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

DocumentWindow* FakeHost::NewDocumentWindow() {
    auto* document = new DocumentWindow(area, this);
    document->show();
    area->setActiveSubWindow(document);
    return document;
}

// Moves the active state from one document to another. When the area reports no window, the
// current document stays active as long as it is still in the area's list; once it has left the
// list, the command surface is given null.
void FakeHost::SubWindowActivated(QMdiSubWindow* window) {
    auto* now = qobject_cast<DocumentWindow*>(window);
    // The frame losing the focus reports no active child; the document stays.
    if (!now && active && area->subWindowList().contains(active.data())) return;
    // A repeated report of the same document ends here, so SetActive is not called twice.
    if (now == active.data()) return;
    DocumentWindow* previous = active.data();
    // Recorded before anyone is told, so that a CommandStatesChanged arriving during the switch is
    // compared with the new document. The old one is deactivated first, then the commands change
    // over, and the new one is activated last.
    active = now;
    if (previous) previous->SetActive(false);
    commands->SetActiveDocument(now);
    if (now) now->SetActive(true);
}

void FakeHost::PasteAsNewImage() {
    // Fetched once and handed on, so the window loads the very piece whose message was checked.
    const ClipboardPiece piece = DocumentWindow::ClipboardPicture();
    if (!piece.Message.isEmpty()) {
        Dialogs::Current().Error(this, piece.Message);
        return;
    }
    NewDocumentWindow()->LoadFromClipboard(piece);
}
