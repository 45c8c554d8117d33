#!/usr/bin/env python3
"""Draws the tray icon (a padlock on a rounded teal square) and writes
assets/favicon.ico with PNG images of 16, 24, 32, 48, 64 and 256 pixels.
Standard library only: run it again after changing the drawing."""

import math
import os
import struct
import zlib

ACCENT_TOP = (0x8B, 0xBE, 0xC1)
ACCENT_BOTTOM = (0x5E, 0x93, 0x96)
INK = (0x22, 0x28, 0x31)


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle centred on (cx, cy)."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sample(x, y):
    """Colour (r, g, b, a) of the design at (x, y) on a 0..1 canvas."""
    if rounded_box(x, y, 0.5, 0.5, 0.5, 0.5, 0.22) > 0:
        return (0, 0, 0, 0)
    t = y
    bg = tuple(round(a + (b - a) * t) for a, b in zip(ACCENT_TOP, ACCENT_BOTTOM))
    # Shackle: a ring's upper half plus two legs down into the body.
    cx, cy, ro, ri = 0.5, 0.43, 0.19, 0.115
    d = math.hypot(x - cx, y - cy)
    shackle = (ri <= d <= ro and y <= cy) or (cy < y < 0.56 and (ri <= abs(x - cx) <= ro))
    body = rounded_box(x, y, 0.5, 0.64, 0.245, 0.17, 0.06) <= 0
    if body:
        # Keyhole: a round head and a tapering slot, in the background colour.
        head = math.hypot(x - 0.5, y - 0.60) <= 0.055
        slot = 0.60 <= y <= 0.73 and abs(x - 0.5) <= 0.022 + (y - 0.60) * 0.12
        if head or slot:
            return bg + (255,)
        return INK + (255,)
    if shackle:
        return INK + (255,)
    return bg + (255,)


def render(size, ss=4):
    rows = []
    for j in range(size):
        row = bytearray([0])  # PNG filter type: none
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(ss):
                for si in range(ss):
                    r, g, b, a = sample((i + (si + 0.5) / ss) / size, (j + (sj + 0.5) / ss) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            alpha = acc[3] / n
            if acc[3]:
                row += bytes(round(c / acc[3]) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(round(alpha))
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    sizes = [16, 24, 32, 48, 64, 256]
    images = [render(s) for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for s, data in zip(sizes, images):
        dim = 0 if s >= 256 else s
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "favicon.ico")
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))


if __name__ == "__main__":
    main()
