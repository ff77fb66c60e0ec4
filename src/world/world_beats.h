#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "game/story/story_script.h"

// The world's dialogue as its data files write it, turned into the story engine's beats: the beat
// objects of people's, objects' and story events' dialogues, and the short effect objects of zone
// objects (a chest's gift, a door's warp).
namespace zv::world {

// One beat object. With "options" it is a choice beat that keeps only "id", "text", "condition"
// and its options; otherwise a line beat, a narrator line when "speaker" is absent, empty or
// "narrator", told with the typewriter. Every key of the format must hold a text ("options" a list
// of option objects); another kind throws JsonTypeError naming it.
StoryBeat worldBeatFromJson(const Json& json);

// A dialogue: a list of beat objects, each read by `worldBeatFromJson`; null gives none. Anything
// but a list, or an element that is no object, throws JsonTypeError at its place ("[2].speaker").
std::vector<StoryBeat> beatsFromJson(const Json& list);

// The dialogue at `key` of a record, its errors named from that record ("dialogue[2].speaker").
std::vector<StoryBeat> readBeats(const JsonReader& reader, std::string_view key);

// The effect text an effect object asks for, from the first of "warp", "money", "item", "card",
// "duel" and "cycle" that it holds ("warp.library=1", "money+=25", "item.health_potion+=2"), or
// none. Counts are truncated toward zero; a count beyond 64 bits, or a key of the wrong kind,
// throws JsonTypeError naming it.
std::optional<std::string> effectTextOf(const Json& effect);

// The beats of an effect object: with "once" and an effect, a first visit that shows "text",
// applies the effect and sets the flag, and later visits that show "doneText" ("..." without
// one); otherwise one narrator line of "text", closing the dialogue after its effect when there is
// one. An effect object with neither an effect nor a text gives no beats, so a shop behind it opens
// at once. Throws JsonTypeError for a key of the wrong kind.
std::vector<StoryBeat> beatsFromEffect(const Json& effect);

}  // namespace zv::world
