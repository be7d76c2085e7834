// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A colour well: a box filled with one game-palette colour, asked for its
// index at every paint.

#include <QWidget>
#include <cstdint>
#include <functional>

class ColorWell : public QWidget {
public:
    ColorWell(std::function<uint8_t()> index, QWidget* parent = nullptr);

    // Runs after every paint of the well.
    void SetOnPaint(std::function<void()> handler) { onPaint = std::move(handler); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<uint8_t()> index;
    std::function<void()> onPaint;
};
