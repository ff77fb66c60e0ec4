// The match owner's player actions and the queries that offer them.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "game/core/board/board_queries.h"
#include "game/core/systems/battle_ability_system.h"
#include "game/core/systems/trap_placement_system.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

// The cell as the match's action log shows it to the player: "(row, col)".
std::string actionLogCell(const Position& cell) { return fmt::format("({}, {})", cell.row, cell.col); }

// The side the action log credits with a unit's deed: player 1's units, and everyone else's.
Player loggedSide(const UnitOnBoard& unit) { return unit.owner == Player::player1 ? Player::player1 : Player::player2; }

// Rows and columns count from 0 and size is exclusive: on a board of size 8, (7, 7) passes while
// (8, 0) and (-1, 3) do not.
bool isOnSquareBoard(const Position& cell, int size) {
  return cell.row >= 0 && cell.col >= 0 && cell.row < size && cell.col < size;
}

// A 64-bit value outside the int range is held at the nearest limit, so a cost of 3,000,000,000 is
// spent as 2,147,483,647. A plain cast could turn the same number negative.
int clampToInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A unit that leaves no master behind may strike at anyone: its own side does not hold it back.
bool actsForNoSide(const UnitOnBoard& unit) { return !unit.owner || unit.feralBehavior.has_value(); }

// The side's check of the attack and the move: a unit of the other side is refused, a neutral or
// feral one belongs to whoever's battle turn it is.
bool isOtherSidesUnit(const UnitOnBoard& unit, Player currentPlayer) {
  // The ownership test comes first because the last comparison dereferences the owner. A feral
  // unit passes even when its owner is the other side, so callers must still check that it is the
  // current battle unit.
  return unit.owner && !unit.feralBehavior && *unit.owner != currentPlayer;
}

}  // namespace

// One effect is picked per use, in a fixed order: the card's own, then healing, then drawing, then
// the fallback. A use that heals 2 and draws 1 plays "heal_burst"; one that only gains flow ends
// at "blood_sacrifice".
std::string activatedAbilityEffectId(const CardModel& card, const AbilityUseResult& result) {
  if (auto own = card.activatedAbilityVfxId()) return *own;
  if (result.hpHealed > 0) return "heal_burst";
  if (result.cardsDrawn > 0) return "card_draw_gold";
  return "blood_sacrifice";
}

// Does nothing without a match, during setup or once the game is over. The null test must stay
// first, since the phase is read through the same pointer.
void GameManager::endTurn() {
  if (!gameState || gameState->phase == GamePhase::gameOver || gameState->phase == GamePhase::setup) return;
  turnManager->endMainPhase();
}

// Refreshes both sides, because one change on the board can alter what either player sees. It
// dereferences gameState unchecked, so a match must exist; callers run it after the board has
// changed.
void GameManager::_recalculateVision() {
  gameState->calculateVision(Player::player1);
  gameState->calculateVision(Player::player2);
}

// Compares addresses, not instance ids: a copy of the unit would not count as the current one.
// With no current battle unit the pointer is null and no unit matches.
bool GameManager::_isCurrentBattleUnit(const UnitOnBoard& unit) const {
  return turnManager->currentBattleUnit.get() == &unit;
}

// Gathers the attack conditions into one yes or no for the target queries. It reads gameState
// without a null test, so callers test that pointer first.
bool GameManager::_isReadyToAttack(const UnitOnBoard& unit) const {
  return !unit.hasAttacked && !unit.isTapped && unit.canDeclareAttacks() &&
         gameState->phase == GamePhase::battlePhase && _isCurrentBattleUnit(unit);
}

// --- Playing a card directly ---------------------------------------------------------------------

std::optional<std::string> GameManager::playCard(CardRef card, const Position& position) {
  // Returns the reason for a refusal, or nullopt when the card was played. The checks run in order
  // and the first failure is the one reported, so a player short of Flow outside the Main Phase
  // hears about the Flow.
  GameState& state = *gameState;
  PlayerState& player = state.getCurrentPlayerState();
  // The null test guards every later use of the card. The search compares the CardRef itself,
  // whereas placeTrap matches by card id.
  if (!card || std::find(player.hand.begin(), player.hand.end(), card) == player.hand.end()) return "Card not in hand";
  // The printed cost, whatever reduces it: this path pays in full.
  if (player.flow < card->cost) return fmt::format("Not enough Flow (need {}, have {})", card->cost, player.flow);
  if (state.phase != GamePhase::mainPhase) return "Can only play cards during Main Phase";
  // Only units use the position, and only this branch can still refuse after the checks above;
  // spells and traps are carried out unconditionally.
  if (card->isUnit()) return _playUnitCard(card, position);
  if (card->type == "spell") {
    _playSpellCard(card);
    return std::nullopt;
  }
  if (card->type == "trap") {
    _playTrapCard(card);
    return std::nullopt;
  }
  return "Unknown card type";
}

// Every refusal, including a failed placement, returns before Flow is spent or the hand changes,
// so a rejected unit card costs the player nothing.
std::optional<std::string> GameManager::_playUnitCard(const CardRef& card, const Position& position) {
  GameState& state = *gameState;
  const Player side = state.currentPlayer;
  PlayerState& player = state.getPlayerState(side);
  if (!isOnSquareBoard(position, state.boardSize())) return "Invalid position";
  if (state.unitAt(position)) return "Position occupied";
  if (!isInDeploymentZone(position, side, state.boardWidth, state.boardHeight))
    return "Can only place units in your deployment zone";

  auto unit = std::make_shared<UnitOnBoard>(
      card, state.generateInstanceId(fmt::format("{}_unit", kPlayerTable.name(side))), side, position);
  // Passives are applied before the unit is placed, so it already carries them when it enters the
  // board.
  unit->applyCardPassives();
  if (!state.placeUnit(unit, position)) return "Failed to place unit";
  // The castles' gift goes only to a unit that really arrived.
  gameStartExecutor->applySummonBonusHp(*unit, position);

  // Payment comes only once the unit stands on the board. The card stays usable after the erase
  // below because the reference points at playCard's own copy, not at the slot in the hand.
  player.spendFlow(clampToInt(card->cost));
  if (const auto it = std::find(player.hand.begin(), player.hand.end(), card); it != player.hand.end())
    player.hand.erase(it);
  // The new unit has to be on the board before sight is computed, or its arrival would not count.
  _recalculateVision();
  state.messages.push_back(fmt::format("{} played {} at {}", player.name, card->name, position.toString()));
  if (state.actionLog) state.actionLog->logSummon(card->name, actionLogCell(position), side, card);
  return std::nullopt;
}

// Expects playCard to have checked hand, cost and phase. Flow is paid and the card discarded
// before its effects start, so those effects already meet the reduced Flow and the hand without
// this card.
void GameManager::_playSpellCard(const CardRef& card) {
  GameState& state = *gameState;
  const Player side = state.currentPlayer;
  PlayerState& player = state.getPlayerState(side);
  player.spendFlow(clampToInt(card->cost));
  player.discardCard(card);
  state.messages.push_back(fmt::format("{} cast {}", player.name, card->name));
  if (state.actionLog) state.actionLog->logSpell(card->name, std::nullopt, side, card);
  // Started last, so the line announcing the cast precedes whatever the effects go on to report.
  spellEffectExecutor->startSpellEffects(CardActivation(card, side, CardActivationType::spell, {}));
}

void GameManager::_playTrapCard(const CardRef& card) {
  GameState& state = *gameState;
  PlayerState& player = state.getCurrentPlayerState();
  player.spendFlow(clampToInt(card->cost));
  // Set on no tile, the card goes to the scrap pile rather than out of the match.
  player.discardCard(card);
  state.messages.push_back(fmt::format("{} set {}", player.name, card->name));
}

// --- Moving ----------------------------------------------------------------------------------------

std::optional<std::string> GameManager::moveUnit(const UnitRef& unit, const Position& target) {
  // The unit must not be null. Nothing changes until state.moveUnit succeeds, so each refusal
  // leaves the board as it was.
  GameState& state = *gameState;
  if (isOtherSidesUnit(*unit, state.currentPlayer)) return "Not your unit";
  if (state.phase != GamePhase::battlePhase) return "Can only move units during Battle Phase";
  if (!_isCurrentBattleUnit(*unit)) return "Not this unit's turn in battle phase";
  if (!unit->canMove()) return "Unit has already moved this turn";
  // Copied before the move, because the report and the visibility test below still need the cell
  // the unit left.
  const Position start = unit->position;
  // Only as far as its path leads this turn, whoever asks: a peer or a script cannot teleport it.
  if (!Pathfinder(state).canReach(*unit, target) || !state.moveUnit(unit, target)) return "Cannot move unit there";

  // Must come before the visibility test below, which therefore judges both the start and the
  // target cell by sight as it stands after the move.
  _recalculateVision();
  recalculateAuras();

  // A walk the viewer sees no end of is not reported to them; the board has changed all the same.
  const std::optional<Player> viewer = state.actionLog ? state.actionLog->viewerPerspective() : std::nullopt;
  // Without a viewer, which includes having no action log, every move is reported. Otherwise it
  // takes the viewer's own unit or sight of either end: a walk from a hidden cell into a seen one
  // is reported. The leading test also guards the dereferences of viewer.
  const bool visible =
      !viewer || unit->owner == viewer || state.isVisibleTo(start, *viewer) || state.isVisibleTo(target, *viewer);
  // nullopt means success here as well: the move happened and only its report is left out.
  if (!visible) return std::nullopt;
  state.messages.push_back(fmt::format("{} moved to {}", unit->card->name, target.toString()));
  if (state.actionLog)
    state.actionLog->logMovement(unit->card->name, actionLogCell(start), actionLogCell(target), loggedSide(*unit),
                                 unit->card);
  return std::nullopt;
}

// --- Tile upgrades ---------------------------------------------------------------------------------

std::optional<std::string> GameManager::_checkTileUpgradeAttack(const UnitOnBoard& unit,
                                                                const Position& position) const {
  // Reads state without changing it, so attackTileUpgrade can return any refusal before something
  // is spent.
  const GameState& state = *gameState;
  // The attack's own checks first: only the unit whose battle turn it is, and only for its side.
  if (isOtherSidesUnit(unit, state.currentPlayer)) return "Not your unit";
  if (state.phase != GamePhase::battlePhase) return "Can only attack during Battle Phase";
  if (!_isCurrentBattleUnit(unit)) return "Not this unit's turn in battle phase";
  const Tile* tile = state.getTile(position);
  if (tile == nullptr || !tile->upgrade) return "No tile upgrade at target";
  // The same unit conditions as in _isReadyToAttack, tested apart from phase and turn so that each
  // failure gets its own message.
  if (unit.hasAttacked || unit.isTapped || !unit.canDeclareAttacks()) return "Unit cannot attack";
  if (!unit.canAttackPosition(position)) return "Target out of range";
  return std::nullopt;
}

// A coroutine keeps its by-value parameters in its own frame, so unit and position stay valid even
// if the caller's variables are gone. References would not give that guarantee.
Task<std::optional<std::string>> GameManager::attackTileUpgrade(UnitRef unit, Position position) {
  if (auto refusal = _checkTileUpgradeAttack(*unit, position)) co_return refusal;
  GameState& state = *gameState;
  // The damage is that of the best manifest for this cell; if none is selected, it is the first
  // entry of the unit's attack map. With an empty map it stays 0.
  int value = 0;
  if (const auto manifest = unit->selectBestManifestForTarget(position)) {
    value = unit->getEffectiveManifestAtk(*manifest);
  } else if (const StatMap attacks = unit->effectiveManifestAtk(); !attacks.empty()) {
    value = attacks.begin()->second;
  }
  // Refused before the upgrade is touched and before hasAttacked is set, so a unit without attack
  // power does not use up its attack.
  if (value < 1) co_return "Unit has no attack power";

  // Both dereferences rely on _checkTileUpgradeAttack having found a tile with an upgrade at this
  // position.
  Tile& tile = *state.editTile(position);
  TileUpgrade& upgrade = *tile.upgrade;
  const std::string upgradeName = upgrade.displayName();
  const bool destroyed = upgrade.takeDamage(value);
  // Set whether or not the upgrade falls, so one attack is used up either way.
  unit->hasAttacked = true;
  // An upgrade is addressed by its cell instead of a unit's instance id: row 2, column 3 gives
  // "tile_upgrade_2_3".
  hitsplatController->showDamage(value, position, fmt::format("tile_upgrade_{}_{}", position.row, position.col),
                                 HitsplatOptions{.sourceInstanceId = unit->instanceId});
  if (destroyed) {
    vfxController->play("unit_death", position);
    state.messages.push_back(
        fmt::format("{} destroyed the {} at {}!", unit->card->name, upgradeName, position.toString()));
    // From here the upgrade reference dangles, so nothing after the reset may use it. Sight is
    // recomputed only in this branch; an upgrade that is merely damaged stays on the board.
    tile.upgrade.reset();
    _recalculateVision();
  } else {
    state.messages.push_back(fmt::format("{} attacked {} at {} ({}/{} HP remaining)", unit->card->name, upgradeName,
                                         position.toString(), upgrade.hp, upgrade.maxHp));
  }
  co_return std::nullopt;
}

// --- Traps -----------------------------------------------------------------------------------------

std::optional<std::string> GameManager::placeTrap(CardRef card, const Position& position) {
  GameState& state = *gameState;
  const Player side = state.currentPlayer;
  PlayerState& player = state.getPlayerState(side);
  // Matches by id, so another object for the same card is accepted, and with duplicates the first
  // one found is used. A null card matches nothing, which lets the code below dereference it.
  const auto inHand = std::find_if(player.hand.begin(), player.hand.end(),
                                   [&](const CardRef& held) { return held && card && held->id == card->id; });
  if (inHand == player.hand.end()) return "Card not in hand";
  const Tile* tile = state.getTile(position);
  if (tile == nullptr) return "Invalid tile position";
  const UnitRef occupant = state.unitAt(position);
  // An empty cell and one held by a neutral unit look the same to the placement check: both pass
  // no owner.
  const std::optional<Player> occupantOwner = occupant ? occupant->owner : std::nullopt;
  if (auto placement = validateTrapPlacement(state.phase, occupantOwner, side, *tile); !placement.isValid)
    return placement.reason;
  const std::optional<std::vector<TileType>> allowedTileTypes = trapAllowedTileTypes(*card);
  if (auto terrain = validateTileTypeRestriction(allowedTileTypes, tile->type); !terrain.isValid) return terrain.reason;
  // Uses the effective cost, with whatever the state applies for this side, unlike playCard, which
  // charges the printed one. The same figure is stored on the trap.
  const int cost = state.getEffectiveCost(*card, side);
  if (player.flow < cost) return "Not enough Flow";

  player.spendFlow(cost);
  // The iterator from the search is still used here, so nothing between the two may add to or
  // remove from the hand. The card parameter is a separate copy and outlives the erased entry.
  player.hand.erase(inHand);

  const TrapConfig config = card->trapConfig.value_or(TrapConfig{});
  // Unrecognised settings fall back instead of refusing: only the exact text "magical" makes a
  // magical trap, and an unknown target mode becomes opponent. A card without a trapConfig uses
  // the defaults of TrapConfig.
  TileTrap trap{.id = state.generateInstanceId("trap"),
                .cardId = card->id,
                .cardName = card->name,
                .owner = side,
                .trapType = config.trapType == "magical" ? TrapType::magical : TrapType::mechanical,
                .targetMode = kTrapTargetModeTable.parseOr(config.targetMode, TrapTargetMode::opponent),
                .allowedTileTypes = allowedTileTypes,
                .placedTurn = state.turnNumber,
                .persistsAfterTrigger = config.persistsAfterTrigger,
                .cost = cost};
  // The names are the trigger kinds' own names; card data that spells them otherwise gets a trap
  // that springs on a move.
  for (const std::string& name : config.triggers)
    trap.triggerTypes.push_back(kTrapTriggerTypeTable.parseOr(name, TrapTriggerType::onMove));
  for (const CardEffect& effect : card->effects) trap.effects.push_back(effect.toJson());
  // The trap is moved into the tile and must not be read afterwards; the message below takes its
  // values from the card and position.
  state.editTile(position)->addTrap(std::move(trap));
  state.messages.push_back(fmt::format("{} placed trap \"{}\" at ({}, {})", kPlayerTable.name(side), card->name,
                                       position.row, position.col));
  return std::nullopt;
}

// --- Activated abilities ---------------------------------------------------------------------------

std::optional<std::string> GameManager::useActivatedAbility(const UnitRef& unit, int abilityIndex,
                                                            CardRef cardToDiscard) {
  // Refusal can come from the check or from the use itself; both return before anything is logged
  // or shown.
  GameState& state = *gameState;
  if (auto check = activatedAbilitySystem->canUseAbility(*unit, abilityIndex, state, state.phase); !check.canUse)
    return check.reason;
  const AbilityUseResult result = activatedAbilitySystem->useAbility(*unit, abilityIndex, state, cardToDiscard);
  if (!result.success) return result.message;

  const CardRef& card = unit->card;
  const Player side = loggedSide(*unit);
  state.messages.push_back(result.message);
  if (state.actionLog) state.actionLog->logEffect(result.message, side, card);
  vfxController->play(activatedAbilityEffectId(*card, result), unit->position);

  // Each result is reported on its own, so an ability that gains 2 flow and heals 3 HP produces
  // both reports, while results of 0 stay silent.
  if (result.flowGained > 0) {
    state.messages.push_back(fmt::format("{} gained {} flow", card->name, result.flowGained));
    if (state.actionLog) state.actionLog->logFlowChange(result.flowGained, side, card);
  }
  if (result.cardsDrawn > 0) {
    // Only a count of exactly 1 drops the plural: "drew 1 card", but "drew 2 cards".
    const std::string line = fmt::format("{}: {} drew {} card{}", card->name, getPlayerName(side), result.cardsDrawn,
                                         result.cardsDrawn == 1 ? "" : "s");
    state.messages.push_back(line);
    if (state.actionLog) state.actionLog->logEffect(line, side, card);
  }
  if (result.hpSacrificed > 0) hitsplatController->showRawDamage(result.hpSacrificed, unit->position, unit->instanceId);
  if (result.hpHealed > 0) {
    hitsplatController->showHealing(result.hpHealed, unit->position, unit->instanceId);
    const std::string line = fmt::format("{} healed {} HP", card->name, result.hpHealed);
    state.messages.push_back(line);
    if (state.actionLog) state.actionLog->logEffect(line, side, card);
  }
  return std::nullopt;
}

std::optional<std::string> GameManager::useActivatedAbilityWithPlacement(const UnitRef& unit, int abilityIndex,
                                                                         const Position& position,
                                                                         CardRef cardToDiscard) {
  // Cell, token id and token card are all settled before useAbility takes the payment. Moving any
  // of these checks below it would charge the player for a summon that could have been refused.
  GameState& state = *gameState;
  if (auto check = activatedAbilitySystem->canUseAbility(*unit, abilityIndex, state, state.phase); !check.canUse)
    return check.reason;
  // The same source that getValidActivatedAbilityPlacements offers from, so an offered cell is
  // accepted as long as the board has not changed in between.
  const std::vector<Position> cells = BattleAbilitySystem::getValidTokenPlacements(*unit, state);
  if (std::find(cells.begin(), cells.end(), position) == cells.end()) return "Invalid placement position";
  // Indexing does no range check, so abilityIndex must already be valid when this line is reached.
  // The ability is copied out and does not depend on the returned list.
  const ActivatedAbility ability =
      ActivatedAbilitySystem::getActivatedAbilities(*unit)[static_cast<std::size_t>(abilityIndex)];
  const std::optional<std::string> tokenId = ability.tokenId();
  if (!tokenId) return "No token ID specified in ability";
  const CardRef tokenCard = battleActionExecutor->_getTokenCard(*tokenId);
  if (!tokenCard) return "Token card not found: " + *tokenId;
  const AbilityUseResult result = activatedAbilitySystem->useAbility(*unit, abilityIndex, state, cardToDiscard);
  if (!result.success) return result.message;

  // Used only for the instance id. The token itself takes the unit's owner, so a neutral summoner
  // gets a neutral token.
  const std::string_view ownerName = unit->owner ? kPlayerTable.name(*unit->owner) : std::string_view("neutral");
  auto token = std::make_shared<UnitOnBoard>(tokenCard, state.generateInstanceId(fmt::format("{}_token", ownerName)),
                                             unit->owner, position);
  token->applyCardPassives();
  // What was paid stays paid; only a token that stands on the board is reported as summoned.
  if (!state.placeUnit(token, position))
    return fmt::format("Cannot place {} at {} (cost was still paid)", tokenCard->name, position.toString());
  state.messages.push_back(fmt::format("{} summoned {} at {}", unit->card->name, tokenCard->name, position.toString()));
  if (state.actionLog)
    state.actionLog->logSummon(tokenCard->name, actionLogCell(position), loggedSide(*unit), tokenCard);
  // The arrival plays on while the match goes on.
  animationHelper->playSummonVfx(tokenCard, position);
  // Runs after the token is placed, so both sight and auras take it into account.
  _recalculateVision();
  recalculateAuras();
  return std::nullopt;
}

// --- Queries ---------------------------------------------------------------------------------------

std::vector<UnitRef> GameManager::getValidAttackTargets(const UnitRef& unit) const {
  // Tests the pointers first, since _isReadyToAttack dereferences both. A unit that may not attack
  // now gets an empty list.
  if (!unit || !gameState || !_isReadyToAttack(*unit)) return {};
  const GameState& state = *gameState;
  std::vector<UnitRef> candidates;
  // Candidates depend on allegiance: a neutral or feral unit considers every other living unit,
  // while an ordinary one considers the opponent's units and living neutrals. Its owner is certain
  // to be set in the else branch.
  if (actsForNoSide(*unit)) {
    for (const UnitRef& other : state.allUnits())
      if (other->instanceId != unit->instanceId && other->hp >= 1) candidates.push_back(other);
  } else {
    candidates = state.getPlayerUnits(opponentOf(*unit->owner));
    for (const UnitRef& neutral : state.getNeutralUnits())
      if (neutral->hp > 0) candidates.push_back(neutral);
  }
  // A neutral unit has no player's sight to borrow, so its own set of seen cells is looked up by
  // instance id. Without an entry the pointer stays null and it sees no targets.
  const PositionSet* neutralSight = nullptr;
  if (!unit->owner) {
    const auto it = state.neutralVisionPositions.find(unit->instanceId);
    if (it != state.neutralVisionPositions.end()) neutralSight = &it->second;
  }
  std::vector<UnitRef> targets;
  for (const UnitRef& candidate : candidates) {
    // A candidate must pass two tests: some manifest can be selected against it, and its cell is
    // seen. A feral unit that still has an owner is judged by that owner's sight.
    if (!unit->selectBestManifestForUnit(*candidate)) continue;
    const bool seen = unit->owner ? state.isVisibleTo(candidate->position, *unit->owner)
                                  : neutralSight != nullptr && neutralSight->contains(candidate->position);
    if (seen) targets.push_back(candidate);
  }
  return targets;
}

std::vector<Position> GameManager::getAttackableTileUpgradePositions(const UnitRef& unit) const {
  // A unit without an owner is given no cells, because the visibility test below needs a player.
  if (!unit || !gameState || !_isReadyToAttack(*unit) || !unit->owner) return {};
  const GameState& state = *gameState;
  std::vector<Position> cells;
  for (const auto& [position, tile] : state.tiles) {
    // A cell with a unit on it is left out, so an upgrade is offered only while nobody stands
    // there.
    if (!tile.upgrade || state.unitAt(position)) continue;
    if (!unit->selectBestManifestForTarget(position)) continue;
    if (state.isVisibleTo(position, *unit->owner)) cells.push_back(position);
  }
  return cells;
}

// The order matters: both pointers are tested before anything is read through them, so callers may
// pass a null unit.
bool GameManager::_mayMoveInBattle(const UnitRef& unit) const {
  return unit && gameState && unit->canMove() && gameState->phase == GamePhase::battlePhase &&
         _isCurrentBattleUnit(*unit);
}

std::vector<Position> GameManager::getValidMovePositions(const UnitRef& unit) const {
  if (!_mayMoveInBattle(unit)) return {};
  std::vector<Position> cells;
  // Only the cells are kept; the path that comes with each one is dropped. getPathTo finds the
  // route for a single target.
  for (const auto& [cell, path] : Pathfinder(*gameState).getReachablePositions(*unit)) cells.push_back(cell);
  return cells;
}

bool GameManager::hasValidMovePosition(const UnitRef& unit) const {
  // Answers yes or no without building the list of cells, under the same conditions as
  // getValidMovePositions.
  return _mayMoveInBattle(unit) && Pathfinder(*gameState).canReachAnyCell(*unit);
}

// Checks neither phase nor battle turn, so a path can be asked for whenever the unit can still
// move. Having a path is therefore no promise that moveUnit will accept the target now.
std::optional<PathResult> GameManager::getPathTo(const UnitRef& unit, const Position& target) const {
  if (!unit || !gameState || !unit->canMove()) return std::nullopt;
  PathResult path = Pathfinder(*gameState).findPath(*unit, target);
  if (!path.found) return std::nullopt;
  return path;
}

std::vector<Position> GameManager::getValidActivatedAbilityPlacements(const UnitRef& unit, int abilityIndex) const {
  if (!unit || !gameState) return {};
  const std::vector<ActivatedAbility> abilities = ActivatedAbilitySystem::getActivatedAbilities(*unit);
  // Both bounds are tested while the index is still signed; cast to size_t, -1 would become a huge
  // number.
  if (abilityIndex < 0 || abilityIndex >= static_cast<int>(abilities.size())) return {};
  // Other effects need no cell, so they yield an empty list even when free cells exist.
  if (abilities[static_cast<std::size_t>(abilityIndex)].effect != EffectKeyword::summonToken) return {};
  return BattleAbilitySystem::getValidTokenPlacements(*unit, *gameState);
}

}  // namespace zv
