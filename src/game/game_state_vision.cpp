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
// tile, whether that tile is a bush, the high vision of the sight-blocking unit on it (or none),
// and the unit on it. Answers the same as GameState::_cellBlocksVisionForUnit for every cell.
class SightGrid {
 public:
  explicit SightGrid(const GameState& state) : _state(state), _size(std::max(0, state.boardSize())) {
    const std::size_t cells = static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size);
    _layout.resize(cells);
    _occupants.resize(cells, nullptr);
    // The board's own lists, walked once, instead of a look-up by cell for each of them.
    for (const auto& [position, tile] : state.tiles) {
      if (!_onGrid(position)) continue;
      SightMemo::CellLayout& cell = _layout[_index(position.row, position.col)];
      cell.hasTile = true;
      cell.bush = tile.blocksVision();
    }
    for (const auto& [position, unit] : state.unitsByPosition()) {
      if (!_onGrid(position)) continue;
      const std::size_t index = _index(position.row, position.col);
      _occupants[index] = unit.get();
      if (unit->blocksVision) {
        _layout[index].hasBlocker = true;
        _layout[index].blockerHighVision = cardHighVision(*unit);
      }
    }
  }

  int size() const { return _size; }
  const std::vector<SightMemo::CellLayout>& layout() const { return _layout; }

  bool blocks(const Position& position, int viewerHighVision) const {
    if (!_onGrid(position)) return _blocksOffGrid(position, viewerHighVision);
    const SightMemo::CellLayout& cell = _layout[_index(position.row, position.col)];
    if (!cell.hasTile) return true;
    if (cell.bush && viewerHighVision <= 0) return true;
    return cell.hasBlocker && cell.blockerHighVision >= viewerHighVision;
  }

  // The tile of a cell of the board is a bush (of the terrain or an upgrade).
  bool isBush(const Position& position) const { return _layout[_index(position.row, position.col)].bush; }

  // The unit covering the cell, or null.
  const UnitOnBoard* occupant(const Position& position) const {
    if (!_onGrid(position)) return _state.unitAt(position).get();
    return _occupants[_index(position.row, position.col)];
  }

  bool onGrid(const Position& position) const { return _onGrid(position); }
  std::size_t index(const Position& position) const { return _index(position.row, position.col); }
  std::size_t cellCount() const { return _layout.size(); }

 private:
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
  std::vector<SightMemo::CellLayout> _layout;
  std::vector<const UnitOnBoard*> _occupants;
};

// The cells one viewer sees from one cell, in calculateVisionFromPoint's order: from the memo
// while nothing that decides them changed, else walked (and kept).
const SightMemo::Lines& linesFrom(const SightGrid& grid, SightMemo& memo, const Position& origin, int range,
                                  int highVision) {
  if (const SightMemo::Lines* kept = memo.find(origin, range, highVision)) return *kept;
  std::vector<Position> walked;
  const auto blocks = [&grid, highVision](const Position& cell) { return grid.blocks(cell, highVision); };
  forEachCellSeenFromPoint(origin, range, grid.size(), blocks,
                           [&walked](const Position& cell) { walked.push_back(cell); });
  return memo.keep(origin, range, highVision, std::move(walked));
}

PositionSet setOf(const std::vector<Position>& cells) {
  PositionSet set;
  set.reserve(cells.size());
  for (const Position& cell : cells) set.insert(cell);
  return set;
}

// Puts the cells into the set unless it already holds exactly them in that order, which a side's
// sight often does after an action elsewhere on the board.
void assignCells(PositionSet& set, const std::vector<Position>& cells) {
  if (set.size() == cells.size() && std::equal(cells.begin(), cells.end(), set.begin())) return;
  set = setOf(cells);
}

// Adds the seen cells the side had not seen before, in their order: a flat mark per cell of the
// square board instead of a look-up by hash for each, since nearly all of them are already there.
void addEverSeen(PositionSet& everSeen, const PositionSet& seen, int boardSize) {
  const int size = std::max(0, boardSize);
  const auto onBoard = [size](const Position& cell) {
    return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
  };
  const auto index = [size](const Position& cell) {
    return static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(cell.col);
  };
  std::vector<bool> known(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), false);
  for (const Position& cell : everSeen)
    if (onBoard(cell)) known[index(cell)] = true;
  for (const Position& cell : seen) {
    if (onBoard(cell) && known[index(cell)]) continue;
    everSeen.insert(cell);
  }
}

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

  const std::vector<Position>& order() const { return _order; }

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

// Its setup zone during mulligan and setup, then what each of its units sees, in placement order,
// from every cell it covers, then the whole bush group of every bush one of its units stands in:
// the cells in the order they were first seen, as the full recomputation adds them (kept in the
// memo or in `scratch`), and in `bushes` the bush cells the side shares.
const std::vector<Position>& flatSideSight(const GameState& state, const SightGrid& grid, SightMemo& memo,
                                           Player player, std::vector<Position>& scratch,
                                           std::vector<Position>& bushes) {
  const int size = grid.size();
  const bool setupZone = state.phase == GamePhase::mulligan || state.phase == GamePhase::setup;
  const std::vector<UnitRef> units = state.getPlayerUnits(player);
  std::vector<const SightMemo::Lines*> walks;
  walks.reserve(units.size());
  for (const UnitRef& unit : units) {
    const int range = state.visionRangeOf(*unit);
    const int highVision = cardHighVision(*unit);
    // A larger unit looks out from every cell it covers.
    for (const Position& cell : unit->getOccupiedPositions())
      walks.push_back(&linesFrom(grid, memo, cell, range, highVision));
  }
  // The same walks as at the side's last update give the same cells in the same order.
  SightMemo::SideSight& last = memo.side(player);
  const bool sameWalks =
      last.setupZone == setupZone && last.walks.size() == walks.size() &&
      std::equal(walks.begin(), walks.end(), last.walks.begin(),
                 [](const SightMemo::Lines* walk, std::uint64_t serial) { return walk->serial == serial; });
  if (!sameWalks) {
    SeenCells seen(grid);
    if (setupZone)
      for (const Position& cell : getSetupPhaseVisibility(player, size)) seen.add(cell);
    for (const SightMemo::Lines* walk : walks)
      for (const Position& cell : walk->cells) seen.add(cell);
    last.setupZone = setupZone;
    last.walks.clear();
    for (const SightMemo::Lines* walk : walks) last.walks.push_back(walk->serial);
    last.cells = seen.order();
  }

  // Breadth first from the anchor of each unit in a bush, one visited mark for all of them; every
  // bush cell reached is seen and shared. Anchors of registered units lie on the board.
  std::vector<bool> visited;
  std::vector<Position> queue;  // first in, first out: `head` is its front
  for (const UnitRef& unit : units) {
    const Position& start = unit->position;
    if (!grid.onGrid(start) || !grid.isBush(start)) continue;
    if (visited.empty()) visited.resize(grid.cellCount(), false);
    if (visited[grid.index(start)]) continue;
    queue.assign(1, start);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const Position cell = queue[head];
      if (visited[grid.index(cell)]) continue;
      visited[grid.index(cell)] = true;
      bushes.push_back(cell);
      for (const Position& next : cell.allNeighbors())
        if (grid.onGrid(next) && !visited[grid.index(next)] && grid.isBush(next)) queue.push_back(next);
    }
  }
  if (bushes.empty()) return last.cells;
  SeenCells seen(grid);
  for (const Position& cell : last.cells) seen.add(cell);
  for (const Position& cell : bushes) seen.add(cell);
  scratch = seen.order();
  return scratch;
}

tsl::ordered_map<std::string, PositionSet> flatNeutralVision(const GameState& state, const SightGrid& grid,
                                                             SightMemo& memo) {
  tsl::ordered_map<std::string, PositionSet> vision;
  for (const UnitRef& unit : state.allUnits()) {
    if (unit->owner || unit->hp <= 0) continue;
    PositionSet cells;
    // A neutral unit looks out from its anchor only, whatever its size.
    for (const Position& cell :
         linesFrom(grid, memo, unit->position, state.visionRangeOf(*unit), cardHighVision(*unit)).cells)
      cells.insert(cell);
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
  // The tail both ways share, once the side's visible and bush cells are in place: its ever-seen
  // cells, its memory of the units it makes out and the traps its detectors find.
  const auto finish = [this, player](const auto& occupantAt, bool freshCopies) {
    addEverSeen(everSeenPositions[player], visiblePositions[player], boardSize());
    _rememberSeenUnits(player, visiblePositions[player], occupantAt, freshCopies);
    calculateTrapVisibility(player);
  };
  const auto update = [this, player, &finish] {
    const SightGrid grid(*this);
    _sightMemo.beginUpdate(grid.size(), grid.layout());
    std::vector<Position> scratch;
    std::vector<Position> bushes;
    const std::vector<Position>& seen = flatSideSight(*this, grid, _sightMemo, player, scratch, bushes);
    assignCells(bushVisionPositions[player], bushes);
    assignCells(visiblePositions[player], seen);
    finish([&grid](const Position& cell) { return grid.occupant(cell); }, false);
    neutralVisionPositions = flatNeutralVision(*this, grid, _sightMemo);
    _sightMemo.endUpdate();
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
    bushVisionPositions[player] = _expandBushVision(player, seen);
    visiblePositions[player] = std::move(seen);
    finish([this](const Position& cell) { return unitAt(cell).get(); }, true);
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

template <typename OccupantAt>
void GameState::_rememberSeenUnits(Player player, const PositionSet& seen, const OccupantAt& occupantAt,
                                   bool freshCopies) {
  // A side remembers only what it could make out: a unit hidden by stealth, invisibility or a
  // bush on a cell it sees is not recorded, so its memory never betrays a concealed unit.
  auto& memory = lastKnownUnitStates[player];
  std::vector<std::string_view> recordedIds;
  for (const Position& cell : seen) {
    const UnitOnBoard* unit = occupantAt(cell);
    if (unit == nullptr || unit->owner == player) continue;
    const bool canBeMadeOut = unit->isCastle() || !isUnitConcealed(*unit, player);
    if (!canBeMadeOut) continue;
    // A unit covering several seen cells is the same sighting: one copy serves every cell.
    UnitSnapshot sighting;
    const auto recorded = std::find(recordedIds.begin(), recordedIds.end(), unit->instanceId);
    if (recorded != recordedIds.end()) {
      sighting = memory.at(unit->instanceId);
    } else {
      // The copy the side holds still shows the unit as it is: keep it rather than take an equal one.
      const auto known = memory.find(unit->instanceId);
      if (!freshCopies && known != memory.end() && known->second != nullptr && unit->fogCopyIsCurrent(*known->second))
        sighting = known->second;
      else
        sighting = unit->copyForFog();
      recordedIds.push_back(unit->instanceId);
      memory.insert_or_assign(unit->instanceId, sighting);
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
  const SightGrid grid(*this);
  _sightMemo.beginUpdate(grid.size(), grid.layout());
  neutralVisionPositions = flatNeutralVision(*this, grid, _sightMemo);
  _sightMemo.endUpdate();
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
