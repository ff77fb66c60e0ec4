#!/usr/bin/env python3
"""Writes the story's illustrations: assets/story/illustrations/<path>.svg.

Each picture is a vector drawing built from shapes and gradients. Scattered details (stars, grass,
window lights) are seeded by the file's path, so running the script again gives the same files.
"""
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "story", "illustrations")


def write(path, width, height, body):
    full = os.path.join(OUT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
                f'viewBox="0 0 {width} {height}">\n')
        f.write(body)
        f.write("</svg>\n")


def fmt(v):
    return f"{v:.1f}".rstrip("0").rstrip(".")


def stars(rng, count, x0, y0, x1, y1, colour="#FFF8E1"):
    out = []
    for _ in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        r = rng.choice([0.6, 0.8, 1.0, 1.3, 1.8])
        o = rng.uniform(0.35, 0.95)
        out.append(f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="{fmt(r)}" fill="{colour}" opacity="{o:.2f}"/>')
        if r >= 1.8:
            out.append(f'<path d="M{fmt(x - 5)} {fmt(y)} L{fmt(x + 5)} {fmt(y)} M{fmt(x)} {fmt(y - 5)} '
                       f'L{fmt(x)} {fmt(y + 5)}" stroke="{colour}" stroke-width="0.6" opacity="{o * 0.7:.2f}"/>')
    return "\n".join(out) + "\n"


def sun_rays(cx, cy, inner, outer, count, colour):
    out = []
    for i in range(count):
        a = 2 * math.pi * i / count
        w = 0.07 if i % 2 == 0 else 0.04
        length = outer if i % 2 == 0 else outer * 0.8
        p1 = (cx + inner * math.cos(a - w), cy + inner * math.sin(a - w))
        p2 = (cx + length * math.cos(a), cy + length * math.sin(a))
        p3 = (cx + inner * math.cos(a + w), cy + inner * math.sin(a + w))
        out.append(f'<polygon points="{fmt(p1[0])},{fmt(p1[1])} {fmt(p2[0])},{fmt(p2[1])} '
                   f'{fmt(p3[0])},{fmt(p3[1])}" fill="{colour}"/>')
    return "\n".join(out) + "\n"


def fool_card():
    """Card 0, the Fool: a wanderer steps off a cliff at dawn, a small dog leaping at his heel."""
    path = "arcana/the_fool_card.svg"
    rng = random.Random(path)
    w, h = 400, 660
    body = f"""<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#1A237E"/>
    <stop offset="0.45" stop-color="#5E35B1"/>
    <stop offset="0.75" stop-color="#FF8F00"/>
    <stop offset="1" stop-color="#FFE082"/>
  </linearGradient>
  <radialGradient id="sun" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#FFFDE7"/>
    <stop offset="0.6" stop-color="#FFEB3B"/>
    <stop offset="1" stop-color="#FFA000"/>
  </radialGradient>
  <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#FFF59D" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#FFF59D" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="cliff" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6D4C41"/>
    <stop offset="1" stop-color="#3E2723"/>
  </linearGradient>
  <linearGradient id="tunic" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#FFD54F"/>
    <stop offset="1" stop-color="#F57F17"/>
  </linearGradient>
  <linearGradient id="gold" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#FFE082"/>
    <stop offset="0.5" stop-color="#C69214"/>
    <stop offset="1" stop-color="#FFECB3"/>
  </linearGradient>
  <linearGradient id="abyss" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#FFE082" stop-opacity="0"/>
    <stop offset="1" stop-color="#311B92" stop-opacity="0.9"/>
  </linearGradient>
</defs>
<rect width="{w}" height="{h}" rx="22" fill="#120D24"/>
<g>
  <rect x="30" y="70" width="340" height="500" fill="url(#sky)"/>
{stars(rng, 55, 34, 74, 366, 300)}  <circle cx="292" cy="160" r="110" fill="url(#glow)"/>
{sun_rays(292, 160, 42, 84, 24, "#FFD54F")}  <circle cx="292" cy="160" r="40" fill="url(#sun)"/>
  <polygon points="30,420 95,330 140,380 205,290 262,370 310,320 370,400 370,470 30,470" fill="#4527A0" opacity="0.85"/>
  <polygon points="30,440 80,395 130,430 190,380 250,430 300,400 370,445 370,480 30,480" fill="#311B92"/>
  <rect x="240" y="470" width="130" height="100" fill="url(#abyss)"/>
  <path d="M30 470 L30 570 L290 570 L290 498 C272 486 262 472 248 466 C200 450 120 452 30 470 Z" fill="url(#cliff)"/>
  <path d="M30 474 C110 458 196 456 246 470" stroke="#8D6E63" stroke-width="4" fill="none"/>
"""
    # Tufts of grass along the cliff top.
    for _ in range(26):
        x = rng.uniform(36, 240)
        y = 470 - (x - 30) * 0.02 + rng.uniform(-3, 3)
        hgt = rng.uniform(6, 13)
        body += (f'  <path d="M{fmt(x)} {fmt(y)} l{fmt(-2)} {fmt(-hgt)} M{fmt(x)} {fmt(y)} l{fmt(2.5)} '
                 f'{fmt(-hgt * 0.8)}" stroke="#9CCC65" stroke-width="1.6" stroke-linecap="round"/>\n')
    body += """  <!-- the wanderer -->
  <g transform="translate(168 300)">
    <path d="M-6 110 L-22 166 L-12 168 L2 118 Z" fill="#4E342E"/>
    <path d="M10 110 L34 160 L44 154 L22 108 Z" fill="#5D4037"/>
    <path d="M-26 38 C-30 70 -28 96 -18 118 L30 118 C38 96 36 64 28 38 Z" fill="url(#tunic)"/>
    <path d="M-22 60 L30 60 M-24 84 L33 84" stroke="#E65100" stroke-width="2" opacity="0.6"/>
    <circle cx="-6" cy="72" r="4" fill="#FFF3E0"/><circle cx="12" cy="96" r="4" fill="#FFF3E0"/>
    <path d="M-27 100 C-6 106 16 106 34 100 L35 108 C16 114 -6 114 -26 108 Z" fill="#6D4C41"/>
    <rect x="0" y="100" width="9" height="9" rx="1.5" fill="#FFD54F"/>
    <path d="M-16 40 C-6 50 14 50 22 40" stroke="#FFF8E1" stroke-width="4" fill="none" stroke-linecap="round"/>
    <path d="M-24 42 C-46 30 -58 6 -60 -14" stroke="#FFE0B2" stroke-width="9" stroke-linecap="round" fill="none"/>
    <circle cx="-61" cy="-20" r="7" fill="#FFFFFF"/><circle cx="-61" cy="-20" r="3" fill="#F8BBD0"/>
    <path d="M26 44 C40 30 52 10 60 -6" stroke="#FFE0B2" stroke-width="9" stroke-linecap="round" fill="none"/>
    <path d="M40 40 L78 -40" stroke="#6D4C41" stroke-width="5" stroke-linecap="round"/>
    <path d="M66 -62 C88 -70 100 -52 92 -36 C84 -24 66 -26 62 -40 C60 -50 60 -58 66 -62 Z" fill="#C62828"/>
    <path d="M70 -56 C80 -58 88 -50 86 -42" stroke="#EF9A9A" stroke-width="2" fill="none"/>
    <circle cx="2" cy="18" r="20" fill="#FFE0B2"/>
    <path d="M-4 22 C2 28 10 26 14 20" stroke="#8D6E63" stroke-width="2" fill="none" stroke-linecap="round"/>
    <circle cx="-4" cy="14" r="2.2" fill="#3E2723"/><circle cx="10" cy="13" r="2.2" fill="#3E2723"/>
    <path d="M-20 6 C-16 -18 16 -22 24 2 C10 -4 -6 -2 -20 6 Z" fill="#2E7D32"/>
    <path d="M20 -2 C34 -26 54 -30 62 -24 C48 -20 36 -10 28 2 Z" fill="#E53935"/>
  </g>
  <!-- the little dog -->
  <g transform="translate(104 420)">
    <path d="M-22 22 C-24 6 -8 -6 10 -4 C22 -3 28 6 26 18 C20 26 -10 30 -22 22 Z" fill="#FAFAFA"/>
    <circle cx="26" cy="-6" r="11" fill="#FAFAFA"/>
    <path d="M22 -16 L18 -30 L30 -18 Z" fill="#E0E0E0"/>
    <circle cx="30" cy="-8" r="1.8" fill="#212121"/>
    <path d="M-20 20 L-34 34 M-8 26 L-14 42 M14 24 L18 40 M22 18 L34 30" stroke="#FAFAFA" stroke-width="5" stroke-linecap="round"/>
    <path d="M-22 10 C-34 2 -36 -10 -30 -16" stroke="#FAFAFA" stroke-width="4" fill="none" stroke-linecap="round"/>
  </g>
</g>
<!-- the card's margin, drawn over the picture so nothing spills past the window -->
<path fill-rule="evenodd" fill="#120D24" d="M22 0 H378 A22 22 0 0 1 400 22 V638 A22 22 0 0 1 378 660 H22 A22 22 0 0 1 0 638 V22 A22 22 0 0 1 22 0 Z M40 70 H360 A10 10 0 0 1 370 80 V560 A10 10 0 0 1 360 570 H40 A10 10 0 0 1 30 560 V80 A10 10 0 0 1 40 70 Z"/>
<rect x="8" y="8" width="384" height="644" rx="18" fill="none" stroke="url(#gold)" stroke-width="5"/>
<rect x="30" y="70" width="340" height="500" rx="10" fill="none" stroke="url(#gold)" stroke-width="3"/>
<circle cx="200" cy="40" r="22" fill="#1E1638" stroke="url(#gold)" stroke-width="2.5"/>
<text x="200" y="49" text-anchor="middle" font-family="Linux Libertine O, DejaVu Serif, serif" font-size="26" fill="#FFE082">0</text>
<path d="M70 590 L330 590 L346 614 L330 638 L70 638 L54 614 Z" fill="#1E1638" stroke="url(#gold)" stroke-width="2.5"/>
<text x="200" y="623" text-anchor="middle" font-family="Linux Libertine O, DejaVu Serif, serif" font-size="26" letter-spacing="6" fill="#FFE082">THE FOOL</text>
"""
    write(path, w, h, body)


def academy_gates():
    """The Academy of the Zephyn at dusk: twin towers, an open gate and the lanterns along the road."""
    path = "places/academy_gates.svg"
    rng = random.Random(path)
    w, h = 640, 400
    body = f"""<defs>
  <linearGradient id="dusk" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#0D1442"/>
    <stop offset="0.55" stop-color="#3949AB"/>
    <stop offset="0.85" stop-color="#8E6CC8"/>
    <stop offset="1" stop-color="#F48FB1"/>
  </linearGradient>
  <radialGradient id="moon" cx="0.4" cy="0.4" r="0.6">
    <stop offset="0" stop-color="#FFFFFF"/>
    <stop offset="1" stop-color="#C5CAE9"/>
  </radialGradient>
  <radialGradient id="lamp" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#FFE082" stop-opacity="0.9"/>
    <stop offset="1" stop-color="#FFE082" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="stone" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#3B3561"/>
    <stop offset="1" stop-color="#1B1736"/>
  </linearGradient>
  <linearGradient id="road" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6A5B8E"/>
    <stop offset="1" stop-color="#2A2345"/>
  </linearGradient>
  <linearGradient id="gateLight" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#FFF3C4"/>
    <stop offset="1" stop-color="#FFB74D"/>
  </linearGradient>
</defs>
<rect width="{w}" height="{h}" fill="url(#dusk)"/>
{stars(rng, 80, 0, 0, w, 210)}<circle cx="520" cy="78" r="34" fill="url(#moon)"/>
<circle cx="534" cy="70" r="30" fill="#0D1442" opacity="0.35"/>
<path d="M0 300 C90 262 170 282 250 266 C340 248 420 276 520 258 C570 250 610 262 640 270 L640 400 L0 400 Z" fill="#221C45"/>
<!-- towers and wall -->
<rect x="150" y="150" width="70" height="170" fill="url(#stone)"/>
<rect x="420" y="150" width="70" height="170" fill="url(#stone)"/>
<polygon points="140,152 185,74 230,152" fill="#4A148C"/>
<polygon points="410,152 455,74 500,152" fill="#4A148C"/>
<path d="M185 74 L185 52 M455 74 L455 52" stroke="#FFD54F" stroke-width="2"/>
<path d="M185 54 L200 59 L185 64 Z M455 54 L470 59 L455 64 Z" fill="#FFD54F"/>
<rect x="220" y="200" width="200" height="120" fill="url(#stone)"/>
"""
    for x in range(220, 420, 20):
        body += f'<rect x="{x}" y="190" width="12" height="12" fill="url(#stone)"/>\n'
    body += """<path d="M276 320 L276 252 C276 220 364 220 364 252 L364 320 Z" fill="url(#gateLight)"/>
<path d="M276 320 L276 252 C276 220 364 220 364 252 L364 320" fill="none" stroke="#C69214" stroke-width="5"/>
<path d="M320 228 L320 320" stroke="#C69214" stroke-width="2" opacity="0.6"/>
<circle cx="320" cy="206" r="10" fill="none" stroke="#FFD54F" stroke-width="2.5"/>
<path d="M320 196 L320 216 M310 206 L330 206" stroke="#FFD54F" stroke-width="1.5"/>
"""
    # Lit windows of the towers, a few dark.
    for tx in (160, 430):
        for row in range(4):
            for col in range(2):
                lit = rng.random() < 0.7
                colour = "#FFE082" if lit else "#2A2448"
                body += (f'<rect x="{tx + 10 + col * 28}" y="{170 + row * 34}" width="14" height="20" rx="7" '
                         f'fill="{colour}"/>\n')
    body += """<path d="M276 320 L364 320 L470 400 L170 400 Z" fill="url(#road)"/>
<path d="M320 326 L320 400" stroke="#FFE082" stroke-width="2" stroke-dasharray="8 10" opacity="0.45"/>
"""
    # Lanterns along the road, nearer ones larger.
    for i, t in enumerate((0.15, 0.45, 0.85)):
        for side in (-1, 1):
            y = 322 + t * 70
            spread = 50 + t * 110
            x = 320 + side * spread
            s = 0.6 + t * 0.8
            body += (f'<circle cx="{fmt(x)}" cy="{fmt(y - 40 * s)}" r="{fmt(26 * s)}" fill="url(#lamp)"/>\n'
                     f'<path d="M{fmt(x)} {fmt(y)} L{fmt(x)} {fmt(y - 36 * s)}" stroke="#1B1736" '
                     f'stroke-width="{fmt(3 * s)}"/>\n'
                     f'<rect x="{fmt(x - 5 * s)}" y="{fmt(y - 48 * s)}" width="{fmt(10 * s)}" '
                     f'height="{fmt(12 * s)}" rx="{fmt(2 * s)}" fill="#FFD54F"/>\n')
    write(path, w, h, body)


if __name__ == "__main__":
    fool_card()
    academy_gates()
