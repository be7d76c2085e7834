// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The sponsor logo of the logo benchmarks, as a painter exports one: a red
// badge with a soft drop shadow, a white ring and a yellow stripe,
// antialiased, on transparency.

#include <QImage>

namespace bench {

constexpr int LogoWidth = 200, LogoHeight = 80;

// The logo at 200 x 80, or a larger picture of it, as it comes from a file.
QImage SponsorLogo(int width = LogoWidth, int height = LogoHeight);

} // namespace bench
