#!/usr/bin/env python3
"""Writes the story's scene backgrounds: assets/story/backgrounds/<id>.svg.

One 1920 x 1080 vector painting per background id of the story scenes, each laid over the id's own
backdrop gradient (the same colours the scene paints behind it) and kept to that palette. The lower
third is quiet ground or floor, where the characters stand and the dialogue box lies. Scattered
details (stars, windows, books, crowds, crystals) are drawn from a generator seeded by the id, so
running the script again gives the same files.
"""
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "story", "backgrounds")
W, H = 1920, 1080

# The backdrop of each id, top colour then bottom colour.
GRADIENTS = {
    "academy_entrance": ("#1A237E", "#000000"),
    "training_grounds": ("#3E2723", "#212121"),
    "headmistress_chamber": ("#4A148C", "#000000"),
    "battle_arena": ("#B71C1C", "#000000"),
    "library": ("#4E342E", "#212121"),
    "courtyard": ("#1B5E20", "#212121"),
    "starfield": ("#000000", "#1A237E"),
    "void": ("#000000", "#000000"),
    "throne_room": ("#FF6F00", "#000000"),
    "crystal_chamber": ("#006064", "#4A148C"),
}


# --- small helpers -------------------------------------------------------------------------------

def f(v):
    return f"{v:.1f}".rstrip("0").rstrip(".")


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexc(c):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in c)


def mix(a, b, t):
    ca, cb = rgb(a), rgb(b)
    return hexc(tuple(x + (y - x) * t for x, y in zip(ca, cb)))


def shade(c, k):
    """Lighter for k > 0 (towards white), darker for k < 0 (towards black)."""
    return mix(c, "#FFFFFF", k) if k >= 0 else mix(c, "#000000", -k)


def pts(points):
    return " ".join(f"{f(x)},{f(y)}" for x, y in points)


def poly(points, fill, extra=""):
    return f'<polygon points="{pts(points)}" fill="{fill}"{extra}/>\n'


def rect(x, y, w, h, fill, extra=""):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" fill="{fill}"{extra}/>\n'


def circle(cx, cy, r, fill, extra=""):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{extra}/>\n'


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{extra}/>\n'


def path(d, fill, extra=""):
    return f'<path d="{d}" fill="{fill}"{extra}/>\n'


def line(x1, y1, x2, y2, stroke, width, extra=""):
    return (f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{stroke}" '
            f'stroke-width="{f(width)}"{extra}/>\n')


class Defs:
    """Gradients of one picture, named in the order they are made."""

    def __init__(self):
        self.items = []

    def linear(self, name, stops, x1=0, y1=0, x2=0, y2=1, user=None):
        units = ""
        if user:
            ux1, uy1, ux2, uy2 = user
            units = f' gradientUnits="userSpaceOnUse" x1="{f(ux1)}" y1="{f(uy1)}" x2="{f(ux2)}" y2="{f(uy2)}"'
        else:
            units = f' x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"'
        self.items.append(f'<linearGradient id="{name}"{units}>' + stop_list(stops) + "</linearGradient>")
        return f"url(#{name})"

    def radial(self, name, stops, cx=0.5, cy=0.5, r=0.5):
        self.items.append(f'<radialGradient id="{name}" cx="{cx}" cy="{cy}" r="{r}">' + stop_list(stops) +
                          "</radialGradient>")
        return f"url(#{name})"

    def text(self):
        return "<defs>\n  " + "\n  ".join(self.items) + "\n</defs>\n"


def stop_list(stops):
    out = []
    for stop in stops:
        offset, colour = stop[0], stop[1]
        opacity = stop[2] if len(stop) > 2 else 1
        extra = f' stop-opacity="{opacity:.3f}"' if opacity != 1 else ""
        out.append(f'<stop offset="{offset:.3f}" stop-color="{colour}"{extra}/>')
    return "".join(out)


def glow(defs, name, cx, cy, r, colour, opacity=0.6, core=None):
    """A soft round light: a radial gradient fading to nothing."""
    stops = [(0, core or colour, opacity), (0.35, colour, opacity * 0.55), (1, colour, 0)]
    fill = defs.radial(name, stops)
    return circle(cx, cy, r, fill)


def stars(rng, count, x0, y0, x1, y1, colour="#FFF8E1", fade_to=None, sizes=(0.7, 0.9, 1.1, 1.4, 1.8, 2.4)):
    out = []
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        r = rng.choice(sizes)
        o = rng.uniform(0.3, 0.95)
        if fade_to is not None:
            o *= max(0.0, 1 - (y - y0) / max(1, fade_to - y0))
        if o < 0.05:
            continue
        out.append(circle(x, y, r, colour, f' opacity="{o:.2f}"'))
        if r >= 2.4:
            arm = r * 4
            out.append(f'<path d="M{f(x - arm)} {f(y)} L{f(x + arm)} {f(y)} M{f(x)} {f(y - arm)} L{f(x)} {f(y + arm)}" '
                       f'stroke="{colour}" stroke-width="0.8" opacity="{o * 0.6:.2f}"/>\n')
    return "".join(out)


def ridge(rng, y_base, amplitude, step, fill, x0=-20, x1=W + 20, jag=0.5, bottom=H + 10, extra=""):
    """A line of hills or mountains from left to right, closed at the bottom."""
    points = [(x0, bottom)]
    x = x0
    y = y_base
    while x <= x1:
        y = y_base - rng.uniform(0, amplitude) if rng.random() < jag else y_base - amplitude * rng.uniform(0.2, 0.6)
        points.append((x, y))
        x += step * rng.uniform(0.6, 1.4)
    points.append((x1, y_base))
    points.append((x1, bottom))
    return poly(points, fill, extra)


def soft_hills(y_base, amplitude, waves, phase, fill, bottom=H + 10):
    d = f"M-20 {bottom} L-20 {f(y_base)}"
    steps = 48
    for i in range(steps + 1):
        x = -20 + (W + 40) * i / steps
        y = y_base - amplitude * (0.5 + 0.5 * math.sin(phase + waves * 2 * math.pi * i / steps)) \
            - amplitude * 0.35 * math.sin(phase * 1.7 + waves * 5.1 * math.pi * i / steps)
        d += f" L{f(x)} {f(y)}"
    d += f" L{W + 20} {bottom} Z"
    return path(d, fill)


def flame(x, y, size, colours=("#FFF59D", "#FFB300", "#E65100")):
    """A torch flame standing on (x, y)."""
    outer, mid, inner = colours[2], colours[1], colours[0]
    s = size
    out = path(f"M{f(x)} {f(y - s * 2.2)} C{f(x + s * 0.9)} {f(y - s * 1.2)} {f(x + s * 0.8)} {f(y - s * 0.2)} "
               f"{f(x)} {f(y)} C{f(x - s * 0.8)} {f(y - s * 0.2)} {f(x - s * 0.9)} {f(y - s * 1.2)} {f(x)} "
               f"{f(y - s * 2.2)} Z", outer)
    out += path(f"M{f(x)} {f(y - s * 1.6)} C{f(x + s * 0.55)} {f(y - s * 0.9)} {f(x + s * 0.5)} {f(y - s * 0.15)} "
                f"{f(x)} {f(y)} C{f(x - s * 0.5)} {f(y - s * 0.15)} {f(x - s * 0.55)} {f(y - s * 0.9)} {f(x)} "
                f"{f(y - s * 1.6)} Z", mid)
    out += path(f"M{f(x)} {f(y - s * 0.9)} C{f(x + s * 0.3)} {f(y - s * 0.5)} {f(x + s * 0.25)} {f(y - s * 0.05)} "
                f"{f(x)} {f(y)} C{f(x - s * 0.25)} {f(y - s * 0.05)} {f(x - s * 0.3)} {f(y - s * 0.5)} {f(x)} "
                f"{f(y - s * 0.9)} Z", inner)
    return out


def arch_path(x, y, w, h):
    """A round-topped arch whose sides stand on y, the top of its curve at y - h."""
    r = w / 2
    return (f"M{f(x)} {f(y)} L{f(x)} {f(y - h + r)} A{f(r)} {f(r)} 0 0 1 {f(x + w)} {f(y - h + r)} "
            f"L{f(x + w)} {f(y)} Z")


def pointed_arch_path(x, y, w, h):
    """A gothic arch: two arcs meeting in a point."""
    r = w * 0.85
    spring = y - h + w * 0.6
    return (f"M{f(x)} {f(y)} L{f(x)} {f(spring)} A{f(r)} {f(r)} 0 0 1 {f(x + w / 2)} {f(y - h)} "
            f"A{f(r)} {f(r)} 0 0 1 {f(x + w)} {f(spring)} L{f(x + w)} {f(y)} Z")


def motes(rng, count, x0, y0, x1, y1, colour, rmin=1.0, rmax=3.0, omax=0.7):
    out = []
    for _ in range(count):
        out.append(circle(rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(rmin, rmax), colour,
                          f' opacity="{rng.uniform(0.15, omax):.2f}"'))
    return "".join(out)


def backdrop(defs, top, bottom):
    return rect(0, 0, W, H, defs.linear("backdrop", [(0, top), (1, bottom)]))


def crescent(cx, cy, r, cut, fill):
    """A crescent moon: the disc less a disc shifted by `cut` toward the upper right."""
    # The inner edge is an arc of the shifted circle between the two crossing points.
    d = cut
    a = (d * d) / (2 * d)
    hgt = math.sqrt(max(0.0, r * r - a * a))
    ux, uy = math.cos(-math.pi / 4), math.sin(-math.pi / 4)
    mx, my = cx + ux * a, cy + uy * a
    p1 = (mx - uy * hgt, my + ux * hgt)
    p2 = (mx + uy * hgt, my - ux * hgt)
    return path(f"M{f(p1[0])} {f(p1[1])} A{f(r)} {f(r)} 0 1 1 {f(p2[0])} {f(p2[1])} "
                f"A{f(r)} {f(r)} 0 0 0 {f(p1[0])} {f(p1[1])} Z", fill)


def write(name, body):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n')
        out.write(body)
        out.write("</svg>\n")


# --- the scenes ----------------------------------------------------------------------------------

def academy_entrance():
    """The academy at night: towers and a lit gate above a grand stair, lamps along the way up."""
    name = "academy_entrance"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    sky = d.linear("sky", [(0, top), (0.45, "#283593"), (0.66, "#5C4B9E"), (0.74, "#2A1F5C"), (1, bottom)])
    body = rect(0, 0, W, H, sky)
    body += stars(rng, 260, 0, 0, W, 620, fade_to=700)
    body += glow(d, "moonGlow", 1690, 170, 230, "#C5CAE9", 0.35)
    body += crescent(1690, 170, 64, 36, "#F3F0FF")
    # Far ridges fading into the horizon haze.
    body += ridge(rng, 650, 120, 70, "#2E2A6E", jag=0.7)
    body += soft_hills(720, 60, 2.2, 0.7, "#1B1846")

    stone = d.linear("stone", [(0, "#3A3570"), (1, "#17143A")])
    stoneDark = d.linear("stoneDark", [(0, "#2B2660"), (1, "#100E2C")])
    roof = d.linear("roof", [(0, "#7B1FA2"), (1, "#4A148C")], 0, 0, 1, 0)
    gold = d.linear("gold", [(0, "#FFE082"), (0.5, "#C69214"), (1, "#FFECB3")], 0, 0, 1, 1)
    lit = d.linear("lit", [(0, "#FFF3C4"), (0.55, "#FFB74D"), (1, "#F57C00")])
    cx = W / 2

    # The hall and its wings.
    body += rect(cx - 430, 360, 860, 420, stone)
    body += rect(cx - 620, 470, 190, 310, stoneDark)
    body += rect(cx + 430, 470, 190, 310, stoneDark)
    for x0 in (cx - 620, cx + 430):
        for i in range(8):
            body += rect(x0 + i * 24 + 2, 452, 14, 20, stoneDark)
        for row in range(2):
            for col in range(3):
                wx = x0 + 30 + col * 55
                wy = 520 + row * 110
                on = rng.random() < 0.6
                body += path(arch_path(wx, wy + 60, 28, 60), lit if on else "#15123A")
    # Battlements along the hall.
    for i in range(22):
        body += rect(cx - 430 + i * 40 + 4, 340, 24, 22, stone)
    # Pediment and the great window above the gate.
    body += poly([(cx - 300, 360), (cx, 250), (cx + 300, 360)], stoneDark)
    body += poly([(cx - 300, 360), (cx, 250), (cx + 300, 360)], "none",
                 ' stroke="url(#gold)" stroke-width="4"')
    body += circle(cx, 318, 34, "#1A1748")
    body += circle(cx, 318, 34, "none", ' stroke="url(#gold)" stroke-width="4"')
    body += circle(cx, 318, 20, lit)
    for a in range(8):
        t = a * math.pi / 4
        body += line(cx + 20 * math.cos(t), 318 + 20 * math.sin(t), cx + 34 * math.cos(t), 318 + 34 * math.sin(t),
                     "#C69214", 3)
    # Rows of windows on the hall.
    for row in range(2):
        for col in range(10):
            if 4 <= col <= 5:
                continue
            wx = cx - 390 + col * 80
            wy = 420 + row * 120
            on = rng.random() < 0.7
            body += path(arch_path(wx, wy + 70, 34, 70), lit if on else "#15123A")
            body += rect(wx - 4, wy + 70, 42, 6, "#26225A")
    # The gate: a tall arch flooding light onto the stair.
    body += path(arch_path(cx - 110, 780, 220, 290), "#120F30")
    body += path(arch_path(cx - 95, 780, 190, 275), lit)
    body += line(cx, 520, cx, 780, "#E65100", 3, ' opacity="0.5"')
    body += path(arch_path(cx - 110, 780, 220, 290), "none", ' stroke="url(#gold)" stroke-width="6"')

    # Two towers with spires and pennants.
    for tx, th in ((cx - 560, 440), (cx + 440, 440)):
        body += rect(tx, 780 - th, 120, th, stone)
        for i in range(5):
            body += rect(tx - 6 + i * 27, 780 - th - 18, 16, 20, stone)
        body += poly([(tx - 14, 780 - th), (tx + 60, 780 - th - 230), (tx + 134, 780 - th)], roof)
        body += poly([(tx + 60, 780 - th - 230), (tx + 134, 780 - th), (tx + 60, 780 - th)], "#000000",
                     ' opacity="0.18"')
        body += line(tx + 60, 780 - th - 230, tx + 60, 780 - th - 290, "#C69214", 4)
        body += poly([(tx + 62, 780 - th - 290), (tx + 110, 780 - th - 276), (tx + 62, 780 - th - 262)], "#FFD54F")
        for k in range(3):
            on = rng.random() < 0.65
            body += path(arch_path(tx + 44, 780 - th + 100 + k * 100, 32, 58), lit if on else "#15123A")
    # The central spire with the academy's star.
    body += poly([(cx - 60, 250), (cx, 70), (cx + 60, 250)], roof)
    body += glow(d, "starGlow", cx, 52, 90, "#FFE082", 0.55)
    star = []
    for i in range(10):
        rr = 26 if i % 2 == 0 else 10
        t = -math.pi / 2 + i * math.pi / 5
        star.append((cx + rr * math.cos(t), 52 + rr * math.sin(t)))
    body += poly(star, "#FFF8E1")

    # The grand stair and the lit path.
    for i in range(8):
        y = 780 + i * 16
        wdt = 300 + i * 60
        body += rect(cx - wdt / 2, y, wdt, 16, mix("#2C285E", "#0C0A22", i / 8))
        body += rect(cx - wdt / 2, y, wdt, 3, "#4B4590", ' opacity="0.6"')
    light = d.linear("pathLight", [(0, "#FFB74D", 0.55), (1, "#FFB74D", 0)])
    body += poly([(cx - 150, 780), (cx + 150, 780), (cx + 520, H), (cx - 520, H)], light)
    ground = d.linear("ground", [(0, "#100E2A"), (1, bottom)])
    body += poly([(-10, 800), (cx - 150, 780), (cx - 560, H + 10), (-10, H + 10)], ground)
    body += poly([(W + 10, 800), (cx + 150, 780), (cx + 560, H + 10), (W + 10, H + 10)], ground)

    # Lamps down both sides of the way.
    for i, (lx, ly, s) in enumerate([(cx - 330, 800, 0.7), (cx - 470, 880, 0.9), (cx - 650, 990, 1.2),
                                     (cx + 330, 800, 0.7), (cx + 470, 880, 0.9), (cx + 650, 990, 1.2)]):
        body += glow(d, f"lamp{i}", lx, ly - 150 * s, 90 * s, "#FFCA28", 0.5)
        body += rect(lx - 3 * s, ly - 140 * s, 6 * s, 140 * s, "#0A0820")
        body += rect(lx - 11 * s, ly - 172 * s, 22 * s, 30 * s, "#FFE082")
        body += poly([(lx - 15 * s, ly - 172 * s), (lx, ly - 188 * s), (lx + 15 * s, ly - 172 * s)], "#0A0820")

    # Trees and hedges framing the scene.
    for side in (-1, 1):
        for k in range(7):
            x = cx + side * (760 + k * 60 + rng.uniform(-20, 20))
            y = 760 + rng.uniform(-20, 40)
            r = rng.uniform(60, 110)
            body += ellipse(x, y - r * 0.9, r * 0.8, r * 1.3, "#0B0A24")
        for k in range(5):
            bx = cx + side * (720 + k * 70)
            by = 900 + k * 28
            body += ellipse(bx, by, 120, 70 + k * 6, "#07061A")
    body += motes(rng, 40, 200, 620, 1720, 1000, "#FFE082", 1.2, 2.8, 0.8)
    write(name, d.text() + body)


def training_grounds():
    """The yard at dusk: a palisade and a watchtower, straw dummies, butts and racks on packed sand."""
    name = "training_grounds"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    sky = d.linear("sky", [(0, top), (0.35, "#6D4C41"), (0.56, "#D9822B"), (0.62, "#F4B860"), (0.64, "#8D5A3B"),
                           (1, bottom)])
    body = rect(0, 0, W, H, sky)
    body += stars(rng, 50, 0, 0, W, 260, "#FFE0B2", fade_to=300)
    body += glow(d, "sunGlow", 1320, 640, 420, "#FFB74D", 0.55, "#FFF3E0")
    body += circle(1320, 640, 70, "#FFE0B2")
    # Streaks of cloud lit from below.
    for i in range(7):
        cy = 180 + i * 55 + rng.uniform(-10, 10)
        cx = rng.uniform(200, 1700)
        body += ellipse(cx, cy, rng.uniform(160, 360), rng.uniform(8, 16), mix("#8D6E63", "#FFCC80", i / 7),
                        f' opacity="{0.35 + 0.05 * i:.2f}"')
    body += soft_hills(660, 70, 1.6, 2.1, "#5D3A2A")
    body += soft_hills(690, 40, 2.7, 0.4, "#452A20")

    log = d.linear("log", [(0, "#6D4C41"), (0.5, "#8D6E63"), (1, "#4E342E")], 0, 0, 1, 0)
    # The palisade, its logs pointed, with a gate tower left of centre.
    x = -10
    while x < W + 10:
        wdt = rng.uniform(26, 34)
        hgt = rng.uniform(210, 240)
        body += poly([(x, 720), (x, 720 - hgt), (x + wdt / 2, 720 - hgt - 22), (x + wdt, 720 - hgt), (x + wdt, 720)],
                     log)
        body += line(x + wdt, 720 - hgt, x + wdt, 720, "#3E2723", 2)
        x += wdt
    body += rect(-10, 560, W + 20, 12, "#3E2723")
    body += rect(-10, 660, W + 20, 12, "#3E2723")
    # The watchtower.
    tx = 430
    body += rect(tx, 300, 24, 430, "#4E342E")
    body += rect(tx + 176, 300, 24, 430, "#4E342E")
    for k in range(4):
        y = 360 + k * 90
        body += line(tx + 12, y, tx + 188, y + 80, "#3E2723", 8)
        body += line(tx + 188, y, tx + 12, y + 80, "#3E2723", 8)
    body += rect(tx - 30, 270, 260, 40, "#5D4037")
    body += rect(tx - 20, 200, 240, 70, "#6D4C41")
    for k in range(6):
        body += rect(tx - 20 + k * 42, 210, 20, 44, "#2B1B15")
    body += poly([(tx - 50, 200), (tx + 100, 120), (tx + 250, 200)], "#8D3B1F")
    body += poly([(tx + 100, 120), (tx + 250, 200), (tx + 100, 200)], "#000000", ' opacity="0.2"')
    body += line(tx + 100, 120, tx + 100, 60, "#3E2723", 5)
    body += path(f"M{tx + 102} 62 C{tx + 150} 54 {tx + 160} 84 {tx + 210} 76 L{tx + 210} 110 "
                 f"C{tx + 160} 118 {tx + 150} 88 {tx + 102} 96 Z", "#C62828")

    # The yard.
    sand = d.linear("sand", [(0, "#8D6E55"), (0.4, "#5D4A3A"), (1, bottom)])
    body += rect(-10, 720, W + 20, H - 710, sand)
    for _ in range(90):
        y = rng.uniform(740, 1060)
        xx = rng.uniform(0, W)
        s = (y - 700) / 360
        body += ellipse(xx, y, 14 * s + 3, 3 * s + 1, "#3E2723", f' opacity="{rng.uniform(0.15, 0.35):.2f}"')
    # A ring marked in the sand.
    body += ellipse(960, 900, 520, 120, "none", ' stroke="#A1887F" stroke-width="4" stroke-dasharray="18 14" '
                    'opacity="0.5"')

    def dummy(x, y, s):
        out = rect(x - 6 * s, y - 200 * s, 12 * s, 200 * s, "#5D4037")
        out += rect(x - 70 * s, y - 150 * s, 140 * s, 12 * s, "#6D4C41")
        out += ellipse(x, y - 110 * s, 44 * s, 62 * s, "#D7B56D")
        for k in range(5):
            out += line(x - 36 * s, y - 140 * s + k * 14 * s, x + 36 * s, y - 132 * s + k * 14 * s, "#A98445",
                        2 * s)
        out += rect(x - 46 * s, y - 116 * s, 92 * s, 10 * s, "#8D3B1F")
        out += circle(x, y - 196 * s, 30 * s, "#E2C27D")
        out += line(x - 10 * s, y - 200 * s, x + 12 * s, y - 190 * s, "#6D4C41", 3 * s)
        out += ellipse(x, y, 50 * s, 10 * s, "#000000", ' opacity="0.3"')
        return out

    def target(x, y, s):
        out = line(x - 40 * s, y, x, y - 170 * s, "#4E342E", 10 * s)
        out += line(x + 40 * s, y, x, y - 170 * s, "#4E342E", 10 * s)
        for k, c in enumerate(("#EFEBE9", "#C62828", "#EFEBE9", "#C62828", "#FFD54F")):
            out += circle(x, y - 130 * s, (70 - k * 14) * s, c)
        out += line(x - 10 * s, y - 140 * s, x + 40 * s, y - 170 * s, "#5D4037", 3 * s)
        out += line(x + 5 * s, y - 120 * s, x + 50 * s, y - 135 * s, "#5D4037", 3 * s)
        return out

    def rack(x, y, s):
        out = rect(x, y - 150 * s, 12 * s, 150 * s, "#4E342E")
        out += rect(x + 168 * s, y - 150 * s, 12 * s, 150 * s, "#4E342E")
        out += rect(x - 6 * s, y - 120 * s, 192 * s, 10 * s, "#6D4C41")
        out += rect(x - 6 * s, y - 50 * s, 192 * s, 10 * s, "#6D4C41")
        for k in range(5):
            px = x + 26 * s + k * 32 * s
            out += line(px, y - 10 * s, px, y - 190 * s, "#8D6E63", 5 * s)
            out += poly([(px - 8 * s, y - 190 * s), (px, y - 222 * s), (px + 8 * s, y - 190 * s)], "#B0BEC5")
        return out

    body += target(1540, 760, 0.9)
    body += rack(1180, 760, 0.85)
    body += dummy(300, 800, 1.0)
    body += dummy(1700, 860, 1.15)
    body += dummy(760, 770, 0.8)
    # Barrels and a torch on each side.
    for bx, by, s in ((120, 900, 1.1), (205, 935, 1.0), (1830, 940, 1.2)):
        body += rect(bx - 40 * s, by - 100 * s, 80 * s, 100 * s, "#6D4C41", f' rx="{f(14 * s)}"')
        body += rect(bx - 42 * s, by - 80 * s, 84 * s, 8 * s, "#37474F")
        body += rect(bx - 42 * s, by - 30 * s, 84 * s, 8 * s, "#37474F")
    for i, (fx, fy) in enumerate(((620, 720), (1010, 720), (1400, 720))):
        body += glow(d, f"torch{i}", fx, fy - 190, 120, "#FFA726", 0.55)
        body += rect(fx - 5, fy - 170, 10, 170, "#3E2723")
        body += flame(fx, fy - 168, 18)
    body += motes(rng, 60, 0, 560, W, 1000, "#FFE0B2", 1.0, 2.4, 0.6)
    write(name, d.text() + body)


def bookshelf(rng, x, y, w, h, shelves, frame="#3E2723", back="#1F120D", palette=None, lean=0.1):
    """A case of books: a frame with shelves of spines in seeded colours and heights."""
    palette = palette or ["#8E2430", "#2E4A7D", "#3C6E47", "#7A5C2E", "#5B3A7A", "#A0522D", "#2F5F6F", "#C9A227"]
    out = rect(x, y, w, h, frame)
    inner = 14
    out += rect(x + inner, y + inner, w - 2 * inner, h - 2 * inner, back)
    row_h = (h - 2 * inner) / shelves
    for r in range(shelves):
        base = y + inner + (r + 1) * row_h
        bx = x + inner + 4
        while bx < x + w - inner - 14:
            bw = rng.uniform(10, 22)
            bh = row_h * rng.uniform(0.62, 0.9)
            colour = rng.choice(palette)
            if rng.random() < lean and bx + bw + 30 < x + w - inner:
                # A book leaning on its neighbour.
                out += poly([(bx, base - 2), (bx + bw, base - 2), (bx + bw + bh * 0.35, base - bh * 0.92),
                             (bx + bh * 0.35, base - bh * 0.96)], colour)
                bx += bw + bh * 0.35 + 2
                continue
            out += rect(bx, base - bh - 2, bw, bh, colour)
            out += rect(bx, base - bh * 0.82, bw, 3, shade(colour, 0.35), ' opacity="0.8"')
            out += rect(bx, base - bh * 0.28, bw, 2, shade(colour, 0.35), ' opacity="0.6"')
            bx += bw + rng.uniform(0.5, 2.5)
        out += rect(x + inner - 4, base - 2, w - 2 * inner + 8, 10, frame)
    return out


def headmistress_chamber():
    """The headmistress's study by night: a great gothic window, shelves, tapestries and a lit desk."""
    name = "headmistress_chamber"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    wall = d.linear("wall", [(0, top), (0.55, "#2A0D52"), (1, bottom)])
    body = rect(0, 0, W, H, wall)
    # Pilasters and a vaulted frieze.
    for i in range(9):
        x = i * 240 - 20
        body += rect(x, 0, 40, 820, "#3A1170", ' opacity="0.7"')
        body += rect(x + 6, 0, 6, 820, "#6A3FA0", ' opacity="0.35"')
    body += rect(0, 0, W, 60, "#22083F")
    for i in range(16):
        body += path(arch_path(i * 120, 60, 120, 50), "#2E0C58")

    cx = W / 2
    # The great window with the night beyond.
    night = d.linear("night", [(0, "#0D1140"), (1, "#3B2A8C")])
    body += glow(d, "windowGlow", cx, 380, 520, "#7E57C2", 0.45)
    body += path(pointed_arch_path(cx - 230, 760, 460, 640), "#1A0833")
    body += path(pointed_arch_path(cx - 200, 740, 400, 600), night)
    body += stars(rng, 90, cx - 190, 150, cx + 190, 720, "#E8EAF6")
    body += circle(cx + 70, 300, 58, "#EDE7F6")
    body += circle(cx + 92, 286, 50, "#211A5E", ' opacity="0.9"')
    for k in (-1, 0, 1):
        body += rect(cx + k * 100 - 5, 190, 10, 550, "#1A0833")
    for yy in (380, 560):
        body += rect(cx - 200, yy, 400, 10, "#1A0833")
    body += circle(cx, 255, 46, "none", ' stroke="#1A0833" stroke-width="10"')
    body += path(pointed_arch_path(cx - 230, 760, 460, 640), "none", ' stroke="#C69214" stroke-width="5" opacity="0.8"')
    # Moonlight falling onto the floor.
    beam = d.linear("beam", [(0, "#B39DDB", 0.28), (1, "#B39DDB", 0)])
    body += poly([(cx - 200, 740), (cx + 200, 740), (cx + 420, H), (cx - 380, H)], beam)

    # Shelves on both sides.
    body += bookshelf(rng, 40, 170, 460, 640, 5)
    body += bookshelf(rng, W - 500, 170, 460, 640, 5)
    # Tapestries with the sun and the moon.
    for tx, emblem in ((560, "sun"), (W - 700, "moon")):
        body += rect(tx, 140, 140, 420, "#6A1B9A")
        body += poly([(tx, 560), (tx + 70, 610), (tx + 140, 560)], "#6A1B9A")
        body += rect(tx + 10, 150, 120, 400, "none", ' stroke="#FFD54F" stroke-width="3" opacity="0.8"')
        body += rect(tx - 10, 130, 160, 14, "#C69214")
        if emblem == "sun":
            for a in range(12):
                t = a * math.pi / 6
                body += line(tx + 70 + 26 * math.cos(t), 330 + 26 * math.sin(t), tx + 70 + 48 * math.cos(t),
                             330 + 48 * math.sin(t), "#FFD54F", 4)
            body += circle(tx + 70, 330, 22, "#FFD54F")
        else:
            body += crescent(tx + 70, 330, 40, 24, "#E1BEE7")
        for k in range(3):
            body += circle(tx + 40 + k * 30, 470, 6, "#FFD54F")

    # Floor of polished stone.
    floor = d.linear("floor", [(0, "#1E0A36"), (1, bottom)])
    body += rect(0, 800, W, H - 800, floor)
    for k in range(1, 9):
        y = 800 + (k * k) * 4.2
        body += line(0, y, W, y, "#3A1C63", 2, ' opacity="0.5"')
    for k in range(-10, 11):
        body += line(cx + k * 60, 800, cx + k * 260, H, "#3A1C63", 2, ' opacity="0.4"')
    body += ellipse(cx, 960, 560, 110, "#4A148C", ' opacity="0.55"')
    body += ellipse(cx, 960, 520, 96, "none", ' stroke="#FFD54F" stroke-width="3" opacity="0.5"')
    body += ellipse(cx, 960, 440, 74, "none", ' stroke="#CE93D8" stroke-width="2" opacity="0.4"')

    # The desk with its orb and candles.
    wood = d.linear("desk", [(0, "#5D3A2A"), (1, "#2B1710")])
    body += rect(cx - 360, 740, 720, 28, "#6D4C41")
    body += rect(cx - 340, 768, 680, 160, wood)
    body += rect(cx - 300, 790, 200, 110, "none", ' stroke="#C69214" stroke-width="3" opacity="0.7"')
    body += rect(cx + 100, 790, 200, 110, "none", ' stroke="#C69214" stroke-width="3" opacity="0.7"')
    body += glow(d, "orbGlow", cx, 690, 170, "#B388FF", 0.6)
    body += circle(cx, 690, 48, d.radial("orb", [(0, "#F3E5F5"), (0.5, "#B388FF"), (1, "#4527A0")], 0.4, 0.35, 0.7))
    body += poly([(cx - 36, 742), (cx - 22, 726), (cx + 22, 726), (cx + 36, 742)], "#C69214")
    for i, (kx, kh) in enumerate(((cx - 250, 60), (cx - 210, 44), (cx + 230, 52))):
        body += glow(d, f"candle{i}", kx, 740 - kh - 14, 60, "#FFCA28", 0.5)
        body += rect(kx - 7, 740 - kh, 14, kh, "#FFF8E1")
        body += flame(kx, 740 - kh - 2, 8)
    body += rect(cx + 90, 718, 110, 22, "#8D2430")
    body += rect(cx + 96, 706, 100, 14, "#2E4A7D")
    # The chandelier.
    body += line(cx, 0, cx, 90, "#C69214", 3)
    body += ellipse(cx, 100, 150, 22, "none", ' stroke="#C69214" stroke-width="5"')
    for k in range(7):
        kx = cx - 140 + k * 46.6
        body += glow(d, f"chand{k}", kx, 78, 36, "#FFE082", 0.45)
        body += rect(kx - 4, 84, 8, 18, "#FFF8E1")
        body += flame(kx, 84, 6)
    body += motes(rng, 50, 100, 120, W - 100, 800, "#E1BEE7", 0.8, 2.2, 0.6)
    write(name, d.text() + body)


def battle_arena():
    """The arena under a blood-red sky: arched tiers full of onlookers, banners, braziers and sand."""
    name = "battle_arena"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    sky = d.linear("sky", [(0, top), (0.3, "#D84315"), (0.42, "#FF8A50"), (0.5, "#7F1D1D"), (1, bottom)])
    body = rect(0, 0, W, H, sky)
    body += glow(d, "sunGlow", 960, 420, 600, "#FFAB40", 0.5, "#FFE0B2")
    for i in range(6):
        cy = 90 + i * 48
        body += ellipse(rng.uniform(150, 1770), cy, rng.uniform(200, 420), rng.uniform(10, 20),
                        mix("#7F1D1D", "#FFAB91", i / 6), f' opacity="{0.3 + 0.06 * i:.2f}"')
    for k in range(8):
        bx, by = rng.uniform(100, 1800), rng.uniform(80, 300)
        body += path(f"M{f(bx - 12)} {f(by)} Q{f(bx - 6)} {f(by - 6)} {f(bx)} {f(by)} Q{f(bx + 6)} {f(by - 6)} "
                     f"{f(bx + 12)} {f(by)}", "none", ' stroke="#3B0A0A" stroke-width="2.5"')

    wall = d.linear("wall", [(0, "#6D2A1E"), (1, "#2A0E0A")])
    wall2 = d.linear("wall2", [(0, "#5A2218"), (1, "#1E0907")])
    # Three tiers of arches curving around the far side.
    tiers = [(560, 170, 26, 118, wall), (690, 150, 30, 108, wall2), (800, 120, 34, 90, wall)]
    for t, (base, h, count, aw, fill) in enumerate(tiers):
        sag = 40 + t * 20
        d_top = f"M-20 {base - h} Q{W / 2} {base - h + sag} {W + 20} {base - h} L{W + 20} {base} " \
                f"Q{W / 2} {base + sag} -20 {base} Z"
        body += path(d_top, fill)
        for i in range(count):
            x = -20 + (W + 40) * (i + 0.5) / count
            u = (x - W / 2) / (W / 2)
            y = base + sag * (1 - u * u) - 8
            w = (W + 40) / count * 0.62
            body += path(arch_path(x - w / 2, y, w, h * 0.72), "#180605")
            # Onlookers in the arches.
            for _ in range(3):
                px = x + rng.uniform(-w * 0.35, w * 0.35)
                py = y - rng.uniform(4, h * 0.3)
                body += circle(px, py - 12, 7, rng.choice(["#8D6E63", "#A1887F", "#6D4C41", "#FFCCBC"]))
                body += rect(px - 8, py - 6, 16, 16, rng.choice(["#B71C1C", "#F9A825", "#1565C0", "#4E342E"]))
        body += path(f"M-20 {base - h} Q{W / 2} {base - h + sag} {W + 20} {base - h}", "none",
                     ' stroke="#FFAB91" stroke-width="3" opacity="0.35"')
    # Banners hanging from the top tier.
    for i in range(9):
        x = 120 + i * 210
        u = (x - W / 2) / (W / 2)
        y = 390 + 40 * (1 - u * u)
        colour = "#B71C1C" if i % 2 == 0 else "#F9A825"
        body += rect(x - 30, y, 60, 150, colour)
        body += poly([(x - 30, y + 150), (x, y + 180), (x + 30, y + 150)], colour)
        body += rect(x - 34, y - 6, 68, 8, "#3E1F12")
        if i % 2 == 0:
            body += poly([(x, y + 40), (x + 16, y + 80), (x, y + 120), (x - 16, y + 80)], "#FFD54F")
        else:
            body += circle(x, y + 80, 18, "#B71C1C")

    # The floor: a great oval of sand with a marked ring.
    sand = d.radial("sand", [(0, "#C1784A"), (0.6, "#8A4A2C"), (1, "#3A1A0F")], 0.5, 0.3, 0.8)
    body += path(f"M-20 860 Q{W / 2} 800 {W + 20} 860 L{W + 20} {H + 10} L-20 {H + 10} Z", "#2A0E0A")
    body += ellipse(W / 2, 1010, 1150, 240, sand)
    body += ellipse(W / 2, 990, 600, 110, "none", ' stroke="#F4C28A" stroke-width="5" opacity="0.45"')
    body += ellipse(W / 2, 990, 560, 98, "none", ' stroke="#F4C28A" stroke-width="2" opacity="0.35"')
    for k in range(12):
        t = k * math.pi / 6
        body += circle(W / 2 + 580 * math.cos(t), 990 + 104 * math.sin(t), 8, "#F4C28A", ' opacity="0.4"')
    # The gate at the far end.
    body += path(arch_path(W / 2 - 120, 850, 240, 230), "#120404")
    for k in range(7):
        body += rect(W / 2 - 105 + k * 34, 640, 6, 210, "#5D4037")
    for k in range(5):
        body += rect(W / 2 - 108, 670 + k * 40, 216, 5, "#5D4037")
    body += path(arch_path(W / 2 - 120, 850, 240, 230), "none", ' stroke="#FFB74D" stroke-width="4" opacity="0.6"')
    # Braziers burning along the ring.
    for i, (bx, by, s) in enumerate(((260, 900, 1.3), (640, 860, 0.95), (1280, 860, 0.95), (1660, 900, 1.3))):
        body += glow(d, f"brazier{i}", bx, by - 120 * s, 170 * s, "#FF9100", 0.6)
        body += poly([(bx - 40 * s, by - 80 * s), (bx + 40 * s, by - 80 * s), (bx + 22 * s, by - 40 * s),
                      (bx - 22 * s, by - 40 * s)], "#4E342E")
        body += rect(bx - 8 * s, by - 40 * s, 16 * s, 40 * s, "#3E2723")
        body += rect(bx - 30 * s, by - 6 * s, 60 * s, 10 * s, "#3E2723")
        body += flame(bx, by - 80 * s, 30 * s, ("#FFF59D", "#FF9100", "#D84315"))
    body += motes(rng, 70, 0, 300, W, 1000, "#FFAB40", 1.0, 2.6, 0.8)
    write(name, d.text() + body)


def library():
    """The great library: vaulted bays of shelves, a ladder, hanging lamps and books adrift in the air."""
    name = "library"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    wall = d.linear("wall", [(0, top), (0.6, "#3A2620"), (1, bottom)])
    body = rect(0, 0, W, H, wall)
    cx = W / 2
    # The far bay: a tall window letting in dusty daylight between the stacks.
    body += path(arch_path(cx - 170, 700, 340, 560), "#2A1A14")
    window = d.linear("window", [(0, "#FFE0B2"), (1, "#FFB74D")])
    body += path(arch_path(cx - 140, 680, 280, 520), window)
    for k in (-1, 0, 1):
        body += rect(cx + k * 70 - 4, 220, 8, 460, "#4E342E")
    for yy in (330, 460, 580):
        body += rect(cx - 140, yy, 280, 8, "#4E342E")
    rays = d.linear("rays", [(0, "#FFE0B2", 0.35), (1, "#FFE0B2", 0)])
    body += poly([(cx - 140, 300), (cx + 140, 300), (cx + 520, H), (cx - 260, H)], rays)
    # Bays of shelves under arches, receding towards the window.
    for side in (-1, 1):
        for k, (w, h, y0) in enumerate(((330, 760, 90), (260, 600, 160), (200, 470, 215))):
            x = cx + side * (200 + [660, 380, 190][k]) - (w if side < 0 else 0)
            x = cx + side * [560, 390, 250][k] + (-w if side < 0 else 0)
            if side > 0:
                x = cx + [560, 390, 250][k] - 0
            if side < 0:
                x = cx - [560, 390, 250][k] - w
            body += bookshelf(rng, x, y0, w, h, [7, 6, 5][k], frame=["#4E342E", "#43291F", "#3A231B"][k],
                              back="#1B0F0A", lean=0.12)
            body += path(arch_path(x - 10, y0 + 10, w + 20, 90), ["#4E342E", "#43291F", "#3A231B"][k])
            body += path(arch_path(x + 14, y0 + 12, w - 28, 72), "#1B0F0A")
        # The nearest cases, cut by the edge of the picture.
        x = 0 if side < 0 else W - 300
        body += bookshelf(rng, x - (60 if side < 0 else -60), 20, 300, 880, 8, frame="#5D4037", back="#1B0F0A")
    # A rolling ladder against the right bay.
    lx = cx + 560 + 40
    body += line(lx, 120, lx + 60, 860, "#8D6E63", 10)
    body += line(lx + 90, 120, lx + 150, 860, "#8D6E63", 10)
    for k in range(14):
        t = k / 13
        body += line(lx + 60 * t, 130 + 720 * t, lx + 90 + 60 * t, 130 + 720 * t, "#A1887F", 7)
    # The floor and a reading table with an open, glowing book.
    floor = d.linear("floor", [(0, "#3A2620"), (1, bottom)])
    body += rect(0, 860, W, H - 860, floor)
    for k in range(12):
        body += line(cx + (k - 6) * 170, 860, cx + (k - 6) * 520, H, "#5D4037", 3, ' opacity="0.5"')
    body += rect(0, 856, W, 8, "#5D4037")
    body += rect(cx - 300, 820, 600, 24, "#6D4C41")
    body += rect(cx - 280, 844, 24, 140, "#4E342E")
    body += rect(cx + 256, 844, 24, 140, "#4E342E")
    body += glow(d, "bookGlow", cx, 790, 200, "#FFE082", 0.6)
    body += path(f"M{cx} 818 Q{cx - 70} 796 {cx - 140} 808 L{cx - 140} 822 Q{cx - 70} 810 {cx} 832 Z", "#FFF8E1")
    body += path(f"M{cx} 818 Q{cx + 70} 796 {cx + 140} 808 L{cx + 140} 822 Q{cx + 70} 810 {cx} 832 Z", "#FFF3E0")
    for k in range(4):
        body += line(cx - 120, 812 + k * 3, cx - 24, 818 + k * 3, "#8D6E63", 1, ' opacity="0.6"')
        body += line(cx + 24, 818 + k * 3, cx + 120, 812 + k * 3, "#8D6E63", 1, ' opacity="0.6"')
    for k in range(3):
        body += rect(cx + 170, 798 - k * 18, 90 - k * 8, 18, ["#8E2430", "#2E4A7D", "#3C6E47"][k])
    # Lamps hanging on long chains.
    for i, (hx, hy) in enumerate(((cx - 420, 300), (cx + 420, 300), (cx - 180, 200), (cx + 180, 200))):
        body += line(hx, 0, hx, hy - 40, "#3E2723", 3)
        body += glow(d, f"hang{i}", hx, hy, 130, "#FFCA28", 0.55)
        body += poly([(hx - 26, hy - 30), (hx + 26, hy - 30), (hx + 18, hy + 24), (hx - 18, hy + 24)], "#FFE082")
        body += poly([(hx - 32, hy - 30), (hx, hy - 52), (hx + 32, hy - 30)], "#3E2723")
        body += rect(hx - 20, hy + 24, 40, 8, "#3E2723")
    # Books drifting in the air, trailing sparks.
    for k in range(7):
        bx, by = rng.uniform(500, 1420), rng.uniform(180, 560)
        a = rng.uniform(-25, 25)
        colour = rng.choice(["#8E2430", "#2E4A7D", "#3C6E47", "#5B3A7A", "#C9A227"])
        body += (f'<g transform="translate({f(bx)} {f(by)}) rotate({f(a)}) scale(1.5)">'
                 f'<path d="M0 -2 Q-26 -30 -52 -20 L-50 14 Q-26 4 0 20 Z" fill="{colour}"/>'
                 f'<path d="M0 -2 Q26 -30 52 -20 L50 14 Q26 4 0 20 Z" fill="{shade(colour, 0.2)}"/>'
                 f'<path d="M0 2 Q-24 -24 -46 -16 L-45 8 Q-24 0 0 14 Z" fill="#FFF8E1"/>'
                 f'<path d="M0 2 Q24 -24 46 -16 L45 8 Q24 0 0 14 Z" fill="#FFF3E0"/>'
                 f'<path d="M-40 -8 Q-22 -16 -6 -2 M-40 -2 Q-22 -10 -6 4 M6 -2 Q22 -16 40 -8 M6 4 Q22 -10 40 -2" '
                 f'stroke="#BCAAA4" stroke-width="1" fill="none"/></g>\n')
        for j in range(4):
            body += circle(bx - 60 - j * 18 + rng.uniform(-6, 6), by + 10 + j * 8 + rng.uniform(-6, 6),
                           rng.uniform(1.5, 3), "#FFE082", f' opacity="{0.8 - j * 0.18:.2f}"')
    body += motes(rng, 80, 300, 100, 1620, 900, "#FFE0B2", 0.8, 2.0, 0.5)
    write(name, d.text() + body)


def courtyard():
    """The cloister garden at dusk: an arcade round a lawn, an old oak, a fountain and flower beds."""
    name = "courtyard"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    sky = d.linear("sky", [(0, top), (0.3, "#2E7D55"), (0.5, "#9CCC9C"), (0.56, "#CFE8C4"), (1, bottom)])
    body = rect(0, 0, W, H, sky)
    body += stars(rng, 40, 0, 0, W, 200, "#E8F5E9", fade_to=260)
    body += glow(d, "duskGlow", 960, 560, 700, "#F1F8E9", 0.4)
    # The far wing of the cloister with its roof and bell tower.
    body += rect(-10, 420, W + 20, 220, "#3B5A46")
    body += poly([(-10, 420), (W + 10, 420), (W + 10, 380), (-10, 380)], "#5D4037")
    for i in range(16):
        body += poly([(-10 + i * 124, 380), (52 + i * 124, 350), (114 + i * 124, 380)], "#6D4C41")
    body += rect(860, 170, 200, 260, "#466B53")
    body += poly([(840, 170), (960, 60), (1080, 170)], "#6D4C41")
    body += path(arch_path(915, 330, 90, 120), "#1D3326")
    body += circle(960, 292, 26, "#C69214")
    body += line(960, 60, 960, 20, "#3E2723", 4)
    body += line(944, 36, 976, 36, "#3E2723", 4)
    # Arches of the arcade, lit from within.
    inner = d.linear("arcLight", [(0, "#FFE082"), (1, "#F57F17")])
    for i in range(13):
        x = 40 + i * 142
        on = rng.random() < 0.45
        body += path(arch_path(x, 640, 104, 190), inner if on else "#1D3326")
        body += rect(x - 20, 450, 20, 190, "#5E7F68")
    body += rect(-10, 630, W + 20, 16, "#2E4A38")
    # Lawn, path and fountain.
    lawn = d.linear("lawn", [(0, "#4C8C4A"), (0.5, "#2E5E32"), (1, bottom)])
    body += rect(-10, 640, W + 20, H - 630, lawn)
    stone = d.linear("path", [(0, "#BCAAA4"), (1, "#5D4037")])
    body += poly([(900, 640), (1020, 640), (1400, H + 10), (520, H + 10)], stone)
    for k in range(9):
        y = 660 + k * k * 5.2
        half = 60 + (y - 640) * 0.95
        body += line(960 - half, y, 960 + half, y, "#8D6E63", 2, ' opacity="0.6"')
    body += ellipse(960, 800, 300, 70, "#8D8D8D")
    body += ellipse(960, 790, 280, 60, d.linear("pool", [(0, "#81D4FA"), (1, "#0277BD")]))
    body += ellipse(960, 790, 280, 60, "none", ' stroke="#ECEFF1" stroke-width="6"')
    body += rect(940, 650, 40, 140, "#B0BEC5")
    body += ellipse(960, 660, 90, 20, "#CFD8DC")
    body += ellipse(960, 654, 80, 14, "#4FC3F7")
    for k in range(9):
        a = -math.pi + k * math.pi / 8
        ex, ey = 960 + 130 * math.cos(a), 720 + 40 * abs(math.sin(a))
        body += path(f"M960 600 Q{f((960 + ex) / 2)} {f(520 + abs(math.cos(a)) * 30)} {f(ex)} {f(ey)}", "none",
                     ' stroke="#B3E5FC" stroke-width="4" opacity="0.75" stroke-linecap="round"')
    body += ellipse(960, 600, 10, 28, "#E1F5FE")
    # The old oak on the left and a young tree on the right.
    for tx, ty, s in ((330, 820, 1.0), (1640, 780, 0.75)):
        body += path(f"M{f(tx - 30 * s)} {ty} C{f(tx - 20 * s)} {f(ty - 160 * s)} {f(tx - 50 * s)} {f(ty - 260 * s)} "
                     f"{f(tx - 10 * s)} {f(ty - 380 * s)} L{f(tx + 20 * s)} {f(ty - 380 * s)} C{f(tx + 40 * s)} "
                     f"{f(ty - 260 * s)} {f(tx + 30 * s)} {f(ty - 160 * s)} {f(tx + 40 * s)} {ty} Z", "#4E342E")
        for k in range(26):
            a = rng.uniform(0, 2 * math.pi)
            rr = rng.uniform(0, 200 * s)
            lx = tx + math.cos(a) * rr * 1.3
            ly = ty - 420 * s + math.sin(a) * rr * 0.75
            r = rng.uniform(50, 95) * s
            body += circle(lx, ly, r, rng.choice(["#1B5E20", "#2E7D32", "#388E3C", "#256D2A"]))
        for k in range(14):
            a = rng.uniform(0, 2 * math.pi)
            rr = rng.uniform(0, 160 * s)
            body += circle(tx + math.cos(a) * rr * 1.2, ty - 470 * s + math.sin(a) * rr * 0.6, rng.uniform(26, 44) * s,
                           "#66BB6A", ' opacity="0.55"')
        body += ellipse(tx, ty + 6, 170 * s, 24 * s, "#0F2A12", ' opacity="0.5"')
    # Flower beds along the lawn.
    for bx, by in ((620, 900), (1300, 900), (160, 980), (1760, 980)):
        body += ellipse(bx, by, 170, 40, "#33691E")
        for _ in range(40):
            fx = bx + rng.uniform(-150, 150)
            fy = by + rng.uniform(-26, 20)
            body += circle(fx, fy, rng.uniform(4, 8), rng.choice(["#F48FB1", "#FFF176", "#CE93D8", "#FFFFFF", "#FF8A65"]))
    # Lanterns on posts along the path.
    for i, (lx, ly, s) in enumerate(((800, 700, 0.7), (1120, 700, 0.7), (680, 860, 1.0), (1240, 860, 1.0))):
        body += glow(d, f"lantern{i}", lx, ly - 130 * s, 90 * s, "#FFE082", 0.55)
        body += rect(lx - 4 * s, ly - 120 * s, 8 * s, 120 * s, "#263238")
        body += rect(lx - 12 * s, ly - 152 * s, 24 * s, 32 * s, "#FFF59D")
        body += poly([(lx - 16 * s, ly - 152 * s), (lx, ly - 168 * s), (lx + 16 * s, ly - 152 * s)], "#263238")
    body += motes(rng, 45, 0, 500, W, 1000, "#F0F4C3", 1.0, 2.6, 0.8)
    write(name, d.text() + body)


def starfield():
    """Open space: nebulae, constellations traced in gold, a ringed world and a falling star."""
    name = "starfield"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    body = rect(0, 0, W, H, d.linear("space", [(0, top), (0.55, "#0B0F3A"), (1, bottom)]))
    # Nebula clouds: overlapping soft lights in violet, rose and blue.
    clouds = [("#7C4DFF", 0.28), ("#E040FB", 0.18), ("#448AFF", 0.25), ("#00B8D4", 0.12), ("#FF4081", 0.12)]
    for k in range(14):
        colour, opacity = clouds[k % len(clouds)]
        cx = 500 + 900 * (k / 13) + rng.uniform(-200, 200)
        cy = 330 + 220 * math.sin(k * 0.7) + rng.uniform(-60, 60)
        body += glow(d, f"neb{k}", cx, cy, rng.uniform(220, 420), colour, opacity)
    body += stars(rng, 520, 0, 0, W, H, "#FFFFFF", sizes=(0.6, 0.8, 1.0, 1.2, 1.6, 2.0))
    body += stars(rng, 40, 0, 0, W, H, "#FFE082", sizes=(1.4, 2.4, 3.2))
    # Constellations: a few figures of bright stars joined by faint lines.
    figures = [[(260, 180), (340, 230), (420, 210), (500, 280), (460, 360), (380, 330)],
               [(1380, 120), (1460, 170), (1540, 150), (1600, 230), (1700, 260)],
               [(1180, 520), (1260, 470), (1350, 500), (1330, 590), (1240, 610), (1180, 520)]]
    for figure in figures:
        for (x1, y1), (x2, y2) in zip(figure, figure[1:]):
            body += line(x1, y1, x2, y2, "#FFD54F", 1.6, ' opacity="0.45"')
        for (x, y) in figure:
            body += glow(d, f"cst{int(x)}_{int(y)}", x, y, 18, "#FFF8E1", 0.8)
            body += circle(x, y, 3.2, "#FFFDE7")
    # A ringed world low on the left.
    px, py, pr = 380, 760, 170
    body += glow(d, "worldGlow", px, py, pr * 1.8, "#536DFE", 0.35)
    body += (f'<g transform="rotate(-18 {px} {py})">'
             + ellipse(px, py, pr * 2.0, pr * 0.42, "none", ' stroke="#9FA8DA" stroke-width="14" opacity="0.55"')
             + "</g>\n")
    body += circle(px, py, pr, d.radial("world", [(0, "#7986CB"), (0.55, "#3949AB"), (1, "#0D1240")], 0.35, 0.3, 0.8))
    for k in range(4):
        body += (f'<g transform="rotate(-18 {px} {py})">'
                 + ellipse(px, py - 80 + k * 46, pr * math.sqrt(max(0.0, 1 - ((-80 + k * 46) / pr) ** 2)) * 0.98, 9,
                           "#C5CAE9", ' opacity="0.18"')
                 + "</g>\n")
    front = f"M{px - pr * 2.0} {py} A{pr * 2.0} {pr * 0.42} 0 0 0 {px + pr * 2.0} {py}"
    body += (f'<g transform="rotate(-18 {px} {py})"><path d="{front}" fill="none" stroke="#C5CAE9" '
             f'stroke-width="14" opacity="0.75"/></g>\n')
    # A small moon and a falling star.
    body += circle(640, 600, 26, d.radial("moonlet", [(0, "#ECEFF1"), (1, "#78909C")], 0.35, 0.3, 0.8))
    trail = d.linear("trail", [(0, "#FFFFFF", 0), (1, "#FFFFFF", 0.9)], user=(1280, 90, 1560, 250))
    body += poly([(1280, 86), (1560, 246), (1556, 254)], trail)
    body += glow(d, "fallGlow", 1560, 250, 26, "#FFFFFF", 0.9)
    body += glow(d, "horizon", 960, 1250, 900, "#3D5AFE", 0.35)
    write(name, d.text() + body)


def void():
    """The void between worlds: black depths, a rift of violet light, rings and shards adrift."""
    name = "void"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    body = rect(0, 0, W, H, d.linear("depth", [(0, top), (0.5, "#05030A"), (1, bottom)]))
    body += glow(d, "haze", 960, 480, 760, "#311B92", 0.35)
    body += stars(rng, 120, 0, 0, W, H, "#B39DDB", sizes=(0.6, 0.8, 1.0, 1.3))
    # Rings of faint light around the rift.
    for k in range(7):
        rx = 220 + k * 120
        body += ellipse(960, 480, rx, rx * 0.32, "none",
                        f' stroke="#7C4DFF" stroke-width="{f(2.5 - k * 0.25)}" opacity="{0.38 - k * 0.045:.2f}"')
    # The rift itself: a tall lens of light, white at its heart.
    body += glow(d, "riftGlow", 960, 480, 420, "#7C4DFF", 0.55, "#B388FF")
    body += path("M960 150 C1010 320 1010 640 960 810 C910 640 910 320 960 150 Z",
                 d.linear("riftOuter", [(0, "#7C4DFF", 0), (0.5, "#B388FF"), (1, "#7C4DFF", 0)]))
    body += path("M960 230 C985 360 985 600 960 730 C935 600 935 360 960 230 Z",
                 d.linear("riftInner", [(0, "#FFFFFF", 0), (0.5, "#FFFFFF"), (1, "#FFFFFF", 0)]))
    # Shards of broken ground drifting, lit on their upper edges by the rift.
    for k in range(16):
        side = -1 if k % 2 == 0 else 1
        sx = 960 + side * rng.uniform(180, 860)
        sy = rng.uniform(120, 980)
        size = rng.uniform(24, 90) * (1.4 if sy > 760 else 1.0)
        n = rng.randint(5, 7)
        shard = []
        for i in range(n):
            a = 2 * math.pi * i / n + rng.uniform(-0.3, 0.3)
            rr = size * rng.uniform(0.6, 1.0) * (1.5 if math.sin(a) > 0 else 1.0)
            shard.append((sx + rr * math.cos(a), sy + rr * math.sin(a) * 0.8))
        body += poly(shard, "#0D0A16")
        rim = [p for p in shard if p[1] <= sy]
        if len(rim) >= 2:
            body += f'<polyline points="{pts(rim)}" fill="none" stroke="#9575CD" stroke-width="2" opacity="0.7"/>\n'
    body += motes(rng, 90, 0, 0, W, H, "#B388FF", 0.8, 2.6, 0.7)
    write(name, d.text() + body)


def throne_room():
    """The throne hall in the glow of the sun: columns, tall windows, banners and a golden throne."""
    name = "throne_room"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    body = rect(0, 0, W, H, d.linear("hall", [(0, top), (0.35, "#E65100"), (0.7, "#4E1A00"), (1, bottom)]))
    cx = W / 2
    # The far wall: a great sun disc above the throne, windows either side pouring light.
    body += glow(d, "sunGlow", cx, 330, 520, "#FFE0B2", 0.6, "#FFFDE7")
    for k in range(24):
        a = k * math.pi / 12
        r1, r2 = 150, 250 if k % 2 == 0 else 205
        w = 0.06
        body += poly([(cx + r1 * math.cos(a - w), 330 + r1 * math.sin(a - w)),
                      (cx + r2 * math.cos(a), 330 + r2 * math.sin(a)),
                      (cx + r1 * math.cos(a + w), 330 + r1 * math.sin(a + w))], "#FFD54F", ' opacity="0.85"')
    body += circle(cx, 330, 140, d.radial("disc", [(0, "#FFF8E1"), (0.7, "#FFCA28"), (1, "#FF8F00")]))
    body += circle(cx, 330, 110, "none", ' stroke="#E65100" stroke-width="4" opacity="0.5"')
    for side in (-1, 1):
        for k in range(2):
            wx = cx + side * (380 + k * 260) - 60
            body += path(arch_path(wx, 640, 120, 420), "#5D1F00")
            body += path(arch_path(wx + 12, 630, 96, 400), d.linear(f"win{side}{k}", [(0, "#FFF3E0"), (1, "#FFB300")]))
            body += rect(wx + 56, 240, 8, 390, "#5D1F00")
            body += rect(wx + 12, 430, 96, 8, "#5D1F00")
            beam = d.linear(f"beam{side}{k}", [(0, "#FFE0B2", 0.3), (1, "#FFE0B2", 0)])
            body += poly([(wx + 12, 640), (wx + 108, 640), (wx + 108 + side * 220, H), (wx + 12 + side * 120, H)], beam)
    # Columns in two rows, nearer ones larger.
    col = d.linear("column", [(0, "#8D3A00"), (0.45, "#FFB74D"), (1, "#6D2600")], 0, 0, 1, 0)
    for side in (-1, 1):
        for k, (x_off, w, top_y) in enumerate(((300, 70, 120), (560, 100, 40), (860, 150, -20))):
            x = cx + side * x_off - w / 2
            body += rect(x, top_y, w, 900 - top_y, col)
            body += rect(x - w * 0.18, 880 - k * 10, w * 1.36, 30 + k * 10, "#6D2600")
            body += rect(x - w * 0.18, top_y, w * 1.36, 26 + k * 8, "#6D2600")
            for j in range(3):
                body += rect(x + w * (0.2 + j * 0.25), top_y + 30, 3 + k, 840 - top_y, "#5D1F00", ' opacity="0.35"')
    # Banners between the near columns.
    for side in (-1, 1):
        bx = cx + side * 710
        body += rect(bx - 50, 80, 100, 420, "#B71C1C")
        body += poly([(bx - 50, 500), (bx, 560), (bx + 50, 500)], "#B71C1C")
        body += rect(bx - 58, 70, 116, 14, "#FFD54F")
        body += rect(bx - 40, 90, 80, 400, "none", ' stroke="#FFD54F" stroke-width="3"')
        body += circle(bx, 260, 26, "#FFD54F")
        for a in range(8):
            t = a * math.pi / 4
            body += line(bx + 32 * math.cos(t), 260 + 32 * math.sin(t), bx + 44 * math.cos(t), 260 + 44 * math.sin(t),
                         "#FFD54F", 4)
    # The dais, its steps and the throne.
    body += rect(cx - 400, 760, 800, 30, "#8D3A00")
    for k in range(4):
        w = 520 + k * 120
        body += rect(cx - w / 2, 790 + k * 26, w, 26, mix("#7A2E00", "#3E1400", k / 4))
        body += rect(cx - w / 2, 790 + k * 26, w, 3, "#FFB74D", ' opacity="0.5"')
    gold = d.linear("throneGold", [(0, "#FFECB3"), (0.5, "#FFB300"), (1, "#B26A00")], 0, 0, 1, 1)
    body += path(f"M{cx - 110} 780 L{cx - 110} 520 C{cx - 110} 430 {cx - 60} 400 {cx} 380 "
                 f"C{cx + 60} 400 {cx + 110} 430 {cx + 110} 520 L{cx + 110} 780 Z", gold)
    body += path(f"M{cx - 80} 700 L{cx - 80} 530 C{cx - 80} 460 {cx - 40} 440 {cx} 425 "
                 f"C{cx + 40} 440 {cx + 80} 460 {cx + 80} 530 L{cx + 80} 700 Z", "#B71C1C")
    body += rect(cx - 150, 690, 300, 40, gold)
    body += rect(cx - 150, 730, 40, 50, gold)
    body += rect(cx + 110, 730, 40, 50, gold)
    body += circle(cx, 470, 20, "#FFF8E1")
    body += poly([(cx - 40, 380), (cx - 24, 340), (cx - 8, 370), (cx, 330), (cx + 8, 370), (cx + 24, 340),
                  (cx + 40, 380)], gold)
    # The carpet running to the dais over a polished floor.
    floor = d.linear("floor", [(0, "#5A1E00"), (1, bottom)])
    body += poly([(-10, 900), (W + 10, 900), (W + 10, H + 10), (-10, H + 10)], floor)
    for k in range(10):
        body += line(cx + (k - 5) * 240, 900, cx + (k - 5) * 700, H, "#8D3A00", 2, ' opacity="0.5"')
    body += poly([(cx - 170, 894), (cx + 170, 894), (cx + 420, H + 10), (cx - 420, H + 10)], "#B71C1C")
    body += poly([(cx - 150, 894), (cx + 150, 894), (cx + 380, H + 10), (cx - 380, H + 10)], "none",
                 ' stroke="#FFD54F" stroke-width="4"')
    # Braziers at the foot of the dais.
    for i, bx in enumerate((cx - 470, cx + 470)):
        body += glow(d, f"brazier{i}", bx, 760, 160, "#FFAB40", 0.6)
        body += poly([(bx - 44, 800), (bx + 44, 800), (bx + 24, 850), (bx - 24, 850)], "#6D2600")
        body += rect(bx - 10, 850, 20, 60, "#4E1A00")
        body += flame(bx, 800, 30)
    body += motes(rng, 70, 0, 100, W, 1000, "#FFE0B2", 1.0, 2.6, 0.8)
    write(name, d.text() + body)


def crystal(rng, x, y, h, w, lean, light, dark):
    """A faceted crystal standing on (x, y), leaning by `lean` degrees."""
    tip = (x + math.tan(math.radians(lean)) * h, y - h)
    shoulder = h * 0.78
    l = (x - w / 2 + math.tan(math.radians(lean)) * shoulder, y - shoulder)
    r = (x + w / 2 + math.tan(math.radians(lean)) * shoulder, y - shoulder)
    out = poly([(x - w / 2, y), l, tip, r, (x + w / 2, y)], dark)
    mid = (x + math.tan(math.radians(lean)) * shoulder + w * 0.08, y - shoulder)
    out += poly([(x - w / 2, y), l, tip, mid, (x + w * 0.05, y)], light)
    out += poly([l, tip, mid], "#FFFFFF", ' opacity="0.35"')
    return out


def crystal_chamber():
    """A cave of crystals: clusters of glowing stone, a great heart crystal and a still pool."""
    name = "crystal_chamber"
    rng = random.Random(name)
    top, bottom = GRADIENTS[name]
    d = Defs()
    body = rect(0, 0, W, H, d.linear("cave", [(0, top), (0.5, "#0B3A4A"), (1, bottom)]))
    cx = W / 2
    body += glow(d, "heartGlow", cx, 500, 640, "#18FFFF", 0.35, "#E0F7FA")
    # The cave's far wall and its frame of rock.
    body += ridge(rng, 780, 260, 90, "#0A2E3A", jag=0.8, extra=' opacity="0.85"')
    rock = d.linear("rock", [(0, "#062028"), (1, "#1B0A33")])
    left = [(-10, -10), (420, -10), (300, 140), (360, 260), (220, 420), (260, 600), (120, 760), (160, 900),
            (-10, 1000)]
    right = [(W + 10, -10), (W - 380, -10), (W - 300, 160), (W - 380, 300), (W - 230, 460), (W - 270, 640),
             (W - 120, 780), (W - 170, 940), (W + 10, 1000)]
    body += poly(left, rock)
    body += poly(right, rock)
    # Stalactites along the roof.
    body += rect(-10, -10, W + 20, 80, "#062028")
    x = 300
    while x < W - 300:
        length = rng.uniform(60, 220)
        wdt = rng.uniform(30, 70)
        body += poly([(x, 60), (x + wdt / 2, 60 + length), (x + wdt, 60)], "#062028")
        body += poly([(x + wdt * 0.5, 60), (x + wdt / 2, 60 + length), (x + wdt * 0.62, 60)], "#0E4A5A",
                     ' opacity="0.6"')
        x += wdt + rng.uniform(10, 60)
    # The still pool reflecting the light.
    pool = d.linear("pool", [(0, "#4DD0E1"), (0.5, "#00838F"), (1, "#311B92")])
    floor = d.linear("floor", [(0, "#0A2E3A"), (1, bottom)])
    body += rect(-10, 820, W + 20, H - 810, floor)
    body += ellipse(cx, 900, 620, 90, pool, ' opacity="0.85"')
    for k in range(6):
        body += ellipse(cx + rng.uniform(-300, 300), 880 + k * 12, rng.uniform(60, 200), 3, "#E0F7FA",
                        f' opacity="{0.25 + 0.05 * k:.2f}"')
    # The heart crystal on its rock.
    body += ellipse(cx, 800, 180, 40, "#062028")
    body += glow(d, "heartCore", cx, 560, 260, "#84FFFF", 0.6, "#FFFFFF")
    body += crystal(rng, cx, 800, 440, 150, 0, "#B2EBF2", "#00ACC1")
    body += crystal(rng, cx - 110, 800, 240, 80, -14, "#CE93D8", "#7B1FA2")
    body += crystal(rng, cx + 110, 800, 260, 84, 12, "#80DEEA", "#00838F")
    # Clusters of crystals about the cave.
    for k in range(11):
        side = -1 if k % 2 == 0 else 1
        base_x = cx + side * rng.uniform(380, 820)
        base_y = rng.uniform(760, 1000)
        scale = 0.6 + (base_y - 760) / 240 * 0.8
        glow_colour = "#E040FB" if k % 3 == 0 else "#18FFFF"
        body += glow(d, f"cluster{k}", base_x, base_y - 90 * scale, 150 * scale, glow_colour, 0.35)
        for j in range(rng.randint(3, 5)):
            light, dark = (("#E1BEE7", "#8E24AA") if k % 3 == 0 else ("#B2EBF2", "#0097A7"))
            body += crystal(rng, base_x + rng.uniform(-60, 60) * scale, base_y, rng.uniform(80, 220) * scale,
                            rng.uniform(34, 60) * scale, rng.uniform(-28, 28), light, dark)
    # Crystals hanging from the roof, catching the light.
    for k in range(6):
        hx = rng.uniform(420, W - 420)
        body += (f'<g transform="translate({f(hx)} 60) scale(1 -1) translate({f(-hx)} -60)">'
                 + crystal(rng, hx, 60, rng.uniform(70, 150), rng.uniform(26, 40), rng.uniform(-10, 10), "#80DEEA",
                           "#006064") + "</g>\n")
    body += motes(rng, 90, 200, 80, W - 200, 980, "#E0F7FA", 1.0, 2.8, 0.85)
    write(name, d.text() + body)


SCENES = [academy_entrance, training_grounds, headmistress_chamber, battle_arena, library, courtyard,
          starfield, void, throne_room, crystal_chamber]

if __name__ == "__main__":
    for scene in SCENES:
        scene()
