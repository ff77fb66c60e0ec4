#!/usr/bin/python3
"""Paints the card back shown for a card without art: assets/placeholder.png, 400 x 560 (5 : 7).

The back is split along its diagonal between the game's two halves of a cycle: a golden dawn with
a rayed sun above, a violet night with a crescent moon and stars below, framed in a gold border
with a rune ring round the emblem. Everything is drawn from a fixed seed, so running the script
again gives the same file. Run it with the system Python (Debian's python3-pil and python3-numpy,
see scripts/setup.sh):
    scripts/generate_placeholder_card.py
"""
import math
import os
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_PATH = os.path.join(ROOT, "assets", "placeholder.png")
W, H = 400, 560
SS = 2  # painted at twice the size, then reduced, for clean edges
SW, SH = W * SS, H * SS

DAWN = ["#1f2b5a", "#6a4f86", "#d98a5f", "#ffd27f"]
NIGHT = ["#05030b", "#160a2a", "#3a1760", "#6b2f86"]
GOLD = "#ffcc40"
GOLD_DARK = "#8a5a12"
MOON_GLOW = "#b98cff"


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])


def gradient(stops, t):
    """Colour at t (0..1, any shape) of evenly spaced stops."""
    cols = [rgb(c) for c in stops]
    t = np.clip(t, 0, 1) * (len(cols) - 1)
    i = np.minimum(t.astype(int), len(cols) - 2)
    f = (t - i)[..., None]
    a = np.stack(cols)[i]
    b = np.stack(cols)[i + 1]
    return a * (1 - f) + b * f


def mask_image(draw_fn, blur=0):
    img = Image.new("L", (SW, SH), 0)
    draw_fn(ImageDraw.Draw(img))
    if blur:
        img = img.filter(ImageFilter.GaussianBlur(blur))
    return np.asarray(img, dtype=np.float64) / 255.0


def paint(canvas, colour, alpha):
    a = alpha[..., None]
    canvas[:] = canvas * (1 - a) + rgb(colour) * a


def glow(canvas, colour, alpha):
    canvas[:] = np.clip(canvas + rgb(colour) * alpha[..., None], 0, 1)


def main():
    rng = random.Random(7)
    yy, xx = np.mgrid[0:SH, 0:SW].astype(np.float64)
    u, v = xx / SW, yy / SH
    cx, cy = SW / 2, SH / 2

    # The two skies meet along the diagonal, softly.
    dawn = gradient(DAWN, 1 - v)
    night = gradient(NIGHT, v * 0.9)
    split = np.clip((u + v - 1.0) * 6 + 0.5, 0, 1)[..., None]
    canvas = dawn * (1 - split) + night * split
    # Darkened towards the edges so the emblem carries the light.
    r = np.hypot((xx - cx) / SW, (yy - cy) / SH)
    canvas *= np.clip(1.15 - r * 1.1, 0.35, 1)[..., None]

    # Stars on the night half.
    stars = Image.new("L", (SW, SH), 0)
    d = ImageDraw.Draw(stars)
    for _ in range(140):
        x, y = rng.uniform(0, SW), rng.uniform(0, SH)
        if x / SW + y / SH < 1.08:
            continue
        s = rng.uniform(1.0, 3.2) * SS
        d.ellipse([x - s, y - s, x + s, y + s], fill=rng.randint(120, 255))
    glow(canvas, "#e2ccff", np.asarray(stars.filter(ImageFilter.GaussianBlur(1.2)), dtype=np.float64) / 255.0)

    # The emblem: a halo, a rayed sun and a crescent sharing one disc.
    R = SW * 0.22
    halo = np.clip(1 - np.hypot(xx - cx, yy - cy) / (R * 2.2), 0, 1) ** 2
    glow(canvas, "#ffd982", halo * 0.35 * (1 - split[..., 0]))
    glow(canvas, MOON_GLOW, halo * 0.35 * split[..., 0])

    def rays(dr):
        for k in range(16):
            a = k * math.pi / 8 - math.pi / 4
            long = R * (1.55 if k % 2 == 0 else 1.3)
            w = 0.07
            pts = [(cx + math.cos(a - w) * R * 1.05, cy + math.sin(a - w) * R * 1.05),
                   (cx + math.cos(a) * long, cy + math.sin(a) * long),
                   (cx + math.cos(a + w) * R * 1.05, cy + math.sin(a + w) * R * 1.05)]
            dr.polygon(pts, fill=255)

    ray_mask = mask_image(rays, blur=1.5) * (1 - split[..., 0])
    paint(canvas, GOLD, ray_mask * 0.9)

    sun = mask_image(lambda dr: dr.ellipse([cx - R, cy - R, cx + R, cy + R], fill=255), blur=1.2)
    sun_fill = gradient(["#fff0c4", "#ffd27f", "#d98a5f"], np.clip((yy - (cy - R)) / (2 * R), 0, 1))
    a = (sun * (1 - split[..., 0]))[..., None]
    canvas[:] = canvas * (1 - a) + sun_fill * a
    # The crescent: the disc less a disc moved towards the upper left.
    moon = np.clip(sun - mask_image(lambda dr: dr.ellipse(
        [cx - R * 1.25, cy - R * 1.3, cx + R * 0.75, cy + R * 0.7], fill=255), blur=1.2), 0, 1)
    paint(canvas, "#e2ccff", moon * split[..., 0])
    paint(canvas, "#2a1a3c", (sun - moon).clip(0, 1) * split[..., 0] * 0.85)

    # A ring of rune ticks round the emblem.
    def ring(dr):
        rr = R * 1.78
        dr.ellipse([cx - rr, cy - rr, cx + rr, cy + rr], outline=255, width=3 * SS)
        rr2 = R * 1.92
        dr.ellipse([cx - rr2, cy - rr2, cx + rr2, cy + rr2], outline=255, width=1 * SS)
        for k in range(36):
            a = k * math.pi / 18
            r0, r1 = R * 1.80, R * (1.90 if k % 3 == 0 else 1.86)
            dr.line([(cx + math.cos(a) * r0, cy + math.sin(a) * r0),
                     (cx + math.cos(a) * r1, cy + math.sin(a) * r1)], fill=255, width=2 * SS)

    ring_mask = mask_image(ring, blur=0.8)
    glow(canvas, GOLD, mask_image(ring, blur=10) * 0.35)
    paint(canvas, GOLD, ring_mask * 0.9)

    # Diamond corner marks and the frame.
    def corners(dr):
        for (px, py) in [(0.12, 0.09), (0.88, 0.09), (0.12, 0.91), (0.88, 0.91)]:
            x, y, s = px * SW, py * SH, 14 * SS
            dr.polygon([(x, y - s), (x + s * 0.6, y), (x, y + s), (x - s * 0.6, y)], fill=255)

    paint(canvas, GOLD, mask_image(corners, blur=1))

    def frame(dr, inset, width):
        dr.rounded_rectangle([inset, inset, SW - inset, SH - inset], radius=28 * SS, outline=255, width=width)

    paint(canvas, GOLD_DARK, mask_image(lambda dr: frame(dr, 6 * SS, 14 * SS), blur=1))
    paint(canvas, GOLD, mask_image(lambda dr: frame(dr, 10 * SS, 4 * SS), blur=0.8))
    paint(canvas, GOLD, mask_image(lambda dr: frame(dr, 26 * SS, 2 * SS), blur=0.8) * 0.7)

    img = Image.fromarray((np.clip(canvas, 0, 1) * 255).astype(np.uint8), "RGB")
    # Rounded corners, transparent outside.
    alpha = Image.new("L", (SW, SH), 0)
    ImageDraw.Draw(alpha).rounded_rectangle([0, 0, SW - 1, SH - 1], radius=34 * SS, fill=255)
    img.putalpha(alpha)
    img = img.resize((W, H), Image.LANCZOS)
    img.save(OUT_PATH, optimize=True)
    print(f"wrote {os.path.relpath(OUT_PATH, ROOT)} ({W}x{H})")


if __name__ == "__main__":
    main()
