/*
 * Turns JSON dialogue and effect objects into StoryBeat values by two routes. readBeats hands a
 * record's key to beatsFromJson, which reads each element through worldBeatFromJson, and a type
 * error gains a piece of its path at each level on the way back up. beatsFromEffect instead builds
 * at most two narrator lines itself, with the effect text taken from effectTextOf.
 */
#include "world/world_beats.h"

#include <utility>

namespace zv::world {
namespace {

constexpr std::string_view kBeatRecord = "WorldBeat";
constexpr std::string_view kEndOfDialogue = "end";

StoryBeat narratorLine(std::string text) {
  StoryBeat beat;
  beat.type = BeatType::narrator;
  beat.text = std::move(text);
  beat.textEffect = "typewriter";
  return beat;
}

StoryChoice choiceFromJson(const Json& json) {
  const JsonReader r(json, "WorldChoice");
  return StoryChoice{
      .text = r.text("text", ""),
      .nextBeat = r.optionalText("nextBeat"),
      .setFlag = r.optionalText("setFlag"),
      .setVar = r.optionalText("setVar"),
      .condition = r.optionalText("condition"),
  };
}

// A value that names a zone, an item, a card or a deck as the effect text writes it: a text as it
// stands, anything else as its JSON.
std::string nameText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

StoryBeat worldBeatFromJson(const Json& json) {
  const JsonReader r(json, std::string(kBeatRecord));
  StoryBeat beat;
  beat.id = r.optionalText("id");
  beat.condition = r.optionalText("condition");
  // The line keys are checked in a choice beat too: the whole file holds only texts.
  std::optional<std::string> speaker = r.optionalText("speaker");
  std::optional<std::string> text = r.optionalText("text");
  std::optional<std::string> expression = r.optionalText("expression");
  std::optional<std::string> nextBeat = r.optionalText("nextBeat");
  std::optional<std::string> setFlag = r.optionalText("setFlag");
  std::optional<std::string> setVar = r.optionalText("setVar");
  if (r.has("options")) {
    const Json options = r.any("options");
    if (!options.is_array()) r.fail("options", "list of maps", options);
    std::vector<StoryChoice> choices;
    choices.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      const std::string path = "options[" + std::to_string(i) + "]";
      if (!options[i].is_object()) r.fail(path, "map", options[i]);
      // An error inside an option names only the option's own key, so its place is put in front
      // here: a bad "text" in the second option is reported at "options[1].text".
      try {
        choices.push_back(choiceFromJson(options[i]));
      } catch (const JsonTypeError& e) {
        throw e.nestedIn(r.recordName(), path);
      }
    }
    // The speaker, expression, nextBeat, setFlag and setVar read above are dropped from here on. A
    // missing text stays unset, whereas a line beat turns it into an empty one.
    beat.type = BeatType::choice;
    beat.text = std::move(text);
    beat.choices = std::move(choices);
    return beat;
  }
  const bool narrator = !speaker || speaker->empty() || *speaker == "narrator";
  beat.type = narrator ? BeatType::narrator : BeatType::dialogue;
  // For a narrator the speaker field stays unset, even when the data spells out "narrator".
  if (!narrator) beat.speaker = std::move(speaker);
  beat.text = text.value_or("");
  beat.textEffect = "typewriter";
  beat.expression = std::move(expression);
  beat.nextBeat = std::move(nextBeat);
  beat.setFlag = std::move(setFlag);
  beat.setVar = std::move(setVar);
  return beat;
}

std::vector<StoryBeat> beatsFromJson(const Json& list) {
  if (list.is_null()) return {};
  if (!list.is_array()) throw JsonTypeError("Dialogue", "", "list of beats", jsonKindName(list));
  std::vector<StoryBeat> beats;
  beats.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string path = "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) throw JsonTypeError("Dialogue", path, "map", jsonKindName(list[i]));
    try {
      beats.push_back(worldBeatFromJson(list[i]));
    } catch (const JsonTypeError& e) {
      throw e.nestedIn("Dialogue", path);
    }
  }
  return beats;
}

std::vector<StoryBeat> readBeats(const JsonReader& reader, std::string_view key) {
  try {
    return beatsFromJson(reader.any(key));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(reader.recordName(), std::string(key));
  }
}

// The amount is read before the effect keys are tested, so one of the wrong kind throws even
// beside "warp" or "money", which do not use it. The first match wins: an object with "money" 25
// and an "item" gives "money+=25", and its item is ignored.
std::optional<std::string> effectTextOf(const Json& effect) {
  const JsonReader r(effect, "Effect");
  const std::int64_t amount = r.integer("amount", 1);
  if (r.has("warp")) return "warp." + nameText(r.any("warp")) + "=1";
  if (r.has("money")) return "money+=" + std::to_string(r.requiredInt("money"));
  if (r.has("item")) return "item." + nameText(r.any("item")) + "+=" + std::to_string(amount);
  if (r.has("card")) return "card." + nameText(r.any("card")) + "+=" + std::to_string(amount);
  if (r.has("duel")) return "duel." + nameText(r.any("duel")) + "=1";
  if (r.has("cycle")) return "cycle+=" + std::to_string(r.requiredInt("cycle"));
  return std::nullopt;
}

std::vector<StoryBeat> beatsFromEffect(const Json& effect) {
  const JsonReader r(effect, "Effect");
  std::string text = r.text("text", "");
  const std::optional<std::string> once = r.optionalText("once");
  const std::string doneText = r.text("doneText", "...");
  const std::optional<std::string> effectText = effectTextOf(effect);
  // Without an effect, "once" and "doneText" are checked for their kind but change nothing, so no
  // flag is set and the text has no condition.
  if (!effectText) {
    if (text.empty()) return {};
    return {narratorLine(std::move(text))};
  }
  StoryBeat first = narratorLine(std::move(text));
  first.setVar = effectText;
  // Ends the dialogue after this line; otherwise a first visit would run on into the doneText line
  // behind it.
  first.nextBeat = std::string(kEndOfDialogue);
  if (!once) return {std::move(first)};
  // With "once" as "chest", the condition is "!flag:chest" and the line sets that flag itself. A
  // later visit therefore passes it over and reaches the second line, which has no condition.
  first.id = "do";
  first.condition = "!flag:" + *once;
  first.setFlag = once;
  return {std::move(first), narratorLine(doneText)};
}

}  // namespace zv::world
