#!/usr/bin/env python3
"""Writes the game's sound effects and music as small WAVE files (8-bit mono; 11025 Hz effects, 8000 Hz music).

Every sound is synthesised here, so the files are original and reproducible:
  scripts/generate_audio_assets.py [--sounds assets/vfx/sounds]
makes assets/audio/sfx/<id>.wav for each sound definition found in the sound definition files
(and for the sound-spot sounds), and the music tracks under assets/audio/music/.
"""
import argparse
import glob
import json
import math
import os
import random
import struct
import wave

RATE = 11025
MUSIC_RATE = 8000  # music is soft pads and bells: a low rate keeps the tracks small
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SPOT_SOUNDS = [
    "card_play", "card_draw", "card_discard", "turn_start_player", "turn_start_opponent", "phase_draw",
    "phase_main", "phase_battle", "phase_end", "game_victory", "game_defeat", "unit_summon_white",
    "unit_summon_neutral", "ui_confirm", "selection_confirm", "menu_open", "item_equip", "spell_buff",
]


def write_wav(path, samples, rate=RATE):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytes(max(0, min(255, int(round(128 + 127 * max(-1.0, min(1.0, s)))))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(1)
        out.setframerate(rate)
        out.writeframes(frames)


def note(freq, dur, amp=0.5, attack=0.005, decay=6.0, harmonics=(1.0,), start=0.0):
    n = int(dur * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        v = sum(h / (k + 1) * math.sin(2 * math.pi * freq * (k + 1) * t + start) for k, h in enumerate(harmonics))
        out.append(amp * env * v)
    return out


def sweep(f0, f1, dur, amp=0.5, decay=4.0):
    n = int(dur * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = f0 + (f1 - f0) * (i / max(1, n - 1))
        phase += 2 * math.pi * f / RATE
        out.append(amp * min(1.0, t / 0.004) * math.exp(-decay * t) * math.sin(phase))
    return out


def noise(rng, dur, amp=0.5, decay=10.0, smooth=0.0, rise=0.002):
    n = int(dur * RATE)
    out, last = [], 0.0
    for i in range(n):
        t = i / RATE
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(amp * min(1.0, t / rise) * math.exp(-decay * t) * last)
    return out


def whoosh(rng, dur, amp=0.5):
    n = int(dur * RATE)
    out, last = [], 0.0
    for i in range(n):
        x = i / max(1, n - 1)
        smooth = 0.9 - 0.6 * math.sin(math.pi * x)  # opens up in the middle of the swing
        last = smooth * last + (1 - smooth) * rng.uniform(-1, 1)
        out.append(amp * math.sin(math.pi * x) ** 2 * last * 2.5)
    return out


def mix(*parts):
    length = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(length)]


def seq(*parts, gap=0.0):
    out = []
    for p in parts:
        out.extend(p)
        out.extend([0.0] * int(gap * RATE))
    return out


def bell(freq, dur=0.5, amp=0.4):
    return note(freq, dur, amp, decay=5.0, harmonics=(1.0, 0.5, 0.25, 0.12))


MIDI = lambda m: 440.0 * 2 ** ((m - 69) / 12)


def sound_for(sound_id, category):
    rng = random.Random(sound_id)
    base = rng.uniform(0.85, 1.15)
    fixed = {
        "card_play": lambda: mix(sweep(300, 900, 0.14, 0.4, 8), noise(rng, 0.1, 0.15, 25, 0.5)),
        "card_draw": lambda: whoosh(rng, 0.16, 0.35),
        "card_draw_chime": lambda: bell(MIDI(84), 0.35),
        "card_discard": lambda: seq(whoosh(rng, 0.12, 0.3), sweep(500, 200, 0.1, 0.3, 10)),
        "turn_start_player": lambda: seq(*(bell(MIDI(m), 0.14) for m in (72, 76, 79)), bell(MIDI(84), 0.4)),
        "turn_start_opponent": lambda: seq(*(bell(MIDI(m), 0.14) for m in (69, 72, 76)), bell(MIDI(69), 0.4)),
        "phase_draw": lambda: seq(bell(MIDI(76), 0.12), bell(MIDI(79), 0.3)),
        "phase_main": lambda: seq(bell(MIDI(72), 0.12), bell(MIDI(79), 0.3)),
        "phase_battle": lambda: mix(note(MIDI(43), 0.5, 0.5, decay=5, harmonics=(1, 0.6, 0.3)),
                                    seq([0.0] * int(0.05 * RATE), bell(MIDI(67), 0.3))),
        "phase_end": lambda: seq(bell(MIDI(79), 0.12), bell(MIDI(72), 0.3)),
        "game_victory": lambda: seq(*(bell(MIDI(m), 0.16, 0.45) for m in (72, 76, 79, 84)), bell(MIDI(88), 0.8, 0.45)),
        "game_defeat": lambda: seq(*(note(MIDI(m), 0.3, 0.45, decay=3, harmonics=(1, 0.4)) for m in (64, 60, 57)),
                                   note(MIDI(52), 0.8, 0.45, decay=2.5, harmonics=(1, 0.4))),
        "unit_summon_white": lambda: mix(sweep(200, 800, 0.4, 0.35, 3), bell(MIDI(84), 0.5, 0.25)),
        "unit_summon_neutral": lambda: mix(note(MIDI(36), 0.5, 0.6, decay=6, harmonics=(1, 0.5)), noise(rng, 0.3, 0.2, 12, 0.8)),
        "ui_confirm": lambda: seq(note(MIDI(79), 0.06, 0.4, decay=20), note(MIDI(86), 0.12, 0.4, decay=18)),
        "selection_confirm": lambda: note(MIDI(81), 0.1, 0.4, decay=25, harmonics=(1, 0.3)),
        "menu_open": lambda: seq(whoosh(rng, 0.12, 0.25), bell(MIDI(74), 0.2, 0.3)),
        "item_equip": lambda: mix(noise(rng, 0.15, 0.4, 30, 0.2), note(MIDI(60), 0.2, 0.3, decay=15, harmonics=(1, 0.7, 0.5))),
        "spell_buff": lambda: seq(*(bell(MIDI(m), 0.09, 0.3) for m in (76, 79, 83)), bell(MIDI(88), 0.3, 0.3)),
    }
    if sound_id in fixed:
        return fixed[sound_id]()
    words = sound_id.split("_")
    has = lambda *keys: any(k in words for k in keys)
    if has("whoosh", "swing", "thrust", "fall", "charge", "projectile"):
        return whoosh(rng, rng.uniform(0.2, 0.35), 0.4)
    if has("explosion", "crash", "burst", "crush"):
        return mix(noise(rng, 0.5, 0.55, 7, 0.6), note(55 * base, 0.4, 0.5, decay=8))
    if has("hit", "impact", "clank"):
        return mix(noise(rng, 0.18, 0.45, 22, 0.4), note(110 * base, 0.15, 0.4, decay=20))
    if has("ice", "crack", "shatter", "freeze", "lightning"):
        return mix(noise(rng, 0.3, 0.45, 12, 0.0), bell(1800 * base, 0.25, 0.15))
    if has("chime", "holy", "heal", "sparkle", "level", "buff", "flow", "shield", "beam", "up"):
        return seq(bell(660 * base, 0.12, 0.3), bell(990 * base, 0.35, 0.3))
    if has("dark", "shadow", "hex", "drain", "plague", "poison", "death", "hiss", "debuff"):
        return mix(note(98 * base, 0.5, 0.35, decay=4, harmonics=(1, 0.5)), note(104 * base, 0.5, 0.3, decay=4),
                   noise(rng, 0.4, 0.12, 6, 0.9))
    if has("summon", "structure", "rise", "arcane", "psychic", "pulse"):
        return mix(sweep(150 * base, 600 * base, 0.45, 0.35, 3), noise(rng, 0.4, 0.1, 6, 0.85))
    if category == "ui":
        return note(880 * base, 0.08, 0.35, decay=25)
    return mix(noise(rng, 0.2, 0.35, 15, 0.5), note(220 * base, 0.2, 0.3, decay=12))


def music_track(seed, chords, bpm, beats_per_chord, lead_scale, amp=0.22):
    rng = random.Random(seed)
    beat = 60.0 / bpm
    total = int(len(chords) * beats_per_chord * beat * RATE)
    out = [0.0] * total

    def add(start_s, samples):
        s = int(start_s * RATE)
        for i, v in enumerate(samples):
            if s + i < total:
                out[s + i] += v

    for c, chord in enumerate(chords):
        t0 = c * beats_per_chord * beat
        length = beats_per_chord * beat
        add(t0, note(MIDI(chord[0] - 12), length * 0.95, amp * 0.9, attack=0.02, decay=1.2, harmonics=(1, 0.3)))
        for m in chord:
            add(t0, note(MIDI(m), length * 0.95, amp * 0.35, attack=0.15, decay=0.6, harmonics=(1, 0.2)))
        for b in range(beats_per_chord * 2):
            m = rng.choice(lead_scale) if rng.random() < 0.7 else chord[b % len(chord)] + 12
            add(t0 + b * beat / 2, note(MIDI(m), beat * 0.45, amp * 0.45, decay=7, harmonics=(1, 0.4, 0.1)))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sounds", default=os.path.join(ROOT, "assets/vfx/sounds"))
    args = parser.parse_args()

    wanted = {sid: "ui" for sid in SPOT_SOUNDS}
    for path in sorted(glob.glob(os.path.join(args.sounds, "*.json"))):
        with open(path) as f:
            for definition in json.load(f).get("sounds", []):
                wanted.setdefault(definition["id"], definition.get("category", "impact"))
    for sound_id, category in sorted(wanted.items()):
        write_wav(os.path.join(ROOT, "assets/audio/sfx", sound_id + ".wav"), sound_for(sound_id, category))

    global RATE
    RATE = MUSIC_RATE
    music = os.path.join(ROOT, "assets/audio/music")
    # A calm menu loop in C major, and two battle tracks in A minor that follow each other.
    write_wav(os.path.join(music, "menu_theme.wav"), rate=MUSIC_RATE, samples=
              music_track("menu", [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)], 84, 2,
                          [72, 74, 76, 79, 81]))
    write_wav(os.path.join(music, "battle_1.wav"), rate=MUSIC_RATE, samples=
              music_track("battle1", [(57, 60, 64), (53, 57, 60), (55, 59, 62), (57, 60, 64)], 120, 3,
                          [69, 72, 74, 76, 79]))
    write_wav(os.path.join(music, "battle_2.wav"), rate=MUSIC_RATE, samples=
              music_track("battle2", [(53, 57, 60), (55, 59, 62), (52, 55, 59), (57, 60, 64)], 120, 3,
                          [69, 71, 72, 76, 77]))


if __name__ == "__main__":
    main()
