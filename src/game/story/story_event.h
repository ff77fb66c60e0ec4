#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/async/task.h"
#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/story/story_script.h"

namespace zv {

// One match happening reported to the story during a battle scene; the story controller matches
// it against the scene's battle-beat triggers. Units are named by the id of their card, never by
// their instance id, so a trigger on a card fires for every unit of that card.
//
// `data` holds the extra entries of a kind ("killerUnitId", "killerOwner", "targetUnitId",
// "targetOwner", "victimOwner", "threshold"). A side stored there is its value name ("player1",
// "player2"); a missing unit or side is null.
struct StoryGameEvent {
  TriggerType type = TriggerType::custom;
  // Set by turn-start events only.
  std::optional<std::int64_t> turn{};
  // None for an event no side owns (the Sun and Moon changes) or a neutral side.
  std::optional<Player> player{};
  // Set by phase-change events only.
  std::optional<GamePhase> phase{};
  std::optional<std::string> unitId{};
  std::optional<std::string> cardId{};
  // The measured number of the threshold kinds: HP, Flow or a unit count.
  std::optional<std::int64_t> value{};
  Json data = Json::object();

  static StoryGameEvent spellCast(std::string spellCardId, Player caster);
  static StoryGameEvent attackDeclared(std::string attackerCardId, Player attackerOwner, std::string defenderCardId,
                                       Player defenderOwner);
  static StoryGameEvent unitDeath(std::string deadCardId, Player deadOwner, std::optional<std::string> killerCardId,
                                  std::optional<Player> killerOwner);
  // Raised for the killer's side; `unitId` is still the unit that died.
  static StoryGameEvent unitKill(std::string deadCardId, Player killerOwner, std::string killerCardId,
                                 Player deadOwner);
  static StoryGameEvent firstBlood(Player deadOwner, std::string deadCardId, std::optional<std::string> killerCardId,
                                   std::optional<Player> killerOwner);
  static StoryGameEvent unitSummoned(std::string cardId, Player owner);
  static StoryGameEvent setupChampion(Player currentPlayer);
  static StoryGameEvent setupCastle(Player currentPlayer);
  // sunPhaseStart when `sun`, else moonPhaseStart; no side.
  static StoryGameEvent zephynPhaseStart(bool sun);
  static StoryGameEvent phaseChange(GamePhase newPhase, Player currentPlayer);
  static StoryGameEvent turnStart(Player player, std::int64_t turnNumber);

  // A text entry of `data`; none when it is missing, null or not a text.
  std::optional<std::string> dataText(std::string_view key) const;
  // A side entry of `data`; none when it is missing, null or names no side.
  std::optional<Player> dataPlayer(std::string_view key) const;

  // "StoryGameEvent(type: unitDeath, turn: null, player: Player.player1, unitId: knight, cardId:
  // null, value: null)": absent values print as null; phase and data are left out.
  std::string toString() const;

  bool operator==(const StoryGameEvent&) const = default;
};

// A side as `data` stores it, or null.
Json storyPlayerJson(std::optional<Player> player);

// What an action beat may do to the running match.
enum class StoryActionType {
  pauseGame,
  resumeGame,
  addCardToHand,
  removeCardFromHand,
  drawCard,
  spawnUnit,
  removeUnit,
  setUnitHp,
  modifyUnitStat,
  moveUnit,
  setFlow,
  addFlow,
  forcePhase,
  endTurn,
  beginChampionPlacement,
  highlightTile,
  highlightCard,
  highlightUnit,
  highlightPlayableCards,
  clearHighlights,
  winBattle,
  loseBattle,
  setAiBehavior,
  playEffect,
  playSound,
  screenShake,
  showMessage,
  focusCamera,
  resetCamera,
  showCommentary,
  showEmote,
  setUnitInvincible,
  preventUnitDeath
};

inline constexpr auto kStoryActionTypeTable = makeEnumTable<StoryActionType, 33>(
    "StoryActionType", {{{StoryActionType::pauseGame, "pauseGame"},
                         {StoryActionType::resumeGame, "resumeGame"},
                         {StoryActionType::addCardToHand, "addCardToHand"},
                         {StoryActionType::removeCardFromHand, "removeCardFromHand"},
                         {StoryActionType::drawCard, "drawCard"},
                         {StoryActionType::spawnUnit, "spawnUnit"},
                         {StoryActionType::removeUnit, "removeUnit"},
                         {StoryActionType::setUnitHp, "setUnitHp"},
                         {StoryActionType::modifyUnitStat, "modifyUnitStat"},
                         {StoryActionType::moveUnit, "moveUnit"},
                         {StoryActionType::setFlow, "setFlow"},
                         {StoryActionType::addFlow, "addFlow"},
                         {StoryActionType::forcePhase, "forcePhase"},
                         {StoryActionType::endTurn, "endTurn"},
                         {StoryActionType::beginChampionPlacement, "beginChampionPlacement"},
                         {StoryActionType::highlightTile, "highlightTile"},
                         {StoryActionType::highlightCard, "highlightCard"},
                         {StoryActionType::highlightUnit, "highlightUnit"},
                         {StoryActionType::highlightPlayableCards, "highlightPlayableCards"},
                         {StoryActionType::clearHighlights, "clearHighlights"},
                         {StoryActionType::winBattle, "winBattle"},
                         {StoryActionType::loseBattle, "loseBattle"},
                         {StoryActionType::setAiBehavior, "setAiBehavior"},
                         {StoryActionType::playEffect, "playEffect"},
                         {StoryActionType::playSound, "playSound"},
                         {StoryActionType::screenShake, "screenShake"},
                         {StoryActionType::showMessage, "showMessage"},
                         {StoryActionType::focusCamera, "focusCamera"},
                         {StoryActionType::resetCamera, "resetCamera"},
                         {StoryActionType::showCommentary, "showCommentary"},
                         {StoryActionType::showEmote, "showEmote"},
                         {StoryActionType::setUnitInvincible, "setUnitInvincible"},
                         {StoryActionType::preventUnitDeath, "preventUnitDeath"}}});

// A parameter of an action beat that holds a value of the wrong kind (a number where a card id
// belongs, say). The story controller logs it and plays on.
class StoryActionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An action beat read into the arguments the match needs. Built only by `fromBeat`.
struct StoryAction {
  StoryActionType type = StoryActionType::showMessage;
  std::optional<Player> player{};
  std::optional<std::string> cardId{};
  // Read and printed only: the actions address units by their cell.
  std::optional<std::string> unitId{};
  std::optional<Position> position{};
  std::optional<std::int64_t> value{};
  std::optional<std::string> stat{};
  std::optional<std::string> effectType{};
  // The beat's whole parameter map (empty when it has none).
  Json params = Json::object();

  // Throws std::invalid_argument "Beat has no action" for a beat without one, and StoryActionError
  // for a parameter of the wrong kind.
  static StoryAction fromBeat(const StoryBeat& beat);
  // Case and underscores do not count; a name that matches nothing is logged and shows a message.
  static StoryActionType _parseActionType(std::string_view name);
  static std::optional<Player> _parsePlayer(const std::optional<std::string>& text);
  // {"row": r, "col": c} or [r, c, ...]; anything else is none.
  static std::optional<Position> _parsePosition(const Json& value);

  // "StoryAction(type: spawnUnit, player: Player.player2, cardId: knight, unitId: null, position:
  // Position(3, 4), value: null)".
  std::string toString() const;
};

// The match-side operations a story action calls. The ones that answer report whether the match
// changed; the others act at once.
class StoryGameHooks {
 public:
  virtual ~StoryGameHooks() = default;

  virtual void pauseGame() = 0;
  virtual void resumeGame() = 0;
  virtual Task<bool> addCardToHand(Player player, std::string cardId) = 0;
  virtual Task<bool> removeCardFromHand(Player player, int handIndex) = 0;
  virtual Task<bool> drawCard(Player player) = 0;
  virtual Task<bool> spawnUnit(std::string cardId, Position position, Player player) = 0;
  virtual Task<bool> removeUnit(Position position) = 0;
  virtual Task<bool> setUnitHp(Position position, int hp) = 0;
  virtual Task<bool> modifyUnitStat(Position position, std::string stat, int delta) = 0;
  virtual Task<bool> moveUnit(Position from, Position to) = 0;
  virtual void setFlow(Player player, int amount) = 0;
  virtual void addFlow(Player player, int amount) = 0;
  virtual void forcePhase(GamePhase phase) = 0;
  virtual void endTurn() = 0;
  virtual void beginChampionPlacement() = 0;
  virtual void highlightTile(Position position) = 0;
  virtual void highlightCard(Player player, int handIndex) = 0;
  virtual void highlightUnit(Position position) = 0;
  virtual void highlightPlayableCards(Player player, std::optional<std::string> color) = 0;
  virtual void clearHighlights() = 0;
  virtual void winBattle() = 0;
  virtual void loseBattle() = 0;
  virtual void setAiBehavior(std::string behavior) = 0;
  virtual void playEffect(std::string effectType, std::optional<Position> position) = 0;
  virtual void playSound(std::string soundId) = 0;
  virtual void screenShake(double intensity) = 0;
};

// Carries out story actions on the match its hooks belong to. It holds the hooks weakly: once the
// host has dropped the match and its bridge, an action reaches the host alone.
class StoryActionExecutor {
 public:
  explicit StoryActionExecutor(std::weak_ptr<StoryGameHooks> hooks) : _hooks(std::move(hooks)) {}

  // False for a beat without an action.
  Task<bool> executeFromBeat(StoryBeat beat);
  // True when the action was carried out; false when a required argument is missing or the match
  // refused the change.
  Task<bool> execute(StoryAction action);

 private:
  std::weak_ptr<StoryGameHooks> _hooks;
};

}  // namespace zv
