#!/usr/bin/env python3
"""Draws the game's icon, a hole on a green floor with a battery dropping in, in the sizes of a
desktop's icon theme: packaging/icons/hicolor/NxN/apps/zestlow.png. The shapes are laid out on
a 256-pixel square and sampled at each size. Only the standard library; the output is committed."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 256  # the square the shapes are laid out on
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]


def blend(dst, src, a):
    return tuple(round(d + (s - d) * a) for d, s in zip(dst, src))


def coverage(inside, x, y, n=4):
    """Fraction of the pixel (x, y) for which inside(px, py) holds, sampled n x n."""
    hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
    return hits / (n * n)


def rounded_square(px, py, r=46, m=8):
    qx = max(abs(px - SIZE / 2) - (SIZE / 2 - m - r), 0)
    qy = max(abs(py - SIZE / 2) - (SIZE / 2 - m - r), 0)
    return qx * qx + qy * qy <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda px, py: x0 <= px <= x1 and y0 <= py <= y1


def rotated(shape, cx, cy, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return lambda px, py: shape(cx + (px - cx) * c + (py - cy) * s, cy - (px - cx) * s + (py - cy) * c)


def draw(size):
    """The icon as PNG bytes, `size` pixels square."""
    clear = (0, 0, 0, 0)
    layers = [
        (rounded_square, (92, 184, 92, 255)),                              # the floor
        (ellipse(128, 168, 84, 38), (70, 150, 70, 255)),                   # the hole's rim
        (ellipse(128, 170, 74, 31), (24, 28, 36, 255)),                    # the hole
        (rotated(rect(104, 52, 152, 132), 128, 92, -18), (60, 64, 76, 255)),  # battery body
        (rotated(rect(104, 52, 152, 76), 128, 92, -18), (255, 196, 40, 255)),  # its gold top
        (rotated(rect(120, 40, 136, 52), 128, 92, -18), (200, 204, 210, 255)),  # terminal
    ]
    k = SIZE / size
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            px = clear
            for shape, colour in layers:
                a = coverage(lambda sx, sy: shape(sx * k, sy * k), x, y, n=4 if size >= 64 else 8)
                if a > 0:
                    px = colour if px[3] == 0 else blend(px, colour, a)
                    if px[3] == 0 or a < 1:
                        px = px[:3] + (max(px[3], round(255 * a)),)
            row += bytes(px)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def main():
    theme = Path(__file__).resolve().parent.parent / "packaging" / "icons" / "hicolor"
    for size in SIZES:
        out = theme / f"{size}x{size}" / "apps" / "zestlow.png"
        out.parent.mkdir(parents=True, exist_ok=True)
        png = draw(size)
        out.write_bytes(png)
        print(f"wrote {out} ({len(png)} bytes)")


if __name__ == "__main__":
    main()
