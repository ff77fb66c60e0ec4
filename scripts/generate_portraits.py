#!/usr/bin/python3
"""Draws the portrait of every shipped computer opponent: assets/portraits/<personality id>.svg.

Each portrait is a bust on a square of 512 x 512: the character in the colours of its personality
file (the backdrop from its primary colour, clothes from its primary and secondary, trims and the
motif in its accent), before the motif of its arcana (the Fool's rising sun and white rose, the
Magician's lemniscate, the Tower struck by lightning ...). Hair, headwear, face and clothes follow
the character sheet: gender, age and archetype.

The script also writes each personality file's "portraitPath" and leaves the files otherwise as
they were. Run it with the system Python (see scripts/setup.sh):
    scripts/generate_portraits.py [--no-json]
"""
import argparse
import glob
import json
import math
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PERSONALITY_DIR = os.path.join(ROOT, "assets", "ai_personalities")
OUT_DIR = os.path.join(ROOT, "assets", "portraits")
ASSET_PREFIX = "assets/portraits/"
SIZE = 512
CX = 256
INK = "#1B1420"


# ------------------------------------------------------------------------------------------------
# Colours.

def parse(hex_text):
    h = hex_text.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexof(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in c)


def mix(a, b, t):
    a, b = parse(a), parse(b)
    return hexof(tuple(x * (1 - t) + y * t for x, y in zip(a, b)))


def dark(c, t):
    return mix(c, "#000000", t)


def light(c, t):
    return mix(c, "#FFFFFF", t)


def luminance(c):
    r, g, b = parse(c)
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255


# ------------------------------------------------------------------------------------------------
# The document: gradients in its defs, shapes in its body.

class Svg:
    def __init__(self):
        self.defs = []
        self.body = []
        self.ids = 0

    def _id(self, kind):
        self.ids += 1
        return f"{kind}{self.ids}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self._id("g")
        parts = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
        self.defs.append(f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{parts}</linearGradient>')
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, units=None):
        gid = self._id("r")
        parts = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
        extra = f' gradientUnits="{units}"' if units else ""
        self.defs.append(f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}" fx="{cx}" fy="{cy}"{extra}>'
                         f'{parts}</radialGradient>')
        return f"url(#{gid})"

    def add(self, text):
        self.body.append(text)

    def path(self, d, fill="none", stroke=None, width=0, opacity=1.0, cap="round", extra=""):
        st = f' stroke="{stroke}" stroke-width="{width}" stroke-linecap="{cap}" stroke-linejoin="round"' if stroke else ""
        op = f' opacity="{opacity}"' if opacity != 1.0 else ""
        self.add(f'<path d="{d}" fill="{fill}"{st}{op}{extra}/>')

    def ellipse(self, cx, cy, rx, ry, fill="none", stroke=None, width=0, opacity=1.0, rotate=0):
        st = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
        op = f' opacity="{opacity}"' if opacity != 1.0 else ""
        tr = f' transform="rotate({rotate} {cx} {cy})"' if rotate else ""
        self.add(f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}"{st}{op}{tr}/>')

    def circle(self, cx, cy, r, fill="none", stroke=None, width=0, opacity=1.0):
        self.ellipse(cx, cy, r, r, fill, stroke, width, opacity)

    def polygon(self, points, fill="none", stroke=None, width=0, opacity=1.0):
        pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
        st = f' stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round"' if stroke else ""
        op = f' opacity="{opacity}"' if opacity != 1.0 else ""
        self.add(f'<polygon points="{pts}" fill="{fill}"{st}{op}/>')

    def group(self, transform, inner):
        self.add(f'<g transform="{transform}">')
        inner()
        self.add("</g>")

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512" width="512" height="512">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.body) + "\n</svg>\n")


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def glow(svg, cx, cy, r, color, strength=0.6):
    svg.circle(cx, cy, r, svg.radial([(0, color, strength), (0.45, color, strength * 0.45), (1, color, 0)]))


# ------------------------------------------------------------------------------------------------
# The motifs of the arcana, drawn behind the bust in the accent colour.

def motif_rose_sun(svg, c):
    rays = []
    for k in range(13):
        a = math.radians(180 + k * 15)
        rays.append(f"M {400 + 70 * math.cos(a):.1f} {190 + 70 * math.sin(a):.1f} "
                    f"L {400 + 150 * math.cos(a):.1f} {190 + 150 * math.sin(a):.1f}")
    sun = light(c["primary"], 0.45)
    glow(svg, 400, 190, 190, sun, 0.45)
    svg.path(" ".join(rays), stroke=sun, width=9, opacity=0.75)
    svg.circle(400, 190, 62, svg.radial([(0, "#FFFDE7", 1), (1, sun, 1)]), stroke=dark(c["primary"], 0.2), width=4)
    rose(svg, 104, 150, 40, "#FFFFFF", "#E8E2D8")


def rose(svg, x, y, r, petal, shade):
    for k in range(5):
        a = math.radians(k * 72 - 90)
        svg.ellipse(x + r * 0.5 * math.cos(a), y + r * 0.5 * math.sin(a), r * 0.55, r * 0.45, petal, stroke=INK,
                    width=2.4, rotate=k * 72)
    svg.circle(x, y, r * 0.42, shade, stroke=INK, width=2.2)
    svg.path(f"M {x - r * 0.2} {y} C {x - r * 0.2} {y - r * 0.25}, {x + r * 0.25} {y - r * 0.25}, {x + r * 0.2} {y + r * 0.1}",
             stroke=INK, width=2, opacity=0.7)
    svg.path(f"M {x + r * 0.2} {y + r * 0.9} C {x + r * 0.5} {y + r * 1.6}, {x + r * 0.2} {y + r * 2.2}, {x + r * 0.6} {y + r * 2.8}",
             stroke="#4E7D3A", width=6)


def motif_lemniscate(svg, c):
    glow(svg, CX, 90, 150, c["accent"], 0.45)
    d = "M 256 90 C 226 50, 166 50, 166 90 C 166 130, 226 130, 256 90 C 286 50, 346 50, 346 90 C 346 130, 286 130, 256 90 Z"
    svg.path(d, stroke=dark(c["accent"], 0.3), width=16, opacity=0.9)
    svg.path(d, stroke=light(c["accent"], 0.2), width=8)
    for x, y, r in ((70, 200, 14), (442, 200, 14), (96, 330, 9), (416, 330, 9), (60, 96, 8), (452, 96, 8)):
        svg.polygon(star_points(x, y, r, r * 0.4, 4), light(c["accent"], 0.3), opacity=0.9)


def motif_pillars(svg, c):
    glow(svg, CX, 210, 210, c["accent"], 0.35)
    for x, fill, letter in ((62, "#20202A", "B"), (450, "#EDEBE4", "J")):
        svg.path(f"M {x - 30} 512 L {x - 30} 110 L {x + 30} 110 L {x + 30} 512 Z", svg.linear(
            [(0, light(fill, 0.15), 1), (1, dark(fill, 0.25), 1)], 0, 0, 1, 0), stroke=INK, width=3)
        svg.path(f"M {x - 40} 110 L {x + 40} 110 L {x + 34} 90 L {x - 34} 90 Z", dark(fill, 0.1), stroke=INK, width=3)
        ink = "#EDEBE4" if fill == "#20202A" else "#20202A"
        if letter == "B":
            svg.path(f"M {x - 9} 150 L {x - 9} 186 M {x - 9} 150 C {x + 14} 150, {x + 14} 168, {x - 9} 168 "
                     f"C {x + 16} 168, {x + 16} 186, {x - 9} 186", stroke=ink, width=4)
        else:
            svg.path(f"M {x + 6} 150 L {x + 6} 178 C {x + 6} 190, {x - 12} 190, {x - 12} 178", stroke=ink, width=4)
    svg.path("M 340 60 A 70 70 0 1 0 340 200 A 96 96 0 0 1 340 60 Z", light(c["accent"], 0.4), opacity=0.85)


def motif_venus(svg, c):
    glow(svg, CX, 200, 220, c["accent"], 0.3)
    svg.circle(CX, 150, 92, stroke=c["accent"], width=14, opacity=0.55)
    svg.path("M 256 242 L 256 330 M 216 290 L 296 290", stroke=c["accent"], width=14, opacity=0.55)
    for side in (-1, 1):
        x0 = CX + side * 170
        svg.path(f"M {x0} 512 C {x0 + side * 6} 420, {x0 - side * 4} 330, {x0 + side * 10} 250", stroke="#C9A54A", width=5)
        for k in range(7):
            y = 270 + k * 30
            svg.ellipse(x0 + side * 12, y, 8, 16, "#E5C25E", stroke=INK, width=1.6, rotate=side * 30)
            svg.ellipse(x0 - side * 8, y + 12, 8, 16, "#E5C25E", stroke=INK, width=1.6, rotate=-side * 30)


def motif_throne(svg, c):
    stone = mix(c["secondary"], "#808080", 0.3)
    svg.path("M 76 512 L 76 120 L 436 120 L 436 512 Z", svg.linear([(0, light(stone, 0.1), 1), (1, dark(stone, 0.4), 1)]),
             stroke=INK, width=4)
    svg.path("M 96 512 L 96 140 L 416 140 L 416 512 Z", stroke=dark(stone, 0.5), width=3)
    for side in (-1, 1):
        x = CX + side * 180
        svg.path(f"M {x} 150 C {x + side * 40} 120, {x + side * 40} 60, {x} 60 C {x - side * 30} 60, {x - side * 34} 100, "
                 f"{x - side * 10} 110 C {x + side * 6} 114, {x + side * 14} 96, {x + side * 2} 88",
                 stroke=c["accent"], width=12)
        svg.path(f"M {x} 150 C {x + side * 40} 120, {x + side * 40} 60, {x} 60 C {x - side * 30} 60, {x - side * 34} 100, "
                 f"{x - side * 10} 110 C {x + side * 6} 114, {x + side * 14} 96, {x + side * 2} 88",
                 stroke=INK, width=2, opacity=0.6)


def motif_keys(svg, c):
    glow(svg, CX, 200, 220, c["accent"], 0.3)
    svg.path("M 256 40 L 256 200 M 220 70 L 292 70 M 206 104 L 306 104 M 192 138 L 320 138",
             stroke=c["accent"], width=12, opacity=0.75)
    for side, color in ((-1, "#E1BE59"), (1, "#C9CDD6")):
        def key(color=color):
            svg.path("M 256 150 L 256 420", stroke=color, width=14)
            svg.circle(256, 430, 26, stroke=color, width=12)
            svg.path("M 256 170 L 290 170 M 256 200 L 282 200", stroke=color, width=12)
        svg.group(f"rotate({side * 32} 256 420)", key)


def motif_heart(svg, c):
    glow(svg, CX, 100, 200, "#FFF4C8", 0.5)
    for k in range(16):
        a = math.radians(180 + k * 12)
        svg.path(f"M {CX + 70 * math.cos(a):.1f} {96 + 70 * math.sin(a):.1f} L {CX + 240 * math.cos(a):.1f} {96 + 240 * math.sin(a):.1f}",
                 stroke=light(c["accent"], 0.2), width=6, opacity=0.55)
    svg.circle(CX, 96, 56, light(c["accent"], 0.3), stroke=c["accent"], width=4)
    d = "M 256 470 C 120 380, 60 290, 110 230 C 150 190, 220 200, 256 260 C 292 200, 362 190, 402 230 C 452 290, 392 380, 256 470 Z"
    svg.path(d, c["primary"], opacity=0.35)


def motif_wheel_canopy(svg, c):
    for k in range(9):
        x, y = 50 + k * 52, 46 + (k % 2) * 22
        svg.polygon(star_points(x, y, 12, 5, 6), light(c["accent"], 0.2), opacity=0.9)
    svg.circle(CX, 250, 200, stroke=c["accent"], width=10, opacity=0.45)
    svg.circle(CX, 250, 160, stroke=c["accent"], width=4, opacity=0.35)
    for k in range(8):
        a = math.radians(k * 45)
        svg.path(f"M {CX + 40 * math.cos(a):.1f} {250 + 40 * math.sin(a):.1f} L {CX + 196 * math.cos(a):.1f} {250 + 196 * math.sin(a):.1f}",
                 stroke=c["accent"], width=8, opacity=0.45)


def motif_lion(svg, c):
    glow(svg, CX, 230, 240, c["accent"], 0.25)
    mane = []
    for k in range(28):
        a = math.radians(k * (360 / 28))
        r = 220 if k % 2 == 0 else 176
        mane.append((CX + r * math.cos(a), 250 + r * math.sin(a)))
    svg.polygon(mane, dark(c["primary"], 0.15), opacity=0.6)
    d = "M 256 70 C 236 44, 196 44, 196 70 C 196 96, 236 96, 256 70 C 276 44, 316 44, 316 70 C 316 96, 276 96, 256 70 Z"
    svg.path(d, stroke=light(c["accent"], 0.1), width=10)


def motif_lantern(svg, c):
    glow(svg, 410, 140, 170, "#FFE9A8", 0.6)
    svg.path("M 410 40 L 410 70", stroke="#3A3030", width=5)
    svg.path("M 380 70 L 440 70 L 452 96 L 368 96 Z", "#3A3030", stroke=INK, width=2)
    svg.path("M 372 96 L 448 96 L 440 200 L 380 200 Z", svg.linear([(0, "#FFF3C2", 1), (1, "#F2B84B", 1)]),
             stroke="#3A3030", width=6)
    svg.polygon(star_points(410, 148, 26, 12, 6), "#FFFFFF", opacity=0.95)
    svg.path("M 376 200 L 444 200 L 436 216 L 384 216 Z", "#3A3030")
    for x, y in ((70, 90), (120, 50), (40, 180)):
        svg.polygon(star_points(x, y, 6, 2.4, 4), "#FFFFFF", opacity=0.6)


def motif_fortune(svg, c):
    svg.circle(CX, 230, 216, stroke=c["accent"], width=16, opacity=0.55)
    svg.circle(CX, 230, 176, stroke=c["secondary"], width=10, opacity=0.55)
    svg.circle(CX, 230, 120, stroke=c["accent"], width=5, opacity=0.5)
    for k in range(8):
        a = math.radians(k * 45 + 22.5)
        svg.path(f"M {CX + 120 * math.cos(a):.1f} {230 + 120 * math.sin(a):.1f} L {CX + 216 * math.cos(a):.1f} {230 + 216 * math.sin(a):.1f}",
                 stroke=c["accent"], width=7, opacity=0.55)
        b = math.radians(k * 45)
        svg.circle(CX + 196 * math.cos(b), 230 + 196 * math.sin(b), 9, light(c["accent"], 0.3), opacity=0.8)


def motif_scales(svg, c):
    glow(svg, CX, 200, 220, c["accent"], 0.3)
    svg.path("M 256 20 L 256 180", stroke=light(c["accent"], 0.2), width=12)
    svg.path("M 232 52 L 280 52", stroke=c["accent"], width=12)
    svg.polygon([(246, 20), (266, 20), (256, 2)], light(c["accent"], 0.2))
    svg.path("M 86 110 L 426 110", stroke=c["accent"], width=8)
    for x in (86, 426):
        svg.path(f"M {x} 110 L {x - 40} 190 M {x} 110 L {x + 40} 190", stroke=c["accent"], width=3)
        svg.path(f"M {x - 50} 190 L {x + 50} 190 C {x + 40} 222, {x - 40} 222, {x - 50} 190 Z", c["accent"], stroke=INK,
                 width=2.5)


def motif_tau(svg, c):
    wood = "#6B4A2E"
    svg.path("M 256 0 L 256 150 M 120 30 L 392 30", stroke=wood, width=30)
    svg.path("M 256 0 L 256 150 M 120 30 L 392 30", stroke=INK, width=2, opacity=0.5)
    for x in (150, 200, 310, 360):
        svg.ellipse(x, 46, 10, 6, "#6E9C46", stroke=INK, width=1.5)
    glow(svg, CX, 220, 170, c["accent"], 0.7)
    svg.circle(CX, 216, 112, stroke=light(c["accent"], 0.2), width=10, opacity=0.9)


def motif_rose_banner(svg, c):
    svg.path("M 380 0 C 360 120, 330 240, 300 512", stroke="#4A3B2E", width=12)
    svg.path("M 380 30 L 496 48 L 470 110 L 496 172 L 370 150 Z", "#15151A", stroke="#E6E6E6", width=4)
    rose(svg, 432, 100, 24, "#FFFFFF", "#DADADA")
    svg.path("M 60 40 C 160 10, 250 40, 300 110 C 230 70, 150 60, 80 90 Z", "#C9CCD6", stroke=INK, width=3)
    svg.path("M 80 90 L 40 400", stroke="#4A3B2E", width=10)
    glow(svg, CX, 240, 200, c["accent"], 0.25)


def motif_cups(svg, c):
    glow(svg, CX, 200, 220, c["accent"], 0.3)
    svg.path("M 120 160 C 180 40, 330 40, 392 160", stroke="#7FD3F7", width=14, opacity=0.8)
    svg.path("M 120 160 C 180 40, 330 40, 392 160", stroke="#FFFFFF", width=4, opacity=0.8)
    for x, flip in ((104, 1), (408, -1)):
        def cup(x=x):
            svg.path(f"M {x - 34} 150 L {x + 34} 150 C {x + 34} 200, {x + 10} 214, {x} 214 L {x} 240 L {x + 22} 252 "
                     f"L {x - 22} 252 L {x} 240 L {x} 214 C {x - 10} 214, {x - 34} 200, {x - 34} 150 Z", "#E6C25A",
                     stroke=INK, width=3)
        svg.group(f"rotate({flip * -25} {x} 190)", cup)
    svg.polygon([(CX, 24), (CX - 22, 62), (CX + 22, 62)], light(c["accent"], 0.2), stroke=INK, width=2)


def motif_pentagram(svg, c):
    glow(svg, CX, 200, 240, "#FF3D00", 0.25)
    for side in (-1, 1):
        svg.path(f"M {CX + side * 60} 300 C {CX + side * 120} 140, {CX + side * 220} 90, {CX + side * 250} 60 "
                 f"L {CX + side * 236} 150 L {CX + side * 250} 200 L {CX + side * 210} 230 L {CX + side * 226} 290 "
                 f"L {CX + side * 170} 300 L {CX + side * 160} 360 Z", dark(c["primary"], 0.45), stroke=INK, width=3)
    pts = star_points(CX, 110, 80, 32, 5, 90)
    svg.polygon(pts, stroke=c["accent"], width=6, opacity=0.85)
    svg.circle(CX, 110, 88, stroke=c["accent"], width=4, opacity=0.7)


def motif_tower(svg, c):
    svg.path("M 340 512 L 360 170 L 470 170 L 490 512 Z", svg.linear([(0, "#9A9387", 1), (1, "#4A453E", 1)], 0, 0, 1, 0),
             stroke=INK, width=4)
    for y in range(200, 512, 40):
        svg.path(f"M 356 {y} L 476 {y}", stroke=INK, width=2, opacity=0.4)
    svg.path("M 346 170 L 484 170 L 470 140 L 360 140 Z", "#6E685E", stroke=INK, width=3)
    svg.path("M 380 300 L 400 300 L 400 340 L 380 340 Z M 430 240 L 450 240 L 450 280 L 430 280 Z", "#FFB23E")
    svg.path("M 300 0 L 330 70 L 300 80 L 352 160 L 338 96 L 366 86 L 346 0 Z", "#FFEA00", stroke=INK, width=3)
    for x, y in ((380, 120), (452, 110), (420, 128)):
        svg.path(f"M {x - 12} {y + 20} C {x - 16} {y}, {x} {y - 20}, {x} {y - 30} C {x + 6} {y - 12}, {x + 16} {y}, "
                 f"{x + 12} {y + 20} Z", "#FF6D00", opacity=0.9)
    glow(svg, 320, 80, 160, "#FFEA00", 0.3)


def motif_great_star(svg, c):
    glow(svg, CX, 100, 230, light(c["accent"], 0.2), 0.6)
    svg.polygon(star_points(CX, 96, 86, 26, 8), light(c["accent"], 0.1), stroke=dark(c["accent"], 0.2), width=2)
    svg.polygon(star_points(CX, 96, 56, 18, 8, -67.5), "#FFFFFF", opacity=0.9)
    for x, y, r in ((70, 80, 26), (442, 80, 26), (50, 210, 20), (462, 210, 20), (110, 300, 16), (402, 300, 16), (256, 230, 0)):
        if r:
            svg.polygon(star_points(x, y, r, r * 0.32, 8), light(c["accent"], 0.05), opacity=0.9)


def motif_moon_face(svg, c):
    glow(svg, 110, 110, 170, "#E0F7FA", 0.5)
    svg.path("M 150 24 A 88 88 0 1 0 150 200 A 118 118 0 0 1 150 24 Z", "#F1F4E6", stroke=INK, width=3)
    svg.path("M 76 94 C 82 88, 90 88, 94 94", stroke=INK, width=3)
    svg.path("M 84 146 C 90 150, 98 150, 102 144", stroke=INK, width=3)
    svg.path("M 70 118 C 76 124, 82 124, 86 118", stroke=INK, width=2.5)
    for x in (60, 452):
        svg.path(f"M {x - 36} 512 L {x - 30} 300 L {x + 30} 300 L {x + 36} 512 Z", dark(c["secondary"], 0.2), stroke=INK,
                 width=3)
        svg.path(f"M {x - 40} 300 L {x - 40} 280 L {x - 24} 280 L {x - 24} 290 L {x - 8} 290 L {x - 8} 280 L {x + 8} 280 "
                 f"L {x + 8} 290 L {x + 24} 290 L {x + 24} 280 L {x + 40} 280 L {x + 40} 300 Z", dark(c["secondary"], 0.1),
                 stroke=INK, width=3)
        svg.path(f"M {x - 8} 340 L {x + 8} 340 L {x + 8} 370 L {x - 8} 370 Z", "#FFE082")
    for k in range(12):
        svg.circle(90 + k * 30, 250 + (k % 3) * 10, 3, "#FFFFFF", opacity=0.6)


def motif_sun_face(svg, c):
    glow(svg, CX, 120, 250, "#FFF59D", 0.7)
    rays = []
    for k in range(24):
        a = math.radians(k * 15)
        r1, r2 = 106, 190 if k % 2 == 0 else 150
        mid = math.radians(k * 15 + 6)
        rays.append(f"M {CX + r1 * math.cos(a):.1f} {120 + r1 * math.sin(a):.1f} "
                    f"Q {CX + (r1 + r2) / 2 * math.cos(mid):.1f} {120 + (r1 + r2) / 2 * math.sin(mid):.1f} "
                    f"{CX + r2 * math.cos(a):.1f} {120 + r2 * math.sin(a):.1f}")
    svg.path(" ".join(rays), stroke=c["primary"], width=12, opacity=0.85)
    svg.circle(CX, 120, 100, svg.radial([(0, "#FFFDE7", 1), (1, c["primary"], 1)]), stroke="#E0A800", width=4)
    for x in (54, 458):
        svg.path(f"M {x} 512 L {x} 330", stroke="#4E7D3A", width=8)
        for k in range(12):
            a = math.radians(k * 30)
            svg.ellipse(x + 30 * math.cos(a), 310 + 30 * math.sin(a), 18, 8, "#FDD835", stroke=INK, width=1.5,
                        rotate=k * 30)
        svg.circle(x, 310, 18, "#6D4C41", stroke=INK, width=2)


def motif_trumpet(svg, c):
    for cx, cy in ((90, 70), (430, 90)):
        for dx, dy, r in ((-44, 14, 30), (0, 0, 40), (44, 12, 32), (16, 26, 30), (-20, 28, 28)):
            svg.circle(cx + dx, cy + dy, r, "#F5F7FA", stroke="#B0BEC5", width=3)
        for dx, dy, r in ((-44, 14, 27), (0, 0, 37), (44, 12, 29), (16, 26, 27), (-20, 28, 25)):
            svg.circle(cx + dx, cy + dy, r, "#F5F7FA")
    glow(svg, CX, 140, 220, c["accent"], 0.4)
    svg.path("M 120 80 L 330 210", stroke="#E6C25A", width=14)
    svg.path("M 316 196 L 380 170 L 360 250 Z", "#E6C25A", stroke=INK, width=3)
    svg.path("M 170 112 L 280 180 L 262 230 L 150 160 Z", "#FFFFFF", stroke=INK, width=2)
    svg.path("M 215 150 L 235 162 M 210 170 L 240 150", stroke=c["secondary"], width=7)


def motif_wreath(svg, c):
    glow(svg, CX, 250, 220, c["accent"], 0.3)
    for k in range(36):
        a = math.radians(k * 10)
        x, y = CX + 196 * math.cos(a), 250 + 230 * math.sin(a)
        svg.ellipse(x, y, 20, 9, "#4E8C3A" if k % 2 else "#6FAF4E", stroke=INK, width=1.5, rotate=k * 10 + 60)
    for x, y in ((CX, 20), (CX, 480)):
        svg.path(f"M {x - 30} {y} C {x - 10} {y - 14}, {x + 10} {y + 14}, {x + 30} {y}", stroke=c["secondary"], width=10)


def motif_golden_apple(svg, c):
    for k in range(8):
        a = math.radians(k * 45)
        x2, y2 = CX + 230 * math.cos(a), 230 + 230 * math.sin(a)
        svg.path(f"M {CX + 60 * math.cos(a):.1f} {230 + 60 * math.sin(a):.1f} L {x2:.1f} {y2:.1f}", stroke=c["secondary"],
                 width=10, opacity=0.5)
        tip = [(x2 + 20 * math.cos(a), y2 + 20 * math.sin(a)),
               (x2 + 14 * math.cos(a + 2.2), y2 + 14 * math.sin(a + 2.2)),
               (x2 + 14 * math.cos(a - 2.2), y2 + 14 * math.sin(a - 2.2))]
        svg.polygon(tip, c["secondary"], opacity=0.5)
    glow(svg, 400, 110, 120, c["accent"], 0.6)
    svg.path("M 400 72 C 350 50, 330 120, 360 160 C 380 186, 394 178, 400 172 C 406 178, 420 186, 440 160 "
             "C 470 120, 450 50, 400 72 Z", svg.radial([(0, "#FFF3A0", 1), (1, "#E0A800", 1)], 0.4, 0.35, 0.7),
             stroke=INK, width=3)
    svg.path("M 400 72 C 402 56, 408 46, 416 40", stroke="#5D4037", width=5)
    svg.ellipse(424, 52, 14, 7, "#6FAF4E", stroke=INK, width=1.5, rotate=-30)


MOTIFS = {
    "rose_sun": motif_rose_sun, "lemniscate": motif_lemniscate, "pillars": motif_pillars, "venus": motif_venus,
    "throne": motif_throne, "keys": motif_keys, "heart": motif_heart, "canopy": motif_wheel_canopy,
    "lion": motif_lion, "lantern": motif_lantern, "fortune": motif_fortune, "scales": motif_scales,
    "tau": motif_tau, "rose_banner": motif_rose_banner, "cups": motif_cups, "pentagram": motif_pentagram,
    "tower": motif_tower, "great_star": motif_great_star, "moon_face": motif_moon_face, "sun_face": motif_sun_face,
    "trumpet": motif_trumpet, "wreath": motif_wreath, "golden_apple": motif_golden_apple,
}


# ------------------------------------------------------------------------------------------------
# The bust: clothes, neck, head, face, hair and headwear.

HEAD_CX, HEAD_CY = 256, 228


def head_path(cx, cy, rx, ry, jaw):
    return (f"M {cx} {cy - ry} C {cx + rx * 0.58} {cy - ry}, {cx + rx} {cy - ry * 0.56}, {cx + rx} {cy} "
            f"C {cx + rx} {cy + ry * 0.52}, {cx + rx * jaw} {cy + ry * 1.0}, {cx} {cy + ry * 1.06} "
            f"C {cx - rx * jaw} {cy + ry * 1.0}, {cx - rx} {cy + ry * 0.52}, {cx - rx} {cy} "
            f"C {cx - rx} {cy - ry * 0.56}, {cx - rx * 0.58} {cy - ry}, {cx} {cy - ry} Z")


def draw_clothes(svg, look):
    main, second, trim = look["cloth"], look["cloth2"], look["trim"]
    style = look["clothes"]
    body_fill = svg.linear([(0, light(main, 0.12), 1), (1, dark(main, 0.35), 1)], 0, 0, 0.3, 1)
    shoulders = "M 30 512 C 36 430, 92 392, 176 376 L 336 376 C 420 392, 476 430, 482 512 Z"
    if style == "armor":
        svg.path(shoulders, svg.linear([(0, "#D5DBE3", 1), (1, "#6F7884", 1)], 0, 0, 0.3, 1), stroke=INK, width=4)
        for side in (-1, 1):
            svg.ellipse(CX + side * 160, 420, 78, 50, svg.linear([(0, light(main, 0.2), 1), (1, dark(main, 0.3), 1)]),
                        stroke=INK, width=4, rotate=side * 18)
            svg.path(f"M {CX + side * 110} 420 C {CX + side * 150} 396, {CX + side * 196} 400, {CX + side * 226} 430",
                     stroke=trim, width=5)
        svg.path("M 206 380 L 306 380 L 290 512 L 222 512 Z", light(main, 0.05), stroke=INK, width=3)
        svg.polygon(star_points(CX, 450, 26, 11, 8), trim, stroke=INK, width=2)
        return
    svg.path(shoulders, body_fill, stroke=INK, width=4)
    if style in ("robe", "hooded"):
        svg.path("M 214 376 L 298 376 L 286 512 L 226 512 Z", second, stroke=INK, width=3)
        svg.path("M 256 380 L 256 512", stroke=trim, width=8)
        svg.path("M 206 372 C 220 392, 292 392, 306 372", stroke=trim, width=7)
        if style == "hooded":
            svg.path("M 150 392 C 170 350, 200 330, 256 344 C 312 330, 342 350, 362 392 C 320 410, 192 410, 150 392 Z",
                     svg.linear([(0, light(main, 0.1), 1), (1, dark(main, 0.3), 1)]), stroke=INK, width=4)
    elif style == "gown":
        svg.path("M 190 378 C 206 440, 306 440, 322 378 Z", look["skin"], stroke=INK, width=3)
        svg.path("M 184 376 C 202 448, 310 448, 328 376", stroke=trim, width=7)
        svg.path("M 204 392 C 222 432, 290 432, 308 392", stroke=second, width=4, opacity=0.9)
        svg.circle(CX, 430, 9, second, stroke=INK, width=2)
    elif style == "cloak":
        svg.path("M 214 378 L 256 452 L 298 378 Z", second, stroke=INK, width=3)
        for side in (-1, 1):
            svg.path(f"M {CX + side * 40} 374 C {CX + side * 110} 400, {CX + side * 160} 460, {CX + side * 176} 512 "
                     f"L {CX + side * 226} 512 C {CX + side * 210} 440, {CX + side * 150} 390, {CX + side * 60} 368 Z",
                     dark(second, 0.25), stroke=INK, width=3)
        svg.circle(CX, 392, 14, trim, stroke=INK, width=3)
    else:  # tunic
        svg.path("M 214 376 L 256 446 L 298 376 Z", look["skin"], stroke=INK, width=3)
        svg.path("M 206 374 L 256 456 L 306 374", stroke=trim, width=8)
        svg.path("M 120 512 C 130 470, 150 440, 170 424", stroke=dark(main, 0.4), width=3, opacity=0.6)
        svg.path("M 392 512 C 382 470, 362 440, 342 424", stroke=dark(main, 0.4), width=3, opacity=0.6)
    if style != "gown":
        svg.circle(CX + 96, 436, 12, trim, stroke=INK, width=2.5)


def draw_back_hair(svg, look):
    style, hair = look["hair"], look["hair_color"]
    fill = svg.linear([(0, light(hair, 0.12), 1), (1, dark(hair, 0.3), 1)])
    if style == "long":
        svg.path("M 170 200 C 150 290, 150 360, 140 430 C 200 450, 312 450, 372 430 C 362 360, 362 290, 342 200 Z",
                 fill, stroke=INK, width=4)
    elif style == "mane":
        pts = []
        for k in range(22):
            a = math.radians(k * (360 / 22))
            r = 142 if k % 2 == 0 else 118
            pts.append((HEAD_CX + r * math.cos(a), HEAD_CY + 10 + r * 1.08 * math.sin(a)))
        svg.polygon(pts, fill, stroke=INK, width=4)
    elif style == "wild":
        pts = []
        for k in range(18):
            a = math.radians(180 + k * (180 / 17))
            r = 128 if k % 2 == 0 else 98
            pts.append((HEAD_CX + r * math.cos(a), HEAD_CY - 4 + r * math.sin(a)))
        pts += [(HEAD_CX + 120, HEAD_CY + 70), (HEAD_CX + 92, HEAD_CY + 130), (HEAD_CX - 92, HEAD_CY + 130),
                (HEAD_CX - 120, HEAD_CY + 70)]
        svg.polygon(pts, fill, stroke=INK, width=4)


def draw_head(svg, look):
    cx, cy, rx, ry = HEAD_CX, HEAD_CY, look["head_rx"], 80
    skin = look["skin"]
    svg.path(f"M {cx - 30} 290 L {cx - 32} 384 C {cx - 10} 396, {cx + 10} 396, {cx + 32} 384 L {cx + 30} 290 Z",
             svg.linear([(0, dark(skin, 0.25), 1), (0.4, skin, 1)]), stroke=INK, width=3)
    for side in (-1, 1):
        svg.ellipse(cx + side * (rx - 2), cy + 12, 13, 22, skin, stroke=INK, width=3)
        svg.ellipse(cx + side * (rx - 1), cy + 13, 5, 11, dark(skin, 0.2))
    face = svg.radial([(0, light(skin, 0.12), 1), (0.7, skin, 1), (1, dark(skin, 0.12), 1)], 0.42, 0.4, 0.7)
    svg.path(head_path(cx, cy, rx, ry, look["jaw"]), face, stroke=INK, width=4)
    blush = "#E57373"
    for side in (-1, 1):
        svg.ellipse(cx + side * 40, cy + 40, 14, 8, blush, opacity=0.3 if look["female"] else 0.16)
    if look["age"] == "elder":
        for side in (-1, 1):
            svg.path(f"M {cx + side * 46} {cy + 4} l {side * 8} 4 M {cx + side * 46} {cy + 12} l {side * 8} 2",
                     stroke=dark(skin, 0.35), width=2)
            svg.path(f"M {cx + side * 22} {cy + 46} C {cx + side * 26} {cy + 56}, {cx + side * 24} {cy + 64}, "
                     f"{cx + side * 18} {cy + 70}", stroke=dark(skin, 0.3), width=2, opacity=0.7)


def draw_face(svg, look):
    cx, cy = HEAD_CX, HEAD_CY
    ey = cy + 10
    dx = 26 if look["head_rx"] >= 64 else 24
    size = 1.2 if look["age"] == "child" else 1.0
    for side in (-1, 1):
        x = cx + side * dx
        eyes = look["eyes"]
        if eyes == "closed":
            svg.path(f"M {x - 13} {ey} C {x - 6} {ey + 7}, {x + 6} {ey + 7}, {x + 13} {ey}", stroke=INK, width=3.5)
        else:
            w, h = 14 * size, (6 if eyes == "narrow" else 9) * size
            svg.path(f"M {x - w} {ey} C {x - w * 0.6} {ey - h}, {x + w * 0.6} {ey - h}, {x + w} {ey} "
                     f"C {x + w * 0.6} {ey + h * 0.8}, {x - w * 0.6} {ey + h * 0.8}, {x - w} {ey} Z", "#FBFAF6",
                     stroke=INK, width=2.5)
            r = 6.5 * size if eyes != "narrow" else 5
            svg.circle(x, ey, r, svg.radial([(0, light(look["iris"], 0.3), 1), (1, dark(look["iris"], 0.3), 1)]))
            svg.circle(x, ey, r * 0.45, "#140E14")
            svg.circle(x - r * 0.35, ey - r * 0.4, r * 0.3, "#FFFFFF")
            lid = h if eyes != "narrow" else h + 1
            svg.path(f"M {x - w - 1} {ey + 1} C {x - w * 0.6} {ey - lid - 1}, {x + w * 0.6} {ey - lid - 1}, {x + w + 1} {ey - 1}",
                     stroke=INK, width=4 if look["female"] else 3)
            if look["female"]:
                svg.path(f"M {x + side * w} {ey - 2} l {side * 6} -5", stroke=INK, width=2.5)
        brow_y = ey - 22
        tilt = {"stern": 6, "raised": -5, "soft": 0, "sad": -8}[look["brows"]]
        svg.path(f"M {x - side * 14} {brow_y + (tilt if side < 0 else 0) + 2} "
                 f"Q {x} {brow_y - 5}, {x + side * 15} {brow_y + (tilt if side > 0 else 0) + 3}",
                 stroke=dark(look["brow_color"], 0.15), width=5 if not look["female"] else 3.5)
    svg.path(f"M {cx + 2} {cy + 26} C {cx + 8} {cy + 40}, {cx + 6} {cy + 46}, {cx - 2} {cy + 48}", stroke=dark(look["skin"], 0.4),
             width=2.5)
    my = cy + 66 if look["age"] != "child" else cy + 62
    lips = look.get("lips", "#7A2E2E")
    mouth = look["mouth"]
    if mouth == "smile":
        svg.path(f"M {cx - 18} {my - 2} C {cx - 8} {my + 8}, {cx + 8} {my + 8}, {cx + 18} {my - 2}", stroke=lips, width=3.5)
    elif mouth == "grin":
        svg.path(f"M {cx - 20} {my - 4} C {cx - 10} {my + 16}, {cx + 10} {my + 16}, {cx + 20} {my - 4} Z", "#6E1F26",
                 stroke=INK, width=2.5)
        svg.path(f"M {cx - 17} {my - 2} C {cx - 8} {my + 3}, {cx + 8} {my + 3}, {cx + 17} {my - 2} Z", "#FFFFFF")
    elif mouth == "smirk":
        svg.path(f"M {cx - 16} {my + 2} C {cx - 4} {my + 5}, {cx + 10} {my + 2}, {cx + 20} {my - 7}", stroke=lips, width=3.5)
    elif mouth == "frown":
        svg.path(f"M {cx - 16} {my + 4} C {cx - 6} {my - 3}, {cx + 6} {my - 3}, {cx + 16} {my + 4}", stroke=lips, width=3.5)
    else:  # calm
        svg.path(f"M {cx - 14} {my + 1} C {cx - 5} {my + 3}, {cx + 5} {my + 3}, {cx + 14} {my + 1}", stroke=lips, width=3.5)


def draw_beard(svg, look):
    beard = look.get("beard")
    if not beard:
        return
    cx, cy, hair = HEAD_CX, HEAD_CY, look["beard_color"]
    fill = svg.linear([(0, light(hair, 0.15), 1), (1, dark(hair, 0.2), 1)])
    if beard == "long":
        svg.path(f"M {cx - 62} {cy + 20} C {cx - 60} {cy + 110}, {cx - 30} {cy + 170}, {cx} {cy + 200} "
                 f"C {cx + 30} {cy + 170}, {cx + 60} {cy + 110}, {cx + 62} {cy + 20} "
                 f"C {cx + 40} {cy + 70}, {cx - 40} {cy + 70}, {cx - 62} {cy + 20} Z", fill, stroke=INK, width=3.5)
        for dx in (-24, 0, 24):
            svg.path(f"M {cx + dx} {cy + 90} C {cx + dx * 1.1} {cy + 130}, {cx + dx * 0.8} {cy + 160}, {cx + dx * 0.5} {cy + 180}",
                     stroke=dark(hair, 0.3), width=2, opacity=0.6)
    elif beard == "short":
        svg.path(f"M {cx - 64} {cy + 14} C {cx - 62} {cy + 70}, {cx - 30} {cy + 96}, {cx} {cy + 98} "
                 f"C {cx + 30} {cy + 96}, {cx + 62} {cy + 70}, {cx + 64} {cy + 14} "
                 f"C {cx + 44} {cy + 58}, {cx - 44} {cy + 58}, {cx - 64} {cy + 14} Z", fill, stroke=INK, width=3)
    elif beard == "goatee":
        svg.path(f"M {cx - 16} {cy + 80} C {cx - 12} {cy + 110}, {cx + 12} {cy + 110}, {cx + 16} {cy + 80} Z", fill,
                 stroke=INK, width=2.5)
    svg.path(f"M {cx - 28} {cy + 58} C {cx - 14} {cy + 48}, {cx - 4} {cy + 52}, {cx} {cy + 56} "
             f"C {cx + 4} {cy + 52}, {cx + 14} {cy + 48}, {cx + 28} {cy + 58} C {cx + 14} {cy + 62}, {cx - 14} {cy + 62}, "
             f"{cx - 28} {cy + 58} Z", fill, stroke=INK, width=2.5)


def draw_front_hair(svg, look):
    style, hair = look["hair"], look["hair_color"]
    cx, cy = HEAD_CX, HEAD_CY
    fill = svg.linear([(0, light(hair, 0.2), 1), (1, dark(hair, 0.15), 1)])
    shine = light(hair, 0.45)
    if style in ("none", "hood"):
        return
    if style == "curls" or style == "mane":
        for k in range(11):
            a = math.radians(190 + k * 16)
            r = 74
            svg.circle(cx + r * math.cos(a), cy - 6 + r * 1.02 * math.sin(a), 22, fill, stroke=INK, width=3)
        for x in (-40, -14, 14, 40):
            svg.circle(cx + x, cy - 62, 18, fill, stroke=INK, width=3)
        return
    cap = (f"M {cx - 72} {cy + 10} C {cx - 80} {cy - 70}, {cx - 40} {cy - 96}, {cx} {cy - 96} "
           f"C {cx + 40} {cy - 96}, {cx + 80} {cy - 70}, {cx + 72} {cy + 10} ")
    if style == "short":
        d = cap + (f"C {cx + 66} {cy - 28}, {cx + 50} {cy - 44}, {cx + 36} {cy - 46} C {cx + 28} {cy - 28}, {cx + 12} {cy - 30}, "
                   f"{cx + 6} {cy - 44} C {cx - 6} {cy - 26}, {cx - 24} {cy - 28}, {cx - 30} {cy - 44} "
                   f"C {cx - 46} {cy - 34}, {cx - 64} {cy - 24}, {cx - 72} {cy + 10} Z")
    elif style in ("swept", "long", "bun"):
        d = cap + (f"C {cx + 64} {cy - 30}, {cx + 40} {cy - 50}, {cx + 10} {cy - 54} C {cx - 20} {cy - 52}, {cx - 50} {cy - 40}, "
                   f"{cx - 62} {cy - 6} C {cx - 66} {cy - 2}, {cx - 70} {cy + 4}, {cx - 72} {cy + 10} Z")
    else:  # wild
        d = cap + (f"L {cx + 58} {cy - 30} L {cx + 44} {cy - 22} L {cx + 34} {cy - 50} L {cx + 16} {cy - 30} L {cx} {cy - 56} "
                   f"L {cx - 14} {cy - 30} L {cx - 32} {cy - 52} L {cx - 44} {cy - 24} L {cx - 60} {cy - 34} Z")
    svg.path(d, fill, stroke=INK, width=4)
    svg.path(f"M {cx - 40} {cy - 80} C {cx - 20} {cy - 90}, {cx + 10} {cy - 90}, {cx + 30} {cy - 82}", stroke=shine, width=5,
             opacity=0.6)
    if style == "long":
        for side in (-1, 1):
            svg.path(f"M {cx + side * 72} {cy - 10} C {cx + side * 86} {cy + 60}, {cx + side * 84} {cy + 120}, "
                     f"{cx + side * 96} {cy + 176} L {cx + side * 70} {cy + 178} C {cx + side * 66} {cy + 120}, "
                     f"{cx + side * 62} {cy + 60}, {cx + side * 56} {cy} Z", fill, stroke=INK, width=3.5)
    if style == "bun":
        svg.circle(cx, cy - 104, 30, fill, stroke=INK, width=4)


def draw_headwear(svg, look):
    kind = look.get("headwear")
    cx, cy = HEAD_CX, HEAD_CY
    top = cy - 92
    trim, gold, silver = look["trim"], "#E3BE55", "#D9DEE6"
    if not kind:
        return
    if kind == "feather_cap":
        svg.path(f"M {cx - 78} {top + 42} C {cx - 70} {top - 30}, {cx + 40} {top - 40}, {cx + 92} {top + 6} "
                 f"C {cx + 60} {top + 10}, {cx + 30} {top + 24}, {cx + 74} {top + 40} Z", look["cloth"], stroke=INK, width=4)
        svg.path(f"M {cx + 40} {top + 4} C {cx + 80} {top - 60}, {cx + 130} {top - 70}, {cx + 150} {top - 60} "
                 f"C {cx + 120} {top - 30}, {cx + 90} {top - 10}, {cx + 50} {top + 10} Z", "#D84315", stroke=INK, width=3)
        svg.path(f"M {cx - 78} {top + 42} C {cx - 30} {top + 30}, {cx + 30} {top + 30}, {cx + 74} {top + 40}", stroke=trim,
                 width=7)
    elif kind == "crescent_crown":
        svg.path(f"M {cx - 60} {top + 10} C {cx - 60} {top - 60}, {cx + 60} {top - 60}, {cx + 60} {top + 10} "
                 f"C {cx + 40} {top - 30}, {cx - 40} {top - 30}, {cx - 60} {top + 10} Z", silver, stroke=INK, width=3)
        svg.circle(cx, top - 6, 16, "#F4F6F8", stroke=INK, width=3)
        svg.path(f"M {cx - 70} {top + 22} C {cx - 30} {top + 6}, {cx + 30} {top + 6}, {cx + 70} {top + 22}", stroke=silver,
                 width=7)
    elif kind == "star_crown":
        for k in range(9):
            a = math.radians(200 + k * 17.5)
            svg.polygon(star_points(cx + 98 * math.cos(a), cy - 10 + 108 * math.sin(a), 13, 5.5), gold, stroke=INK,
                        width=2)
        svg.path(f"M {cx - 70} {top + 30} C {cx - 30} {top + 14}, {cx + 30} {top + 14}, {cx + 70} {top + 30}", stroke=gold,
                 width=6)
    elif kind == "crown":
        svg.path(f"M {cx - 64} {top + 34} L {cx - 70} {top - 30} L {cx - 36} {top} L {cx} {top - 44} L {cx + 36} {top} "
                 f"L {cx + 70} {top - 30} L {cx + 64} {top + 34} Z", svg.linear([(0, "#FFE082", 1), (1, "#C99A2E", 1)]),
                 stroke=INK, width=4)
        for x, col in ((cx - 36, "#C62828"), (cx, "#1565C0"), (cx + 36, "#C62828")):
            svg.circle(x, top + 18, 7, col, stroke=INK, width=2)
    elif kind == "tiara":
        for k, (w, y) in enumerate(((62, top + 30), (52, top), (40, top - 28))):
            svg.path(f"M {cx - w} {y + 4} C {cx - w} {y - 30}, {cx + w} {y - 30}, {cx + w} {y + 4} Z",
                     svg.linear([(0, "#FFF8E1", 1), (1, "#D7C9A8", 1)]), stroke=INK, width=3)
            svg.path(f"M {cx - w} {y} C {cx - w / 2} {y - 6}, {cx + w / 2} {y - 6}, {cx + w} {y}", stroke=gold, width=6)
        svg.path(f"M {cx} {top - 60} L {cx} {top - 86} M {cx - 10} {top - 76} L {cx + 10} {top - 76}", stroke=gold, width=6)
    elif kind == "helm":
        svg.path(f"M {cx - 78} {cy + 6} C {cx - 84} {top - 20}, {cx + 84} {top - 20}, {cx + 78} {cy + 6} "
                 f"L {cx + 56} {cy + 6} C {cx + 56} {cy - 40}, {cx - 56} {cy - 40}, {cx - 56} {cy + 6} Z",
                 svg.linear([(0, "#ECEFF1", 1), (1, "#78909C", 1)]), stroke=INK, width=4)
        svg.path(f"M {cx - 60} {cy - 36} C {cx - 20} {cy - 50}, {cx + 20} {cy - 50}, {cx + 60} {cy - 36}", stroke=trim, width=7)
        svg.polygon(star_points(cx, top + 10, 16, 7), trim, stroke=INK, width=2)
    elif kind == "wreath":
        for k in range(13):
            a = math.radians(190 + k * 13.3)
            x, y = cx + 80 * math.cos(a), cy - 8 + 84 * math.sin(a)
            svg.ellipse(x, y, 15, 7, "#6FAF4E", stroke=INK, width=1.5, rotate=k * 13 + 100)
        for k in range(5):
            a = math.radians(215 + k * 27)
            x, y = cx + 82 * math.cos(a), cy - 8 + 86 * math.sin(a)
            for j in range(5):
                b = math.radians(j * 72)
                svg.circle(x + 7 * math.cos(b), y + 7 * math.sin(b), 6, look.get("flower", "#F48FB1"), stroke=INK, width=1.2)
            svg.circle(x, y, 4, "#FFD54F")
    elif kind == "laurel":
        for side in (-1, 1):
            for k in range(7):
                a = math.radians(180 + 60 + k * 10) if side < 0 else math.radians(300 - k * 10)
                x, y = cx + 80 * math.cos(a), cy - 10 + 84 * math.sin(a)
                svg.ellipse(x, y, 14, 6, "#E3BE55", stroke=INK, width=1.5, rotate=math.degrees(a) + 90)
    elif kind == "hood":
        hood = svg.linear([(0, light(look["cloth"], 0.1), 1), (1, dark(look["cloth"], 0.45), 1)])
        svg.path(f"M {cx - 104} 400 C {cx - 120} 250, {cx - 100} {top - 30}, {cx} {top - 36} "
                 f"C {cx + 100} {top - 30}, {cx + 120} 250, {cx + 104} 400 "
                 f"C {cx + 70} 330, {cx + 78} {cy + 20}, {cx + 70} {cy - 20} C {cx + 60} {top + 20}, {cx - 60} {top + 20}, "
                 f"{cx - 70} {cy - 20} C {cx - 78} {cy + 20}, {cx - 70} 330, {cx - 104} 400 Z", hood, stroke=INK, width=4)
        svg.path(f"M {cx - 70} {cy - 20} C {cx - 60} {top + 20}, {cx + 60} {top + 20}, {cx + 70} {cy - 20}", stroke=trim,
                 width=5, opacity=0.9)
    elif kind == "horns":
        for side in (-1, 1):
            svg.path(f"M {cx + side * 40} {top + 30} C {cx + side * 70} {top - 10}, {cx + side * 110} {top - 20}, "
                     f"{cx + side * 120} {top - 70} C {cx + side * 96} {top - 40}, {cx + side * 76} {top - 30}, "
                     f"{cx + side * 60} {top + 42} Z", svg.linear([(0, "#3E2723", 1), (1, "#8D6E63", 1)]), stroke=INK,
                     width=3)
    elif kind == "circlet":
        svg.path(f"M {cx - 74} {cy - 34} C {cx - 30} {cy - 56}, {cx + 30} {cy - 56}, {cx + 74} {cy - 34}", stroke=gold,
                 width=6)
        svg.polygon([(cx, cy - 62), (cx + 10, cy - 48), (cx, cy - 36), (cx - 10, cy - 48)], look["trim"], stroke=INK,
                    width=2)
    elif kind == "sun_feather":
        svg.path(f"M {cx + 20} {top + 10} C {cx + 40} {top - 60}, {cx + 80} {top - 80}, {cx + 100} {top - 78} "
                 f"C {cx + 80} {top - 50}, {cx + 60} {top - 20}, {cx + 34} {top + 16} Z", "#E53935", stroke=INK, width=3)
    elif kind == "forehead_sun":
        svg.circle(cx, cy - 46, 9, "#FFB300", stroke=INK, width=2)
        svg.circle(cx, cy - 46, 3, "#FFFFFF")


# ------------------------------------------------------------------------------------------------
# The characters.

SKIN = {"light": "#F3D2B8", "warm": "#E6B48F", "tan": "#C98E64", "deep": "#8D5B3E", "pale": "#EDE3DC",
        "ashen": "#D8DAE2", "ember": "#D79A82"}

# By personality id: the motif and how the character looks. Colours of clothes and trims come from
# the personality file unless given here.
LOOKS = {
    "arcana_00_the_fool": dict(motif="rose_sun", skin="warm", hair="swept", hair_color="#7B4B2A", headwear="feather_cap",
                               clothes="tunic", iris="#6D4C2F", brows="raised", mouth="grin"),
    "arcana_01_the_magician": dict(motif="lemniscate", skin="light", hair="short", hair_color="#22202E", beard="goatee",
                                   clothes="robe", iris="#37474F", brows="stern", mouth="smirk", cloth2="#0D2A4A"),
    "arcana_02_the_high_priestess": dict(motif="pillars", skin="pale", hair="long", hair_color="#1D1F3A",
                                         headwear="crescent_crown", clothes="robe", iris="#5C6BC0", eyes="narrow",
                                         mouth="calm"),
    "arcana_03_the_empress": dict(motif="venus", skin="warm", hair="long", hair_color="#E0B354", headwear="star_crown",
                                  clothes="gown", iris="#558B2F", mouth="smile"),
    "arcana_04_the_emperor": dict(motif="throne", skin="warm", hair="short", hair_color="#ECEBE6", beard="long",
                                  headwear="crown", clothes="armor", iris="#5D4037", brows="stern", mouth="frown"),
    "arcana_05_the_hierophant": dict(motif="keys", skin="light", hair="none", hair_color="#BDBDBD", beard="short",
                                     headwear="tiara", clothes="robe", iris="#6D4C41", eyes="closed", mouth="calm",
                                     cloth="#F5F5DC", cloth2="#8D6E63"),
    "arcana_07_the_chariot": dict(motif="canopy", skin="tan", hair="short", hair_color="#2E1F16", headwear="helm",
                                  clothes="armor", iris="#4E342E", brows="stern", mouth="grin"),
    "arcana_08_strength": dict(motif="lion", skin="warm", hair="mane", hair_color="#D9982E", headwear="wreath",
                               clothes="gown", iris="#8D6E2F", mouth="smile", cloth2="#FFFFFF", flower="#FFFFFF"),
    "arcana_09_the_hermit": dict(motif="lantern", skin="light", hair="hood", hair_color="#B0B0B0", beard="long",
                                 headwear="hood", clothes="hooded", eyes="closed", mouth="calm", iris="#607D8B"),
    "arcana_10_wheel_of_fortune": dict(motif="fortune", skin="tan", hair="bun", hair_color="#8E4A2A", headwear="circlet",
                                       clothes="cloak", iris="#00838F", mouth="smirk", brows="raised"),
    "arcana_11_justice": dict(motif="scales", skin="deep", hair="long", hair_color="#24160F", headwear="crown",
                              clothes="robe", iris="#3E2723", brows="stern", mouth="calm", cloth2="#1A237E"),
    "arcana_12_the_hanged_man": dict(motif="tau", skin="light", hair="swept", hair_color="#9A5B2E", clothes="tunic",
                                     eyes="closed", mouth="calm", iris="#5D4037", brows="soft"),
    "arcana_13_death": dict(motif="rose_banner", skin="ashen", hair="hood", hair_color="#ECEFF1", headwear="hood",
                            clothes="hooded", eyes="narrow", iris="#8E24AA", mouth="calm", brows="stern",
                            trim="#9C4DCC"),
    "arcana_14_temperance": dict(motif="cups", skin="light", hair="long", hair_color="#F2DDB0", headwear="forehead_sun",
                                 clothes="gown", eyes="closed", mouth="smile", iris="#4FC3F7", cloth2="#FFFFFF"),
    "arcana_15_the_devil": dict(motif="pentagram", skin="ember", hair="short", hair_color="#1B1B1B", beard="goatee",
                                headwear="horns", clothes="cloak", eyes="narrow", iris="#FF6F00", brows="stern",
                                mouth="smirk"),
    "arcana_16_the_tower": dict(motif="tower", skin="light", hair="wild", hair_color="#4A4A52", clothes="robe",
                                iris="#455A64", brows="raised", mouth="grin"),
    "arcana_17_the_star": dict(motif="great_star", skin="light", hair="long", hair_color="#CFE3F5", headwear="circlet",
                               clothes="gown", iris="#1E88E5", mouth="smile", trim="#FFF8E1"),
    "arcana_18_the_moon": dict(motif="moon_face", skin="pale", hair="long", hair_color="#D6D6E6",
                               headwear="crescent_crown", clothes="robe", eyes="narrow", iris="#7E57C2", mouth="calm"),
    "arcana_19_the_sun": dict(motif="sun_face", skin="warm", hair="curls", hair_color="#F2B632", headwear="sun_feather",
                              clothes="tunic", iris="#6D4C41", mouth="grin", brows="raised", trim="#FFFFFF"),
    "arcana_20_judgement": dict(motif="trumpet", skin="light", hair="long", hair_color="#E8C15A", headwear="laurel",
                                clothes="robe", iris="#5C6BC0", mouth="calm", cloth="#E1F5FE", cloth2="#B71C1C"),
    "arcana_21_the_world": dict(motif="wreath", skin="tan", hair="swept", hair_color="#3B2A20", headwear="laurel",
                                clothes="cloak", iris="#2E7D32", mouth="smile"),
    "arcana_eris": dict(motif="golden_apple", skin="light", hair="wild", hair_color="#3A1446", headwear="circlet",
                        clothes="gown", eyes="narrow", iris="#FFC400", brows="raised", mouth="smirk", trim="#FFD700"),
}

# The Lovers are two people: each drawn smaller, side by side.
LOVERS = [
    dict(skin="light", hair="long", hair_color="#B5532F", headwear="wreath", clothes="gown", iris="#6D4C41",
         mouth="smile", female=True, flower="#F8BBD0"),
    dict(skin="warm", hair="short", hair_color="#E0B354", clothes="tunic", iris="#1E88E5", mouth="smile", female=False),
]


def make_look(personality, spec):
    character = personality["character"]
    looks = character["appearance"]
    gender, age = character.get("gender", "neutral"), character.get("age", "adult")
    female = spec.get("female", gender == "female")
    hair_color = spec["hair_color"]
    look = {
        "female": female,
        "age": age,
        "skin": SKIN[spec["skin"]],
        "head_rx": 62 if female or age == "child" else 66,
        "jaw": 0.42 if female or age == "child" else 0.5,
        "hair": spec["hair"],
        "hair_color": hair_color,
        "brow_color": hair_color if luminance(hair_color) < 0.75 else dark(hair_color, 0.35),
        "beard": spec.get("beard"),
        "beard_color": hair_color,
        "headwear": spec.get("headwear"),
        "clothes": spec["clothes"],
        "cloth": spec.get("cloth", looks["primaryColor"]),
        "cloth2": spec.get("cloth2", looks["secondaryColor"]),
        "trim": spec.get("trim", looks["accentColor"]),
        "eyes": spec.get("eyes", "open"),
        "iris": spec["iris"],
        "brows": spec.get("brows", "soft"),
        "mouth": spec["mouth"],
        "flower": spec.get("flower", "#F48FB1"),
    }
    if female:
        look["lips"] = "#B0444E"
    return look


def draw_bust(svg, look):
    draw_back_hair(svg, look)
    draw_clothes(svg, look)
    draw_head(svg, look)
    draw_face(svg, look)
    draw_beard(svg, look)
    draw_front_hair(svg, look)
    draw_headwear(svg, look)


def portrait(personality):
    pid = personality["id"]
    looks = personality["character"]["appearance"]
    colors = {"primary": looks["primaryColor"], "secondary": looks["secondaryColor"], "accent": looks["accentColor"]}
    svg = Svg()
    base = colors["primary"]
    if luminance(base) > 0.8 and luminance(colors["secondary"]) < 0.6:
        base = colors["secondary"]
    backdrop = svg.radial([(0, light(dark(base, 0.3), 0.08), 1), (0.65, dark(base, 0.62), 1), (1, dark(base, 0.84), 1)],
                          0.5, 0.42, 0.75)
    svg.add(f'<rect x="0" y="0" width="{SIZE}" height="{SIZE}" fill="{backdrop}"/>')
    spec = LOOKS.get(pid)
    if pid == "arcana_06_the_lovers":
        motif_heart(svg, colors)
        for k, (spec_one, move) in enumerate(zip(LOVERS, ("translate(146 96) scale(0.8)", "translate(-40 86) scale(0.8)"))):
            one = dict(spec_one)
            one.setdefault("cloth", colors["primary"] if k == 0 else colors["secondary"])
            one.setdefault("cloth2", colors["secondary"] if k == 0 else colors["primary"])
            look = make_look(personality, one)
            svg.group(move, lambda look=look: draw_bust(svg, look))
    else:
        MOTIFS[spec["motif"]](svg, colors)
        draw_bust(svg, make_look(personality, spec))
    vignette = svg.radial([(0, "#000000", 0), (0.7, "#000000", 0), (1, "#000000", 0.5)], 0.5, 0.45, 0.72)
    svg.add(f'<rect x="0" y="0" width="{SIZE}" height="{SIZE}" fill="{vignette}"/>')
    return svg.text()


def set_portrait_path(path, portrait_path):
    """Writes the personality's portrait path, leaving the rest of the file as it was written."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    updated, count = re.subn(r'"portraitPath":\s*"[^"]*"', f'"portraitPath": "{portrait_path}"', text, count=1)
    if count != 1:
        raise SystemExit(f"{path}: no portraitPath to write")
    if updated != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(updated)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--no-json", action="store_true", help="draw the portraits but leave the personality files")
    args = parser.parse_args()
    os.makedirs(OUT_DIR, exist_ok=True)
    for path in sorted(glob.glob(os.path.join(PERSONALITY_DIR, "*.json"))):
        with open(path, encoding="utf-8") as f:
            personality = json.load(f)
        pid = personality["id"]
        if pid not in LOOKS and pid != "arcana_06_the_lovers":
            raise SystemExit(f"{pid}: no look for this personality")
        with open(os.path.join(OUT_DIR, pid + ".svg"), "w", encoding="utf-8") as out:
            out.write(portrait(personality))
        if not args.no_json:
            set_portrait_path(path, ASSET_PREFIX + pid + ".svg")
        print("drew", pid)


if __name__ == "__main__":
    main()
