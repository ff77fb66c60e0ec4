// What each side sees and remembers: vision from its units, bush groups, trap detection, the
// neutral units' sight, concealment, and the fog memory of enemy and neutral units.

#include "game/game_state.h"

#include "game/vision_cross_check.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Each cell of the square board in a flat table, taken once per vision update: whether it has a
// tile, whether that tile is a bush, and the high vision of the sight-blocking unit on it (or none).
// Answers the same as GameState::_cellBlocksVisionForUnit for every cell.
class SightGrid {
 public:
  explicit SightGrid(const GameState& state) : _state(state), _size(std::max(0, state.boardSize())) {
    _cells.resize(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size));
    for (int row = 0; row < _size; ++row) {
      for (int col = 0; col < _size; ++col) {
        const Tile* tile = state.getTile(Position{row, col});
        Cell& cell = _cells[_index(row, col)];
        cell.hasTile = tile != nullptr;
        cell.bush = tile != nullptr && tile->blocksVision();
      }
    }
    for (const auto& [position, unit] : state.unitsByPosition()) {
      if (!_onGrid(position)) continue;
      if (unit->blocksVision) _cells[_index(position.row, position.col)].occupantHighVision = cardHighVision(*unit);
    }
  }

  int size() const { return _size; }

  bool blocks(const Position& position, int viewerHighVision) const {
    if (!_onGrid(position)) return _blocksOffGrid(position, viewerHighVision);
    const Cell& cell = _cells[_index(position.row, position.col)];
    if (!cell.hasTile) return true;
    if (cell.bush && viewerHighVision <= 0) return true;
    return cell.occupantHighVision && *cell.occupantHighVision >= viewerHighVision;
  }

  bool onGrid(const Position& position) const { return _onGrid(position); }
  std::size_t index(const Position& position) const { return _index(position.row, position.col); }
  std::size_t cellCount() const { return _cells.size(); }

 private:
  struct Cell {
    bool hasTile = false;
    bool bush = false;
    std::optional<int> occupantHighVision;
  };

  bool _onGrid(const Position& position) const {
    return position.row >= 0 && position.row < _size && position.col >= 0 && position.col < _size;
  }
  std::size_t _index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(_size) + static_cast<std::size_t>(col);
  }
  // Sight lines between cells of the board never leave it; a caller may still ask.
  bool _blocksOffGrid(const Position& position, int viewerHighVision) const {
    const Tile* tile = _state.getTile(position);
    if (tile == nullptr) return true;
    if (tile->blocksVision() && viewerHighVision <= 0) return true;
    const UnitRef occupant = _state.unitAt(position);
    return occupant != nullptr && occupant->blocksVision && cardHighVision(*occupant) >= viewerHighVision;
  }

  const GameState& _state;
  int _size = 0;
  std::vector<Cell> _cells;
};

// The cells one side sees, in the order they were first seen, without repeats: a flat mark per
// board cell instead of a hash set while they are gathered.
class SeenCells {
 public:
  explicit SeenCells(const SightGrid& grid) : _grid(grid), _marks(grid.cellCount(), false) {}

  void add(const Position& cell) {
    if (_grid.onGrid(cell)) {
      const std::size_t index = _grid.index(cell);
      if (_marks[index]) return;
      _marks[index] = true;
    } else if (std::find(_offGrid.begin(), _offGrid.end(), cell) != _offGrid.end()) {
      return;
    } else {
      _offGrid.push_back(cell);
    }
    _order.push_back(cell);
  }

  PositionSet toSet() const {
    PositionSet set;
    set.reserve(_order.size());
    for (const Position& cell : _order) set.insert(cell);
    return set;
  }

 private:
  const SightGrid& _grid;
  std::vector<bool> _marks;
  std::vector<Position> _offGrid;
  std::vector<Position> _order;
};

// Everything a vision update writes, to put back or compare.
struct VisionRecord {
  PerPlayer<PositionSet> visible;
  PerPlayer<PositionSet> everSeen;
  PerPlayer<PositionSet> bush;
  tsl::ordered_map<std::string, PositionSet> neutral;
  PerPlayer<PositionMap<UnitSnapshot>> buildings;
  PerPlayer<tsl::ordered_map<std::string, UnitSnapshot>> units;
  PerPlayer<tsl::ordered_map<std::string, Position>> positions;
  PerPlayer<tsl::ordered_map<std::string, int>> turns;
  std::vector<bool> trapsRevealed;
};

template <typename Key, typename Value>
std::vector<Key> visionKeysOf(const tsl::ordered_map<Key, Value>& map) {
  std::vector<Key> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

VisionRecord recordVision(const GameState& state) {
  VisionRecord record;
  for (const Player side : {Player::player1, Player::player2}) {
    record.visible[side] = state.visiblePositions[side];
    record.everSeen[side] = state.everSeenPositions[side];
    record.bush[side] = state.bushVisionPositions[side];
    record.buildings[side] = state.lastKnownBuildings[side];
    record.units[side] = state.lastKnownUnitStates[side];
    record.positions[side] = state.lastKnownPositions[side];
    record.turns[side] = state.lastSeenTurns[side];
  }
  record.neutral = state.neutralVisionPositions;
  for (const auto& entry : state.tiles)
    for (const TileTrap& trap : entry.second.traps) record.trapsRevealed.push_back(trap.isRevealed);
  return record;
}

void restoreVision(GameState& state, VisionRecord record) {
  for (const Player side : {Player::player1, Player::player2}) {
    state.visiblePositions[side] = std::move(record.visible[side]);
    state.everSeenPositions[side] = std::move(record.everSeen[side]);
    state.bushVisionPositions[side] = std::move(record.bush[side]);
    state.lastKnownBuildings[side] = std::move(record.buildings[side]);
    state.lastKnownUnitStates[side] = std::move(record.units[side]);
    state.lastKnownPositions[side] = std::move(record.positions[side]);
    state.lastSeenTurns[side] = std::move(record.turns[side]);
  }
  state.neutralVisionPositions = std::move(record.neutral);
  std::size_t next = 0;
  for (auto it = state.tiles.begin(); it != state.tiles.end(); ++it)
    for (TileTrap& trap : it.value().traps) trap.isRevealed = record.trapsRevealed.at(next++);
}

// The first part of the two updates that differs, in words; empty when they agree.
std::string visionDifference(const VisionRecord& updated, const VisionRecord& reference) {
  for (const Player side : {Player::player1, Player::player2}) {
    const std::string name(kPlayerTable.name(side));
    if (updated.visible[side] != reference.visible[side]) return name + "'s visible cells";
    if (updated.everSeen[side] != reference.everSeen[side]) return name + "'s ever-seen cells";
    if (updated.bush[side] != reference.bush[side]) return name + "'s bush cells";
    if (visionKeysOf(updated.buildings[side]) != visionKeysOf(reference.buildings[side]))
      return name + "'s remembered buildings";
    if (visionKeysOf(updated.units[side]) != visionKeysOf(reference.units[side])) return name + "'s remembered units";
    if (updated.positions[side] != reference.positions[side]) return name + "'s remembered cells";
    if (updated.turns[side] != reference.turns[side]) return name + "'s sighting turns";
  }
  if (visionKeysOf(updated.neutral) != visionKeysOf(reference.neutral)) return "the neutral units' sight";
  for (const auto& [id, cells] : updated.neutral)
    if (reference.neutral.at(id) != cells) return "the sight of neutral unit " + id;
  if (updated.trapsRevealed != reference.trapsRevealed) return "the revealed traps";
  return {};
}

std::atomic<bool>& visionCrossCheckFlag() {
  static std::atomic<bool> enabled{false};
  return enabled;
}

// What the side sees before the bushes are added: its setup zone during mulligan and setup, then
// what each of its units sees, in placement order, from every cell it covers.
PositionSet flatSeenCells(const GameState& state, const SightGrid& grid, Player player) {
  const int size = grid.size();
  SeenCells gathered(grid);
  if (state.phase == GamePhase::mulligan || state.phase == GamePhase::setup)
    for (const Position& cell : getSetupPhaseVisibility(player, size)) gathered.add(cell);
  for (const UnitRef& unit : state.getPlayerUnits(player)) {
    const int range = state.visionRangeOf(*unit);
    const int highVision = cardHighVision(*unit);
    const auto blocks = [&grid, highVision](const Position& cell) { return grid.blocks(cell, highVision); };
    const auto see = [&gathered](const Position& cell) { gathered.add(cell); };
    // A larger unit looks out from every cell it covers.
    for (const Position& cell : unit->getOccupiedPositions()) forEachCellSeenFromPoint(cell, range, size, blocks, see);
  }
  return gathered.toSet();
}

tsl::ordered_map<std::string, PositionSet> flatNeutralVision(const GameState& state, const SightGrid& grid) {
  tsl::ordered_map<std::string, PositionSet> vision;
  for (const UnitRef& unit : state.allUnits()) {
    if (unit->owner || unit->hp <= 0) continue;
    const int highVision = cardHighVision(*unit);
    const auto blocks = [&grid, highVision](const Position& cell) { return grid.blocks(cell, highVision); };
    PositionSet cells;
    // A neutral unit looks out from its anchor only, whatever its size.
    forEachCellSeenFromPoint(unit->position, state.visionRangeOf(*unit), grid.size(), blocks,
                             [&cells](const Position& cell) { cells.insert(cell); });
    vision.insert_or_assign(unit->instanceId, std::move(cells));
  }
  return vision;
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
  // The tail both ways share: the bushes the side stands in, its ever-seen cells, its memory of the
  // units it makes out and the traps its detectors find.
  const auto finish = [this, player](PositionSet seen) {
    bushVisionPositions[player] = _expandBushVision(player, seen);
    PositionSet& everSeen = everSeenPositions[player];
    for (const Position& cell : seen) everSeen.insert(cell);
    visiblePositions[player] = std::move(seen);
    _rememberSeenUnits(player, visiblePositions[player]);
    calculateTrapVisibility(player);
  };
  const auto update = [this, player, &finish] {
    const SightGrid grid(*this);
    finish(flatSeenCells(*this, grid, player));
    neutralVisionPositions = flatNeutralVision(*this, grid);
  };
  if (!visionCrossCheckFlag().load(std::memory_order_relaxed)) {
    update();
    return;
  }

  // The cross-check: the update above, then the full recomputation of old (every sight line asked
  // through a std::function that looks the tile and the unit up by hash) on the state as it was.
  const auto reference = [this, player, &finish] {
    const int size = boardSize();
    PositionSet seen;
    if (phase == GamePhase::mulligan || phase == GamePhase::setup) seen = getSetupPhaseVisibility(player, size);
    for (const UnitRef& unit : getPlayerUnits(player)) {
      const int range = visionRangeOf(*unit);
      const SightTest sight = _sightTestFor(*unit);
      for (const Position& cell : unit->getOccupiedPositions()) {
        for (const Position& visible : calculateVisionFromPoint(cell, range, size, sight)) seen.insert(visible);
      }
    }
    finish(std::move(seen));
    neutralVisionPositions.clear();
    for (const UnitRef& unit : getNeutralUnits()) {
      if (unit->hp <= 0) continue;
      neutralVisionPositions.insert_or_assign(
          unit->instanceId, calculateVisionFromPoint(unit->position, visionRangeOf(*unit), size, _sightTestFor(*unit)));
    }
  };
  const VisionRecord before = recordVision(*this);
  update();
  const std::uint64_t updatedFingerprint = fingerprint();
  const VisionRecord updated = recordVision(*this);
  restoreVision(*this, before);
  reference();
  std::string difference = visionDifference(updated, recordVision(*this));
  // Same cells and keys, yet another fingerprint: the fog copies differ.
  if (difference.empty() && updatedFingerprint != fingerprint()) difference = "the fog copies of the units";
  if (!difference.empty())
    throw std::logic_error("Vision cross-check failed at turn " + std::to_string(turnNumber) + " for " +
                           std::string(kPlayerTable.name(player)) + ": " + difference +
                           " differ from the full recomputation");
}

void setVisionCrossCheck(bool enabled) { visionCrossCheckFlag().store(enabled); }

bool visionCrossCheckEnabled() { return visionCrossCheckFlag().load(); }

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

void GameState::calculateNeutralVision() { neutralVisionPositions = flatNeutralVision(*this, SightGrid(*this)); }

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
