/*
 * Turns JSON objects into story records and back. Reading starts at an episode and works down
 * through its scenes to their beats, battle set-up and triggers, each record wrapping its own
 * object in a JsonReader labelled with the record's type name. Enum words and aliased keys pass
 * through the small helpers at the top, which settle on one spelling before a record is filled.
 * Writing walks the same tree in reverse and uses only the settled spelling, so a script that is
 * read and written again comes out normalised. The functions keep no state between calls, so each
 * read depends on its input alone.
 */
#include "game/story/story_script.h"

#include <string_view>

#include "core/json/json_reader.h"
#include "core/log/log.h"

namespace zv {
namespace {

// wait_for_action -> waitForAction. Only the pieces after the first are raised, so Battle_start
// gives BattleStart and matches nothing: authors write enum words in lower case.
std::optional<std::string> _snakeToCamel(const std::optional<std::string>& text) {
  // No word stays no word, which is different from an empty text.
  if (!text) return std::nullopt;
  std::string out;
  bool first = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text->find('_', start);
    // For wait_for_action the pieces are "wait", "for" and "action". A trailing underscore leaves
    // start equal to the text's length, where substr still gives an empty piece instead of
    // throwing.
    std::string piece = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (first) {
      // The first piece is added even when empty, so _wait gives "" and then "Wait", which keeps
      // its capital.
      out += piece;
      first = false;
    } else if (!piece.empty()) {
      // Only ASCII lower-case letters are raised; a digit or an existing capital stays as it is.
      // Empty pieces never get here, so piece[0] exists, and a doubled underscore simply vanishes:
      // wait__for gives waitFor.
      if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
      out += piece;
    }
    // Tested after the piece has been added, so the last piece, or the whole text when it has no
    // underscore, is not lost.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The first value, in declaration order, whose name equals the word as written or in camelCase.
template <typename E, std::size_t N>
std::optional<E> findEnumWord(const EnumTable<E, N>& table, const std::optional<std::string>& word) {
  // Must come first: the loop dereferences both word and camel, and camel holds a value exactly
  // when word does.
  if (!word) return std::nullopt;
  const auto camel = _snakeToCamel(word);
  // Both spellings are tried against each entry: sun_phase_start fails as written but becomes
  // sunPhaseStart and matches, while sunPhaseStart matches directly and is also unchanged by the
  // conversion.
  for (const auto& [value, name] : table.entries)
    if (name == *word || name == *camel) return value;
  return std::nullopt;
}

// The camelCase key wins; its snake_case alias is read only when the camelCase key is absent or null.
std::optional<std::string> aliasedText(const JsonReader& r, std::string_view key, std::string_view alias) {
  // The two keys are never merged or compared: when both hold a value, the alias is ignored
  // without notice.
  return r.has(key) ? r.optionalText(key) : r.optionalText(alias);
}

// The same precedence as aliasedText, for whole numbers.
std::optional<std::int64_t> aliasedInt(const JsonReader& r, std::string_view key, std::string_view alias) {
  return r.has(key) ? r.optionalWholeInt(key) : r.optionalWholeInt(alias);
}

}  // namespace

// An absent type is reported in the warning as "null". The original word is not kept in the beat,
// so this log line is the only trace of a mistyped one.
BeatType parseBeatType(const std::optional<std::string>& word) {
  if (const auto type = findEnumWord(kBeatTypeTable, word)) return *type;
  log::warning("[StoryBeat] WARNING: Unknown beat type \"{}\", defaulting to dialogue", word.value_or("null"));
  return BeatType::dialogue;
}

// Falls back without logging, unlike parseBeatType. Afterwards a misspelt trigger cannot be told
// from one written as "custom".
TriggerType parseTriggerType(const std::optional<std::string>& word) {
  return findEnumWord(kTriggerTypeTable, word).value_or(TriggerType::custom);
}

// Only the text is required. The alias here is the shorter word "flag", not a snake_case form;
// set_flag would be ignored as an unknown key.
StoryChoice StoryChoice::fromJson(const Json& json) {
  const JsonReader r(json, "StoryChoice");
  return StoryChoice{
      .text = r.requiredText("text"),
      .nextBeat = r.optionalText("nextBeat"),
      .setFlag = aliasedText(r, "setFlag", "flag"),
      .setVar = r.optionalText("setVar"),
      .condition = r.optionalText("condition"),
  };
}

Json StoryChoice::toJson() const {
  return Json{{"text", text},
              {"nextBeat", jsonOrNull(nextBeat)},
              {"setFlag", jsonOrNull(setFlag)},
              {"setVar", jsonOrNull(setVar)},
              {"condition", jsonOrNull(condition)}};
}

// Both keys are read before either field is filled, because each one backs up the other. {"value":
// "7"} gives label "7" and value "7"; with neither key, both fields are empty strings.
QuestionOption QuestionOption::fromJson(const Json& json) {
  const JsonReader r(json, "QuestionOption");
  const auto label = r.optionalText("label");
  const auto value = r.optionalText("value");
  return QuestionOption{.label = label.value_or(value.value_or("")), .value = value.value_or(label.value_or(""))};
}

Json QuestionOption::toJson() const { return Json{{"label", label}, {"value", value}}; }

// Fills every field whatever the beat's type is, so a field that the type has no use for is still
// checked for its kind and kept. A new field has to be added here and in toJson, or it is lost
// when a script is read and written back.
StoryBeat StoryBeat::fromJson(const Json& json) {
  const JsonReader r(json, "StoryBeat");
  StoryBeat beat;
  beat.id = r.optionalText("id");
  // The type is read as text, so a number here fails the read, whereas a scene's type tolerates
  // one.
  beat.type = parseBeatType(r.optionalText("type"));
  beat.speaker = r.optionalText("speaker");
  beat.expression = r.optionalText("expression");
  beat.text = r.optionalText("text");
  beat.textEffect = r.optionalText("textEffect");
  beat.choices = r.optionalRecordList<StoryChoice>("choices");
  beat.nextBeat = r.optionalText("nextBeat");
  beat.action = r.optionalText("action");
  // The parameter maps stay as raw JSON; their contents are not checked at this point.
  beat.actionParams = r.optionalMap("actionParams");
  beat.target = r.optionalText("target");
  beat.filter = r.optionalText("filter");
  beat.waitAction = r.optionalText("waitAction");
  beat.dismissOnAction = r.optionalText("dismissOnAction");
  beat.background = r.optionalText("background");
  beat.character = r.optionalText("character");
  beat.position = r.optionalText("position");
  beat.effectType = r.optionalText("effectType");
  beat.effectParams = r.optionalMap("effectParams");
  beat.illustrationPath = r.optionalText("illustrationPath");
  beat.illustrationCaption = r.optionalText("illustrationCaption");
  // This fallback and the "fade" below repeat the member defaults in the struct. Keep them equal,
  // or beats built in code will differ from beats read from a script.
  beat.illustrationPosition = r.text("illustrationPosition", "center");
  beat.illustrationScale = r.optionalReal("illustrationScale");
  beat.illustrationTransition = r.text("illustrationTransition", "fade");
  beat.focusTarget = r.optionalText("focusTarget");
  beat.focusParams = r.optionalMap("focusParams");
  beat.focusZoom = r.optionalReal("focusZoom");
  beat.focusDurationMs = r.optionalWholeInt("focusDurationMs");
  beat.displayDurationMs = r.optionalWholeInt("displayDurationMs");
  beat.commentaryStyle = r.optionalText("commentaryStyle");
  // Only the keys read through an aliased helper have a second spelling; focus_zoom, for instance,
  // is ignored.
  beat.emoteUnitId = aliasedText(r, "emoteUnitId", "emote_unit_id");
  beat.emoteType = aliasedText(r, "emoteType", "emote_type");
  beat.emotePlayer = aliasedText(r, "emotePlayer", "emote_player");
  beat.questionKind = r.optionalText("questionKind");
  // The alias is the shortened questionVar; question_variable is not recognised.
  beat.questionVariable = aliasedText(r, "questionVariable", "questionVar");
  beat.questionOptions = r.optionalRecordList<QuestionOption>("questionOptions");
  beat.questionHint = r.optionalText("questionHint");
  beat.pauseGame = r.flag("pauseGame", false);
  beat.condition = r.optionalText("condition");
  beat.setFlag = r.optionalText("setFlag");
  beat.setVar = r.optionalText("setVar");
  beat.autoAdvanceMs = aliasedInt(r, "autoAdvanceMs", "auto_advance_ms");
  return beat;
}

// The type is written from the table, so wait_for_action comes back as waitForAction, and a word
// that was not recognised comes back as "dialogue".
Json StoryBeat::toJson() const {
  return Json{{"id", jsonOrNull(id)},
              {"type", kBeatTypeTable.name(type)},
              {"speaker", jsonOrNull(speaker)},
              {"expression", jsonOrNull(expression)},
              {"text", jsonOrNull(text)},
              {"textEffect", jsonOrNull(textEffect)},
              {"choices", recordListToJson(choices)},
              {"nextBeat", jsonOrNull(nextBeat)},
              {"action", jsonOrNull(action)},
              {"actionParams", jsonOrNull(actionParams)},
              {"target", jsonOrNull(target)},
              {"filter", jsonOrNull(filter)},
              {"waitAction", jsonOrNull(waitAction)},
              {"dismissOnAction", jsonOrNull(dismissOnAction)},
              {"background", jsonOrNull(background)},
              {"character", jsonOrNull(character)},
              {"position", jsonOrNull(position)},
              {"effectType", jsonOrNull(effectType)},
              {"effectParams", jsonOrNull(effectParams)},
              {"illustrationPath", jsonOrNull(illustrationPath)},
              {"illustrationCaption", jsonOrNull(illustrationCaption)},
              {"illustrationPosition", illustrationPosition},
              {"illustrationScale", jsonOrNull(illustrationScale)},
              {"illustrationTransition", illustrationTransition},
              {"focusTarget", jsonOrNull(focusTarget)},
              {"focusParams", jsonOrNull(focusParams)},
              {"focusZoom", jsonOrNull(focusZoom)},
              {"focusDurationMs", jsonOrNull(focusDurationMs)},
              {"displayDurationMs", jsonOrNull(displayDurationMs)},
              {"commentaryStyle", jsonOrNull(commentaryStyle)},
              {"emoteUnitId", jsonOrNull(emoteUnitId)},
              {"emoteType", jsonOrNull(emoteType)},
              {"emotePlayer", jsonOrNull(emotePlayer)},
              {"questionKind", jsonOrNull(questionKind)},
              {"questionVariable", jsonOrNull(questionVariable)},
              {"questionOptions", recordListToJson(questionOptions)},
              {"questionHint", jsonOrNull(questionHint)},
              {"autoAdvanceMs", jsonOrNull(autoAdvanceMs)},
              {"pauseGame", pauseGame},
              {"condition", jsonOrNull(condition)},
              {"setFlag", jsonOrNull(setFlag)},
              {"setVar", jsonOrNull(setVar)}};
}

// Only the type is turned into an enum. The player, phase and comparison words are stored as
// written, so a misspelling there passes the read unnoticed. The initialisers must stay in the
// struct's declaration order, which C++ requires of designated initialisers.
StoryTrigger StoryTrigger::fromJson(const Json& json) {
  const JsonReader r(json, "StoryTrigger");
  return StoryTrigger{
      .type = parseTriggerType(r.optionalText("type")),
      .turn = r.optionalWholeInt("turn"),
      .player = r.optionalText("player"),
      .phase = r.optionalText("phase"),
      .unitId = aliasedText(r, "unitId", "unit_id"),
      .cardId = aliasedText(r, "cardId", "card_id"),
      .threshold = r.optionalWholeInt("threshold"),
      .conditionId = aliasedText(r, "conditionId", "condition_id"),
      .killerUnitId = aliasedText(r, "killerUnitId", "killer_unit_id"),
      .cycle = r.optionalWholeInt("cycle"),
      .comparison = r.optionalText("comparison"),
      .itemId = aliasedText(r, "itemId", "item_id"),
  };
}

Json StoryTrigger::toJson() const {
  return Json{{"type", kTriggerTypeTable.name(type)},
              {"turn", jsonOrNull(turn)},
              {"player", jsonOrNull(player)},
              {"phase", jsonOrNull(phase)},
              {"unitId", jsonOrNull(unitId)},
              {"cardId", jsonOrNull(cardId)},
              {"threshold", jsonOrNull(threshold)},
              {"conditionId", jsonOrNull(conditionId)},
              {"killerUnitId", jsonOrNull(killerUnitId)},
              {"cycle", jsonOrNull(cycle)},
              {"comparison", jsonOrNull(comparison)},
              {"itemId", jsonOrNull(itemId)}};
}

// The id and the trigger are required. With the flags left out, the sequence is one-shot and
// pauses game flow and AI but not animations; these defaults repeat those of the struct and must
// change together with them.
BattleBeat BattleBeat::fromJson(const Json& json) {
  const JsonReader r(json, "BattleBeat");
  return BattleBeat{
      .id = r.requiredText("id"),
      .trigger = r.requiredRecord<StoryTrigger>("trigger"),
      .beats = r.recordList<StoryBeat>("beats"),
      .oneShot = r.flag("oneShot", true),
      .pausesGameFlow = r.flag("pausesGameFlow", true),
      .pausesAI = r.flag("pausesAI", true),
      .pausesAnimations = r.flag("pausesAnimations", false),
      .delayMs = r.optionalWholeInt("delayMs"),
      .priority = r.wholeInt("priority", 0),
      .forceAdvance = r.flag("forceAdvance", false),
  };
}

// An absent delay is written as null and a delay of 0 as 0, so the two remain distinct after a
// round trip.
Json BattleBeat::toJson() const {
  return Json{{"id", id},
              {"trigger", trigger.toJson()},
              {"beats", recordListToJson(beats)},
              {"oneShot", oneShot},
              {"pausesGameFlow", pausesGameFlow},
              {"pausesAI", pausesAI},
              {"pausesAnimations", pausesAnimations},
              {"delayMs", jsonOrNull(delayMs)},
              {"priority", priority},
              {"forceAdvance", forceAdvance}};
}

// Only the opponent is required. The flow amounts stay empty when absent, so a script that sets 0
// can be told from one that sets nothing.
BattleConfig BattleConfig::fromJson(const Json& json) {
  const JsonReader r(json, "BattleConfig");
  return BattleConfig{
      .opponent = r.requiredText("opponent"),
      .opponentDeck = r.optionalText("opponentDeck"),
      .playerDeck = r.optionalText("playerDeck"),
      .disableFeatures = r.textList("disableFeatures"),
      .forceStartingHand = r.optionalTextList("forceStartingHand"),
      .skipSetup = r.flag("skipSetup", false),
      .playerFlow = r.optionalWholeInt("playerFlow"),
      .opponentFlow = r.optionalWholeInt("opponentFlow"),
      .briefing = r.flag("briefing", false),
      .singleTileUnits = r.flag("singleTileUnits", false),
      .battleId = r.optionalText("battleId"),
  };
}

Json BattleConfig::toJson() const {
  Json out{{"opponent", opponent},
           {"opponentDeck", jsonOrNull(opponentDeck)},
           {"playerDeck", jsonOrNull(playerDeck)},
           {"disableFeatures", disableFeatures},
           {"forceStartingHand", jsonOrNull(forceStartingHand)},
           {"skipSetup", skipSetup},
           {"playerFlow", jsonOrNull(playerFlow)},
           {"opponentFlow", jsonOrNull(opponentFlow)},
           {"briefing", briefing},
           {"singleTileUnits", singleTileUnits}};
  // Added after the ten keys above, so it comes last when present. Leaving it out loses nothing,
  // since reading an absent key gives none again.
  if (battleId) out["battleId"] = *battleId;
  return out;
}

// The two outcomes are read independently of each other.
PostBattleBeats PostBattleBeats::fromJson(const Json& json) {
  const JsonReader r(json, "PostBattleBeats");
  return PostBattleBeats{.victory = r.recordList<StoryBeat>("victory"), .defeat = r.recordList<StoryBeat>("defeat")};
}

Json PostBattleBeats::toJson() const {
  return Json{{"victory", recordListToJson(victory)}, {"defeat", recordListToJson(defeat)}};
}

StoryScene StoryScene::fromJson(const Json& json) {
  const JsonReader r(json, "StoryScene");
  // The scene type is matched exactly and never fails the read: anything unrecognised, a number
  // included, makes a dialogue scene.
  const Json type = r.any("type");
  // All parts are read whatever the type turns out to be. A scene typed "Battle" becomes a
  // dialogue scene, with no warning, yet still carries its battleConfig and battle beats.
  return StoryScene{
      .id = r.requiredText("id"),
      .type = type.is_string() ? kSceneTypeTable.parseOr(type.get<std::string>(), SceneType::dialogue)
                               : SceneType::dialogue,
      .background = r.optionalText("background"),
      .beats = r.recordList<StoryBeat>("beats"),
      .battleConfig = r.optionalRecord<BattleConfig>("battleConfig"),
      .preBattleBeats = r.recordList<StoryBeat>("preBattleBeats"),
      .battleBeats = r.recordList<BattleBeat>("battleBeats"),
      .postBattleBeats = r.optionalRecord<PostBattleBeats>("postBattleBeats"),
  };
}

// The battle set-up and the after-battle beats are written as null when the scene has none, which
// keeps a missing PostBattleBeats apart from one whose two lists are empty.
Json StoryScene::toJson() const {
  return Json{{"id", id},
              {"type", kSceneTypeTable.name(type)},
              {"background", jsonOrNull(background)},
              {"beats", recordListToJson(beats)},
              {"battleConfig", jsonOrNull(battleConfig)},
              {"preBattleBeats", recordListToJson(preBattleBeats)},
              {"battleBeats", recordListToJson(battleBeats)},
              {"postBattleBeats", jsonOrNull(postBattleBeats)}};
}

// The id and title are required. Episodes that give no order all get 1, so that key alone does not
// separate them.
StoryEpisode StoryEpisode::fromJson(const Json& json) {
  const JsonReader r(json, "StoryEpisode");
  return StoryEpisode{
      .id = r.requiredText("id"),
      .title = r.requiredText("title"),
      .description = r.text("description", ""),
      .order = r.wholeInt("order", 1),
      .unlockCondition = r.optionalText("unlockCondition"),
      .isDemoContent = r.flag("isDemoContent", false),
      .scenes = r.recordList<StoryScene>("scenes"),
  };
}

// Defaults are written out explicitly: an episode read without a description or order comes back
// with "" and 1.
Json StoryEpisode::toJson() const {
  return Json{{"id", id},
              {"title", title},
              {"description", description},
              {"order", order},
              {"unlockCondition", jsonOrNull(unlockCondition)},
              {"isDemoContent", isDemoContent},
              {"scenes", recordListToJson(scenes)}};
}

}  // namespace zv
