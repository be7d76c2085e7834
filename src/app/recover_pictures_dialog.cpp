// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/recover_pictures_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picture fitted into a square of `side` pixels on a neutral ground,
// so that every row has an icon of one size.
QPixmap Thumbnail(const QImage& picture, int side) {
    QPixmap icon(side, side);
    // The parts beside or above a picture that is not square stay transparent. A null picture
    // gives a wholly transparent icon of the same size, so the texts of all rows still line up.
    icon.fill(Qt::transparent);
    if (picture.isNull()) return icon;
    const QImage scaled = picture.convertToFormat(QImage::Format_RGB32)
                              .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    // Centres the scaled picture: one of 200 x 100 becomes 96 x 48 for a side of 96 and is drawn
    // at (0, 24).
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return icon;
}

} // namespace

RecoverPicturesDialog::RecoverPicturesDialog(const std::vector<Dialogs::RecoverItem>& items, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Recover Pictures"));
    setObjectName(QStringLiteral("RecoverPicturesDialog"));

    auto* intro = new QLabel(
        QStringLiteral("RadUzuzi stopped before these pictures were saved. Recover opens the checked "
                       "ones as they were after their last edit, with their undo steps; Discard deletes "
                       "what was kept of them; Later keeps everything for the next start."),
        this);
    intro->setWordWrap(true);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("RecoverList"));
    list->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setWordWrap(true);
    for (const Dialogs::RecoverItem& item : items) {
        // Giving the list as parent appends the row and hands its ownership to the list, so row
        // numbers follow the order of `items`.
        auto* row = new QListWidgetItem(QIcon(Thumbnail(item.Picture, ThumbnailSide)), RowText(item), list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A record that cannot be read can only be discarded: not chosen at first.
        row->setCheckState(item.Problem.isEmpty() ? Qt::Checked : Qt::Unchecked);
        // Pushed once per row, in step with the list, because UpdateButtons looks it up by row
        // number.
        readable.push_back(item.Problem.isEmpty());
    }
    list->setMinimumWidth(480);
    // Room for up to four rows: two items give 2 * 104 + 8 = 216 pixels, four or more give 424,
    // and the list scrolls for the rest.
    list->setMinimumHeight(std::min<int>(int(items.size()), 4) * (ThumbnailSide + 8) + 8);

    auto* buttons = new QDialogButtonBox(this);
    recoverButton = buttons->addButton(QStringLiteral("&Recover"), QDialogButtonBox::AcceptRole);
    discardButton = buttons->addButton(QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole);
    QPushButton* laterButton = buttons->addButton(QStringLiteral("&Later"), QDialogButtonBox::RejectRole);
    recoverButton->setObjectName(QStringLiteral("RecoverButton"));
    discardButton->setObjectName(QStringLiteral("DiscardButton"));
    laterButton->setObjectName(QStringLiteral("LaterButton"));
    recoverButton->setDefault(true);
    recoverButton->setAutoDefault(true);
    // Discard and Later do not become the default button when they get the focus; Recover keeps
    // that role.
    discardButton->setAutoDefault(false);
    laterButton->setAutoDefault(false);
    connect(recoverButton, &QPushButton::clicked, this,
            [this] { Close(Dialogs::RecoverChoice::Action::Recover); });
    connect(discardButton, &QPushButton::clicked, this,
            [this] { Close(Dialogs::RecoverChoice::Action::Discard); });
    connect(laterButton, &QPushButton::clicked, this,
            [this] { Close(Dialogs::RecoverChoice::Action::Later); });
    // Connected after the rows are filled, so setting their first check states does not call
    // UpdateButtons. The call at the end of the constructor sets the buttons' first state.
    connect(list, &QListWidget::itemChanged, this, [this] { UpdateButtons(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    UpdateButtons();
}

QString RecoverPicturesDialog::RowText(const Dialogs::RecoverItem& item) {
    QString text = item.Caption;
    // The message of an unreadable record names the record already.
    if (!item.Problem.isEmpty())
        return item.Problem.contains(item.Caption) ? item.Problem : text + QLatin1Char('\n') + item.Problem;
    text += QStringLiteral("\nLast edit: ") + item.LastEdit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (item.FileChanged)
        text +=
            QStringLiteral("\nThe file has changed on disk since. Saving will ask before it overwrites it.");
    return text;
}

// `Chosen` has one entry per row in the order of the items, and it is filled for Later too, so
// `What` decides whether the checkmarks mean anything.
Dialogs::RecoverChoice RecoverPicturesDialog::Choice() const {
    Dialogs::RecoverChoice choice;
    choice.What = action;
    for (int i = 0; i < list->count(); ++i)
        choice.Chosen.push_back(list->item(i)->checkState() == Qt::Checked);
    return choice;
}

void RecoverPicturesDialog::Close(Dialogs::RecoverChoice::Action chosen) {
    // Recover and Discard both end in accept(), so the dialog's result cannot tell them apart;
    // Choice reads the stored action instead.
    action = chosen;
    if (chosen == Dialogs::RecoverChoice::Action::Later)
        reject();
    else
        accept();
}

// Recover needs a checked row whose record was read, Discard any checked row. With only an
// unreadable row checked, Discard alone is enabled; with nothing checked, both are disabled and
// Later remains.
void RecoverPicturesDialog::UpdateButtons() {
    bool any = false, anyReadable = false;
    for (int i = 0; i < list->count(); ++i) {
        const bool checked = list->item(i)->checkState() == Qt::Checked;
        any = any || checked;
        anyReadable = anyReadable || (checked && readable[size_t(i)]);
    }
    recoverButton->setEnabled(anyReadable);
    discardButton->setEnabled(any);
}

Dialogs::RecoverChoice RecoverPicturesDialog::Ask(QWidget* parent,
                                                  const std::vector<Dialogs::RecoverItem>& items) {
    RecoverPicturesDialog dialog(items, parent);
    // Closed by its title bar or Escape, it answers Later: nothing is lost.
    dialog.exec();
    // The checkmarks are read from the list widget, so this must happen while the dialog still
    // exists.
    return dialog.Choice();
}
