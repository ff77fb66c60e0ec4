/*
 * Connects a running match to the story in both directions. Outward, it wraps the callbacks of the
 * turn manager, setup executor and chain controller, turns what they report into StoryGameEvent
 * values and passes these to the story controller through `_emit`. Inward, it carries out the
 * operations of story actions directly on the GameState, and some of these raise events of their
 * own. `attach` must run first and after the match's controllers exist; `detach` leaves the
 * wrappers installed but silent.
 */
#include "game/story/story_game_bridge.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "game/chain/chain_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"
#include "game/orchestration/turn_manager.h"
#include "game/story/story_controller.h"

namespace zv {

namespace {

constexpr std::string_view kStoryGameBridgeTag = "[StoryGameBridge]";

std::string playerText(Player player) { return kPlayerTable.textForm(player); }

// Printed hit points of the card, used as the upper bound for HP changes and as the base of the
// fractional thresholds. Without stats it is 1, and then the quarter, half and three-quarter
// thresholds all come to 0 and raise nothing.
int baseHp(const UnitOnBoard& unit) {
  if (!unit.card || !unit.card->stats) return 1;
  return static_cast<int>(unit.card->stats->hp);
}

// An empty string stands for a missing unit or a unit without a card, so callers can build an
// event without testing the card first.
std::string cardIdOf(const UnitRef& unit) { return unit && unit->card ? unit->card->id : std::string(); }

}  // namespace

// `_self` is a shared cell that holds the bridge's address. The installed callbacks keep only a
// weak pointer to the cell, because they live in objects that may outlast the bridge.
StoryGameBridge::StoryGameBridge(GameManager& gameManager, TurnManager& turnManager, CardLookup cardLookup)
    : _gameManager(gameManager),
      _turnManager(turnManager),
      _cardLookup(std::move(cardLookup)),
      _self(std::make_shared<StoryGameBridge*>(this)) {}

StoryGameBridge::~StoryGameBridge() {
  *_self = nullptr;
  // Steps started by `_wireUpSetupCallbacks` run a member coroutine that uses this object, so they
  // have to end before its fields go. The cell is cleared first so that a callback which already
  // holds it locked finds null instead of a dying bridge.
  _steps.cancelAll();
}

// Dereferences the manager's pointer on each call, so the manager must hold a state whenever an
// operation or an event needs one.
GameState& StoryGameBridge::gameState() const { return *_gameManager.gameState; }

// Works once in the life of a bridge: `_wired` stays set after `detach`, so a later call is
// refused too. Wiring twice would wrap the bridge's own handlers and report every happening twice.
void StoryGameBridge::attach(StoryController& controller) {
  if (_wired) {
    log::warning("{} Already attached; a second attach is refused", kStoryGameBridgeTag);
    return;
  }
  _storyController = &controller;
  // `weak_from_this` gives an empty pointer unless a shared_ptr already owns the bridge, so it
  // must be created that way for story actions to reach the match.
  controller.setGameHooks(weak_from_this());
  _wireUpTurnCallbacks();
  _wireUpSetupCallbacks();
  _wireUpGameCallbacks();
  _wired = true;
  log::info("{} Attached to story controller", kStoryGameBridgeTag);
}

// Clearing the controller is enough to silence the bridge, since the wrapped callbacks stay in
// place, still call the earlier handlers, and each path to the story tests this pointer.
void StoryGameBridge::detach() {
  _storyController = nullptr;
  log::info("{} Detached from story controller", kStoryGameBridgeTag);
}

// Each wrapper takes the earlier handler by move, calls it first and then reports to the story.
// Restoring the old handlers later would also drop wrappers that others have put on top.
void StoryGameBridge::_wireUpTurnCallbacks() {
  const std::weak_ptr<StoryGameBridge*> self = _self;
  _turnManager.onPlayerTurnStart = [self, old = std::move(_turnManager.onPlayerTurnStart)](Player player) {
    if (old) old(player);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->_emitTurnStart(player);
  };
  _turnManager.onPhaseChanged = [self, old = std::move(_turnManager.onPhaseChanged)](GamePhase phase) {
    if (old) old(phase);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->_emitPhaseChange(phase);
  };
  // The earlier handler is a task and is awaited to its end, so the story hears of the shift only
  // after that handler's work is finished.
  _turnManager.onZephynShift = [self, old = std::move(_turnManager.onZephynShift)](bool sun) -> Task<void> {
    if (old) co_await old(sun);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->_emitZephynPhaseStart(sun);
  };
}

void StoryGameBridge::_wireUpSetupCallbacks() {
  // The executor is looked up only at this moment. If it does not exist yet, setup progress stays
  // unreported for this bridge.
  SetupExecutor* setup = _gameManager.setupExecutor.get();
  if (!setup) return;
  const std::weak_ptr<StoryGameBridge*> self = _self;
  setup->onSetupSubPhaseChanged = [self, old = std::move(setup->onSetupSubPhaseChanged)](SetupSubPhase subPhase) {
    log::info("{} onSetupSubPhaseChanged: {}", kStoryGameBridgeTag, kSetupSubPhaseTable.textForm(subPhase));
    if (old) old(subPhase);
    // Reaching the castle step means that the champion has been placed, so this one sub-phase
    // serves to report the finished champion action. The callback cannot wait, so the rest runs as
    // a spawned step.
    if (subPhase != SetupSubPhase::placeCastle) return;
    if (auto bridge = self.lock(); bridge && *bridge)
      (*bridge)->_steps.spawn((*bridge)->_completeActionThenEmit(), "story castle placement");
  };
  // Here the story is told before the earlier handler runs, the reverse of the other wrappers: the
  // placeCastle action counts as done before that handler moves the match on.
  setup->onSetupComplete = [self, old = std::move(setup->onSetupComplete)] {
    log::info("{} onSetupComplete fired", kStoryGameBridgeTag);
    if (auto bridge = self.lock(); bridge && *bridge && (*bridge)->_storyController)
      (*bridge)->_storyController->onActionPerformed("placeCastle");
    if (old) old();
  };
}

// Same wrapping for the chain controller's hooks. The story sees each happening after the earlier
// hook has dealt with it.
void StoryGameBridge::_wireUpGameCallbacks() {
  ChainController* chain = _gameManager.chainController.get();
  if (!chain) return;
  const std::weak_ptr<StoryGameBridge*> self = _self;
  chain->onUnitSummonedHook = [self, old = std::move(chain->onUnitSummonedHook)](const UnitRef& unit,
                                                                                 const CardRef& card) {
    if (old) old(unit, card);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->notifyUnitSummoned(unit);
  };
  chain->onUnitDiedHook = [self, old = std::move(chain->onUnitDiedHook)](const UnitRef& dead, const UnitRef& killer) {
    if (old) old(dead, killer);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->notifyUnitDeath(dead, killer);
  };
  chain->onAttackDeclaredHook = [self, old = std::move(chain->onAttackDeclaredHook)](const UnitRef& attacker,
                                                                                     const UnitRef& defender) {
    if (old) old(attacker, defender);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->notifyAttackDeclared(attacker, defender);
  };
  chain->onSpellCastHook = [self, old = std::move(chain->onSpellCastHook)](const CardRef& spell, Player caster) {
    if (old) old(spell, caster);
    if (auto bridge = self.lock(); bridge && *bridge) (*bridge)->notifySpellCast(spell, caster);
  };
}

// Single way out to the story controller; drops the event when none is attached.
void StoryGameBridge::_emit(const StoryGameEvent& event) {
  if (_storyController) _storyController->onGameEvent(event);
}

// The controller is tested here as well as in `_emit` because the argument reads the game state,
// which need not be touched once the story is detached. The turn and phase emitters below do the
// same.
void StoryGameBridge::emitSetupChampionEvent() {
  if (_storyController) _emit(StoryGameEvent::setupChampion(gameState().currentPlayer));
}

void StoryGameBridge::_emitTurnStart(Player player) {
  if (_storyController) _emit(StoryGameEvent::turnStart(player, gameState().turnNumber));
}

void StoryGameBridge::_emitPhaseChange(GamePhase phase) {
  if (_storyController) _emit(StoryGameEvent::phaseChange(phase, gameState().currentPlayer));
}

void StoryGameBridge::_emitZephynPhaseStart(bool sun) {
  if (_storyController) _emit(StoryGameEvent::zephynPhaseStart(sun));
}

void StoryGameBridge::notifySpellCast(const CardRef& card, Player caster) {
  if (!_storyController || !card) return;
  _emit(StoryGameEvent::spellCast(card->id, caster));
}

// An attack with a neutral unit on either side is not reported, since the event needs an owner for
// both.
void StoryGameBridge::notifyAttackDeclared(const UnitRef& attacker, const UnitRef& defender) {
  if (!_storyController || !attacker || !defender || !attacker->owner || !defender->owner) return;
  _emit(StoryGameEvent::attackDeclared(cardIdOf(attacker), *attacker->owner, cardIdOf(defender), *defender->owner));
}

// One death raises a fixed series: the death, the kill, both unit counts, the champion thresholds,
// then the thresholds of all owned units. A trigger on the kill can therefore rely on the death
// having been reported before it.
void StoryGameBridge::notifyUnitDeath(const UnitRef& dead, const UnitRef& killer) {
  if (!_storyController || !dead || !dead->owner) return;
  const std::optional<std::string> killerId = killer ? std::optional(cardIdOf(killer)) : std::nullopt;
  const std::optional<Player> killerOwner = killer ? killer->owner : std::nullopt;
  _emit(StoryGameEvent::unitDeath(cardIdOf(dead), *dead->owner, killerId, killerOwner));
  // A killer without an owner still appears in the death event by its card id, but no kill is
  // raised because there is no side to credit.
  if (killer && killerOwner) _emit(StoryGameEvent::unitKill(cardIdOf(dead), *killerOwner, *killerId, *dead->owner));
  _checkUnitCounts();
  _checkChampionHpThresholds();
  _checkHpThresholds();
}

void StoryGameBridge::notifyUnitSummoned(const UnitRef& unit) {
  if (!_storyController || !unit || !unit->owner) return;
  // Units placed during setup are not summons to the story; setup has its own events.
  if (gameState().phase == GamePhase::setup) {
    log::info("{} Skipping unitSummoned during setup phase for {}", kStoryGameBridgeTag, cardIdOf(unit));
    return;
  }
  _emit(StoryGameEvent::unitSummoned(cardIdOf(unit), *unit->owner));
}

// Copies the units out, player1's first and then player2's, leaving out neutral ones. The callers
// emit events while looping, and those can lead to story actions that add or remove units, so they
// must not loop over the state's own map.
std::vector<UnitRef> StoryGameBridge::_ownedUnitsInScanOrder() const {
  std::vector<UnitRef> units;
  for (const Player player : {Player::player1, Player::player2}) {
    for (const auto& [id, unit] : gameState().unitsById())
      if (unit && unit->owner == player) units.push_back(unit);
  }
  return units;
}

// Both sides are reported each time, even with a count of 0 or an unchanged one. The second side
// is counted after the first event has gone out, so it includes what that event may have changed.
void StoryGameBridge::_checkUnitCounts() {
  for (const Player player : {Player::player1, Player::player2}) {
    std::int64_t count = 0;
    for (const auto& [id, unit] : gameState().unitsById())
      if (unit && unit->owner == player) ++count;
    StoryGameEvent event{.type = TriggerType::unitCount, .player = player, .value = count};
    _emit(event);
  }
}

// Reports the current level, not a crossing: a champion that stays low raises the same events
// again at the next death.
void StoryGameBridge::_checkChampionHpThresholds() {
  for (const UnitRef& unit : _ownedUnitsInScanOrder()) {
    if (!unit->card || unit->card->type != "champion") continue;
    const int base = baseHp(*unit);
    // The last three limits are fractions of the printed HP in integer division. With a base of 20
    // they are 5, 10 and 15; at 5 HP the events carry thresholds 6, 11, 6, 11 and 16, so a
    // fraction equal to a fixed limit is reported twice.
    for (const int t : {1, 3, 5, 10, base / 4, base / 2, base * 3 / 4}) {
      // A unit at 0 HP or less raises nothing.
      if (unit->hp <= 0 || unit->hp > t) continue;
      StoryGameEvent event{.type = TriggerType::championHpBelow, .player = unit->owner, .value = unit->hp};
      // The test is hp <= t, which for whole numbers is the same as being below t + 1, and the
      // event is named for "below". At 3 HP the limit 3 is reported as threshold 4.
      event.data = Json{{"threshold", t + 1}};
      _emit(event);
    }
  }
}

void StoryGameBridge::_checkHpThresholds() {
  for (const UnitRef& unit : _ownedUnitsInScanOrder()) _checkHpThreshold(*unit);
}

// Like the champion check, but with its own limits and with the card id as `unitId`, so a trigger
// can name the unit. Champions pass through both checks.
void StoryGameBridge::_checkHpThreshold(const UnitOnBoard& unit) {
  const int base = baseHp(unit);
  for (const int t : {1, 2, 3, 5, 10, base / 2}) {
    if (unit.hp <= 0 || unit.hp > t) continue;
    StoryGameEvent event{
        .type = TriggerType::unitHpBelow, .player = unit.owner, .unitId = unit.card->id, .value = unit.hp};
    event.data = Json{{"threshold", t + 1}};
    _emit(event);
  }
}

// The comparison is strict, so the threshold goes out as t itself, not t + 1. With 2 Flow, the
// limits 3 and 5 are reported; with 0, all four are.
void StoryGameBridge::_checkFlowThreshold(Player player) {
  const int flow = gameState().getPlayerState(player).flow;
  for (const int t : {1, 2, 3, 5}) {
    if (flow >= t) continue;
    StoryGameEvent event{.type = TriggerType::playerFlowBelow, .player = player, .value = flow};
    event.data = Json{{"threshold", t}};
    _emit(event);
  }
}

// Reports the placed champion, lets the beats that were running finish, and only then announces
// the castle step, so that castle beats do not start over the champion's.
Task<void> StoryGameBridge::_completeActionThenEmit() {
  if (!_storyController) {
    log::info("{} _completeActionThenEmit: controller is null, aborting", kStoryGameBridgeTag);
    co_return;
  }
  const std::string subPhase = kSetupSubPhaseTable.textForm(SetupSubPhase::placeCastle);
  log::info("{} _completeActionThenEmit: action=placeChampion, subPhase={}", kStoryGameBridgeTag, subPhase);
  // Taken before the action is reported, because the report may end this sequence or start
  // another. The wait below is for the one that was running when the champion was placed.
  const std::optional<Completer<void>> sequence = _storyController->sequenceCompleter();
  log::info("{} sequenceCompleter exists={}, completed={}", kStoryGameBridgeTag, sequence.has_value(),
            sequence ? (sequence->isCompleted() ? "true" : "false") : "null");
  _storyController->onActionPerformed("placeChampion");
  if (sequence && !sequence->isCompleted()) {
    log::info("{} Awaiting beat sequence completion...", kStoryGameBridgeTag);
    co_await sequence->future();
    log::info("{} Beat sequence completed", kStoryGameBridgeTag);
  }
  co_await _gameManager.scheduler().delay(0);
  log::info("{} Emitting setup sub-phase change: {}", kStoryGameBridgeTag, subPhase);
  // Tested again because `detach` may have run during the waits.
  if (_storyController) _emit(StoryGameEvent::setupCastle(gameState().currentPlayer));
}

// Only found cards are cached, so a failed lookup is tried again next time. An exception from the
// lookup passes through to the caller, and both callers catch it.
Task<CardRef> StoryGameBridge::_findCard(std::string cardId) {
  if (const auto cached = _cardCache.find(cardId); cached != _cardCache.end()) co_return cached->second;
  CardRef card;
  if (_cardLookup) card = co_await _cardLookup(cardId);
  if (card) {
    _cardCache[cardId] = card;
  } else {
    log::error("{} ERROR: Card not found: {}", kStoryGameBridgeTag, cardId);
  }
  co_return card;
}

// --- Story operations ---------------------------------------------------------------------------

void StoryGameBridge::pauseGame() { log::info("{} Game paused", kStoryGameBridgeTag); }

void StoryGameBridge::resumeGame() { log::info("{} Game resumed", kStoryGameBridgeTag); }

Task<bool> StoryGameBridge::addCardToHand(Player player, std::string cardId) {
  try {
    const CardRef card = co_await _findCard(cardId);
    if (!card) co_return false;
    gameState().getPlayerState(player).hand.push_back(card);
    log::info("{} Added {} to {}'s hand", kStoryGameBridgeTag, card->name, playerText(player));
    co_return true;
  } catch (const std::exception& error) {
    log::error("{} ERROR adding card to hand: {}", kStoryGameBridgeTag, error.what());
  }
  co_return false;
}

// The index must lie within the hand, or nothing changes. The card is copied out before the erase,
// which destroys its slot, and ends on the scrap pile.
Task<bool> StoryGameBridge::removeCardFromHand(Player player, int handIndex) {
  PlayerState& state = gameState().getPlayerState(player);
  if (handIndex < 0 || handIndex >= static_cast<int>(state.hand.size())) co_return false;
  const CardRef card = state.hand[static_cast<std::size_t>(handIndex)];
  state.hand.erase(state.hand.begin() + handIndex);
  state.scrapPile.push_back(card);
  log::info("{} Removed card from hand: {}", kStoryGameBridgeTag, card ? card->name : std::string("none"));
  co_return true;
}

Task<bool> StoryGameBridge::drawCard(Player player) {
  const CardRef card = gameState().getPlayerState(player).drawCard();
  log::info("{} Drew card: {}", kStoryGameBridgeTag, card ? card->name : std::string("none"));
  co_return card != nullptr;
}

Task<bool> StoryGameBridge::spawnUnit(std::string cardId, Position position, Player player) {
  try {
    const CardRef card = co_await _findCard(cardId);
    if (!card) co_return false;
    if (!card->isUnit()) {
      log::error("{} ERROR: Card is not a unit: {}", kStoryGameBridgeTag, cardId);
      co_return false;
    }
    // The board is read only now: the match may have moved on during the lookup.
    GameState& state = gameState();
    const int size = state.boardSize();
    // The bounds come first so that `unitAt` is asked only about cells on the board.
    if (position.row < 0 || position.row >= size || position.col < 0 || position.col >= size) {
      log::error("{} ERROR: Invalid position: {}", kStoryGameBridgeTag, position.toString());
      co_return false;
    }
    if (state.unitAt(position)) {
      log::error("{} ERROR: Position already occupied: {}", kStoryGameBridgeTag, position.toString());
      co_return false;
    }
    const std::int64_t ms = _gameManager.scheduler().epochMicros() / 1000;
    // The millisecond alone could repeat when several units spawn at once; the running number
    // keeps the ids of this bridge apart.
    const std::string instanceId =
        fmt::format("story_{}_{}_{}_{}", kPlayerTable.name(player), cardId, ms, ++_spawnSequence);
    const UnitRef unit = makeUnit(card, instanceId, player, position);
    if (!state.placeUnit(unit, position)) co_return false;
    // Vision is refreshed for both sides before the summon is reported, so beats started by that
    // event see the new unit accounted for.
    state.calculateVision(Player::player1);
    state.calculateVision(Player::player2);
    // Called directly because this path places the unit without going through the chain
    // controller's summon hook. A story spawn can thus fire a summon trigger, except during setup.
    notifyUnitSummoned(unit);
    log::info("{} Spawned {} at {} for {}", kStoryGameBridgeTag, card->name, position.toString(), playerText(player));
    co_return true;
  } catch (const std::exception& error) {
    log::error("{} ERROR spawning unit: {}", kStoryGameBridgeTag, error.what());
  }
  co_return false;
}

// False for an empty cell or when the state refuses. No death event is raised from here, so a unit
// taken away by the story does not count as killed.
Task<bool> StoryGameBridge::removeUnit(Position position) {
  const UnitRef unit = gameState().unitAt(position);
  if (!unit || !gameState().removeUnit(unit)) co_return false;
  log::info("{} Removed unit at {}", kStoryGameBridgeTag, position.toString());
  co_return true;
}

Task<bool> StoryGameBridge::setUnitHp(Position position, int hp) {
  const UnitRef unit = gameState().unitAt(position);
  if (!unit) co_return false;
  // Kept between 0 and the printed HP: with a base of 20, a request for 50 stores 20 and one for
  // -3 stores 0. The inner max keeps the upper bound from falling below the lower, which
  // std::clamp does not allow.
  unit->hp = std::clamp(hp, 0, std::max(0, baseHp(*unit)));
  log::info("{} Set unit HP at {} to {}", kStoryGameBridgeTag, position.toString(), hp);
  co_return true;
}

// The stat name is matched without regard to ASCII case; an unknown name returns false and changes
// nothing.
Task<bool> StoryGameBridge::modifyUnitStat(Position position, std::string stat, int delta) {
  const UnitRef unit = gameState().unitAt(position);
  if (!unit) co_return false;
  const std::string name = toLowerAscii(stat);
  if (name == "hp") {
    // The sum is formed in 64 bits so that a large delta cannot overflow before the clamp brings
    // it back into range.
    unit->hp =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{unit->hp} + delta, 0, std::max(0, baseHp(*unit))));
  } else if (name == "atk") {
    unit->atk += delta;
  } else if (name == "def") {
    unit->def += delta;
  } else if (name == "speed") {
    unit->speed += delta;
  } else if (name == "move") {
    unit->move += delta;
  } else {
    co_return false;
  }
  log::info("{} Modified unit stat at {}: {} += {}", kStoryGameBridgeTag, position.toString(), stat, delta);
  co_return true;
}

Task<bool> StoryGameBridge::moveUnit(Position from, Position to) {
  GameState& state = gameState();
  const UnitRef unit = state.unitAt(from);
  // The target must be empty before the state is asked to move. Moving a unit onto its own cell
  // fails too, as the unit itself occupies it.
  if (!unit || state.unitAt(to) || !state.moveUnit(unit, to)) co_return false;
  log::info("{} Moved unit from {} to {}", kStoryGameBridgeTag, from.toString(), to.toString());
  co_return true;
}

void StoryGameBridge::setFlow(Player player, int amount) {
  PlayerState& state = gameState().getPlayerState(player);
  // Stored within 0 and the side's maximum: with a maximum of 10, an amount of 15 gives 10. The
  // threshold check afterwards reads the stored value, not the amount asked for.
  state.flow = std::clamp(amount, 0, std::max(0, state.maxFlow));
  log::info("{} Set flow for {} to {}", kStoryGameBridgeTag, playerText(player), amount);
  _checkFlowThreshold(player);
}

// As in `setFlow`, the low-Flow events follow even a gain: going from 1 to 2 still reports the
// limits 3 and 5.
void StoryGameBridge::addFlow(Player player, int amount) {
  PlayerState& state = gameState().getPlayerState(player);
  state.flow =
      static_cast<int>(std::clamp<std::int64_t>(std::int64_t{state.flow} + amount, 0, std::max(0, state.maxFlow)));
  log::info("{} Added {} flow to {}", kStoryGameBridgeTag, amount, playerText(player));
  _checkFlowThreshold(player);
}

// Writes the phase straight into the state without calling the turn manager, so this method itself
// sends no phase-change event.
void StoryGameBridge::forcePhase(GamePhase phase) {
  gameState().phase = phase;
  log::info("{} Forced phase to {}", kStoryGameBridgeTag, kGamePhaseTable.textForm(phase));
}

void StoryGameBridge::endTurn() {
  // Ends a human main phase that the loop waits on; at any other moment the loop only warns.
  _turnManager.endMainPhase();
  log::info("{} Ended turn", kStoryGameBridgeTag);
}

void StoryGameBridge::beginChampionPlacement() {
  if (_gameManager.setupExecutor) _gameManager.setupExecutor->beginChampionPlacement();
}

void StoryGameBridge::highlightTile(Position position) {
  _highlightedTiles.insert(position);
  log::info("{} Highlighted tile at {}", kStoryGameBridgeTag, position.toString());
}

void StoryGameBridge::highlightCard(Player player, int handIndex) {
  _highlightedHandCards[player].insert(handIndex);
  log::info("{} Highlighted card {} for {}", kStoryGameBridgeTag, handIndex, playerText(player));
}

void StoryGameBridge::highlightUnit(Position position) {
  _highlightedUnits.insert(position);
  log::info("{} Highlighted unit at {}", kStoryGameBridgeTag, position.toString());
}

// Adds to the highlights already set instead of replacing them. Outside the side's own main phase
// nothing is added. With 3 Flow and cards costing 2, 3 and 4, indices 0 and 1 are marked.
void StoryGameBridge::highlightPlayableCards(Player player, std::optional<std::string> /*color*/) {
  const GameState& state = gameState();
  const PlayerState& side = state.getPlayerState(player);
  const bool mayPlay = state.phase == GamePhase::mainPhase && state.currentPlayer == player;
  for (std::size_t i = 0; i < side.hand.size(); ++i) {
    const CardRef& card = side.hand[i];
    if (!mayPlay || !card || side.flow < card->cost) continue;
    _highlightedHandCards[player].insert(static_cast<int>(i));
    log::info("{} Highlighted card {} for {}", kStoryGameBridgeTag, i, playerText(player));
  }
  log::info("{} Highlighted playable cards for {}", kStoryGameBridgeTag, playerText(player));
}

void StoryGameBridge::clearHighlights() {
  _highlightedTiles.clear();
  // Empties the index sets but keeps the entry of each player in the map.
  for (auto& [player, indices] : _highlightedHandCards) indices.clear();
  _highlightedUnits.clear();
  log::info("{} Cleared all highlights", kStoryGameBridgeTag);
}

// A win and a loss leave the same gameOver phase, so `_forcedOutcome` is what tells them apart.
void StoryGameBridge::winBattle() {
  gameState().phase = GamePhase::gameOver;
  _forcedOutcome = StoryForcedOutcome::victory;
  log::info("{} Forced player victory", kStoryGameBridgeTag);
}

void StoryGameBridge::loseBattle() {
  gameState().phase = GamePhase::gameOver;
  _forcedOutcome = StoryForcedOutcome::defeat;
  log::info("{} Forced player defeat", kStoryGameBridgeTag);
}

void StoryGameBridge::setAiBehavior(std::string behavior) {
  log::info("{} Set AI behavior to {}", kStoryGameBridgeTag, behavior);
}

void StoryGameBridge::playEffect(std::string effectType, std::optional<Position> position) {
  static constexpr std::string_view kKnown[] = {"damage", "attack", "heal", "buff", "spawn", "summon"};
  const std::string name = toLowerAscii(effectType);
  // An unknown name only adds a warning; the request is logged as usual afterwards.
  if (std::ranges::find(kKnown, name) == std::end(kKnown))
    log::warning("{} Unknown effect type: {}", kStoryGameBridgeTag, effectType);
  log::info("{} Playing effect: {} at {}", kStoryGameBridgeTag, effectType, position ? position->toString() : "null");
}

void StoryGameBridge::playSound(std::string soundId) {
  // Through the match's own sound, the one its effects play on; the story does not wait for it.
  if (_gameManager.vfxController) _gameManager.vfxController->playSfx(std::move(soundId));
}

void StoryGameBridge::screenShake(double intensity) {
  log::info("{} Screen shake: intensity={}", kStoryGameBridgeTag, intensity);
}

}  // namespace zv
