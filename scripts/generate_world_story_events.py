#!/usr/bin/env python3
"""Writes the world's story events: one file per event under assets/story_events/.

The world map checks them, in id order, each time a zone's people have arrived and each time a
dialogue closes, and plays the first whose "when" holds. They tell of the arrival on the academy
lawn, of the days that pass (the Empress sends for the player, a rumour from Eris), of what the
player has done (Pip comes home once his bell is back) and of bonds grown deep (Zephyr and Leontine
at rank 3). Eris's prank fires again whenever she is dared, and clears its own flag.

Days count from 0 in each zone's own calendar: on Earth a day is four cycles.

    scripts/generate_world_story_events.py
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EVENTS = os.path.join(ROOT, "assets", "story_events")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_world_people import narrate, say  # noqa: E402  (the beats of the world format)


def event(event_id, beats, when=None, once=True):
    out = {"id": event_id}
    if when:
        out["when"] = when
    if not once:
        out["once"] = False
    out["beats"] = beats
    return out


EVENT_LIST = [
    event("arrival", [
        narrate("Light folds, the ground returns, and you are lying on soft grass beneath a sky you do not "
                "know."),
        narrate("Bells ring somewhere above a great hall. A fountain chatters to itself. This is the Zephyn "
                "Academy, and the Shift has brought you here."),
        narrate("In your pocket: a coin pouch that was not there before, heavier than it looks.",
                setVar="money+=30"),
        narrate("Walk with WASD or the arrows, or tap the ground. Face someone and press Space to talk."),
    ]),
    event("aurelia_summons", [
        narrate("A first-year skids to a halt in front of you, out of breath."),
        say("student", "The Empress asks for you! When you have a moment! She said there was no hurry, so I "
            "ran.", setFlag="aurelia.summons"),
    ], when="day>=1 && flag:met_aurelia && !flag:errand.letter_given"),
    event("bond_leontine", [
        say("leontine", "Wait. Before you go."),
        say("leontine", "I give one of these to every duellist who got back up. You got up for others, too. "
            "Take it.", setVar="item.lion_mane_charm+=1"),
        narrate("Leontine smiles, and the wind in the moonbloom goes quiet, as if it were listening."),
    ], when="link.leontine>=3"),
    event("bond_zephyr", [
        say("fool", "There you are! I've been looking everywhere. Well, I've been looking in the fountain."),
        say("fool", "This is my card. The real one. It only goes to people who step off the cliff with me. "
            "So far that's Pip, and now you.", setVar="card.major_00_the_fool+=1"),
        say("fool", "Don't thank me! Thank the cliff."),
    ], when="link.zephyr>=3"),
    event("eris_prank", [
        narrate("A giggle, right behind you. When you turn, nobody is there, and your purse is a little "
                "lighter.", setFlag="!eris.prank_armed", setVar="money-=1"),
    ], when="flag:eris.prank_armed", once=False),
    event("eris_rumour", [
        narrate("A paper dart sails out of nowhere and bumps against your nose."),
        narrate("It reads: 'The Bazaar of Discord is taking challengers. Through the Star Gate. Bring shards. "
                "Don't argue. — E.'"),
    ], when="day>=2 && !flag:met_eris"),
    event("pip_home", [
        narrate("A little white dog trots past with a bell on its collar, stops, and looks at you for a long "
                "moment."),
        narrate("Then it sneezes, as if to say that's settled, and trots off toward the fountain."),
    ], when="flag:errand.bell_returned"),
]


def main():
    os.makedirs(EVENTS, exist_ok=True)
    for item in EVENT_LIST:
        with open(os.path.join(EVENTS, item["id"] + ".json"), "w", encoding="utf-8") as f:
            f.write(json.dumps(item, ensure_ascii=False, indent=2) + "\n")
    print(f"wrote {len(EVENT_LIST)} story events")


if __name__ == "__main__":
    main()
