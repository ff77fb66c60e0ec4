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

// The tables one vision update fills and leaves behind, kept for their memory: a side's walks and
// bush anchors, the bush flood's visited marks and queue, the neutral units' walks and the
// ever-seen marks. One set a thread, since an update runs to its end before another begins there.
struct VisionScratch {
  std::vector<const SightMemo::Lines*> walks;
  std::vector<Position> bushStarts;
  std::vector<std::uint8_t> visited;
  std::vector<Position> queue;
  std::vector<std::pair<const UnitOnBoard*, const SightMemo::Lines*>> neutral;
  std::vector<std::uint8_t> everSeen;
  // The units one side's memory update recorded so far, with the copy each was recorded with;
  // emptied when the update ends, so that it holds no copy between updates.
  std::vector<std::pair<const UnitOnBoard*, UnitSnapshot>> recorded;
};

VisionScratch& visionScratch() {
  thread_local VisionScratch scratch;
  return scratch;
}

int cardHighVision(const UnitOnBoard& unit) {
  if (!unit.card->stats) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(unit.card->stats->highVision, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Each cell of the square board in a flat table, taken once per vision update: whether it has a
// tile, whether that tile is a bush, the high vision of the sight-blocking unit on it (or none),
// and the unit on it. Answers the same as GameState::_cellBlocksVisionForUnit for every cell.
class SightGrid {
 public:
  // Fills the memo's scratch tables, which it reads until it goes.
  SightGrid(const GameState& state, SightMemo& memo)
      : _state(state),
        _size(std::max(0, state.boardSize())),
        _layout(memo.layoutScratch()),
        _occupants(memo.occupantScratch()) {
    const std::size_t cells = static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size);
    _occupants.assign(cells, nullptr);
    // The tiles change far less often than the units: their part is taken again only after a write.
    if (const std::vector<SightMemo::CellLayout>* kept = memo.keptTileLayout(state.tiles.stamp(), _size)) {
      _layout = *kept;
    } else {
      _layout.assign(cells, SightMemo::CellLayout{});
      // The board's own lists, walked once, instead of a look-up by cell for each of them.
      for (const auto& [position, tile] : state.tiles) {
        if (!_onGrid(position)) continue;
        SightMemo::CellLayout& cell = _layout[_index(position.row, position.col)];
        cell.hasTile = true;
        cell.bush = tile.blocksVision();
      }
      memo.keepTileLayout(state.tiles.stamp(), _size, _layout);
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
  std::vector<SightMemo::CellLayout>& _layout;
  std::vector<const UnitOnBoard*>& _occupants;
};

// The cells one viewer sees from one cell, in calculateVisionFromPoint's order: from the memo
// while nothing that decides them changed, else walked (and kept).
const SightMemo::Lines& linesFrom(const SightGrid& grid, SightMemo& memo, const Position& origin, int range,
                                  int highVision) {
  if (const SightMemo::Lines* kept = memo.find(origin, range, highVision)) return *kept;
  std::vector<Position> walked = memo.spareCells();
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

// Leaves the set holding exactly the cells, in their order: what it already holds in that order (a
// side's sight often is as it was, or begins as it did) stays, the rest is taken off and put in.
void assignCells(PositionSet& set, const std::vector<Position>& cells) {
  std::size_t kept = 0;
  for (auto it = set.begin(); it != set.end() && kept < cells.size() && *it == cells[kept]; ++it) ++kept;
  if (kept == cells.size() && kept == set.size()) return;
  // Taking most of the set off one cell at a time costs more than starting again.
  if (kept < set.size() / 2) {
    set = setOf(cells);
    return;
  }
  while (set.size() > kept) set.pop_back();
  for (std::size_t i = kept; i < cells.size(); ++i) set.insert(cells[i]);
}

// Adds the seen cells the side had not seen before, in their order: a flat mark per cell of the
// square board instead of a look-up by hash for each, since nearly all of them are already there.
void addEverSeen(PositionSet& everSeen, const PositionSet& seen, int boardSize, std::vector<std::uint8_t>& known) {
  const int size = std::max(0, boardSize);
  const auto onBoard = [size](const Position& cell) {
    return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
  };
  const auto index = [size](const Position& cell) {
    return static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(cell.col);
  };
  known.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  for (const Position& cell : everSeen)
    if (onBoard(cell)) known[index(cell)] = 1;
  for (const Position& cell : seen) {
    if (onBoard(cell) && known[index(cell)] != 0) continue;
    everSeen.insert(cell);
  }
}

// The same with the side's marks kept from its last addition: taken from the ever-seen cells again
// only when those are not as many as the marks were made for (a copied match, a first update).
void addEverSeenMarked(PositionSet& everSeen, const PositionSet& seen, int boardSize, SightMemo::SideSight& sight) {
  const int size = std::max(0, boardSize);
  const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  std::vector<std::uint8_t>& known = sight.everSeenMarks;
  if (!sight.everSeenMarked || sight.everSeenSize != everSeen.size() || known.size() != cells) {
    addEverSeen(everSeen, seen, boardSize, known);
  } else {
    for (const Position& cell : seen) {
      const bool onBoard = cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
      if (onBoard && known[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size) +
                           static_cast<std::size_t>(cell.col)] != 0)
        continue;
      everSeen.insert(cell);
    }
  }
  // Every cell now held is marked, the ones just added included.
  for (const Position& cell : seen)
    if (cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size)
      known[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(cell.col)] =
          1;
  sight.everSeenMarked = true;
  sight.everSeenSize = everSeen.size();
}

// The cells one side sees, in the order they were first seen, without repeats: a flat mark per
// board cell instead of a hash set while they are gathered.
class SeenCells {
 public:
  // Marks in the memo's table, all clear again when the gathering ends; `order` receives the cells.
  SeenCells(const SightGrid& grid, SightMemo& memo, std::vector<Position>& order)
      : _grid(grid), _marks(memo.marks()), _order(order) {
    if (_marks.size() != grid.cellCount()) _marks.assign(grid.cellCount(), 0);
    _order.clear();
  }
  SeenCells(const SeenCells&) = delete;  // one gathering clears its marks once
  SeenCells& operator=(const SeenCells&) = delete;
  ~SeenCells() {
    for (const Position& cell : _order)
      if (_grid.onGrid(cell)) _marks[_grid.index(cell)] = 0;
  }

  void add(const Position& cell) {
    if (_grid.onGrid(cell)) {
      const std::size_t index = _grid.index(cell);
      if (_marks[index] != 0) return;
      _marks[index] = 1;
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
  std::vector<std::uint8_t>& _marks;
  std::vector<Position> _offGrid;
  std::vector<Position>& _order;
};

// Everything a vision update writes, to put back or compare.
struct VisionRecord {
  PerPlayer<PositionSet> visible;
  PerPlayer<PositionSet> everSeen;
  PerPlayer<PositionSet> bush;
  IdMap<PositionSet> neutral;
  PerPlayer<PositionMap<UnitSnapshot>> buildings;
  PerPlayer<IdMap<UnitSnapshot>> units;
  PerPlayer<IdMap<Position>> positions;
  PerPlayer<IdMap<int>> turns;
  std::vector<bool> trapsRevealed;
};

template <typename Map>
std::vector<typename Map::key_type> visionKeysOf(const Map& map) {
  std::vector<typename Map::key_type> keys;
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
  for (const auto& [cell, tile] : state.tiles)
    for (std::size_t trap = 0; trap < tile.traps.size(); ++trap) {
      const bool revealed = record.trapsRevealed.at(next++);
      // Only a trap that differs gives the state its own tiles.
      if (tile.traps[trap].isRevealed != revealed) state.editTile(cell)->traps[trap].isRevealed = revealed;
    }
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
// the cells in the order they were first seen, as the full recomputation adds them, and the bush
// cells the side shares (the side's `seen` and `bushes` in the memo). Gathered again only when a
// walk, a bush anchor or the layout changed since the side's last update.
const SightMemo::SideSight& flatSideSight(const GameState& state, const SightGrid& grid, SightMemo& memo,
                                          Player player) {
  const int size = grid.size();
  const bool setupZone = state.phase == GamePhase::mulligan || state.phase == GamePhase::setup;
  std::vector<const SightMemo::Lines*>& walks = visionScratch().walks;
  std::vector<Position>& bushStarts = visionScratch().bushStarts;
  walks.clear();
  bushStarts.clear();
  for (const UnitRef& unit : state.allUnits()) {
    if (unit->owner != player) continue;
    const int range = state.visionRangeOf(*unit);
    const int highVision = cardHighVision(*unit);
    // A larger unit looks out from every cell it covers.
    if (!unit->isMultiTile()) {
      walks.push_back(&linesFrom(grid, memo, unit->position, range, highVision));
    } else {
      for (const Position& cell : unit->getOccupiedPositions())
        walks.push_back(&linesFrom(grid, memo, cell, range, highVision));
    }
    // Anchors of registered units lie on the board.
    if (grid.onGrid(unit->position) && grid.isBush(unit->position)) bushStarts.push_back(unit->position);
  }
  // The same walks as at the side's last update give the same cells in the same order.
  SightMemo::SideSight& last = memo.side(player);
  const bool sameWalks =
      last.setupZone == setupZone && last.walks.size() == walks.size() &&
      std::equal(walks.begin(), walks.end(), last.walks.begin(),
                 [](const SightMemo::Lines* walk, std::uint64_t serial) { return walk->serial == serial; });
  if (!sameWalks) {
    {
      SeenCells seen(grid, memo, last.cells);
      if (setupZone)
        for (const Position& cell : getSetupPhaseVisibility(player, size)) seen.add(cell);
      for (const SightMemo::Lines* walk : walks)
        for (const Position& cell : walk->cells) seen.add(cell);
    }
    last.setupZone = setupZone;
    last.walks.clear();
    for (const SightMemo::Lines* walk : walks) last.walks.push_back(walk->serial);
    last.gathered = false;
  }
  if (last.gathered && last.bushStarts == bushStarts && last.layoutGeneration == memo.layoutGeneration()) return last;

  // Breadth first from the anchor of each unit in a bush, one visited mark for all of them; every
  // bush cell reached is seen and shared.
  last.bushes.clear();
  std::vector<std::uint8_t>& visited = visionScratch().visited;
  std::vector<Position>& queue = visionScratch().queue;  // first in, first out: `head` is its front
  if (!bushStarts.empty()) visited.assign(grid.cellCount(), 0);
  for (const Position& start : bushStarts) {
    if (visited[grid.index(start)] != 0) continue;
    queue.assign(1, start);
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const Position cell = queue[head];
      if (visited[grid.index(cell)] != 0) continue;
      visited[grid.index(cell)] = 1;
      last.bushes.push_back(cell);
      for (const Position& next : cell.allNeighbors())
        if (grid.onGrid(next) && visited[grid.index(next)] == 0 && grid.isBush(next)) queue.push_back(next);
    }
  }
  if (last.bushes.empty()) {
    last.seen = last.cells;
  } else {
    SeenCells seen(grid, memo, last.seen);
    for (const Position& cell : last.cells) seen.add(cell);
    for (const Position& cell : last.bushes) seen.add(cell);
  }
  std::swap(last.bushStarts, bushStarts);
  last.layoutGeneration = memo.layoutGeneration();
  last.gathered = true;
  last.result = memo.nextResult();
  return last;
}

// Rebuilds the living neutral units' sight unless the match already holds exactly it, as it
// mostly does.
void updateNeutralVision(IdMap<PositionSet>& vision, const GameState& state, const SightGrid& grid, SightMemo& memo) {
  std::vector<std::pair<const UnitOnBoard*, const SightMemo::Lines*>>& sights = visionScratch().neutral;
  sights.clear();
  for (const UnitRef& unit : state.allUnits()) {
    if (unit->owner || unit->hp <= 0) continue;
    // A neutral unit looks out from its anchor only, whatever its size.
    sights.emplace_back(unit.get(),
                        &linesFrom(grid, memo, unit->position, state.visionRangeOf(*unit), cardHighVision(*unit)));
  }
  bool same = vision.size() == sights.size();
  auto held = vision.begin();
  for (std::size_t i = 0; same && i < sights.size(); ++i, ++held) {
    const std::vector<Position>& cells = sights[i].second->cells;
    same = held->first == sights[i].first->instanceId && held->second.size() == cells.size() &&
           std::equal(cells.begin(), cells.end(), held->second.begin());
  }
  if (same) return;
  vision.clear();
  for (const auto& [unit, lines] : sights) vision.insert_or_assign(unit->instanceId, setOf(lines->cells));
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
  const auto finish = [this, player](const auto& seen, const auto& occupantAt, bool freshCopies) {
    _rememberSeenUnits(player, seen, occupantAt, freshCopies);
    calculateTrapVisibility(player);
  };
  const auto update = [this, player, &finish] {
    const SightGrid grid(*this, _sightMemo);
    _sightMemo.beginUpdate(grid.size(), grid.layout());
    SightMemo::SideSight& sight = _sightMemo.side(player);
    flatSideSight(*this, grid, _sightMemo, player);
    assignCells(bushVisionPositions[player], sight.bushes);
    assignCells(visiblePositions[player], sight.seen);
    // The cells the side saw last time are among those it has ever seen, unless these changed.
    PositionSet& everSeen = everSeenPositions[player];
    if (sight.everSeenResult != sight.result || sight.everSeenSize != everSeen.size()) {
      addEverSeenMarked(everSeen, visiblePositions[player], boardSize(), sight);
      sight.everSeenResult = sight.result;
    }
    finish(
        sight.seen, [&grid](const Position& cell) { return grid.occupant(cell); }, false);
    updateNeutralVision(neutralVisionPositions, *this, grid, _sightMemo);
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
    addEverSeen(everSeenPositions[player], visiblePositions[player], size, visionScratch().everSeen);
    finish(
        visiblePositions[player], [this](const Position& cell) { return unitAt(cell).get(); }, true);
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

template <typename Cells, typename OccupantAt>
void GameState::_rememberSeenUnits(Player player, const Cells& seen, const OccupantAt& occupantAt, bool freshCopies) {
  // A side remembers only what it could make out: a unit hidden by stealth, invisibility or a
  // bush on a cell it sees is not recorded, so its memory never betrays a concealed unit.
  auto& memory = lastKnownUnitStates[player];
  auto& turns = lastSeenTurns[player];
  auto& positions = lastKnownPositions[player];
  std::vector<std::pair<const UnitOnBoard*, UnitSnapshot>>& recorded = visionScratch().recorded;
  recorded.clear();
  struct ClearOnExit {
    std::vector<std::pair<const UnitOnBoard*, UnitSnapshot>>& recorded;
    ~ClearOnExit() { recorded.clear(); }
  } const clearOnExit{recorded};
  for (const Position& cell : seen) {
    const UnitOnBoard* unit = occupantAt(cell);
    if (unit == nullptr || unit->owner == player) continue;
    // A unit covering several seen cells is the same sighting: one copy serves every cell.
    const auto already =
        std::find_if(recorded.begin(), recorded.end(), [unit](const auto& entry) { return entry.first == unit; });
    if (already == recorded.end()) {
      const bool canBeMadeOut = unit->isCastle() || !isUnitConcealed(*unit, player);
      if (!canBeMadeOut) continue;
      // The three memories share the key, so its hash is taken once.
      const std::size_t hash = memory.hash_function()(unit->instanceId);
      UnitSnapshot sighting;
      // The copy the side holds still shows the unit as it is: keep it rather than take an equal one.
      auto known = memory.find(unit->instanceId, hash);
      if (!freshCopies && known != memory.end() && known->second != nullptr && unit->fogCopyIsCurrent(*known->second)) {
        sighting = known->second;
      } else {
        sighting = unit->copyForFog();
        if (known != memory.end())
          known.value() = sighting;
        else
          memory.insert_or_assign(unit->instanceId, sighting);
      }
      if (auto turn = turns.find(unit->instanceId, hash); turn != turns.end())
        turn.value() = turnNumber;
      else
        turns.insert_or_assign(unit->instanceId, turnNumber);
      if (auto where = positions.find(unit->instanceId, hash); where != positions.end())
        where.value() = unit->position;
      else
        positions.insert_or_assign(unit->instanceId, unit->position);
      recorded.emplace_back(unit, sighting);
      if (unit->category == UnitCategory::building) lastKnownBuildings[player].insert_or_assign(cell, sighting);
    } else if (unit->category == UnitCategory::building) {
      lastKnownBuildings[player].insert_or_assign(cell, already->second);
    }
  }
}

void GameState::calculateTrapVisibility(Player player) {
  const PositionSet& visible = visiblePositions[player];
  for (const UnitRef& detector : allUnits()) {
    if (detector->owner != player || !_sightMemo.detectsTraps(detector->card)) continue;
    // Detection reaches as far as the unit's full vision: the Moon does not shorten it.
    const int range = detector->effectiveVisionWithItems();
    const std::vector<Position> occupied = detector->getOccupiedPositions();
    for (const Position& cell : visible) {
      const bool inReach = std::any_of(occupied.begin(), occupied.end(),
                                       [&](const Position& from) { return from.chebyshevDistanceTo(cell) <= range; });
      if (!inReach) continue;
      const Tile* tile = getTile(cell);
      if (tile == nullptr) continue;
      // Read first: this runs after every action, and a change gives the state its own tiles.
      const auto hidden = [player](const TileTrap& trap) { return trap.owner != player && !trap.isRevealed; };
      if (std::none_of(tile->traps.begin(), tile->traps.end(), hidden)) continue;
      for (TileTrap& trap : editTile(cell)->traps)
        if (trap.owner != player) trap.isRevealed = true;
    }
  }
}

void GameState::calculateNeutralVision() {
  const SightGrid grid(*this, _sightMemo);
  _sightMemo.beginUpdate(grid.size(), grid.layout());
  updateNeutralVision(neutralVisionPositions, *this, grid, _sightMemo);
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
