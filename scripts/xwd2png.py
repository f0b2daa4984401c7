#!/usr/bin/env python3
"""Writes the screen of an X window dump (XWD, as Xvfb -fbdir keeps it, 24 or
32 bits a pixel, true colour) as a PNG file, with the standard library only.
    python3 scripts/xwd2png.py SCREEN.xwd OUT.png"""
import struct
import sys
import zlib

HEADER_FIELDS = 25  # 32-bit words of the XWD header
COLOUR_ENTRY = 12   # bytes of one colour map entry


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:HEADER_FIELDS * 4])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, line_bytes = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    colours = fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: {bits_per_pixel} bits a pixel: only 24 and 32 are read")
    start = header_size + colours * COLOUR_ENTRY
    pixel_bytes = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * line_bytes:start + y * line_bytes + width * pixel_bytes]
        out = bytearray(b"\0")  # filter type none
        for x in range(0, len(line), pixel_bytes):
            chunk = line[x:x + pixel_bytes]
            value = int.from_bytes(chunk, "little" if order == "<" else "big")
            out += bytes((value >> s) & 0xFF for s in shifts)
        rows.append(bytes(out))
    return width, height, b"".join(rows)


def write_png(path, width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write_png(sys.argv[2], *read_xwd(sys.argv[1]))
