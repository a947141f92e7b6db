#!/usr/bin/env python3
"""Writes the game's stage templates and main scene from the short descriptions below.

    python3 tools/stagegen.py            # rewrites assets/templates/*.json, assets/scenes/Main.json
                                         # and the shop's rows, src/game/UpgradeRows.inc
    python3 tools/stagegen.py --scale DIR   # writes the scale stages (2x, 5x, 10x the regular ones) into DIR

The output is committed; run this after changing a layout. Everything is deterministic (a
fixed random seed per stage), so an unchanged description writes the same files.
"""
import argparse
import json
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The game's own stages go to assets/, which is packaged; the stress stage to tests/assets/,
# which the tests and benchmarks read and the player's package leaves out.
GAME_ASSETS = os.path.join(ROOT, "assets")
TEST_ASSETS = os.path.join(ROOT, "tests", "assets")
TEMPLATES = os.path.join(GAME_ASSETS, "templates")
SCENES = os.path.join(GAME_ASSETS, "scenes")
UPGRADE_ROWS = os.path.join(ROOT, "src", "game", "UpgradeRows.inc")


def write_to(assets):
    """Sends the templates and scenes written from now on to the asset folder `assets`."""
    global TEMPLATES, SCENES
    TEMPLATES, SCENES = os.path.join(assets, "templates"), os.path.join(assets, "scenes")


# ---------------------------------------------------------------- the shop's upgrades

# The one table of the shop's upgrades, in the order of its cards. The game reads its rows
# from src/game/UpgradeRows.inc (written below; see src/game/Upgrades.h for what each column
# means) and the shop's cards come from them. `level` names the stage controller's copy of
# the level (None: the store alone keeps it), `effect` the function of src/game/Upgrades.cpp
# that a purchase calls; `title` and `color` are the card's looks.
UPGRADES = [
    dict(key="timer", button="ButtonTimerUpgrade", label="TIMER LVL.", store_key="TimerLevel", price=100,
         level="timer_level_", effect="LongerCountdown", title="TIMER", color="#42A5F5", gain="+1 SECOND"),
    dict(key="size", button="ButtonSizeUpgrade", label="SIZE LVL.", store_key="SizeLevel", price=100,
         level="size_level_", effect="GrowHole", title="SIZE", color="#66BB6A", gain="BIGGER HOLE"),
    dict(key="speed", button="ButtonSpeedUpgrade", label="SPEED LVL.", store_key="SpeedLevel", price=100,
         level="speed_level_", effect="FasterHole", title="SPEED", color="#FFA726", gain="FASTER HOLE"),
]


def write_upgrade_rows():
    lines = ["// Written by tools/stagegen.py from its table UPGRADES, which lays out the shop's cards too:",
             "// change the table there and run the generator. One row per upgrade, in the order of the cards."]
    for u in UPGRADES:
        level = "&StageController::" + u["level"] if u["level"] else "nullptr"
        lines.append('{"%s", "%s", "%s", "%s", %d, %s, &%s},' % (
            u["key"], u["button"], u["label"], u["store_key"], u["price"], level, u["effect"]))
    with open(UPGRADE_ROWS, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


# ---------------------------------------------------------------- building blocks


def r3(v):
    return [round(float(x), 4) for x in v]


def node(name, pos=None, rot=None, scale=None, comps=None, children=None, tag=None, active=None):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if active is not None:
        n["active"] = active
    if pos is not None:
        n["position"] = r3(pos)
    if rot is not None:
        n["rotation"] = r3(rot)
    if scale is not None:
        n["scale"] = r3(scale)
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def instance(template, pos=None, rot=None, name=None):
    n = {"template": template}
    if name:
        n["name"] = name
    if pos is not None:
        n["position"] = r3(pos)
    if rot is not None:
        n["rotation"] = r3(rot)
    return n


def look(mesh, color, unlit=False, shadow=True, stencil=None):
    c = [{"type": "MeshFilter", "mesh": mesh}, {"type": "MeshRenderer", "color": color}]
    if unlit:
        c[1]["unlit"] = True
    if not shadow:
        c[1]["cast_shadow"] = False
    if stencil:
        c[1]["stencil"] = stencil
    return c


def part(name, mesh, color, pos, scale, rot=None, **kw):
    return node(name, pos=pos, rot=rot, scale=scale, comps=look(mesh, color, **kw))


def box_collider(size, center=(0, 0, 0), trigger=False, enabled=True):
    c = {"type": "BoxCollider", "size": r3(size), "center": r3(center)}
    if trigger:
        c["isTrigger"] = True
    if not enabled:
        c["enabled"] = False
    return c


def mesh_collider(mesh, trigger=False):
    c = {"type": "MeshCollider", "mesh": mesh}
    if trigger:
        c["isTrigger"] = True
    return c


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def template(name, data):
    write(os.path.join(TEMPLATES, name + ".json"), data)


# ---------------------------------------------------------------- palette

SAND = "#F3E3C3"
SAND_DARK = "#E2CBA0"
WALL = "#FFB86B"
GRASS = "#7CCB5A"
GRASS_DARK = "#5FAE43"
LAWN = "#8ED36B"
STUBBLE = "#ABDC7C"  # freshly mown lawn: a paler green than the standing grass
SOIL = "#A0714F"
ROOF = ["#E8575A", "#5B8DEF", "#F5A623", "#9B6BD6", "#3FB6A8"]
HOUSE = ["#FFF4E0", "#FDE6D2", "#E8F1FF", "#FFF9C4"]
TRUNK = "#8B5A3C"
LEAF = ["#4CAF50", "#66BB6A", "#43A047"]
FLOWER = ["#FF6F91", "#FFC75F", "#F9F871", "#FF9671", "#D65DB1"]

# ---------------------------------------------------------------- hole stage objects

# The falling objects, one row each: the energy the hole's swallowing gives and the sound of
# the fall (the object carries both, FallObject), then its collider (mesh or box), body scale,
# colour, cap colour and mass. A new kind of object is a row here, and its art below.
FALL_OBJECTS = {
    "Battery_1W": dict(energy=1, sound="fall_small", kind="mesh", mesh="cylinder", scale=(0.22, 0.42, 0.22),
                       color="#FF7043", cap="#B0BEC5", mass=0.2),
    "Battery_5W": dict(energy=5, sound="fall_small", kind="mesh", mesh="box", scale=(0.36, 0.48, 0.26),
                       color="#29B6F6", cap="#CFD8DC", mass=0.4),
    "Battery_10W": dict(energy=10, sound="fall_medium", kind="mesh", mesh="box", scale=(0.56, 0.68, 0.4),
                        color="#FFCA28", cap="#546E7A", mass=0.8),
    "CarBattery": dict(energy=20, sound="fall_large", kind="box", mesh="box", scale=(1.05, 0.7, 0.68),
                       color="#37474F", cap="#E53935", mass=3.0),
    "SolorPanel": dict(energy=50, sound="fall_large", kind="box", mesh="box", scale=(1.9, 0.1, 1.25),
                       color="#1E3A8A", cap="#90CAF9", mass=2.0),
}


def fall_object_template(name, d, file_name=None, asleep=False):
    sx, sy, sz = d["scale"]
    collider = mesh_collider(d["mesh"]) if d["kind"] == "mesh" else box_collider((1, 1, 1))
    body = {"type": "Rigidbody", "mass": d["mass"]}
    if asleep:
        body["startAsleep"] = True
    assert d["sound"] in SOUND_EFFECTS, name + " falls with a sound the game's table lacks"
    comps = [body, collider] + look(d["mesh"], d["color"]) + [{"type": "FallObject", "energy": d["energy"], "sound": d["sound"]}]
    children = []
    if name == "SolorPanel":
        # A grid of cells on the panel and a frame.
        for i in range(1, 4):
            children.append(part("CellLine", "box", d["cap"], (-0.5 + i * 0.25, 0.55, 0), (0.02, 0.2, 1.0), shadow=False))
        children.append(part("CellLine", "box", d["cap"], (0, 0.55, 0), (1.0, 0.2, 0.02), shadow=False))
    elif name == "CarBattery":
        children.append(part("TerminalPlus", "cylinder", "#E53935", (-0.3, 0.6, 0.0), (0.12, 0.25, 0.18)))
        children.append(part("TerminalMinus", "cylinder", "#212121", (0.3, 0.6, 0.0), (0.12, 0.25, 0.18)))
        children.append(part("Label", "box", "#FFD54F", (0, 0.05, -0.51), (0.7, 0.3, 0.02), shadow=False))
    else:
        children.append(part("Cap", d["mesh"], d["cap"], (0, 0.56, 0), (0.45, 0.12, 0.45)))
        children.append(part("Band", d["mesh"], "#FFFFFF", (0, 0.15, 0), (1.02, 0.12, 1.02), shadow=False))
    template(file_name or name, node(name, tag="FallObject", pos=(0, sy / 2, 0), scale=(sx, sy, sz), comps=comps, children=children))


def scatter(rng, counts, area, keep_clear, min_gap):
    """Places objects without overlap: returns (name, x, z, yaw) tuples."""
    placed = []
    x0, x1, z0, z1 = area
    for name, count in counts:
        radius = max(FALL_OBJECTS[name]["scale"][0], FALL_OBJECTS[name]["scale"][2]) * 0.6
        n = 0
        tries = 0
        while n < count and tries < 20000:
            tries += 1
            x = rng.uniform(x0 + radius, x1 - radius)
            z = rng.uniform(z0 + radius, z1 - radius)
            if any(math.hypot(x - cx, z - cz) < cr for cx, cz, cr in keep_clear):
                continue
            if any(math.hypot(x - px, z - pz) < radius + pr + min_gap for _, px, pz, _, pr in placed):
                continue
            placed.append((name, x, z, rng.uniform(0, 360), radius))
            n += 1
    return [(p[0], p[1], p[2], p[3]) for p in placed]


def clusters(rng, name, centers, per_cluster, spread):
    out = []
    for cx, cz in centers:
        for i in range(per_cluster):
            a = 2 * math.pi * i / per_cluster + rng.uniform(-0.2, 0.2)
            out.append((name, cx + math.cos(a) * spread, cz + math.sin(a) * spread, rng.uniform(0, 360)))
    return out


def fall_set(name, objects):
    kids = [instance(o, pos=(x, FALL_OBJECTS[o]["scale"][1] / 2 + 0.01, z), rot=(0, yaw, 0)) for o, x, z, yaw in objects]
    template(name, node("FallObjects", children=kids))


# ---------------------------------------------------------------- hole stage floors

TILE = 0.4
TILE_H = 0.2


def tile(name, x, z, enabled=True):
    return node(name, pos=(x, 0, z), comps=[box_collider((TILE, TILE_H, TILE), center=(0, -TILE_H / 2, 0), enabled=enabled)])


def parent_piece(x, z, n):
    """A coarse floor piece of n x n tiles whose own tiles take over near the hole."""
    size = TILE * n
    kids = []
    for i in range(n):
        for k in range(n):
            kids.append(tile("FloorCollision", -size / 2 + TILE * (i + 0.5), -size / 2 + TILE * (k + 0.5), enabled=False))
    return node("FloorCollision_Parent", pos=(x, 0, z),
                comps=[box_collider((size, TILE_H, size), center=(0, -TILE_H / 2, 0))], children=kids)


def hole_floor(name, width, depth, parent_rows, color, accents):
    hw, hd = width / 2, depth / 2
    # The ground marks where the hole may show: nothing of it is ever drawn off the floor.
    children = [part("Ground", "plane", color, (0, 0, 0), (width, 1, depth), stencil="Mark"),
                part("Outside", "plane", GRASS, (0, -0.02, 0), (width + 40, 1, depth + 40), shadow=False)]
    # A stripe pattern on the ground, and low walls around it.
    for i, z in enumerate(accents):
        children.append(part("Stripe", "plane", SAND_DARK, (0, 0.002, z), (width, 1, 0.5), shadow=False))
    for sx, sz, px, pz in [(width + 1, 1, 0, hd + 0.5), (width + 1, 1, 0, -hd - 0.5), (1, depth + 2, hw + 0.5, 0), (1, depth + 2, -hw - 0.5, 0)]:
        children.append(part("Wall", "box", WALL, (px, 0.3, pz), (sx, 0.6, sz)))
        # Below the floor the same walls keep the hole's bumper on the stage.
        children.append(node("StageWall", pos=(px, -2, pz), comps=[box_collider((sx, 2, sz))]))
    # Floor pieces: the rows named in parent_rows are coarse pieces, the rest single tiles.
    piece = TILE * 5
    z = -hd
    while z < hd - 1e-6:
        row_is_parent = any(a <= z + 1e-6 and z + piece <= b + 1e-6 for a, b in parent_rows)
        if row_is_parent:
            x = -hw
            while x < hw - 1e-6:
                children.append(parent_piece(x + piece / 2, z + piece / 2, 5))
                x += piece
            z += piece
        else:
            x = -hw
            while x < hw - 1e-6:
                children.append(tile("FloorCollision", x + TILE / 2, z + TILE / 2))
                x += TILE
            z += TILE
    # Plants outside the walls.
    rng = random.Random(name)
    for i in range(10):
        side = -1 if i % 2 == 0 else 1
        pz = -hd + (i // 2 + 0.5) * depth / 5
        children.append(tree(side * (hw + 2.2 + rng.uniform(0, 1)), pz, rng, small=True))
    template(name, node("HoleFloor", children=children))


# ---------------------------------------------------------------- the hole


def hole_template():
    # The disc, its rim and the gauge's rings show only on the floor (its ground marks it), so
    # at a wall the hole seems to go under it.
    gauge_canvas = node("Canvas", pos=(0, 0.012, 0), rot=(90, 0, 0), scale=(0.01, 0.01, 0.01), comps=[
        {"type": "Canvas", "renderMode": "WorldSpace", "stencil": "Inside"},
        {"type": "RectTransform", "sizeDelta": [140, 140]},
    ], children=[
        node("ImgGaugeBack", comps=[{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                    {"type": "Image", "sprite": "ring", "color": [1, 1, 1, 0.35], "raycastTarget": False}]),
        node("ImgGauge", comps=[{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                {"type": "Image", "sprite": "ring", "color": "#FFD54F", "imageType": "Filled",
                                 "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0, "raycastTarget": False}]),
    ])
    # On the screen, below the energy bar: nothing on the stage (falling objects, the arena's
    # walls) can cover it, and under the HUD, so that the fade covers it. The Hole view hides
    # it outside the Hole part.
    top = (0.5, 1)
    time_canvas = node("TimeCanvas", comps=[{"type": "Canvas", "sortingOrder": -1}, scaler(), stretch()], children=[
        # A dark plate under the digits keeps them readable over any part of the stage.
        node("Plate", comps=[rect(top, top, (280, 110), (0, -560)), image([0.1, 0.12, 0.2, 0.75], "rounded", raycastTarget=False)]),
        node("TMP_Time", comps=[rect(top, top, (280, 110), (0, -560)),
                                {"type": "RichText", "text": "0:15", "fontSize": 84, "bold": True, "color": "#FFFFFF",
                                 "raycastTarget": False, "shadowColor": [0, 0, 0, 0.45], "shadowOffset": [4, -4]}]),
    ])
    scale = node("Scale", children=[
        part("Rim", "disc", "#3D3D5C", (0, 0.004, 0), (1.16, 1, 1.16), unlit=True, shadow=False, stencil="Inside"),
        part("Opening", "disc", "#05050A", (0, 0.008, 0), (1.0, 1, 1.0), unlit=True, shadow=False, stencil="Inside"),
        node("HoleCollision", pos=(0, -0.36, 0), scale=(1.0, 0.6, 1.0),
             comps=[{"type": "HoleCollision"}, mesh_collider("cylinder", trigger=True)]),
        gauge_canvas,
        time_canvas,
    ])
    template("Hole", node("Hole", pos=(0, 0, -6.5), comps=[
        {"type": "HoleAction", "move_speed_": 4.0, "add_scale_": 0.6, "growth_speed_": 0.03,
         "evo_max_num_": 8, "evo_point_": 1},
        {"type": "Rigidbody", "mass": 1, "useGravity": False, "constraints": ["FreezePositionY", "FreezeRotation"]},
        {"type": "Animator", "controller": "EmergencyTime"},
    ], children=[
        scale,
        node("Bumper", pos=(0, -2, 0), comps=[box_collider((0.6, 0.6, 0.6))]),
    ]))


# ---------------------------------------------------------------- sweep stage


def tree(x, z, rng, small=False):
    h = rng.uniform(1.6, 2.4) * (0.7 if small else 1.0)
    leaf = rng.choice(LEAF)
    kids = [part("Trunk", "cylinder", TRUNK, (0, h * 0.25, 0), (0.3, h * 0.5, 0.3))]
    if rng.random() < 0.5:
        kids.append(part("Crown", "sphere", leaf, (0, h * 0.7, 0), (h * 0.75, h * 0.75, h * 0.75)))
    else:
        kids.append(part("Crown", "cone", leaf, (0, h * 0.75, 0), (h * 0.7, h * 0.9, h * 0.7)))
    return node("Tree", pos=(x, 0, z), children=kids)


def house(x, z, yaw, rng):
    w, d, h = rng.uniform(3, 4.5), rng.uniform(3, 4), rng.uniform(2.2, 3.2)
    roof = rng.choice(ROOF)
    kids = [
        part("Walls", "box", rng.choice(HOUSE), (0, h / 2, 0), (w, h, d)),
        part("Roof", "cone", roof, (0, h + 0.9, 0), (max(w, d) * 1.25, 1.8, max(w, d) * 1.25)),
        part("Door", "box", "#8D6E63", (0, 0.7, -d / 2 - 0.02), (0.8, 1.4, 0.05), shadow=False),
        part("Window", "box", "#BBDEFB", (-w / 4, h * 0.6, -d / 2 - 0.02), (0.7, 0.6, 0.05), shadow=False),
        part("Window", "box", "#BBDEFB", (w / 4, h * 0.6, -d / 2 - 0.02), (0.7, 0.6, 0.05), shadow=False),
        part("Chimney", "box", "#B0735A", (w / 3, h + 1.2, 0), (0.4, 1.0, 0.4)),
    ]
    return node("House", pos=(x, 0, z), rot=(0, yaw, 0), children=kids)


def fence(x0, z0, x1, z1):
    length = math.hypot(x1 - x0, z1 - z0)
    yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
    posts = int(length // 1.5) + 1
    kids = []
    for i in range(posts + 1):
        t = i / posts
        kids.append(part("Post", "box", "#FFFFFF", (0, 0.35, -length / 2 + t * length), (0.12, 0.7, 0.12)))
    kids.append(part("Rail", "box", "#FFFFFF", (0, 0.5, 0), (0.06, 0.08, length)))
    kids.append(part("Rail", "box", "#FFFFFF", (0, 0.25, 0), (0.06, 0.08, length)))
    return node("Fence", pos=((x0 + x1) / 2, 0, (z0 + z1) / 2), rot=(0, yaw, 0), children=kids)


# The child indices of every lawn's areas that are flower beds: the stage controller plants no
# grass there (IsFlowerBed in src/game/StageController.cpp names the same two).
FLOWER_BEDS = {94, 95}


def lawn_floor(name, cols, rows, area, beds, spots_per_side):
    """Areas of grass spots, in child order; `beds` are the child indices that are flower beds."""
    width, depth = cols * area, rows * area
    children = []
    rng = random.Random(name)
    step = area / spots_per_side
    for i in range(cols * rows):
        col, row = i % cols, i // cols
        ax = -width / 2 + (col + 0.5) * area
        az = -depth / 2 + (row + 0.5) * area
        spots = []
        for a in range(spots_per_side):
            for b in range(spots_per_side):
                jx, jz = rng.uniform(-0.25, 0.25), rng.uniform(-0.25, 0.25)
                # The stubble shows once the spot's tuft is cut: the mown path stands out. It
                # fills the spot's square of the area, wherever the tuft stands in it, so that the
                # squares of a path meet without gaps (a hair wider, so no seam shows between them).
                stubble = [] if i in beds else [
                    node("Stubble", active=False, comps=look("plane", STUBBLE, shadow=False), pos=(-jx, 0.006, -jz),
                         scale=(step * 1.002, 1, step * 1.002))]
                spots.append(node("Spot", pos=(-area / 2 + (a + 0.5) * step + jx, 0, -area / 2 + (b + 0.5) * step + jz),
                                  children=stubble))
        if i in beds:
            # A flower bed: its spots stay bare; the flowers are part of the bed.
            spots.append(part("Bed", "box", SOIL, (0, 0.05, 0), (area * 0.9, 0.1, area * 0.9)))
            for f in range(7):
                fx, fz = rng.uniform(-1, 1), rng.uniform(-1, 1)
                spots.append(part("Flower", "sphere", rng.choice(FLOWER), (fx, 0.35, fz), (0.35, 0.35, 0.35)))
                spots.append(part("Stem", "cylinder", GRASS_DARK, (fx, 0.15, fz), (0.06, 0.3, 0.06), shadow=False))
        children.append(node("Area", pos=(ax, 0, az), children=spots))
    children.append(part("Lawn", "plane", LAWN, (0, 0, 0), (width, 1, depth)))
    children.append(part("Edge", "plane", SOIL, (0, -0.01, 0), (width + 1.2, 1, depth + 1.2), shadow=False))
    template(name, node("LawnFloor", children=children))
    return width, depth


def village(name, width, depth, seed, houses_per_side):
    rng = random.Random(seed)
    hw, hd = width / 2, depth / 2
    kids = [part("Ground", "plane", GRASS, (0, -0.02, 0), (width + 30, 1, depth + 30), shadow=False)]
    # Fences around the lawn, with a gap at the bottom for the road.
    kids.append(fence(-hw - 0.8, -hd - 0.8, -hw - 0.8, hd + 0.8))
    kids.append(fence(hw + 0.8, -hd - 0.8, hw + 0.8, hd + 0.8))
    kids.append(fence(-hw - 0.8, hd + 0.8, hw + 0.8, hd + 0.8))
    kids.append(fence(-hw - 0.8, -hd - 0.8, -2, -hd - 0.8))
    kids.append(fence(2, -hd - 0.8, hw + 0.8, -hd - 0.8))
    kids.append(part("Road", "plane", "#B0A89C", (0, -0.005, -hd - 6), (4, 1, 10), shadow=False))
    for i in range(houses_per_side):
        t = -hd + (i + 0.5) * depth / houses_per_side
        kids.append(house(-hw - 5, t, 90, rng))
        kids.append(house(hw + 5, t, -90, rng))
    for i in range(houses_per_side - 1):
        t = -hw + (i + 0.5) * width / (houses_per_side - 1)
        kids.append(house(t, hd + 5, 180, rng))
    for i in range(18):
        a = rng.uniform(0, 2 * math.pi)
        rad = max(hw, hd) + rng.uniform(9, 13)
        kids.append(tree(math.cos(a) * rad, math.sin(a) * rad, rng))
    for i in range(6):
        kids.append(tree(-hw - 2.2, -hd + (i + 0.5) * depth / 6, rng, small=True))
        kids.append(tree(hw + 2.2, -hd + (i + 0.5) * depth / 6, rng, small=True))
    template(name, node("Village", children=kids))


def mower_template():
    blades = node("Edges", pos=(0, 0.12, 0.1), children=[
        part("Disc", "cylinder", "#9E9E9E", (0, 0, 0), (1.1, 0.04, 1.1)),
        # Under the deck: the blades cut a wider circle than they show.
        part("Blade", "box", "#CFD8DC", (0, 0.03, 0), (1.25, 0.03, 0.14)),
        part("Blade", "box", "#CFD8DC", (0, 0.03, 0), (0.14, 0.03, 1.25)),
        node("EdgeCollision", scale=(1.7, 0.6, 1.7), comps=[{"type": "EdgeCollision"}, mesh_collider("cylinder", trigger=True)]),
    ])
    body = node("LawnMower", children=[
        part("Deck", "box", "#E53935", (0, 0.3, 0), (1.3, 0.32, 1.5)),
        part("Engine", "box", "#424242", (0, 0.62, 0.15), (0.6, 0.4, 0.6)),
        part("Cap", "cylinder", "#FFC107", (0, 0.88, 0.15), (0.3, 0.1, 0.3)),
        part("Wheel", "cylinder", "#212121", (-0.68, 0.2, 0.5), (0.4, 0.12, 0.4), rot=(0, 0, 90)),
        part("Wheel", "cylinder", "#212121", (0.68, 0.2, 0.5), (0.4, 0.12, 0.4), rot=(0, 0, 90)),
        part("Wheel", "cylinder", "#212121", (-0.68, 0.2, -0.5), (0.4, 0.12, 0.4), rot=(0, 0, 90)),
        part("Wheel", "cylinder", "#212121", (0.68, 0.2, -0.5), (0.4, 0.12, 0.4), rot=(0, 0, 90)),
        # From the back of the deck up to the grip.
        part("Handle", "box", "#616161", (-0.45, 0.8, -1.0), (0.08, 0.08, 1.0), rot=(35, 0, 0)),
        part("Handle", "box", "#616161", (0.45, 0.8, -1.0), (0.08, 0.08, 1.0), rot=(35, 0, 0)),
        part("Grip", "cylinder", "#212121", (0, 1.12, -1.4), (0.1, 0.5, 0.1), rot=(0, 0, 90)),
        node("CenterParts", children=[blades]),
    ])
    # The mower starts on the road, just below the lawn's bottom edge of every Sweep stage.
    template("LawnMower", node("Mower", pos=(0, 0, -26), comps=[
        {"type": "PlayerAction", "move_speed_": 0.11},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
    ], children=[body, node("AddMoneyObject", pos=(0, 1.6, 0))]))


def grass_template():
    """A tuft of low-poly blades: one mesh, so that a lawn of tufts draws as one copy per tuft."""
    template("Grass", node("Grass", tag="Grass", comps=[box_collider((0.5, 0.6, 0.5), center=(0, 0.3, 0), trigger=True)],
                           children=[part("Tuft", "tuft", GRASS_DARK, (0, 0.26, 0), (0.55, 0.52, 0.55), shadow=False)]))


def energy_popup_template():
    """The "+N" that rises from the hole for each object it swallows, facing the camera; the stage
    writes N and removes it when its rise is over."""
    template("EnergyPopup", node("EnergyPopup", children=[
        node("Rise", comps=[{"type": "Animator", "controller": "EnergyPop"}], children=[
            node("Canvas", scale=(0.01, 0.01, 0.01), comps=[
                {"type": "Canvas", "renderMode": "WorldSpace"}, {"type": "RectTransform", "sizeDelta": [300, 130]},
                {"type": "Billboard"}], children=[
                node("TMP_Energy", comps=[stretch(), label("+1", 64, "#FFEB3B")]),
            ]),
        ]),
    ]))


def coin_popup_template():
    template("CoinPopup", node("CoinPopup", comps=[{"type": "Animator", "controller": "CoinPop"}], children=[
        part("Coin", "cylinder", "#FFC107", (0, 0, 0), (0.6, 0.07, 0.6), rot=(90, 0, 0), shadow=False),
        part("Mark", "cylinder", "#FFE082", (0, 0, -0.04), (0.36, 0.02, 0.36), rot=(90, 0, 0), shadow=False),
    ]))


# ---------------------------------------------------------------- main scene: HUD


def rect(anchor_min, anchor_max, size=(0, 0), pos=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "sizeDelta": list(size), "anchoredPosition": list(pos), "pivot": list(pivot)}


def stretch():
    return rect((0, 0), (1, 1))


def image(color, sprite="", **extra):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if sprite == "rounded" and "imageType" not in extra:
        c["imageType"] = "Sliced"  # the corners keep their radius on any rectangle
    c.update(extra)
    return c


def safe_size(children, name="Size"):
    """A canvas's panel holder that keeps to the screen's safe area (notches, gesture bars)."""
    return node(name, comps=[stretch(), {"type": "SimpleSafeArea"}], children=children)


def scaler():
    """The reference 1080 x 1920 layout fits whole on any screen, 9:19.5 to 3:4."""
    return {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}


def text_button(name, label_text, color, anchor, size, pos, font=48, on_click=None, label_name="Label"):
    """A rounded button with a plain label; `on_click` lists scene-bound listeners."""
    b = {"type": "Button", "pressedColor": [0.75, 0.75, 0.75, 1]}
    if on_click:
        b["onClick"] = on_click
    return node(name, comps=[rect(anchor, anchor, size, pos), image(color, "rounded"), b], children=[
        node(label_name, comps=[stretch(), label(label_text, font, rich=False)]),
    ])


def label(text, size, color="#FFFFFF", bold=True, rich=True, align=None, shadow=True):
    c = {"type": "RichText" if rich else "Text", "text": text, "fontSize": size, "color": color, "bold": bold,
         "raycastTarget": False}
    if align:
        c["alignment"] = align
    if shadow:
        # A soft drop shadow keeps light text readable over the bright stage and the bar's fill.
        d = round(max(2.0, size / 16), 1)
        c["shadowColor"] = [0, 0, 0, 0.45]
        c["shadowOffset"] = [d, -d]
    return c


def upgrade_button(u, x, width):
    """The card of one row of UPGRADES: its level label and price label show level 1 until the
    shop writes them; a line says what the next level gives; a purchase the coins do not cover
    flashes the card red ("Refused")."""
    return node(u["button"], comps=[rect((0.5, 0), (0.5, 0), (width, 380), (x, 250)), image(u["color"], "rounded"),
                                    {"type": "Button"}, {"type": "Animator", "controller": "Refused"}], children=[
        node("Title", comps=[rect((0, 1), (1, 1), (0, 80), (0, -50)), label(u["title"], 52)]),
        node("TMP_Context", comps=[rect((0, 0.5), (1, 0.5), (0, 70), (0, 30)), label(u["label"] + "1", 44),
                                   {"type": "Animator", "controller": "GradeUp"}]),
        node("TMP_Gain", comps=[rect((0, 0.5), (1, 0.5), (0, 50), (0, -40)), label(u["gain"], 34, "#FFFDE7")]),
        node("PriceBack", comps=[rect((0.5, 0), (0.5, 0), (240, 90), (0, 70)), image([0, 0, 0, 0.25], "rounded")]),
        node("Coin", comps=[rect((0.5, 0), (0.5, 0), (56, 56), (-78, 70)), image("#FFC107", "circle")]),
        node("TMP_Money", comps=[rect((0.5, 0), (0.5, 0), (170, 90), (30, 70)), label(str(u["price"]), 50, "#FFF59D")]),
        node("Refused", comps=[stretch(), image("#E5393500", "rounded", raycastTarget=False)]),
    ])


def upgrade_cards():
    """The shop's cards side by side in the order of UPGRADES, 340 px apart while they fit."""
    step = min(340, 1040 // len(UPGRADES))
    first = -step * (len(UPGRADES) - 1) // 2
    return [upgrade_button(u, first + i * step, step - 40) for i, u in enumerate(UPGRADES)]


def hud(hole_view):
    """The HUD container's groups; the view finds them by name."""
    groups = [
        node("Panel", comps=[stretch()]),
        # "TIME UP!" and under it what the part earned, which the view writes.
        node("TimeUp", comps=[rect((0.5, 0.5), (0.5, 0.5), (900, 340), (0, 180)), image([0.1, 0.12, 0.2, 0.8], "rounded")],
             children=[node("Label", comps=[rect((0, 1), (1, 1), (0, 220), (0, -120)),
                                            label("<color=#FFEB3B>TIME UP!</color>", 140)]),
                       node("TMP_Earned", comps=[rect((0, 0), (1, 0), (0, 100), (0, 75)), label("", 72)])]),
        node("EnergyBarBack", comps=[rect((0.5, 1), (0.5, 1), (860, 110), (0, -170)), image([0.1, 0.12, 0.2, 0.75], "rounded"),
                                     {"type": "Animator", "controller": "EnergyBar"}], children=[
            node("EnergyBar", comps=[rect((0, 0), (1, 1), (-24, -24)), image("#00FF00", "rounded", imageType="Filled",
                                                                               fillMethod="Horizontal", fillOrigin=0,
                                                                               fillAmount=0, raycastTarget=False)]),
            node("Bolt", comps=[rect((0, 0.5), (0, 0.5), (110, 110), (-40, 0)), image("#FFD54F", "circle", raycastTarget=False)],
                 children=[node("Mark", comps=[stretch(), label("E", 64, "#5D4037", shadow=False)])]),
            node("TMP_Percent", comps=[stretch(), label("0%", 64)]),
        ]),
        node("MoneyBack", comps=[rect((1, 1), (1, 1), (330, 100), (-200, -320)), image([0.1, 0.12, 0.2, 0.75], "rounded")],
             children=[
                 node("Coin", comps=[rect((0, 0.5), (0, 0.5), (80, 80), (50, 0)), image("#FFC107", "circle")]),
                 node("TMP_Money", comps=[rect((0, 0), (1, 1), (-100, 0), (40, 0)), label("0", 64, "#FFF59D")]),
             ]),
    ]
    if hole_view:
        groups.append(node("ButtonUpgrade", comps=[rect((0, 0), (1, 0), (0, 560), (0, 280))], children=[
            # Halfway up the screen, clear of the hole and its countdown.
            node("Hint", comps=[rect((0.5, 1), (0.5, 1), (760, 110), (0, 440)), image([0, 0, 0, 0.4], "rounded", raycastTarget=False)],
                 children=[node("Label", comps=[stretch(), label("DRAG TO MOVE THE HOLE", 52)])]),
        ] + upgrade_cards()))
    else:
        # Where the Hole part's hint is; the view hides it at the part's first drag.
        groups.append(node("Hint", comps=[rect((0.5, 0), (0.5, 0), (760, 110), (0, 1000)),
                                          image([0, 0, 0, 0.4], "rounded", raycastTarget=False)],
                           children=[node("Label", comps=[stretch(), label("DRAG TO MOW", 52)])]))
        groups.append(node("ButtonSetting", comps=[rect((0, 1), (0, 1), (120, 120), (110, -320)), image([0.1, 0.12, 0.2, 0.75], "circle"),
                                                   {"type": "Button"}], children=[
            node("Icon", comps=[stretch(), label("II", 56)]),
        ]))
    groups.append(node("FadePanel", comps=[stretch(), {"type": "Fade", "mode_": 3}, {"type": "FadeRearm", "mode": 3},
                                           {"type": "Animator", "controller": "Fade"}], children=[
        # Larger than the safe area it sits in, so that the fade also covers the unsafe bands.
        node("Panel", comps=[rect((0, 0), (1, 1), (1200, 1200)), image([1, 1, 1, 0], raycastTarget=False)]),
    ]))
    return groups


def game_ui(hole_view):
    return node("GameUI", comps=[{"type": "GameUI"}], children=[
        node("UI", children=[
            node("Canvas", comps=[{"type": "Canvas", "sortingOrder": 0}, scaler()],
                 children=[safe_size(hud(hole_view))]),
            node("CanvasFront", comps=[{"type": "Canvas", "sortingOrder": 10}, scaler()],
                 children=[node("Size", comps=[stretch()], children=[
                     node("WaitScreen", active=False, comps=[stretch(), image([0, 0, 0, 0.6])],
                          children=[node("Text", comps=[stretch(), label("PLEASE WAIT", 70)])]),
                 ])]),
        ]),
    ])


# The rig's pivot looks at the followed object; the camera proper looks a little above it,
# so the hole or mower sits in the lower half of the view with more of the stage ahead.
CAMERA_LIFT = -9


def camera_rig(fov):
    """A camera rig whose field of view widens on screens narrower than 9:16, keeping the stage's width."""
    return node("Camera", children=[node("Center", children=[node("Rot", children=[node("Zoom", children=[
        node("MainCamera", rot=(CAMERA_LIFT, 0, 0), comps=[
            {"type": "Camera", "fieldOfView": fov, "main": True, "farClip": 300, "backgroundColor": "#9ED8F5"},
            {"type": "PerspectiveResize", "fov": fov}]),
    ])])])])


# ---------------------------------------------------------------- developer tools

DEV_BACK = "#1B2340"
DEV_BUTTON = "#3D5AFE"


def dev_top():
    """The developer top menu: stage index steps, the part starts, the regular start, clearing the
    store and the debug overlay switch. DevTop finds the buttons and labels by name."""
    steps = [("StageMinus10", "-10", -375), ("StageMinus1", "-1", -125), ("StagePlus1", "+1", 125), ("StagePlus10", "+10", 375)]
    grid = [text_button(n, t, "#5C6BC0", (0.5, 1), (220, 130), (x, -130), font=56) for n, t, x in steps]
    grid += [
        text_button("HoleGameStartButton", "HOLE STAGE", "#00897B", (0.5, 1), (460, 150), (-250, -330)),
        text_button("SweepGameStartButton", "SWEEP STAGE", "#7CB342", (0.5, 1), (460, 150), (250, -330)),
        text_button("GameStartButton_Release", "START GAME", "#FB8C00", (0.5, 1), (960, 170), (0, -540), font=64),
        text_button("ClearButton", "CLEAR SAVED DATA", "#E53935", (0.5, 1), (960, 130), (0, -740)),
        text_button("DebugUIDisplay", "DEBUG OVERLAY", "#546E7A", (0.5, 1), (560, 130), (-200, -920)),
        node("TextDebugUIDisplay", comps=[rect((0.5, 1), (0.5, 1), (360, 130), (280, -920)),
                                          label("非表示中", 52, "#FFD54F", rich=False)]),
        text_button("NextButton", "NEXT PAGE", "#455A64", (0.5, 1), (960, 120), (0, -1100)),
    ]
    size = safe_size([
        node("Title", comps=[rect((0.5, 1), (0.5, 1), (1000, 120), (0, -110)), label("DEVELOPER MENU", 76, rich=False)]),
        node("TextStageName", comps=[rect((0.5, 1), (0.5, 1), (1000, 130), (0, -260)), label("Stage No.0", 96, "#FFEB3B", rich=False)]),
        # Below the stage name; DevTop shows it on the first page.
        node("Grid", active=False, comps=[rect((0, 0), (1, 1), (0, -360), (0, -180))], children=grid),
        # Why the last start button did nothing (a stage index without a stage); empty otherwise.
        node("TextNotice", comps=[rect((0.5, 1), (0.5, 1), (1000, 120), (0, -1620)), label("", 52, "#FF8A80", rich=False)]),
    ])
    return node("DevTop", active=False, comps=[{"type": "DevTop"}], children=[
        node("Canvas", comps=[{"type": "Canvas", "sortingOrder": 200}, scaler()], children=[
            node("Back", comps=[stretch(), image(DEV_BACK)]),
            size,
        ]),
    ])


def debug_ui():
    """The debug overlay on GameMain: a row of buttons and two popup pages. Each button is bound in
    the scene data to the overlay's handler; the canvas shows only while the developer menu's switch is on."""
    me = "/App/GameMain/DebugUI"

    def call(method):
        return [{"target": me, "component": "DebugUI", "method": method}]

    row = [("RestartButton", "RESTART", "OnRestart"), ("Popup1Button", "POPUP 1", "OnOpenPopup1"),
           ("Popup2Button", "POPUP 2", "OnOpenPopup2"), ("HomeButton", "HOME", "OnBackHome"),
           ("SuccessButton", "SUCCESS", "OnBackSuccess"), ("FailButton", "FAIL", "OnBackFail"),
           ("DevTopButton", "DEV MENU", "OnStartDevTop")]
    buttons = node("Buttons", comps=[rect((0, 0), (1, 0), (0, 170), (0, 120))], children=[
        text_button(n, t, "#37474F", (0, 0.5), (140, 120), (85 + i * 150, 0), font=28, on_click=call(m))
        for i, (n, t, m) in enumerate(row)])

    def popup(name, title, next_page):
        kids = [node("Title", comps=[rect((0.5, 1), (0.5, 1), (700, 120), (0, -90)), label(title, 64, rich=False)]),
                text_button("CloseButton", "CLOSE", "#E53935", (0.5, 0), (300, 120), (-170 if next_page else 0, 110),
                            on_click=call("ClosePopup"))]
        if next_page:
            kids.append(text_button("NextButton", "NEXT", DEV_BUTTON, (0.5, 0), (300, 120), (170, 110), on_click=call(next_page)))
        return node(name, active=False, comps=[rect((0.5, 0.5), (0.5, 0.5), (800, 600)), image([0.1, 0.12, 0.2, 0.92], "rounded")],
                    children=kids)

    switch = node("ButtonSwitch", active=False, comps=[rect((0, 0), (0, 0), (200, 110), (130, 120))], children=[
        text_button("OpenButtons", "DEBUG", "#37474F", (0.5, 0.5), (200, 110), (0, 0), font=36, on_click=call("ClosePopup"))])
    return node("DebugUI", comps=[{"type": "DebugUI", "app_": "/App", "devtop_": "/App/DevTop", "game_main_": "/App/GameMain",
                                   "canvas_": "Canvas", "size_": "Canvas/Size", "buttons_": "Canvas/Size/Buttons",
                                   "popup_ui1_": "Canvas/Size/Popup", "popup_ui2_": "Canvas/Size/Popup2"}], children=[
        node("Canvas", comps=[{"type": "Canvas", "sortingOrder": 150}, scaler()], children=[
            safe_size([buttons, popup("Popup", "POPUP 1", "OnOpenPopup2"), popup("Popup2", "POPUP 2", None), switch]),
        ]),
    ])


def black_screen():
    return node("BlackScreen", comps=[{"type": "Canvas", "sortingOrder": 100}, {"type": "CanvasScaler", "referenceResolution": [1080, 1920]}],
                children=[node("Cover", comps=[stretch(), image("#000000")])])


# The game's sound effects and their volumes (tools/soundsynth makes their files).
SOUND_EFFECTS = {"fall_small": 0.7, "fall_medium": 0.8, "fall_large": 0.9, "grass_cut": 0.35, "coin": 0.6,
                 "purchase": 0.8, "purchase_refused": 0.6, "time_up": 0.8, "part_change": 0.6, "button_click": 0.5}


def main_scene(scene_name="Main", first_stage=None, sweep_x=80):
    """`first_stage` names a stage ahead of the regular ones (index 0), as a suffix of its templates;
    the Sweep part's stages stand `sweep_x` m beside the Hole part's, clear of them."""
    stages = ([first_stage] if first_stage else []) + STAGES
    hole_stage = {"type": "StageController", "hole_": "Hole",
                  "floors_hole_": ["HoleFloor_" + n for n in stages],
                  "fallObjects": ["FallObjects_" + n for n in stages], "add_energy_ui": "EnergyPopup",
                  "cameraOffset": [0, 11, -7.5]}
    sweep_stage = {"type": "StageController", "player": "LawnMower",
                   "floor_sweep_": ["LawnFloor_" + n for n in stages],
                   "village_sweep_": ["Village_" + n for n in stages], "grass": "Grass", "add_money_ui": "CoinPopup",
                   "subtruct_energy_": 5, "cameraOffset": [0, 12, -8.5]}
    scene = {"nodes": [
        node("Startup", comps=[{"type": "Startup", "app_": "/App"}]),
        node("SystemCore", comps=[{"type": "GlobalObject"}], children=[node("MapData", comps=[{"type": "MapData"}])]),
        node("EventSystem", comps=[{"type": "EventSystem"}]),
        node("Sound", comps=[
            {"type": "GameBGM", "bgm": "sounds/bgm_loop.ogg", "max_bgm_vol": 0.45},
            {"type": "GameSE", "se_list": [
                {"name": n, "vol": v, "clip": "sounds/%s.wav" % n} for n, v in SOUND_EFFECTS.items()]}],
             children=[instance("SoundSwitches", name="SoundSwitches")]),
        node("App", comps=[{"type": "App"}], children=[
            dev_top(),
            node("GameHole", comps=[{"type": "GameHole", "isinit_": False}], children=[
                black_screen(),
                node("GameView", comps=[{"type": "GameView", "current_stage_idx": 0, "dev_stage_idx": 0}], children=[
                    node("Stages", comps=[hole_stage]),
                    camera_rig(50),
                    game_ui(True),
                ]),
            ]),
            node("GameSweep", comps=[{"type": "GameSweep"}], children=[
                black_screen(),
                node("GameView", comps=[{"type": "GameView", "current_stage_idx": 0, "dev_stage_idx": 0}], children=[
                    node("Stages", pos=(sweep_x, 0, 0), comps=[sweep_stage]),
                    camera_rig(50),
                    game_ui(False),
                ]),
            ]),
            node("GameMain", active=False, comps=[{"type": "GameMain", "app_": "/App"}], children=[
                black_screen(),
                node("GameView", comps=[{"type": "GameView"}], children=[node("Stages", comps=[{"type": "StageController"}])]),
                debug_ui(),
            ]),
        ]),
    ]}
    write(os.path.join(SCENES, scene_name + ".json"), scene)


# ---------------------------------------------------------------- stages

# The stages of the game, by index: stage N is HoleFloor_N with FallObjects_N for the Hole
# part and LawnFloor_N with Village_N for the Sweep part, each written by main() below.
STAGES = ["0", "1"]


def main():
    write_upgrade_rows()
    for name, d in FALL_OBJECTS.items():
        fall_object_template(name, d)
    hole_template()

    # Hole stage 0: a 12 x 20 floor of tiles, coarse pieces at the far end; batteries in
    # clusters near the start, bigger prizes further up.
    hole_floor("HoleFloor_0", 12, 20, parent_rows=[(6, 10)], color=SAND, accents=[-6, -2, 2, 6])
    rng = random.Random(7)
    objs = clusters(rng, "Battery_1W", [(-3, -3.5), (3, -3), (-2.5, 2.5), (2.8, 4.2)], 7, 0.55)
    objs += clusters(rng, "Battery_5W", [(0, -1), (-3.5, 6), (3.5, 7.5)], 5, 0.7)
    objs += scatter(rng, [("Battery_10W", 8), ("CarBattery", 4), ("SolorPanel", 2), ("Battery_1W", 10), ("Battery_5W", 4)],
                    (-5.6, 5.6, -9.6, 9.6), [(0, -6.5, 2.2)] + [(x, z, 1.6) for _, x, z, _ in objs], 0.25)
    fall_set("FallObjects_0", objs)

    # Hole stage 1: a wider, shorter floor with a band of coarse pieces across the middle and
    # rows of objects.
    hole_floor("HoleFloor_1", 14, 18, parent_rows=[(-1, 3)], color="#E6F0F7", accents=[-5, 0, 5])
    rng = random.Random(11)
    objs = []
    for row, name in enumerate(["Battery_1W", "Battery_5W", "Battery_1W", "Battery_10W", "Battery_5W"]):
        z = -3 + row * 2.2
        for i in range(9 if name == "Battery_1W" else 6):
            objs.append((name, -5.2 + i * (10.4 / (8 if name == "Battery_1W" else 5)), z, rng.uniform(0, 360)))
    objs += scatter(rng, [("CarBattery", 3), ("SolorPanel", 3)], (-6.6, 6.6, -8.6, 8.6),
                    [(0, -6.5, 2.2)] + [(x, z, 1.3) for _, x, z, _ in objs], 0.3)
    fall_set("FallObjects_1", objs)

    mower_template()
    grass_template()
    coin_popup_template()
    energy_popup_template()
    # Sweep stage 0: a 16 x 16 lawn of 3 m areas, enough grass for several Sweep parts (the
    # lawn is never replanted); its FLOWER_BEDS are flower beds.
    w, d = lawn_floor("LawnFloor_0", 16, 16, 3.0, beds=FLOWER_BEDS, spots_per_side=2)
    village("Village_0", w, d, seed=3, houses_per_side=5)
    # Sweep stage 1: a long 8 x 14 lawn.
    w, d = lawn_floor("LawnFloor_1", 8, 14, 3.0, beds=FLOWER_BEDS, spots_per_side=2)
    village("Village_1", w, d, seed=5, houses_per_side=5)
    main_scene()
    write_to(TEST_ASSETS)
    stress_stage()
    write_to(GAME_ASSETS)


# ---------------------------------------------------------------- stress stage

# The mix of Hole stage 0 (38 : 19 : 8 : 4 : 2), scaled to 2,000 objects.
STRESS_MIX = [("SolorPanel", 57), ("CarBattery", 113), ("Battery_10W", 225), ("Battery_5W", 535), ("Battery_1W", 1070)]


def spread_apart(rng, counts, half_x, half_z, keep_clear, gap):
    """Places objects `gap` apart (so that no two touch and each sleeps alone), biggest first, on a
    floor of 2 half_x by 2 half_z, with a grid of buckets for the neighbour test: returns (name, x,
    z, yaw) tuples."""
    cell = 2.5
    buckets = {}
    placed = []
    for name, count in counts:
        radius = max(FALL_OBJECTS[name]["scale"][0], FALL_OBJECTS[name]["scale"][2]) * 0.6
        n = 0
        while n < count:
            x, z = rng.uniform(-half_x + radius, half_x - radius), rng.uniform(-half_z + radius, half_z - radius)
            if any(math.hypot(x - cx, z - cz) < cr + radius for cx, cz, cr in keep_clear):
                continue
            bx, bz = int((x + half_x) // cell), int((z + half_z) // cell)
            near = [p for i in (-1, 0, 1) for k in (-1, 0, 1) for p in buckets.get((bx + i, bz + k), [])]
            if any(math.hypot(x - px, z - pz) < radius + pr + gap for px, pz, pr in near):
                continue
            buckets.setdefault((bx, bz), []).append((x, z, radius))
            placed.append((name, x, z, rng.uniform(0, 360)))
            n += 1
    return placed


def stress_stage():
    """A stage ten times ours for load tests and benchmarks: 2,000 objects in the mix of Hole
    stage 0, laid out at rest and asleep, over a 48 x 48 m floor (four times as wide) of coarse
    pieces whose 0.4 m tiles take over only under the hole, and a 50 x 50 lawn of 10,000 tufts.
    scenes/Stress.json plays it as stage 0 (the regular stages follow as 1 and 2):

        ./run.sh --scene tests/assets/scenes/Stress.json
    """
    for name, d in FALL_OBJECTS.items():
        fall_object_template(name, d, file_name=name + "_Resting", asleep=True)
    hole_floor("HoleFloor_Stress", 48, 48, parent_rows=[(-24, 24)], color=SAND, accents=[-18, -6, 6, 18])
    objs = spread_apart(random.Random(13), STRESS_MIX, 23.8, 23.8, [(0, -6.5, 2.2)], 0.25)
    # At rest on the floor: the box and cylinder colliders keep their margins inside.
    kids = [instance(o + "_Resting", name=o, pos=(x, FALL_OBJECTS[o]["scale"][1] / 2, z), rot=(0, yaw, 0))
            for o, x, z, yaw in objs]
    template("FallObjects_Stress", node("FallObjects", children=kids))
    w, d = lawn_floor("LawnFloor_Stress", 50, 50, 3.0, beds=FLOWER_BEDS, spots_per_side=2)
    village("Village_Stress", w, d, seed=9, houses_per_side=12)
    # Its lawn is 150 m wide: beside the Hole stage (88 m with the grass around it) as far off
    # as a regular lawn is from a regular Hole stage.
    main_scene("Stress", first_stage="Stress", sweep_x=150)
    # Tens of thousands of nodes: kept without indentation.
    compact(["HoleFloor_Stress", "FallObjects_Stress", "LawnFloor_Stress", "Village_Stress"], lawn_shift=d / 2 - 25)



def compact(names, lawn_shift=None):
    """Rewrites big templates without indentation (a third of the size); `lawn_shift` moves the lawn
    and its village up so that the mower starts on the road below the lawn, as on every stage."""
    for name in names:
        path = os.path.join(TEMPLATES, name + ".json")
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if lawn_shift is not None and name.startswith(("LawnFloor_", "Village_")):
            data["position"] = r3((0, 0, lawn_shift))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, separators=(",", ":"))
            f.write("\n")


# ---------------------------------------------------------------- scale stages

# Hole stage 0's objects: its clusters and scatter hold these many of each.
STAGE0_MIX = [("SolorPanel", 2), ("CarBattery", 4), ("Battery_10W", 8), ("Battery_5W", 19), ("Battery_1W", 38)]


def even(x, step=2):
    return max(step, int(round(x / step)) * step)


def scale_stage(k):
    """Stage 0 grown k times in area with the same camera: a Hole floor of k times the tiles with k
    times its objects in the same mix, and a lawn of k times the areas with a village around it."""
    name = "Scale%d" % k
    width, depth = even(12 * math.sqrt(k)), even(20 * math.sqrt(k))
    coarse = even(depth / 5)
    hd = depth / 2
    hole_floor("HoleFloor_" + name, width, depth, parent_rows=[(hd - coarse, hd)], color=SAND,
               accents=[z for z in range(int(-hd) + 4, int(hd) - 3, 4)])
    counts = [(o, n * k) for o, n in STAGE0_MIX]
    objs = spread_apart(random.Random(17 + k), counts, width / 2 - 0.4, hd - 0.4, [(0, -6.5, 2.2)], 0.25)
    fall_set("FallObjects_" + name, objs)
    cols = int(round(16 * math.sqrt(k)))
    rows = int(round(256 * k / cols))
    w, d = lawn_floor("LawnFloor_" + name, cols, rows, 3.0, beds=FLOWER_BEDS, spots_per_side=2)
    village("Village_" + name, w, d, seed=3, houses_per_side=int(round(5 * math.sqrt(k))))
    compact(["HoleFloor_" + name, "FallObjects_" + name, "LawnFloor_" + name, "Village_" + name], lawn_shift=d / 2 - 24)
    # The Sweep stage stands clear of the Hole stage's surrounding grass and of its own village.
    scale_scene(name, sweep_x=max(80, width / 2 + 20 + w / 2 + 35))


def scale_scene(stage, sweep_x):
    """The committed main scene with `stage` ahead of the regular stages: the game of this tree
    plays it whatever its generator would write now (so an earlier commit's game plays it too)."""
    with open(os.path.join(GAME_ASSETS, "scenes", "Main.json"), encoding="utf-8") as f:
        scene = json.load(f)
    lists = {"floors_hole_": "HoleFloor_", "fallObjects": "FallObjects_", "floor_sweep_": "LawnFloor_",
             "village_sweep_": "Village_"}

    def patch(n):
        for c in n.get("components", []):
            if c.get("type") != "StageController":
                continue
            for field, prefix in lists.items():
                if field in c:
                    c[field] = [prefix + stage] + c[field]
            if "floor_sweep_" in c:
                n["position"] = r3((sweep_x, 0, 0))
        for child in n.get("children", []):
            patch(child)

    for n in scene["nodes"]:
        patch(n)
    write(os.path.join(SCENES, stage + ".json"), scene)


def scale_stages(out_dir, factors=(2, 5, 10)):
    """The scale stages for benchmarks, into out_dir/templates and out_dir/scenes/ScaleK.json (played
    with --assets out_dir --scene out_dir/scenes/ScaleK.json); 1x is the regular main scene."""
    write_to(out_dir)
    for k in factors:
        scale_stage(k)


if __name__ == "__main__":
    args = argparse.ArgumentParser(description="Writes the game's stage templates and main scene.")
    args.add_argument("--scale", metavar="DIR", help="write the scale stages for benchmarks into DIR instead")
    options = args.parse_args()
    if options.scale:
        scale_stages(options.scale)
    else:
        main()
