#!/usr/bin/env python3
"""Writes the people of the world map: one file per person under assets/npcs/.

Their dialogues carry the world's errands and gifts: Zephyr's overdue book for Mistress Quill,
Pip's bell from Tamsin back to Zephyr, moonbloom oil from Tamsin for Maren's lantern and the
Empress's letter for Orla, each paid or thanked; a potion, a crib sheet, a card and recipes given
away; rest in the dormitory and by the tavern's hearth; and a duel with each of six confidants, whose
return plays "duel_win" or "duel_loss". Meeting a confidant, an errand and the first win each raise
their rank ("link." + id) by one.

Each person belongs to one zone (its file id under assets/world_maps/) and stands still, walks a
loop, walks back and forth or walks once to a spot, pausing where they have something to look at;
at the named times of day their schedule moves them elsewhere. The eight confidants live among
them: Zephyr, Aurelia and Kael at the academy, Cipher in its library, Maren, Leontine and Sable in
the Whispering Woods, Eris in the Bazaar of Discord.

The positions are laid out here by hand, in world pixels. Before writing, the script checks what a
walker needs in the zones as they are: every spawn, waypoint and scheduled spot stands free, and the
straight walk between them (the way people walk, without searching for another) is clear.

    scripts/generate_world_people.py
"""
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NPCS = os.path.join(ROOT, "assets", "npcs")
ZONES = os.path.join(ROOT, "assets", "world_maps")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate_world_zones import walk_model  # noqa: E402  (the walk model the zones were checked by)


# ---------------------------------------------------------------------------------------------
# Beats in the world format.


def say(speaker, text, expression=None, **keys):
    beat = {}
    if "id" in keys:
        beat["id"] = keys.pop("id")
    if "condition" in keys:
        beat["condition"] = keys.pop("condition")
    beat["speaker"] = speaker
    if expression:
        beat["expression"] = expression
    beat["text"] = text
    beat.update(keys)
    return beat


def narrate(text, **keys):
    beat = {}
    if "id" in keys:
        beat["id"] = keys.pop("id")
    if "condition" in keys:
        beat["condition"] = keys.pop("condition")
    beat["text"] = text
    beat.update(keys)
    return beat


def ask(beat_id, text, *options):
    beat = {"id": beat_id}
    if text:
        beat["text"] = text
    beat["options"] = [dict(option) for option in options]
    return beat


def option(text, next_beat, **keys):
    return {"text": text, "nextBeat": next_beat, **keys}


def duel_outcomes(speaker, deck, confidant, win, again, gift_text, gift, loss):
    """The beats a duel's return jumps to: the first win raises the bond and brings a gift, a later
    win only a word, a loss a word of its own. The duel's own line must end its dialogue."""
    won = f"won.{deck}"
    return [
        say(speaker, win, id="duel_win", condition=f"!flag:{won}", setFlag=won, setVar=f"link.{confidant}+=1",
            nextBeat="win_gift"),
        say(speaker, again, id="win_again", condition=f"flag:{won}", nextBeat="end"),
        say(speaker, gift_text, id="win_gift", setVar=gift, nextBeat="end"),
        say(speaker, loss, id="duel_loss", nextBeat="end"),
    ]


def stop(x, y, pause=0, face=None, emote=None):
    point = {"x": x, "y": y}
    if pause:
        point["pauseMs"] = pause
    if face:
        point["face"] = face
    if emote:
        point["emote"] = emote
    return point


def person(file_id, zone, name, color, dialogue, spawn=None, path=None, mode=None, speed=None, kind=None,
           schedule=None, show_if=None):
    npc = {"id": file_id, "zone": zone, "name": name}
    if kind:
        npc["kind"] = kind
    npc["color"] = color
    if speed is not None:
        npc["speed"] = speed
    if mode:
        npc["pathMode"] = mode
    if spawn:
        npc["spawn"] = {"x": spawn[0], "y": spawn[1]}
    if path:
        npc["path"] = path
    if schedule:
        npc["schedule"] = {phase: {"x": x, "y": y} for phase, (x, y) in schedule.items()}
    if show_if:
        npc["showIf"] = show_if
    npc["dialogue"] = dialogue
    return npc


# ---------------------------------------------------------------------------------------------
# The Zephyn Academy (earth): phases Morning, Afternoon, Evening, Night.


def academy():
    zephyr = person(
        "zephyr", "earth", "Zephyr", "#FFEB3B", speed=110,
        path=[stop(1090, 890), stop(1310, 890, 1800, "up", "music"), stop(1310, 1110),
              stop(1090, 1110, 2400, "down", "music")],
        schedule={"Morning": (1090, 890), "Evening": (960, 1100), "Night": (1500, 900)},
        dialogue=[
            say("fool", "You! The one the Shift dropped on our doorstep! Did you land on your head? I landed on mine. "
                "Twice. It explains a lot.", "excited", id="first", condition="!flag:met_zephyr",
                setFlag="met_zephyr", setVar="link.zephyr+=1", nextBeat="ask"),
            say("fool", "Oh, it's you again. Good. I was just telling the fountain about you, and it had no opinion at "
                "all.", "curious", id="again"),
            ask("ask", "Zephyr bounces on his heels, waiting.",
                option("Where is your dog?", "pip"),
                option("Any advice for a duel?", "advice"),
                option("Why do you hum while you walk?", "hum", condition="flag:met_zephyr"),
                option("Need a hand with anything?", "book", condition="!flag:errand.book_given"),
                option("I found Pip's bell.", "bell", condition="flag:errand.bell_found"),
                option("Duel me, Fool!", "duel"),
                option("I should be going.", "bye")),
            say("fool", "Pip? Somewhere between here and the Whispering Woods, chasing a smell he's sure is important. "
                "If you hear a little bell, that's him. If you find the bell without Pip, that's worse.",
                "thoughtful", id="pip", nextBeat="end"),
            say("fool", "Step off the cliff! Not a real cliff. Well, sometimes a real cliff. Play the card that "
                "scares you, and watch what your opponent does about it.", "excited", id="advice"),
            say("fool", "And keep your castle behind your champion. Cipher says that's the only sensible thing I've "
                "ever said, and I said it by accident.", "thoughtful", nextBeat="end"),
            say("fool", "So the tune knows where I'm going. I certainly don't. Three laps round the fountain is a "
                "journey if you pay attention.", "curious", id="hum", nextBeat="end"),
            say("fool", "Do I ever! This is A Fool's Guide to Falling, three seasons overdue. Take it back to "
                "Mistress Quill for me? She frightens me. She frightens the books.", "excited", id="book",
                setVar="item.overdue_book+=1", setFlag="errand.book_given", nextBeat="end"),
            say("fool", "PIP'S BELL! Where was it? No, don't tell me, he'll only be embarrassed. Now I'll hear him "
                "coming, and he'll hear me hearing him, and it'll be a whole thing.", "excited", id="bell",
                condition="!flag:errand.bell_returned", setVar="item.pips_bell-=1", setFlag="errand.bell_returned",
                nextBeat="bell_thanks"),
            say("fool", "The bell's back on his collar, and Pip is sulking under the fountain. Worth it.", "curious",
                condition="flag:errand.bell_returned", nextBeat="end"),
            say("fool", "You know, most people just step over a lost bell. You picked it up. That's the first step "
                "off the cliff, right there.", "thoughtful", id="bell_thanks", setVar="link.zephyr+=1"),
            say("fool", "Here. A card for running after things that matter. Pip would want you to have it. Pip "
                "would want you to have a sausage, but I haven't got one.", "excited",
                setVar="card.spell_neutral_burst_of_speed+=1", nextBeat="end"),
            say("fool", "A duel? With me? Cards out, cliff ahead, no looking down!", "excited", id="duel",
                setVar="duel.fool_rematch=1", nextBeat="end"),
            say("fool", "Go, go! The road's always shorter when someone's waiting at the end of it. I'll be here. "
                "Probably. Possibly upside down.", "excited", id="bye", nextBeat="end"),
            *duel_outcomes(
                "fool", "fool_rematch", "zephyr",
                "You WON! Against me! I'm going to tell the fountain, and the fountain is going to be so "
                "impressed.",
                "Again! You keep doing that! I keep letting you, obviously. Obviously.",
                "Take this, for the ladder. Every good fall deserves a soft landing.",
                "card.spell_neutral_burst_of_speed+=2",
                "Ha! Don't look so glum. Falling is just flying with an ending. Try again when you've dusted "
                "off."),
        ])

    aurelia = person(
        "aurelia", "earth", "Aurelia", "#9C27B0", mode="static", spawn=(1330, 700),
        schedule={"Morning": (1330, 700), "Evening": (560, 1180)},
        dialogue=[
            say("empress", "Good day, traveller. The Academy keeps its gates open to anyone the Shift brings, and its "
                "gardens open to anyone patient enough to tend them.", "serene", id="first",
                condition="!flag:met_aurelia", setFlag="met_aurelia", setVar="link.aurelia+=1", nextBeat="ask"),
            say("empress", "You look a little taller than yesterday. The Academy does that, given time and decent "
                "soup.", "wise", id="again"),
            ask("ask", None,
                option("Tell me about the Academy.", "academy"),
                option("What lies beyond the Star Gate?", "gate"),
                option("You sent for me?", "letter", condition="flag:aurelia.summons"),
                option("I delivered your letter.", "thanks", condition="flag:errand.letter_done"),
                option("May I rest in the dormitory?", "rest"),
                option("Thank you, Empress.", "bye")),
            say("empress", "Every arcana teaches here, in their way. Cipher lectures in the library, Kael lectures at "
                "a gallop, and Zephyr lectures the fountain. Listen to all of them; believe about half.", "wise",
                id="academy", nextBeat="end"),
            say("empress", "Eris, and her Bazaar of Discord. Go if you like, but count your shards twice and your "
                "friends three times. She is charming, and she means every bit of the trouble she causes.",
                "concerned", id="gate", nextBeat="end"),
            say("empress", "I did. Would you carry this to Orla, who keeps the Golden Apple on Eris? Into her hand, "
                "mind, and nobody else's. Eris reads everything.", "wise", id="letter",
                condition="!flag:errand.letter_given", setVar="item.sealed_letter+=1",
                setFlag="errand.letter_given", nextBeat="end"),
            say("empress", "The letter is yours to carry, or already Orla's to read. Through the Star Gate, then "
                "follow the smell of apples.", "serene", nextBeat="end"),
            say("empress", "She has it? Then a quarrel has been quietly mended, and nobody will ever know. Thank "
                "you. Truly.", "serene", id="thanks", condition="!flag:aurelia.thanked", setFlag="aurelia.thanked",
                setVar="link.aurelia+=1", nextBeat="thanks_gift"),
            say("empress", "You have thanked me for my thanks already. We could go on all day.", "wise",
                nextBeat="end"),
            say("empress", "Take my gardener's old notes. Gray essence, warmed in first light, burns gold. Do not "
                "tell Brannoc I gave them away.", "wise", id="thanks_gift",
                setVar="item.recipe_distill_radiant_essence+=1", nextBeat="end"),
            say("empress", "Of course. The beds are narrow and the pillows are opinionated, but you will wake "
                "rested.", "serene", id="rest"),
            narrate("You sleep through the bells, and wake to a different light.", setVar="cycle+=2",
                    nextBeat="end"),
            say("empress", "Go gently. And come back before the lamps are lit, or I shall worry, and a worried "
                "Empress is very bad for the roses.", "serene", id="bye"),
        ])

    kael = person(
        "kael", "earth", "Kael", "#E53935", speed=220,
        path=[stop(1000, 1240), stop(1400, 1240), stop(1400, 1540, 900, "left", "!"), stop(1000, 1540)],
        schedule={"Night": (1560, 1420)},
        dialogue=[
            say("kael", "Out of the way! No, wait, stay! You're new! Race you to the gate and back! No? Fine! Talk "
                "fast!", id="first", condition="!flag:met_kael", setFlag="met_kael", setVar="link.kael+=1",
                nextBeat="ask"),
            say("kael", "You again! Lap forty-one! Or fifty! Lost count at the fountain!", id="again"),
            ask("ask", "Kael jogs on the spot, reins looped over one shoulder.",
                option("Why do you never stop?", "stop"),
                option("Will you duel me?", "duel"),
                option("You look tired.", "tired", condition="flag:met_kael"),
                option("Carry on, then.", "bye")),
            say("kael", "Stopping is how you lose! The Chariot never pulls the reins! Ever! Once! It was a "
                "misunderstanding with a hedge!", id="stop", nextBeat="end"),
            say("kael", "A duel? YES! Now! Right now! Keep up or get run over!", id="duel",
                setVar="duel.chariot_charge=1", nextBeat="end"),
            say("kael", "Tired? ...Maybe. Don't tell Leontine. She says even the wheels need a rest. She's right. "
                "She's always right. It's exhausting.", id="tired"),
            say("kael", "...Thanks for asking. Nobody asks. They just get out of the way.", id="confide",
                condition="!flag:kael.confided", setFlag="kael.confided", setVar="link.kael+=1", nextBeat="end"),
            say("kael", "Don't make it a thing! It's not a thing!", nextBeat="end"),
            say("kael", "Gone! Wave as I pass!", id="bye", nextBeat="end"),
            *duel_outcomes(
                "kael", "chariot_charge", "kael",
                "You... beat me? You BEAT me! That's the best thing that's happened all week! Again! No! Later!",
                "Beaten again! I'm not slowing down! You're speeding up! It's different!",
                "Take a lancer. He's nearly as fast as me. Nearly.", "card.unit_clubs_lancer+=1",
                "Too slow! Too slow! But you kept up longer than most. Come back faster!"),
        ])

    wren = person(
        "wren", "earth", "Wren", "#4FC3F7", mode="pingpong", speed=70,
        path=[stop(740, 860, 1600, "up", "?"), stop(960, 860, 1600, "up", "!")],
        schedule={"Night": (1720, 790)},
        dialogue=[
            say("wren", "Shh, I'm reading the ladder. Zephyr is first. Also second. I think he's also the one who "
                "wrote the ladder.", id="first", condition="!flag:met_wren", setFlag="met_wren", nextBeat="ask"),
            say("wren", "Still Zephyr at the top. Someone should really challenge him. Someone who isn't me.",
                id="again"),
            ask("ask", None,
                option("Why don't you challenge him?", "why"),
                option("Who else is on the grounds?", "who"),
                option("Good luck with your studies.", "bye")),
            say("wren", "Because he plays a card, laughs, and then I forget what my own cards do. It's a technique. "
                "I'm almost sure it's a technique.", id="why", nextBeat="end"),
            say("wren", "The Empress by the hall, Kael going round in circles, and Master Cipher in the library. "
                "Brannoc's in the gardens, talking to the hedges. They don't talk back. Much.", id="who",
                nextBeat="end"),
            say("wren", "Thanks! If you see a first-year crying in the library, that's me, revising.", id="bye"),
        ])

    brannoc = person(
        "brannoc", "earth", "Brannoc", "#8D6E63", mode="once", speed=45,
        path=[stop(980, 1220), stop(700, 1220), stop(450, 1250, 4000, "down", "…")],
        schedule={"Morning": (980, 1220)},
        dialogue=[
            say("groundskeeper", "Mind the beds. Those tulips have seen three Shifts and a Tower card, and they're "
                "not in the mood for boots.", id="first", condition="!flag:met_brannoc", setFlag="met_brannoc",
                nextBeat="ask"),
            say("groundskeeper", "Back again. Wipe your feet on the path, not the lavender.", id="again"),
            ask("ask", None,
                option("What's in the old well?", "well"),
                option("Is there a chest out here?", "chest"),
                option("You look like you've seen a ghost.", "potion", condition="!flag:gift.brannoc_potion"),
                option("I'll leave you to it.", "bye")),
            say("groundskeeper", "Cards, mostly. Students drop one down before exams for luck. I fished one out once. "
                "It was the Tower. I put it back.", id="well", nextBeat="end"),
            say("groundskeeper", "Under the hedge roots, west side. I keep meaning to move it. Been meaning to for "
                "eleven years.", id="chest", nextBeat="end"),
            say("groundskeeper", "Me? You're the one gone green. Here, the infirmary leaves these in the potting "
                "shed. Drink it before it drinks you.", id="potion", setFlag="gift.brannoc_potion",
                setVar="item.health_potion+=1", nextBeat="end"),
            say("groundskeeper", "Aye. The hedges won't trim themselves. I've asked.", id="bye"),
        ])
    return [zephyr, aurelia, kael, wren, brannoc]


# ---------------------------------------------------------------------------------------------
# The academy library (academy_library): phases Morning, Afternoon, Evening, Night.


def library():
    cipher = person(
        "cipher", "academy_library", "Cipher", "#2196F3", mode="pingpong", speed=60,
        path=[stop(700, 440, 2200, "up", "?"), stop(900, 440, 2200, "up", "?")],
        schedule={"Morning": (700, 440), "Evening": (1100, 420), "Night": (800, 780)},
        dialogue=[
            say("magician", "Ah. The new arrival. Don't mind the statue; the sculptor insisted on the pointing. Come, "
                "sit, and try not to touch anything that hums.", "confident", id="first",
                condition="!flag:met_cipher", setFlag="met_cipher", setVar="link.cipher+=1", nextBeat="ask"),
            say("magician", "Back for another lesson? Good. Curiosity is the only tuition I accept.", "mysterious",
                id="again"),
            ask("ask", "Cipher turns a card over his knuckles without looking at it.",
                option("How do I win more duels?", "win"),
                option("What is enchanted chalk for?", "chalk"),
                option("Do you ever lose?", "lose", condition="flag:met_cipher"),
                option("Will you give me a lesson? A real one.", "duel"),
                option("I'll let you work.", "bye")),
            say("magician", "Watch the hands, not the face. Every card has one right moment; your whole task is to "
                "be holding it when that moment arrives.", "confident", id="win"),
            say("magician", "And count your Flow before you count your blessings. Most duels are lost by one point "
                "of it, spent a turn too early.", "casting", nextBeat="end"),
            say("magician", "Duelling circles that stay drawn, whatever the rain or Zephyr thinks. Dust and gray "
                "essence, rolled by hand. I have the recipe somewhere, if you ever earn it.", "mysterious",
                id="chalk", nextBeat="end"),
            say("magician", "Once a season, on purpose, so my students keep trying. The other times are the Fool's "
                "fault. He plays cards I didn't know existed. I'm not sure they did either.", "confident",
                id="lose", nextBeat="end"),
            say("magician", "A lesson in earnest? Very well. Shuffle well, and watch my hands.", "casting",
                id="duel", setVar="duel.magician_lesson=1", nextBeat="end"),
            say("magician", "Mind the third step on your way out. It's a trick step. I'm very proud of it.",
                "mysterious", id="bye", nextBeat="end"),
            *duel_outcomes(
                "magician", "magician_lesson", "cipher",
                "Well played. Truly. You found the moment and you were holding the card. That is the whole "
                "lesson.",
                "Again? You are becoming a very expensive student.",
                "You have earned the chalk formula. Mind the warning at the bottom; it is there for a reason, "
                "and the reason was Zephyr.", "item.recipe_mix_enchanted_chalk+=1",
                "A fine attempt. You spent your Flow a turn too early. Everyone does, the first time."),
        ])

    quill = person(
        "quill", "academy_library", "Mistress Quill", "#A1887F", mode="static", spawn=(380, 1010),
        schedule={"Morning": (380, 1010), "Night": (1300, 960)},
        dialogue=[
            say("librarian", "Shh. Welcome to the Library of the Zephyn. Books go back on the shelf you found them "
                "on, and duels go outside.", id="first", condition="!flag:met_quill", setFlag="met_quill",
                nextBeat="ask"),
            say("librarian", "Shh. Yes, you. Welcome back.", id="again"),
            ask("ask", None,
                option("What's down in the archives?", "archives"),
                option("Zephyr has an overdue book.", "book"),
                option("I've brought back Zephyr's book.", "book_back", condition="flag:errand.book_given"),
                option("Sorry to bother you.", "bye")),
            say("librarian", "Old duel records, older recipes and a draught that has been coming up the stairs for "
                "a hundred years. The rope stays where it is.", id="archives", nextBeat="end"),
            say("librarian", "A Fool's Guide to Falling. Three seasons overdue. If you see it, bring it back, and if "
                "you see him, tell him the fine is now larger than the library.", id="book", nextBeat="end"),
            say("librarian", "Well. Well, well. A Fool's Guide to Falling, returned by someone who is not a fool. "
                "Give it here.", id="book_back", condition="!flag:errand.book_done", setFlag="errand.book_done",
                setVar="item.overdue_book-=1", nextBeat="book_pay"),
            say("librarian", "It is on its shelf, and it is staying there.", nextBeat="end"),
            say("librarian", "The library pays a finder's fee. Nobody has ever claimed it. Shh, don't spend it "
                "all at once.", id="book_pay", setVar="money+=30", nextBeat="end"),
            say("librarian", "No bother. Quietly, though.", id="bye"),
        ])

    nell = person(
        "nell", "academy_library", "Nell", "#F48FB1", speed=55,
        path=[stop(1000, 950), stop(1250, 950, 3000, "up", "…"), stop(1250, 1150), stop(1000, 1150)],
        dialogue=[
            say("student", "I'm revising Flow tables. One Flow, two Flow, three... I've lost it. I always lose it "
                "at three.", id="first", condition="!flag:met_nell", setFlag="met_nell", nextBeat="ask"),
            say("student", "Still revising. The Flow tables have not become any friendlier.", id="again"),
            ask("ask", None,
                option("Want some help?", "help"),
                option("What's your favourite card?", "card"),
                option("Good luck!", "bye")),
            say("student", "Could you? Your Flow comes back every turn, and the glowing cards are the ones you can "
                "pay for. There. I said it out loud. Maybe it'll stick.", id="help"),
            say("student", "Here, have my crib sheet on grinding shards. I won't need it. I've memorised it. "
                "Mostly by crying on it.", condition="!flag:gift.nell_notes", setFlag="gift.nell_notes",
                setVar="item.recipe_grind_arcane_dust+=1", nextBeat="end"),
            say("student", "Three Flow. Three. I've got it now. Probably.", nextBeat="end"),
            say("student", "The Star. It doesn't win anything, but it makes the board look so pretty.", id="card",
                nextBeat="end"),
            say("student", "Thanks! Three Flow. Three. Three.", id="bye"),
        ])
    return [cipher, quill, nell]


# ---------------------------------------------------------------------------------------------
# The Whispering Woods (whispering_woods): phases Morning, Afternoon, Evening, Night.


def woods():
    maren = person(
        "maren", "whispering_woods", "Maren", "#B0BEC5", mode="static", spawn=(1960, 780),
        schedule={"Morning": (1960, 780), "Evening": (2120, 820), "Night": (1300, 880)},
        dialogue=[
            say("maren", "...", id="first", condition="!flag:met_maren"),
            say("maren", "A visitor. The woods told me. They tell me everything, slowly.", condition="!flag:met_maren",
                setFlag="met_maren", setVar="link.maren+=1", nextBeat="ask"),
            say("maren", "You again. Sit, if you like. The kettle is nearly ready. It has been nearly ready since "
                "the spring.", id="again"),
            ask("ask", "The old man waits, lantern in his lap.",
                option("Why do you live out here?", "why"),
                option("Who tends the lantern at the stones?", "lantern"),
                option("I've brought moonbloom oil.", "oil", condition="flag:errand.oil_given"),
                option("I'll let you be.", "bye")),
            say("maren", "A mountain is climbed one step at a time. So is a question. Out here there is nobody to "
                "hurry me.", id="why", nextBeat="end"),
            say("maren", "I do. Each night. Moonbloom oil, nothing else. If you ever find a flask of it, bring it. "
                "My hands are slower than they were.", id="lantern", setFlag="errand.oil_asked", nextBeat="end"),
            say("maren", "Moonbloom. I smelled it before you spoke. Thank you, child.", id="oil",
                condition="!flag:errand.oil_done", setFlag="errand.oil_done", setVar="item.lantern_oil-=1",
                nextBeat="oil_thanks"),
            say("maren", "The lantern burns. The stones are grateful, in their way.", nextBeat="end"),
            say("maren", "Few walk this far for an old man's lamp.", id="oil_thanks", setVar="link.maren+=1"),
            say("maren", "Take these pages. White ink on black paper; read them by the new moon, and the void "
                "will give up its essence.", setVar="item.recipe_distill_void_essence+=1", nextBeat="end"),
            say("maren", "Mind the ravine. It whispers. Do not answer it.", id="bye"),
        ])

    leontine = person(
        "leontine", "whispering_woods", "Leontine", "#FFB300", mode="static", spawn=(1580, 900),
        schedule={"Morning": (1580, 900), "Night": (1300, 1040)},
        dialogue=[
            say("leontine", "Peace, traveller. I keep a vigil here, by the moonbloom. Something in the ravine has "
                "been restless, and I would rather it met me than a student.", id="first",
                condition="!flag:met_leontine", setFlag="met_leontine", setVar="link.leontine+=1",
                nextBeat="ask"),
            say("leontine", "Welcome back. You stand a little straighter than last time. Good.", id="again"),
            ask("ask", "Leontine rests one hand on the grass, calm as a sleeping lion.",
                option("What is strength, really?", "strength"),
                option("Is something in the ravine?", "ravine"),
                option("May I keep watch with you?", "watch", condition="flag:met_leontine"),
                option("Will you test my strength?", "duel"),
                option("Be safe, Leontine.", "bye")),
            say("leontine", "Not the blow. Getting up after it. And being gentle with what you could break, which is "
                "harder than breaking it.", id="strength", nextBeat="end"),
            say("leontine", "A cold wind, and a voice that gets names slightly wrong. Sable says it is nothing that "
                "belongs to them. That is what worries me.", id="ravine", nextBeat="end"),
            say("leontine", "I would like that. Sit here. Breathe when the wind breathes. There. Now you are keeping "
                "watch.", id="watch"),
            narrate("The wind moves through the moonbloom. For a long while, neither of you says anything, and "
                    "it is enough.", condition="!flag:leontine.watched", setFlag="leontine.watched",
                    setVar="link.leontine+=1", nextBeat="end"),
            say("leontine", "The ravine is quieter when there are two of us. Thank you.", nextBeat="end"),
            say("leontine", "Gladly. Not to hurt you; to show you where you are already strong.", id="duel",
                setVar="duel.strength_vigil=1", nextBeat="end"),
            say("leontine", "And you. Courage does not mean walking without fear; it means walking anyway.", id="bye",
                nextBeat="end"),
            *duel_outcomes(
                "leontine", "strength_vigil", "leontine",
                "There. You fell, and you got up, and you did not stop being kind. That is strength.",
                "Again you stand. I am proud to have been knocked down by you.",
                "Take my pattern for the chaplain's stole. Those who get back up should have someone to bless "
                "them.", "item.recipe_ordain_field_chaplain+=1",
                "You are on the ground. Good. Now: up. That is the only part that matters."),
        ])

    sable = person(
        "sable", "whispering_woods", "Sable", "#CFD8DC", kind="ghost", mode="static", spawn=(1010, 1110),
        schedule={"Night": (1010, 1110), "Morning": (1040, 1130)},
        dialogue=[
            say("sable", "You can see me. Most cannot, until the end.", id="first", condition="!flag:met_sable"),
            say("sable", "Do not be afraid. I am only a door. Everyone walks through eventually; I hold it open.",
                condition="!flag:met_sable", setFlag="met_sable", setVar="link.sable+=1", nextBeat="ask"),
            say("sable", "You came back. People rarely come back to me.", id="again"),
            ask("ask", "The pale figure waits without breathing.",
                option("What are you doing by the ravine?", "ravine"),
                option("Are you here for me?", "me"),
                option("Do you ever rest?", "rest", condition="flag:met_sable"),
                option("Will you duel me?", "duel"),
                option("Goodbye, Sable.", "bye")),
            say("sable", "Listening. The ravine calls names that are not on my list. That should not be possible.",
                id="ravine", nextBeat="end"),
            say("sable", "No. Not today. You have more time than you think. Spend it well.", id="me",
                nextBeat="end"),
            say("sable", "Rest is for those who end. I only continue. ...But the lantern light here is warm. I "
                "stay near it longer than I should.", id="rest", nextBeat="end"),
            say("sable", "Everyone duels me, in the end. You may as well choose the hour.", id="duel",
                setVar="duel.death_procession=1", nextBeat="end"),
            say("sable", "Not goodbye. Only later.", id="bye", nextBeat="end"),
            *duel_outcomes(
                "sable", "death_procession", "sable",
                "You turned me back. It has been a long time since anyone did. ...I find I do not mind.",
                "Again. Perhaps you are not on my list at all.",
                "Take my notes on binding what the void sends back. You have earned the right to cage it.",
                "item.recipe_bind_soul_reaver+=1",
                "Hush. It is only a game, this time. Rise; the door is not open for you yet."),
        ])

    tamsin = person(
        "tamsin", "whispering_woods", "Tamsin", "#81C784", speed=60,
        path=[stop(1100, 1500), stop(1500, 1500, 2500, "down", "music"), stop(1500, 1650),
              stop(1100, 1650, 2500, "left", "music")],
        schedule={"Night": (1300, 1620)},
        dialogue=[
            say("forager", "Oh! Don't step on that. Or that. Actually, stand very still. There, now you can move. "
                "Mushrooms.", id="first", condition="!flag:met_tamsin", setFlag="met_tamsin", nextBeat="ask"),
            say("forager", "Back on the path? Good. The path likes company.", id="again"),
            ask("ask", None,
                option("What do you gather?", "gather"),
                option("Have you seen a little white dog?", "pip"),
                option("Could you spare some moonbloom oil?", "oil", condition="flag:errand.oil_asked"),
                option("Happy foraging.", "bye")),
            say("forager", "Moonbloom seeds for the hermit's oil, gray caps for the alchemists in the Bazaar, and "
                "anything that glows, for me.", id="gather", nextBeat="end"),
            say("forager", "Pip? He went past at a gallop this morning with something shiny on his collar. He "
                "didn't stop to say hello. He never does.", id="pip"),
            say("forager", "Oh! And he left this in the clover. It jingles when I'm sneaking up on mushrooms, "
                "which is no good at all. Take it back to him?", condition="!flag:errand.bell_found",
                setFlag="errand.bell_found", setVar="item.pips_bell+=1", nextBeat="end"),
            say("forager", "If he's lost the bell again, I haven't found it. Yet.", nextBeat="end"),
            say("forager", "For the hermit's lantern? Of course. Pressed it myself, under a full moon. Don't "
                "spill it, it stains the moonlight.", id="oil", condition="!flag:errand.oil_given",
                setFlag="errand.oil_given", setVar="item.lantern_oil+=1", nextBeat="end"),
            say("forager", "I gave you the last flask! The moonbloom needs a month to forgive me.", nextBeat="end"),
            say("forager", "Thanks! Hum while you walk. The woods whisper less when you do.", id="bye"),
        ])
    return [maren, leontine, sable, tamsin]


# ---------------------------------------------------------------------------------------------
# The Bazaar of Discord (eris_bazaar): phases Brightrise, Highglow, Violet Dusk, and the leap slot
# Discord Hour.


def bazaar():
    eris = person(
        "eris", "eris_bazaar", "Eris", "#E91E63", speed=140,
        path=[stop(1030, 800, 1200, "up", "?"), stop(1370, 800), stop(1370, 1140, 1500, "down", "!"),
              stop(1030, 1140)],
        schedule={"Brightrise": (1030, 800), "Violet Dusk": (1030, 1400), "Discord Hour": (1300, 700)},
        dialogue=[
            say("eris", "Oh, a visitor! Nobody invited you? Perfect. Nobody invited me either, and look how well "
                "that turned out.", "happy", id="first", condition="!flag:met_eris", setFlag="met_eris",
                setVar="link.eris+=1", nextBeat="ask"),
            say("eris", "You came back! Either you like me or you lost something. Both are delightful.", "smirk",
                id="again"),
            ask("ask", "Eris tosses a golden apple from hand to hand.",
                option("What is this place?", "bazaar"),
                option("Is that the golden apple?", "apple"),
                option("Why do you start quarrels?", "quarrels", condition="flag:met_eris"),
                option("Dare me something.", "dare"),
                option("I challenge you to a duel!", "duel"),
                option("I'm leaving before you start one.", "bye")),
            say("eris", "The Bazaar of Discord! Everything is for sale except peace and quiet. Prices in Discord "
                "Shards, haggling compulsory, refunds hilarious.", "happy", id="bazaar", nextBeat="end"),
            say("eris", "This one? One of its cousins. The real one started a war. This one only starts "
                "arguments, which is cheaper and lasts longer.", "smirk", id="apple", nextBeat="end"),
            say("eris", "Because a world at peace is dreadfully boring. And because nobody ever asks me to the "
                "wedding, so I bring my own entertainment.", "sad", id="quarrels"),
            say("eris", "...Don't look at me like that. Go and argue with somebody. It'll cheer us both up.",
                "angry", nextBeat="end"),
            say("eris", "I dare you to walk away without checking your pockets. Go on. I'm not looking.", "smirk",
                id="dare", setFlag="eris.prank_armed", nextBeat="end"),
            say("eris", "A duel! With ME! Oh, this is going to cause SUCH an argument afterwards.", "happy",
                id="duel", setVar="duel.eris_discord=1", nextBeat="end"),
            say("eris", "Too late! You're already wondering whether that was rude. Kallisti!", "happy", id="bye",
                nextBeat="end"),
            *duel_outcomes(
                "eris", "eris_discord", "eris",
                "You beat me! In my own bazaar! Everyone will be arguing about this for YEARS. I love it.",
                "Again?! Now I'll have to start a rumour that I let you win. Nobody will believe it, and that's "
                "the fun.",
                "Here. The fairest apple, for the fairest duellist. Don't bite it where anyone can see.",
                "item.golden_apple+=1",
                "Ha! Sulk about it! Sulking is just arguing with yourself, and you'll lose that too."),
        ])

    tibb = person(
        "tibb", "eris_bazaar", "Tibb", "#FF8A65", mode="static", spawn=(640, 1110),
        dialogue=[
            say("merchant", "Buy, sell, swap, swindle! Tibb's stall has everything you didn't know you needed, and "
                "a few things nobody should.", id="first", condition="!flag:met_tibb", setFlag="met_tibb",
                nextBeat="ask"),
            say("merchant", "My favourite customer! Don't tell the others. I tell all of them the same.",
                id="again"),
            ask("ask", None,
                option("How do I haggle here?", "haggle"),
                option("What are Discord Shards?", "shards"),
                option("Just looking.", "bye")),
            say("merchant", "Insult the goods, praise the weather, then storm off. If I don't call you back, it was "
                "a fair price. I always call you back.", id="haggle", nextBeat="end"),
            say("merchant", "The money of Eris, cut to the hundredth. They chip when you argue over them, so every "
                "price here drifts a little by evening.", id="shards", nextBeat="end"),
            say("merchant", "Looking is free. Today. Tomorrow I'm charging for it.", id="bye"),
        ])

    vex = person(
        "vex", "eris_bazaar", "Auntie Vex", "#BA68C8", mode="pingpong", speed=50,
        path=[stop(1540, 1110, 2000, "up", "…"), stop(1980, 1110, 2000, "up", "…")],
        schedule={"Violet Dusk": (1760, 1110)},
        dialogue=[
            say("herbwife", "Mind the basket, dearie. Radiant essence bruises if you look at it sideways.",
                id="first", condition="!flag:met_vex", setFlag="met_vex", nextBeat="ask"),
            say("herbwife", "Back again, dearie? You've the look of someone who needs a draught.", id="again"),
            ask("ask", None,
                option("What do you brew?", "brew"),
                option("Any advice for an alchemist?", "advice"),
                option("Goodbye, Auntie.", "bye")),
            say("herbwife", "Healing draughts, mostly. Radiant essence, spring water and no arguing with the kettle. "
                "It's the only thing in this bazaar nobody argues with.", id="brew"),
            say("herbwife", "Here, dearie, my own card of it. Stains and all. Pay me back by not poisoning "
                "anybody.", condition="!flag:gift.vex_recipe", setFlag="gift.vex_recipe",
                setVar="item.recipe_brew_healing_draught+=1", nextBeat="end"),
            say("herbwife", "You've my card already, dearie. Don't lose it in the kettle.", nextBeat="end"),
            say("herbwife", "Gray essence is the root of everything. Warm it in the morning light for radiant, leave "
                "it out under a new moon for void. And never lick the chalk.", id="advice", nextBeat="end"),
            say("herbwife", "Off you go. Eat something green.", id="bye"),
        ])

    pell = person(
        "pell", "eris_bazaar", "Pell", "#FFD54F", mode="once", speed=65,
        path=[stop(1500, 1900), stop(1500, 1700), stop(1280, 1650), stop(1280, 1500, 5000, "down", "!")],
        schedule={"Brightrise": (1500, 1900)},
        dialogue=[
            say("crier", "Hear ye, hear ye! Duels tonight at the Golden Apple! Winners drink free! Losers explain "
                "themselves!", id="first", condition="!flag:met_pell", setFlag="met_pell", nextBeat="ask"),
            say("crier", "Hear ye! Still no news! That's news, in its way!", id="again"),
            ask("ask", None,
                option("What's the news today?", "news"),
                option("Who's the best duellist on Eris?", "best"),
                option("Thank you, crier.", "bye")),
            say("crier", "The Rift threw back a chair! The counting house lost a strongbox! And Eris says she is "
                "not responsible, which means she is!", id="news", nextBeat="end"),
            say("crier", "Eris, if you ask Eris! Whoever beat Eris last, if you ask anyone else! Nobody has, this "
                "season! Hear ye!", id="best", nextBeat="end"),
            say("crier", "Hear ye, a polite traveller! Rarest sight in the Bazaar!", id="bye"),
        ])
    return [eris, tibb, vex, pell]


# ---------------------------------------------------------------------------------------------
# The Golden Apple (golden_apple_tavern): phases as in the Bazaar.


def tavern():
    orla = person(
        "orla", "golden_apple_tavern", "Orla", "#8D6E63", mode="pingpong", speed=55,
        path=[stop(360, 420, 2500, "up", "…"), stop(680, 420, 2500, "up", "…")],
        dialogue=[
            say("barkeep", "Welcome to the Golden Apple. Settle your quarrels at the tables, not the bar. The bar's "
                "been settled enough.", id="first", condition="!flag:met_orla", setFlag="met_orla",
                nextBeat="ask"),
            say("barkeep", "The usual? You don't have a usual. Let's find you one.", id="again"),
            ask("ask", "Orla polishes a glass that is already spotless.",
                option("What's good tonight?", "drink"),
                option("Why is the apple glued down?", "apple"),
                option("A letter from the Empress.", "letter", condition="flag:errand.letter_given"),
                option("May I doze by the hearth?", "hearth"),
                option("Nothing for me, thanks.", "bye")),
            say("barkeep", "Apple. Apple, stronger. And the one marked DO NOT, which I don't sell, and which Eris "
                "drinks anyway.", id="drink", nextBeat="end"),
            say("barkeep", "There was an incident. Eris, a bet, and three hours of everyone arguing over who was "
                "fairest. The glue stays.", id="apple", nextBeat="end"),
            say("barkeep", "From Aurelia? Give it here, quick, before the walls grow ears. ...Ah. She's forgiven "
                "me. After all these years.", id="letter", condition="!flag:errand.letter_done",
                setFlag="errand.letter_done", setVar="item.sealed_letter-=1", nextBeat="letter_pay"),
            say("barkeep", "I've read it four times. I'll read it four more. Go on, the Empress will want to "
                "know.", nextBeat="end"),
            say("barkeep", "For your trouble, and your silence. Not a word to Eris.", id="letter_pay",
                setVar="money+=20", nextBeat="end"),
            say("barkeep", "The hearth's free. Mind the cat; she was there first.", id="hearth"),
            narrate("The fire pops and settles. You close your eyes for a moment, and the tavern is louder when "
                    "you open them.", setVar="cycle+=1", nextBeat="end"),
            say("barkeep", "Suit yourself. The hearth's free, at least.", id="bye", nextBeat="end"),
        ])

    jory = person(
        "jory", "golden_apple_tavern", "Jory", "#4DB6AC", mode="pingpong", speed=30,
        path=[stop(1250, 690, 4000, "down", "music"), stop(1350, 690, 4000, "down", "music")],
        schedule={"Brightrise": (1250, 690)},
        dialogue=[
            say("fiddler", "Requests? I know three tunes: the fast one, the sad one and the one that starts fights. "
                "The third one is the most requested.", id="first", condition="!flag:met_jory", setFlag="met_jory",
                nextBeat="ask"),
            say("fiddler", "Back for a tune? The fiddle remembers you. It's a better listener than I am.",
                id="again"),
            ask("ask", None,
                option("Play the fast one.", "fast"),
                option("Play the sad one.", "sad"),
                option("Maybe later.", "bye")),
            say("fiddler", "Hold on to something! ...There. Kael danced to that once and went straight through the "
                "wall. We had it rebuilt with a door in it, just in case.", id="fast", nextBeat="end"),
            say("fiddler", "This one's for everyone the Shift brought here and never took home. ...You too, I "
                "suppose. Chin up. Home is whoever's listening.", id="sad", nextBeat="end"),
            say("fiddler", "Later, then. The fiddle will sulk.", id="bye"),
        ])

    silk = person(
        "silk", "golden_apple_tavern", "Silk", "#7986CB", mode="static", spawn=(800, 650),
        schedule={"Brightrise": (800, 650), "Violet Dusk": (1180, 760)},
        dialogue=[
            say("card_sharp", "Sit, sit. Pick a card, any card. No, not that one. That one's mine. They're all "
                "mine, really.", id="first", condition="!flag:met_silk", setFlag="met_silk", nextBeat="ask"),
            say("card_sharp", "The lucky traveller returns. Lucky for me, mostly.", id="again"),
            ask("ask", "Silk fans a deck across the table with one hand.",
                option("Teach me a trick.", "trick"),
                option("Do you ever duel honestly?", "honest"),
                option("I'll keep my shards, thanks.", "bye")),
            say("card_sharp", "Watch the hands, not the face. Cipher taught me that. I never paid him for the "
                "lesson, which was the second lesson.", id="trick"),
            say("card_sharp", "And the third lesson: a gift is the best way into a pocket. Here, a little pit for "
                "the unwary. Mind you fall in it last.", condition="!flag:gift.silk_card", setFlag="gift.silk_card",
                setVar="card.trap_neutral_pickpocket_pit+=1", nextBeat="end"),
            say("card_sharp", "There is no fourth lesson. Or if there is, it costs extra.", nextBeat="end"),
            say("card_sharp", "Every duel is honest. The cards just don't always tell you which side they're on.",
                id="honest", nextBeat="end"),
            say("card_sharp", "Wise. Come back when you're feeling less wise.", id="bye"),
        ])
    return [orla, jory, silk]


PEOPLE = {"earth": academy, "academy_library": library, "whispering_woods": woods, "eris_bazaar": bazaar,
          "golden_apple_tavern": tavern}


# ---------------------------------------------------------------------------------------------
# The check before writing.


def clear_line(blocked, a, b, step=7.0):
    n = max(1, math.ceil(math.hypot(b[0] - a[0], b[1] - a[1]) / step))
    return all(not blocked(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n) for i in range(n + 1))


def check(zone_id, npc):
    with open(os.path.join(ZONES, zone_id + ".json"), encoding="utf-8") as f:
        zone = json.load(f)
    blocked = walk_model(zone)
    where = f"{npc['id']} in {zone_id}"
    points = [(p["x"], p["y"]) for p in npc.get("path", [])]
    start = (npc["spawn"]["x"], npc["spawn"]["y"]) if "spawn" in npc else points[0]
    spots = [(s["x"], s["y"]) for s in npc.get("schedule", {}).values()]
    for p in [start, *points, *spots]:
        assert not blocked(*p), f"{where}: {p} stands in something"
    phases = set(zone.get("cyclePhases", [])) | ({zone["leapPhase"]} if zone.get("leapPhase") else set())
    for phase in npc.get("schedule", {}):
        assert phase in phases, f"{where}: no phase {phase!r}"
    if npc.get("pathMode") == "static" or not points:
        return
    legs = list(zip(points, points[1:]))
    if npc.get("pathMode", "loop") not in ("once", "pingpong"):
        legs.append((points[-1], points[0]))
    legs += [(start, points[0])] + [(spot, points[0]) for spot in spots]
    for a, b in legs:
        assert clear_line(blocked, a, b), f"{where}: the walk from {a} to {b} is blocked"


def main():
    os.makedirs(NPCS, exist_ok=True)
    written = 0
    for zone_id, build in PEOPLE.items():
        for npc in build():
            check(zone_id, npc)
            with open(os.path.join(NPCS, npc["id"] + ".json"), "w", encoding="utf-8") as f:
                f.write(json.dumps(npc, ensure_ascii=False, indent=2) + "\n")
            written += 1
    print(f"wrote {written} people")


if __name__ == "__main__":
    main()
