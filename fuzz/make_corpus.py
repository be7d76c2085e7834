#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fuzzer's seed corpus: small valid and broken BMP files that
reach every branch of the reader. Run from anywhere; writes fuzz/corpus/."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def ramp_table():
    # Any 256-entry table will do for the fuzzer.
    return [(i, i, i) for i in range(256)]


def bmp(width, height, pixels, bits=8, compression=0, header_size=40, table=None, offset=None, type_=b"BM"):
    table = ramp_table() if table is None else table
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, 0, 2835, 2835,
                       len(table), 0)
    info += b"\0" * max(0, header_size - len(info))
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in table)
    off = 14 + len(info) + len(colours) if offset is None else offset
    body = info + colours
    head = type_ + struct.pack("<IHHI", 14 + len(body) + len(pixels), 0, 0, off)
    return head + body + pixels


def rows(width, height, value):
    stride = (width + 3) // 4 * 4
    return b"".join(bytes(value(x, r) if x < width else 0 for x in range(stride)) for r in range(height))


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "game_4x2.bmp": bmp(4, 2, rows(4, 2, lambda x, r: x + 4 * r)),
        "odd_width_5x3.bmp": bmp(5, 3, rows(5, 3, lambda x, r: 200 + x)),
        "short_table_5x1.bmp": bmp(5, 1, rows(5, 1, lambda x, r: x * 3), table=[(255, 0, 0), (0, 255, 0)]),
        "v4_header_3x2.bmp": bmp(3, 2, rows(3, 2, lambda x, r: x), header_size=108),
        "v5_header_3x2.bmp": bmp(3, 2, rows(3, 2, lambda x, r: x), header_size=124, table=ramp_table()[:16]),
        "top_down_3x2.bmp": bmp(3, -2, rows(3, 2, lambda x, r: 7 * r + x)),
        "bad_offset_3x2.bmp": bmp(3, 2, rows(3, 2, lambda x, r: x), offset=7),
        "rle8_6x4.bmp": bmp(6, 4, bytes.fromhex("0305000307080900000000020201020400000801" "0001"), compression=1),
        "rle8_truncated.bmp": bmp(6, 4, bytes.fromhex("030500030708"), compression=1),
        "rle8_moves.bmp": bmp(40, 30, bytes.fromhex("0002050a1001fe07000000020a0a03" "41424300" "0001"),
                              compression=1),
        "bits4.bmp": bmp(4, 2, b"\x12\x34\0\0\x56\x78\0\0", bits=4, table=ramp_table()[:16]),
        "bits24.bmp": bmp(2, 1, b"\x01\x02\x03\x04\x05\x06\0\0", bits=24, table=[]),
        "compression2.bmp": bmp(4, 2, b"\0" * 8, compression=2),
        "bm_20_bytes.bin": bmp(4, 2, b"")[:20],
        "not_bmp.bin": b"MB" + bytes(range(40)),
        "car_offset_1000.bmp": bmp(256, 164, rows(256, 164, lambda x, r: (x + r) % 192), offset=1000),
        "gap_before_pixels_4x2.bmp": bmp(4, 2, b"\0" * 12 + rows(4, 2, lambda x, r: x), offset=1078 + 12),
        "car_256x164.bmp": bmp(256, 164, rows(256, 164, lambda x, r: 255 if (x + r) % 9 == 0 else (x * 3 + r) % 192)),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(files)} files, {sum(map(len, files.values()))} bytes in {OUT}")


if __name__ == "__main__":
    main()
