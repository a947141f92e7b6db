#!/usr/bin/env python3
"""Prints every character the game may draw: printable ASCII and every other character in
the text of the packaged data and the sources (labels, rich text, messages).
    web/font_glyphs.py ROOT > glyphs.txt"""
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
chars = {chr(c) for c in range(0x20, 0x7F)} | {"\u2026", "\u00d7"}
for folder, patterns in (("assets", ("*.json", "*.txt", "*.csv")), ("src", ("*.cpp", "*.h"))):
    for pattern in patterns:
        for path in (root / folder).rglob(pattern):
            chars.update(c for c in path.read_text(encoding="utf-8", errors="ignore") if ord(c) >= 0x80)
sys.stdout.write("".join(sorted(chars)))
