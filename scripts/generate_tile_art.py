#!/usr/bin/env python3
"""Writes the board's tile images: assets/tile_art/<folder>/<name>.png, 128 x 128 pixels.

One folder per terrain and one "upgrade_<type>" folder per structure. Structures are drawn on a
transparent ground so the terrain shows beneath; the bush ("upgrade_bush/bush.png") is a screen
of leaves with gaps, laid over the unit that hides in it. Tiles are drawn at 128 px so that they
stay crisp in the board's cells of 40 to 70 px on a 1920 x 1080 screen. Every pattern is seeded by
the file name, so running the script again gives the same files.

Run with Debian's interpreter, which has PIL and numpy: /usr/bin/python3 scripts/generate_tile_art.py
"""
import hashlib
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SIZE = 128
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "tile_art")


def rng_for(name):
    seed = int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "little")
    return np.random.default_rng(seed)


# --- noise -----------------------------------------------------------------------------------

def smooth_noise(rng, cells):
    """Random values on a cells x cells lattice, bicubically smoothed up to the tile."""
    grid = rng.random((cells, cells)).astype(np.float32)
    img = Image.fromarray(grid, mode="F").resize((SIZE, SIZE), Image.BICUBIC)
    return np.asarray(img, dtype=np.float32)


def fbm(rng, base=4, octaves=5, falloff=0.55):
    total = np.zeros((SIZE, SIZE), np.float32)
    amp, norm = 1.0, 0.0
    cells = base
    for _ in range(octaves):
        total += amp * smooth_noise(rng, cells)
        norm += amp
        amp *= falloff
        cells *= 2
    out = total / norm
    return (out - out.min()) / max(1e-6, out.max() - out.min())


def voronoi(rng, count):
    """Distance to the nearest and second-nearest of `count` seeds, and the nearest seed's index."""
    pts = rng.random((count, 2)) * SIZE
    yy, xx = np.mgrid[0:SIZE, 0:SIZE].astype(np.float32)
    d = np.stack([np.hypot(xx - px, yy - py) for px, py in pts])
    order = np.sort(d, axis=0)
    return order[0], order[1], np.argmin(d, axis=0), pts


def lerp_colors(t, stops):
    """Maps t (0..1) through colour stops [(pos, (r, g, b)), ...]."""
    t = np.clip(t, 0, 1)
    out = np.zeros(t.shape + (3,), np.float32)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        mask = (t >= p0) & (t <= p1)
        k = ((t - p0) / max(1e-6, p1 - p0))[..., None]
        out[mask] = (np.array(c0, np.float32) * (1 - k) + np.array(c1, np.float32) * k)[mask]
    return out


def to_image(rgb, alpha=None):
    rgb = np.clip(rgb, 0, 255).astype(np.uint8)
    if alpha is None:
        alpha = np.full(rgb.shape[:2], 255, np.uint8)
    else:
        alpha = np.clip(alpha, 0, 255).astype(np.uint8)
    return Image.fromarray(np.dstack([rgb, alpha]), "RGBA")


def light_from_height(height, strength=1.6):
    """Lambert-like shading of a height field lit from the top left."""
    gy, gx = np.gradient(height)
    shade = 1.0 - strength * (gx + gy) * 0.5 * SIZE / 16
    return np.clip(shade, 0.55, 1.4)


# --- terrains ----------------------------------------------------------------------------------

def grass(name):
    rng = rng_for(name)
    field = fbm(rng, 3, 5)
    rgb = lerp_colors(field, [(0, (52, 102, 40)), (0.5, (78, 138, 56)), (1, (112, 168, 72))])
    img = to_image(rgb).convert("RGB")
    draw = ImageDraw.Draw(img)
    for _ in range(420):  # blades
        x, y = rng.random() * SIZE, rng.random() * SIZE
        length = 4 + rng.random() * 7
        lean = (rng.random() - 0.5) * 4
        tone = rng.random()
        color = (int(40 + 60 * tone), int(96 + 80 * tone), int(32 + 40 * tone))
        draw.line([(x, y), (x + lean, y - length)], fill=color, width=1)
    for _ in range(int(rng.integers(2, 6))):  # a few flowers
        x, y = rng.random() * (SIZE - 8) + 4, rng.random() * (SIZE - 8) + 4
        petal = [(236, 232, 210), (246, 214, 90), (214, 150, 220)][int(rng.integers(0, 3))]
        for dx, dy in ((-1.6, 0), (1.6, 0), (0, -1.6), (0, 1.6)):
            draw.ellipse([x + dx - 1.6, y + dy - 1.6, x + dx + 1.6, y + dy + 1.6], fill=petal)
        draw.ellipse([x - 1, y - 1, x + 1, y + 1], fill=(240, 190, 60))
    return img.convert("RGBA")


def stone_floor(name):
    rng = rng_for(name)
    img = Image.new("RGB", (SIZE, SIZE), (70, 68, 64))  # mortar
    arr = np.zeros((SIZE, SIZE, 3), np.float32)
    grain = fbm(rng, 8, 4)
    rows = [0, 30, 62, 96, SIZE]
    draw = ImageDraw.Draw(img)
    for r in range(len(rows) - 1):
        top, bottom = rows[r], rows[r + 1]
        x = -int(rng.integers(0, 30))
        while x < SIZE:
            w = int(rng.integers(28, 48))
            tone = 0.82 + rng.random() * 0.3
            base = np.array([146, 142, 134]) * tone
            draw.rounded_rectangle([x + 2, top + 2, x + w - 2, bottom - 2], radius=4, fill=tuple(int(c) for c in base))
            x += w
    arr = np.asarray(img, np.float32)
    mortar = arr.sum(axis=2) < 3 * 80
    arr *= (0.86 + 0.28 * grain)[..., None]
    # A lighter top-left lip and darker bottom-right edge on every stone.
    stone = (~mortar).astype(np.float32)
    up = np.roll(stone, 2, axis=0) * np.roll(stone, 2, axis=1)
    down = np.roll(stone, -2, axis=0) * np.roll(stone, -2, axis=1)
    arr *= (1 + 0.14 * (stone - up)[..., None] - 0.18 * (stone - down)[..., None])
    for _ in range(int(rng.integers(3, 7))):  # moss in the joints
        cx, cy = rng.random() * SIZE, rng.random() * SIZE
        yy, xx = np.mgrid[0:SIZE, 0:SIZE]
        near = np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * 7.0 ** 2))
        arr = arr * (1 - 0.5 * (near * mortar)[..., None]) + (near * mortar)[..., None] * 0.5 * np.array([70, 110, 50])
    return to_image(arr)


def blocked(name):
    rng = rng_for(name)
    d1, d2, idx, _ = voronoi(rng, 7)
    height = np.clip((d2 - d1) / 22.0, 0, 1) ** 0.6
    height += 0.25 * fbm(rng, 6, 4)
    shade = light_from_height(height, 2.2)
    tones = 0.85 + 0.3 * rng.random(idx.max() + 1)
    base = np.array([104, 98, 92], np.float32) * tones[idx][..., None]
    rgb = base * shade[..., None] * (0.7 + 0.3 * height)[..., None]
    crack = (d2 - d1) < 2.2
    rgb[crack] *= 0.35
    lichen = fbm(rng, 5, 4) > 0.72
    rgb[lichen] = rgb[lichen] * 0.6 + np.array([120, 130, 70]) * 0.4
    return to_image(rgb)


def hazard(name):
    rng = rng_for(name)
    d1, d2, _, _ = voronoi(rng, 14)
    edge = np.clip(1 - (d2 - d1) / 5.0, 0, 1) ** 1.5
    crust = fbm(rng, 6, 5)
    rgb = lerp_colors(crust, [(0, (34, 22, 20)), (0.6, (62, 40, 34)), (1, (88, 58, 46))])
    glow = edge * (0.7 + 0.3 * fbm(rng, 10, 3))
    lava = lerp_colors(glow, [(0, (120, 30, 10)), (0.5, (236, 96, 24)), (1, (255, 214, 96))])
    rgb = rgb * (1 - glow[..., None]) + lava * glow[..., None]
    img = to_image(rgb)
    bloom = img.filter(ImageFilter.GaussianBlur(3))
    return Image.blend(img, Image.alpha_composite(img, bloom), 0.35)


def water_like(deep, mid, light, streak, rows_of_ripples, flow):
    def draw(name):
        rng = rng_for(name)
        body = fbm(rng, 3, 5)
        rgb = lerp_colors(body, [(0, deep), (0.55, mid), (1, light)])
        yy, xx = np.mgrid[0:SIZE, 0:SIZE].astype(np.float32)
        warp = fbm(rng, 4, 3) * 10
        if flow:  # long streaks along the current
            ripple = np.sin((yy + warp) / SIZE * math.pi * rows_of_ripples + fbm(rng, 2, 2) * 3)
        else:
            ripple = np.sin((xx * 0.6 + yy + warp * 2) / SIZE * math.pi * rows_of_ripples)
        crest = np.clip((ripple - 0.82) / 0.18, 0, 1) * (0.5 + 0.5 * fbm(rng, 6, 3))
        rgb = rgb * (1 - crest[..., None] * 0.7) + np.array(streak, np.float32) * crest[..., None] * 0.7
        sparkle = rng.random((SIZE, SIZE)) > 0.9975
        rgb[sparkle] = rgb[sparkle] * 0.3 + np.array([240, 250, 255]) * 0.7
        return to_image(rgb).filter(ImageFilter.SMOOTH)
    return draw


def coast(name):
    rng = rng_for(name)
    sea = np.asarray(water_like((30, 84, 140), (48, 118, 170), (90, 160, 200), (200, 230, 245), 6, False)(name + "_sea"),
                     np.float32)[..., :3]
    grain = fbm(rng, 10, 4)
    sand = lerp_colors(grain, [(0, (186, 160, 112)), (0.5, (212, 188, 140)), (1, (232, 212, 168))])
    yy, xx = np.mgrid[0:SIZE, 0:SIZE].astype(np.float32)
    shore = SIZE * 0.55 + 8 * np.sin(yy / 17 + 1.3) + 6 * (fbm(rng, 3, 3) - 0.5) * 2
    t = np.clip((xx - shore) / 6.0, 0, 1)
    wet = np.clip(1 - (xx - shore) / 14.0, 0, 1) * (xx > shore)
    sand = sand * (1 - 0.25 * wet[..., None])
    rgb = sea * (1 - t[..., None]) + sand * t[..., None]
    foam = np.exp(-((xx - shore + 2) ** 2) / 6.0) * (0.6 + 0.4 * fbm(rng, 12, 2))
    rgb = rgb * (1 - foam[..., None]) + np.array([244, 248, 250]) * foam[..., None]
    pebbles = (rng.random((SIZE, SIZE)) > 0.996) & (t > 0.9)
    rgb[pebbles] = np.array([150, 130, 100])
    return to_image(rgb)


def planks(img, left, right, top, bottom, rng, rails=True):
    draw = ImageDraw.Draw(img)
    y = top
    while y < bottom:
        h = int(rng.integers(11, 15))
        tone = 0.85 + rng.random() * 0.25
        color = tuple(int(c * tone) for c in (142, 100, 60))
        draw.rectangle([left, y, right, min(bottom, y + h - 2)], fill=color)
        draw.line([(left, y + h - 1), (right, y + h - 1)], fill=(70, 46, 26), width=2)
        for gx in range(int(left) + 6, int(right) - 4, 9):  # grain
            jitter = int(rng.integers(-2, 3))
            draw.line([(gx + jitter, y + 3), (gx + jitter + 3, y + h - 4)], fill=tuple(int(c * 0.86) for c in color))
        for nx in (left + 5, right - 5):  # nails
            draw.ellipse([nx - 1.5, y + h / 2 - 2, nx + 1.5, y + h / 2 + 1], fill=(52, 44, 40))
        y += h
    if rails:
        for x in (left - 6, right + 1):
            draw.rectangle([x, top - 4, x + 5, bottom + 4], fill=(96, 62, 34), outline=(58, 36, 18))
    return img


def bridge(name):
    rng = rng_for(name)
    img = water_like((28, 74, 126), (46, 104, 160), (90, 150, 200), (190, 220, 240), 10, True)(name + "_water")
    return planks(img, 22, SIZE - 23, 0, SIZE, rng)


def bush_terrain(name):
    rng = rng_for(name)
    img = grass(name + "_ground")
    shrubs = bush_leaves(name + "_shrubs", density=1.0)
    return Image.alpha_composite(img, shrubs)


# --- structures ------------------------------------------------------------------------------

def upgrade_wood_bridge(name):
    rng = rng_for(name)
    img = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    shadow = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rectangle([20, 6, SIZE - 14, SIZE - 2], fill=(0, 0, 0, 110))
    img = Image.alpha_composite(img, shadow.filter(ImageFilter.GaussianBlur(4)))
    return planks(img, 22, SIZE - 23, 8, SIZE - 8, rng)


def leaf(draw, x, y, length, angle, color, vein):
    dx, dy = math.cos(angle), math.sin(angle)
    px, py = -dy, dx
    w = length * 0.42
    tip = (x + dx * length, y + dy * length)
    pts = []
    for i in range(9):
        t = i / 8
        bulge = math.sin(t * math.pi) * w
        pts.append((x + dx * length * t + px * bulge, y + dy * length * t + py * bulge))
    for i in range(8, -1, -1):
        t = i / 8
        bulge = math.sin(t * math.pi) * w
        pts.append((x + dx * length * t - px * bulge, y + dy * length * t - py * bulge))
    draw.polygon(pts, fill=color)
    draw.line([(x, y), tip], fill=vein, width=1)


def bush_leaves(name, density=0.7):
    """Clumps of leaves on a transparent ground, darker beneath, lighter on top, with gaps."""
    rng = rng_for(name)
    img = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    clumps = [(rng.random() * SIZE, rng.random() * SIZE) for _ in range(int(9 * density) + 3)]
    # Clumps along the edges, so the middle stays open for what hides inside.
    for i in range(8):
        a = i / 8 * 2 * math.pi + rng.random() * 0.4
        clumps.append((SIZE / 2 + math.cos(a) * SIZE * 0.42, SIZE / 2 + math.sin(a) * SIZE * 0.42))
    shadow = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    sd = ImageDraw.Draw(shadow)
    for cx, cy in clumps:
        sd.ellipse([cx - 16, cy - 10, cx + 16, cy + 18], fill=(8, 24, 8, 120))
    img = Image.alpha_composite(img, shadow.filter(ImageFilter.GaussianBlur(5)))
    draw = ImageDraw.Draw(img)
    for layer in range(3):
        for cx, cy in clumps:
            for _ in range(int(7 + 4 * density)):
                a = rng.random() * 2 * math.pi
                r = rng.random() * 12
                x, y = cx + math.cos(a) * r, cy + math.sin(a) * r - layer * 3
                tone = 0.55 + 0.2 * layer + rng.random() * 0.25
                color = (int(46 * tone), int(128 * tone), int(46 * tone), 255)
                vein = (int(30 * tone), int(90 * tone), int(32 * tone), 255)
                leaf(draw, x, y, 9 + rng.random() * 7, rng.random() * 2 * math.pi, color, vein)
    for _ in range(int(rng.integers(3, 7))):  # berries
        cx, cy = clumps[int(rng.integers(0, len(clumps)))]
        x, y = cx + (rng.random() - 0.5) * 14, cy + (rng.random() - 0.5) * 14
        draw.ellipse([x - 2.4, y - 2.4, x + 2.4, y + 2.4], fill=(186, 36, 60, 255))
        draw.ellipse([x - 1.2, y - 1.6, x - 0.2, y - 0.6], fill=(255, 190, 200, 255))
    return img


def bush_overlay(name):
    return bush_leaves(name, density=0.55)


ART = {
    "grass": (grass, ["grass_1.png", "grass_2.png", "grass_3.png"]),
    "stone_floor": (stone_floor, ["stone_floor_1.png", "stone_floor_2.png"]),
    "blocked": (blocked, ["blocked_1.png", "blocked_2.png"]),
    "hazard": (hazard, ["hazard_1.png"]),
    "water": (water_like((26, 70, 120), (40, 96, 150), (76, 136, 188), (176, 214, 238), 6, False),
              ["water_1.png", "water_2.png"]),
    "river": (water_like((40, 100, 160), (62, 132, 190), (110, 178, 222), (206, 232, 248), 10, True),
              ["river_1.png", "river_2.png"]),
    "bridge": (bridge, ["bridge_1.png"]),
    "coast": (coast, ["coast_1.png"]),
    "ocean": (water_like((12, 44, 84), (20, 66, 112), (44, 100, 148), (140, 186, 220), 4, False),
              ["ocean_1.png", "ocean_2.png"]),
    "river_ocean": (water_like((22, 78, 118), (36, 112, 150), (80, 160, 190), (190, 228, 240), 7, True),
                    ["river_ocean_1.png"]),
    "bush": (bush_terrain, ["bush_1.png"]),
    "upgrade_wood_bridge": (upgrade_wood_bridge, ["upgrade_wood_bridge_1.png"]),
    "upgrade_bush": (bush_overlay, ["bush.png"]),
}


def main():
    for folder, (draw, names) in ART.items():
        os.makedirs(os.path.join(OUT, folder), exist_ok=True)
        for name in names:
            image = draw(name)
            assert image.size == (SIZE, SIZE)
            image.save(os.path.join(OUT, folder, name), optimize=True)


if __name__ == "__main__":
    main()
