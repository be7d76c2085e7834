// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Window titles that show a file name exactly. Qt reads "[*]" in a title as
// the place of its modification mark and shows "[*][*]" as "[*]", so a file
// named "x[*].bmp" must be written into the title doubled.

#include <QString>

// The title to set for `caption`.
QString TitleForCaption(const QString& caption);

// What a title shows as its caption (Qt's reading, with no modification mark).
QString CaptionOfTitle(const QString& title);
