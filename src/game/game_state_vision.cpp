// What each side sees and remembers: vision from its units, bush groups, trap detection, the
// neutral units' sight, concealment, and the fog memory of enemy and neutral units.

#include "game/game_state.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string_view>

namespace zv {
namespace {

constexpr std::string_view kTrapDetection = "trap_detection";

int cardHighVision(const UnitOnBoard& unit) {
  if (!unit.card->stats) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(unit.card->stats->highVision, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

bool isTrapDetector(const UnitOnBoard& unit) {
  return std::any_of(unit.card->effects.begin(), unit.card->effects.end(), [](const CardEffect& effect) {
    return effect.trigger == kTrapDetection || effect.effect == kTrapDetection;
  });
}

}  // namespace

// --- Vision ---------------------------------------------------------------------------------------

int GameState::visionRangeOf(const UnitOnBoard& unit) const {
  const int range = unit.effectiveVisionWithItems();
  const bool nightVision = unit.card->stats && unit.card->stats->nightVision;
  if (isSunPhase() || nightVision) return range;
  // The Moon narrows sight to no less than one cell; it never widens a range that was already
  // below one.
  return range >= 1 ? std::max(1, range - 1) : range;
}

bool GameState::_cellBlocksVisionForUnit(const Position& cell, int viewerHighVision) const {
  const Tile* tile = getTile(cell);
  if (tile == nullptr) return true;
  if (tile->blocksVision() && viewerHighVision <= 0) return true;
  const UnitRef occupant = unitAt(cell);
  return occupant != nullptr && occupant->blocksVision && cardHighVision(*occupant) >= viewerHighVision;
}

SightTest GameState::_sightTestFor(const UnitOnBoard& viewer) const {
  const int highVision = cardHighVision(viewer);
  return [this, highVision](const Position& cell) { return _cellBlocksVisionForUnit(cell, highVision); };
}

void GameState::calculateVision(Player player) {
  const int size = boardSize();
  PositionSet seen;
  if (phase == GamePhase::mulligan || phase == GamePhase::setup) seen = getSetupPhaseVisibility(player, size);

  for (const UnitRef& unit : getPlayerUnits(player)) {
    const int range = visionRangeOf(*unit);
    const SightTest sight = _sightTestFor(*unit);
    // A larger unit looks out from every cell it covers.
    for (const Position& cell : unit->getOccupiedPositions()) {
      for (const Position& visible : calculateVisionFromPoint(cell, range, size, sight)) seen.insert(visible);
    }
  }

  bushVisionPositions[player] = _expandBushVision(player, seen);
  for (const Position& cell : seen) everSeenPositions[player].insert(cell);
  visiblePositions[player] = seen;

  _rememberSeenUnits(player, visiblePositions[player]);
  calculateTrapVisibility(player);
  calculateNeutralVision();
}

PositionSet GameState::_expandBushVision(Player player, PositionSet& seen) const {
  PositionSet visited;
  for (const UnitRef& unit : getPlayerUnits(player)) {
    const Tile* anchorTile = getTile(unit->position);
    if (anchorTile != nullptr && anchorTile->blocksVision()) _floodFillBushes(unit->position, visited, seen);
  }
  PositionSet bushes;
  for (const Position& cell : visited) {
    const Tile* tile = getTile(cell);
    if (tile != nullptr && tile->blocksVision()) bushes.insert(cell);
  }
  return bushes;
}

void GameState::_floodFillBushes(const Position& start, PositionSet& visited, PositionSet& seen) const {
  if (visited.contains(start)) return;
  const int size = boardSize();
  const auto isBushCell = [this](const Position& cell) {
    const Tile* tile = getTile(cell);
    return tile != nullptr && tile->blocksVision();
  };
  std::deque<Position> queue{start};
  while (!queue.empty()) {
    const Position cell = queue.front();
    queue.pop_front();
    if (visited.contains(cell)) continue;
    visited.insert(cell);
    if (!isBushCell(cell)) continue;
    seen.insert(cell);
    for (const Position& next : cell.allNeighbors()) {
      const bool onBoard = next.row >= 0 && next.row < size && next.col >= 0 && next.col < size;
      if (onBoard && !visited.contains(next) && isBushCell(next)) queue.push_back(next);
    }
  }
}

void GameState::_rememberSeenUnits(Player player, const PositionSet& seen) {
  // A side remembers only what it could make out: a unit hidden by stealth, invisibility or a
  // bush on a cell it sees is not recorded, so its memory never betrays a concealed unit.
  std::vector<std::string> recordedIds;
  for (const Position& cell : seen) {
    const UnitRef unit = unitAt(cell);
    if (unit == nullptr || unit->owner == player) continue;
    const bool canBeMadeOut = unit->isCastle() || !isUnitConcealed(*unit, player);
    if (!canBeMadeOut) continue;
    // A unit covering several seen cells is the same sighting: one copy serves every cell.
    UnitSnapshot sighting;
    const auto recorded = std::find(recordedIds.begin(), recordedIds.end(), unit->instanceId);
    if (recorded != recordedIds.end()) {
      sighting = lastKnownUnitStates[player].at(unit->instanceId);
    } else {
      sighting = unit->copyForFog();
      recordedIds.push_back(unit->instanceId);
      lastKnownUnitStates[player].insert_or_assign(unit->instanceId, sighting);
      lastSeenTurns[player].insert_or_assign(unit->instanceId, turnNumber);
      lastKnownPositions[player].insert_or_assign(unit->instanceId, unit->position);
    }
    if (unit->category == UnitCategory::building) lastKnownBuildings[player].insert_or_assign(cell, sighting);
  }
}

void GameState::calculateTrapVisibility(Player player) {
  const PositionSet& visible = visiblePositions[player];
  for (const UnitRef& detector : getPlayerUnits(player)) {
    if (!isTrapDetector(*detector)) continue;
    // Detection reaches as far as the unit's full vision: the Moon does not shorten it.
    const int range = detector->effectiveVisionWithItems();
    const std::vector<Position> occupied = detector->getOccupiedPositions();
    for (const Position& cell : visible) {
      const bool inReach = std::any_of(occupied.begin(), occupied.end(),
                                       [&](const Position& from) { return from.chebyshevDistanceTo(cell) <= range; });
      if (!inReach) continue;
      Tile* tile = getTile(cell);
      if (tile == nullptr) continue;
      for (TileTrap& trap : tile->traps)
        if (trap.owner != player) trap.isRevealed = true;
    }
  }
}

void GameState::calculateNeutralVision() {
  neutralVisionPositions.clear();
  const int size = boardSize();
  for (const UnitRef& unit : getNeutralUnits()) {
    if (unit->hp <= 0) continue;
    // A neutral unit looks out from its anchor only, whatever its size.
    neutralVisionPositions.insert_or_assign(
        unit->instanceId, calculateVisionFromPoint(unit->position, visionRangeOf(*unit), size, _sightTestFor(*unit)));
  }
}

void GameState::seedLastKnownBuildings() {
  for (const UnitRef& unit : unitList()) {
    if (unit->category != UnitCategory::building && unit->category != UnitCategory::champion) continue;
    // Where every building and champion starts is public, so both sides know it from the start.
    const UnitSnapshot copy = unit->copyForFog();
    for (const Player viewer : {Player::player1, Player::player2})
      for (const Position& cell : unit->getOccupiedPositions()) lastKnownBuildings[viewer].insert_or_assign(cell, copy);
  }
}

std::vector<UnitRef> GameState::getNeutralUnits() const {
  std::vector<UnitRef> neutral;
  for (const UnitRef& unit : allUnits())
    if (!unit->owner) neutral.push_back(unit);
  return neutral;
}

// --- Concealment ----------------------------------------------------------------------------------

bool GameState::_isStealthRevealedBy(const UnitOnBoard& unit, Player viewer) const {
  for (const UnitRef& watcher : allUnits()) {
    if (watcher->owner != viewer) continue;
    const int distance = watcher->position.chebyshevDistanceTo(unit.position);
    if (distance <= 1 || watcher->effectiveStealthVisionRange() >= distance) return true;
  }
  return false;
}

bool GameState::_isInvisibilityRevealedBy(const UnitOnBoard& unit, Player viewer) const {
  // No adjacency rule: standing next to an invisible unit does not show it.
  for (const UnitRef& watcher : allUnits()) {
    if (watcher->owner != viewer) continue;
    if (watcher->effectiveInvisibilityVisionRange() >= watcher->position.chebyshevDistanceTo(unit.position))
      return true;
  }
  return false;
}

bool GameState::isUnitConcealed(const UnitOnBoard& unit, Player viewer) const {
  if (unit.owner == viewer) return false;
  if (unit.hasStealth() && !_isStealthRevealedBy(unit, viewer)) return true;
  if (unit.isInvisible() && !_isInvisibilityRevealedBy(unit, viewer)) return true;
  const Tile* tile = getTile(unit.position);
  if (tile == nullptr || !tile->providesConcealment()) return false;
  if (bushVisionPositions[viewer].contains(unit.position)) return false;
  for (const UnitRef& watcher : allUnits()) {
    if (watcher->owner == viewer && watcher->position.chebyshevDistanceTo(unit.position) <= 1) return false;
  }
  return true;
}

bool GameState::isStealthOrInvisibilityRevealed(const UnitOnBoard& unit) const {
  const bool stealth = unit.hasStealth();
  const bool invisible = unit.isInvisible();
  if (!stealth && !invisible) return false;
  const Player opponent = unit.owner == Player::player1 ? Player::player2 : Player::player1;
  return (stealth && _isStealthRevealedBy(unit, opponent)) || (invisible && _isInvisibilityRevealedBy(unit, opponent));
}

std::vector<UnitRef> GameState::getVisibleEnemyUnits(Player player) const {
  std::vector<UnitRef> visible;
  const auto keepIfSeen = [&](const UnitRef& unit) {
    if (isVisibleTo(unit->position, player) && !isUnitConcealed(*unit, player)) visible.push_back(unit);
  };
  for (const UnitRef& unit : getPlayerUnits(opponentOf(player))) keepIfSeen(unit);
  for (const UnitRef& unit : getNeutralUnits())
    if (unit->hp > 0) keepIfSeen(unit);
  return visible;
}

UnitRef GameState::getVisibleEnemyChampion(Player player) const {
  const UnitRef& champion = getPlayerState(opponentOf(player)).championUnit;
  if (champion == nullptr || champion->hp <= 0) return nullptr;
  if (!isVisibleTo(champion->position, player) || isUnitConcealed(*champion, player)) return nullptr;
  return champion;
}

UnitRef GameState::getVisibleEnemyCastle(Player player) const {
  const UnitRef& castle = getPlayerState(opponentOf(player)).castleUnit;
  if (castle == nullptr || castle->hp <= 0 || !isVisibleTo(castle->position, player)) return nullptr;
  return castle;
}

// --- Memory ---------------------------------------------------------------------------------------

UnitSnapshot GameState::getLastKnownUnitState(const std::string& instanceId, Player viewer) const {
  const auto& states = lastKnownUnitStates[viewer];
  const auto it = states.find(instanceId);
  return it == states.end() ? nullptr : it->second;
}

bool GameState::hasLastKnownState(const std::string& instanceId, Player viewer) const {
  return lastKnownUnitStates[viewer].contains(instanceId);
}

UnitSnapshot GameState::getLastKnownBuilding(const Position& position, Player viewer) const {
  const auto& remembered = lastKnownBuildings[viewer];
  const auto it = remembered.find(position);
  return it == remembered.end() ? nullptr : it->second;
}

bool GameState::isBuildingFogged(const Position& position, Player player) const {
  const UnitSnapshot building = getLastKnownBuilding(position, player);
  return building != nullptr && building->owner != player && !isVisibleTo(position, player);
}

UnitSnapshot GameState::getLastKnownEnemyChampion(Player player) const {
  const UnitRef& champion = getPlayerState(opponentOf(player)).championUnit;
  if (champion == nullptr || getVisibleEnemyChampion(player) != nullptr) return nullptr;
  return getLastKnownUnitState(champion->instanceId, player);
}

UnitSnapshot GameState::getLastKnownEnemyCastle(Player player) const {
  const UnitRef& castle = getPlayerState(opponentOf(player)).castleUnit;
  if (castle == nullptr || getVisibleEnemyCastle(player) != nullptr) return nullptr;
  return getLastKnownUnitState(castle->instanceId, player);
}

std::optional<int> GameState::getUnitLastSeenTurn(const std::string& instanceId, Player player) const {
  const auto& turns = lastSeenTurns[player];
  const auto it = turns.find(instanceId);
  if (it == turns.end()) return std::nullopt;
  return it->second;
}

double GameState::getFoggedUnitConfidence(const std::string& instanceId, Player player) const {
  const std::optional<int> lastSeen = getUnitLastSeenTurn(instanceId, player);
  if (!lastSeen) return 0.0;
  return foggedConfidenceForAge(turnNumber - *lastSeen);
}

std::vector<AIUnitMemory> GameState::getKnownEnemyUnitsForAI(Player player) const {
  std::vector<AIUnitMemory> known;
  const std::vector<UnitRef> visible = getVisibleEnemyUnits(player);
  for (const UnitRef& unit : visible) known.push_back(AIUnitMemory{unit, true, unit->position, 1.0});

  const auto isVisibleUnit = [&](const UnitRef& unit) {
    return std::any_of(visible.begin(), visible.end(),
                       [&](const UnitRef& seen) { return seen->instanceId == unit->instanceId; });
  };
  std::vector<UnitRef> candidates = getPlayerUnits(opponentOf(player));
  const std::vector<UnitRef> neutral = getNeutralUnits();
  candidates.insert(candidates.end(), neutral.begin(), neutral.end());
  for (const UnitRef& unit : candidates) {
    if (unit->hp <= 0 || isVisibleUnit(unit)) continue;
    const UnitSnapshot copy = getLastKnownUnitState(unit->instanceId, player);
    const auto position = lastKnownPositions[player].find(unit->instanceId);
    if (!getUnitLastSeenTurn(unit->instanceId, player) || copy == nullptr ||
        position == lastKnownPositions[player].end())
      continue;
    known.push_back(AIUnitMemory{copy, false, position->second, getFoggedUnitConfidence(unit->instanceId, player)});
  }
  return known;
}

UnitVisibilityState GameState::getUnitVisibilityState(const UnitOnBoard& unit, Player viewer) const {
  if (unit.owner == viewer || (isVisibleTo(unit.position, viewer) && !isUnitConcealed(unit, viewer)))
    return UnitVisibilityState::visible;
  if (hasLastKnownState(unit.instanceId, viewer)) return UnitVisibilityState::fogged;
  return UnitVisibilityState::unknown;
}

}  // namespace zv
