#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"

// The script of a story episode: scenes of beats, and for a battle scene its set-up, the beats
// fired by match events and the beats after the battle. Episodes are read from JSON once and then
// shared read-only by the loader's cache and every playback; the world map's dialogue runner and
// the duel host build the same records in code.
//
// Reading is strict about kinds (an integer field refuses 2.0, a present key of the wrong kind
// fails the whole episode with a JsonTypeError) and tolerant about names: unknown keys are
// ignored, a few keys also accept a snake_case alias when the camelCase key is absent, and an
// unrecognised enum word falls back to a default. Writing gives every field under its own key, in
// declaration order, null where a field holds nothing, and never an alias.
namespace zv {

enum class SceneType { dialogue, battle };

inline constexpr auto kSceneTypeTable =
    makeEnumTable<SceneType, 2>("SceneType", {{{SceneType::dialogue, "dialogue"}, {SceneType::battle, "battle"}}});

// The order is the playback dispatch order.
enum class BeatType {
  dialogue,
  narrator,
  choice,
  action,
  tutorialHighlight,
  waitForAction,
  sceneTransition,
  characterEnter,
  characterExit,
  effect,
  illustration,
  cameraFocus,
  battleCommentary,
  emoteBubble,
  question,
};

inline constexpr auto kBeatTypeTable =
    makeEnumTable<BeatType, 15>("BeatType", {{{BeatType::dialogue, "dialogue"},
                                              {BeatType::narrator, "narrator"},
                                              {BeatType::choice, "choice"},
                                              {BeatType::action, "action"},
                                              {BeatType::tutorialHighlight, "tutorialHighlight"},
                                              {BeatType::waitForAction, "waitForAction"},
                                              {BeatType::sceneTransition, "sceneTransition"},
                                              {BeatType::characterEnter, "characterEnter"},
                                              {BeatType::characterExit, "characterExit"},
                                              {BeatType::effect, "effect"},
                                              {BeatType::illustration, "illustration"},
                                              {BeatType::cameraFocus, "cameraFocus"},
                                              {BeatType::battleCommentary, "battleCommentary"},
                                              {BeatType::emoteBubble, "emoteBubble"},
                                              {BeatType::question, "question"}}});

// The match happening a battle beat waits for.
enum class TriggerType {
  sceneStart,
  battleStart,
  turnStart,
  turnEnd,
  phaseChange,
  unitSummoned,
  unitDeath,
  unitHpBelow,
  cardPlayed,
  spellCast,
  attackDeclared,
  damageDealt,
  playerFlowBelow,
  setupChampion,
  setupCastle,
  unitKill,
  cycleStart,
  championHpBelow,
  firstBlood,
  unitCount,
  unitMoved,
  itemEquipped,
  socketActivated,
  sunPhaseStart,
  moonPhaseStart,
  custom,
};

inline constexpr auto kTriggerTypeTable =
    makeEnumTable<TriggerType, 26>("TriggerType", {{{TriggerType::sceneStart, "sceneStart"},
                                                    {TriggerType::battleStart, "battleStart"},
                                                    {TriggerType::turnStart, "turnStart"},
                                                    {TriggerType::turnEnd, "turnEnd"},
                                                    {TriggerType::phaseChange, "phaseChange"},
                                                    {TriggerType::unitSummoned, "unitSummoned"},
                                                    {TriggerType::unitDeath, "unitDeath"},
                                                    {TriggerType::unitHpBelow, "unitHpBelow"},
                                                    {TriggerType::cardPlayed, "cardPlayed"},
                                                    {TriggerType::spellCast, "spellCast"},
                                                    {TriggerType::attackDeclared, "attackDeclared"},
                                                    {TriggerType::damageDealt, "damageDealt"},
                                                    {TriggerType::playerFlowBelow, "playerFlowBelow"},
                                                    {TriggerType::setupChampion, "setupChampion"},
                                                    {TriggerType::setupCastle, "setupCastle"},
                                                    {TriggerType::unitKill, "unitKill"},
                                                    {TriggerType::cycleStart, "cycleStart"},
                                                    {TriggerType::championHpBelow, "championHpBelow"},
                                                    {TriggerType::firstBlood, "firstBlood"},
                                                    {TriggerType::unitCount, "unitCount"},
                                                    {TriggerType::unitMoved, "unitMoved"},
                                                    {TriggerType::itemEquipped, "itemEquipped"},
                                                    {TriggerType::socketActivated, "socketActivated"},
                                                    {TriggerType::sunPhaseStart, "sunPhaseStart"},
                                                    {TriggerType::moonPhaseStart, "moonPhaseStart"},
                                                    {TriggerType::custom, "custom"}}});

// The beat type named by `word` as written or in snake_case ("wait_for_action"); anything else,
// none included, logs a warning and gives dialogue, so a mistyped beat still shows its text.
BeatType parseBeatType(const std::optional<std::string>& word);
// The trigger type named by `word` as written or in snake_case; anything else gives custom.
TriggerType parseTriggerType(const std::optional<std::string>& word);

// One option of a choice beat. A "flag:" or "!flag:" condition decides whether the choice panel
// offers it; `nextBeat` serves only the world map's dialogue runner.
struct StoryChoice {
  std::string text;
  std::optional<std::string> nextBeat{};
  std::optional<std::string> setFlag{};
  std::optional<std::string> setVar{};
  std::optional<std::string> condition{};

  static StoryChoice fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StoryChoice&) const = default;
};

// One option of a question of kind "choice". Either key stands in for the other, so an option
// written with only a value shows that value.
struct QuestionOption {
  std::string label;
  std::string value;

  static QuestionOption fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const QuestionOption&) const = default;
};

// One step of a script. Which fields matter depends on the type; the rest stay empty. Any beat
// may carry a condition that skips it and a flag or variable assignment applied when it plays.
struct StoryBeat {
  std::optional<std::string> id{};
  BeatType type = BeatType::dialogue;
  std::optional<std::string> speaker{};
  std::optional<std::string> expression{};
  std::optional<std::string> text{};
  std::optional<std::string> textEffect{};
  // None, not an empty list, when the beat offers no choices.
  std::optional<std::vector<StoryChoice>> choices{};
  std::optional<std::string> nextBeat{};
  std::optional<std::string> action{};
  std::optional<Json> actionParams{};
  std::optional<std::string> target{};
  std::optional<std::string> filter{};
  std::optional<std::string> waitAction{};
  std::optional<std::string> dismissOnAction{};
  std::optional<std::string> background{};
  std::optional<std::string> character{};
  std::optional<std::string> position{};
  std::optional<std::string> effectType{};
  std::optional<Json> effectParams{};
  std::optional<std::string> illustrationPath{};
  std::optional<std::string> illustrationCaption{};
  std::string illustrationPosition = "center";
  std::optional<double> illustrationScale{};
  std::string illustrationTransition = "fade";
  std::optional<std::string> focusTarget{};
  std::optional<Json> focusParams{};
  std::optional<double> focusZoom{};
  std::optional<std::int64_t> focusDurationMs{};
  std::optional<std::int64_t> displayDurationMs{};
  std::optional<std::string> commentaryStyle{};
  std::optional<std::string> emoteUnitId{};
  std::optional<std::string> emoteType{};
  std::optional<std::string> emotePlayer{};
  std::optional<std::string> questionKind{};
  std::optional<std::string> questionVariable{};
  std::optional<std::vector<QuestionOption>> questionOptions{};
  std::optional<std::string> questionHint{};
  bool pauseGame = false;
  std::optional<std::string> condition{};
  std::optional<std::string> setFlag{};
  std::optional<std::string> setVar{};
  std::optional<std::int64_t> autoAdvanceMs{};

  static StoryBeat fromJson(const Json& json);
  // Keys in field order, except that "autoAdvanceMs" comes between "questionHint" and "pauseGame".
  Json toJson() const;
  bool operator==(const StoryBeat&) const = default;
};

// The match event a battle beat waits for. An absent field imposes nothing; units are named by
// the id of their card.
struct StoryTrigger {
  TriggerType type = TriggerType::custom;
  std::optional<std::int64_t> turn{};
  std::optional<std::string> player{};
  std::optional<std::string> phase{};
  std::optional<std::string> unitId{};
  std::optional<std::string> cardId{};
  std::optional<std::int64_t> threshold{};
  std::optional<std::string> conditionId{};
  std::optional<std::string> killerUnitId{};
  std::optional<std::int64_t> cycle{};
  std::optional<std::string> comparison{};
  std::optional<std::string> itemId{};

  static StoryTrigger fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StoryTrigger&) const = default;
};

// A beat sequence that a match event fires during a battle.
struct BattleBeat {
  std::string id;
  StoryTrigger trigger;
  std::vector<StoryBeat> beats{};
  bool oneShot = true;
  bool pausesGameFlow = true;
  bool pausesAI = true;
  bool pausesAnimations = false;
  std::optional<std::int64_t> delayMs{};
  std::int64_t priority = 0;
  bool forceAdvance = false;

  static BattleBeat fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const BattleBeat&) const = default;
};

// The set-up of a battle scene. `battleId` names a prepared battle of the scenario library; the
// story host plays a standard story battle when the library lacks it.
struct BattleConfig {
  std::string opponent;
  std::optional<std::string> opponentDeck{};
  std::optional<std::string> playerDeck{};
  std::vector<std::string> disableFeatures{};
  // None, not an empty list, when the player's starting hand is dealt as usual.
  std::optional<std::vector<std::string>> forceStartingHand{};
  bool skipSetup = false;
  std::optional<std::int64_t> playerFlow{};
  std::optional<std::int64_t> opponentFlow{};
  bool briefing = false;
  bool singleTileUnits = false;
  std::optional<std::string> battleId{};

  static BattleConfig fromJson(const Json& json);
  // "battleId" is written only when it holds a value.
  Json toJson() const;
  bool operator==(const BattleConfig&) const = default;
};

// What plays after a battle, by outcome; an empty list goes straight on to the next scene.
struct PostBattleBeats {
  std::vector<StoryBeat> victory{};
  std::vector<StoryBeat> defeat{};

  static PostBattleBeats fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const PostBattleBeats&) const = default;
};

// A dialogue scene plays `beats`; a battle scene plays `preBattleBeats`, then its battle.
struct StoryScene {
  std::string id;
  SceneType type = SceneType::dialogue;
  std::optional<std::string> background{};
  std::vector<StoryBeat> beats{};
  std::optional<BattleConfig> battleConfig{};
  std::vector<StoryBeat> preBattleBeats{};
  std::vector<BattleBeat> battleBeats{};
  std::optional<PostBattleBeats> postBattleBeats{};

  static StoryScene fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StoryScene&) const = default;
};

// One episode, as the episode list shows it and playback walks it.
struct StoryEpisode {
  std::string id;
  std::string title;
  std::string description{};
  // Sort key of the episode list.
  std::int64_t order = 1;
  // Carried and written back; nothing evaluates it.
  std::optional<std::string> unlockCondition{};
  // A demo build lists only these episodes.
  bool isDemoContent = false;
  std::vector<StoryScene> scenes{};

  static StoryEpisode fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const StoryEpisode&) const = default;
};

}  // namespace zv
