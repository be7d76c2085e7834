// SPDX-License-Identifier: GPL-3.0-or-later

// The real font dialog: Qt's font dialog together with a colour list, driven
// while it runs modally.

#include "document/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

namespace {

QFont ArialBold(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// Runs `act` on the font dialog once it is shown.
void WhenShown(const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no modal font dialog");
            return;
        }
        act(*dialog);
    });
}

void Press(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box || !box->button(which)) {
        dialog.reject();
        return;
    }
    box->button(which)->click();
}

} // namespace

class TestFontDialog : public QObject {
    Q_OBJECT

private slots:
    void init() { Dialogs::Install(nullptr); } // the real dialogs

    // The colour list starts on the given colour; a colour chosen there is
    // previewed at once and handed back with the font.
    void chooseColour() {
        const QFont start = ArialBold(16);
        std::vector<std::pair<QFont, QRgb>> previews;
        QStringList names;
        QString current;
        bool embedded = false;
        WhenShown([&](QDialog& dialog) {
            auto* fonts = dialog.findChild<QFontDialog*>();
            embedded = fonts && fonts->testOption(QFontDialog::NoButtons) && !fonts->isWindow();
            auto* colours = dialog.findChild<QComboBox*>(QStringLiteral("FontColour"));
            if (!colours) {
                dialog.reject();
                return;
            }
            for (int i = 0; i < colours->count(); ++i)
                names << colours->itemText(i);
            current = colours->currentText();
            colours->setCurrentIndex(colours->findText(QStringLiteral("Red")));
            Press(dialog, QDialogButtonBox::Ok);
        });
        const std::optional<Dialogs::FontChoice> chosen = Dialogs::Current().Font(
            nullptr, start, 0x000080, [&](const QFont& f, QRgb c) { previews.emplace_back(f, c); });
        QVERIFY(embedded);
        QCOMPARE(names, (QStringList{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                                     "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"}));
        QCOMPARE(current, QStringLiteral("Navy"));
        QVERIFY(!previews.empty());
        QCOMPARE(previews.back().second, QRgb(0xFF0000));
        QVERIFY(chosen);
        QCOMPARE(chosen->Color, QRgb(0xFF0000));
        QCOMPARE(chosen->Font.family(), previews.back().first.family());
    }

    // Cancel gives no choice, however much was tried.
    void cancel() {
        WhenShown([](QDialog& dialog) {
            if (auto* colours = dialog.findChild<QComboBox*>(QStringLiteral("FontColour")))
                colours->setCurrentIndex(colours->findText(QStringLiteral("Lime")));
            Press(dialog, QDialogButtonBox::Cancel);
        });
        QCOMPARE(Dialogs::Current().Font(nullptr, ArialBold(16), 0x000000, {}).has_value(), false);
    }

    // A colour that is none of the sixteen is kept, not replaced by black.
    void otherColourKept() {
        QString current;
        WhenShown([&](QDialog& dialog) {
            if (auto* colours = dialog.findChild<QComboBox*>(QStringLiteral("FontColour")))
                current = colours->currentText();
            Press(dialog, QDialogButtonBox::Ok);
        });
        const auto chosen = Dialogs::Current().Font(nullptr, ArialBold(16), 0x123456, {});
        QCOMPARE(current, QStringLiteral("Custom"));
        QVERIFY(chosen);
        QCOMPARE(chosen->Color, QRgb(0x123456));
    }
};

QTEST_MAIN(TestFontDialog)
#include "test_font_dialog.moc"
