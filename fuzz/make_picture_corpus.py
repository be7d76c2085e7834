#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the picture reader fuzzer's seed corpus: one small file of each
format the reader takes (PNG plain and interlaced, GIF, JPEG plain and
progressive, BMP plain and run-length, PPM, PGM, PBM) and an SVG drawing.
Run from anywhere; writes fuzz/picture_corpus/. The JPEG files come from
ImageMagick's convert."""

import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "picture_corpus")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, raw, colour_type=0, depth=8, interlace=0, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def grey_rows(width, height):
    return b"".join(b"\0" + bytes((x * 16 + y) & 255 for x in range(width)) for y in range(height))


def interlaced_rows(width, height):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        w, h = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if w > 0 and h > 0:
            out += grey_rows(w, h)
    return out


def lzw_literals(pixels, minimum=2):
    """Every pixel a code of its own, the code width growing as a decoder's does."""
    codes, width, nxt, first = [], minimum + 1, (1 << minimum) + 2, True
    codes.append((1 << minimum, width))
    for p in pixels:
        codes.append((p, width))
        if not first and nxt < 4096:
            nxt += 1
            if nxt == (1 << width) and width < 12:
                width += 1
        first = False
    codes.append(((1 << minimum) + 1, width))
    bits, count, out = 0, 0, bytearray()
    for code, w in codes:
        bits |= code << count
        count += w
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    return bytes(out)


def gif(width, height):
    data = lzw_literals([(i // 3) % 4 for i in range(width * height)])
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + bytes.fromhex("ff000000ff000000ffffffff")
            + b"!\xf9\x04\x01\x00\x00\x00\x00" + b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
            + blocks + b"\x00;")


def bmp(width, height, pixels, bits=8, compression=0):
    table = b"".join(bytes((i, i, i, 0)) for i in range(256)) if bits <= 8 else b""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 0, 0,
                       256 if bits <= 8 else 0, 0)
    off = 14 + len(info) + len(table)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + table + pixels


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "grey.png": png(6, 5, grey_rows(6, 5)),
        "interlaced.png": png(9, 7, interlaced_rows(9, 7), interlace=1),
        "text.png": png(2, 2, grey_rows(2, 2), extra=chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"a" * 200))),
        "four.gif": gif(7, 5),
        "rgb.bmp": bmp(3, 2, bytes(range(18)) + b"\0" * 6, bits=24),
        "rle8.bmp": bmp(4, 2, b"\x04\x05\x00\x00\x02\x07\x02\x08\x00\x01", compression=1),
        "p6.ppm": b"P6\n# seed\n2 2\n255\n" + bytes(range(12)),
        "p5.pgm": b"P5 3 1 65535\n" + bytes(range(6)),
        "p1.pbm": b"P1\n3 2\n1 0 1\n0 1 0\n",
        "drawing.svg": b"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>",
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    for name, options in (("plain.jpg", []), ("progressive.jpg", ["-interlace", "Plane"])):
        subprocess.run(["convert", "-size", "12x8", "gradient:red-blue", *options, "-quality", "50",
                        os.path.join(OUT, name)], check=True)


if __name__ == "__main__":
    main()
