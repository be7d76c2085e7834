#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the six tool cursors as 32 x 32 XPM files into resources/cursors/.

Each cursor is drawn in black and gets a one-pixel white outline, so it stays
visible on any picture. The hot spot is stored in the XPM values line
("32 32 3 1 x y"), where the program reads it.

Usage: tools/gen_cursors.py [output directory]
"""

import math
import os
import sys

SIZE = 32
NONE, BLACK, WHITE = ".", "#", "o"


class Canvas:
    def __init__(self):
        self.px = [[NONE] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c=BLACK):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - width // 2, y + dy - width // 2, c)

    def rect(self, x0, y0, x1, y1, c=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def polygon(self, pts, c=BLACK):
        """Fills a convex or simple polygon by the even-odd rule at pixel centres."""
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c=BLACK):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def outline(self):
        """White pixels around every black one (8-neighbourhood)."""
        marks = []
        for y in range(SIZE):
            for x in range(SIZE):
                if self.px[y][x] != NONE:
                    continue
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < SIZE and 0 <= ny < SIZE and self.px[ny][nx] == BLACK:
                            marks.append((x, y))
        for x, y in marks:
            self.px[y][x] = WHITE

    def xpm(self, name, hot):
        rows = ",\n".join('"%s"' % "".join(r) for r in self.px)
        return (
            "/* XPM */\n"
            "/* cursor %s, hot spot %d,%d; written by tools/gen_cursors.py */\n"
            "static const char *%s[] = {\n"
            '"%d %d 3 1 %d %d",\n'
            '"%s c None",\n'
            '"%s c #000000",\n'
            '"%s c #FFFFFF",\n'
            "%s\n"
            "};\n"
        ) % (name, hot[0], hot[1], name.lower(), SIZE, SIZE, hot[0], hot[1], NONE, BLACK, WHITE, rows)


def inside(pts, x, y):
    result = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def cross():
    c = Canvas()
    c.line(4, 15, 12, 15)
    c.line(18, 15, 26, 15)
    c.line(15, 4, 15, 12)
    c.line(15, 18, 15, 26)
    c.set(15, 15)
    c.outline()
    return c, (15, 15)


def pick():
    # A pipette: thin tip at the lower left, glass tube, rubber bulb.
    c = Canvas()
    c.line(2, 29, 6, 25)
    c.polygon([(5, 24), (8, 27), (20, 15), (17, 12)])
    c.polygon([(16, 9), (23, 16), (25, 14), (18, 7)])
    c.disc(24, 7.5, 4.5)
    c.line(8, 23, 17, 14, WHITE)  # the glass
    c.outline()
    return c, (2, 29)


def pen():
    # A pencil lying from the lower left to the upper right, tip at the hot spot.
    c = Canvas()
    c.polygon([(1, 30), (3, 22), (9, 28)])
    c.polygon([(3, 22), (9, 28), (27, 10), (21, 4)])
    c.polygon([(21, 4), (27, 10), (30, 7), (24, 1)])
    c.line(6, 24, 23, 7, WHITE)  # the pencil's edge
    c.line(22, 6, 26, 10, WHITE)  # the ferrule
    c.set(1, 29)
    c.outline()
    return c, (1, 29)


def fill():
    # A tipped paint bucket with paint running down to the hot spot.
    c = Canvas()
    k = math.sqrt(0.5)
    cx, cy, r = 18, 14, 9
    corners = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (0.0, math.pi / 2, math.pi, 3 * math.pi / 2)]
    c.polygon(corners)
    inner = [(cx + (r - 2) * math.cos(a), cy + (r - 2) * math.sin(a)) for a in (0.0, math.pi / 2, math.pi, 3 * math.pi / 2)]
    c.polygon(inner, WHITE)
    c.line(round(cx - r * k), round(cy - r * k), round(cx + r * k), round(cy + r * k))  # paint level
    c.line(18, 5, 24, 0)  # handle
    c.line(9, 14, 4, 19, BLACK, 2)
    c.line(4, 19, 4, 28, BLACK, 2)
    c.outline()
    return c, (3, 28)


def text():
    c = Canvas()
    c.line(15, 7, 15, 24)
    c.line(12, 6, 14, 6)
    c.line(16, 6, 18, 6)
    c.line(12, 25, 14, 25)
    c.line(16, 25, 18, 25)
    c.line(13, 15, 17, 15)
    c.outline()
    return c, (15, 15)


def move():
    c = Canvas()
    c.line(15, 3, 15, 27)
    c.line(3, 15, 27, 15)
    for tip, a, b in (((15, 1), (11, 6), (19, 6)), ((15, 29), (11, 24), (19, 24)),
                      ((1, 15), (6, 11), (6, 19)), ((29, 15), (24, 11), (24, 19))):
        c.polygon([tip, a, b])
    c.outline()
    return c, (15, 15)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "cursors")
    os.makedirs(out, exist_ok=True)
    for name, make in (("CROSS", cross), ("PICK", pick), ("PEN", pen), ("FILL", fill), ("TEXT", text), ("MOVE", move)):
        canvas, hot = make()
        with open(os.path.join(out, name + ".xpm"), "w") as f:
            f.write(canvas.xpm(name, hot))


if __name__ == "__main__":
    main()
