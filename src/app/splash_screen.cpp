// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/splash_screen.h"

#include "app/pictures.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

const char* const ProgramTitle = "RADUZUZI V 1.3";

namespace {
constexpr int PanelWidth = 299;
constexpr int PanelHeight = 127;
} // namespace

QFrame* MakeTitlePanel(QWidget* parent, QLabel** carLabel, QLabel** brushLabel, ShadowLabel** titleLabel) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("titlePanel"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(pal);
    panel->setFixedSize(PanelWidth, PanelHeight);

    auto* car = new QLabel(panel);
    car->setObjectName(QStringLiteral("carLabel"));
    car->setPixmap(CarPicture());
    car->setGeometry(66, 14, PictureWidth, PictureHeight);
    auto* brush = new QLabel(panel);
    brush->setObjectName(QStringLiteral("brushLabel"));
    brush->setPixmap(BrushPicture());
    brush->setGeometry(160, 14, PictureWidth, PictureHeight);

    auto* text = new ShadowLabel(QString::fromLatin1(ProgramTitle), panel);
    text->setObjectName(QStringLiteral("titleLabel"));
    text->setFont(TitleFont());
    text->SetTextColor(Qt::black);
    text->SetShadow(Qt::gray, 2);
    text->setGeometry(8, 56, PanelWidth - 16, 44);

    if (carLabel) *carLabel = car;
    if (brushLabel) *brushLabel = brush;
    if (titleLabel) *titleLabel = text;
    return panel;
}

SplashScreen::SplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral("Intro"));
    ui.titlePanel = MakeTitlePanel(this, &ui.carLabel, &ui.brushLabel, &ui.titleLabel);
    ui.titlePanel->move(0, 0);
    // Without border and caption the window is just the panel.
    setFixedSize(ui.titlePanel->size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

void SplashScreen::ShowAndPaint() {
    // The title's font is loaded before the window shows: the show waits for
    // the session bus, whose connection may be made meanwhile on a thread of
    // its own (StartWarmup).
    (void)QFontMetrics(ui.titleLabel->font()).ascent();
    show();
    raise();
    repaint();
    // The window system maps and exposes the window through its own events;
    // user input stays queued until the main loop runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
