#!/usr/bin/python3
"""Paints the avatar paper doll: two bodies and the items the avatar builder dresses them in.

Everything lands under assets/avatar/:
  avatar_config.json                the canvas (512 x 1024), both bodies with their anchors, the
                                    default depth of every slot and the portrait's share of the canvas
  bodies/<male|female>.png          transparent, full canvas
  items/<slot>/<item id>.png        each item cut to its own box, placed by its offset
  items/<slot>/<item id>_mask.png   the items drawn through a mask
  items/<slot>/<slot>_manifest.json the slot's items in the avatar item format
  thumbnails/<item id>.png          96 x 96 pictures for the builder's inventory

The items are drawn once against the shared skeleton of both bodies; the female body stands a
little shorter, and its anchors lift the items of the head to it. Layers of negative depth (the
backdrop, tails, wings, capes) stand behind the body, every other layer is drawn over it.

Run it with the system Python (Debian's python3-pil and python3-numpy, see scripts/setup.sh):
    scripts/generate_avatar_art.py [--preview FOLDER]
"""
import argparse
import json
import math
import os
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "assets", "avatar")
W, H = 512, 1024
SS = 2  # painted at twice the size, then reduced, for clean edges
CX = W / 2
THUMB = 96

# Depths: below 0 behind the body, above it over the body.
SLOT_DEPTHS = {
    "background": -40, "tail": -30, "wings": -20, "back": -10,
    "bottom": 10, "shoes": 20, "top": 30, "gloves": 40, "face": 50, "eyes": 60, "mouth": 65,
    "hair": 70, "hat": 80, "foreground": 90, "accessory1": 100, "accessory2": 110, "accessory3": 120,
}
HEAD_SLOTS = ("face", "eyes", "mouth", "hair", "hat", "accessory2")
# How much lower the female body's head stands than the shared skeleton's.
FEMALE_HEAD_DROP = 8

# The shared skeleton, in canvas pixels.
HEAD_Y = 214          # centre of the head
HEAD_RX, HEAD_RY = 76, 90
EYE_DX, EYE_Y = 31, HEAD_Y + 12
MOUTH_Y = HEAD_Y + 56
SHOULDER_Y = 362
ARM_X = 118           # upper arm at the shoulder, from the centre line
ELBOW = (130, 540)
WRIST = (136, 680)
HIP_Y = 630
LEG_X = 48
KNEE_Y, ANKLE_Y = 800, 935

OUTLINE = np.array([0.13, 0.10, 0.12])


# ------------------------------------------------------------------------------------------------
# Canvas helpers. Layers hold premultiplied colour (h, w, 3) and alpha (h, w) as floats in 0..1, at
# twice the canvas size; masks are (h, w) floats.

SH, SW = H * SS, W * SS
YY, XX = np.mgrid[0:SH, 0:SW].astype(np.float32) / SS


def rgb(hex_text):
    h = hex_text.lstrip("#")
    return np.array([int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], dtype=np.float32)


def mix(a, b, t):
    return np.asarray(a, dtype=np.float32) * (1 - t) + np.asarray(b, dtype=np.float32) * t


class Layer:
    def __init__(self):
        self.p = np.zeros((SH, SW, 3), dtype=np.float32)
        self.a = np.zeros((SH, SW), dtype=np.float32)

    def over(self, color, alpha):
        alpha = np.clip(alpha, 0, 1).astype(np.float32)
        color = np.asarray(color, dtype=np.float32)
        if color.ndim == 1:
            color = color[None, None, :]
        self.p = color * alpha[..., None] + self.p * (1 - alpha[..., None])
        self.a = alpha + self.a * (1 - alpha)

    def under(self, other):
        """This layer drawn over `other`, the result kept here."""
        self.p = self.p + other.p * (1 - self.a[..., None])
        self.a = self.a + other.a * (1 - self.a)

    def cut(self, mask):
        self.p *= mask[..., None]
        self.a *= mask

    def image(self):
        p = self.p.reshape(H, SS, W, SS, 3).mean(axis=(1, 3))
        a = self.a.reshape(H, SS, W, SS).mean(axis=(1, 3))
        c = np.where(a[..., None] > 1e-4, p / np.maximum(a[..., None], 1e-4), 0)
        out = np.dstack([np.clip(c, 0, 1), np.clip(a, 0, 1)])
        return Image.fromarray((out * 255 + 0.5).astype(np.uint8), "RGBA")


def new_draw():
    img = Image.new("L", (SW, SH), 0)
    return img, ImageDraw.Draw(img)


def to_np(img):
    return np.asarray(img, dtype=np.float32) / 255.0


def blur(mask, radius):
    if radius <= 0:
        return mask
    img = Image.fromarray(np.clip(mask * 255, 0, 255).astype(np.uint8))
    return to_np(img.filter(ImageFilter.GaussianBlur(radius * SS)))


def shift(field, dx, dy):
    """out[y, x] = field[y + dy, x + dx], in canvas pixels."""
    return np.roll(field, (-int(round(dy * SS)), -int(round(dx * SS))), axis=(0, 1))


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


def scaled(points):
    """Canvas points at the painting's doubled size."""
    return [(x * SS, y * SS) for x, y in points]


def catmull(points, closed=True, n=10):
    """A smooth curve through the points."""
    pts = list(points)
    if closed:
        pts = [pts[-1]] + pts + [pts[0], pts[1]]
    else:
        pts = [pts[0]] + pts + [pts[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for k in range(n):
            t = k / n
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2
                                    + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    if not closed:
        out.append(points[-1])
    return out


def mirrored(right_side):
    """A closed outline from its right half, listed top to bottom."""
    left = [(2 * CX - x, y) for x, y in reversed(right_side)]
    return list(right_side) + left


def poly(points, smooth=True):
    img, d = new_draw()
    d.polygon(scaled(catmull(points) if smooth else points), fill=255)
    return to_np(img)


def ellipse(cx, cy, rx, ry, angle=0.0):
    if angle == 0:
        img, d = new_draw()
        d.ellipse([(cx - rx) * SS, (cy - ry) * SS, (cx + rx) * SS, (cy + ry) * SS], fill=255)
        return to_np(img)
    pts = [(cx + rx * math.cos(t) * math.cos(angle) - ry * math.sin(t) * math.sin(angle),
            cy + rx * math.cos(t) * math.sin(angle) + ry * math.sin(t) * math.cos(angle))
           for t in np.linspace(0, 2 * math.pi, 72, endpoint=False)]
    return poly(pts, smooth=False)


def capsule(p0, p1, r0, r1):
    """A limb: two round ends joined by their tangents."""
    (x0, y0), (x1, y1) = p0, p1
    a = math.atan2(y1 - y0, x1 - x0)
    nx, ny = -math.sin(a), math.cos(a)
    pts = [(x0 + nx * r0, y0 + ny * r0), (x1 + nx * r1, y1 + ny * r1),
           (x1 - nx * r1, y1 - ny * r1), (x0 - nx * r0, y0 - ny * r0)]
    img, d = new_draw()
    d.polygon(scaled(pts), fill=255)
    d.ellipse([(x0 - r0) * SS, (y0 - r0) * SS, (x0 + r0) * SS, (y0 + r0) * SS], fill=255)
    d.ellipse([(x1 - r1) * SS, (y1 - r1) * SS, (x1 + r1) * SS, (y1 + r1) * SS], fill=255)
    return to_np(img)


def stroke(points, width, smooth=True, closed=False):
    img, d = new_draw()
    pts = catmull(points, closed=closed) if smooth and len(points) > 2 else list(points)
    if closed:
        pts = pts + [pts[0]]
    d.line(scaled(pts), fill=255, width=max(1, int(round(width * SS))), joint="curve")
    for x, y in (pts[0], pts[-1]):
        r = width / 2
        d.ellipse([(x - r) * SS, (y - r) * SS, (x + r) * SS, (y + r) * SS], fill=255)
    return to_np(img)


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = np.maximum(out, m)
    return out


def minus(a, b):
    return np.clip(a - b, 0, 1)


def shaded(mask, base, depth=0.32, light=0.18, radius=16, lit=None):
    """The base colour over the shape, darker towards its lower right, lighter towards its upper
    left, as if lit from above on the left."""
    b = blur(mask, radius * 0.6)
    far = shift(b, radius * 0.55, radius * 0.7)
    near = shift(b, -radius * 0.55, -radius * 0.7)
    dark = smoothstep(0.8, 0.2, far)
    bright = smoothstep(0.8, 0.3, near) * (1 - dark)
    base = np.asarray(base, dtype=np.float32)
    top = lit if lit is not None else mix(base, [1, 1, 1], 0.55)
    shadow = mix(base, [0.08, 0.04, 0.12], 0.6)
    if base.ndim == 1:
        base = np.broadcast_to(base, (SH, SW, 3))
    col = mix(base, shadow, (depth * dark)[..., None])
    col = mix(col, top, (light * bright)[..., None])
    return col


def part(layer, mask, base, outline=OUTLINE, width=1.6, depth=0.32, light=0.18, radius=16, lit=None):
    """One cel-shaded piece: its outline, then its shaded fill."""
    if width > 0:
        ring = np.clip(blur(mask, width * 0.55) * 2.4, 0, 1)
        layer.over(outline, ring)
    layer.over(shaded(mask, base, depth, light, radius, lit), mask)


def flat(layer, mask, color, alpha=1.0):
    layer.over(color, mask * alpha)


def vgrad(stops):
    """A vertical gradient through [(y, colour), ...], y in canvas pixels."""
    out = np.zeros((SH, SW, 3), dtype=np.float32)
    ys = [y for y, _ in stops]
    for c in range(3):
        out[..., c] = np.interp(YY, ys, [col[c] for _, col in stops])
    return out


def radial(cx, cy, r, power=2.0):
    d = np.sqrt((XX - cx) ** 2 + (YY - cy) ** 2) / r
    return np.clip(1 - d, 0, 1) ** power


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    return poly(star_points(cx, cy, r_out, r_in, n, rot), smooth=False)


# ------------------------------------------------------------------------------------------------
# The bodies.

BODY_TYPES = {
    "male": {
        "skin": rgb("#E2AE88"), "head_y": HEAD_Y, "head_rx": HEAD_RX, "head_ry": HEAD_RY, "jaw": 0.24,
        "neck": 27, "shoulder": 106, "chest": 96, "waist": 80, "hip": 92, "bust": 0,
        "under": rgb("#56606E"),
    },
    "female": {
        "skin": rgb("#F0C8A8"), "head_y": HEAD_Y + FEMALE_HEAD_DROP, "head_rx": HEAD_RX - 4, "head_ry": HEAD_RY - 4,
        "jaw": 0.33, "neck": 22, "shoulder": 98, "chest": 92, "waist": 68, "hip": 100, "bust": 1,
        "under": rgb("#6E5A78"),
    },
}


def head_outline(cx, cy, rx, ry, jaw):
    pts = []
    for t in np.linspace(0, 2 * math.pi, 96, endpoint=False):
        st = math.sin(t)
        w = 1 - jaw * max(0.0, st) ** 2.2
        # A fuller cranium above, a longer jaw below.
        y = cy + (ry * 1.06 if st > 0 else ry * 0.98) * st
        pts.append((cx + rx * math.cos(t) * w, y))
    return pts


def head_mask(b):
    return poly(head_outline(CX, b["head_y"], b["head_rx"], b["head_ry"], b["jaw"]), smooth=False)


def torso_mask(b, grow=0.0, bottom=668.0, flare=0.0):
    g = grow
    right = [
        (CX + b["neck"] + 6 + g, SHOULDER_Y - 26 - g),
        (CX + b["shoulder"] - 8 + g, SHOULDER_Y - 8 - g),
        (CX + b["shoulder"] + 6 + g, SHOULDER_Y + 18),
        (CX + b["chest"] + g, 440),
        (CX + b["chest"] - 4 + g, 490),
        (CX + b["waist"] + g, 565),
        (CX + b["hip"] + g + flare * 0.5, HIP_Y),
        (CX + b["hip"] - 4 + g + flare, bottom),
        (CX + b["hip"] * 0.55 + g + flare * 0.5, bottom + 4),
        (CX + b["hip"] * 0.15, bottom + 6),
    ]
    return poly(mirrored(right))


def arm_masks(b, grow=0.0, side=1):
    sx = lambda x: CX + side * x
    upper = capsule((sx(ARM_X - (106 - b["shoulder"]) * 0.6), SHOULDER_Y + 12), (sx(ELBOW[0]), ELBOW[1]),
                    21 + grow, 17 + grow)
    fore = capsule((sx(ELBOW[0]), ELBOW[1]), (sx(WRIST[0]), WRIST[1]), 17 + grow, 13 + grow)
    return upper, fore


def hand_mask(side=1):
    x = CX + side * (WRIST[0] + 2)
    palm = ellipse(x, WRIST[1] + 30, 17, 25)
    thumb = capsule((x - side * 10, WRIST[1] + 14), (x - side * 18, WRIST[1] + 38), 6, 5)
    return union(palm, thumb)


def leg_masks(b, grow=0.0, side=1, ankle_y=ANKLE_Y):
    sx = lambda x: CX + side * x
    thigh = capsule((sx(LEG_X + (b["hip"] - 92) * 0.25), HIP_Y + 40), (sx(LEG_X - 2), KNEE_Y), 41 + grow, 31 + grow)
    shin = capsule((sx(LEG_X - 2), KNEE_Y), (sx(LEG_X - 6), ankle_y), 31 + grow, 20 + grow)
    return thigh, shin


def shorts_mask(b, grow=0.0, top=584.0, bottom=712.0):
    g = grow
    right = [(CX + b["waist"] + 1 + g, top), (CX + b["hip"] + 1 + g, HIP_Y), (CX + b["hip"] - 1 + g, 672),
             (CX + LEG_X + 37 + g, bottom - 6), (CX + LEG_X + 20 + g, bottom), (CX + 10, bottom + 1),
             (CX + 3, 694)]
    return poly(mirrored(right))


def foot_mask(side=1):
    x = CX + side * (LEG_X - 4)
    return union(ellipse(x + side * 8, ANKLE_Y + 30, 30, 17), capsule((x, ANKLE_Y), (x + side * 4, ANKLE_Y + 26), 20, 17))


def paint_body(kind):
    b = BODY_TYPES[kind]
    skin = b["skin"]
    layer = Layer()
    limbs = []
    for side in (1, -1):
        limbs += list(arm_masks(b, side=side)) + [hand_mask(side)] + list(leg_masks(b, side=side)) + [foot_mask(side)]
    neck = capsule((CX, b["head_y"] + 50), (CX, SHOULDER_Y - 10), b["neck"], b["neck"] + 6)
    trunk = union(torso_mask(b), neck, *limbs)
    part(layer, trunk, skin, radius=22, depth=0.3, light=0.16)
    # Creases that keep the arms and legs apart where they meet the trunk.
    for side in (1, -1):
        fold = stroke([(CX + side * (b["chest"] - 6), 420), (CX + side * (b["chest"] - 2), 470)], 1.4)
        flat(layer, fold, mix(skin, OUTLINE, 0.55), 0.55)
        knee = stroke([(CX + side * (LEG_X - 14), KNEE_Y + 4), (CX + side * (LEG_X + 8), KNEE_Y + 8)], 1.2)
        flat(layer, knee, mix(skin, OUTLINE, 0.5), 0.35)
        wrist = stroke([(CX + side * (WRIST[0] - 11), WRIST[1] + 8), (CX + side * (WRIST[0] + 12), WRIST[1] + 10)], 1.2)
        flat(layer, wrist, mix(skin, OUTLINE, 0.5), 0.35)
    # The neck's shadow under the jaw.
    jaw_shadow = ellipse(CX, b["head_y"] + b["head_ry"] * 0.88, b["neck"] + 8, 16) * (1 - head_mask(b))
    flat(layer, blur(jaw_shadow, 2), mix(skin, [0.3, 0.12, 0.1], 0.5), 0.55)
    # Collarbones.
    for side in (1, -1):
        bone = stroke([(CX + side * 10, SHOULDER_Y - 6), (CX + side * 38, SHOULDER_Y - 12), (CX + side * 62, SHOULDER_Y - 10)], 1.3)
        flat(layer, bone, mix(skin, OUTLINE, 0.45), 0.3)

    # Plain underclothes, so the doll is dressed before anything is worn.
    part(layer, shorts_mask(b), b["under"], radius=14)
    hem = stroke([(CX - b["waist"] - 1, 588), (CX, 594), (CX + b["waist"] + 1, 588)], 2.2)
    flat(layer, hem, mix(b["under"], [1, 1, 1], 0.25), 0.8)
    if b["bust"]:
        band = torso_mask(b, grow=2) * (YY > 418) * (YY < 492)
        part(layer, band, b["under"], radius=12)
        flat(layer, stroke([(CX - 4, 424), (CX, 470), (CX + 4, 424)], 1.2), OUTLINE, 0.35)
    else:
        right = [(CX + 44, SHOULDER_Y - 16), (CX + 68, SHOULDER_Y - 12), (CX + 80, SHOULDER_Y + 34),
                 (CX + b["chest"] - 3, 450), (CX + b["chest"] - 5, 495), (CX + b["waist"] + 1, 560),
                 (CX + b["waist"] + 2, 582), (CX + 40, 586)]
        left = [(2 * CX - x, y) for x, y in reversed(right)]
        neckline = [(CX - 28, SHOULDER_Y + 18), (CX, SHOULDER_Y + 28), (CX + 28, SHOULDER_Y + 18)]
        tank = poly(right + left + neckline)
        part(layer, tank, mix(b["under"], [1, 1, 1], 0.32), radius=16)

    # The head: ears, face, nose and a little colour on the cheeks.
    hy = b["head_y"]
    for side in (1, -1):
        ear = ellipse(CX + side * (b["head_rx"] - 2), hy + 12, 12, 21)
        part(layer, ear, skin, radius=8)
        flat(layer, ellipse(CX + side * (b["head_rx"] - 1), hy + 13, 5, 11), mix(skin, [0.5, 0.2, 0.15], 0.45), 0.6)
    head = head_mask(b)
    part(layer, head, skin, radius=30, depth=0.26, light=0.2)
    nose = stroke([(CX + 2, hy + 22), (CX + 6, hy + 36), (CX + 1, hy + 40)], 1.6)
    flat(layer, nose, mix(skin, [0.35, 0.15, 0.12], 0.6), 0.6)
    for side in (1, -1):
        cheek = blur(ellipse(CX + side * 44, hy + 38, 14, 8), 4)
        flat(layer, cheek, rgb("#E77F7F"), 0.35 if b["bust"] else 0.18)
    return layer



# ------------------------------------------------------------------------------------------------
# Clothes fit both bodies: they are cut for the wider of the two at every height.

CLOTH = {k: max(BODY_TYPES["male"][k], BODY_TYPES["female"][k])
         for k in ("neck", "shoulder", "chest", "waist", "hip")}
CLOTH["bust"] = 0
CLOTH["head_y"] = HEAD_Y
HEAD = {"head_y": HEAD_Y, "head_rx": HEAD_RX, "head_ry": HEAD_RY, "jaw": 0.24}


def both_sides(fn):
    return union(*[fn(side) for side in (1, -1)])


def sleeves(grow, wrist_grow=None, to_wrist=True):
    wg = grow if wrist_grow is None else wrist_grow

    def one(side):
        upper, _ = arm_masks(CLOTH, grow=grow, side=side)
        if not to_wrist:
            return upper * (YY < 470)
        sx = lambda x: CX + side * x
        fore = capsule((sx(ELBOW[0]), ELBOW[1]), (sx(WRIST[0]), WRIST[1] - 4), 17 + grow, 13 + wg)
        return union(upper, fore) * (YY < WRIST[1] + 4)

    return both_sides(one)


def erode(mask, width):
    return np.clip((blur(mask, width * 0.5) - 0.75) * 4, 0, 1) * mask


def paint_tunic():
    layer = Layer()
    green, dark = rgb("#3F7D4E"), rgb("#2C5A38")
    arms = sleeves(6, 5)
    part(layer, arms, green, radius=14)
    for side in (1, -1):
        cuff = capsule((CX + side * (WRIST[0] - 1), WRIST[1] - 22), (CX + side * WRIST[0], WRIST[1] - 4), 19, 19)
        cuff = cuff * (YY > WRIST[1] - 30) * arms
        part(layer, cuff, rgb("#D9B45A"), width=1.2, radius=6)
    body = torso_mask(CLOTH, grow=6, bottom=706, flare=16) * (YY > SHOULDER_Y - 30)
    vneck = poly([(CX - 30, SHOULDER_Y - 40), (CX, SHOULDER_Y + 44), (CX + 30, SHOULDER_Y - 40)], smooth=False)
    body = minus(body, vneck)
    part(layer, body, green, radius=20)
    collar = minus(poly([(CX - 38, SHOULDER_Y - 34), (CX, SHOULDER_Y + 56), (CX + 38, SHOULDER_Y - 34)], smooth=False),
                   vneck) * body
    flat(layer, collar, rgb("#D9B45A"))
    # Fold lines, the hem's trim and a belt with a brass buckle.
    for x0 in (-40, 18, 52):
        flat(layer, stroke([(CX + x0, 630), (CX + x0 * 1.15, 700)], 1.4) * body, dark, 0.55)
    hem = body * (YY > 690)
    flat(layer, hem, rgb("#D9B45A"))
    belt = body * (YY > 596) * (YY < 620)
    part(layer, belt, rgb("#6B4426"), width=1.2, radius=6)
    buckle = minus(poly([(CX - 14, 594), (CX + 14, 594), (CX + 14, 622), (CX - 14, 622)], smooth=False),
                   poly([(CX - 8, 600), (CX + 8, 600), (CX + 8, 616), (CX - 8, 616)], smooth=False))
    part(layer, buckle, rgb("#E2C065"), width=1.0, radius=4)
    # A leaf stitched on the breast.
    leaf = ellipse(CX + 44, 452, 9, 16, angle=0.5)
    part(layer, leaf, rgb("#D9B45A"), width=1.0, radius=5)
    return layer


def paint_coat():
    layer = Layer()
    violet, deep, gold = rgb("#4B2F73"), rgb("#2E1C4A"), rgb("#E0BC5E")
    # Bell sleeves, widening to the cuff.
    arms = sleeves(7, 14)
    part(layer, arms, violet, radius=16)
    for side in (1, -1):
        cuff = capsule((CX + side * WRIST[0], WRIST[1] - 20), (CX + side * (WRIST[0] + 1), WRIST[1] - 6), 27, 27) * arms
        part(layer, cuff * (YY > WRIST[1] - 26), gold, width=1.0, radius=6)
    coat = torso_mask(CLOTH, grow=8, bottom=850, flare=46) * (YY > SHOULDER_Y - 30)
    neck = ellipse(CX, SHOULDER_Y - 30, 30, 22)
    part(layer, minus(coat, neck), violet, radius=24)
    # The shirt between the open fronts, and the coat's skirts parted below the waist.
    opening = poly([(CX - 26, SHOULDER_Y - 30), (CX + 26, SHOULDER_Y - 30), (CX + 20, 612), (CX + 40, 856),
                    (CX - 40, 856), (CX - 20, 612)], smooth=False) * coat
    part(layer, minus(opening * (YY < 614), neck), rgb("#EFE6D2"), width=1.2, radius=10)
    below = opening * (YY >= 612)
    layer.cut(1 - below)
    for side in (1, -1):
        lapel = poly([(CX + side * 24, SHOULDER_Y - 30), (CX + side * 54, SHOULDER_Y - 24), (CX + side * 40, 470),
                      (CX + side * 22, 600)], smooth=False) * coat
        part(layer, lapel, deep, width=1.2, radius=10)
        edge = stroke([(CX + side * 25, SHOULDER_Y - 28), (CX + side * 21, 612), (CX + side * 41, 852)], 3.2, smooth=False)
        flat(layer, edge * coat, gold)
    # A sash, the hem's trim and stars scattered on the cloth.
    sash = coat * (YY > 596) * (YY < 622) * (1 - below)
    part(layer, sash, rgb("#B8860B"), width=1.0, radius=6)
    hem = minus(coat, below) * (YY > 836)
    flat(layer, hem, gold)
    rng = random.Random(7)
    stars = np.zeros((SH, SW), np.float32)
    for _ in range(26):
        x, y = rng.uniform(CX - 130, CX + 130), rng.uniform(SHOULDER_Y + 20, 830)
        stars = union(stars, star(x, y, rng.uniform(4, 7), 2, 4, rng.uniform(0, 1)))
    flat(layer, stars * erode(minus(coat, opening), 3), gold, 0.85)
    return layer


def paint_trousers():
    layer = Layer()
    brown, dark = rgb("#7A5A3E"), rgb("#4E3826")

    def leg(side):
        thigh, shin = leg_masks(CLOTH, grow=6, side=side, ankle_y=ANKLE_Y - 10)
        return union(thigh, shin)

    legs = union(both_sides(leg), shorts_mask(CLOTH, grow=4, top=582, bottom=700)) * (YY < ANKLE_Y + 4)
    part(layer, legs, brown, radius=18)
    for side in (1, -1):
        seam = stroke([(CX + side * 6, 640), (CX + side * 12, 700)], 1.2)
        flat(layer, seam, dark, 0.6)
        crease = stroke([(CX + side * (LEG_X + 8), 720), (CX + side * (LEG_X + 2), 900)], 1.3)
        flat(layer, crease, dark, 0.4)
        pocket = stroke([(CX + side * 52, 612), (CX + side * 80, 650)], 1.4, smooth=False)
        flat(layer, pocket * legs, dark, 0.6)
    band = legs * (YY < 602)
    part(layer, band, dark, width=1.0, radius=6)
    return layer


def paint_skirt():
    layer = Layer()
    navy, trimc = rgb("#2D3F73"), rgb("#D8C27A")
    right = [(CX + CLOTH["waist"] + 4, 580), (CX + CLOTH["hip"] + 12, 650), (CX + 140, 770), (CX + 148, 800)]
    hem = []
    for i in range(14, -1, -1):
        x = CX - 148 + i * (296 / 14)
        hem.append((x, 806 + (6 if i % 2 else -2)))
    left = [(2 * CX - x, y) for x, y in reversed(right)]
    skirt = poly(right + hem + left)
    part(layer, skirt, navy, radius=22)
    for x0 in (-96, -48, 0, 48, 96):
        fold = stroke([(CX + x0 * 0.55, 600), (CX + x0, 800)], 1.3)
        flat(layer, fold * skirt, rgb("#1E2B52"), 0.6)
    flat(layer, skirt * (YY > 786), trimc)
    band = skirt * (YY < 600)
    part(layer, band, rgb("#1E2B52"), width=1.0, radius=6)
    rng = random.Random(3)
    for _ in range(14):
        x, y = rng.uniform(CX - 110, CX + 110), rng.uniform(640, 770)
        flat(layer, star(x, y, 5, 2, 4) * skirt, trimc, 0.9)
    return layer


def paint_boots():
    layer = Layer()
    leather, dark = rgb("#5A3A24"), rgb("#2E1E14")
    for side in (1, -1):
        x = CX + side * (LEG_X - 4)
        shaft = capsule((CX + side * (LEG_X - 3), KNEE_Y + 40), (x, ANKLE_Y), 28, 23) * (YY > KNEE_Y + 30)
        foot = union(ellipse(x + side * 9, ANKLE_Y + 30, 34, 20),
                     capsule((x, ANKLE_Y), (x + side * 4, ANKLE_Y + 24), 23, 20))
        boot = union(shaft, foot)
        part(layer, boot, leather, radius=14)
        sole = foot * (YY > ANKLE_Y + 42)
        flat(layer, sole, dark)
        cuff = capsule((CX + side * (LEG_X - 3), KNEE_Y + 40), (x, ANKLE_Y), 31, 26) * (YY > KNEE_Y + 30) * (YY < KNEE_Y + 54)
        part(layer, cuff, rgb("#7B5434"), width=1.2, radius=8)
        for k in range(3):
            lace = stroke([(x - 12, KNEE_Y + 80 + k * 22), (x + 12, KNEE_Y + 88 + k * 22)], 1.6, smooth=False)
            flat(layer, lace * boot, rgb("#C9A46A"), 0.9)
    return layer


def paint_slippers():
    layer = Layer()
    red = rgb("#B83A3A")
    for side in (1, -1):
        x = CX + side * (LEG_X - 4)
        shoe = union(ellipse(x + side * 9, ANKLE_Y + 31, 33, 18),
                     capsule((x, ANKLE_Y + 8), (x + side * 4, ANKLE_Y + 26), 21, 18)) * (YY > ANKLE_Y + 6)
        part(layer, shoe, red, radius=10)
        flat(layer, shoe * (YY > ANKLE_Y + 44), rgb("#5A1E1E"))
        flat(layer, stroke([(x - 18, ANKLE_Y + 10), (x + 18, ANKLE_Y + 10)], 2.4, smooth=False) * shoe, rgb("#E8C36A"))
        pom = ellipse(x + side * 18, ANKLE_Y + 18, 9, 9)
        part(layer, pom, rgb("#F2D27A"), width=1.0, radius=5)
    return layer



# ------------------------------------------------------------------------------------------------
# Heads: hats, hair, eyes and mouths, drawn for the shared skeleton's head.

HEAD_TOP = HEAD_Y - HEAD_RY * 1.06


def head_shape(grow=0.0):
    return poly(head_outline(CX, HEAD_Y, HEAD_RX + grow, HEAD_RY + grow, 0.24), smooth=False)


def paint_wizard_hat():
    layer = Layer()
    blue, gold = rgb("#2A3F8F"), rgb("#E8C55A")
    cone = poly([(CX - 72, HEAD_TOP + 42), (CX - 40, HEAD_TOP - 20), (CX + 4, HEAD_TOP - 70), (CX + 52, HEAD_TOP - 100),
                 (CX + 88, HEAD_TOP - 96), (CX + 40, HEAD_TOP - 50), (CX + 60, HEAD_TOP + 4), (CX + 74, HEAD_TOP + 42)])
    part(layer, cone, blue, radius=26)
    band = cone * (YY > HEAD_TOP + 18)
    part(layer, band, rgb("#6A2C8A"), width=1.2, radius=8)
    brim = minus(ellipse(CX, HEAD_TOP + 44, 122, 26), ellipse(CX, HEAD_TOP + 58, 70, 18) * (YY > HEAD_TOP + 46))
    part(layer, brim, blue, radius=14)
    flat(layer, stroke([(CX - 118, HEAD_TOP + 48), (CX, HEAD_TOP + 70), (CX + 118, HEAD_TOP + 48)], 2.2) * brim, gold, 0.8)
    for x, y, r in ((CX - 22, HEAD_TOP - 6, 9), (CX + 26, HEAD_TOP - 38, 7), (CX + 6, HEAD_TOP - 64, 5),
                    (CX + 44, HEAD_TOP - 2, 6)):
        part(layer, star(x, y, r, r * 0.42) * cone, gold, width=0.8, radius=4)
    moon = minus(ellipse(CX - 44, HEAD_TOP + 30, 9, 9), ellipse(CX - 40, HEAD_TOP + 27, 8, 8))
    flat(layer, moon * band, gold)
    return layer


def paint_knight_helm():
    layer = Layer()
    steel, dark = rgb("#9AA4B2"), rgb("#5D6673")
    dome = head_shape(grow=10) * (YY < HEAD_Y + 8)
    guards = union(*[poly([(CX + sd * (HEAD_RX + 12), HEAD_Y - 10), (CX + sd * (HEAD_RX + 10), HEAD_Y + 62),
                           (CX + sd * (HEAD_RX - 24), HEAD_Y + 78), (CX + sd * (HEAD_RX - 30), HEAD_Y + 10)])
                     for sd in (1, -1)])
    face = poly([(CX - 52, HEAD_Y - 34), (CX + 52, HEAD_Y - 34), (CX + 50, HEAD_Y + 84), (CX - 50, HEAD_Y + 84)])
    helm = minus(union(dome, guards), face * (YY > HEAD_Y - 30))
    part(layer, helm, steel, radius=26, light=0.35, lit=rgb("#F2F6FA"))
    brow = helm * (YY > HEAD_Y - 44) * (YY < HEAD_Y - 26)
    part(layer, brow, rgb("#C9A24E"), width=1.0, radius=5)
    ridge = stroke([(CX, HEAD_TOP - 6), (CX, HEAD_Y - 44)], 7, smooth=False) * dome
    part(layer, ridge, rgb("#B7C0CC"), width=1.0, radius=4)
    for x, y in ((CX - 66, HEAD_Y + 2), (CX + 66, HEAD_Y + 2), (CX - 64, HEAD_Y + 40), (CX + 64, HEAD_Y + 40)):
        part(layer, ellipse(x, y, 4, 4), dark, width=0.6, radius=2)
    plume = poly([(CX - 6, HEAD_TOP - 4), (CX - 26, HEAD_TOP - 44), (CX + 10, HEAD_TOP - 66), (CX + 60, HEAD_TOP - 48),
                  (CX + 96, HEAD_TOP - 2), (CX + 60, HEAD_TOP - 22), (CX + 14, HEAD_TOP - 8)])
    part(layer, plume, rgb("#C0392B"), radius=16)
    for k in range(5):
        flat(layer, stroke([(CX - 6 + k * 14, HEAD_TOP - 40 + k * 3), (CX + 20 + k * 16, HEAD_TOP - 20 + k * 4)], 1.2)
             * plume, rgb("#7E1F16"), 0.55)
    return layer


def flower(layer, x, y, r, petal, centre):
    petals = union(*[ellipse(x + r * 0.62 * math.cos(a), y + r * 0.62 * math.sin(a), r * 0.5, r * 0.5)
                     for a in np.linspace(0, 2 * math.pi, 5, endpoint=False) + 0.3])
    part(layer, petals, petal, width=1.0, radius=6)
    part(layer, ellipse(x, y, r * 0.3, r * 0.3), centre, width=0.8, radius=3)


def paint_flower_crown():
    layer = Layer()
    y0 = HEAD_TOP + 52
    vine = stroke([(CX - 84, y0 + 14), (CX - 44, y0 - 4), (CX, y0 - 10), (CX + 44, y0 - 4), (CX + 84, y0 + 14)], 6)
    part(layer, vine, rgb("#5E8C3A"), width=1.0, radius=4)
    for i, x in enumerate(np.linspace(CX - 76, CX + 76, 9)):
        y = y0 - 10 + 0.0042 * (x - CX) ** 2
        leaf = ellipse(x + 10, y + 8, 10, 5, angle=0.6 if i % 2 else -0.6)
        part(layer, leaf, rgb("#7DB04B"), width=0.8, radius=4)
    colors = [rgb("#F28DB2"), rgb("#FFFFFF"), rgb("#F6C644"), rgb("#B48CE8")]
    for i, x in enumerate(np.linspace(CX - 72, CX + 72, 7)):
        y = y0 - 12 + 0.0042 * (x - CX) ** 2
        flower(layer, x, y, 15 if i % 3 == 0 else 12, colors[i % 4], rgb("#F5B642") if i % 4 != 2 else rgb("#C46A1E"))
    return layer


def hair_cap(grow, front_y):
    return head_shape(grow=grow) * (YY < front_y)


def strands(layer, mask, color, lines, width=1.3, alpha=0.55):
    for pts in lines:
        flat(layer, stroke(pts, width) * mask, color, alpha)


def lock(p0, p1, p2, width, n=18):
    """A tapering lock of hair along a curve, wide at its root."""
    left, right = [], []
    for k in range(n + 1):
        t = k / n
        x = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
        y = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        dx = 2 * (1 - t) * (p1[0] - p0[0]) + 2 * t * (p2[0] - p1[0])
        dy = 2 * (1 - t) * (p1[1] - p0[1]) + 2 * t * (p2[1] - p1[1])
        length = math.hypot(dx, dy) or 1
        w = width / 2 * (1 - t) ** 0.75
        left.append((x - dy / length * w, y + dx / length * w))
        right.append((x + dy / length * w, y - dx / length * w))
    return poly(left + list(reversed(right)), smooth=False)


def paint_short_hair():
    layer = Layer()
    brown, dark = rgb("#5B3A22"), rgb("#3A2414")
    cap = hair_cap(9, HEAD_Y - 58)
    locks = []
    # Locks swept from the crown across the brow, and a few tufts standing up on top.
    for dx, tip_dx, tip_y in ((-62, -72, HEAD_Y - 26), (-44, -40, HEAD_Y - 38), (-24, -12, HEAD_Y - 46),
                              (-4, 16, HEAD_Y - 42), (16, 40, HEAD_Y - 48), (36, 62, HEAD_Y - 36),
                              (54, 78, HEAD_Y - 20)):
        locks.append(lock((CX + dx, HEAD_TOP + 30), (CX + dx + 4, HEAD_Y - 74), (CX + tip_dx, tip_y), 40))
    for side in (1, -1):
        locks.append(lock((CX + side * 66, HEAD_TOP + 40), (CX + side * 84, HEAD_Y - 40), (CX + side * 80, HEAD_Y + 6), 34))
    for dx, tip in ((-44, (-62, HEAD_TOP - 14)), (-6, (6, HEAD_TOP - 22)), (30, (52, HEAD_TOP - 12))):
        locks.append(lock((CX + dx, HEAD_TOP + 34), (CX + dx, HEAD_TOP + 4), (CX + tip[0], tip[1]), 36))
    # The fringe is one mass down to the locks' tips, with shallow notches between them: tapering
    # locks alone leave slivers of forehead between their roots, which the outline turns into a band.
    tips = [(-72, -26), (-40, -38), (-12, -46), (16, -42), (40, -48), (62, -36), (78, -20)]
    edge = [(CX - 86, HEAD_Y - 70)]
    for (xa, ya), (xb, yb) in zip(tips, tips[1:]):
        edge += [(CX + xa, HEAD_Y + ya), (CX + (xa + xb) / 2, HEAD_Y + min(ya, yb) - 12)]
    edge += [(CX + tips[-1][0], HEAD_Y + tips[-1][1]), (CX + 88, HEAD_Y - 70), (CX, HEAD_Y - 80)]
    locks.append(poly(edge, smooth=False))
    hair = union(cap, *locks)
    part(layer, hair, brown, width=1.1, radius=11, light=0.3, lit=rgb("#A0704A"))
    strands(layer, hair, dark, [[(CX - 40, HEAD_TOP + 26), (CX - 34, HEAD_Y - 64), (CX - 28, HEAD_Y - 50)],
                                [(CX + 2, HEAD_TOP + 18), (CX + 8, HEAD_Y - 66), (CX + 16, HEAD_Y - 52)],
                                [(CX + 40, HEAD_TOP + 26), (CX + 50, HEAD_Y - 64), (CX + 56, HEAD_Y - 48)],
                                [(CX - 70, HEAD_TOP + 50), (CX - 78, HEAD_Y - 24)]], width=1.2, alpha=0.5)
    return layer


def paint_long_braid():
    layer = Layer()
    auburn, dark = rgb("#A4472A"), rgb("#6A2A18")
    # The fringe is the sweep's lower edge, falling from the parting on the left to the right temple.
    cap = hair_cap(9, HEAD_Y - 62)
    sweep = poly([(CX - 86, HEAD_Y - 4), (CX - 70, HEAD_Y - 50), (CX - 20, HEAD_Y - 62), (CX + 40, HEAD_Y - 40),
                  (CX + 70, HEAD_Y - 16), (CX + 88, HEAD_Y - 30), (CX + 78, HEAD_TOP + 16), (CX + 40, HEAD_TOP - 6),
                  (CX, HEAD_TOP - 12), (CX - 40, HEAD_TOP - 6), (CX - 78, HEAD_TOP + 16)])
    left_fall = poly([(CX - 86, HEAD_Y - 30), (CX - 96, HEAD_Y + 60), (CX - 100, SHOULDER_Y - 6), (CX - 78, SHOULDER_Y + 4),
                      (CX - 70, HEAD_Y + 60), (CX - 72, HEAD_Y)])
    right_fall = poly([(CX + 86, HEAD_Y - 30), (CX + 94, HEAD_Y + 40), (CX + 86, HEAD_Y + 90), (CX + 70, HEAD_Y + 80),
                       (CX + 72, HEAD_Y)])
    hair = union(cap, sweep, left_fall, right_fall)
    part(layer, hair, auburn, radius=22, light=0.3, lit=rgb("#E0835A"))
    strands(layer, hair, dark, [[(CX - 60, HEAD_TOP + 24), (CX - 20, HEAD_Y - 56), (CX + 30, HEAD_Y - 46)],
                                [(CX - 84, HEAD_Y - 10), (CX - 88, HEAD_Y + 70), (CX - 90, SHOULDER_Y - 10)],
                                [(CX + 30, HEAD_TOP + 10), (CX + 60, HEAD_Y - 30)]])
    # The braid falls over the right shoulder, tied with a ribbon.
    path = catmull([(CX + 80, HEAD_Y + 80), (CX + 92, SHOULDER_Y - 10), (CX + 86, 440), (CX + 74, 520)], closed=False, n=4)
    for i, (x, y) in enumerate(path[:-2]):
        r = 16 - i * 0.3
        link = ellipse(x + (3 if i % 2 else -3), y, r * 0.95, r * 0.75, angle=0.55 if i % 2 else -0.55)
        part(layer, link, auburn, width=1.2, radius=8, light=0.3, lit=rgb("#E0835A"))
    x, y = path[-3]
    part(layer, ellipse(x, y + 14, 10, 7), rgb("#3F7D4E"), width=1.0, radius=4)
    tail = poly([(x - 10, y + 18), (x + 10, y + 18), (x + 14, y + 50), (x, y + 58), (x - 14, y + 50)])
    part(layer, tail, auburn, width=1.2, radius=8)
    return layer


def paint_silver_bob():
    layer = Layer()
    silver, dark = rgb("#BCC3D2"), rgb("#7D869B")
    cap = hair_cap(10, HEAD_Y - 44)
    right = [(CX + 82, HEAD_Y - 40), (CX + 88, HEAD_Y + 16), (CX + 86, HEAD_Y + 52), (CX + 74, HEAD_Y + 70),
             (CX + 64, HEAD_Y + 66), (CX + 68, HEAD_Y + 50), (CX + 64, HEAD_Y - 30)]
    sides = union(poly(right), poly([(2 * CX - x, y) for x, y in right]))
    # Blunt bangs that part into a few broad scallops, so the bob reads as hair and not as a cap.
    edge = [(CX + 78, HEAD_Y - 16)]
    for k, x in enumerate(np.linspace(CX + 60, CX - 60, 7)):
        edge.append((x, HEAD_Y - (18 if k % 2 == 0 else 28)))
    edge.append((CX - 78, HEAD_Y - 16))
    fringe = poly([(CX - 78, HEAD_Y - 60), (CX, HEAD_Y - 76), (CX + 78, HEAD_Y - 60)] + edge)
    bob = union(cap, sides, fringe)
    part(layer, bob, silver, radius=14, depth=0.42, light=0.3, lit=rgb("#F4F7FC"))
    strands(layer, bob, dark, [[(CX - 40, HEAD_TOP + 16), (CX - 46, HEAD_Y - 40), (CX - 40, HEAD_Y - 26)],
                               [(CX + 4, HEAD_TOP + 4), (CX + 2, HEAD_Y - 40), (CX, HEAD_Y - 26)],
                               [(CX + 44, HEAD_TOP + 16), (CX + 50, HEAD_Y - 40), (CX + 40, HEAD_Y - 26)],
                               [(CX - 78, HEAD_Y - 4), (CX - 80, HEAD_Y + 58)],
                               [(CX + 78, HEAD_Y - 4), (CX + 80, HEAD_Y + 58)]], width=1.4, alpha=0.6)
    clip = poly([(CX + 56, HEAD_Y - 50), (CX + 74, HEAD_Y - 58), (CX + 78, HEAD_Y - 46), (CX + 60, HEAD_Y - 38)], smooth=False)
    part(layer, clip, rgb("#6FA8DC"), width=1.0, radius=4)
    return layer


def eye_pair(layer, iris, lid_cut=0.0, starry=False, brow_tilt=0.0):
    for side in (1, -1):
        x, y = CX + side * EYE_DX, EYE_Y
        white = ellipse(x, y, 15, 12)
        if lid_cut > 0:
            white = white * (YY > y - 12 + 24 * lid_cut)
        part(layer, white, rgb("#FBFAF7"), width=1.0, radius=5, depth=0.15)
        ring = ellipse(x, y + 1, 9.5, 10.5) * white
        layer.over(vgrad([(y - 10, mix(iris, [0, 0, 0], 0.35)), (y + 10, mix(iris, [1, 1, 1], 0.25))]), ring)
        flat(layer, ellipse(x, y + 1, 4.5, 5.5) * white, rgb("#1B1420"))
        if starry:
            flat(layer, star(x - 3, y - 3, 4.2, 1.6, 4) * white, [1, 1, 1])
            flat(layer, ellipse(x + 4, y + 5, 1.6, 1.6) * white, [1, 1, 1])
        else:
            flat(layer, ellipse(x - 3, y - 3, 2.6, 2.6) * white, [1, 1, 1])
        top = y - 12 + 24 * lid_cut
        lid = stroke([(x - side * 16, y + 2 - (0 if lid_cut == 0 else -4)), (x - side * 6, top - 1), (x + side * 10, top),
                      (x + side * 17, y - 2 + 24 * lid_cut * 0.6)], 3.0)
        flat(layer, lid, rgb("#2A1C22"))
        lash = stroke([(x + side * 15, top + 2), (x + side * 21, top - 3)], 2.0, smooth=False)
        flat(layer, lash, rgb("#2A1C22"))
        brow_y = y - 27
        brow = stroke([(x - side * 14, brow_y + 4 + side * 0), (x, brow_y - 2 - brow_tilt), (x + side * 15, brow_y + 2)], 3.4)
        flat(layer, brow, rgb("#4A3226"), 0.92)


def paint_bright_eyes():
    layer = Layer()
    eye_pair(layer, rgb("#7A4A22"))
    return layer


def paint_sleepy_eyes():
    layer = Layer()
    eye_pair(layer, rgb("#3E8E5A"), lid_cut=0.38, brow_tilt=-3)
    return layer


def paint_starry_eyes():
    layer = Layer()
    eye_pair(layer, rgb("#3B7BD6"), starry=True, brow_tilt=3)
    return layer


def paint_smile():
    layer = Layer()
    flat(layer, stroke([(CX - 20, MOUTH_Y - 4), (CX - 9, MOUTH_Y + 4), (CX + 9, MOUTH_Y + 4), (CX + 20, MOUTH_Y - 4)], 3.0),
         rgb("#7A2E2E"))
    flat(layer, stroke([(CX - 10, MOUTH_Y + 11), (CX + 10, MOUTH_Y + 11)], 1.4), rgb("#B0605A"), 0.45)
    return layer


def paint_grin():
    layer = Layer()
    mouth = poly([(CX - 24, MOUTH_Y - 6), (CX, MOUTH_Y - 2), (CX + 24, MOUTH_Y - 6), (CX + 14, MOUTH_Y + 12),
                  (CX, MOUTH_Y + 16), (CX - 14, MOUTH_Y + 12)])
    part(layer, mouth, rgb("#6E1F26"), width=1.4, radius=6)
    flat(layer, mouth * (YY < MOUTH_Y + 2), rgb("#FFFFFF"))
    flat(layer, ellipse(CX, MOUTH_Y + 14, 10, 5) * mouth, rgb("#E36F7A"))
    return layer


def paint_smirk():
    layer = Layer()
    flat(layer, stroke([(CX - 18, MOUTH_Y + 2), (CX + 2, MOUTH_Y + 4), (CX + 18, MOUTH_Y - 4), (CX + 24, MOUTH_Y - 10)], 3.0),
         rgb("#7A2E2E"))
    flat(layer, stroke([(CX + 22, MOUTH_Y - 2), (CX + 26, MOUTH_Y + 2)], 1.6), rgb("#7A2E2E"), 0.6)
    return layer



# ------------------------------------------------------------------------------------------------
# Accessories.

def paint_sun_amulet():
    layer = Layer()
    gold = rgb("#E3BE55")
    for side in (1, -1):
        chain = catmull([(CX + side * 30, SHOULDER_Y - 14), (CX + side * 36, SHOULDER_Y + 30), (CX + side * 14, 432),
                         (CX, 440)], closed=False, n=10)
        for x, y in chain[::2]:
            part(layer, ellipse(x, y, 2.6, 2.6), gold, width=0.6, radius=2)
    rays = star(CX, 458, 26, 14, 12)
    part(layer, rays, gold, width=1.0, radius=8)
    part(layer, ellipse(CX, 458, 14, 14), rgb("#F3D36E"), width=1.0, radius=6)
    part(layer, ellipse(CX, 458, 6, 6), rgb("#C0392B"), width=0.8, radius=3, light=0.5)
    return layer


def paint_spectacles():
    layer = Layer()
    rim = rgb("#3A2A1E")
    for side in (1, -1):
        x = CX + side * EYE_DX
        lens = ellipse(x, EYE_Y + 1, 19, 17)
        flat(layer, lens, rgb("#CFE8F5"), 0.18)
        flat(layer, minus(lens, ellipse(x, EYE_Y + 1, 16, 14)), rim)
        flat(layer, stroke([(x - side * 8, EYE_Y - 8), (x - side * 2, EYE_Y - 12)], 2.0, smooth=False), [1, 1, 1], 0.7)
        arm = stroke([(CX + side * (EYE_DX + 18), EYE_Y - 2), (CX + side * (HEAD_RX - 2), EYE_Y - 6)], 2.6, smooth=False)
        flat(layer, arm, rim)
    bridge = stroke([(CX - 12, EYE_Y - 2), (CX, EYE_Y - 7), (CX + 12, EYE_Y - 2)], 2.6)
    flat(layer, bridge, rim)
    return layer


def paint_satchel():
    layer = Layer()
    leather = rgb("#8A5A34")
    strap = stroke([(CX + 66, SHOULDER_Y - 12), (CX + 20, 450), (CX - 60, 560), (CX - 104, 612)], 9)
    part(layer, strap, rgb("#6B4426"), width=1.2, radius=5)
    bag = poly([(CX - 160, 604), (CX - 84, 600), (CX - 80, 680), (CX - 92, 690), (CX - 152, 692), (CX - 164, 682)])
    part(layer, bag, leather, radius=16)
    flap = poly([(CX - 162, 602), (CX - 82, 598), (CX - 84, 640), (CX - 122, 652), (CX - 160, 640)])
    part(layer, flap, rgb("#A06A3E"), width=1.2, radius=10)
    part(layer, ellipse(CX - 122, 646, 7, 6), rgb("#E3BE55"), width=0.8, radius=3)
    flat(layer, stroke([(CX - 156, 610), (CX - 88, 606)], 1.2, smooth=False), rgb("#5A3A22"), 0.6)
    return layer


# ------------------------------------------------------------------------------------------------
# Gloves: over both hands and the ends of the sleeves.

def glove_hand(side, grow):
    """The hand's own shape, a little larger, so the leather or silk shows around the fingers."""
    x = CX + side * (WRIST[0] + 2)
    palm = ellipse(x, WRIST[1] + 30, 17 + grow, 25 + grow)
    thumb = capsule((x - side * 10, WRIST[1] + 14), (x - side * 18, WRIST[1] + 38), 6 + grow, 5 + grow)
    return union(palm, thumb)


def finger_seams(layer, side, color, alpha=0.55):
    x = CX + side * (WRIST[0] + 2)
    for dx in (-8, 0, 8):
        seam = stroke([(x + side * dx, WRIST[1] + 38), (x + side * dx * 1.15, WRIST[1] + 54)], 1.3)
        flat(layer, seam, color, alpha)


def stitches(layer, points, color, every=3):
    for x, y in catmull(points, closed=False, n=12)[::every]:
        flat(layer, ellipse(x, y, 1.3, 1.3), color, 0.9)


def paint_falconer_gauntlets():
    layer = Layer()
    leather, cuff_brown, strap, brass = rgb("#8E5C34"), rgb("#6A4224"), rgb("#4B2E18"), rgb("#E0B650")
    for side in (1, -1):
        wx = CX + side * WRIST[0]
        cuff = capsule((wx - side * 3, WRIST[1] - 50), (wx, WRIST[1] + 4), 25, 20)
        cuff = cuff * (YY > WRIST[1] - 66)
        part(layer, cuff, cuff_brown, radius=12)
        # The rolled top edge of the cuff, lighter where the light falls on it.
        rim = minus(cuff, shift(cuff, 0, -5)) * (YY < WRIST[1] - 40)
        flat(layer, rim, mix(cuff_brown, [1, 0.9, 0.7], 0.3), 0.9)
        stitches(layer, [(wx - 20, WRIST[1] - 40), (wx, WRIST[1] - 44), (wx + 20, WRIST[1] - 40)], rgb("#F0DDB0"))
        part(layer, glove_hand(side, 2.5), leather, radius=12, light=0.22)
        finger_seams(layer, side, strap)
        # The wrist strap and its buckle.
        band = capsule((wx - 22, WRIST[1] - 6), (wx + 22, WRIST[1] - 2), 4.5, 4.5) * cuff
        part(layer, band, strap, width=1.0, radius=4)
        buckle = ellipse(wx + side * 6, WRIST[1] - 4, 6.5, 5.5)
        part(layer, buckle, brass, width=1.0, radius=3, light=0.45)
        flat(layer, ellipse(wx + side * 6, WRIST[1] - 4, 3, 2.4), strap)
    return layer


def paint_moonsilk_gloves():
    layer = Layer()
    silk, shade, silver = rgb("#EEE9F7"), rgb("#B9AFD6"), rgb("#C9D3E6")
    for side in (1, -1):
        wx = CX + side * WRIST[0]
        cuff = capsule((wx - side * 2, WRIST[1] - 30), (wx, WRIST[1] + 2), 21, 18) * (YY > WRIST[1] - 44)
        part(layer, cuff, silk, radius=10, depth=0.4)
        # A frill of rounded scallops around the top of the cuff.
        frill = union(*[ellipse(wx + dx, WRIST[1] - 34 + abs(dx) * 0.12, 6.5, 5.5) for dx in range(-20, 21, 8)])
        part(layer, frill, mix(silk, shade, 0.25), width=1.0, radius=5)
        part(layer, glove_hand(side, 1.5), silk, radius=12, depth=0.38)
        finger_seams(layer, side, shade, 0.7)
        # A crescent of silver thread on the back of the hand.
        hx = CX + side * (WRIST[0] + 2)
        moon = minus(ellipse(hx, WRIST[1] + 24, 7, 7), ellipse(hx + side * 3.5, WRIST[1] + 21, 6, 6))
        part(layer, moon, silver, width=0.8, radius=3, light=0.5)
        flat(layer, blur(ellipse(hx, WRIST[1] + 24, 9, 9), 3), rgb("#DDE6FF"), 0.25)
    return layer


# ------------------------------------------------------------------------------------------------
# Faces: marks on the skin, under the eyes and the mouth.

def paint_sun_freckles():
    rng = random.Random("face_sun_freckles")
    layer = Layer()
    for side in (1, -1):
        blush = blur(ellipse(CX + side * 46, EYE_Y + 30, 20, 11), 5)
        flat(layer, blush, rgb("#E8806E"), 0.32)
    # Across the nose and the tops of the cheeks, thinning out towards the ears.
    for _ in range(46):
        side = rng.choice((1, -1))
        dx = rng.uniform(4, 62)
        y = EYE_Y + 16 + rng.uniform(-6, 14) + (dx / 62) ** 2 * 8
        r = rng.choice([1.3, 1.6, 1.9, 2.3])
        flat(layer, ellipse(CX + side * dx, y, r, r * 0.85), rgb("#9A5A36"), rng.uniform(0.5, 0.85))
    return layer


def paint_tide_warpaint():
    layer = Layer()
    blue, light = rgb("#2F6FB8"), rgb("#8CC8F0")
    for side in (1, -1):
        for k, drop in enumerate((0, 13)):
            line = stroke([(CX + side * 26, EYE_Y + 22 + drop), (CX + side * 44, EYE_Y + 18 + drop),
                           (CX + side * 62, EYE_Y + 22 + drop)], 5.0 - k)
            flat(layer, blur(line, 0.6), blue, 0.85)
        flat(layer, ellipse(CX + side * 68, EYE_Y + 4, 3, 3), light, 0.9)
    # Three drops under the lower lip, on the chin.
    for dx in (-8, 0, 8):
        flat(layer, ellipse(CX + dx, MOUTH_Y + 22 - abs(dx) * 0.25, 2.4, 3.0), blue, 0.85)
    return layer


def paint_moon_sigil():
    layer = Layer()
    silver, glow = rgb("#E6ECF8"), rgb("#A9C4FF")
    # A crescent high on the right cheek, below the outer corner of the eye, clear of every fringe.
    x, y = CX + EYE_DX + 16, EYE_Y + 30
    flat(layer, blur(ellipse(x, y, 15, 15), 5), glow, 0.4)
    crescent = minus(ellipse(x, y, 10, 10), ellipse(x + 5, y - 3, 8.5, 8.5))
    part(layer, crescent, silver, width=1.0, radius=4, light=0.5)
    flat(layer, star(x + 12, y - 10, 4.5, 1.5, 4), silver, 0.95)
    # A trail of silver dots under the other eye.
    for k in range(4):
        flat(layer, ellipse(CX - EYE_DX - 8 - k * 5, EYE_Y + 20 + k * 4, 1.8, 1.8), silver, 0.9)
    return layer


# ------------------------------------------------------------------------------------------------
# In front of everything: light and weather over the whole canvas, thin enough to see the doll.

def paint_firefly_glow():
    rng = random.Random("foreground_firefly_glow")
    layer = Layer()
    for _ in range(38):
        # Mostly around the figure, few over the face.
        x = rng.choice([rng.uniform(10, 150), rng.uniform(W - 150, W - 10), rng.uniform(10, W - 10)])
        y = rng.uniform(120, H - 40)
        if abs(x - CX) < 90 and y < 420:
            continue
        r = rng.uniform(2.2, 4.2)
        flat(layer, radial(x, y, r * 6, 2.2), rgb("#D8F27A"), rng.uniform(0.45, 0.8))
        flat(layer, ellipse(x, y, r, r), rgb("#FBFFD2"), 0.95)
    return layer


def petal(x, y, size, angle):
    body = ellipse(x, y, size, size * 0.58, angle)
    notch = ellipse(x + math.cos(angle) * size * 1.05, y + math.sin(angle) * size * 1.05, size * 0.32, size * 0.32)
    return minus(body, notch)


def paint_falling_petals():
    rng = random.Random("foreground_falling_petals")
    layer = Layer()
    for _ in range(34):
        x, y = rng.uniform(12, W - 12), rng.uniform(30, H - 30)
        if abs(x - CX) < 80 and 120 < y < 330:
            continue
        size = rng.uniform(6, 11)
        shape = petal(x, y, size, rng.uniform(0, 2 * math.pi))
        pink = mix(rgb("#F6B9CC"), rgb("#FFE6EE"), rng.uniform(0, 0.6))
        part(layer, shape, pink, outline=rgb("#C7708D"), width=0.8, radius=5, light=0.4)
    return layer


def paint_first_snow():
    rng = random.Random("foreground_first_snow")
    layer = Layer()
    for _ in range(90):
        x, y = rng.uniform(6, W - 6), rng.uniform(10, H - 40)
        if abs(x - CX) < 80 and 120 < y < 330:
            continue
        r = rng.choice([1.6, 2.0, 2.6, 3.2, 4.0])
        # The larger flakes are nearer and softer.
        flat(layer, blur(ellipse(x, y, r, r), r * 0.35), rgb("#FFFFFF"), rng.uniform(0.6, 0.95))
    # A drift along the foot of the canvas, under the boots.
    line = 1004 + 8 * np.sin(XX / 46.0) + 5 * np.sin(XX / 17.0 + 1.3)
    drift = (YY > line).astype(np.float32)
    part(layer, drift, rgb("#EEF4FB"), outline=rgb("#9FB3CC"), width=1.0, radius=10, light=0.3)
    return layer


# ------------------------------------------------------------------------------------------------
# Behind the figure: wings, tails and capes.

def scalloped(start, end, bumps, depth):
    """Points from `start` to `end` bulging out in `bumps` rounded feather tips."""
    pts = []
    (x0, y0), (x1, y1) = start, end
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = (y1 - y0) / length, -(x1 - x0) / length  # to the right of the direction of travel
    for k in range(bumps):
        for j in range(7):
            t = (k + j / 6) / bumps
            bulge = math.sin(math.pi * j / 6) * depth
            pts.append((x0 + (x1 - x0) * t + nx * bulge, y0 + (y1 - y0) * t + ny * bulge))
    return pts


def paint_feather_wings():
    layer = Layer()
    white, cream, gold = rgb("#FFFFFF"), rgb("#F3EAD8"), rgb("#E2B96C")
    arm = [(40, 446), (96, 360), (160, 286), (226, 236), (252, 232)]
    for side in (1, -1):
        sx = lambda pts: [(CX + side * x, y) for x, y in pts]
        lead = [(266, 270), (268, 350), (252, 450)]
        trailing = scalloped((252, 450), (70, 560), 8, 16 * side)
        primaries = poly(sx(arm + lead + trailing[1:]), smooth=False)
        part(layer, primaries, vgrad([(240, cream), (560, gold)]), width=1.4, radius=18, depth=0.25)
        for k in range(1, 9):
            tx, ty = trailing[min(len(trailing) - 1, k * 7 - 3)]
            ax, ay = catmull(arm, closed=False, n=4)[min(16, int(k * 2))]
            flat(layer, stroke(sx([(ax, ay + 10), (tx, ty - 8)]), 1.2, smooth=False) * primaries, rgb("#B8904E"), 0.5)
        mid_edge = scalloped((236, 340), (60, 470), 7, 13 * side)
        secondaries = poly(sx(arm + [(262, 280)] + mid_edge), smooth=False) * primaries
        part(layer, secondaries, vgrad([(240, white), (470, cream)]), width=1.2, radius=14, depth=0.2)
        top_edge = scalloped((240, 276), (46, 400), 9, 9 * side)
        coverts = poly(sx(arm + top_edge), smooth=False) * primaries
        part(layer, coverts, white, width=1.2, radius=10, depth=0.16)
    return layer


def paint_bat_wings():
    layer = Layer()
    membrane, bone = rgb("#4A2B55"), rgb("#2B1733")
    for side in (1, -1):
        sx = lambda x: CX + side * x
        root = (40, 440)
        elbow = (170, 300)
        tips = [(250, 250), (246, 380), (214, 500), (150, 560)]
        pts = [(sx(x), y) for x, y in [root, elbow, tips[0]]]
        for a, b in zip(tips, tips[1:]):
            mid = ((a[0] + b[0]) / 2 - 18, (a[1] + b[1]) / 2 - 10)
            pts += [(sx(mid[0]), mid[1]), (sx(b[0]), b[1])]
        pts += [(sx(100), 520), (sx(60), 500)]
        wing = poly(pts, smooth=False)
        col = vgrad([(250, mix(membrane, [1, 1, 1], 0.12)), (560, mix(membrane, [0, 0, 0], 0.3))])
        part(layer, wing, col, width=1.6, radius=20)
        for tip in tips:
            flat(layer, stroke([(sx(elbow[0]), elbow[1]), (sx(tip[0]), tip[1])], 3.2, smooth=False), bone)
        flat(layer, stroke([(sx(root[0]), root[1]), (sx(elbow[0]), elbow[1])], 6, smooth=False), bone)
        part(layer, ellipse(sx(elbow[0]), elbow[1], 7, 7), bone, width=0.8, radius=3)
        claw = poly([(sx(elbow[0] - 2), elbow[1] - 4), (sx(elbow[0] + 6), elbow[1] - 22), (sx(elbow[0] + 10), elbow[1] - 2)],
                    smooth=False)
        flat(layer, claw, rgb("#D8CFC0"))
    return layer


def paint_fox_tail():
    layer = Layer()
    outer = [(CX + 40, 640), (CX + 110, 650), (CX + 180, 620), (CX + 222, 560), (CX + 236, 480), (CX + 222, 430),
             (CX + 196, 470), (CX + 176, 540), (CX + 130, 590), (CX + 70, 606)]
    tail = poly(outer)
    col = vgrad([(420, rgb("#F29A3A")), (650, rgb("#C45A1C"))])
    part(layer, tail, col, radius=22, light=0.25)
    tip = tail * (YY < 500) * (XX > CX + 176)
    part(layer, tip, rgb("#FFF6EA"), width=1.0, radius=10)
    for k in range(6):
        y = 480 + k * 22
        flat(layer, stroke([(CX + 140 + k * 8, y + 70), (CX + 180 + k * 6, y + 40)], 1.4) * tail, rgb("#9E4614"), 0.5)
    return layer


def paint_starlit_cape():
    layer = Layer()
    deep, gold = rgb("#7A1F2B"), rgb("#E3BE55")
    right = [(CX + 46, SHOULDER_Y - 20), (CX + 112, SHOULDER_Y - 4), (CX + 150, 560), (CX + 168, 880)]
    hem = [(CX + 80, 900), (CX, 908), (CX - 80, 900)]
    left = [(2 * CX - x, y) for x, y in reversed(right)]
    cape = poly(right + hem + left)
    col = vgrad([(SHOULDER_Y, mix(deep, [1, 1, 1], 0.1)), (900, mix(deep, [0, 0, 0], 0.35))])
    part(layer, cape, col, radius=26)
    for x0 in (-120, -60, 60, 120):
        flat(layer, stroke([(CX + x0 * 0.6, 420), (CX + x0, 890)], 1.4) * cape, mix(deep, [0, 0, 0], 0.5), 0.6)
    flat(layer, cape * (YY > 884), gold)
    lining = ellipse(CX, SHOULDER_Y - 6, 72, 20)
    part(layer, lining * cape, rgb("#2C2E6B"), width=1.0, radius=8)
    return layer



# ------------------------------------------------------------------------------------------------
# Backdrops: the whole canvas, behind everything.

def ridge(rng, base, amp, waves=5):
    """A hill line: y at every x across the canvas."""
    x = XX[0]
    y = np.full_like(x, base)
    for k in range(1, waves + 1):
        y += amp / k * np.sin(x / W * math.pi * (k + rng.uniform(0.3, 1.2)) + rng.uniform(0, 6.28))
    return y


def under_ridge(line):
    return smoothstep(-0.6, 0.6, YY - line[None, :])


def sky_stars(layer, rng, count, top, bottom, color=(1.0, 0.97, 0.88)):
    for _ in range(count):
        x, y = rng.uniform(8, W - 8), rng.uniform(top, bottom)
        r = rng.choice([0.8, 1.0, 1.2, 1.6, 2.2])
        glow = radial(x, y, r * 4, 2.0)
        flat(layer, glow, color, rng.uniform(0.35, 0.9))
        if r > 1.5:
            flat(layer, star(x, y, r * 4, r * 0.6, 4), color, 0.8)


def paint_twilight_meadow():
    rng = random.Random(11)
    layer = Layer()
    layer.over(vgrad([(0, rgb("#12173A")), (300, rgb("#33306A")), (560, rgb("#9A5582")), (690, rgb("#EF9B63")),
                      (760, rgb("#F6C27A"))]), np.ones((SH, SW), np.float32))
    sky_stars(layer, rng, 70, 10, 420)
    moon = minus(ellipse(402, 150, 34, 34), ellipse(418, 140, 30, 30))
    flat(layer, radial(396, 152, 90, 2.0), rgb("#FFE9B8"), 0.35)
    flat(layer, moon, rgb("#FFF3D2"))
    far = ridge(rng, 700, 26)
    flat(layer, under_ridge(far), rgb("#6A4A86"), 0.85)
    near = ridge(rng, 760, 34)
    flat(layer, under_ridge(near), rgb("#3F3566"))
    ground = ridge(rng, 820, 14, 3)
    grass = under_ridge(ground)
    layer.over(vgrad([(800, rgb("#4F7A3A")), (1024, rgb("#1F3A22"))]), grass)
    for _ in range(260):
        x = rng.uniform(0, W)
        y = rng.uniform(830, 1020)
        blade = stroke([(x, y), (x + rng.uniform(-6, 6), y - rng.uniform(14, 30))], 1.4, smooth=False)
        flat(layer, blade * grass, mix(rgb("#76A84E"), rgb("#2E5A2A"), rng.random()), 0.8)
    for _ in range(12):
        x, y = rng.uniform(20, W - 20), rng.uniform(720, 960)
        flat(layer, radial(x, y, 16, 2.2), rgb("#F8E27A"), 0.7)
        flat(layer, ellipse(x, y, 2, 2), rgb("#FFFBE0"))
    for _ in range(9):
        x, y = rng.uniform(20, W - 20), rng.uniform(860, 1000)
        flower(layer, x, y, rng.uniform(6, 9), rng.choice([rgb("#F4A6C6"), rgb("#FFFFFF"), rgb("#F6D35C")]),
               rgb("#E39A2E"))
    return layer


def paint_castle_hall():
    rng = random.Random(5)
    layer = Layer()
    layer.over(vgrad([(0, rgb("#3B3F4E")), (800, rgb("#545A6C"))]), np.ones((SH, SW), np.float32))
    # Stone blocks with mortar between them, each a little lighter or darker.
    row_h = 46
    for r in range(0, 18):
        y0 = r * row_h
        offset = 0 if r % 2 == 0 else 38
        for c in range(-1, 8):
            x0 = c * 76 + offset
            block = poly([(x0 + 3, y0 + 3), (x0 + 73, y0 + 3), (x0 + 73, y0 + row_h - 3), (x0 + 3, y0 + row_h - 3)],
                         smooth=False) * (YY < 800)
            tone = mix(rgb("#5E6474"), rgb("#474C5B"), rng.random())
            flat(layer, block, tone)
            flat(layer, block * (YY < y0 + 9), [1, 1, 1], 0.06)
    # Banners with the sun of the hall's house.
    for bx in (96, 416):
        banner = poly([(bx - 44, 110), (bx + 44, 110), (bx + 44, 520), (bx, 560), (bx - 44, 520)], smooth=False)
        part(layer, banner, rgb("#8E2330"), radius=20)
        flat(layer, banner * (YY < 128), rgb("#D8B24E"))
        part(layer, star(bx, 300, 30, 16, 12), rgb("#E3BE55"), width=1.0, radius=8)
        part(layer, ellipse(bx, 300, 15, 15), rgb("#F3D36E"), width=1.0, radius=6)
        flat(layer, stroke([(bx - 52, 108), (bx + 52, 108)], 6, smooth=False), rgb("#3A2A1E"))
    # Torches, their light warming the stones.
    for tx in (24, 488):
        flat(layer, radial(tx, 600, 180, 1.6), rgb("#FFB25A"), 0.35)
        part(layer, poly([(tx - 10, 620), (tx + 10, 620), (tx + 6, 660), (tx - 6, 660)], smooth=False),
             rgb("#4A3422"), width=1.0, radius=6)
        flame = poly([(tx - 10, 618), (tx, 574), (tx + 10, 618)])
        flat(layer, flame, rgb("#FFB23E"))
        flat(layer, poly([(tx - 5, 616), (tx, 592), (tx + 5, 616)]), rgb("#FFF1B0"))
    # The floor: flagstones running away from the viewer.
    floor = (YY >= 800).astype(np.float32)
    layer.over(vgrad([(800, rgb("#6A5846")), (1024, rgb("#2E251E"))]), floor)
    for k in range(-6, 7):
        flat(layer, stroke([(CX + k * 26, 800), (CX + k * 110, 1024)], 1.4, smooth=False) * floor, rgb("#2A211A"), 0.6)
    for y in (830, 872, 930, 1004):
        flat(layer, stroke([(0, y), (W, y)], 1.4, smooth=False), rgb("#2A211A"), 0.6)
    flat(layer, stroke([(0, 800), (W, 800)], 3, smooth=False), rgb("#2A211A"))
    vignette = 1 - radial(CX, 520, 640, 1.2)
    flat(layer, vignette, [0, 0, 0], 0.45)
    return layer


ARCH = {"left": 52, "right": 460, "top": 190, "bottom": 910}


def arch_shape(inset=0.0):
    r = (ARCH["right"] - ARCH["left"]) / 2 - inset
    cy = ARCH["top"] + r + inset
    round_top = ellipse(CX, cy, r, r)
    body = poly([(CX - r, cy), (CX + r, cy), (CX + r, ARCH["bottom"] - inset), (CX - r, ARCH["bottom"] - inset)],
                smooth=False)
    return union(round_top, body)


def paint_moon_window():
    """The night sky seen through an arched window; the arch is its mask."""
    rng = random.Random(17)
    layer = Layer()
    layer.over(vgrad([(0, rgb("#0B1030")), (500, rgb("#1E2A5E")), (910, rgb("#4B4A86"))]), np.ones((SH, SW), np.float32))
    sky_stars(layer, rng, 90, 190, 860)
    flat(layer, radial(330, 330, 170, 1.8), rgb("#FFF2C8"), 0.4)
    moon = ellipse(330, 330, 78, 78)
    part(layer, moon, rgb("#FFF3D6"), width=0, depth=0.25, light=0.0, radius=40)
    for x, y, r in ((304, 308, 14), (356, 350, 10), (318, 370, 8), (360, 296, 6)):
        flat(layer, ellipse(x, y, r, r), rgb("#E6D8B4"), 0.8)
    for cy, cx in ((520, 150), (600, 380), (760, 220)):
        cloud = union(*[ellipse(cx + dx, cy + dy, rx, ry) for dx, dy, rx, ry in
                        ((-60, 10, 60, 22), (0, 0, 70, 30), (60, 10, 56, 22), (20, -18, 40, 24))])
        flat(layer, blur(cloud, 3), rgb("#8C8FC8"), 0.55)
    # The stone frame around the opening, and the sill.
    frame = minus(arch_shape(0), arch_shape(20))
    stones = np.zeros((SH, SW), np.float32)
    for a in np.linspace(math.pi, 2 * math.pi, 12):
        r = (ARCH["right"] - ARCH["left"]) / 2
        cy = ARCH["top"] + r
        stones = union(stones, stroke([(CX + (r - 24) * math.cos(a), cy + (r - 24) * math.sin(a)),
                                       (CX + (r + 4) * math.cos(a), cy + (r + 4) * math.sin(a))], 2.0, smooth=False))
    part(layer, frame, rgb("#8A8796"), radius=10)
    flat(layer, stones * frame, rgb("#4A4856"), 0.8)
    sill = poly([(ARCH["left"], ARCH["bottom"] - 34), (ARCH["right"], ARCH["bottom"] - 34), (ARCH["right"], ARCH["bottom"]),
                 (ARCH["left"], ARCH["bottom"])], smooth=False)
    part(layer, sill, rgb("#9C99A8"), radius=10)
    mask = Layer()
    mask.over([1, 1, 1], arch_shape(0))
    return layer, mask



# ------------------------------------------------------------------------------------------------
# The catalogue and the files.

# id, name, slot, painter, tags, extra manifest keys.
ITEMS = [
    ("hair_short_tousled", "Tousled Crop", "hair", paint_short_hair, ["short", "brown"], {}),
    ("hair_long_braid", "Auburn Braid", "hair", paint_long_braid, ["long", "red", "braid"], {}),
    ("hair_silver_bob", "Silver Bob", "hair", paint_silver_bob, ["short", "silver"], {}),
    ("eyes_bright", "Bright Eyes", "eyes", paint_bright_eyes, ["brown", "cheerful"], {}),
    ("eyes_dreamy", "Dreamy Eyes", "eyes", paint_sleepy_eyes, ["green", "calm"], {}),
    ("eyes_starry", "Starry Eyes", "eyes", paint_starry_eyes, ["blue", "sparkle"], {}),
    ("mouth_smile", "Gentle Smile", "mouth", paint_smile, ["happy"], {}),
    ("mouth_grin", "Wide Grin", "mouth", paint_grin, ["happy", "open"], {}),
    ("mouth_smirk", "Sly Smirk", "mouth", paint_smirk, ["cunning"], {}),
    ("top_travellers_tunic", "Traveller's Tunic", "top", paint_tunic, ["green", "belt"], {}),
    ("top_arcanist_coat", "Arcanist's Coat", "top", paint_coat, ["violet", "stars", "long"], {}),
    ("bottom_trail_trousers", "Trail Trousers", "bottom", paint_trousers, ["brown", "patched"], {}),
    ("bottom_midnight_skirt", "Midnight Skirt", "bottom", paint_skirt, ["navy", "stars"], {}),
    ("shoes_trail_boots", "Trail Boots", "shoes", paint_boots, ["leather", "laced"], {}),
    ("shoes_festival_slippers", "Festival Slippers", "shoes", paint_slippers, ["red", "soft"], {}),
    ("hat_star_sewn", "Star-Sewn Hat", "hat", paint_wizard_hat, ["wizard", "stars"], {}),
    # A helm covers the head: no hair shows under it.
    ("hat_knight_helm", "Knight's Helm", "hat", paint_knight_helm, ["steel", "plume"], {"hide_slots": ["hair"]}),
    ("hat_meadow_crown", "Meadow Crown", "hat", paint_flower_crown, ["flowers"], {}),
    ("background_twilight_meadow", "Twilight Meadow", "background", paint_twilight_meadow, ["outdoors", "night"], {}),
    ("background_castle_hall", "Castle Hall", "background", paint_castle_hall, ["indoors", "banners"], {}),
    # The sky fills the canvas; its mask leaves only the arched window.
    ("background_moon_window", "Moon Window", "background", paint_moon_window, ["night", "moon"], {"masked": True}),
    ("wings_dawn_feathers", "Dawn Feathers", "wings", paint_feather_wings, ["angel", "white"], {}),
    ("wings_night_bat", "Night Wings", "wings", paint_bat_wings, ["bat", "dark"], {}),
    ("tail_ember_fox", "Ember Fox Tail", "tail", paint_fox_tail, ["fox", "orange"], {}),
    ("back_crimson_cape", "Crimson Cape", "back", paint_starlit_cape, ["red", "cloak"], {}),
    ("accessory_sun_amulet", "Sun Amulet", "accessory1", paint_sun_amulet, ["gold", "necklace"], {}),
    ("accessory_round_spectacles", "Round Spectacles", "accessory2", paint_spectacles, ["glasses"], {}),
    ("accessory_wanderers_satchel", "Wanderer's Satchel", "accessory3", paint_satchel, ["bag", "leather"], {}),
    # A pair of gloves shows one glove in the inventory, a foreground a corner of itself.
    ("gloves_falconer_gauntlets", "Falconer's Gauntlets", "gloves", paint_falconer_gauntlets, ["leather", "brown"],
     {"thumb_box": (350, 600, 440, 760)}),
    ("gloves_moonsilk", "Moonsilk Gloves", "gloves", paint_moonsilk_gloves, ["silk", "white", "moon"],
     {"thumb_box": (350, 600, 440, 760)}),
    ("face_sun_freckles", "Sun Freckles", "face", paint_sun_freckles, ["freckles", "blush"], {}),
    ("face_tide_warpaint", "Tide Warpaint", "face", paint_tide_warpaint, ["paint", "blue"], {}),
    ("face_moon_sigil", "Moon Sigil", "face", paint_moon_sigil, ["silver", "moon"], {}),
    ("foreground_firefly_glow", "Firefly Glow", "foreground", paint_firefly_glow, ["light", "night"],
     {"thumb_box": 150}),
    ("foreground_falling_petals", "Falling Petals", "foreground", paint_falling_petals, ["pink", "spring"],
     {"thumb_box": 150}),
    ("foreground_first_snow", "First Snow", "foreground", paint_first_snow, ["white", "winter"],
     {"thumb_box": (0, 844, 180, 1024)}),
]


def bbox_of(img, margin=2):
    box = img.getchannel("A").getbbox()
    if box is None:
        return (0, 0, 1, 1)
    l, t, r, b = box
    return (max(0, l - margin), max(0, t - margin), min(W, r + margin), min(H, b + margin))


def thumbnail(img):
    """The item fitted into a square, never enlarged past twice its size."""
    scale = min((THUMB - 8) / img.width, (THUMB - 8) / img.height, 2.0)
    small = img.resize((max(1, round(img.width * scale)), max(1, round(img.height * scale))), Image.LANCZOS)
    out = Image.new("RGBA", (THUMB, THUMB), (0, 0, 0, 0))
    out.alpha_composite(small, ((THUMB - small.width) // 2, (THUMB - small.height) // 2))
    return out


def anchors_for(kind):
    drop = FEMALE_HEAD_DROP if kind == "female" else 0
    return {slot: {"slot": slot, "x": 0.0, "y": float(drop if slot in HEAD_SLOTS else 0)} for slot in SLOT_DEPTHS}


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, indent=2, ensure_ascii=False)
        out.write("\n")


def densest_box(img, side):
    """The square of that side, away from the canvas's lowest fifth, that holds the most of the item."""
    alpha = np.asarray(img.getchannel("A"), dtype=np.float32)
    best, box = -1.0, (0, 0, side, side)
    for top in range(0, int(H * 0.8) - side, 16):
        for left in range(0, W - side + 1, 16):
            total = float(alpha[top:top + side, left:left + side].sum())
            if total > best:
                best, box = total, (left, top, left + side, top + side)
    return box


def item_entry(item_id, name, slot, tags, extra, box, mask_path):
    return {
        "id": item_id,
        "name": name,
        "slot": slot,
        "asset_path": f"avatar/items/{slot}/{item_id}.png",
        "default_z_order": SLOT_DEPTHS[slot],
        "z_order_override": None,
        "offset_x": float(box[0]),
        "offset_y": float(box[1]),
        "hide_slots": extra.get("hide_slots"),
        "pixel_mask_path": mask_path,
        "is_animated": False,
        "animation_asset_path": None,
        "thumbnail_path": f"avatar/thumbnails/{item_id}.png",
        "tags": tags,
    }


def paint_item(item_id, name, slot, painter, tags, extra):
    """Writes the item's picture, its mask and its thumbnail; answers its manifest entry."""
    folder = os.path.join(OUT_DIR, "items", slot)
    os.makedirs(folder, exist_ok=True)
    painted = painter()
    layer, mask = painted if isinstance(painted, tuple) else (painted, None)
    full = layer.image()
    box = bbox_of(full if mask is None else mask.image())
    shown = full.crop(box)
    shown.save(os.path.join(folder, item_id + ".png"), optimize=True)
    mask_path = None
    if mask is not None:
        mask_img = mask.image().crop(box)
        mask_img.save(os.path.join(folder, item_id + "_mask.png"), optimize=True)
        mask_path = f"avatar/items/{slot}/{item_id}_mask.png"
        shown = Image.composite(shown, Image.new("RGBA", shown.size, (0, 0, 0, 0)), mask_img.getchannel("A"))
    if "thumb_box" in extra:
        # Items spread over the canvas show one telling part of themselves in the inventory.
        thumb = full.crop(densest_box(full, extra["thumb_box"]) if isinstance(extra["thumb_box"], int)
                          else extra["thumb_box"])
        thumb = Image.composite(thumb, Image.new("RGBA", thumb.size, (0, 0, 0, 0)), thumb.getchannel("A"))
        shown = thumb.crop(bbox_of(thumb, margin=2) if thumb.getchannel("A").getbbox() else (0, 0, 1, 1))
    thumbnail(shown).save(os.path.join(OUT_DIR, "thumbnails", item_id + ".png"), optimize=True)
    print("painted", item_id)
    return item_entry(item_id, name, slot, tags, extra, box, mask_path)


def write_everything(only):
    os.makedirs(os.path.join(OUT_DIR, "bodies"), exist_ok=True)
    os.makedirs(os.path.join(OUT_DIR, "thumbnails"), exist_ok=True)
    if not only or "bodies" in only:
        for kind in BODY_TYPES:
            paint_body(kind).image().save(os.path.join(OUT_DIR, "bodies", kind + ".png"), optimize=True)
            print("painted body", kind)
    write_json(os.path.join(OUT_DIR, "avatar_config.json"), {
        "canvas_width": W,
        "canvas_height": H,
        "body_types": [{"body_type": kind, "asset_path": f"avatar/bodies/{kind}.png", "anchors": anchors_for(kind)}
                       for kind in BODY_TYPES],
        "default_slot_z_order": SLOT_DEPTHS,
        "portrait_crop_fraction": 0.4,
    })
    manifests = {}
    for item_id, name, slot, painter, tags, extra in ITEMS:
        if not only or item_id in only:
            entry = paint_item(item_id, name, slot, painter, tags, extra)
        else:
            # Kept as painted before, with the manifest entry written then.
            path = os.path.join(OUT_DIR, "items", slot, slot + "_manifest.json")
            with open(path, encoding="utf-8") as f:
                entry = next(e for e in json.load(f) if e["id"] == item_id)
        manifests.setdefault(slot, []).append(entry)
    for slot, items in manifests.items():
        write_json(os.path.join(OUT_DIR, "items", slot, slot + "_manifest.json"), items)


def load_pictures():
    pictures = {kind: Image.open(os.path.join(OUT_DIR, "bodies", kind + ".png")).convert("RGBA") for kind in BODY_TYPES}
    for item_id, _, slot, _, _, _ in ITEMS:
        with open(os.path.join(OUT_DIR, "items", slot, slot + "_manifest.json"), encoding="utf-8") as f:
            entry = next(e for e in json.load(f) if e["id"] == item_id)
        img = Image.open(os.path.join(ROOT, "assets", entry["asset_path"])).convert("RGBA")
        if entry["pixel_mask_path"]:
            mask = Image.open(os.path.join(ROOT, "assets", entry["pixel_mask_path"])).convert("RGBA")
            img = Image.composite(img, Image.new("RGBA", img.size, (0, 0, 0, 0)), mask.getchannel("A"))
        pictures[item_id] = (img, (int(entry["offset_x"]), int(entry["offset_y"])))
    return pictures


def dress(pictures, kind, worn, backdrop=(26, 26, 46, 255)):
    """A doll as the game composes it, for looking at while drawing."""
    canvas = Image.new("RGBA", (W, H), backdrop)
    slots = {item_id: slot for item_id, _, slot, _, _, _ in ITEMS}
    hidden = {h for item_id, *_, extra in ITEMS if item_id in worn for h in (extra.get("hide_slots") or [])}
    layers = sorted(worn, key=lambda item_id: SLOT_DEPTHS[slots[item_id]])
    body_drawn = False
    for item_id in layers:
        slot = slots[item_id]
        if SLOT_DEPTHS[slot] >= 0 and not body_drawn:
            canvas.alpha_composite(pictures[kind])
            body_drawn = True
        if slot in hidden:
            continue
        img, box = pictures[item_id]
        dy = FEMALE_HEAD_DROP if kind == "female" and slot in HEAD_SLOTS else 0
        canvas.alpha_composite(img, (box[0], box[1] + dy))
    if not body_drawn:
        canvas.alpha_composite(pictures[kind])
    return canvas


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--preview", help="also write dressed dolls to this folder")
    parser.add_argument("--only", nargs="*", help="paint only these items (or \"bodies\"), keeping the rest")
    args = parser.parse_args()
    write_everything(args.only)
    if args.preview:
        pictures = load_pictures()
        os.makedirs(args.preview, exist_ok=True)
        looks = [
            ("male", ["background_twilight_meadow", "hair_short_tousled", "eyes_bright", "mouth_smile",
                      "top_travellers_tunic", "bottom_trail_trousers", "shoes_trail_boots", "accessory_sun_amulet",
                      "accessory_wanderers_satchel", "tail_ember_fox"]),
            ("female", ["background_moon_window", "hair_long_braid", "eyes_starry", "mouth_smirk", "top_arcanist_coat",
                        "bottom_midnight_skirt", "shoes_festival_slippers", "hat_star_sewn", "wings_dawn_feathers",
                        "accessory_round_spectacles"]),
            ("male", ["background_castle_hall", "hair_silver_bob", "eyes_dreamy", "mouth_grin", "hat_knight_helm",
                      "top_arcanist_coat", "bottom_trail_trousers", "shoes_trail_boots", "back_crimson_cape"]),
            ("female", ["hair_silver_bob", "eyes_bright", "mouth_grin", "hat_meadow_crown", "top_travellers_tunic",
                        "bottom_midnight_skirt", "shoes_trail_boots", "wings_night_bat"]),
            ("male", ["background_twilight_meadow", "hair_short_tousled", "eyes_bright", "mouth_grin",
                      "face_sun_freckles", "top_travellers_tunic", "bottom_trail_trousers", "shoes_trail_boots",
                      "gloves_falconer_gauntlets", "foreground_firefly_glow"]),
            ("female", ["background_moon_window", "hair_silver_bob", "eyes_starry", "mouth_smile", "face_moon_sigil",
                        "top_arcanist_coat", "bottom_midnight_skirt", "shoes_festival_slippers", "gloves_moonsilk",
                        "foreground_falling_petals"]),
            ("male", ["background_castle_hall", "hair_long_braid", "eyes_dreamy", "mouth_smirk", "face_tide_warpaint",
                      "top_arcanist_coat", "bottom_trail_trousers", "shoes_trail_boots", "gloves_moonsilk",
                      "foreground_first_snow"]),
        ]
        sheet = Image.new("RGBA", (W * len(looks), H), (0, 0, 0, 255))
        for k, (kind, worn) in enumerate(looks):
            sheet.alpha_composite(dress(pictures, kind, worn), (W * k, 0))
        sheet.save(os.path.join(args.preview, "dolls.png"))
        bare = Image.new("RGBA", (W * 2, H), (26, 26, 46, 255))
        bare.alpha_composite(pictures["male"], (0, 0))
        bare.alpha_composite(pictures["female"], (W, 0))
        bare.save(os.path.join(args.preview, "bodies.png"))

if __name__ == "__main__":
    main()
