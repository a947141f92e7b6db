#!/usr/bin/env python3
"""The browser's icons of the game, drawn by tools/make_icon.py: web/icons/
  icon-192.png, icon-512.png   the icon as on the desktop (transparent corners)
  maskable-512.png             the icon within the middle 80% of an opaque square of the floor's
                               green, which a phone may cut to any shape
  apple-touch-icon.png         180 px, opaque (iOS rounds the corners itself)
  favicon-32.png               the browser's tab
Only the standard library; the output is committed."""
import struct
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import make_icon  # noqa: E402

FLOOR = (92, 184, 92)  # the icon's floor, behind the icon where it must be opaque


def rgba_rows(png):
    """The rows of RGBA pixels of a PNG that make_icon wrote (8-bit RGBA, filter 0 on every row)."""
    pos, size, data = 8, 0, b""
    while pos < len(png):
        length = struct.unpack(">I", png[pos:pos + 4])[0]
        kind, body = png[pos + 4:pos + 8], png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">I", body[:4])[0]
        elif kind == b"IDAT":
            data += body
        pos += 12 + length
    raw = zlib.decompress(data)
    stride = size * 4 + 1
    return size, [raw[y * stride + 1:(y + 1) * stride] for y in range(size)]


def encode(size, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(r) for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def on_floor(size, inner):
    """The icon drawn `inner` pixels wide in the middle of an opaque square of `size`."""
    _, icon = rgba_rows(make_icon.draw(inner))
    off = (size - inner) // 2
    rows = [bytearray(bytes(FLOOR + (255,)) * size) for _ in range(size)]
    for y, src in enumerate(icon):
        row = rows[y + off]
        for x in range(inner):
            r, g, b, a = src[4 * x:4 * x + 4]
            i = 4 * (x + off)
            for k, c in enumerate((r, g, b)):
                row[i + k] = round(FLOOR[k] + (c - FLOOR[k]) * a / 255)
    return encode(size, rows)


def main():
    out = Path(__file__).resolve().parent / "icons"
    out.mkdir(exist_ok=True)
    files = {
        "icon-192.png": make_icon.draw(192),
        "icon-512.png": make_icon.draw(512),
        "maskable-512.png": on_floor(512, 410),
        "apple-touch-icon.png": on_floor(180, 180),
        "favicon-32.png": make_icon.draw(32),
    }
    for name, png in files.items():
        (out / name).write_bytes(png)
        print(f"wrote {out / name} ({len(png)} bytes)")


if __name__ == "__main__":
    main()
