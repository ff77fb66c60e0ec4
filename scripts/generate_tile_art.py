#!/usr/bin/env python3
"""Writes the board's tile images: assets/tile_art/<folder>/<name>.png, 48 x 48 pixels.

One folder per terrain and one "upgrade_<type>" folder per structure; structures are drawn on a
transparent ground so the terrain shows beneath. Patterns are seeded by file name, so running the
script again gives the same files.
"""
import math
import os
import random
import struct
import zlib

SIZE = 48
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_png(path, pixels):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def shade(color, k):
    return tuple(max(0, min(255, int(c * k))) for c in color[:3]) + (color[3] if len(color) > 3 else 255,)


def canvas(color):
    return [[tuple(color) + (255,) for _ in range(SIZE)] for _ in range(SIZE)]


def speckle(img, rng, colors, count):
    for _ in range(count):
        x, y = rng.randrange(SIZE), rng.randrange(SIZE)
        img[y][x] = tuple(rng.choice(colors)) + (255,)


def waves(img, rng, base, light, rows, phase):
    for y in range(SIZE):
        for x in range(SIZE):
            v = math.sin((x / SIZE) * 2 * math.pi * 2 + y / SIZE * rows * math.pi + phase)
            img[y][x] = (tuple(light) if v > 0.85 else tuple(base)) + (255,)


def grass(rng):
    img = canvas((86, 140, 62))
    speckle(img, rng, [(70, 120, 50), (104, 160, 74), (120, 170, 80)], 260)
    for _ in range(10):  # tufts
        x, y = rng.randrange(2, SIZE - 2), rng.randrange(3, SIZE)
        for d in (-1, 0, 1):
            img[y - 1 - abs(d)][x + d] = (60, 110, 44, 255)
    return img


def stone_floor(rng):
    img = canvas((150, 146, 138))
    step = 12
    for y in range(SIZE):
        for x in range(SIZE):
            offset = (y // step) % 2 * (step // 2)
            if y % step == 0 or (x + offset) % step == 0:
                img[y][x] = (110, 106, 100, 255)
    speckle(img, rng, [(160, 156, 148), (138, 134, 126)], 120)
    return img


def blocked(rng):
    img = canvas((70, 64, 60))
    for _ in range(6):
        cx, cy, r = rng.randrange(SIZE), rng.randrange(SIZE), rng.randrange(6, 14)
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 < r * r:
                    img[y][x] = shade((96, 90, 84), 1 - 0.25 * ((x - cx + y - cy) / (2 * r)))
    return img


def hazard(rng):
    img = canvas((60, 40, 36))
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + y) // 6 % 2 == 0:
                img[y][x] = (150, 60, 30, 255)
    speckle(img, rng, [(230, 120, 40), (255, 180, 60)], 50)
    return img


def water_like(base, light, rows):
    def draw(rng):
        img = canvas(base)
        waves(img, rng, base, light, rows, rng.uniform(0, math.pi))
        return img
    return draw


def coast(rng):
    img = water_like((50, 110, 170), (120, 180, 220), 5)(rng)
    for y in range(SIZE):
        edge = 30 + int(4 * math.sin(y / 6 + rng.uniform(0, 0.3)))
        for x in range(edge, SIZE):
            img[y][x] = (212, 192, 140, 255)
    speckle(img, rng, [(190, 170, 120)], 40)
    return img


def bridge(rng):
    img = water_like((46, 100, 160), (100, 160, 210), 4)(rng)
    for y in range(SIZE):
        for x in range(8, SIZE - 8):
            plank = (y // 6) % 2
            img[y][x] = (130, 92, 56, 255) if plank else (116, 80, 48, 255)
            if y % 6 == 0:
                img[y][x] = (80, 54, 32, 255)
    return img


def bush_terrain(rng):
    img = grass(rng)
    for _ in range(7):
        cx, cy, r = rng.randrange(6, SIZE - 6), rng.randrange(6, SIZE - 6), rng.randrange(6, 10)
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 < r * r:
                    img[y][x] = (40, 96, 40, 255) if (x + y) % 5 else (60, 120, 52, 255)
    return img


def transparent():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def upgrade_wood_bridge(rng):
    img = transparent()
    for y in range(4, SIZE - 4):
        for x in range(6, SIZE - 6):
            img[y][x] = (150, 108, 64, 255) if (x // 6) % 2 else (134, 94, 54, 255)
            if x % 6 == 0:
                img[y][x] = (90, 60, 34, 255)
        for x in (6, 7, SIZE - 8, SIZE - 7):
            img[y][x] = (70, 46, 26, 255)
    return img


def upgrade_bush(rng):
    img = transparent()
    for cx, cy, r in ((24, 26, 15), (14, 30, 9), (34, 30, 9), (24, 16, 8)):
        for y in range(SIZE):
            for x in range(SIZE):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d < r * r:
                    img[y][x] = (34, 110, 44, 255) if rng.random() > 0.2 else (60, 140, 60, 255)
    for _ in range(6):
        x, y = rng.randrange(12, 36), rng.randrange(12, 36)
        if img[y][x][3]:
            img[y][x] = (200, 60, 80, 255)  # berries
    return img


ART = {
    "grass": (grass, 3),
    "stone_floor": (stone_floor, 2),
    "blocked": (blocked, 2),
    "hazard": (hazard, 1),
    "water": (water_like((54, 120, 180), (130, 190, 230), 6), 2),
    "river": (water_like((60, 130, 190), (150, 200, 235), 10), 2),
    "bridge": (bridge, 1),
    "coast": (coast, 1),
    "ocean": (water_like((24, 60, 120), (70, 120, 180), 4), 2),
    "river_ocean": (water_like((40, 96, 156), (110, 170, 215), 7), 1),
    "bush": (bush_terrain, 1),
    "upgrade_wood_bridge": (upgrade_wood_bridge, 1),
    "upgrade_bush": (upgrade_bush, 1),
}


def main():
    for folder, (draw, variants) in ART.items():
        for v in range(1, variants + 1):
            name = f"{folder}_{v}.png"
            write_png(os.path.join(ROOT, "assets/tile_art", folder, name), draw(random.Random(name)))


if __name__ == "__main__":
    main()
