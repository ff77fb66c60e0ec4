/*
 * Builds the match events that battle beats are triggered by, and turns a script beat's action
 * into calls on the running match. The event factories put what every trigger may need in typed
 * fields and the rest in a JSON object, which dataText and dataPlayer read back without throwing.
 * On the action side, fromBeat parses the loosely written name and parameters into a StoryAction,
 * and execute picks the hook for its type. The executor holds the match weakly, so a match must be
 * attached and alive for an action to reach it. A parameter of the wrong type throws
 * StoryActionError, while a missing required one makes execute return false.
 */
#include "game/story/story_event.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/text/text_utils.h"

namespace zv {

namespace {

// An absent text is stored as an explicit JSON null, so the key is still there; dataText reads
// null and a missing key alike as none.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string printed(const std::optional<std::string>& text) { return text ? *text : "null"; }

std::string printed(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "null"; }

}  // namespace

// Writes the table's name for the player, the form that dataPlayer parses back, so both must keep
// using kPlayerTable.
Json storyPlayerJson(std::optional<Player> player) {
  return player ? Json(std::string(kPlayerTable.name(*player))) : Json(nullptr);
}

// The target key is always null here: a spell event tells who cast which card, not what it was
// aimed at.
StoryGameEvent StoryGameEvent::spellCast(std::string spellCardId, Player caster) {
  StoryGameEvent event{.type = TriggerType::spellCast, .player = caster, .cardId = std::move(spellCardId)};
  event.data = Json{{"targetUnitId", nullptr}};
  return event;
}

// The event belongs to the attacker: player and unitId describe the attacking side, and the
// defender is found only in data.
StoryGameEvent StoryGameEvent::attackDeclared(std::string attackerCardId, Player attackerOwner,
                                              std::string defenderCardId, Player defenderOwner) {
  StoryGameEvent event{
      .type = TriggerType::attackDeclared, .player = attackerOwner, .unitId = std::move(attackerCardId)};
  event.data = Json{{"targetUnitId", std::move(defenderCardId)}, {"targetOwner", storyPlayerJson(defenderOwner)}};
  return event;
}

// Here player is the owner of the dead unit. Both killer values are optional and become JSON null
// when no killer is given.
StoryGameEvent StoryGameEvent::unitDeath(std::string deadCardId, Player deadOwner,
                                         std::optional<std::string> killerCardId, std::optional<Player> killerOwner) {
  StoryGameEvent event{.type = TriggerType::unitDeath, .player = deadOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", optionalText(killerCardId)}, {"killerOwner", storyPlayerJson(killerOwner)}};
  return event;
}

// The counterpart of unitDeath seen from the killer: player is now the killer's owner, while
// unitId still names the dead unit. If player1's unit kills one of player2's, unitDeath carries
// player2 and unitKill carries player1. The dead unit's owner goes under "victimOwner", a key the
// other events don't use.
StoryGameEvent StoryGameEvent::unitKill(std::string deadCardId, Player killerOwner, std::string killerCardId,
                                        Player deadOwner) {
  StoryGameEvent event{.type = TriggerType::unitKill, .player = killerOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", std::move(killerCardId)}, {"victimOwner", storyPlayerJson(deadOwner)}};
  return event;
}

// Laid out like unitDeath, with the dead unit's owner as player, so code that reads a killer from
// data works for both.
StoryGameEvent StoryGameEvent::firstBlood(Player deadOwner, std::string deadCardId,
                                          std::optional<std::string> killerCardId, std::optional<Player> killerOwner) {
  StoryGameEvent event{.type = TriggerType::firstBlood, .player = deadOwner, .unitId = std::move(deadCardId)};
  event.data = Json{{"killerUnitId", optionalText(killerCardId)}, {"killerOwner", storyPlayerJson(killerOwner)}};
  return event;
}

// The same id fills unitId and cardId, so the summoned card is found through either field.
StoryGameEvent StoryGameEvent::unitSummoned(std::string cardId, Player owner) {
  return StoryGameEvent{.type = TriggerType::unitSummoned, .player = owner, .unitId = cardId, .cardId = cardId};
}

StoryGameEvent StoryGameEvent::setupChampion(Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::setupChampion, .player = currentPlayer};
}

StoryGameEvent StoryGameEvent::setupCastle(Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::setupCastle, .player = currentPlayer};
}

// Carries no player, unlike the other factories, so a reader must not assume that player is set.
StoryGameEvent StoryGameEvent::zephynPhaseStart(bool sun) {
  return StoryGameEvent{.type = sun ? TriggerType::sunPhaseStart : TriggerType::moonPhaseStart};
}

StoryGameEvent StoryGameEvent::phaseChange(GamePhase newPhase, Player currentPlayer) {
  return StoryGameEvent{.type = TriggerType::phaseChange, .player = currentPlayer, .phase = newPhase};
}

StoryGameEvent StoryGameEvent::turnStart(Player player, std::int64_t turnNumber) {
  return StoryGameEvent{.type = TriggerType::turnStart, .turn = turnNumber, .player = player};
}

// The object check comes first because an event built without extra data need not hold an object.
// A value that isn't a string, null included, gives none instead of a throw.
std::optional<std::string> StoryGameEvent::dataText(std::string_view key) const {
  if (!data.is_object()) return std::nullopt;
  const auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// None covers three cases: no such key, a value that isn't text, and a word the player table
// doesn't know.
std::optional<Player> StoryGameEvent::dataPlayer(std::string_view key) const {
  const auto word = dataText(key);
  return word ? kPlayerTable.parse(*word) : std::nullopt;
}

std::string StoryGameEvent::toString() const {
  return fmt::format("StoryGameEvent(type: {}, turn: {}, player: {}, unitId: {}, cardId: {}, value: {})",
                     kTriggerTypeTable.name(type), printed(turn),
                     player ? kPlayerTable.textForm(*player) : std::string("null"), printed(unitId), printed(cardId),
                     printed(value));
}

}  // namespace zv

namespace zv {

namespace {

constexpr std::string_view kActionTag = "[StoryAction]";
constexpr std::string_view kExecutorTag = "[StoryActionExecutor]";

// Drops underscores and lowers case, so "spawn_unit", "spawnUnit" and "SpawnUnit" all become
// "spawnunit".
std::string folded(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '_') continue;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// A JSON null counts as absent, so a script can write null to mean "not given". The pointer leads
// into params and is valid only while that object lives unchanged.
const Json* entry(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  const auto found = params.find(key);
  if (found == params.end() || found->is_null()) return nullptr;
  return &*found;
}

// The key when it is there, else its alias.
const Json* entry(const Json& params, const char* key, const char* alias) {
  const Json* value = entry(params, key);
  return value || !alias ? value : entry(params, alias);
}

// Absent gives none, but a present value of another type throws. The message names the main key
// even when the value was found under the alias.
std::optional<std::string> textParam(const Json& params, const char* key, const char* alias = nullptr) {
  const Json* value = entry(params, key, alias);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw StoryActionError(fmt::format("Action parameter \"{}\" must be a text", key));
  return value->get<std::string>();
}

// Unsigned values are handled first because the JSON library stores them apart from signed ones,
// and one above the int64 maximum, such as 9223372036854775808, would turn negative in the cast. A
// floating-point number is refused even when it is whole, like 2.0.
std::int64_t integerOf(const Json& value, std::string_view key) {
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw StoryActionError(fmt::format("Action parameter \"{}\" is out of range", key));
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (!value.is_number_integer())
    throw StoryActionError(fmt::format("Action parameter \"{}\" must be an integer", key));
  return value.get<std::int64_t>();
}

std::optional<std::int64_t> integerParam(const Json& params, const char* key, const char* alias = nullptr) {
  const Json* value = entry(params, key, alias);
  if (!value) return std::nullopt;
  return integerOf(*value, key);
}

// Board cells, hand indices and HP all fit an int; a script's huge number saturates.
int narrowed(std::int64_t value) {
  // The clamp must come before the cast: with a 32-bit int, 3000000000 becomes 2147483647 instead
  // of wrapping to a negative number.
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int coordinate(const Json& value, std::string_view key) { return narrowed(integerOf(value, key)); }

std::string printed(const std::optional<Player>& player) { return player ? kPlayerTable.textForm(*player) : "null"; }

std::string printed(const std::optional<Position>& position) { return position ? position->toString() : "null"; }

}  // namespace

// Only the script's name loses its underscores; the table's names are merely lowered, so a table
// name containing an underscore would never match. An unknown name is logged and becomes
// showMessage, which execute finishes without calling a hook.
StoryActionType StoryAction::_parseActionType(std::string_view name) {
  const std::string wanted = folded(name);
  for (const auto& [type, typeName] : kStoryActionTypeTable.entries) {
    if (toLowerAscii(typeName) == wanted) return type;
  }
  log::warning("{} Unknown action type: {}", kActionTag, name);
  return StoryActionType::showMessage;
}

// Ignores ASCII case. An unknown word gives none, just like a missing one, and execute then acts
// for player1.
std::optional<Player> StoryAction::_parsePlayer(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string word = toLowerAscii(*text);
  if (word == "player" || word == "player1" || word == "p1") return Player::player1;
  if (word == "opponent" || word == "player2" || word == "p2" || word == "ai") return Player::player2;
  return std::nullopt;
}

// Accepts {"row": 2, "col": 3} or [2, 3], row first; further array elements are ignored. A shape
// that fits neither gives none, but a cell that isn't an integer throws from coordinate.
std::optional<Position> StoryAction::_parsePosition(const Json& value) {
  if (value.is_object()) {
    if (!value.contains("row") || !value.contains("col")) return std::nullopt;
    return Position{coordinate(value["row"], "row"), coordinate(value["col"], "col")};
  }
  if (value.is_array() && value.size() >= 2) return Position{coordinate(value[0], "row"), coordinate(value[1], "col")};
  return std::nullopt;
}

StoryAction StoryAction::fromBeat(const StoryBeat& beat) {
  // A precondition for direct callers; executeFromBeat checks the same thing first and returns
  // false instead.
  if (!beat.action) throw std::invalid_argument("Beat has no action");
  StoryAction action;
  action.type = _parseActionType(*beat.action);
  // The whole object is kept, not just the fields read below, because execute looks up keys such
  // as "to", "phase" and "intensity" itself.
  if (beat.actionParams && beat.actionParams->is_object()) action.params = *beat.actionParams;
  const Json& params = action.params;
  action.player = _parsePlayer(textParam(params, "player"));
  action.cardId = textParam(params, "cardId", "card_id");
  action.unitId = textParam(params, "unitId", "unit_id");
  // The contains check is required: indexing a const JSON object with a missing key is undefined
  // behaviour.
  if (params.contains("position")) action.position = _parsePosition(params["position"]);
  action.value = integerParam(params, "value", "amount");
  action.stat = textParam(params, "stat");
  action.effectType = textParam(params, "effectType", "effect_type");
  return action;
}

std::string StoryAction::toString() const {
  return fmt::format("StoryAction(type: {}, player: {}, cardId: {}, unitId: {}, position: {}, value: {})",
                     kStoryActionTypeTable.textForm(type), printed(player), printed(cardId), printed(unitId),
                     printed(position), printed(value));
}

// The beat is taken by value because the coroutine may suspend, and a reference could outlive the
// caller's beat. Parse errors from fromBeat reach whoever awaits the task.
Task<bool> StoryActionExecutor::executeFromBeat(StoryBeat beat) {
  if (!beat.action) co_return false;
  const StoryAction action = StoryAction::fromBeat(beat);
  co_return co_await execute(action);
}

Task<bool> StoryActionExecutor::execute(StoryAction action) {
  log::info("{} Executing: {}", kExecutorTag, kStoryActionTypeTable.textForm(action.type));
  // Held for the whole action, so a host dropping the match mid-action cannot pull it away.
  const std::shared_ptr<StoryGameHooks> hooks = _hooks.lock();
  // Checked before the switch, so without a match even the actions that call no hook return false.
  if (!hooks) {
    log::warning("{} No match attached; {} left to the host", kExecutorTag,
                 kStoryActionTypeTable.textForm(action.type));
    co_return false;
  }
  // Defaults shared by all cases: player1 and 0. A case for which 0 would be a harmful guess has
  // to test action.value itself.
  const Player player = action.player.value_or(Player::player1);
  const int value = narrowed(action.value.value_or(0));
  const Json& params = action.params;
  // Awaited hooks supply the result themselves; the other hooks count as done once they have been
  // called.
  switch (action.type) {
    case StoryActionType::pauseGame:
      hooks->pauseGame();
      co_return true;
    case StoryActionType::resumeGame:
      hooks->resumeGame();
      co_return true;
    case StoryActionType::addCardToHand:
      if (!action.cardId) co_return false;
      co_return co_await hooks->addCardToHand(player, *action.cardId);
    case StoryActionType::removeCardFromHand:
      co_return co_await hooks->removeCardFromHand(player, value);
    case StoryActionType::drawCard:
      co_return co_await hooks->drawCard(player);
    case StoryActionType::spawnUnit:
      if (!action.cardId || !action.position) co_return false;
      co_return co_await hooks->spawnUnit(*action.cardId, *action.position, player);
    case StoryActionType::removeUnit:
      if (!action.position) co_return false;
      co_return co_await hooks->removeUnit(*action.position);
    case StoryActionType::setUnitHp:
      // The value must be given here, since the default of 0 would otherwise be set as the unit's
      // HP.
      if (!action.position || !action.value) co_return false;
      co_return co_await hooks->setUnitHp(*action.position, value);
    case StoryActionType::modifyUnitStat:
      if (!action.position || !action.stat) co_return false;
      co_return co_await hooks->modifyUnitStat(*action.position, *action.stat, value);
    case StoryActionType::moveUnit: {
      // "position" is where the unit stands and "to" is where it goes. fromBeat doesn't parse
      // "to", so it is read here, in the same two shapes as any position.
      const Json* to = entry(params, "to");
      const std::optional<Position> destination = to ? StoryAction::_parsePosition(*to) : std::nullopt;
      if (!action.position || !destination) co_return false;
      co_return co_await hooks->moveUnit(*action.position, *destination);
    }
    case StoryActionType::setFlow:
      hooks->setFlow(player, value);
      co_return true;
    case StoryActionType::addFlow:
      hooks->addFlow(player, value);
      co_return true;
    case StoryActionType::forcePhase:
      // An unknown phase word falls back to the main phase, while a missing one forces nothing and
      // still counts as done.
      if (const std::optional<std::string> phase = textParam(params, "phase"))
        hooks->forcePhase(kGamePhaseTable.parseOr(*phase, GamePhase::mainPhase));
      co_return true;
    case StoryActionType::endTurn:
      hooks->endTurn();
      co_return true;
    case StoryActionType::beginChampionPlacement:
      hooks->beginChampionPlacement();
      co_return true;
    case StoryActionType::highlightTile:
      // The colour isn't passed on; the call only checks its type, throwing before the tile is
      // highlighted if it isn't text.
      textParam(params, "color");
      if (!action.position) co_return false;
      hooks->highlightTile(*action.position);
      co_return true;
    case StoryActionType::highlightCard:
      textParam(params, "color");
      hooks->highlightCard(player, value);
      co_return true;
    case StoryActionType::highlightUnit:
      textParam(params, "color");
      if (!action.position) co_return false;
      hooks->highlightUnit(*action.position);
      co_return true;
    case StoryActionType::highlightPlayableCards:
      hooks->highlightPlayableCards(player, textParam(params, "color"));
      co_return true;
    case StoryActionType::clearHighlights:
      hooks->clearHighlights();
      co_return true;
    case StoryActionType::winBattle:
      hooks->winBattle();
      co_return true;
    case StoryActionType::loseBattle:
      hooks->loseBattle();
      co_return true;
    case StoryActionType::setAiBehavior:
      hooks->setAiBehavior(textParam(params, "behavior").value_or("normal"));
      co_return true;
    case StoryActionType::playEffect:
      hooks->playEffect(action.effectType.value_or("default"), action.position);
      co_return true;
    case StoryActionType::playSound:
      hooks->playSound(textParam(params, "soundId", "sound_id").value_or("default"));
      co_return true;
    case StoryActionType::screenShake: {
      // Only the type is checked: the hook takes no duration, but one that isn't an integer throws
      // before the shake starts.
      integerParam(params, "duration");
      double intensity = 1.0;
      // Integers and fractions are both accepted, and a missing or null intensity leaves 1.0.
      if (const Json* given = entry(params, "intensity")) {
        if (!given->is_number()) throw StoryActionError("Action parameter \"intensity\" must be a number");
        intensity = given->get<double>();
      }
      hooks->screenShake(intensity);
      co_return true;
    }
    // These ask nothing of the match, so they succeed without calling a hook.
    case StoryActionType::showMessage:
    case StoryActionType::focusCamera:
    case StoryActionType::resetCamera:
    case StoryActionType::showCommentary:
    case StoryActionType::showEmote:
      co_return true;
    case StoryActionType::setUnitInvincible:
      if (!action.position) co_return false;
      hooks->playEffect("invincible", action.position);
      co_return true;
    case StoryActionType::preventUnitDeath:
      if (!action.position) co_return false;
      co_return co_await hooks->setUnitHp(*action.position, 1);
  }
  // Reached only when the type has no case above, as every case returns on its own.
  co_return true;
}

}  // namespace zv
