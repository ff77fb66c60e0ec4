#!/usr/bin/env python3
"""Writes the world map's places: the object catalogue and the zones.

  assets/objects/<id>.json       one object of the catalogue each: its render kind, size, colour,
                                 interaction radius and whether it blocks walking
  assets/world_maps/<id>.json    the zones: the academy on Earth (first in the zone cycle), the
                                 Whispering Woods, the Bazaar of Discord on Eris, and two interiors
                                 reached through doors, the academy library and the Golden Apple

The places are laid out here by hand, in world pixels (x to the east, y to the south, toward the
viewer, who looks north); the script only does the repetitive parts (rows of trees, the walk grids
drawn from the buildings' footprints) and scatters the woods with a fixed seed, so the output is the
same on every run. Before writing it checks what a player needs: every spawn is free, and from it a
walk reaches every door.

    scripts/generate_world_zones.py
"""
import json
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OBJECTS = os.path.join(ROOT, "assets", "objects")
ZONES = os.path.join(ROOT, "assets", "world_maps")

# ---------------------------------------------------------------------------------------------
# The object catalogue: id -> (render, w, h, colour, interactR, blocks).

CATALOGUE = {
    # Trees and greenery.
    "oak_tree": ("tree", 96, 210, "#4A3322", 64, True),
    "pine_tree": ("tree", 74, 240, "#3B2A1C", 56, True),
    "birch_tree": ("tree", 62, 180, "#D8D2C4", 52, True),
    "hedge_bush": ("bush", 84, 62, "#2F5A2C", 48, True),
    "flower_bush": ("bush", 46, 36, "#B8577A", 40, False),
    "bramble": ("bush", 70, 54, "#3E4A24", 44, True),
    # Buildings; their walls are in the zones' walk grids and colliders, not in a round footprint.
    "academy_hall": ("house", 540, 390, "#D9CFB8", 120, False),
    "lecture_hall": ("house", 340, 290, "#C9B89A", 100, False),
    "cottage": ("house", 300, 250, "#BFA27A", 90, False),
    "hermit_hut": ("house", 250, 210, "#7B6A52", 90, False),
    "market_stall": ("house", 170, 150, "#C0563E", 70, False),
    "tavern_house": ("house", 400, 320, "#8C6A48", 110, False),
    "guildhall": ("house", 320, 300, "#6E5A8A", 100, False),
    "counting_house": ("house", 320, 280, "#A08A5A", 100, False),
    # Doors and gates: opened, never walked through.
    "oak_door": ("door", 92, 140, "#5A3A22", 64, False),
    "star_gate": ("door", 150, 220, "#7C7F9A", 90, False),
    # Things to open.
    "chest": ("chest", 58, 46, "#8A5A2B", 58, True),
    "looted_chest": ("chest_open", 58, 46, "#6E4A26", 58, True),
    "signpost": ("signpost", 44, 84, "#FFD76A", 52, False),
    "wooden_sign": ("sign", 78, 96, "#8B6B43", 58, False),
    "notice_board": ("sign", 120, 126, "#6F5232", 70, True),
    "moon_crystal": ("crystal", 40, 72, "#BFD8FF", 56, False),
    "curio": ("interactable", 44, 80, "#FFD76A", 52, False),
    # Street and room furnishings.
    "fountain": ("fountain", 200, 130, "#9AA4AE", 110, True),
    "apple_fountain": ("fountain", 180, 140, "#C9A23A", 100, True),
    "barrel": ("barrel", 42, 58, "#7A4E2A", 44, True),
    "street_lamp": ("lamp", 34, 150, "#2E2E34", 40, True),
    "violet_lamp": ("lamp", 34, 160, "#3A2A4A", 40, True),
    "arcana_statue": ("statue", 74, 176, "#C8C2B0", 70, True),
    "eris_statue": ("statue", 90, 210, "#D4AF37", 80, True),
    "boulder": ("stone", 92, 62, "#7D7A73", 56, True),
    "standing_stone": ("stone", 58, 130, "#8E8C84", 56, True),
    "pillar": ("pillar", 50, 230, "#CFC8B6", 40, True),
    "crate": ("crate", 60, 56, "#9B7A4C", 44, True),
    "bookshelf": ("bookshelf", 124, 210, "#5C3B24", 60, True),
    "reading_table": ("table", 120, 52, "#7B5433", 60, True),
    "bar_counter": ("counter", 220, 64, "#6E4A2C", 70, True),
    "hearth": ("hearth", 180, 140, "#5E5A56", 80, True),
    "bench": ("bench", 110, 34, "#7A5A3A", 50, True),
    "fallen_log": ("log", 220, 40, "#5A4030", 60, True),
    "stage": ("stage", 280, 30, "#6A3E2A", 60, False),
    # Invisible walls: nothing drawn, yet nobody walks through.
    "invisible_wall": ("transparent", 60, 60, "#000000", 30, True),
}

# ---------------------------------------------------------------------------------------------
# Small builders.


def o(type_, x, y, **extra):
    entry = {"type": type_, "x": round(x), "y": round(y)}
    entry.update(extra)
    return entry


def lines(*texts, speaker=None):
    beats = []
    for text in texts:
        beat = {"text": text}
        if speaker:
            beat["speaker"] = speaker
        beats.append(beat)
    return beats


def signpost(x, y, label, *texts):
    """A signpost of the simple form: always the marker, always 44 × 84."""
    return {"x": x, "y": y, "r": 52, "label": label, "kind": "signpost", "dialogue": lines(*texts)}


def door(type_, x, y, to, label, text):
    return o(type_, x, y, label=label, effect={"text": text, "warp": to})


def chest(x, y, flag, label, text, done, **gift):
    effect = {"text": text}
    effect.update(gift)
    effect.update({"once": flag, "doneText": done, "finishedRender": "chest_open"})
    return o("chest", x, y, label=label, effect=effect)


def rect(x0, y0, x1, y1):
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]


def row(type_, x0, x1, y, step, rng=None, jitter=0, **extra):
    out = []
    x = x0
    while x <= x1 + 0.5:
        dx = rng.uniform(-jitter, jitter) if rng else 0
        dy = rng.uniform(-jitter, jitter) if rng else 0
        out.append(o(type_, x + dx, y + dy, **extra))
        x += step
    return out


def column(type_, x, y0, y1, step, rng=None, jitter=0):
    out = []
    y = y0
    while y <= y1 + 0.5:
        dx = rng.uniform(-jitter, jitter) if rng else 0
        dy = rng.uniform(-jitter, jitter) if rng else 0
        out.append(o(type_, x + dx, y + dy))
        y += step
    return out


class Grid:
    """An authored walk grid: every cell a rectangle touches is blocked ("1")."""

    def __init__(self, w, h, cell):
        self.cell = cell
        self.cols = math.ceil(w / cell)
        self.rows = math.ceil(h / cell)
        self.cells = [["0"] * self.cols for _ in range(self.rows)]

    def block(self, x0, y0, x1, y1):
        c = self.cell
        for r in range(max(0, int(y0 // c)), min(self.rows, math.ceil(y1 / c))):
            for k in range(max(0, int(x0 // c)), min(self.cols, math.ceil(x1 / c))):
                self.cells[r][k] = "1"

    def footprint(self, x, y, w, depth):
        """A building standing on its foot line at y: its walls reach `depth` behind (north of) it."""
        self.block(x - w / 2, y - depth, x + w / 2, y - 8)

    def json(self):
        return {"cellSize": self.cell, "grid": ["".join(r) for r in self.cells]}


def palette(name, sky_top, sky_bottom, horizon, ground):
    return {"name": name, "skyTop": sky_top, "skyBottom": sky_bottom, "horizon": horizon, "ground": ground}


def layers(*pairs):
    return [{"color": c, "parallax": p} for c, p in pairs]


EARTH_CALENDAR = {
    "weekdays": ["Sunday", "Moonday", "Marsday", "Mercuryday", "Jupiterday", "Venusday", "Saturnday"],
    "months": ["Deepfrost", "Thaw", "Seedfall", "Bloom", "Greenrise", "Highsun", "Emberheat", "Goldcrop",
               "Harvest", "Leaffall", "Mistwane", "Longnight"],
    "monthDays": [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31],
    "daysPerYear": 365,
    # The first day of term: Moonday, 4 Harvest.
    "epochDay": 246,
    "dayLength": 4,
}
EARTH_PHASES = ["Morning", "Afternoon", "Evening", "Night"]

ERIS_CALENDAR = {
    "weekdays": ["Appleday", "Quarrelday", "Whimday", "Tumultday", "Truceday"],
    "months": ["Gleam", "Clamor", "Riddle", "Hush", "Ember"],
    "monthDays": [73, 73, 73, 73, 73],
    "daysPerYear": 365,
    "epochDay": 100,
    # Eris turns a little slower: every second day has a fourth cycle, the Discord Hour.
    "dayLength": 3.5,
}
ERIS_PHASES = ["Brightrise", "Highglow", "Violet Dusk"]


def zone(name, planet, size, spawn, colours, cycles, phases, calendar, hills, **rest):
    out = {"name": name, "planet": planet}
    if "order" in rest:
        out["order"] = rest.pop("order")
    if rest.pop("interior", False):
        out["interior"] = True
    out["worldSize"] = {"w": size[0], "h": size[1]}
    out["spawn"] = {"x": spawn[0], "y": spawn[1]}
    out["skyTop"], out["skyBottom"], out["horizonColor"], out["groundColor"] = colours
    if "currency" in rest:
        out["currency"] = rest.pop("currency")
    out["cycles"] = cycles
    out["cyclePhases"] = phases
    if "leapPhase" in rest:
        out["leapPhase"] = rest.pop("leapPhase")
    out["calendar"] = calendar
    out["backgroundLayers"] = hills
    for key in ("props", "holes", "colliders", "interactables", "objects", "collision"):
        if key in rest:
            out[key] = rest.pop(key)
    assert not rest, rest
    return out


# ---------------------------------------------------------------------------------------------
# Earth: the grounds of the Zephyn Academy.


def earth():
    w, h = 2400, 2000
    grid = Grid(w, h, 50)
    rng = random.Random("earth")
    objects = []

    # The north: the hall between its two wings, a forest behind.
    objects += row("pine_tree", 120, 2280, 150, 150, rng, 24)
    objects += row("oak_tree", 200, 2200, 300, 200, rng, 30)
    objects += [
        o("academy_hall", 1200, 560, label="Academy Hall"),
        o("lecture_hall", 560, 680, label="Arcanum"),
        o("cottage", 1840, 680, w=340, label="Dormitory"),
        o("pillar", 1060, 596),
        o("pillar", 1340, 596),
    ]
    grid.footprint(1200, 560, 520, 190)
    grid.footprint(560, 680, 330, 150)
    grid.footprint(1840, 680, 330, 140)
    objects.append(
        door("oak_door", 1200, 576, "academy_library", "Library",
             "The great doors swing inward on the smell of old paper and candle wax."))
    objects.append(o("notice_board", 880, 780, label="Duel ladder", dialogue=[
        {"text": "DUEL LADDER — first week of Harvest."},
        {"text": "1. Zephyr (the Fool). 2. Zephyr again, under a false moustache. 3. Nobody else dared."},
        {"text": "Someone has pinned a note below: 'Challengers welcome. Bring snacks.'"},
    ]))

    # The plaza: a fountain between the statues of the first two arcana, lamps round it.
    objects += [
        o("fountain", 1200, 1000, label="Fountain", dialogue=lines(
            "Coins glitter on the bottom of the basin, each one a wish for a lucky first draw.")),
        o("arcana_statue", 960, 1000, label="The Fool", dialogue=lines(
            "THE FOOL — 0. A traveller steps off a cliff with a smile and a small white dog.",
            "The plaque adds, in fresher letters: 'Still smiling. Still falling. — Z.'")),
        o("arcana_statue", 1440, 1000, color="#B9C4D0", label="The Magician", dialogue=lines(
            "THE MAGICIAN — I. One hand to the sky, one to the ground: as above, so below.",
            "The four tools of the suits lie at the statue's feet, polished by students' hands.")),
    ]
    for x, y in ((1010, 860), (1390, 860), (1010, 1150), (1390, 1150), (1090, 1320), (1310, 1320),
                 (1090, 1480), (1310, 1480), (1090, 1760), (1310, 1760)):
        objects.append(o("street_lamp", x, y))
    objects.append(o("moon_crystal", 1200, 1200, label="Moonlit shard", cycles=["Night"], effect={
        "text": "A sliver of moonlight has hardened on the flagstones. It is warm, and it is worth something.",
        "money": 15, "once": "shard.earth_plaza", "consume": True}))

    # The west garden: hedges round a bench, the old well and a chest.
    colliders = []
    objects += row("hedge_bush", 240, 800, 900, 70)
    objects += row("hedge_bush", 240, 800, 1500, 70)
    objects += column("hedge_bush", 200, 960, 1440, 70)
    objects += column("hedge_bush", 840, 960, 1100, 70)
    objects += column("hedge_bush", 840, 1320, 1440, 70)
    colliders += [rect(220, 885, 820, 915), rect(220, 1485, 820, 1515), rect(185, 900, 215, 1500),
                  rect(825, 900, 855, 1120), rect(825, 1300, 855, 1500)]
    objects += [
        o("birch_tree", 330, 1020), o("birch_tree", 700, 1380), o("bench", 600, 1050),
        o("flower_bush", 380, 1400), o("flower_bush", 440, 1420), o("flower_bush", 650, 1180),
        o("flower_bush", 300, 1260),
        chest(420, 1150, "chest.earth_garden", "Garden chest",
              "Under the hedge roots, a chest the gardeners forgot. Inside: a health potion.",
              "The chest is empty but for a few dry leaves.", item="health_potion"),
    ]
    holes = [{"x": 620, "y": 1300, "r": 44}]
    interactables = [signpost(560, 1340, "Old well",
                              "The old well. Students drop a card down it before exams; none have come back up.")]

    # The east: the Star Gate to Eris beyond the collapsed duelling pit.
    holes.append({"x": 1760, "y": 1330, "r": 120})
    objects += [
        door("star_gate", 2120, 1080, "eris_bazaar", "Star Gate",
             "The ring of the gate fills with violet light. Through it you smell spice and hear an argument."),
        o("standing_stone", 2030, 1010), o("standing_stone", 2210, 1010),
        o("barrel", 1640, 1190), o("barrel", 1690, 1200), o("crate", 1600, 1470),
        o("wooden_sign", 1900, 1230, label="Warning", dialogue=lines(
            "DANGER. The old duelling pit fell in when a Tower card was played indoors.",
            "Keep out. That means you, Zephyr.")),
        o("barrel", 2020, 760), o("barrel", 2070, 785), o("crate", 2120, 760), o("street_lamp", 1650, 760),
    ]
    # The pit's broken railing.
    colliders += [rect(1620, 1190, 1660, 1230), rect(1860, 1190, 1900, 1230)]

    # Trees along the sides and the south corners.
    objects += column("oak_tree", 70, 450, 1900, 170, rng, 20)
    objects += column("pine_tree", 2330, 450, 1900, 170, rng, 20)
    objects += row("birch_tree", 300, 940, 1920, 160, rng, 16)
    objects += row("birch_tree", 1460, 2100, 1920, 160, rng, 16)
    # The south lawn, where the avenue comes in from the road.
    objects += [o("bench", 940, 1640), o("bench", 1460, 1640), o("flower_bush", 860, 1700), o("flower_bush", 900, 1730),
                o("flower_bush", 1500, 1710), o("flower_bush", 1540, 1690), o("hedge_bush", 600, 1780),
                o("hedge_bush", 680, 1790), o("hedge_bush", 1720, 1780), o("hedge_bush", 1800, 1790)]

    interactables.insert(0, signpost(
        1270, 1530, "Signpost", "ZEPHYN ACADEMY. North: the Academy Hall and the library.",
        "West: the gardens. East: the Star Gate to Eris. Mind the pit."))

    return zone(
        "Zephyn Academy", "Earth", (w, h), (1200, 1610),
        ("#7DB8E8", "#DDEFF7", "#86B27A", "#4C7A45"),
        [palette("Dawn", "#E8A27C", "#FFD9B0", "#9DAF76", "#4E6E43"),
         palette("Noon", "#7DB8E8", "#DDEFF7", "#86B27A", "#4C7A45"),
         palette("Dusk", "#5B4C8A", "#F2A46B", "#7E8B5C", "#3D5A38"),
         palette("Night", "#0E1630", "#2B3A63", "#2F4A3A", "#1C2E22")],
        EARTH_PHASES, EARTH_CALENDAR,
        layers(("#9FBFD6", 0.08), ("#7FA86F", 0.2), ("#5E8A55", 0.35), ("#4A7246", 0.5)),
        order=1,
        props=[{"x": 1150, "y": 1410, "w": 60, "h": 30, "color": "#8A8A86", "kind": "stone"},
               {"x": 2260, "y": 1560, "w": 70, "h": 40, "color": "#7D7A73", "kind": "stone"}],
        holes=holes, colliders=colliders, interactables=interactables, objects=objects, collision=grid.json())


# ---------------------------------------------------------------------------------------------
# Earth: the Whispering Woods, north of the academy. No walk grid: every tree stands on its roots.


def woods():
    w, h = 2600, 2200
    rng = random.Random("woods")
    objects = []
    objects += row("pine_tree", 100, 2500, 120, 110, rng, 26)
    objects += row("pine_tree", 160, 2440, 260, 140, rng, 30)
    objects += column("pine_tree", 80, 380, 2120, 120, rng, 20)
    objects += column("oak_tree", 200, 440, 2060, 190, rng, 26)
    objects += column("pine_tree", 2520, 380, 2120, 120, rng, 20)
    objects += column("oak_tree", 2400, 440, 2060, 190, rng, 26)

    # Groves on both sides of the path north, which stays open between x 1080 and 1520.
    def grove(x0, x1, y0, y1, count, seed):
        g = random.Random(seed)
        kinds = ["oak_tree", "pine_tree", "birch_tree", "pine_tree"]
        out = []
        while len(out) < count:
            x, y = g.uniform(x0, x1), g.uniform(y0, y1)
            if all(math.hypot(x - e["x"], y - e["y"]) > 120 for e in out):
                out.append(o(g.choice(kinds), x, y))
        return out

    objects += grove(420, 1000, 1320, 2100, 13, "grove-sw")
    objects += grove(1620, 2280, 1760, 2120, 6, "grove-s")
    objects += grove(1620, 2280, 1120, 1500, 8, "grove-se")
    objects += grove(1000, 1520, 340, 480, 4, "grove-n")

    # The stone circle in the clearing, open to the south.
    cx, cy, radius = 1300, 800, 230
    for k in range(9):
        a = math.radians(-90 + 360 * k / 10 + 18)
        if 60 < math.degrees(a) % 360 < 120:
            continue
        objects.append(o("standing_stone", cx + radius * math.cos(a), cy + radius * 0.8 * math.sin(a)))
    objects += [
        o("arcana_statue", cx, cy - 40, color="#7F8F74", label="The Hermit", dialogue=lines(
            "THE HERMIT — IX. Moss has grown over the old man's cloak, but his lantern is scrubbed clean.",
            "Someone still comes here to tend it.")),
        chest(cx - 120, cy + 40, "chest.woods_stones", "Mossy chest",
              "Between the stones lies a chest gone green with moss. Inside, a card in oilcloth: Insight.",
              "Only moss and an oilcloth wrapper are left.", card="spell_diamonds_insight"),
    ]
    props = []
    for k in range(8):
        a = 2 * math.pi * k / 8
        props.append({"x": round(cx + 120 + 46 * math.cos(a)), "y": round(cy + 70 + 30 * math.sin(a)), "w": 26,
                      "h": 26, "color": "#C0443A", "kind": "mushroom"})

    # The Gloom Ravine to the west, fenced where the path comes close; burrows to the east.
    holes = [{"x": 620, "y": 960, "r": 150}, {"x": 1900, "y": 1620, "r": 30}, {"x": 2010, "y": 1660, "r": 26},
             {"x": 840, "y": 560, "r": 34}]
    objects += [o("invisible_wall", 820, 880), o("invisible_wall", 830, 960), o("invisible_wall", 820, 1040)]
    objects += row("bramble", 360, 900, 1240, 64)
    colliders = [rect(330, 1225, 930, 1255)]

    # A fallen oak across the east path, and the hermit's hut beyond it.
    objects.append(o("fallen_log", 1860, 980))
    colliders.append(rect(1750, 965, 1970, 995))
    objects += [
        o("hermit_hut", 2060, 640, label="Hermit's hut", dialogue=lines(
            "A hut of split logs. The door is barred from the inside, and a kettle is singing behind it.",
            "Whoever lives here is not expecting company.")),
        o("barrel", 1900, 660), o("barrel", 1930, 700), o("street_lamp", 2220, 690, color="#3A3024"),
        o("looted_chest", 2200, 760),
    ]
    colliders.append(rect(1940, 580, 2180, 632))
    objects.append(o("moon_crystal", 1640, 820, label="Moonbloom", cycles=["Night"], effect={
        "text": "A moonbloom opens at your feet and gives up a drop of silver dew: a healing draught.",
        "item": "healing_draught", "once": "bloom.woods_clearing", "consume": True}))

    interactables = [
        signpost(1400, 1700, "Signpost", "WHISPERING WOODS. The path runs north to the old stones.",
                 "West: the Gloom Ravine. Keep to the path; the ravine keeps what it takes."),
        signpost(960, 1000, "Ravine sign", "The Gloom Ravine. A cold wind rises out of it and whispers your name.",
                 "It gets your name slightly wrong."),
        signpost(1760, 1080, "Signpost", "East: the hermit's hut. Climb over the log, or walk round it."),
    ]
    return zone(
        "Whispering Woods", "Earth", (w, h), (1300, 1800),
        ("#8FBCD9", "#DCEBE0", "#6E9A6A", "#34553A"),
        [palette("Mist", "#A9C7C0", "#E6EEE0", "#7FA08A", "#38573C"),
         palette("Canopy", "#8FBCD9", "#DCEBE0", "#6E9A6A", "#34553A"),
         palette("Gloaming", "#6A4E7E", "#D9986E", "#5C7A5A", "#2A4430"),
         palette("Deep Night", "#0B1424", "#1F2E48", "#22382C", "#13221A")],
        EARTH_PHASES, EARTH_CALENDAR,
        layers(("#6D8F84", 0.06), ("#3F6A4C", 0.18), ("#2F5A3C", 0.32), ("#244A30", 0.5)),
        order=2, props=props, holes=holes, colliders=colliders, interactables=interactables, objects=objects)


# ---------------------------------------------------------------------------------------------
# Eris: the Bazaar of Discord, with its own money.


def eris():
    w, h = 2400, 2100
    grid = Grid(w, h, 50)
    rng = random.Random("eris")
    objects = []
    # The city wall along the north, with towers of the old town behind it.
    grid.block(0, 250, w, 330)
    objects += row("guildhall", 200, 2200, 240, 500, rng, 10, label="Old town", blocks=False)
    objects += [
        o("guildhall", 680, 600, label="Guildhall of Quarrels"),
        o("tavern_house", 1200, 620, label="The Golden Apple"),
        o("counting_house", 1720, 600, label="Counting House"),
    ]
    grid.footprint(680, 600, 310, 150)
    grid.footprint(1200, 620, 390, 170)
    grid.footprint(1720, 600, 310, 150)
    objects.append(door("oak_door", 1200, 636, "golden_apple_tavern", "Tavern door",
                        "Warm air, a fiddle and a hundred arguments spill out as the door opens."))

    # Two rows of stalls on each side of the main lane.
    colours = ["#C0563E", "#3E8AC0", "#C09A3E", "#8A3EC0", "#3EC08A", "#C03E7A"]
    k = 0
    for y in (1000, 1300):
        for x in (420, 640, 860, 1540, 1760, 1980):
            objects.append(o("market_stall", x, y, color=colours[k % len(colours)], label="Stall"))
            grid.footprint(x, y, 160, 90)
            k += 1
    objects += [o("barrel", 520, 1030), o("crate", 955, 1020), o("barrel", 1640, 1330), o("crate", 2075, 1320),
                o("barrel", 330, 1320), o("crate", 1450, 1030)]

    # The square: Eris and her apple, lamps down the lane.
    objects += [
        o("eris_statue", 1200, 1020, label="Eris", dialogue=lines(
            "ERIS, who threw the golden apple. The inscription reads: TO THE FAIREST.",
            "Every few days somebody scratches out FAIREST and writes their own name.")),
        o("apple_fountain", 1200, 1260, label="Apple fountain", dialogue=lines(
            "Water pours from a bronze apple into a basin full of shards. Wishing here starts fights.")),
    ]
    for x, y in ((1060, 860), (1340, 860), (1060, 1420), (1340, 1420), (1060, 1580), (1340, 1580), (1060, 1880),
                 (1340, 1880)):
        objects.append(o("violet_lamp", x, y))
    objects.append(o("notice_board", 900, 760, label="Notices", dialogue=[
        {"text": "WANTED: a duellist with steady hands. Ask at the Golden Apple."},
        {"text": "LOST: one argument. Reward if returned unsettled."},
        {"text": "Prices in the bazaar are in Discord Shards, to the hundredth. Haggling is compulsory."},
    ]))

    # The Rift to the east, railed where the lane passes; the Star Gate home to the west.
    holes = [{"x": 2050, "y": 1560, "r": 110}]
    objects += [o("invisible_wall", 1910, 1470), o("invisible_wall", 1900, 1560), o("invisible_wall", 1910, 1650)]
    colliders = [rect(1880, 1440, 1900, 1680)]
    objects += [
        door("star_gate", 300, 1500, "earth", "Star Gate",
             "The gate's ring turns blue and green. Beyond it: wet grass and the academy bells."),
        o("standing_stone", 210, 1440, color="#9A88B0"), o("standing_stone", 390, 1440, color="#9A88B0"),
    ]
    # A wagon's load of crates left at the gate, roped together.
    objects += row("crate", 160, 440, 1640, 70)
    colliders.append(rect(130, 1625, 470, 1655))
    objects.append(chest(1980, 760, "chest.eris_counting", "Strongbox",
                         "A strongbox behind the counting house, its lock long since picked. 25 shards rattle inside.",
                         "Empty. Someone has left an IOU in its place.", money=25))
    # Low walls: before the old town, and along the south edge on both sides of the way in.
    props = [{"x": 60 + 120 * k, "y": 360, "w": 80, "h": 60, "color": "#5A3E70", "kind": "stone"}
             for k in range(20) if not 5 <= k <= 14]
    props += [{"x": 60 + 120 * k, "y": 2050, "w": 90, "h": 70, "color": "#5A3E70", "kind": "stone"}
              for k in range(20) if not 8 <= k <= 11]
    objects += [o("market_stall", 640, 1860, color="#3E8AC0", label="Stall"),
                o("market_stall", 1760, 1860, color="#C09A3E", label="Stall"),
                o("barrel", 760, 1880), o("crate", 1640, 1880)]
    grid.footprint(640, 1860, 160, 90)
    grid.footprint(1760, 1860, 160, 90)
    interactables = [
        signpost(1290, 1620, "Signpost", "BAZAAR OF DISCORD. North: the Golden Apple. East: the Rift. West: the "
                 "Star Gate home.", "Everything here is for sale, except peace and quiet."),
        signpost(1820, 1480, "Rift sign", "THE RIFT. Do not throw things into it. It throws them back."),
    ]
    return zone(
        "Bazaar of Discord", "Eris", (w, h), (1200, 1700),
        ("#C6A6F0", "#F4DDF0", "#B08AA8", "#7A5A6E"),
        [palette("Brightrise", "#F0B3D0", "#FFE6D0", "#C49AA8", "#7E5E70"),
         palette("Highglow", "#C6A6F0", "#F4DDF0", "#B08AA8", "#7A5A6E"),
         palette("Goldshift", "#F4C46A", "#FCE7C0", "#B9907A", "#7A5A58"),
         palette("Violet Dusk", "#5A2E7A", "#D47AA0", "#7A5A80", "#4E3654"),
         palette("Starfall", "#180A2A", "#3A2256", "#3E2C4E", "#261A30")],
        ERIS_PHASES, ERIS_CALENDAR,
        layers(("#8E6FB8", 0.07), ("#7A55A0", 0.2), ("#5E3F80", 0.35), ("#482E66", 0.5)),
        order=3, currency={"id": "shards", "symbol": "◈", "name": "Discord Shards", "decimals": 2},
        leapPhase="Discord Hour", props=props, holes=holes, colliders=colliders, interactables=interactables,
        objects=objects, collision=grid.json())


# ---------------------------------------------------------------------------------------------
# Interiors: out of the zone cycle, entered and left by their doors.


def library():
    w, h = 1600, 1300
    objects = []
    shelves = ["#5C3B24", "#6B4A2E", "#4E3220", "#7A5634"]
    for k, x in enumerate(range(150, 1451, 145)):
        objects.append(o("bookshelf", x, 150, color=shelves[k % 4]))
    for y in (420, 620):
        objects += [o("bookshelf", x, y, color=shelves[(x // 10 + y) % 4]) for x in (210, 370, 1230, 1390)]
    objects += [o("pillar", 560, 300), o("pillar", 1040, 300), o("pillar", 560, 790), o("pillar", 1040, 790)]
    objects += [
        o("reading_table", 660, 560), o("reading_table", 940, 560),
        o("street_lamp", 590, 575, h=110, color="#5A4A3A"), o("street_lamp", 1010, 575, h=110, color="#5A4A3A"),
        o("arcana_statue", 800, 330, color="#B9C4D0", label="The Magician", dialogue=lines(
            "The Magician again, in white marble, pointing up at the painted stars of the dome.",
            "Cipher, the academy's Magician, had it carved with a wink. The sculptor refused.")),
        o("moon_crystal", 800, 700, label="Scrying orb", dialogue=lines(
            "A glass orb on a brass stand. Inside, a tiny storm plays out a duel between two cards.",
            "The Tower is winning. It usually is.")),
        o("bar_counter", 380, 890, color="#5C3B24", label="Librarian's desk", dialogue=lines(
            "The librarian's desk. A bell, a ledger of overdue books and a sign: BACK IN FIVE CYCLES.")),
        chest(200, 960, "chest.library_strongbox", "Strongbox",
              "Behind the desk, an unlocked strongbox holds a stick of enchanted chalk for duelling circles.",
              "The strongbox holds only chalk dust now.", item="enchanted_chalk"),
        o("wooden_sign", 300, 520, label="Shelf sign", dialogue=lines(
            "ASTRONOMY AND THE ARCANA. Someone has shelved a cookbook here on purpose.")),
        o("wooden_sign", 1300, 520, label="Shelf sign", dialogue=lines(
            "DUELLING THEORY. The thickest book is titled 'Flow, and How to Run Out of It'.")),
        o("curio", 1350, 880, label="Returned books", showIf="day>=2", dialogue=lines(
            "A cart of books returned overnight. On top: 'A Fool's Guide to Falling', read to pieces.")),
        door("oak_door", 600, 1250, "earth", "Way out", "You step back out into the academy grounds."),
    ]
    colliders = [rect(270, 860, 490, 920), rect(1145, 790, 1255, 800)]
    holes = [{"x": 1200, "y": 870, "r": 60}]
    interactables = [signpost(700, 930, "Lectern", "LIBRARY OF THE ZEPHYN. Silence, please. Duels outside.",
                              "The stairwell east leads down to the archives. It is roped off, and the rope is "
                              "winning.")]
    return zone(
        "Library of the Zephyn", "Earth", (w, h), (800, 1090),
        ("#2A2340", "#5A4A6A", "#4A3426", "#6B4A32"),
        [palette("Lamplit Dawn", "#2A2340", "#6A5070", "#4E3628", "#6E4C34"),
         palette("Reading Hours", "#30284A", "#7A6280", "#56402E", "#76543A"),
         palette("Candle Dusk", "#2A1C34", "#5A3C48", "#46301F", "#62442E"),
         palette("Night Study", "#120C1C", "#2E2236", "#32241A", "#4A3424")],
        EARTH_PHASES, EARTH_CALENDAR,
        layers(("#3A2A20", 0.05), ("#4A3426", 0.15), ("#5A4030", 0.3)),
        interior=True, holes=holes, colliders=colliders, interactables=interactables, objects=objects)


def tavern():
    w, h = 1500, 1200
    objects = []
    objects += [o("barrel", x, 170 + (k % 2) * 18) for k, x in enumerate(range(260, 700, 55))]
    objects += [o("bar_counter", 400, 300), o("bar_counter", 620, 300)]
    objects += [
        o("eris_statue", 860, 250, w=60, h=120, label="Golden apple", dialogue=lines(
            "A golden apple on a pedestal behind the bar. It is glued down. There was an incident.")),
        o("invisible_wall", 770, 330),
        o("hearth", 1250, 240),
        o("street_lamp", 1110, 260, h=120, color="#3A2418"), o("street_lamp", 1390, 260, h=120, color="#3A2418"),
        o("reading_table", 500, 600, color="#6A4430"), o("reading_table", 800, 560, color="#6A4430"),
        o("reading_table", 1100, 620, color="#6A4430"),
        o("barrel", 430, 640, w=34, h=40), o("barrel", 870, 600, w=34, h=40), o("barrel", 1170, 660, w=34, h=40),
        o("stage", 1300, 540, w=200),
        o("bench", 480, 690), o("bench", 1080, 710), o("crate", 200, 800), o("crate", 250, 830),
        o("bookshelf", 130, 230, color="#4A2E20", h=160, label="Bottle rack", dialogue=lines(
            "Bottles of every colour, labelled in a hurried hand: APPLE. APPLE, STRONGER. DO NOT.")),
        o("notice_board", 1000, 150, label="Tonight", dialogue=lines(
            "TONIGHT AT THE GOLDEN APPLE: duels, fiddles, and whatever starts after the duels.",
            "Winners drink free. Losers explain themselves.")),
        chest(1380, 880, "chest.tavern_lost_found", "Lost and found",
              "The lost-and-found box. Under three odd gloves lie 12 shards nobody has claimed.",
              "Three odd gloves. Nobody wants them either.", money=12),
        door("oak_door", 560, 1150, "eris_bazaar", "Way out", "The noise of the bazaar swallows you again."),
    ]
    colliders = [rect(280, 275, 740, 325), rect(240, 660, 250, 740)]
    holes = [{"x": 300, "y": 700, "r": 46}]
    interactables = [signpost(660, 850, "Sign", "THE GOLDEN APPLE. Settle your quarrels at the tables, not the bar.",
                              "Mind the cellar hatch. It opens when it likes.")]
    return zone(
        "The Golden Apple", "Eris", (w, h), (750, 980),
        ("#6A4430", "#B07A50", "#5A3A2A", "#7A5238"),
        [palette("Opening", "#5A3A2A", "#A0704A", "#5A3A2A", "#7A5238"),
         palette("Busy Hours", "#6A4430", "#B07A50", "#62402E", "#805840"),
         palette("Lamplight", "#3A2418", "#8A5030", "#4A2E20", "#6A4430"),
         palette("Last Call", "#1C120C", "#4A2C1C", "#32201A", "#503624")],
        ERIS_PHASES, ERIS_CALENDAR,
        layers(("#3A2418", 0.05), ("#4A2E20", 0.16), ("#5A3A2A", 0.3)),
        interior=True, currency={"id": "shards", "symbol": "◈", "name": "Discord Shards", "decimals": 2},
        leapPhase="Discord Hour", holes=holes, colliders=colliders, interactables=interactables, objects=objects)


ZONE_BUILDERS = {
    "earth": earth,
    "whispering_woods": woods,
    "eris_bazaar": eris,
    "academy_library": library,
    "golden_apple_tavern": tavern,
}

# ---------------------------------------------------------------------------------------------
# The check before writing: the walk model as the game builds it, coarsely, to find a spawn that
# stands in something or a door that no walk reaches.


def point_in_polygon(poly, x, y):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < xi + (xj - xi) * (y - yi) / (yj - yi):
            inside = not inside
        j = i
    return inside


def walk_model(z):
    size = z["worldSize"]
    grid = z.get("collision", {}).get("grid")
    cell = z.get("collision", {}).get("cellSize", 50)
    cols, rows = math.ceil(size["w"] / cell), math.ceil(size["h"] / cell)
    raw = [[bool(grid) and r < len(grid) and k < len(grid[r]) and grid[r][k] != "0" for k in range(cols)]
           for r in range(rows)]
    circles = []
    props = list(z.get("props", []))
    for e in z.get("objects", []):
        render, ow, oh, colour, reach, blocks = CATALOGUE[e["type"]]
        ow = e.get("w", ow)
        blocks = e.get("blocks", blocks)
        if blocks:
            circles.append((e["x"], e["y"], ow * 0.45))
        if "effect" not in e and "dialogue" not in e:
            props.append({"x": e["x"], "y": e["y"], "w": ow})
    if not grid:
        circles += [(p["x"], p["y"], p.get("w", 60) * 0.45) for p in props]
    circles += [(hole["x"], hole["y"], hole.get("r", 120) * 0.9) for hole in z.get("holes", [])]
    polygons = z.get("colliders", [])

    def blocked(x, y):
        k, r = min(max(int(x // cell), 0), cols - 1), min(max(int(y // cell), 0), rows - 1)
        if raw[r][k]:
            return True
        if any(point_in_polygon(p, x, y) for p in polygons):
            return True
        return any((x - cx) ** 2 + (y - cy) ** 2 <= cr * cr for cx, cy, cr in circles)

    return blocked


def reachable(blocked, size, start, goal, step=20):
    """A breadth-first walk over a fine lattice of free points."""
    sx, sy = round(start[0] / step), round(start[1] / step)
    gx, gy = round(goal[0] / step), round(goal[1] / step)
    seen = {(sx, sy)}
    frontier = [(sx, sy)]
    while frontier:
        nxt = []
        for x, y in frontier:
            if abs(x - gx) <= 1 and abs(y - gy) <= 1:
                return True
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                p = (x + dx, y + dy)
                px, py = p[0] * step, p[1] * step
                if p in seen or not (4 <= px <= size["w"] - 4 and 4 <= py <= size["h"] - 4):
                    continue
                seen.add(p)
                if not blocked(px, py):
                    nxt.append(p)
        frontier = nxt
    return False


def check(zone_id, z):
    blocked = walk_model(z)
    spawn = (z["spawn"]["x"], z["spawn"]["y"])
    assert not blocked(*spawn), f"{zone_id}: the spawn {spawn} is blocked"
    for e in z.get("objects", []):
        assert e["type"] in CATALOGUE, f"{zone_id}: unknown object {e['type']}"
        warp = e.get("effect", {}).get("warp")
        if warp is None:
            continue
        assert warp in ZONE_BUILDERS, f"{zone_id}: a door to {warp}, which is no zone"
        reach = e.get("r", CATALOGUE[e["type"]][4])
        dx, dy = spawn[0] - e["x"], spawn[1] - e["y"]
        d = math.hypot(dx, dy) or 1.0
        approach = (e["x"] + dx / d * (reach + 24), e["y"] + dy / d * (reach + 24))
        assert not blocked(*approach), f"{zone_id}: the way to the door to {warp} is blocked at {approach}"
        assert reachable(blocked, z["worldSize"], spawn, approach), f"{zone_id}: no walk reaches the door to {warp}"


# ---------------------------------------------------------------------------------------------
# Writing: one line per placed thing, so a zone file reads (and diffs) as a list of what stands where.


def dump(value, indent=0):
    pad = " " * indent
    inner = " " * (indent + 2)
    flat = json.dumps(value, ensure_ascii=False)
    if isinstance(value, dict) and "grid" in value:
        rows = ",\n".join(inner + "  " + json.dumps(r) for r in value["grid"])
        return "{\n" + f'{inner}"cellSize": {value["cellSize"]},\n{inner}"grid": [\n{rows}\n{inner}]\n{pad}}}'
    if isinstance(value, dict) and (indent == 0 or len(flat) > 100):
        parts = [f"{inner}{json.dumps(k)}: {dump(v, indent + 2)}" for k, v in value.items()]
        return "{\n" + ",\n".join(parts) + "\n" + pad + "}"
    if isinstance(value, list) and any(isinstance(v, (dict, list)) for v in value):
        return "[\n" + ",\n".join(inner + json.dumps(v, ensure_ascii=False) for v in value) + "\n" + pad + "]"
    return flat


def main():
    os.makedirs(OBJECTS, exist_ok=True)
    os.makedirs(ZONES, exist_ok=True)
    for object_id, (render, w, h, colour, reach, blocks) in CATALOGUE.items():
        entry = {"id": object_id, "render": render, "w": w, "h": h, "color": colour, "interactR": reach,
                 "blocks": blocks}
        with open(os.path.join(OBJECTS, object_id + ".json"), "w", encoding="utf-8") as f:
            f.write(json.dumps(entry, indent=2) + "\n")
    for zone_id, build in ZONE_BUILDERS.items():
        z = build()
        check(zone_id, z)
        with open(os.path.join(ZONES, zone_id + ".json"), "w", encoding="utf-8") as f:
            f.write(dump(z) + "\n")
    print(f"wrote {len(CATALOGUE)} objects and {len(ZONE_BUILDERS)} zones")


if __name__ == "__main__":
    main()
