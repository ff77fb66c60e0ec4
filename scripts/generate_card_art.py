#!/usr/bin/python3
"""Paints the illustration of every shipped card: assets/cards/art/<card id>.jpg, 384 x 384.

Each picture is seeded by its card id, so running the script again gives the same files. A scene
stands on a backdrop in the colours of the card's karma (a golden dawn for white, a violet night for
black, a pale steel dusk for neutral) and carries a motif chosen by the card's type and subtype:
figures for units, towers for castles and structures, sigils for spells, arms for items, runes for
sockets and traps, vessels and books for relics. Major arcana show their number on a plaque, the
minor arcana their suit in the corners.

The script also writes each card file's "art" record and leaves the card files otherwise as they
were. Run it with the system Python (Debian's python3-pil and python3-numpy, see scripts/setup.sh):
    scripts/generate_card_art.py [--only CARD_ID ...] [--no-json]
"""
import argparse
import colorsys
import glob
import hashlib
import json
import math
import os
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CARD_DIR = os.path.join(ROOT, "assets", "cards")
ART_DIR = os.path.join(CARD_DIR, "art")
ART_ASSET_PREFIX = "assets/cards/art/"
OUT = 384
S = OUT * 2  # painted at twice the size, then reduced, for clean edges
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"


# ------------------------------------------------------------------------------------------------
# Colour and pixel helpers. The canvas is a float array (S, S, 3) in 0..1; masks are (S, S) in 0..1.

def rgb(hex_or_tuple):
    if isinstance(hex_or_tuple, str):
        h = hex_or_tuple.lstrip("#")
        return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])
    return np.array(hex_or_tuple, dtype=float) / (255.0 if max(hex_or_tuple) > 1 else 1.0)


def mix(a, b, t):
    return np.asarray(a) * (1 - t) + np.asarray(b) * t


def shift_hue(color, degrees, sat=1.0, val=1.0):
    h, s, v = colorsys.rgb_to_hsv(*np.clip(color, 0, 1))
    r, g, b = colorsys.hsv_to_rgb((h + degrees / 360.0) % 1.0, min(1, s * sat), min(1, v * val))
    return np.array([r, g, b])


def new_mask():
    img = Image.new("L", (S, S), 0)
    return img, ImageDraw.Draw(img)


def to_np(img):
    return np.asarray(img, dtype=np.float32) / 255.0


def blur(mask, radius):
    if radius <= 0:
        return mask
    img = Image.fromarray(np.clip(mask * 255, 0, 255).astype(np.uint8))
    return to_np(img.filter(ImageFilter.GaussianBlur(radius)))


def paint(canvas, color, alpha):
    a = np.clip(alpha, 0, 1)[..., None]
    canvas *= 1 - a
    canvas += np.asarray(color, dtype=np.float32) * a


def glow(canvas, color, alpha):
    """Screen blend: light that brightens without washing out."""
    a = np.clip(alpha, 0, 1)[..., None] * np.asarray(color, dtype=np.float32)
    canvas[:] = 1 - (1 - canvas) * (1 - a)


YY, XX = np.mgrid[0:S, 0:S].astype(np.float32) / S


def radial(cx, cy, r, power=2.0):
    d = np.sqrt((XX - cx) ** 2 + (YY - cy) ** 2) / r
    return np.clip(1 - d, 0, 1) ** power


def vertical(stops):
    """A vertical gradient through [(y, colour), ...]."""
    out = np.zeros((S, S, 3), dtype=np.float32)
    ys = [y for y, _ in stops]
    for c in range(3):
        out[..., c] = np.interp(YY, ys, [col[c] for _, col in stops])
    return out


def value_noise(rng, scale, octaves=4):
    """Smooth fractal noise in 0..1, for clouds, mist and texture."""
    total = np.zeros((S, S), dtype=np.float32)
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        n = max(2, int(scale * (2 ** o)))
        grid = rng.random((n + 1, n + 1)).astype(np.float32)
        img = Image.fromarray((grid * 255).astype(np.uint8)).resize((S, S), Image.BICUBIC)
        total += to_np(img) * amp
        norm += amp
        amp *= 0.5
    return total / norm


def px(v):
    return v * S


def pts(points):
    return [(px(x), px(y)) for x, y in points]


def ellipse(draw, cx, cy, rx, ry, fill=255):
    draw.ellipse([px(cx - rx), px(cy - ry), px(cx + rx), px(cy + ry)], fill=fill)


def poly(draw, points, fill=255):
    draw.polygon(pts(points), fill=fill)


def line(draw, points, width, fill=255):
    draw.line(pts(points), fill=fill, width=max(1, int(px(width))), joint="curve")
    for x, y in (points[0], points[-1]):
        ellipse(draw, x, y, width / 2, width / 2, fill)


def bezier(p0, p1, p2, n=24):
    out = []
    for i in range(n + 1):
        t = i / n
        out.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                    (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]))
    return out


def rotate(points, cx, cy, angle):
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca) for x, y in points]


def star_points(cx, cy, r_out, r_in, n, phase=-math.pi / 2):
    out = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = phase + i * math.pi / n
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


# ------------------------------------------------------------------------------------------------
# Palettes. Each karma has its sky, land and the light its figures are rimmed with; a theme adds
# the accent of the card's magic or weapon.

KARMA_PALETTES = {
    # A golden dawn: deep blue above, rose and amber towards a bright horizon.
    "white": {
        "sky": ["#1f2b5a", "#6a4f86", "#d98a5f", "#ffd27f", "#fff0c4"],
        "cloud": "#ffe2b0", "cloud_dark": "#7a4d6e",
        "far": "#b47a78", "near": "#5a3a4a", "ground": "#2a1b22",
        "glow": "#ffd982", "rim": "#fff0c0",
        "figure_top": "#4a3040", "figure_bottom": "#1c1118",
    },
    # A violet night: near black above, purple mist and a magenta glow at the horizon.
    "black": {
        "sky": ["#05030b", "#160a2a", "#3a1760", "#6b2f86", "#a65aa8"],
        "cloud": "#8c5cc4", "cloud_dark": "#0c0616",
        "far": "#3c2158", "near": "#1d1030", "ground": "#0b0612",
        "glow": "#b98cff", "rim": "#e2ccff",
        "figure_top": "#2a1a3c", "figure_bottom": "#07040c",
    },
    # A pale steel dusk: slate above, blue-grey haze and a silver horizon.
    "neutral": {
        "sky": ["#0f1822", "#243644", "#4d6674", "#93a9ad", "#d6e0d8"],
        "cloud": "#d8e4e4", "cloud_dark": "#2a3a46",
        "far": "#667f88", "near": "#33444e", "ground": "#131b21",
        "glow": "#d9ecf2", "rim": "#f0fbff",
        "figure_top": "#34434e", "figure_bottom": "#0d1318",
    },
}

ACCENTS = {
    "fire": "#ff7a2a", "shock": "#ffe04a", "magic": "#c98bff", "psychic": "#ff72b8",
    "void": "#9a6bff", "poison": "#7fe35a", "slash": "#e4ecf4", "stab": "#c2d4e6",
    "crush": "#e0b070", "holy": "#ffe392", "heal": "#92f5c0", "gold": "#ffcc40",
    "blood": "#ff3b4e", "frost": "#9fe8ff", "nature": "#8fe070", "shadow": "#b08cff",
}

SUIT_COLOURS = {"diamonds": "#29c9e0", "clubs": "#5ad06a", "spades": "#a58ae0", "hearts": "#ff4b5c"}


def palette_for(card, rng):
    base = KARMA_PALETTES.get(card["karma"], KARMA_PALETTES["neutral"])
    turn = rng.uniform(-9, 9)  # each card's sky leans a little its own way
    out = {}
    for key, value in base.items():
        if isinstance(value, list):
            out[key] = [shift_hue(rgb(v), turn) for v in value]
        else:
            out[key] = shift_hue(rgb(value), turn)
    return out


# ------------------------------------------------------------------------------------------------
# The backdrop: sky, clouds, the karma's light, distant ridges, the ground the motif stands on.

def ridge(rng, y_base, roughness, jag, n=9):
    """A mountain line across the picture by midpoint displacement."""
    points = [(0.0, y_base + rng.uniform(-jag, jag)), (1.0, y_base + rng.uniform(-jag, jag))]
    amp = jag
    for _ in range(n):
        out = [points[0]]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            out.append(((x0 + x1) / 2, (y0 + y1) / 2 + rng.uniform(-amp, amp)))
            out.append((x1, y1))
        points = out
        amp *= roughness
        if len(points) > 600:
            break
    return points


class Scene:
    def __init__(self, card, theme):
        seed = int(hashlib.sha256(card["id"].encode("utf-8")).hexdigest()[:16], 16)
        self.card = card
        self.rng = random.Random(seed)
        self.nrng = np.random.default_rng(seed)
        self.pal = palette_for(card, self.rng)
        self.theme = theme
        self.accent = rgb(ACCENTS.get(theme, "#ffe392"))
        self.canvas = np.zeros((S, S, 3), dtype=np.float32)
        self.horizon = self.rng.uniform(0.6, 0.67)
        self.focus = (0.5, 0.45)  # where the motif's light sits
        stats = card.get("stats") or {}
        self.suit = card.get("suit") or stats.get("suit")
        cloth = rgb(SUIT_COLOURS[self.suit]) if self.suit in SUIT_COLOURS else self.accent
        self.cloth = mix(cloth, self.pal["figure_top"], 0.4)

    # -- sky ------------------------------------------------------------------------------------
    def sky(self):
        sky = self.pal["sky"]
        h = self.horizon
        self.canvas[:] = vertical([(0.0, sky[0]), (h * 0.38, sky[1]), (h * 0.72, sky[2]), (h * 0.93, sky[3]),
                                   (h, sky[4]), (1.0, sky[3])])
        karma = self.card["karma"]
        # Clouds in two tones, thinning towards the horizon.
        n = value_noise(self.nrng, 3, 5)
        stretch = np.clip((n - 0.48) * 4.0, 0, 1)
        band = np.clip(1 - np.abs(YY - h * 0.45) / (h * 0.55), 0, 1)
        light = np.clip(1 - radial(*self.focus, 0.9, 1.0) * 0.2, 0, 1)
        paint(self.canvas, self.pal["cloud_dark"], stretch * band * 0.45)
        n2 = value_noise(self.nrng, 4, 5)
        paint(self.canvas, self.pal["cloud"], np.clip((n2 - 0.55) * 3.5, 0, 1) * band * 0.35 * light)
        if karma == "white":
            self._sun_rays()
        elif karma == "black":
            self._stars()
            if self.rng.random() < 0.55:
                self._moon()
        else:
            self._shafts()
        # The light behind the motif.
        glow(self.canvas, mix(self.pal["glow"], self.accent, 0.25), radial(self.focus[0], self.focus[1], 0.55, 1.6) * 0.55)
        glow(self.canvas, self.pal["glow"], radial(0.5, h, 0.7, 2.5) * 0.35)

    def _sun_rays(self):
        img, d = new_mask()
        cx, cy = self.focus[0], self.horizon - 0.05
        count = self.rng.randint(11, 16)
        for i in range(count):
            a = -math.pi + (i + self.rng.uniform(-0.3, 0.3)) * math.pi / count
            w = self.rng.uniform(0.025, 0.06)
            poly(d, [(cx, cy), (cx + 1.4 * math.cos(a - w), cy + 1.4 * math.sin(a - w)),
                     (cx + 1.4 * math.cos(a + w), cy + 1.4 * math.sin(a + w))], fill=int(self.rng.uniform(90, 200)))
        rays = blur(to_np(img), 10) * radial(cx, cy, 1.1, 1.2)
        glow(self.canvas, self.pal["glow"], rays * 0.35)

    def _stars(self):
        img, d = new_mask()
        for _ in range(self.rng.randint(120, 180)):
            x, y = self.rng.random(), self.rng.random() * self.horizon * 0.95
            r = self.rng.uniform(0.0012, 0.0032)
            ellipse(d, x, y, r, r, fill=int(self.rng.uniform(110, 255)))
        stars = to_np(img)
        bright = Image.new("L", (S, S), 0)
        bd = ImageDraw.Draw(bright)
        for _ in range(self.rng.randint(5, 9)):
            x, y = self.rng.uniform(0.08, 0.92), self.rng.uniform(0.05, self.horizon * 0.6)
            r = self.rng.uniform(0.012, 0.022)
            poly(bd, star_points(x, y, r, r * 0.18, 4), fill=255)
        stars = np.maximum(stars, to_np(bright))
        glow(self.canvas, rgb("#f4ecff"), stars * 0.9)
        glow(self.canvas, self.pal["glow"], blur(stars, 3) * 0.8)

    def _moon(self):
        x = self.rng.choice([0.24, 0.76])
        y = self.rng.uniform(0.17, 0.24)
        r = self.rng.uniform(0.05, 0.07)
        img, d = new_mask()
        ellipse(d, x, y, r, r)
        ellipse(d, x + r * 0.45 * (1 if x < 0.5 else -1), y - r * 0.2, r * 0.92, r * 0.92, fill=0)
        moon = blur(to_np(img), 1.2)
        glow(self.canvas, rgb("#efe6ff"), moon * 0.95)
        glow(self.canvas, self.pal["glow"], blur(moon, 18) * 0.6)

    def _shafts(self):
        img, d = new_mask()
        for _ in range(self.rng.randint(4, 7)):
            x = self.rng.uniform(-0.2, 0.9)
            w = self.rng.uniform(0.03, 0.09)
            poly(d, [(x, -0.05), (x + w, -0.05), (x + w + 0.45, 1.05), (x + 0.45, 1.05)],
                 fill=int(self.rng.uniform(60, 150)))
        shafts = blur(to_np(img), 14) * np.clip(1.2 - YY / self.horizon, 0, 1)
        glow(self.canvas, self.pal["glow"], shafts * 0.3)

    # -- land -----------------------------------------------------------------------------------
    def land(self, ground_y=0.84, flat=False):
        h = self.horizon
        layers = [(h - 0.06, 0.55, 0.09, self.pal["far"], 0.8), (h - 0.01, 0.5, 0.06, mix(self.pal["far"], self.pal["near"], 0.5), 0.9),
                  (h + 0.05, 0.5, 0.045, self.pal["near"], 1.0)]
        haze = self.pal["sky"][3]
        for y, rough, jag, color, alpha in layers:
            img, d = new_mask()
            points = ridge(self.rng, y, rough, jag)
            poly(d, points + [(1.0, 1.0), (0.0, 1.0)])
            m = blur(to_np(img), 1.0)
            shade = vertical([(0.0, mix(color, haze, 0.35)), (y, mix(color, haze, 0.15)), (1.0, color * 0.7)])
            a = m[..., None] * alpha
            self.canvas[:] = self.canvas * (1 - a) + shade * a
            # Mist sitting in the valleys.
            mist = np.clip(1 - np.abs(YY - (y + 0.035)) / 0.05, 0, 1) * value_noise(self.nrng, 5, 3)
            glow(self.canvas, haze, mist * 0.25)
        # The ground the motif stands on: a rise with a lit rim.
        img, d = new_mask()
        gy = ground_y
        if flat:
            points = [(x / 20, gy + 0.01 * math.sin(x * 0.9 + self.rng.random())) for x in range(21)]
        else:
            points = [(x / 20, gy + 0.06 * ((x / 20 - 0.5) * 2) ** 2 + self.rng.uniform(-0.006, 0.006)) for x in range(21)]
        poly(d, points + [(1.0, 1.0), (0.0, 1.0)])
        m = blur(to_np(img), 1.0)
        ground = vertical([(0.0, self.pal["ground"]), (gy, mix(self.pal["near"], self.pal["ground"], 0.4)),
                           (1.0, self.pal["ground"] * 0.6)])
        texture = value_noise(self.nrng, 12, 3)[..., None]
        ground = ground * (0.8 + 0.4 * texture)
        a = m[..., None]
        self.canvas[:] = self.canvas * (1 - a) + ground * a
        rim = np.clip(m - np.roll(m, int(px(0.012)), axis=0), 0, 1)
        glow(self.canvas, self.pal["glow"], blur(rim, 2) * 0.45 * radial(0.5, gy, 0.6, 1.0))
        self.ground_y = gy

    # -- shading the motif ----------------------------------------------------------------------
    def silhouette(self, mask, top=None, bottom=None, rim=None, rim_strength=1.0, halo=0.45, y0=0.2, y1=0.95):
        """Fills the motif's shape, lit from behind: a dark body, a bright rim and a soft halo."""
        top = self.pal["figure_top"] if top is None else top
        bottom = self.pal["figure_bottom"] if bottom is None else bottom
        rim = self.pal["rim"] if rim is None else rim
        m = blur(mask, 0.8)
        outside = blur(m, 16) * (1 - m)
        glow(self.canvas, mix(self.pal["glow"], self.accent, 0.2), outside * halo)
        body = vertical([(0.0, top), (y0, top), (y1, bottom), (1.0, bottom)])
        # A little of the backlight falls on the body's upper half.
        lit = radial(self.focus[0], self.focus[1] - 0.1, 0.5, 1.5)[..., None]
        body = body + lit * 0.18 * np.asarray(self.pal["glow"])
        # Painted texture so large shapes are not flat.
        body = body * (0.85 + 0.3 * value_noise(self.nrng, 18, 2)[..., None])
        a = m[..., None]
        self.canvas[:] = self.canvas * (1 - a) + body * a
        edge = np.clip((m - blur(m, 4)) * 3.0, 0, 1) * m
        fall = np.clip(1.15 - (YY - 0.2) * 0.9, 0.3, 1)
        glow(self.canvas, rim, edge * fall * 0.9 * rim_strength)

    def light(self, mask, color, strength=1.0, spread=10, core=0.9):
        """A glowing thing (an orb, eyes, a flame): a bright core in a wide bloom."""
        m = blur(mask, 0.8)
        glow(self.canvas, color, blur(m, spread * 2.5) * 0.55 * strength)
        glow(self.canvas, color, blur(m, spread) * 0.8 * strength)
        glow(self.canvas, mix(color, [1, 1, 1], 0.6), m * core * strength)

    def detail(self, mask, color, alpha):
        paint(self.canvas, color, blur(mask, 0.8) * alpha)

    def metal(self, mask, base, shine, y0=None, y1=None):
        """Polished metal or bone: dark in its body, a bright diagonal gleam and lit edges."""
        m = blur(mask, 0.8)
        ys, xs = np.nonzero(m > 0.05)
        if len(ys) == 0:
            return
        top, bottom = ys.min() / S, ys.max() / S
        left, right = xs.min() / S, xs.max() / S
        span = max(bottom - top, right - left, 0.01)
        t = np.clip(((XX - left) + (YY - top)) / (2 * span), 0, 1)
        gleam = np.exp(-((t - 0.38) / 0.09) ** 2)
        body = mix(base * 1.25, base * 0.55, t[..., None]) + gleam[..., None] * (np.asarray(shine) - base) * 0.75
        a = m[..., None]
        self.canvas[:] = self.canvas * (1 - a) + body * a
        edge = np.clip((m - blur(m, 2.5)) * 3.0, 0, 1) * m
        glow(self.canvas, shine, edge * 0.85)

    def motes(self, color, count=40, area=(0.1, 0.9, 0.1, 0.8), size=(0.002, 0.006), embers=False):
        img, d = new_mask()
        x0, x1, y0, y1 = area
        for _ in range(count):
            x, y = self.rng.uniform(x0, x1), self.rng.uniform(y0, y1)
            r = self.rng.uniform(*size)
            if embers:
                line(d, [(x, y), (x + self.rng.uniform(-0.01, 0.01), y + self.rng.uniform(0.01, 0.025))], r,
                     fill=int(self.rng.uniform(120, 255)))
            else:
                ellipse(d, x, y, r, r, fill=int(self.rng.uniform(120, 255)))
        m = to_np(img)
        glow(self.canvas, color, blur(m, 5) * 0.9)
        glow(self.canvas, mix(color, [1, 1, 1], 0.5), m * 0.9)

    def foreground(self):
        """Dark grass and stones in the nearest corners, for depth."""
        img, d = new_mask()
        for side in (0, 1):
            x0 = 0.0 if side == 0 else 1.0
            for _ in range(self.rng.randint(2, 4)):
                x = abs(x0 - self.rng.uniform(0.0, 0.22))
                y = self.rng.uniform(0.93, 1.0)
                r = self.rng.uniform(0.03, 0.07)
                ellipse(d, x, y + r * 0.4, r * 1.3, r)
            for _ in range(self.rng.randint(8, 14)):
                x = abs(x0 - self.rng.uniform(0.0, 0.28))
                h = self.rng.uniform(0.04, 0.11)
                lean = self.rng.uniform(-0.03, 0.03)
                poly(d, [(x - 0.008, 1.0), (x + lean, 1.0 - h), (x + 0.008, 1.0)])
        m = blur(to_np(img), 1.2)
        paint(self.canvas, self.pal["ground"] * 0.5, m)
        glow(self.canvas, self.pal["rim"], np.clip((m - blur(m, 3)) * 2, 0, 1) * m * 0.25)

    def mist(self, y, height, color, alpha):
        n = value_noise(self.nrng, 4, 4)
        band = np.clip(1 - np.abs(YY - y) / height, 0, 1) ** 1.5
        glow(self.canvas, color, band * np.clip(n * 1.6 - 0.3, 0, 1) * alpha)

    # -- finishing ------------------------------------------------------------------------------
    def finish(self):
        v = np.sqrt((XX - 0.5) ** 2 + (YY - 0.48) ** 2)
        vignette = np.clip((v - 0.38) / 0.42, 0, 1) ** 1.4
        self.canvas *= (1 - 0.55 * vignette)[..., None]
        # A touch of contrast and warmth, then a fine grain like a painted board.
        self.canvas[:] = np.clip(self.canvas, 0, 1)
        self.canvas[:] = self.canvas * self.canvas * (3 - 2 * self.canvas) * 0.35 + self.canvas * 0.65
        grain = self.nrng.normal(0, 0.012, (S, S, 1)).astype(np.float32)
        self.canvas += grain

    def image(self):
        data = (np.clip(self.canvas, 0, 1) * 255 + 0.5).astype(np.uint8)
        return Image.fromarray(data, "RGB").resize((OUT, OUT), Image.LANCZOS)


# ------------------------------------------------------------------------------------------------
# Figures. A figure is drawn in its own coordinates: u across and v up, in figure heights, from
# the middle of its feet. Parts land in layers: the dark body, metal, pale (bone, feathers) and
# lights of any colour.

class Layers:
    def __init__(self):
        self.body, self.body_d = new_mask()
        self.metal, self.metal_d = new_mask()
        self.gold, self.gold_d = new_mask()
        self.pale, self.pale_d = new_mask()
        self.lights = {}  # colour key -> (image, draw)
        self.trim, self.trim_d = new_mask()
        self.back, self.back_d = new_mask()  # pale parts behind the body: feathered wings
        self.fold, self.fold_d = new_mask()  # creases of cloth, drawn over the body
        self.halo = None
        self.shield_mark = None  # where a shield carries its owner's sign

    def light(self, key):
        if key not in self.lights:
            self.lights[key] = new_mask()
        return self.lights[key][1]


class Figure:
    def __init__(self, cx, feet, height, flip=False):
        self.cx, self.feet, self.h, self.flip = cx, feet, height, flip

    def p(self, u, v):
        if self.flip:
            u = -u
        return (self.cx + u * self.h, self.feet - v * self.h)

    def ps(self, uvs):
        return [self.p(u, v) for u, v in uvs]

    def r(self, value):
        return value * self.h

    def curve(self, a, b, c, n=16):
        return bezier(self.p(*a), self.p(*b), self.p(*c), n)

    def ell(self, d, u, v, ru, rv, fill=255):
        x, y = self.p(u, v)
        ellipse(d, x, y, self.r(ru), self.r(rv), fill)

    def thick(self, d, uvs, width, fill=255):
        line(d, self.ps(uvs), self.r(width), fill)

    def taper(self, d, a, b, c, w0, w1, fill=255, n=18):
        """A curved stroke narrowing from w0 to w1 (tails, horns, tentacles)."""
        spine = bezier(a, b, c, n)
        left, right = [], []
        for i, (u, v) in enumerate(spine):
            u2, v2 = spine[min(i + 1, n)] if i < n else spine[i]
            u1, v1 = spine[max(i - 1, 0)]
            du, dv = u2 - u1, v2 - v1
            length = math.hypot(du, dv) or 1
            w = (w0 + (w1 - w0) * i / n) / 2
            left.append((u - dv / length * w, v + du / length * w))
            right.append((u + dv / length * w, v - du / length * w))
        poly(d, self.ps(left + right[::-1]), fill)


def robe(fig, layers, rng, shoulder=0.16, waist=0.12, hem=0.25, ragged=0.0, top=0.8):
    """A cloak from sloping shoulders to a hem that the wind takes to one side, with its folds."""
    d = layers.body_d
    wind = rng.uniform(0.03, 0.08) * rng.choice([-1, 1])
    left = fig.curve((-0.05, top + 0.04), (-shoulder - 0.01, top + 0.01), (-shoulder, top - 0.08), 10)
    left += fig.curve((-shoulder, top - 0.08), (-waist - 0.03, 0.42), (-hem + wind, 0.02), 16)
    right = fig.curve((hem + wind, 0.02), (waist + 0.03, 0.42), (shoulder, top - 0.08), 16)
    right += fig.curve((shoulder, top - 0.08), (shoulder + 0.01, top + 0.01), (0.05, top + 0.04), 10)
    hem_points = []
    for i in range(1, 14):
        t = i / 14
        u = -hem + wind + 2 * (hem) * t
        dip = rng.uniform(0, ragged) if i % 2 else rng.uniform(0, 0.012)
        hem_points.append(fig.p(u, 0.02 - dip + 0.012 * math.sin(i * 1.9) - 0.02 * math.sin(t * math.pi)))
    poly(d, left + hem_points + right)
    # Folds: long soft creases from the waist, lighter on the ridge and darker in the hollow.
    fold = layers.fold_d
    for i in range(5):
        u = -hem * 0.7 + i * hem * 0.35 + rng.uniform(-0.02, 0.02)
        fig.taper(fold, (u * 0.4, 0.5), (u * 0.8 + wind * 0.5, 0.25), (u + wind, 0.04), 0.004, 0.03)


def head(fig, layers, kind, rng, eyes=None):
    d = layers.body_d
    if kind == "skull":
        fig.ell(d, 0, 0.9, 0.06, 0.072)
        fig.thick(d, [(0, 0.8), (0, 0.86)], 0.07)
        fig.ell(layers.pale_d, 0, 0.9, 0.058, 0.066)
        fig.ell(layers.pale_d, 0, 0.855, 0.036, 0.032)
        for side in (-1, 1):
            fig.ell(layers.pale_d, side * 0.022, 0.902, 0.018, 0.017, fill=0)
        poly(layers.pale_d, fig.ps([(0, 0.878), (0.008, 0.862), (-0.008, 0.862)]), fill=0)
        for i in range(4):
            fig.thick(layers.pale_d, [(-0.018 + i * 0.012, 0.846), (-0.018 + i * 0.012, 0.836)], 0.003, fill=0)
        eyes = eyes or "fire"
    else:
        fig.ell(d, 0, 0.9, 0.06, 0.072)
        fig.thick(d, [(0, 0.8), (0, 0.86)], 0.07)
    if kind == "hood":
        poly(d, fig.ps([(-0.1, 0.8), (-0.105, 0.9), (-0.07, 0.99), (-0.01, 1.035), (0.04, 1.06), (0.035, 1.0),
                        (0.085, 0.95), (0.1, 0.86), (0.1, 0.8)]))
    elif kind in ("helm", "plume"):
        fig.ell(layers.metal_d, 0, 0.925, 0.068, 0.07)
        poly(layers.metal_d, fig.ps([(-0.068, 0.93), (-0.064, 0.845), (0.064, 0.845), (0.068, 0.93)]))
        fig.thick(layers.gold_d, [(-0.064, 0.905), (0.064, 0.905)], 0.012)
        if kind == "plume":
            fig.taper(layers.trim_d, (0, 0.99), (-0.08, 1.1), (-0.2, 1.02), 0.05, 0.01)
    elif kind == "crown":
        poly(layers.gold_d, fig.ps([(-0.065, 0.955), (-0.075, 1.04), (-0.04, 1.0), (-0.02, 1.06), (0.0, 1.005),
                                    (0.02, 1.06), (0.04, 1.0), (0.075, 1.04), (0.065, 0.955)]))
    elif kind == "tiara":
        poly(layers.gold_d, fig.ps([(-0.06, 0.95), (-0.03, 0.985), (0, 1.035), (0.03, 0.985), (0.06, 0.95),
                                    (0.05, 0.94), (0, 0.975), (-0.05, 0.94)]))
        # Flowing hair down the back.
        poly(d, fig.ps([(-0.06, 0.93), (-0.11, 0.8), (-0.13, 0.65), (-0.05, 0.7), (0.0, 0.82)]))
    elif kind == "hat":
        fig.ell(d, 0, 0.955, 0.15, 0.025)
        poly(d, fig.ps([(-0.07, 0.96), (-0.02, 1.1), (0.07, 1.2), (0.03, 1.09), (0.07, 0.96)]))
    elif kind == "horns":
        for side in (-1, 1):
            fig.taper(d, (side * 0.045, 0.95), (side * 0.16, 1.0), (side * 0.12, 1.12), 0.045, 0.006)
    elif kind == "cap":
        poly(d, fig.ps([(-0.075, 0.93), (-0.05, 1.0), (0.06, 1.0), (0.1, 0.94)]))
        fig.taper(layers.trim_d, (0.03, 0.99), (0.14, 1.08), (0.2, 1.02), 0.035, 0.006)
    elif kind == "mitre":
        poly(layers.gold_d, fig.ps([(-0.06, 0.95), (-0.065, 1.05), (0.0, 1.16), (0.065, 1.05), (0.06, 0.95)]))
    elif kind == "tentacles":
        fig.ell(d, 0, 0.95, 0.085, 0.09)
        for i, side in enumerate((-0.04, -0.015, 0.015, 0.04)):
            fig.taper(d, (side, 0.86), (side * 2.2, 0.76), (side * 1.5 + (0.02 if i % 2 else -0.02), 0.66), 0.022, 0.004)
        eyes = eyes or "psychic"
    elif kind == "wild":
        poly(d, fig.ps([(-0.07, 0.92), (-0.12, 0.98), (-0.06, 0.99), (-0.05, 1.04), (0.0, 1.0), (0.04, 1.05),
                        (0.06, 0.99), (0.12, 0.97), (0.07, 0.9)]))
    if eyes:
        ld = layers.light(eyes)
        for side in (-1, 1):
            fig.ell(ld, side * 0.022, 0.905, 0.011, 0.008)


def weapon(fig, layers, kind, rng, hand=(0.25, 0.62)):
    d, m, g = layers.body_d, layers.metal_d, layers.gold_d
    hu, hv = hand
    if kind == "sword":
        poly(m, fig.ps([(hu - 0.012, hv + 0.05), (hu + 0.055, hv + 0.6), (hu + 0.075, hv + 0.66), (hu + 0.078, hv + 0.58),
                        (hu + 0.02, hv + 0.045)]))
        fig.thick(g, [(hu - 0.055, hv + 0.055), (hu + 0.06, hv + 0.035)], 0.022)
        fig.thick(d, [(hu, hv - 0.02), (hu + 0.005, hv + 0.04)], 0.025)
    elif kind == "greatsword":
        poly(m, fig.ps([(hu - 0.02, hv + 0.06), (hu + 0.07, hv + 0.72), (hu + 0.1, hv + 0.8), (hu + 0.11, hv + 0.7),
                        (hu + 0.03, hv + 0.05)]))
        fig.thick(g, [(hu - 0.075, hv + 0.07), (hu + 0.08, hv + 0.04)], 0.028)
    elif kind == "spear":
        fig.thick(d, [(hu - 0.06, 0.05), (hu + 0.07, 1.22)], 0.022)
        poly(m, fig.ps([(hu + 0.066, 1.19), (hu + 0.045, 1.27), (hu + 0.085, 1.38), (hu + 0.1, 1.26), (hu + 0.076, 1.19)]))
    elif kind in ("hammer", "mace", "club", "axe"):
        top = (hu + 0.07, hv + 0.42)
        fig.thick(d, [(hu - 0.02, hv - 0.08), top], 0.028 if kind != "club" else 0.05)
        if kind == "hammer":
            poly(m, fig.ps([(top[0] - 0.1, top[1] - 0.03), (top[0] - 0.09, top[1] + 0.07), (top[0] + 0.1, top[1] + 0.09),
                            (top[0] + 0.1, top[1] - 0.01)]))
        elif kind == "mace":
            fig.ell(m, top[0], top[1] + 0.02, 0.055, 0.055)
            for a in range(8):
                ang = a * math.pi / 4
                fig.thick(m, [(top[0], top[1] + 0.02), (top[0] + 0.08 * math.cos(ang), top[1] + 0.02 + 0.08 * math.sin(ang))], 0.018)
        elif kind == "club":
            fig.taper(d, (hu + 0.02, hv + 0.1), (hu + 0.06, hv + 0.3), (hu + 0.09, hv + 0.52), 0.06, 0.11)
        else:
            poly(m, fig.ps([(top[0] - 0.01, top[1] - 0.04), (top[0] + 0.12, top[1] - 0.09), (top[0] + 0.15, top[1] + 0.04),
                            (top[0] + 0.12, top[1] + 0.15), (top[0] - 0.01, top[1] + 0.07)]))
    elif kind == "staff":
        fig.thick(d, [(hu + 0.01, 0.02), (hu + 0.03, 1.1)], 0.024)
        fig.taper(d, (hu + 0.03, 1.08), (hu - 0.03, 1.16), (hu + 0.02, 1.2), 0.02, 0.008)
        fig.taper(d, (hu + 0.03, 1.08), (hu + 0.09, 1.16), (hu + 0.05, 1.21), 0.02, 0.008)
        fig.ell(layers.light("accent"), hu + 0.03, 1.16, 0.04, 0.04)
    elif kind == "sceptre":
        fig.thick(g, [(hu - 0.01, hv - 0.05), (hu + 0.04, hv + 0.34)], 0.022)
        fig.ell(g, hu + 0.045, hv + 0.37, 0.035, 0.035)
        fig.ell(layers.light("accent"), hu + 0.045, hv + 0.37, 0.018, 0.018)
    elif kind == "scythe":
        fig.thick(d, [(hu - 0.1, 0.05), (hu + 0.06, 1.2)], 0.022)
        fig.taper(m, (hu + 0.06, 1.2), (hu - 0.15, 1.26), (hu - 0.34, 1.05), 0.07, 0.005)
    elif kind == "bow":
        fig.taper(d, (-0.24, 1.05), (-0.44, 0.62), (-0.24, 0.2), 0.025, 0.025)
        fig.thick(layers.trim_d, [(-0.25, 1.03), (-0.25, 0.22)], 0.006)
    elif kind == "daggers":
        for side, (u, v) in ((1, hand), (-1, (-0.24, 0.5))):
            poly(m, fig.ps([(u - 0.02, v + 0.01), (u + side * 0.16, v + 0.24), (u + side * 0.02, v + 0.0),
                            (u + 0.02, v - 0.01)]))
            fig.thick(layers.gold_d, [(u - 0.04, v + 0.03), (u + 0.04, v - 0.03)], 0.014)
            if side < 0:
                fig.thick(d, [(-0.12, 0.76), (-0.2, 0.62), (u, v)], 0.06)
    elif kind == "lantern":
        fig.thick(d, [(hu, hv), (hu + 0.1, hv + 0.25), (hu + 0.2, hv + 0.3)], 0.018)
        fig.thick(d, [(hu + 0.2, hv + 0.3), (hu + 0.2, hv + 0.2)], 0.006)
        poly(g, fig.ps([(hu + 0.17, hv + 0.2), (hu + 0.23, hv + 0.2), (hu + 0.24, hv + 0.08), (hu + 0.16, hv + 0.08)]))
        fig.ell(layers.light("holy"), hu + 0.2, hv + 0.14, 0.045, 0.05)
    elif kind == "banner":
        fig.thick(d, [(hu, 0.02), (hu + 0.03, 1.3)], 0.02)
        poly(layers.trim_d, fig.ps([(hu + 0.03, 1.28), (hu + 0.36, 1.24), (hu + 0.3, 1.1), (hu + 0.37, 0.98), (hu + 0.03, 1.02)]))
        fig.ell(g, hu + 0.03, 1.31, 0.02, 0.02)
    elif kind == "drum":
        fig.ell(d, 0.02, 0.42, 0.17, 0.05)
        poly(d, fig.ps([(-0.15, 0.42), (-0.14, 0.25), (0.18, 0.25), (0.19, 0.42)]))
        fig.ell(layers.pale_d, 0.02, 0.43, 0.15, 0.038)
        fig.thick(d, [(hu, hv), (0.12, 0.52)], 0.016)
        fig.thick(d, [(-0.2, 0.55), (-0.08, 0.5)], 0.016)
    elif kind == "bell":
        fig.thick(d, [(hu, hv), (hu + 0.05, hv + 0.18)], 0.02)
        poly(g, fig.ps([(hu + 0.0, hv + 0.02), (hu + 0.03, hv + 0.16), (hu + 0.08, hv + 0.16), (hu + 0.12, hv + 0.02)]))
        fig.ell(layers.light("holy"), hu + 0.06, hv + 0.02, 0.03, 0.02)
    elif kind == "trumpet":
        poly(g, fig.ps([(0.06, 0.9), (0.4, 1.02), (0.45, 1.1), (0.47, 0.95), (0.4, 0.98), (0.07, 0.88)]))
    elif kind == "flame":
        fig.ell(layers.light("accent"), hu + 0.03, hv + 0.08, 0.05, 0.07)
    elif kind == "orb":
        fig.ell(layers.light("accent"), hu + 0.03, hv + 0.06, 0.05, 0.05)
    elif kind == "book":
        poly(d, fig.ps([(hu - 0.07, hv), (hu + 0.09, hv + 0.02), (hu + 0.09, hv + 0.13), (hu - 0.07, hv + 0.11)]))
        fig.ell(layers.light("accent"), hu + 0.01, hv + 0.12, 0.06, 0.03)
    elif kind == "coin":
        fig.ell(g, hu + 0.03, hv + 0.06, 0.045, 0.045)
    if kind not in ("bow", "drum", "trumpet", "none", None):
        # The arm that holds it.
        fig.thick(d, [(0.12, 0.76), (0.2, 0.66), hand], 0.06)


def shield(fig, layers, kind="heater", at=(-0.17, 0.52), size=0.115):
    u, v = at
    if kind == "round":
        fig.ell(layers.metal_d, u, v, size, size)
        fig.ell(layers.metal_d, u, v, size * 0.8, size * 0.8, fill=0)
        fig.ell(layers.trim_d, u, v, size * 0.8, size * 0.8)
        fig.ell(layers.metal_d, u, v, size * 0.25, size * 0.25)
        return
    outline = [(u - size, v + size), (u + size, v + size), (u + size * 0.95, v - size * 0.2), (u, v - size * 1.3),
               (u - size * 0.95, v - size * 0.2)]
    inner = [(u + (x - u) * 0.8, v + (y - v) * 0.8) for x, y in outline]
    poly(layers.metal_d, fig.ps(outline))
    poly(layers.metal_d, fig.ps(inner), fill=0)
    poly(layers.trim_d, fig.ps(inner))
    layers.shield_mark = fig.p(u, v + size * 0.05), fig.r(size * 0.45)


def wings(fig, layers, kind, span=0.55, lift=0.0):
    if kind == "bat":
        d = layers.body_d
        for side in (-1, 1):
            tips = [(side * 0.1, 0.8), (side * span * 0.55, 1.12 + lift), (side * span, 1.0 + lift),
                    (side * span * 0.95, 0.62 + lift), (side * span * 0.72, 0.7 + lift), (side * span * 0.58, 0.48 + lift),
                    (side * span * 0.4, 0.6 + lift), (side * 0.22, 0.45), (side * 0.1, 0.6)]
            poly(d, fig.ps(tips))
            fig.thick(d, [(side * 0.1, 0.8), (side * span * 0.55, 1.12 + lift), (side * span, 1.0 + lift)], 0.025)
    else:
        d = layers.back_d
        for side in (-1, 1):
            for i in range(9):
                t = i / 8
                base = (side * (0.08 + 0.05 * t), 0.8 - 0.1 * t)
                tip = (side * (0.2 + span * (0.85 - 0.45 * t)), 0.78 + 0.5 * (1 - t) - 0.3 * t + lift)
                fig.taper(d, base, ((base[0] + tip[0]) / 2, (base[1] + tip[1]) / 2 + 0.05), tip, 0.07, 0.012)


def halo(fig, layers, radius=0.11, at=0.92):
    img, d = new_mask()
    fig.ell(d, 0, at, radius, radius)
    fig.ell(d, 0, at, radius * 0.86, radius * 0.86, fill=0)
    layers.halo = to_np(img)


LIGHT_COLOURS = {"windows": "#ffcf7a", "holy": "#ffe39a", "fire": "#ff8a30", "psychic": "#ff7ac0", "void": "#a070ff", "poison": "#8aff6a",
                 "shock": "#fff27a", "frost": "#aef0ff", "blood": "#ff4050"}


def render_layers(scene, layers, trim_colour=None, pale="#e8dcc4", steel="#8c97a6", bone_glow=0.0):
    c = scene.canvas
    if layers.halo is not None:
        scene.light(layers.halo, scene.pal["glow"], strength=0.9, spread=6)
    back = to_np(layers.back)
    if back.max() > 0:
        scene.silhouette(back, top=mix(rgb(pale), scene.pal["glow"], 0.3), bottom=rgb(pale) * 0.55, halo=0.6)
    body = to_np(layers.body)
    scene.silhouette(body)
    folds = blur(to_np(layers.fold), 3) * body
    glow(c, scene.pal["rim"], np.clip(folds - np.roll(folds, int(px(0.006)), axis=1), 0, 1) * 0.35)
    paint(c, [0, 0, 0], np.clip(np.roll(folds, int(px(0.006)), axis=1) - folds, 0, 1) * 0.5)
    trim = to_np(layers.trim)
    if trim.max() > 0:
        colour = trim_colour if trim_colour is not None else scene.cloth
        scene.detail(trim, colour, 0.9)
        glow(c, mix(colour, [1, 1, 1], 0.3), np.clip((blur(trim, 0.8) - blur(trim, 3)) * 2.5, 0, 1) * 0.5)
    metal = to_np(layers.metal)
    if metal.max() > 0:
        scene.metal(metal, rgb(steel) * 0.45, mix(rgb(steel), scene.pal["rim"], 0.7))
    gold = to_np(layers.gold)
    if gold.max() > 0:
        scene.metal(gold, rgb("#8a5a14"), rgb("#ffe6a0"))
    bone = to_np(layers.pale)
    if bone.max() > 0:
        scene.metal(bone, rgb(pale) * 0.7, rgb(pale))
        if bone_glow:
            glow(c, scene.accent, blur(bone, 10) * bone_glow)
    if layers.shield_mark is not None and scene.suit:
        (x, y), r = layers.shield_mark
        img, d = new_mask()
        suit_shape(d, scene.suit, x, y, r)
        scene.metal(to_np(img), rgb("#8a5a14"), rgb("#ffe6a0"))
    liquid = getattr(layers, "liquid", None)
    if liquid is not None:
        scene.metal(liquid, scene.accent * 0.55, mix(scene.accent, [1, 1, 1], 0.6))
        glow(c, scene.accent, blur(liquid, 20) * 0.5)
    glass = getattr(layers, "glass", None)
    if glass is not None:
        glow(c, scene.pal["rim"], glass * 0.18 + np.clip((glass - blur(glass, 6)) * 2, 0, 1) * 0.3)
    smoke = getattr(layers, "smoke", None)
    if smoke is not None:
        paint(c, scene.pal["cloud_dark"] * 0.6, blur(smoke, 10) * 0.75)
    for key, (img, _) in layers.lights.items():
        m = to_np(img)
        if key == "ink":
            paint(c, rgb("#2a1c14"), blur(m, 0.6) * 0.8)
            continue
        if key == "mortar":
            glow(c, scene.pal["rim"], blur(m, 0.8) * 0.4)
            paint(c, [0, 0, 0], np.roll(blur(m, 1.0), int(px(0.003)), axis=0) * 0.35)
            continue
        colour = scene.accent if key in ("accent", "runes") else rgb(LIGHT_COLOURS.get(key, "#ffffff"))
        strength = 0.55 if key == "runes" else 1.0
        scene.light(m, colour, strength=strength, spread=8)


def contact_shadow(scene, cx, y, width):
    img, d = new_mask()
    ellipse(d, cx, y, width, width * 0.16)
    paint(scene.canvas, [0, 0, 0], blur(to_np(img), 10) * 0.6)


def humanoid(scene, pose, cx=0.5, feet=0.9, height=0.62, flip=False):
    """One standing figure: robe or armour, head, arms and what it carries."""
    rng = scene.rng
    fig = Figure(cx, feet, height, flip)
    layers = pose.get("layers") or Layers()
    build = pose.get("build", "normal")
    shoulder, waist, hem = {"slim": (0.14, 0.1, 0.22), "normal": (0.16, 0.12, 0.25), "bulky": (0.22, 0.18, 0.27),
                            "gown": (0.14, 0.09, 0.33), "hunched": (0.17, 0.13, 0.22)}[build]
    if pose.get("wings"):
        wings(fig, layers, pose["wings"], span=pose.get("span", 0.55))
    if pose.get("halo"):
        halo(fig, layers)
    if pose.get("tail"):
        fig.taper(layers.body_d, (0.08, 0.15), (0.35, 0.05), (0.4, 0.3), 0.05, 0.008)
    top = 0.74 if build == "hunched" else 0.8
    robe(fig, layers, rng, shoulder, waist, hem, ragged=pose.get("ragged", 0.0), top=top)
    if pose.get("armour"):
        for side in (-1, 1):
            # A shoulder guard: a low dome resting on the shoulder's slope.
            cu, cv = side * (shoulder - 0.035), top - 0.075
            dome = [(cu + 0.062 * math.cos(a), cv + 0.05 * math.sin(a)) for a in np.linspace(0, math.pi, 14)]
            poly(layers.metal_d, fig.ps(dome + [(cu - 0.055, cv - 0.012), (cu + 0.055, cv - 0.012)]))
        fig.thick(layers.trim_d, [(-waist - 0.005, 0.5), (waist + 0.005, 0.5)], 0.016)
    if pose.get("sash"):
        poly(layers.trim_d, fig.ps([(-shoulder + 0.02, top - 0.03), (-shoulder + 0.06, top - 0.05), (waist, 0.42), (waist - 0.05, 0.4)]))
    if pose.get("emblem"):
        emblem_mark(fig, layers, pose["emblem"], 0.0, 0.6, 0.055)
    if build == "hunched":
        # Reaching forward, as the restless dead do.
        for v in (0.6, 0.66):
            fig.thick(layers.body_d, [(0.1, top - 0.04), (0.26, v), (0.36, v - 0.04)], 0.05)
    head(fig, layers, pose.get("head", "hood"), rng, eyes=pose.get("eyes"))
    if pose.get("weapon"):
        weapon(fig, layers, pose["weapon"], rng, hand=pose.get("hand", (0.25, 0.62)))
    if pose.get("offhand") in ("heater", "round"):
        shield(fig, layers, pose["offhand"])
    elif pose.get("offhand"):
        weapon(Figure(cx, feet, height, not flip), layers, pose["offhand"], rng, hand=(0.25, 0.6))
    return fig, layers


def emblem_mark(fig, layers, kind, u, v, r):
    """A small mark worn on the chest or painted on a banner: a suit sign or a symbol."""
    x, y = fig.p(u, v)
    suit_shape(layers.gold_d, kind, x, y, fig.r(r)) if kind in SUIT_COLOURS else None


# ------------------------------------------------------------------------------------------------
# Suit signs and the major arcana's number.

def suit_shape(d, suit, x, y, r, fill=255, flip=False):
    k = -1 if flip else 1  # upside down, for the lower corners

    def at(dx, dy):
        return (x + dx * r, y + k * dy * r)

    def disc(dx, dy, rr):
        cx, cy = at(dx, dy)
        ellipse(d, cx, cy, rr * r, rr * r, fill)

    if suit == "diamonds":
        poly(d, [at(0, -1), at(0.68, 0), at(0, 1), at(-0.68, 0)], fill)
    elif suit == "hearts":
        disc(-0.42, -0.3, 0.48)
        disc(0.42, -0.3, 0.48)
        poly(d, [at(-0.88, -0.15), at(0.88, -0.15), at(0, 0.95)], fill)
    elif suit == "spades":
        disc(-0.42, 0.12, 0.46)
        disc(0.42, 0.12, 0.46)
        poly(d, [at(-0.86, 0.02), at(0.86, 0.02), at(0, -0.98)], fill)
        poly(d, [at(0, 0.2), at(0.32, 0.95), at(-0.32, 0.95)], fill)
    elif suit == "clubs":
        for dx, dy in ((0, -0.45), (-0.46, 0.15), (0.46, 0.15)):
            disc(dx, dy, 0.4)
        disc(0, -0.05, 0.2)
        poly(d, [at(0, 0.05), at(0.3, 0.95), at(-0.3, 0.95)], fill)


def suit_corners(scene, suit):
    """The suit in the four corners, as on a playing card, inlaid in gold."""
    colour = rgb(SUIT_COLOURS[suit])
    r = 0.03
    for x, y, flip in ((0.07, 0.075, False), (0.93, 0.075, False), (0.07, 0.925, True), (0.93, 0.925, True)):
        img, d = new_mask()
        suit_shape(d, suit, x, y, r, flip=flip)
        m = to_np(img)
        outline = np.clip(blur(m, 3) * 2.2, 0, 1)
        paint(scene.canvas, rgb("#1a1208"), outline * 0.75)
        scene.metal(np.clip(blur(m, 1.2) * 1.6, 0, 1), rgb("#9a6a1c"), rgb("#ffe6a0"), y - r, y + r)
        paint(scene.canvas, colour, blur(m, 0.8) * 0.9)
        glow(scene.canvas, mix(colour, [1, 1, 1], 0.55), np.clip((m - blur(m, 3)) * 3, 0, 1) * 0.6)


def roman(n):
    if n == 0:
        return "0"
    out = ""
    for value, letters in ((10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")):
        while n >= value:
            out += letters
            n -= value
    return out


def numeral_plaque(scene, number):
    """The major arcana's number on a gilded plaque at the top, as tarot cards carry it."""
    text = roman(number)
    font = ImageFont.truetype(SERIF_BOLD, int(px(0.062)))
    probe = ImageDraw.Draw(Image.new("L", (S, S)))
    left, top, right, bottom = probe.textbbox((0, 0), text, font=font)
    tw, th = (right - left) / S, (bottom - top) / S
    w = max(0.12, tw + 0.07)
    h = 0.085
    x0, y0 = 0.5 - w / 2, 0.035
    img, d = new_mask()
    d.rounded_rectangle([px(x0), px(y0), px(x0 + w), px(y0 + h)], radius=int(px(0.018)), fill=255)
    plate = to_np(img)
    paint(scene.canvas, [0, 0, 0], blur(plate, 8) * 0.6)
    scene.metal(plate, rgb("#7a4f12"), rgb("#ffe7a6"), y0, y0 + h)
    inner, di = new_mask()
    di.rounded_rectangle([px(x0 + 0.008), px(y0 + 0.008), px(x0 + w - 0.008), px(y0 + h - 0.008)],
                         radius=int(px(0.012)), fill=255)
    paint(scene.canvas, rgb("#1c1024"), to_np(inner) * 0.88)
    glyphs, dg = new_mask()
    dg.text((px(0.5) - (right - left) / 2 - left, px(y0 + h / 2) - (bottom - top) / 2 - top), text, font=font, fill=255)
    g = to_np(glyphs)
    glow(scene.canvas, scene.pal["glow"], blur(g, 5) * 0.5)
    scene.metal(g, rgb("#b8862a"), rgb("#fff2c8"), y0, y0 + h)


# ------------------------------------------------------------------------------------------------
# Emblems: the symbols at the heart of sigils, runes and plaques, drawn filled at (x, y), radius r.

def emblem_shape(d, kind, x, y, r, fill=255):
    def at(dx, dy):
        return (x + dx * r, y + dy * r)

    def disc(dx, dy, rr, f=fill):
        cx, cy = at(dx, dy)
        ellipse(d, cx, cy, rr * r, rr * r, f)

    def stroke(points, w):
        line(d, [at(*p) for p in points], w * r, fill)

    if kind == "flame":
        poly(d, [at(0, -1)] + [at(0.55 * math.sin(t * math.pi) * (1 - 0.3 * t), -1 + 1.9 * t) for t in
                               np.linspace(0, 1, 12)] + [at(-0.55 * math.sin(t * math.pi) * (1 - 0.3 * t), -1 + 1.9 * t)
                                                         for t in np.linspace(1, 0, 12)], fill)
        disc(0, 0.45, 0.48)
        poly(d, [at(-0.45, 0.3), at(-0.7, -0.35), at(-0.2, 0.0)], fill)
        poly(d, [at(0.45, 0.3), at(0.72, -0.45), at(0.2, 0.0)], fill)
    elif kind == "bolt":
        poly(d, [at(0.2, -1), at(-0.45, 0.1), at(-0.02, 0.1), at(-0.25, 1), at(0.48, -0.15), at(0.05, -0.15),
                 at(0.35, -1)], fill)
    elif kind == "drop":
        poly(d, [at(0, -1), at(0.5, 0.05), at(-0.5, 0.05)], fill)
        disc(0, 0.3, 0.58)
    elif kind == "skull":
        disc(0, -0.15, 0.7)
        poly(d, [at(-0.42, 0.2), at(0.42, 0.2), at(0.3, 0.85), at(-0.3, 0.85)], fill)
        disc(-0.28, -0.1, 0.2, 0)
        disc(0.28, -0.1, 0.2, 0)
        poly(d, [at(0, 0.2), at(0.1, 0.42), at(-0.1, 0.42)], 0)
    elif kind == "heart":
        suit_shape(d, "hearts", x, y, r, fill)
    elif kind in ("sun", "star", "spark"):
        n, inner = {"sun": (12, 0.62), "star": (5, 0.42), "spark": (4, 0.22)}[kind]
        poly(d, star_points(x, y, r, r * inner, n), fill)
        if kind == "sun":
            disc(0, 0, 0.5, 0)
            disc(0, 0, 0.4)
    elif kind == "shield":
        poly(d, [at(-0.75, -0.8), at(0, -1), at(0.75, -0.8), at(0.7, 0.1), at(0, 1), at(-0.7, 0.1)], fill)
        poly(d, [at(-0.5, -0.6), at(0, -0.75), at(0.5, -0.6), at(0.46, 0.05), at(0, 0.7), at(-0.46, 0.05)], 0)
        poly(d, [at(-0.12, -0.55), at(0.12, -0.55), at(0.12, 0.45), at(-0.12, 0.45)], fill)
        poly(d, [at(-0.4, -0.2), at(0.4, -0.2), at(0.4, 0.02), at(-0.4, 0.02)], fill)
    elif kind == "eye":
        poly(d, [at(-1, 0)] + [at(t, -0.55 * math.cos(t * math.pi / 2)) for t in np.linspace(-1, 1, 16)] +
             [at(t, 0.55 * math.cos(t * math.pi / 2)) for t in np.linspace(1, -1, 16)], fill)
        disc(0, 0, 0.38, 0)
        disc(0, 0, 0.22)
    elif kind == "coin":
        disc(0, 0, 1)
        disc(0, 0, 0.8, 0)
        disc(0, 0, 0.7)
        poly(d, [at(0, -0.45), at(0.3, 0), at(0, 0.45), at(-0.3, 0)], 0)
    elif kind == "hand":
        poly(d, [at(-0.45, 0.1), at(0.45, 0.1), at(0.38, 0.95), at(-0.38, 0.95)], fill)
        for i, h in enumerate((0.75, 0.95, 0.9, 0.7)):
            cx = -0.34 + i * 0.226
            stroke([(cx, 0.15), (cx, 0.15 - h)], 0.2)
        stroke([(-0.45, 0.4), (-0.75, -0.05)], 0.22)
    elif kind == "sword":
        poly(d, [at(-0.1, 0.45), at(-0.1, -0.8), at(0, -1), at(0.1, -0.8), at(0.1, 0.45)], fill)
        stroke([(-0.42, 0.45), (0.42, 0.45)], 0.14)
        stroke([(0, 0.45), (0, 0.85)], 0.14)
        disc(0, 0.92, 0.1)
    elif kind == "swords":
        for sgn in (-1, 1):
            pts_ = [(-0.08, 0.5), (-0.08, -0.8), (0, -1), (0.08, -0.8), (0.08, 0.5)]
            rot = rotate([at(px_, py_) for px_, py_ in pts_], x, y, sgn * 0.6)
            poly(d, rot, fill)
            guard = rotate([at(-0.3, 0.5), at(0.3, 0.5)], x, y, sgn * 0.6)
            line(d, guard, 0.12 * r, fill)
    elif kind == "feather":
        poly(d, [at(0.1, -1)] + [at(0.1 + 0.45 * math.sin(t * math.pi), -1 + 1.7 * t) for t in np.linspace(0, 1, 12)] +
             [at(0.1 - 0.3 * math.sin(t * math.pi), -1 + 1.7 * t) for t in np.linspace(1, 0, 12)], fill)
        stroke([(0.1, -0.9), (-0.25, 1.0)], 0.07)
    elif kind == "crescent":
        disc(0, 0, 1)
        disc(0.42, -0.18, 0.86, 0)
    elif kind == "spiral":
        points = [at(0.08 * t * math.cos(t), 0.08 * t * math.sin(t)) for t in np.linspace(0.5, 12, 80)]
        line(d, points, 0.13 * r, fill)
    elif kind == "leaf":
        poly(d, [at(0, -1)] + [at(0.55 * math.sin(t * math.pi), -1 + 2 * t) for t in np.linspace(0, 1, 14)] +
             [at(-0.55 * math.sin(t * math.pi), -1 + 2 * t) for t in np.linspace(1, 0, 14)], fill)
        stroke([(0, -0.8), (0, 1.05)], 0.06)
    elif kind == "chain":
        for i in range(4):
            cx, cy = at(-0.6 + i * 0.4, -0.6 + i * 0.4)
            ellipse(d, cx, cy, 0.28 * r, 0.28 * r, fill)
            ellipse(d, cx, cy, 0.16 * r, 0.16 * r, 0)
    elif kind == "scales":
        stroke([(0, -0.9), (0, 0.85)], 0.1)
        stroke([(-0.75, -0.55), (0.75, -0.55)], 0.09)
        stroke([(-0.35, 0.88), (0.35, 0.88)], 0.12)
        for sgn in (-1, 1):
            stroke([(sgn * 0.75, -0.55), (sgn * 0.5, 0.05)], 0.04)
            stroke([(sgn * 0.75, -0.55), (sgn * 1.0, 0.05)], 0.04)
            poly(d, [at(sgn * 0.45, 0.05), at(sgn * 1.05, 0.05), at(sgn * 0.75, 0.3)], fill)
    elif kind == "die":
        poly(d, [at(0, -1), at(0.85, -0.5), at(0.85, 0.5), at(0, 1), at(-0.85, 0.5), at(-0.85, -0.5)], fill)
        for dx, dy in ((0, -0.5), (-0.42, 0.15), (0.42, 0.15), (0, 0.1)):
            disc(dx, dy, 0.13, 0)
    elif kind == "wind":
        for i, (dy, length) in enumerate(((-0.5, 1.5), (0.0, 1.9), (0.5, 1.3))):
            points = [at(-0.95 + length * t, dy + 0.12 * math.sin(t * 6)) for t in np.linspace(0, 1, 20)]
            points += [at(-0.95 + length + 0.2 * math.sin(a), dy - 0.2 + 0.2 * math.cos(a)) for a in np.linspace(0, 3.5, 10)]
            line(d, points, 0.1 * r, fill)
    elif kind == "cross":
        for a in range(4):
            ang = a * math.pi / 2
            poly(d, rotate([at(-0.16, 0), at(-0.3, -1), at(0.3, -1), at(0.16, 0)], x, y, ang), fill)
        disc(0, 0, 0.28)
    elif kind == "wheel":
        disc(0, 0, 1)
        disc(0, 0, 0.82, 0)
        disc(0, 0, 0.2)
        for a in range(8):
            ang = a * math.pi / 4
            line(d, [at(0, 0), at(0.85 * math.cos(ang), 0.85 * math.sin(ang))], 0.09 * r, fill)
    elif kind == "hourglass":
        poly(d, [at(-0.6, -1), at(0.6, -1), at(0.08, 0), at(0.6, 1), at(-0.6, 1), at(-0.08, 0)], fill)
    elif kind == "book":
        poly(d, [at(-1, -0.55), at(-0.05, -0.4), at(-0.05, 0.75), at(-1, 0.6)], fill)
        poly(d, [at(1, -0.55), at(0.05, -0.4), at(0.05, 0.75), at(1, 0.6)], fill)
    elif kind == "bell":
        poly(d, [at(-0.25, -0.8), at(0.25, -0.8), at(0.45, 0.3), at(0.8, 0.6), at(-0.8, 0.6), at(-0.45, 0.3)], fill)
        disc(0, 0.78, 0.16)
        disc(0, -0.88, 0.14)
    elif kind == "bridge":
        poly(d, [at(-1, 0.1), at(1, 0.1), at(1, 0.3), at(-1, 0.3)], fill)
        for i in range(5):
            stroke([(-0.8 + i * 0.4, 0.2), (-0.8 + i * 0.4, 0.9)], 0.12)
        line(d, [at(-1, -0.2)] + [at(t, -0.2 - 0.35 * math.cos(t * math.pi / 2)) for t in np.linspace(-1, 1, 12)], 0.08 * r, fill)
    elif kind == "infinity":
        points = [at(0.9 * math.sin(t), 0.45 * math.sin(t) * math.cos(t) * 2) for t in np.linspace(0, 2 * math.pi, 60)]
        line(d, points, 0.14 * r, fill)
    elif kind == "blood":
        for dx, dy, rr in ((0, -0.1, 0.6), (-0.55, 0.55, 0.28), (0.55, 0.6, 0.22)):
            cx, cy = at(dx, dy)
            poly(d, [(cx, cy - rr * r * 1.6), (cx + rr * r * 0.86, cy), (cx - rr * r * 0.86, cy)], fill)
            ellipse(d, cx, cy + rr * r * 0.2, rr * r, rr * r, fill)
    elif kind == "drum":
        ellipse(d, *at(0, -0.45), 0.85 * r, 0.3 * r, fill)
        poly(d, [at(-0.85, -0.45), at(0.85, -0.45), at(0.75, 0.6), at(-0.75, 0.6)], fill)
        for sgn in (-1, 1):
            stroke([(sgn * 0.2, -0.5), (sgn * 0.9, -1.1)], 0.09)
    elif kind == "portal":
        disc(0, 0, 1)
        disc(0, 0, 0.7, 0)
        for a in range(6):
            ang = a * math.pi / 3
            cx, cy = at(0.42 * math.cos(ang), 0.42 * math.sin(ang))
            ellipse(d, cx, cy, 0.12 * r, 0.12 * r, fill)
    else:
        disc(0, 0, 0.6)


# ------------------------------------------------------------------------------------------------
# Creatures that do not stand like people.

def beast(scene, layers, kind="wolf", cx=0.5, feet=0.88, size=0.5, flip=False, eyes="fire"):
    fig = Figure(cx, feet, size, flip)
    d = layers.body_d
    if kind == "rat":
        fig.ell(d, 0, 0.2, 0.3, 0.17)
        poly(d, fig.ps([(0.2, 0.32), (0.5, 0.18), (0.52, 0.12), (0.22, 0.06)]))
        fig.ell(d, 0.14, 0.34, 0.07, 0.08)
        fig.taper(d, (-0.28, 0.15), (-0.6, 0.0), (-0.8, 0.2), 0.05, 0.008)
        for u in (-0.18, 0.12):
            fig.thick(d, [(u, 0.1), (u + 0.03, 0.0)], 0.05)
        fig.ell(layers.light(eyes), 0.36, 0.2, 0.025, 0.02)
        return fig
    long = {"wolf": 0.36, "lion": 0.38, "horse": 0.42}[kind]
    fig.ell(d, 0, 0.5, long, 0.17)
    fig.ell(d, long * 0.6, 0.53, 0.18, 0.2)  # chest
    neck_top = (long + 0.12, 0.86 if kind == "horse" else 0.76)
    fig.taper(d, (long * 0.6, 0.55), (long + 0.05, 0.7), neck_top, 0.22, 0.14)
    hx, hy = neck_top
    if kind == "horse":
        poly(d, fig.ps([(hx - 0.08, hy + 0.05), (hx + 0.06, hy + 0.08), (hx + 0.28, hy - 0.1), (hx + 0.27, hy - 0.17),
                        (hx + 0.12, hy - 0.12), (hx - 0.05, hy - 0.1)]))
        poly(d, fig.ps([(hx - 0.02, hy + 0.06), (hx + 0.02, hy + 0.18), (hx + 0.05, hy + 0.07)]))
        fig.taper(d, (hx - 0.08, hy + 0.04), (-0.0, 0.85), (long * 0.2, 0.62), 0.08, 0.02)  # mane
    else:
        fig.ell(d, hx, hy, 0.12, 0.1)
        poly(d, fig.ps([(hx + 0.02, hy + 0.06), (hx + 0.25, hy - 0.02), (hx + 0.24, hy - 0.08), (hx + 0.02, hy - 0.09)]))
        if kind == "wolf":
            for du in (-0.05, 0.04):
                poly(d, fig.ps([(hx + du - 0.04, hy + 0.05), (hx + du, hy + 0.2), (hx + du + 0.04, hy + 0.05)]))
        else:
            fig.ell(d, hx - 0.02, hy - 0.02, 0.2, 0.22)
            for i in range(18):  # the lion's mane
                a = math.pi * 0.25 + i * math.pi * 1.5 / 17
                fig.taper(d, (hx - 0.02, hy - 0.02), (hx + 0.2 * math.cos(a), hy + 0.2 * math.sin(a)),
                          (hx + 0.32 * math.cos(a) - 0.06, hy + 0.3 * math.sin(a) - 0.03), 0.11, 0.01)
        fig.ell(layers.light(eyes), hx + 0.06, hy + 0.02, 0.02, 0.014)
    for u, lift in ((long * 0.55, 0.0), (long * 0.35, 0.04), (-long * 0.6, 0.0), (-long * 0.8, 0.05)):
        fig.taper(d, (u, 0.48), (u + 0.02, 0.22 + lift), (u - 0.01 + lift, 0.0 + lift), 0.11, 0.045)
    tail = {"wolf": ((-long - 0.05, 0.55), (-long - 0.3, 0.55), (-long - 0.4, 0.35)),
            "lion": ((-long, 0.55), (-long - 0.3, 0.3), (-long - 0.35, 0.5)),
            "horse": ((-long, 0.58), (-long - 0.25, 0.5), (-long - 0.25, 0.2))}[kind]
    fig.taper(d, *tail, 0.09, 0.02)
    return fig


def dragon(scene, layers, cx=0.5, feet=0.86, size=0.55):
    fig = Figure(cx, feet, size)
    d = layers.body_d
    for side in (-1, 1):  # wings, with their fingers
        root = (side * 0.08, 0.72)
        tip = (side * 0.85, 1.15)
        points = [root, (side * 0.35, 1.05), tip]
        for i in range(4):
            t = (i + 1) / 4
            points.append((side * (0.85 - 0.55 * t), 1.15 - 0.75 * t + 0.12 * math.sin(t * math.pi)))
            points.append((side * (0.8 - 0.55 * t), 0.75 - 0.4 * t + 0.1))
        points.append((side * 0.1, 0.5))
        poly(d, fig.ps(points))
        for i in range(4):
            t = (i + 1) / 4
            fig.thick(d, [root, (side * (0.85 - 0.55 * t), 1.15 - 0.75 * t + 0.12 * math.sin(t * math.pi))], 0.018)
    fig.ell(d, 0, 0.5, 0.17, 0.26)
    fig.taper(d, (0.02, 0.7), (0.15, 0.95), (0.05, 1.1), 0.16, 0.08)  # neck
    poly(d, fig.ps([(-0.03, 1.13), (0.06, 1.18), (0.26, 1.1), (0.27, 1.05), (0.05, 1.04)]))  # head
    for du in (-0.01, 0.04):
        fig.taper(d, (du, 1.15), (du - 0.08, 1.25), (du - 0.16, 1.27), 0.035, 0.005)
    fig.taper(d, (-0.08, 0.3), (-0.45, 0.05), (-0.6, 0.3), 0.12, 0.01)  # tail
    for u in (-0.1, 0.1):
        fig.taper(d, (u, 0.35), (u * 1.4, 0.15), (u * 1.6, 0.0), 0.1, 0.05)
    fig.ell(layers.light("fire"), 0.14, 1.12, 0.022, 0.014)
    return fig


def spirit(scene, layers, kind="wraith", cx=0.5, feet=0.85, size=0.6):
    """A ghost: a glowing shape that fades into a trailing wisp."""
    fig = Figure(cx, feet, size, scene.rng.random() < 0.5)
    img, d = new_mask()
    sway = scene.rng.uniform(0.12, 0.25)
    if kind == "wisp":
        fig.ell(d, 0, 0.7, 0.16, 0.16)
        fig.taper(d, (0, 0.65), (sway, 0.4), (-sway * 0.6, 0.1), 0.3, 0.01)
    else:
        fig.ell(d, 0, 0.92, 0.085, 0.095)
        hood = fig.curve((-0.1, 0.84), (-0.12, 1.02), (0.02, 1.07), 12) + fig.curve((0.02, 1.07), (0.12, 1.0), (0.1, 0.84), 12)
        poly(d, hood)
        fig.taper(d, (0, 0.75), (sway, 0.45), (-sway, 0.05), 0.34, 0.01)
        arms = 0.38 if kind == "banshee" else 0.24
        for side in (-1, 1):
            fig.taper(d, (side * 0.08, 0.8), (side * arms * 0.7, 0.78), (side * arms, 0.62 + (0.12 if kind == "banshee" else 0)),
                      0.07, 0.01)
        if kind == "banshee":
            for i in range(5):
                fig.taper(d, (0, 0.98), (-0.2 - 0.05 * i, 1.05 - 0.05 * i), (-0.35 - 0.06 * i, 0.8 - 0.08 * i), 0.04, 0.004)
    m = to_np(img)
    fade = np.clip((fig.feet - YY) / 0.35, 0, 1)
    body = blur(m, 2) * (0.35 + 0.65 * fade)
    colour = mix(scene.accent, scene.pal["rim"], 0.45)
    glow(scene.canvas, colour, blur(body, 22) * 0.6)
    paint(scene.canvas, mix(colour, scene.pal["figure_bottom"], 0.5), body * 0.55)
    glow(scene.canvas, colour, np.clip((body - blur(body, 5)) * 2.5, 0, 1) * 0.9)
    glow(scene.canvas, colour, blur(body, 4) * 0.25)
    eyes, de = new_mask()
    if kind == "wisp":
        fig.ell(de, -0.05, 0.72, 0.025, 0.03)
        fig.ell(de, 0.05, 0.72, 0.025, 0.03)
    else:
        fig.ell(de, -0.026, 0.91, 0.02, 0.014)
        fig.ell(de, 0.026, 0.91, 0.02, 0.014)
    e = to_np(eyes)
    paint(scene.canvas, [0.02, 0, 0.04], blur(e, 1) * 0.9)
    scene.light(np.roll(e, 0, axis=0) * 0.6, scene.accent, strength=0.7, spread=4, core=0.3)
    return fig


def golem(scene, layers, kind="stone", cx=0.5, feet=0.9, size=0.6):
    fig = Figure(cx, feet, size)
    d = layers.body_d if kind != "iron" else layers.metal_d
    blocks = [((-0.17, 0.45), (0.17, 0.8)), ((-0.1, 0.8), (0.1, 0.95)), ((-0.15, 0.3), (0.15, 0.48)),
              ((-0.15, 0.0), (-0.04, 0.32)), ((0.04, 0.0), (0.15, 0.32)), ((-0.31, 0.38), (-0.19, 0.78)),
              ((0.19, 0.38), (0.31, 0.78))]
    for (u0, v0), (u1, v1) in blocks:
        jit = [scene.rng.uniform(-0.012, 0.012) for _ in range(4)]
        poly(d, fig.ps([(u0 + jit[0], v0), (u1 + jit[1], v0), (u1 + jit[2], v1), (u0 + jit[3], v1)]))
    for side in (-1, 1):  # fists and shoulder stones
        fig.ell(d, side * 0.25, 0.36, 0.075, 0.07)
        fig.ell(d, side * 0.2, 0.79, 0.09, 0.06)
    core = layers.light("accent")
    fig.ell(core, 0, 0.64, 0.045, 0.045)
    for side in (-1, 1):
        fig.ell(core, side * 0.035, 0.885, 0.018, 0.01)
    # Runes cut into the stone, glowing faintly.
    for _ in range(6):
        u, v = scene.rng.uniform(-0.14, 0.14), scene.rng.uniform(0.48, 0.78)
        fig.thick(layers.light("runes"), [(u, v), (u + scene.rng.uniform(-0.03, 0.03), v + scene.rng.uniform(0.02, 0.04))], 0.008)
    return fig


def phoenix(scene, layers, cx=0.5, cy=0.45, size=0.5):
    img, d = new_mask()
    fig = Figure(cx, cy + size * 0.5, size)
    fig.ell(d, 0, 0.55, 0.09, 0.16)
    fig.ell(d, 0, 0.78, 0.06, 0.06)
    poly(d, fig.ps([(0.04, 0.8), (0.14, 0.76), (0.05, 0.74)]))
    for side in (-1, 1):
        for i in range(7):
            t = i / 6
            fig.taper(d, (side * 0.05, 0.6), (side * (0.3 + 0.2 * t), 0.75 + 0.3 * (1 - t)),
                      (side * (0.55 + 0.35 * (1 - abs(t - 0.3))), 0.95 - 0.55 * t), 0.1, 0.01)
    for i in range(5):
        fig.taper(d, (0, 0.42), ((i - 2) * 0.06, 0.2), ((i - 2) * 0.14, -0.2 - 0.05 * (2 - abs(i - 2))), 0.07, 0.008)
    m = to_np(img)
    colour = rgb(ACCENTS["fire"])
    glow(scene.canvas, colour, blur(m, 26) * 0.7)
    glow(scene.canvas, colour, blur(m, 6) * 0.9)
    glow(scene.canvas, rgb("#ffe07a"), blur(m, 1) * 0.85)
    glow(scene.canvas, rgb("#fff6d8"), blur(np.clip((m - blur(m, 8)) * 0, 0, 1), 1))
    core, dc = new_mask()
    fig.ell(dc, 0, 0.55, 0.05, 0.1)
    scene.light(to_np(core), rgb("#fff3c0"), strength=0.9, spread=6)


# ------------------------------------------------------------------------------------------------
# Towers: castles, the Tower, walls and the structures of the board.

def crenels(d, x0, x1, y, h, count):
    w = (x1 - x0) / (count * 2 - 1)
    for i in range(count):
        poly(d, [(x0 + i * 2 * w, y), (x0 + i * 2 * w + w, y), (x0 + i * 2 * w + w, y - h), (x0 + i * 2 * w, y - h)])


def tower(layers, rng, x, base, top, w, roof="crenel", windows=3, banner=False):
    d = layers.body_d
    poly(d, [(x - w, base), (x + w, base), (x + w * 0.92, top), (x - w * 0.92, top)])
    if roof == "crenel":
        poly(d, [(x - w * 1.12, top), (x + w * 1.12, top), (x + w * 1.12, top - 0.02), (x - w * 1.12, top - 0.02)])
        crenels(d, x - w * 1.12, x + w * 1.12, top - 0.02, 0.025, 3)
        peak = top - 0.045
    elif roof == "cone":
        poly(d, [(x - w * 1.2, top), (x + w * 1.2, top), (x, top - w * 3.2)])
        peak = top - w * 3.2
    elif roof == "dome":
        ellipse(layers.gold_d, x, top, w * 1.05, w * 1.1)
        poly(layers.gold_d, [(x - 0.006, top - w * 1.1), (x + 0.006, top - w * 1.1), (x, top - w * 1.9)])
        peak = top - w * 1.9
    else:  # spire
        poly(d, [(x - w * 1.05, top), (x + w * 1.05, top), (x, top - w * 6)])
        peak = top - w * 6
    lights = layers.light("windows")
    for i in range(windows):
        wy = top + (base - top) * (0.2 + 0.6 * i / max(1, windows))
        if rng.random() < 0.8:
            poly(lights, [(x - w * 0.2, wy), (x + w * 0.2, wy), (x + w * 0.2, wy + 0.028), (x - w * 0.2, wy + 0.028)])
            ellipse(lights, x, wy, w * 0.2, w * 0.2)
    if banner:
        line(d, [(x, peak + 0.01), (x, peak - 0.07)], 0.004)
        wave = [(x, peak - 0.07), (x + 0.05, peak - 0.065), (x + 0.09, peak - 0.055), (x + 0.085, peak - 0.035),
                (x + 0.045, peak - 0.04), (x, peak - 0.035)]
        poly(layers.trim_d, wave)
    return peak


CASTLE_STYLES = {
    "castle_jack_diamonds": ("crenel", 0.2, 3),
    "castle_queen_diamonds": ("dome", 0.22, 3),
    "castle_queen_clubs": ("crenel", 0.18, 5),
    "castle_king_hearts": ("cone", 0.28, 3),
    "castle_king_spades": ("spire", 0.3, 3),
}


def castle(scene, layers, style):
    rng = scene.rng
    roof, keep_h, towers = style
    base = scene.ground_y + 0.01
    d = layers.body_d
    # The curtain wall with its gate.
    wall_top = base - 0.14
    poly(d, [(0.2, base), (0.8, base), (0.8, wall_top), (0.2, wall_top)])
    crenels(d, 0.2, 0.8, wall_top, 0.025, 9)
    gate = layers.light("windows")
    poly(gate, [(0.46, base), (0.54, base), (0.54, base - 0.06), (0.46, base - 0.06)])
    ellipse(gate, 0.5, base - 0.06, 0.04, 0.04)
    # The keep and its towers.
    keep_top = base - 0.14 - keep_h
    positions = {3: [0.24, 0.5, 0.76], 5: [0.2, 0.35, 0.5, 0.65, 0.8]}[towers]
    for i, x in enumerate(positions):
        middle = abs(x - 0.5) < 0.01
        top = keep_top if middle else keep_top + 0.1 + 0.04 * abs(i - len(positions) // 2)
        w = 0.065 if middle else 0.04
        tower(layers, rng, x, base, top, w, roof, windows=4 if middle else 2, banner=not middle or roof == "crenel")
    if roof == "spire":
        for x in (0.38, 0.62):
            tower(layers, rng, x, base - 0.1, keep_top + 0.13, 0.03, "spire", windows=2)


def wall_segment(scene, layers, stone="#6a6f78"):
    base = scene.ground_y + 0.02
    top = base - 0.26
    d = layers.body_d
    poly(d, [(0.08, base), (0.92, base), (0.92, top), (0.08, top)])
    crenels(d, 0.08, 0.92, top, 0.05, 7)
    # Masonry: courses of stones picked out by the light.
    stones = layers.light("mortar")
    rows = 6
    for r in range(rows):
        y0 = top + r * (base - top) / rows
        offset = 0.04 if r % 2 else 0.0
        x = 0.08 - offset
        while x < 0.92:
            w = scene.rng.uniform(0.07, 0.11)
            line(stones, [(max(0.08, x), y0), (min(0.92, x + w), y0)], 0.002)
            line(stones, [(min(0.92, x + w), y0), (min(0.92, x + w), y0 + (base - top) / rows)], 0.002)
            x += w
    wall_torches(scene, layers, base, top)


def wall_torches(scene, layers, base, top):
    for x in (0.3, 0.7):
        y = top + (base - top) * 0.35
        line(layers.body_d, [(x, y + 0.06), (x, y)], 0.012)
        emblem_shape(layers.light("fire"), "flame", x, y - 0.02, 0.028)


def totem(scene, layers):
    base = scene.ground_y + 0.02
    d = layers.body_d
    poly(d, [(0.44, base), (0.56, base), (0.55, 0.3), (0.45, 0.3)])
    for i, y in enumerate((0.36, 0.5, 0.64)):
        ellipse(d, 0.5, y, 0.085, 0.055)
        poly(d, [(0.41, y), (0.33, y - 0.03 + 0.02 * i), (0.41, y + 0.03)])
        poly(d, [(0.59, y), (0.67, y - 0.03 + 0.02 * i), (0.59, y + 0.03)])
        eye = layers.light("fire")
        ellipse(eye, 0.47, y - 0.008, 0.012, 0.008)
        ellipse(eye, 0.53, y - 0.008, 0.012, 0.008)
    flame = layers.light("fire")
    emblem_shape(flame, "flame", 0.5, 0.22, 0.085)


def obelisk(scene, layers):
    base = scene.ground_y + 0.02
    d = layers.body_d
    poly(d, [(0.4, base), (0.6, base), (0.55, 0.28), (0.5, 0.22), (0.45, 0.28)])
    poly(d, [(0.36, base), (0.64, base), (0.62, base - 0.05), (0.38, base - 0.05)])
    emblem_shape(layers.light("accent"), "eye", 0.5, 0.42, 0.05)
    for i in range(5):
        y = 0.5 + i * 0.05
        line(layers.light("runes"), [(0.485, y), (0.515, y + 0.015)], 0.004)


def barricade(scene, layers):
    base = scene.ground_y + 0.02
    d = layers.body_d
    for i in range(7):
        x = 0.22 + i * 0.093
        h = scene.rng.uniform(0.1, 0.16)
        w = scene.rng.uniform(0.05, 0.065)
        poly(d, [(x - w, base), (x + w, base), (x + w * 0.8, base - h), (x - w * 0.7, base - h * 0.95)])
    for i in range(4):
        x = 0.3 + i * 0.14
        h = scene.rng.uniform(0.12, 0.18)
        poly(d, [(x - 0.07, base - 0.1), (x + 0.07, base - 0.1), (x + 0.05, base - 0.1 - h), (x - 0.06, base - 0.1 - h * 0.9)])
    for i in range(5):  # stakes
        x = 0.24 + i * 0.13
        line(d, [(x, base - 0.05), (x + 0.07 * (1 if i % 2 else -1), base - 0.34)], 0.016)


def foundry(scene, layers):
    base = scene.ground_y + 0.02
    d = layers.body_d
    poly(d, [(0.22, base), (0.78, base), (0.78, base - 0.24), (0.5, base - 0.36), (0.22, base - 0.24)])
    poly(d, [(0.62, base - 0.3), (0.7, base - 0.3), (0.7, base - 0.5), (0.62, base - 0.5)])
    furnace = layers.light("fire")
    poly(furnace, [(0.42, base), (0.58, base), (0.58, base - 0.1), (0.42, base - 0.1)])
    ellipse(furnace, 0.5, base - 0.1, 0.08, 0.06)
    for x in (0.3, 0.7):
        poly(layers.light("fire"), [(x - 0.02, base - 0.18), (x + 0.02, base - 0.18), (x + 0.02, base - 0.13), (x - 0.02, base - 0.13)])
    smoke, ds = new_mask()
    for i in range(7):
        ellipse(ds, 0.66 + i * 0.025 + scene.rng.uniform(-0.02, 0.02), base - 0.54 - i * 0.05, 0.035 + i * 0.008, 0.03 + i * 0.006)
    layers.smoke = to_np(smoke)


def struck_tower(scene, layers):
    base = scene.ground_y + 0.02
    tower(layers, scene.rng, 0.5, base, 0.3, 0.075, "crenel", windows=5)
    bolt = layers.light("shock")
    points = [(0.86, 0.13), (0.72, 0.17), (0.75, 0.21), (0.6, 0.27), (0.58, 0.3)]
    line(bolt, points, 0.012)
    for _ in range(10):  # falling stones
        x, y = scene.rng.uniform(0.3, 0.72), scene.rng.uniform(0.25, 0.6)
        r = scene.rng.uniform(0.008, 0.018)
        poly(layers.body_d, [(x - r, y), (x, y - r), (x + r, y + r * 0.3), (x, y + r)])
    fire = layers.light("fire")
    for x in (0.44, 0.56):
        emblem_shape(fire, "flame", x, 0.25, 0.035)


# ------------------------------------------------------------------------------------------------
# Sigils for spells, runes for sockets and traps.

def rune_glyph(d, rng, x, y, r, width):
    """One carved character: two or three strokes in a small box."""
    corners = [(-1, -1), (0, -1), (1, -1), (-1, 0), (0, 0), (1, 0), (-1, 1), (0, 1), (1, 1)]
    for _ in range(rng.randint(2, 3)):
        a, b = rng.sample(corners, 2)
        line(d, [(x + a[0] * r * 0.6, y + a[1] * r), (x + b[0] * r * 0.6, y + b[1] * r)], width)


def magic_circle(d, rng, cx, cy, r, squash=1.0, points=None, runes=True, width=0.006):
    """Rings, a star and a band of runes; squash < 1 lays it on the ground."""
    def ring(rr, w):
        box = [px(cx - rr), px(cy - rr * squash), px(cx + rr), px(cy + rr * squash)]
        d.ellipse(box, outline=255, width=max(1, int(px(w))))

    ring(r, width * 1.4)
    ring(r * 0.86, width)
    ring(r * 0.58, width)
    n = points or rng.choice([5, 6, 7, 8])
    step = rng.choice([2, 3]) if n >= 7 else 2
    verts = [(cx + r * 0.86 * math.cos(-math.pi / 2 + i * 2 * math.pi / n),
              cy + r * 0.86 * squash * math.sin(-math.pi / 2 + i * 2 * math.pi / n)) for i in range(n)]
    for i in range(n):
        line(d, [verts[i], verts[(i + step) % n]], width * 0.8)
    if runes:
        count = rng.randint(14, 20)
        for i in range(count):
            a = i * 2 * math.pi / count
            x, y = cx + r * 0.93 * math.cos(a), cy + r * 0.93 * squash * math.sin(a)
            rune_glyph(d, rng, x, y, r * 0.035 * (0.6 + 0.4 * squash), width * 0.6)


def sigil(scene, emblem, colour=None):
    """A spell: a glowing circle in the air over its own reflection on the ground."""
    colour = scene.accent if colour is None else colour
    rng = scene.rng
    cx, cy, r = 0.5, 0.45, rng.uniform(0.27, 0.31)
    # Its light thrown on the ground.
    ground, dg = new_mask()
    magic_circle(dg, rng, cx, scene.ground_y + 0.01, r * 0.95, squash=0.22, width=0.008)
    scene.light(to_np(ground), colour, strength=0.55, spread=6, core=0.5)
    beam, db = new_mask()
    poly(db, [(cx - r * 0.5, cy), (cx + r * 0.5, cy), (cx + r * 0.9, scene.ground_y), (cx - r * 0.9, scene.ground_y)])
    glow(scene.canvas, colour, blur(to_np(beam), 18) * 0.18)
    img, d = new_mask()
    magic_circle(d, rng, cx, cy, r)
    scene.light(to_np(img), colour, strength=0.9, spread=7)
    # The symbol at its heart, a shade brighter.
    core, dc = new_mask()
    emblem_shape(dc, emblem, cx, cy, r * 0.42)
    c = to_np(core)
    glow(scene.canvas, colour, blur(c, 30) * 0.6)
    scene.light(c, mix(colour, [1, 1, 1], 0.35), strength=1.0, spread=8)
    scene.motes(colour, 50, area=(0.15, 0.85, 0.15, 0.85), size=(0.0015, 0.005))


def socket_rune(scene, emblem, continuous):
    """A socket card: a carved stone set in a gilded ring, its rune alight."""
    rng = scene.rng
    cx, cy, r = 0.5, 0.46, 0.25
    colour = scene.accent
    halo_img, dh = new_mask()
    magic_circle(dh, rng, cx, cy, r * 1.45, points=rng.choice([6, 8]), width=0.004)
    scene.light(to_np(halo_img), colour, strength=0.45, spread=5, core=0.4)
    stone, ds = new_mask()
    if continuous:
        ellipse(ds, cx, cy, r, r)
    else:
        poly(ds, [(cx + r * 1.05 * math.cos(a), cy + r * 1.05 * math.sin(a)) for a in
                  np.linspace(-math.pi / 2, 1.5 * math.pi, 7)[:-1]])
    st = to_np(stone)
    paint(scene.canvas, [0, 0, 0], blur(st, 14) * 0.6)
    scene.metal(st, mix(scene.pal["figure_top"], rgb("#5a5a66"), 0.5), mix(scene.pal["rim"], rgb("#9aa0ac"), 0.5))
    scene.canvas[:] *= (1 - 0.25 * (value_noise(scene.nrng, 20, 2) * st)[..., None])
    bezel, db = new_mask()
    if continuous:
        db.ellipse([px(cx - r * 1.08), px(cy - r * 1.08), px(cx + r * 1.08), px(cy + r * 1.08)], outline=255,
                   width=int(px(0.022)))
    else:
        hexagon = [(cx + r * 1.1 * math.cos(a), cy + r * 1.1 * math.sin(a)) for a in
                   np.linspace(-math.pi / 2, 1.5 * math.pi, 7)]
        line(db, hexagon, 0.02)
    scene.metal(to_np(bezel), rgb("#8a5a14"), rgb("#ffe6a0"))
    carved, dc = new_mask()
    count = 12
    for i in range(count):
        a = i * 2 * math.pi / count
        rune_glyph(dc, rng, cx + r * 0.78 * math.cos(a), cy + r * 0.78 * math.sin(a), r * 0.07, 0.005)
    emblem_shape(dc, emblem, cx, cy, r * 0.45)
    scene.light(to_np(carved), colour, strength=0.95, spread=6)
    if continuous:
        orbit, do = new_mask()
        do.ellipse([px(cx - r * 1.3), px(cy - r * 0.42), px(cx + r * 1.3), px(cy + r * 0.42)], outline=255,
                   width=int(px(0.006)))
        scene.light(to_np(orbit) * (YY > cy).astype(np.float32), colour, strength=0.7, spread=4)
    scene.motes(colour, 40, area=(0.15, 0.85, 0.15, 0.8))


def trap_rune(scene, kind, emblem):
    """A trap: a ward circle laid in the ground, and what waits in it."""
    rng = scene.rng
    cx, cy = 0.5, scene.ground_y - 0.04
    colour = scene.accent
    ring, dr = new_mask()
    magic_circle(dr, rng, cx, cy, 0.36, squash=0.3, width=0.008)
    scene.light(to_np(ring), colour, strength=0.8, spread=6)
    layers = Layers()
    d = layers.body_d
    if kind == "pit":
        hole, dh = new_mask()
        ellipse(dh, cx, cy, 0.24, 0.075)
        h = blur(to_np(hole), 3)
        paint(scene.canvas, [0.01, 0.0, 0.02], h)
        glow(scene.canvas, colour, np.clip(h - blur(h, 8), 0, 1) * 0.4)
        for i in range(16):
            a = i * 2 * math.pi / 16 + rng.uniform(-0.1, 0.1)
            x, y = cx + 0.25 * math.cos(a), cy + 0.078 * math.sin(a)
            r = rng.uniform(0.018, 0.032)
            poly(d, [(x - r, y + r * 0.4), (x - r * 0.6, y - r * (1.2 if a > math.pi else 0.8)), (x + r * 0.5, y - r),
                     (x + r, y + r * 0.4)])
        swirl, dsw = new_mask()
        for i in range(3):
            dsw.arc([px(cx - 0.18 + i * 0.04), px(cy - 0.05 + i * 0.012), px(cx + 0.18 - i * 0.04), px(cy + 0.05 - i * 0.012)],
                    20 + i * 70, 200 + i * 70, fill=255, width=int(px(0.004)))
        scene.light(to_np(swirl), colour, strength=0.6, spread=3)
    elif kind == "spikes":
        for i in range(9):
            x = cx - 0.24 + i * 0.06
            h = rng.uniform(0.08, 0.16) * (1 - abs(i - 4) / 8)
            poly(layers.metal_d, [(x - 0.018, cy + 0.02), (x + 0.018, cy + 0.02), (x + rng.uniform(-0.01, 0.01), cy - h)])
    elif kind == "jaws":
        for sgn, y0 in ((1, cy + 0.01), (-1, cy - 0.12)):
            arc = [(cx + 0.2 * math.cos(a), y0 + sgn * 0.05 * math.sin(a)) for a in np.linspace(0, math.pi, 16)]
            teeth = []
            for i in range(9):
                x = cx + 0.2 - i * 0.05
                teeth.append((x, y0 - sgn * (0.05 if i % 2 else 0.0)))
            poly(layers.metal_d, arc + teeth)
    elif kind == "spores":
        for _ in range(6):
            x = cx + rng.uniform(-0.22, 0.22)
            h = rng.uniform(0.05, 0.12)
            line(d, [(x, cy + 0.02), (x, cy - h)], 0.012)
            ellipse(d, x, cy - h, rng.uniform(0.03, 0.05), 0.025)
        scene.mist(cy - 0.1, 0.12, colour, 0.5)
    elif kind == "mine":
        ellipse(d, cx, cy, 0.12, 0.05)
        for i in range(7):
            a = math.pi + i * math.pi / 6
            line(d, [(cx, cy - 0.01), (cx + 0.14 * math.cos(a), cy - 0.02 + 0.1 * math.sin(a))], 0.01)
        emblem_shape(layers.light("accent"), "skull", cx, cy - 0.02, 0.03)
    elif kind == "chains":
        for sgn in (-1, 1):
            for i in range(6):
                x = cx + sgn * (0.05 + i * 0.045)
                y = cy - 0.02 - i * 0.03
                img, dl = new_mask()
                ellipse(dl, x, y, 0.018, 0.012)
                ellipse(dl, x, y, 0.01, 0.006, fill=0)
                layers.metal_d.bitmap((0, 0), img, fill=255)
    elif kind == "coins":
        hole, dh = new_mask()
        ellipse(dh, cx, cy, 0.18, 0.05)
        paint(scene.canvas, [0.01, 0.01, 0.0], blur(to_np(hole), 3))
        for _ in range(8):
            x, y = cx + rng.uniform(-0.12, 0.12), cy - rng.uniform(0.04, 0.3)
            ellipse(layers.gold_d, x, y, 0.018, 0.014)
    render_layers(scene, layers)
    # The ward's symbol hangs faintly above it.
    above, da = new_mask()
    emblem_shape(da, emblem, cx, 0.36, 0.1)
    scene.light(to_np(above), colour, strength=0.6, spread=10, core=0.5)
    scene.motes(colour, 30, area=(0.2, 0.8, 0.3, 0.75))


# ------------------------------------------------------------------------------------------------
# Arms and relics, shown large and alone, as if laid out for the one who will bear them.

def weapon_piece(scene, kind, style=None):
    layers = Layers()
    m, g, d = layers.metal_d, layers.gold_d, layers.body_d
    cx, cy = 0.5, 0.47
    tilt = (-0.7 if scene.rng.random() < 0.6 else 0.7) if kind in ("sword", "axe", "dagger", "blade") else 0.0
    if kind == "dagger":
        cy = 0.5

    def place(points):
        return rotate(points, cx, cy, tilt)

    if kind in ("sword", "blade"):
        # Each blade its own: broad and gilded, long and slender, dark, or a ghost's.
        width, length, guard, blade_layer = {
            "sun": (0.04, 0.34, 0.14, g), "dawn": (0.026, 0.4, 0.12, m), "shadow": (0.032, 0.36, 0.09, d),
            "spirit": (0.03, 0.36, 0.1, m)}.get(style, (0.028, 0.36, 0.11, m))
        blade = place([(cx - width, cy + 0.12), (cx - width * 0.9, cy - length + 0.06), (cx, cy - length),
                       (cx + width * 0.9, cy - length + 0.06), (cx + width, cy + 0.12)])
        poly(blade_layer, blade)
        if style == "shadow":
            line(layers.light("accent"), blade + [blade[0]], 0.004)
        if style == "spirit":
            poly(layers.light("accent"), place([(cx - width * 0.5, cy + 0.08), (cx, cy - length + 0.05), (cx + width * 0.5, cy + 0.08)]))
        if style == "sun":
            sun = place([(cx, cy + 0.135)])[0]
            emblem_shape(layers.light("holy"), "sun", sun[0], sun[1], 0.045)
        curl = 0.03 if style in ("dawn", "sun") else 0.0
        poly(g, place([(cx - guard, cy + 0.12 - curl), (cx, cy + 0.11), (cx + guard, cy + 0.12 - curl),
                       (cx + guard * 0.85, cy + 0.15), (cx - guard * 0.85, cy + 0.15)]))
        poly(d, place([(cx - 0.016, cy + 0.15), (cx + 0.016, cy + 0.15), (cx + 0.016, cy + 0.27), (cx - 0.016, cy + 0.27)]))
        pommel = place([(cx, cy + 0.29)])[0]
        ellipse(g, pommel[0], pommel[1], 0.026, 0.026)
        if style not in ("shadow", "spirit"):
            line(layers.light("accent"), place([(cx, cy + 0.08), (cx, cy - length + 0.08)]), 0.005)
    elif kind == "dagger":
        poly(m, place([(cx - 0.045, cy + 0.06), (cx - 0.03, cy - 0.22), (cx + 0.01, cy - 0.32), (cx + 0.045, cy - 0.2),
                       (cx + 0.045, cy + 0.06)]))
        poly(g, place([(cx - 0.12, cy + 0.04), (cx + 0.12, cy + 0.04), (cx + 0.1, cy + 0.09), (cx - 0.1, cy + 0.09)]))
        poly(d, place([(cx - 0.024, cy + 0.09), (cx + 0.024, cy + 0.09), (cx + 0.024, cy + 0.24), (cx - 0.024, cy + 0.24)]))
        pommel = place([(cx, cy + 0.26)])[0]
        ellipse(g, pommel[0], pommel[1], 0.03, 0.03)
        gem = place([(cx, cy + 0.065)])[0]
        ellipse(layers.light("accent"), gem[0], gem[1], 0.018, 0.018)
    elif kind == "axe":
        line(d, place([(cx, cy + 0.3), (cx, cy - 0.26)]), 0.028)
        poly(m, place([(cx + 0.01, cy - 0.22), (cx + 0.16, cy - 0.3), (cx + 0.2, cy - 0.14), (cx + 0.16, cy + 0.0),
                       (cx + 0.01, cy - 0.08)]))
        poly(m, place([(cx - 0.01, cy - 0.2), (cx - 0.09, cy - 0.22), (cx - 0.1, cy - 0.1), (cx - 0.01, cy - 0.11)]))
        blood = layers.light("blood")
        line(blood, place([(cx + 0.19, cy - 0.2), (cx + 0.18, cy - 0.08)]), 0.008)
    elif kind == "shield":
        ellipse(m, cx, cy, 0.25, 0.25)
        ellipse(m, cx, cy, 0.2, 0.2, fill=0)
        ellipse(layers.trim_d, cx, cy, 0.2, 0.2)
        ellipse(m, cx, cy, 0.07, 0.07)
        for a in range(8):
            ang = a * math.pi / 4
            ellipse(g, cx + 0.225 * math.cos(ang), cy + 0.225 * math.sin(ang), 0.012, 0.012)
    elif kind == "plate":
        poly(m, [(cx - 0.2, cy - 0.22), (cx - 0.08, cy - 0.26), (cx, cy - 0.2), (cx + 0.08, cy - 0.26), (cx + 0.2, cy - 0.22),
                 (cx + 0.24, cy - 0.1), (cx + 0.18, cy - 0.06), (cx + 0.16, cy + 0.2), (cx, cy + 0.27), (cx - 0.16, cy + 0.2),
                 (cx - 0.18, cy - 0.06), (cx - 0.24, cy - 0.1)])
        line(layers.light("accent"), [(cx, cy - 0.18), (cx, cy + 0.22)], 0.005)
        emblem_shape(layers.light("accent"), "crescent", cx, cy - 0.02, 0.06)
    elif kind == "amulet":
        for i in range(26):
            a = -math.pi / 2 + i * 2 * math.pi / 26
            if abs(a - math.pi / 2) > 0.35:
                ellipse(g, cx + 0.17 * math.cos(a), cy - 0.08 + 0.2 * math.sin(a), 0.011, 0.011)
        poly(g, [(cx, cy + 0.04), (cx + 0.12, cy + 0.16), (cx, cy + 0.33), (cx - 0.12, cy + 0.16)])
        poly(g, [(cx, cy + 0.07), (cx + 0.09, cy + 0.16), (cx, cy + 0.29), (cx - 0.09, cy + 0.16)], fill=0)
        poly(layers.body_d, [(cx, cy + 0.07), (cx + 0.09, cy + 0.16), (cx, cy + 0.29), (cx - 0.09, cy + 0.16)])
        emblem_shape(layers.light("accent"), "flame", cx, cy + 0.18, 0.06)
    elif kind == "lens":
        line(d, [(cx - 0.14, cy + 0.3), (cx + 0.02, cy + 0.08)], 0.03)
        ellipse(g, cx + 0.08, cy - 0.05, 0.17, 0.17)
        ellipse(g, cx + 0.08, cy - 0.05, 0.14, 0.14, fill=0)
        glass, dg = new_mask()
        ellipse(dg, cx + 0.08, cy - 0.05, 0.14, 0.14)
        layers.glass = to_np(glass)
        emblem_shape(layers.light("accent"), "eye", cx + 0.08, cy - 0.05, 0.08)
    elif kind == "cloak":
        poly(d, [(cx - 0.06, cy - 0.27), (cx + 0.06, cy - 0.27), (cx + 0.16, cy - 0.16), (cx + 0.26, cy + 0.28),
                 (cx + 0.1, cy + 0.24), (cx, cy + 0.3), (cx - 0.12, cy + 0.24), (cx - 0.27, cy + 0.28), (cx - 0.16, cy - 0.16)])
        ellipse(g, cx, cy - 0.24, 0.035, 0.035)
        for i in range(4):
            u = -0.14 + i * 0.09
            line(layers.fold_d, [(cx + u * 0.5, cy - 0.12), (cx + u, cy + 0.25)], 0.012)
        line(layers.trim_d, [(cx - 0.16, cy - 0.16), (cx - 0.06, cy - 0.27), (cx + 0.06, cy - 0.27), (cx + 0.16, cy - 0.16)], 0.02)
    elif kind == "potion":
        poly(d, [(cx - 0.035, cy - 0.25), (cx + 0.035, cy - 0.25), (cx + 0.035, cy - 0.12), (cx - 0.035, cy - 0.12)])
        ellipse(g, cx, cy - 0.27, 0.045, 0.02)
        liquid, dl = new_mask()
        ellipse(dl, cx, cy + 0.07, 0.16, 0.17)
        ellipse(d, cx, cy + 0.07, 0.17, 0.18)
        layers.liquid = to_np(liquid)
    return layers


def relic_piece(scene, kind):
    layers = Layers()
    g, d = layers.gold_d, layers.body_d
    cx, cy = 0.5, 0.48
    if kind == "chalice":
        poly(g, [(cx - 0.16, cy - 0.24), (cx + 0.16, cy - 0.24), (cx + 0.12, cy - 0.06), (cx + 0.03, cy + 0.02),
                 (cx + 0.025, cy + 0.18), (cx + 0.12, cy + 0.24), (cx - 0.12, cy + 0.24), (cx - 0.025, cy + 0.18),
                 (cx - 0.03, cy + 0.02), (cx - 0.12, cy - 0.06)])
        ellipse(layers.light("blood"), cx, cy - 0.24, 0.15, 0.03)
        ellipse(layers.light("accent"), cx, cy - 0.13, 0.02, 0.024)
        drip = layers.light("blood")
        line(drip, [(cx + 0.1, cy - 0.23), (cx + 0.11, cy - 0.15)], 0.01)
    elif kind in ("ledger", "codex"):
        poly(d, [(cx - 0.28, cy - 0.12), (cx, cy - 0.05), (cx, cy + 0.2), (cx - 0.28, cy + 0.12)])
        poly(d, [(cx + 0.28, cy - 0.12), (cx, cy - 0.05), (cx, cy + 0.2), (cx + 0.28, cy + 0.12)])
        pages = layers.pale_d
        poly(pages, [(cx - 0.26, cy - 0.15), (cx - 0.005, cy - 0.08), (cx - 0.005, cy + 0.16), (cx - 0.26, cy + 0.09)])
        poly(pages, [(cx + 0.26, cy - 0.15), (cx + 0.005, cy - 0.08), (cx + 0.005, cy + 0.16), (cx + 0.26, cy + 0.09)])
        ink = layers.light("ink")
        for i in range(6):
            for sgn in (-1, 1):
                y = cy - 0.1 + i * 0.035
                line(ink, [(cx + sgn * 0.03, y + 0.012), (cx + sgn * 0.22, y - 0.03)], 0.003)
        if kind == "ledger":
            for i in range(5):
                ellipse(g, cx - 0.1 + i * 0.05, cy + 0.22 + (i % 2) * 0.01, 0.028, 0.012)
        else:
            rise = layers.light("accent")
            for _ in range(7):
                x, y = cx + scene.rng.uniform(-0.15, 0.15), cy - scene.rng.uniform(0.15, 0.32)
                rune_glyph(rise, scene.rng, x, y, 0.015, 0.004)
    elif kind == "wellspring":
        poly(d, [(cx - 0.24, cy + 0.1), (cx + 0.24, cy + 0.1), (cx + 0.2, cy + 0.22), (cx - 0.2, cy + 0.22)])
        ellipse(d, cx, cy + 0.1, 0.24, 0.05)
        poly(d, [(cx - 0.04, cy + 0.1), (cx + 0.04, cy + 0.1), (cx + 0.03, cy - 0.1), (cx - 0.03, cy - 0.1)])
        ellipse(d, cx, cy - 0.1, 0.1, 0.025)
        water = layers.light("accent")
        ellipse(water, cx, cy + 0.1, 0.21, 0.035)
        for sgn in (-1, 1):
            points = bezier((cx, cy - 0.14), (cx + sgn * 0.15, cy - 0.3), (cx + sgn * 0.2, cy + 0.08))
            line(water, points, 0.008)
        line(water, [(cx, cy - 0.1), (cx, cy - 0.3)], 0.012)
    return layers


# ------------------------------------------------------------------------------------------------
# From a card to its picture.

# Words in a card's id, name or text, and the magic and symbol they call for, first match wins.
THEMES = [
    (("heal", "mend", "potion", "restor", "chorus", "wellspring"), "heal", "cross"),
    (("fire", "flame", "ember", "cinder", "burn", "hellfire", "totem"), "fire", "flame"),
    (("poison", "venom", "plague", "blight", "rust", "spore", "wither"), "poison", "drop"),
    (("storm", "lightning", "shock", "spark"), "shock", "bolt"),
    (("blood", "leech", "hemo", "bloodletter"), "blood", "blood"),
    (("grave", "necro", "death", "execution", "zombie", "haunted", "vengeful", "retribution", "soul"), "void", "skull"),
    (("gold", "coin", "tithe", "tax", "windfall", "merchant", "mercantile", "cutpurse", "pickpocket", "ledger"), "gold", "coin"),
    (("balance", "justice", "karmic"), "holy", "scales"),
    (("gambit", "joker", "fortune", "wheel"), "gold", "die"),
    (("swap", "planar", "echo", "mirror"), "magic", "portal"),
    (("severance", "sharpen", "last stand", "battle fury", "dark strike", "sudden strike"), "slash", "swords"),
    (("insight", "unveil", "archive", "scholar", "codex", "watchtower", "lens", "ambush", "spy"), "magic", "eye"),
    (("speed", "wind", "burst"), "frost", "wind"),
    (("thicket", "grove"), "nature", "leaf"),
    (("bridge", "timber"), "crush", "bridge"),
    (("bind", "snare", "chain", "seal", "binding"), "shadow", "chain"),
    (("bell", "sanctuary"), "holy", "bell"),
    (("war cry", "war drums", "drum", "legion", "banner", "war "), "blood", "drum"),
    (("shield", "aegis", "barrier", "protect", "guard", "ward", "skin", "barricade", "buckler", "plate"), "holy", "shield"),
    (("star",), "holy", "star"),
    (("sun", "dawn", "holy", "light", "divine", "bless", "benediction", "radiant", "purif"), "holy", "sun"),
    (("shadow", "void", "unravel", "dark", "night", "moon"), "void", "crescent"),
    (("rune", "counter", "spell"), "magic", "spiral"),
]

# Cards whose words would give them the same symbol as a neighbour, each given its own.
EMBLEM_OVERRIDES = {
    "socket_black_grave_pact": ("void", "hand"), "socket_black_retribution": ("blood", "swords"),
    "socket_black_vengeful_spirit": ("psychic", "flame"), "socket_white_063": ("heal", "feather"),
    "socket_white_067": ("holy", "swords"), "socket_white_kings_guard": ("holy", "star"),
    "socket_white_051": ("holy", "cross"), "socket_neutral_tithe_engine": ("gold", "wheel"),
    "spell_black_050": ("psychic", "hand"), "spell_black_execution": ("blood", "sword"),
    "spell_black_haunted_grounds": ("psychic", "skull"), "spell_white_043": ("holy", "feather"),
    "spell_white_045": ("holy", "hand"), "spell_white_purify": ("heal", "drop"),
    "spell_white_benediction": ("holy", "cross"), "spell_clubs_iron_skin": ("crush", "shield"),
    "spell_neutral_stone_barricade": ("crush", "shield"), "spell_diamonds_insight": ("magic", "book"),
    "spell_neutral_zephyn_severance": ("shock", "spark"), "trap_neutral_counter_snare": ("crush", "hand"),
    "spell_white_sacred_tithe": ("holy", "coin"), "spell_black_dark_tithe": ("void", "coin"),
    "spell_neutral_mercantile_pact": ("gold", "hand"), "spell_clubs_war_cry": ("blood", "spark"),
    "trap_white_binding_light": ("holy", "chain"), "spell_white_last_stand": ("blood", "swords"),
}

MANIFEST_THEMES = {"slash": "slash", "stab": "stab", "crush": "crush", "fire": "fire", "shock": "shock",
                   "magic": "magic", "psychic": "psychic", "void": "void", "poison": "poison"}


def words_of(card):
    return " ".join([card["id"].replace("_", " "), card["name"].lower()])


def theme_of(card):
    if card["id"] in EMBLEM_OVERRIDES:
        return EMBLEM_OVERRIDES[card["id"]]
    text = words_of(card)
    body = " ".join([card.get("description", "")] + [e.get("effect", "") + " " + e.get("description", "")
                                                     for e in card.get("effects", [])]).lower().replace("_", " ")
    for source in (text, body):
        for keys, theme, emblem in THEMES:
            if any(k in source for k in keys):
                return theme, emblem
    return ("holy" if card["karma"] == "white" else "void" if card["karma"] == "black" else "magic"), "spiral"


def manifests_of(card):
    stats = card.get("stats") or {}
    return stats.get("basicAttackManifests") or card.get("basic_attack_manifests") or []


MAJOR_UNITS = {
    0: dict(head="cap", weapon="staff", build="slim", emblem_back="sun"),
    1: dict(head="bare", weapon="staff", build="slim", emblem_back="infinity"),
    2: dict(head="tiara", weapon="book", build="gown", emblem_back="crescent"),
    3: dict(head="crown", weapon="sceptre", build="gown", emblem_back="star"),
    4: dict(head="crown", weapon="sceptre", build="bulky", armour=True, emblem_back="cross"),
    5: dict(head="mitre", weapon="staff", build="normal", emblem_back="sun"),
    7: dict(head="plume", weapon="spear", armour=True, offhand="round", emblem_back="wheel"),
    8: dict(head="bare", weapon="none", build="normal", emblem_back="infinity", lion=True),
    9: dict(head="hood", weapon="lantern", build="hunched", emblem_back="star"),
    12: dict(head="bare", weapon="none", build="slim", hanged=True, emblem_back="sun"),
    14: dict(head="bare", weapon="book", build="gown", wings="feather", halo=True, emblem_back="drop"),
    15: dict(head="horns", weapon="flame", build="bulky", wings="bat", eyes="fire", tail=True, emblem_back="star"),
    18: dict(moon=True, emblem_back="crescent"),
    20: dict(head="bare", weapon="trumpet", build="gown", wings="feather", halo=True, emblem_back="sun"),
    21: dict(head="bare", weapon="staff", build="gown", wreath=True, emblem_back="portal"),
}


def figure_pose(card, theme):
    """How a unit stands: its head, build, what it carries, from its kinds, name and attack."""
    stats = card.get("stats") or {}
    kinds = set(card.get("unit_subtypes") or [])
    name = words_of(card)
    manifests = manifests_of(card)
    first = manifests[0] if manifests else None
    weapon_by_manifest = {"slash": "sword", "stab": "spear", "crush": "mace", "magic": "staff", "psychic": "orb",
                          "shock": "staff", "fire": "flame", "void": "orb", "poison": "orb"}
    pose = {"weapon": weapon_by_manifest.get(first, "none"), "head": "hood"}
    rank = stats.get("heroRank")
    if rank == "king":
        pose.update(head="crown", build="bulky", weapon="greatsword" if first in ("slash", "crush") else "sceptre",
                    armour=True, sash=True)
    elif rank == "queen":
        pose.update(head="tiara", build="gown", weapon="sceptre" if first in ("magic", "poison", "void") else "sword")
    elif rank == "jack":
        pose.update(head="cap", build="slim", weapon="spear" if first == "stab" else "sword", offhand="heater")
    if "knight" in kinds:
        pose.update(head="plume", armour=True, offhand="heater", weapon="sword")
    if "soldier" in kinds:
        pose.update(head="helm", armour=True, offhand="heater" if first != "stab" else None)
    if "archer" in kinds:
        pose.update(head="hood", weapon="bow")
    if "mage" in kinds:
        pose.update(head="hat" if card["karma"] == "black" else "hood", weapon="staff")
    if "cleric" in kinds:
        pose.update(head="hood", halo=card["karma"] == "white", weapon="staff" if first == "magic" else "mace")
    if "witch" in kinds:
        pose.update(head="hat", weapon="staff" if first == "magic" else "orb", build="slim")
    if "rogue" in kinds:
        pose.update(head="hood", weapon="daggers", build="slim")
    if "seer" in kinds:
        pose.update(head="hood", weapon="orb", eyes="psychic")
    if "cultist" in kinds or "necromancer" in kinds:
        pose.update(head="hood", weapon="staff", eyes="poison" if first == "poison" else "void", ragged=0.05)
    if "musician" in kinds:
        pose.update(head="helm", weapon="drum")
    if "builder" in kinds or "dwarf" in kinds:
        pose.update(head="helm", weapon="hammer", build="bulky")
    if "warrior" in kinds:
        pose.update(head="wild", weapon="axe", build="bulky")
    if "undead" in kinds:
        pose.update(head="skull", ragged=0.06, eyes="fire" if card["karma"] != "black" else "void")
    if "celestial" in kinds:
        pose.update(head="bare", wings="feather", halo=True, weapon="spear", armour=True)
    if "demon" in kinds:
        pose.update(head="horns", wings="bat", eyes="fire", tail=True)
    for word, change in (("lantern", dict(weapon="lantern")), ("bell", dict(weapon="bell")),
                         ("standard", dict(weapon="banner")), ("herald", dict(weapon="banner", head="cap")),
                         ("warcaller", dict(weapon="banner")), ("martyr", dict(weapon="none", halo=True)),
                         ("bastion", dict(offhand="round", weapon="hammer")), ("shieldwall", dict(offhand="heater")),
                         ("twin", dict(weapon="daggers", head="bare")), ("tax", dict(weapon="coin", head="cap")),
                         ("quartermaster", dict(weapon="book", head="cap")), ("broker", dict(weapon="coin")),
                         ("spymaster", dict(weapon="daggers")), ("berserker", dict(weapon="axe")),
                         ("reaver", dict(weapon="scythe")), ("commander", dict(weapon="greatsword")),
                         ("ghoul", dict(build="hunched", weapon="none")), ("zombie", dict(build="hunched", weapon="none")),
                         ("leech", dict(build="hunched", weapon="none")), ("shrine", dict(weapon="staff")),
                         ("wanderer", dict(head="cap", weapon="staff")), ("dancer", dict(build="slim", head="bare"))):
        if word in name:
            pose.update(change)
    if pose.get("weapon") == "none":
        pose.pop("weapon")
    return pose


def creature_kind(card):
    kinds = set(card.get("unit_subtypes") or [])
    name = words_of(card)
    if "rat" in name:
        return "rats"
    if "hound" in name or "wolf" in name:
        return "wolf"
    if "dragon" in kinds or "drake" in name:
        return "dragon"
    if "wisp" in name:
        return "wisp"
    if "banshee" in name or "wailing" in name:
        return "banshee"
    if "spirit" in kinds or "shade" in name or "wraith" in name or "stalker" in name:
        return "wraith"
    if "construct" in kinds or "golem" in name:
        return "iron" if "sentinel" in name else "golem"
    if "elemental" in kinds or "phoenix" in name:
        return "phoenix"
    if "giant" in kinds:
        return "giant"
    if "cavalry" in kinds or "lancer" in name:
        return "rider"
    if "imp" in name:
        return "imp"
    if "djinn" in kinds:
        return "djinn"
    if "aberration" in kinds:
        return "flayer"
    if "goblin" in kinds:
        return "goblin"
    return None


def structure_kind(card):
    stats = card.get("stats") or {}
    if card.get("subtype") == "castle" or stats.get("is_castle"):
        return "castle"
    name = words_of(card)
    for word, kind in (("wall", "wall"), ("barricade", "barricade"), ("totem", "totem"), ("ward", "obelisk"),
                       ("foundry", "foundry")):
        if word in name:
            return kind
    return "wall"


def major_number(card):
    if not card.get("is_major_arcana"):
        return None
    digits = card["id"].split("_")[1]
    return int(digits) if digits.isdigit() else None


def paint_unit(scene, card):
    stats = card.get("stats") or {}
    number = major_number(card)
    if stats.get("is_structure"):
        kind = structure_kind(card)
        scene.focus = (0.5, 0.5)
        scene.sky()
        scene.land(ground_y=0.8, flat=True)
        layers = Layers()
        if kind == "castle":
            castle(scene, layers, CASTLE_STYLES.get(card["id"], ("crenel", 0.22, 3)))
        elif kind == "wall":
            wall_segment(scene, layers)
        else:
            {"barricade": barricade, "totem": totem, "obelisk": obelisk, "foundry": foundry}[kind](scene, layers)
        render_layers(scene, layers)
        scene.motes(scene.pal["glow"], 25, area=(0.1, 0.9, 0.2, 0.7))
        return
    scene.sky()
    scene.land()
    scene.motes(scene.accent, 28, area=(0.05, 0.95, 0.08, 0.8), embers=scene.theme == "fire")
    pose = dict(MAJOR_UNITS.get(number, {})) if number is not None else {}
    creature = creature_kind(card) if number is None else None
    if pose.get("emblem_back"):
        back, db = new_mask()
        emblem_shape(db, pose.pop("emblem_back"), 0.5, 0.34, 0.2)
        scene.light(blur(to_np(back), 2) * 0.55, scene.pal["glow"], strength=0.6, spread=12, core=0.35)
    if number is not None and not pose.get("moon"):
        base = figure_pose(card, scene.theme)
        base.update({k: v for k, v in pose.items() if k not in ("lion", "hanged", "wreath")})
        if pose.get("wreath"):
            ring, dr = new_mask()
            dr.ellipse([px(0.25), px(0.2), px(0.75), px(0.86)], outline=255, width=int(px(0.03)))
            scene.light(to_np(ring), rgb(ACCENTS["nature"]), strength=0.6, spread=6, core=0.4)
        if pose.get("lion"):
            layers = Layers()
            beast(scene, layers, "lion", cx=0.62, feet=0.92, size=0.32)
            render_layers(scene, layers)
            contact_shadow(scene, 0.42, 0.9, 0.15)
            _, layers = humanoid(scene, base, cx=0.4, height=0.56)
        elif pose.get("hanged"):
            beam, dbm = new_mask()
            line(dbm, [(0.22, 0.14), (0.78, 0.14)], 0.025)
            line(dbm, [(0.28, 0.14), (0.28, 0.9)], 0.022)
            line(dbm, [(0.72, 0.14), (0.72, 0.9)], 0.022)
            line(dbm, [(0.5, 0.14), (0.5, 0.2)], 0.006)
            scene.silhouette(to_np(beam))
            _, layers = humanoid(scene, base, cx=0.5, feet=0.2, height=-0.5)
        elif card["id"].endswith("lovers"):
            contact_shadow(scene, 0.5, 0.9, 0.3)
            _, left = humanoid(scene, dict(base, weapon="none", head="tiara", build="gown"), cx=0.38, height=0.56)
            render_layers(scene, left)
            _, layers = humanoid(scene, dict(base, weapon="spear", head="bare"), cx=0.62, height=0.6, flip=True)
        else:
            contact_shadow(scene, 0.5, 0.9, 0.2)
            _, layers = humanoid(scene, base)
        render_layers(scene, layers)
    elif pose.get("moon"):
        moon, dm = new_mask()
        ellipse(dm, 0.5, 0.3, 0.14, 0.14)
        scene.light(to_np(moon), rgb("#f1e6ff"), strength=0.9, spread=14)
        layers = Layers()
        beast(scene, layers, "wolf", cx=0.34, feet=0.9, size=0.3, eyes="psychic")
        beast(scene, layers, "wolf", cx=0.68, feet=0.9, size=0.3, flip=True, eyes="psychic")
        render_layers(scene, layers)
    elif creature:
        paint_creature(scene, card, creature)
    else:
        contact_shadow(scene, 0.5, 0.9, 0.2)
        _, layers = humanoid(scene, figure_pose(card, scene.theme))
        render_layers(scene, layers)


def paint_creature(scene, card, kind):
    layers = Layers()
    if kind == "rats":
        for cx, feet, size, flip in ((0.33, 0.8, 0.3, False), (0.64, 0.79, 0.34, True), (0.47, 0.87, 0.4, False),
                                     (0.74, 0.88, 0.3, True), (0.24, 0.9, 0.28, False)):
            beast(scene, layers, "rat", cx, feet, size, flip, eyes="blood")
        scene.mist(0.88, 0.08, scene.accent, 0.4)
    elif kind == "wolf":
        contact_shadow(scene, 0.5, 0.9, 0.28)
        beast(scene, layers, "wolf", cx=0.47, feet=0.9, size=0.46)
    elif kind == "dragon":
        dragon(scene, layers)
    elif kind in ("wisp", "wraith", "banshee"):
        spirit(scene, layers, kind)
        return
    elif kind in ("golem", "iron"):
        contact_shadow(scene, 0.5, 0.9, 0.25)
        golem(scene, layers, "iron" if kind == "iron" else "stone")
    elif kind == "phoenix":
        phoenix(scene, layers)
        return
    elif kind == "giant":
        contact_shadow(scene, 0.5, 0.9, 0.26)
        humanoid(scene, dict(head="wild", build="bulky", weapon="club", layers=layers), height=0.66)
    elif kind == "rider":
        contact_shadow(scene, 0.5, 0.9, 0.3)
        beast(scene, layers, "horse", cx=0.45, feet=0.92, size=0.42)
        humanoid(scene, dict(head="plume", weapon="spear", armour=True, offhand="round", layers=layers),
                 cx=0.46, feet=0.74, height=0.34)
    elif kind == "imp":
        contact_shadow(scene, 0.5, 0.9, 0.15)
        humanoid(scene, dict(head="horns", build="slim", wings="bat", span=0.6, tail=True, eyes="fire",
                             weapon="flame" if "fire" in manifests_of(card) else "orb", layers=layers), height=0.4)
    elif kind == "djinn":
        pose = dict(head="horns", build="bulky", weapon="flame", eyes="fire", layers=layers)
        humanoid(scene, pose, feet=0.78, height=0.5)
        flame, df = new_mask()
        fig = Figure(0.5, 0.78, 0.5)
        fig.taper(df, (0, 0.1), (0.2, -0.1), (-0.05, -0.25), 0.4, 0.02)
        scene.light(to_np(flame), rgb(ACCENTS["fire"]), strength=0.8, spread=10)
    elif kind == "flayer":
        contact_shadow(scene, 0.5, 0.9, 0.2)
        humanoid(scene, dict(head="tentacles", weapon="orb", build="slim", layers=layers))
    elif kind == "goblin":
        contact_shadow(scene, 0.5, 0.9, 0.14)
        humanoid(scene, dict(head="cap", build="hunched", weapon="daggers", eyes="fire", layers=layers), height=0.42)
    render_layers(scene, layers)


def paint_card(card):
    theme, emblem = theme_of(card)
    kind = card["type"]
    manifests = manifests_of(card)
    stats = card.get("stats") or {}
    if (kind == "unit" or stats) and manifests and kind != "spell":
        theme = MANIFEST_THEMES.get(manifests[0], theme)
    scene = Scene(card, theme)
    number = major_number(card)
    if kind == "unit" or (number is not None and stats and kind not in ("spell", "zephyn_socket", "socket")):
        paint_unit(scene, card)
    elif kind == "spell":
        scene.sky()
        scene.land(flat=True)
        if card["id"].endswith("the_tower"):
            layers = Layers()
            struck_tower(scene, layers)
            render_layers(scene, layers)
        else:
            sigil(scene, {"major_13_death": "skull", "major_17_the_star": "star"}.get(card["id"], emblem))
    elif kind in ("zephyn_socket", "socket"):
        scene.sky()
        scene.land(flat=True)
        config = card.get("socket_config") or {}
        emblem = {"major_10_wheel_of_fortune": "wheel", "major_11_justice": "scales", "major_19_the_sun": "sun"}.get(card["id"], emblem)
        socket_rune(scene, emblem, continuous=config.get("one_shot", True) is False)
    elif kind == "trap":
        scene.sky()
        scene.land(flat=True)
        name = words_of(card)
        trap = "jaws"
        for word, choice in (("pit", "pit"), ("mine", "mine"), ("spore", "spores"), ("rust", "spores"),
                             ("pickpocket", "coins"), ("bind", "chains"), ("seal", "chains"), ("shadow snare", "chains")):
            if word in name:
                trap = "coins" if word == "pickpocket" else choice
                break
        trap_rune(scene, trap, emblem)
    elif kind in ("item", "equipment"):
        scene.sky()
        scene.land(flat=True)
        name = words_of(card)
        piece = "sword"
        for word, choice in (("axe", "axe"), ("dagger", "dagger"), ("buckler", "shield"), ("shield", "shield"),
                             ("plate", "plate"), ("charm", "amulet"), ("lens", "lens"), ("cloak", "cloak"),
                             ("potion", "potion"), ("blade", "blade"), ("sword", "sword")):
            if word in name:
                piece = choice
                break
        style = next((w for w in ("sun", "dawn", "shadow", "spirit") if w in name), None)
        scene.focus = (0.5, 0.47)
        glow(scene.canvas, scene.accent, radial(0.5, 0.47, 0.4, 1.5) * 0.35)
        render_layers(scene, weapon_piece(scene, piece, style))
        scene.motes(scene.accent, 36, area=(0.15, 0.85, 0.15, 0.8))
    elif kind == "relic":
        scene.sky()
        scene.land(flat=True)
        name = words_of(card)
        piece = "wellspring"
        for word, choice in (("chalice", "chalice"), ("ledger", "ledger"), ("codex", "codex")):
            if word in name:
                piece = choice
        glow(scene.canvas, scene.accent, radial(0.5, 0.48, 0.4, 1.5) * 0.35)
        render_layers(scene, relic_piece(scene, piece))
        scene.motes(scene.accent, 36, area=(0.15, 0.85, 0.15, 0.8))
    else:
        scene.sky()
        scene.land(flat=True)
        sigil(scene, emblem)
    scene.foreground()
    if number is not None:
        numeral_plaque(scene, number)
    elif scene.suit in SUIT_COLOURS:
        suit_corners(scene, scene.suit)
    scene.finish()
    return scene.image()


# ------------------------------------------------------------------------------------------------

def card_files():
    files = []
    for path in sorted(glob.glob(os.path.join(CARD_DIR, "**", "*.json"), recursive=True)):
        if os.sep + "art" + os.sep in path:
            continue
        files.append(path)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", help="card ids to paint (all when left out)")
    parser.add_argument("--no-json", action="store_true", help="leave the card files alone")
    parser.add_argument("--out", default=ART_DIR, help="folder for the pictures")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for path in card_files():
        with open(path, encoding="utf-8") as f:
            text = f.read()
        card = json.loads(text)
        if args.only and card["id"] not in args.only:
            continue
        name = card["id"] + ".jpg"
        paint_card(card).save(os.path.join(args.out, name), quality=90, optimize=True, progressive=True)
        if not args.no_json:
            art = {"imagePath": ART_ASSET_PREFIX + name}
            if card.get("art") != art:
                card["art"] = art
                with open(path, "w", encoding="utf-8") as f:
                    f.write(json.dumps(card, indent=2, ensure_ascii=False) + "\n")
        print(name)


if __name__ == "__main__":
    main()
