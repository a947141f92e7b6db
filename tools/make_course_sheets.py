#!/usr/bin/env python3
"""Writes the course map sheets (assets/resources/output.json) from the grids below.

Each grid row is a sheet row; cells are separated by blanks and "." is an empty cell.
"S→"/"S←" start the course, arrows turn it, a cell without an arrow keeps its direction,
"G" ends it; "箱" and "支柱" are the objects placed on their cells.
Run: tools/make_course_sheets.py > assets/resources/output.json
"""
import collections
import json

SHEETS = {
    "course_01": """
        .  .  .  .  .  .  .
        S→ →  →  →  ↓  .  支柱
        .  .  .  .  ↓  .  .
        箱 G  ←  ←  ←  .  箱
        支柱 . .  支柱 .  .  .
    """,
    # Starts leftwards; the long drop in column 1 has no arrows.
    "course_02": """
        .  ↓  ←  .  .  .  .
        .  .  ↑  .  .  .  .
        G  .  ↑  ←  ←  S← .
        ↑  .  .  .  .  .  箱
        ↑  ←  .  .  支柱 . .
    """,
    # Crosses itself at column 3, row 1.
    "course_03": """
        .  .  .  ↓  ←  ←  .
        S→ →  →  .  →  ↑  .
        .  .  .  ↓  .  .  支柱
        箱 .  .  →  →  G  支柱
    """,
}


def sheet(name, grid):
    groups = collections.OrderedDict()
    for y, line in enumerate(l for l in grid.strip("\n").split("\n") if l.strip()):
        for x, text in enumerate(line.split()):
            if text != ".":
                groups.setdefault(text, []).append({"x": x, "y": y})
    return {"name": name, "data": [{"text": t, "pos_list": p} for t, p in groups.items()]}


def main():
    rows = []
    for name, grid in SHEETS.items():
        s = sheet(name, grid)
        groups = ",\n".join("      " + json.dumps(g, ensure_ascii=False) for g in s["data"])
        rows.append('    {"name": %s, "data": [\n%s\n    ]}' % (json.dumps(name), groups))
    print('{"block_data": [\n' + ",\n".join(rows) + "\n]}")


if __name__ == "__main__":
    main()
