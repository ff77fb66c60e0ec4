/*
 * Builds and copies the state of a match and keeps its registry of units, which is held twice: by
 * instance id and by covered cell. The operations that change the registry check everything first,
 * then update the maps and the unit's anchor together; since a unit's cells follow from its
 * anchor, old cells are freed before the anchor changes and new ones are entered after it. A clone
 * begins as a member-wise copy that still shares its units, then receives its own. Gold changes
 * reach the units through the listener each state sets on its two players.
 */
#include "game/game_state.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/text/format.h"
#include "game/core/board/board_queries.h"
#include "game/core/rules/movement_system.h"

namespace zv {

// --- Construction ---------------------------------------------------------------------------------

GameState::GameState(PlayerState player1, PlayerState player2, GameStateOptions options)
    : player1(std::move(player1)),
      player2(std::move(player2)),
      boardWidth(options.boardWidth),
      boardHeight(options.boardHeight),
      _context(options.seed, std::move(options.logSink), options.scheduler) {
  _initializeTiles(options.mapJson);
  // `this->` is needed because the parameters hide the members of the same name and have already
  // been moved from.
  this->player1.setGoldListener(this);
  this->player2.setGoldListener(this);
}

std::unique_ptr<GameState> GameState::clone(GameStateCloneOptions options) const {
  // The copy constructor is private, so std::make_unique could not call it.
  std::unique_ptr<GameState> copy(new GameState(*this));
  // Must stay held through the detach, which reads the originals' kept hashes. If another thread
  // has the guard, the clone is still made, only without those hashes.
  const KeptHashGuard::Scope guard(_keptHashGuard);
  copy->_detachFromOriginal(std::move(options), guard.held());
  if (guard.held()) copy->_keptBoard.takeFrom(_keptBoard);
  return copy;
}

namespace {

// The copies of a clone's registered units, made in one allocation (the units and the count that
// keeps them alive together) rather than one each. Every copy is held through the block (an
// aliasing pointer), so the block lives while any of its units is held; the units' addresses never
// change.
class UnitCopies {
 public:
  // The slots start as empty optionals, so no unit is constructed until `add` fills one.
  explicit UnitCopies(std::size_t count)
      : _units(std::make_shared<std::optional<UnitOnBoard>[]>(count)), _capacity(count) {}

  // At most as many as the block was made for.
  UnitRef add(const UnitOnBoard& original) {
    assert(_count < _capacity);
    std::optional<UnitOnBoard>& slot = _units[_count++];
    slot.emplace(original);
    return UnitRef(_units, &*slot);
  }

 private:
  std::shared_ptr<std::optional<UnitOnBoard>[]> _units;
  std::size_t _capacity;
  std::size_t _count = 0;
};

// Each original unit's copy, found by the original's address: open addressing over a table of a
// power of two at least twice as large as the units, so a look-up meets a free slot soon.
class CopiesByOriginal {
 public:
  // The table starts at 8 slots and doubles until it has two per unit: 20 units need at least 40,
  // so they get 64.
  explicit CopiesByOriginal(std::size_t count) {
    std::size_t size = 8;
    while (size < 2 * count) size *= 2;
    // Up to 64 units fit the built-in 128 slots; the 65th asks for 256 and moves the table to the
    // heap.
    if (size > _kept.size()) {
      _more.resize(size);
      _slots = _more.data();
    }
    // With a power-of-two size, masking with size - 1 wraps a probe from the last slot to the
    // first.
    _mask = size - 1;
  }
  CopiesByOriginal(const CopiesByOriginal&) = delete;  // it points into itself
  CopiesByOriginal& operator=(const CopiesByOriginal&) = delete;
  ~CopiesByOriginal() = default;

  // Takes the next free slot after a collision and does not look for duplicates, so each original
  // is to be added once. Only the address of the copy's handle is stored, so that handle must stay
  // where it is while look-ups go on.
  void add(const UnitOnBoard* original, const UnitRef* copy) {
    std::size_t at = slotOf(original);
    while (_slots[at].original != nullptr) at = (at + 1) & _mask;
    _slots[at] = {original, copy};
  }
  // Null for a unit that has no copy here.
  const UnitRef* find(const UnitOnBoard* original) const {
    // Ends even for an unknown unit, because at least half of the slots are free and the first
    // free one stops the probe.
    for (std::size_t at = slotOf(original);; at = (at + 1) & _mask) {
      if (_slots[at].original == original) return _slots[at].copy;
      if (_slots[at].original == nullptr) return nullptr;
    }
  }

 private:
  struct Slot {
    const UnitOnBoard* original = nullptr;
    const UnitRef* copy = nullptr;
  };

  // Units lie hundreds of bytes apart: the address bits above the allocation's alignment, spread.
  std::size_t slotOf(const UnitOnBoard* unit) const {
    // The upper half of the product is used because its low bits depend only on the low bits of
    // the address.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(unit) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) &
           _mask;
  }

  // A match's registry seldom holds more than 64 units: their slots fit on the stack.
  std::array<Slot, 128> _kept{};
  std::vector<Slot> _more;
  Slot* _slots = _kept.data();
  std::size_t _mask = 0;
};

}  // namespace

void GameState::_detachFromOriginal(GameStateCloneOptions options, bool keepHashes) {
  // One copy per original unit, found by identity, so a unit that two places hold (the registry's
  // cells, its id, a player's champion) stays one unit in the copy. Each copy is held by the
  // registry's entry, which nothing moves while the copies are looked up.
  UnitCopies copies(_unitsById.size());
  CopiesByOriginal copyByOriginal(_unitsById.size());
  // An identical copy: the original's kept hash holds for it.
  const auto takeHash = [keepHashes](UnitOnBoard& copy, const UnitOnBoard& original) {
    if (keepHashes) copy.keptHash.takeFrom(original.keptHash);
  };
  for (auto it = _unitsById.begin(); it != _unitsById.end(); ++it) {
    // The raw pointer is read before the entry is overwritten below; it stays valid because the
    // state being cloned still holds the unit.
    const UnitOnBoard* original = it->second.get();
    it.value() = copies.add(*original);
    takeHash(*it->second, *original);
    copyByOriginal.add(original, &it->second);
  }
  // Passed to both players so that their references go through the same look-up as the cells. A
  // registered unit yields its one copy, and null stays null.
  const auto copyOf = [&copyByOriginal, &takeHash](const UnitRef& original) -> UnitRef {
    if (original == nullptr) return nullptr;
    if (const UnitRef* copy = copyByOriginal.find(original.get())) return *copy;
    // A champion or castle that has left the board.
    UnitRef alone = std::make_shared<UnitOnBoard>(*original);
    takeHash(*alone, *original);
    return alone;
  };
  // Runs after every registered unit has its copy, so all cells of a larger unit lead to the same
  // new object.
  for (auto it = _unitsByPosition.begin(); it != _unitsByPosition.end(); ++it) it.value() = copyOf(it->second);
  player1.detachCopy(copyOf);
  player2.detachCopy(copyOf);
  // Gold changes in the copy must refresh the copy's units, not those of the original.
  player1.setGoldListener(this);
  player2.setGoldListener(this);
  // The player-facing log belongs to the screens watching the original.
  actionLog = nullptr;
  _context = _context.cloneWith(std::move(options.logSink), options.scheduler);
}

void GameState::_initializeTiles(const std::optional<Json>& mapJson) {
  tiles = mapJson ? createBoardTilesFromMap(*mapJson) : createBoardTiles();
  // Every side knows where the standard board's bushes are, whichever map is played.
  for (const Position& bush : kDefaultBushCells) {
    everSeenPositions[Player::player1].insert(bush);
    everSeenPositions[Player::player2].insert(bush);
  }
}

// --- Sides and turns ------------------------------------------------------------------------------

PlayerState* GameState::getOwnerState(std::optional<Player> owner) { return owner ? &getPlayerState(*owner) : nullptr; }

const PlayerState* GameState::getOwnerState(std::optional<Player> owner) const {
  return owner ? &getPlayerState(*owner) : nullptr;
}

bool GameState::isSunPhase() const {
  // Adding 6 before the second remainder keeps the result in 0 to 5 even for turns below 1. Turn 7
  // gives 0 (Sun), turn 4 gives 3 (Moon), and turn 0 gives 5 (Moon).
  const int inGroup = ((turnNumber - 1) % 6 + 6) % 6;
  return inGroup < 3;
}

// Turns 1 to 6 give 1, turn 7 gives 2 and turn 13 gives 3.
int GameState::cycleNumber() const { return (turnNumber - 1) / 6 + 1; }

// --- Board ----------------------------------------------------------------------------------------

Tile* GameState::editTile(const Position& position) {
  // Tested by reading first, so asking for a missing cell does not make this state take its own
  // copy of shared tiles.
  if (!tiles.contains(position)) return nullptr;
  TileMap& own = tiles.write();
  // The look-up is made in the map returned by `write()`; a result found earlier could point into
  // tiles shared with a clone.
  return &own.find(position).value();
}

const Tile* GameState::getTile(const Position& position) const {
  const auto it = tiles.find(position);
  return it == tiles.end() ? nullptr : &it->second;
}

bool GameState::isValidSetupPosition(const Position& position, Player player) const {
  // The `zv::` selects the free function; without it the name would resolve to this member.
  return zv::isValidSetupPosition(_unitsByPosition, player, position, tiles, boardWidth, boardHeight);
}

bool GameState::isInStartingBase(int row, int col, Player player) const {
  return isInDeploymentZone(Position{row, col}, player, boardWidth, boardHeight);
}

bool GameState::_isStandableCell(const Position& cell) const {
  // The bounds are those of the square over the longer side. On a board 9 wide and 7 high, row 8
  // passes this test and the decision falls to the tile check.
  const int size = boardSize();
  if (cell.row < 0 || cell.row >= size || cell.col < 0 || cell.col >= size) return false;
  const Tile* tile = getTile(cell);
  return tile != nullptr && tile->type != TileType::blocked;
}

// --- Unit registry --------------------------------------------------------------------------------

bool GameState::canPlaceUnit(const UnitOnBoard& unit, const Position& target) const {
  if (_unitsById.contains(unit.instanceId)) return false;
  const std::vector<Position> cells = unit.footprintAt(target);
  // Without this, a unit with no cells would pass the loop below untested and be registered by id
  // alone.
  if (cells.empty()) return false;
  for (const Position& cell : cells) {
    if (!_isStandableCell(cell) || _unitsByPosition.contains(cell)) return false;
  }
  return true;
}

bool GameState::placeUnit(const UnitRef& unit, const Position& target) {
  assert(unit != nullptr);
  if (!canPlaceUnit(*unit, target)) return false;
  // The anchor has to be set before `_register`, which derives the cells from it.
  unit->position = target;
  _register(unit);
  // Later refreshes come with gold changes, so a new unit needs one now to match its side's
  // current gold. Neutral units have no side to read gold from.
  if (unit->owner) unit->refreshGoldScalingBonuses(getPlayerState(*unit->owner).gold());
  return true;
}

bool GameState::moveUnit(const UnitRef& unit, const Position& target) {
  assert(unit != nullptr);
  // A unit that is not on the board has no cells to leave; registering it here would bypass the
  // placement rules.
  if (unitById(unit->instanceId) != unit) return false;
  if (unit->hasMoved || unit->move <= 0) return false;
  const Tile* destination = getTile(target);
  if (destination == nullptr) return false;
  // A larger unit may overlap its own old footprint when it moves a short way, so its own cells do
  // not count as occupied. Every cell is tested before anything changes, which keeps a refusal
  // free of side effects.
  if (unit->isMultiTile()) {
    for (const Position& cell : unit->footprintAt(target)) {
      if (!_isStandableCell(cell)) return false;
      const UnitRef occupant = unitAt(cell);
      if (occupant != nullptr && occupant != unit) return false;
    }
  } else if (!validateMoveToTile(boardSize(), *destination, unitAt(target), *unit).isValid) {
    return false;
  }

  _unregisterCells(unit);
  unit->position = target;
  // Only the cell map is rewritten; the id entry is left alone, so moving does not change a unit's
  // place in the placement order.
  for (const Position& cell : unit->getOccupiedPositions()) _unitsByPosition.insert_or_assign(cell, unit);
  unit->hasMoved = true;

  const StatusUpdate update = getStatusUpdateAfterMove(*unit, *destination, tiles);
  // A status already held is not added twice, while the removal below drops every entry equal to
  // the name.
  for (const std::string& status : update.statusesToAdd)
    if (!unit->hasStatus(status)) unit->statuses.push_back(status);
  for (const std::string& status : update.statusesToRemove)
    unit->statuses.eraseIf([&status](const std::string& held) { return held == status; });
  return true;
}

bool GameState::removeUnit(const UnitRef& unit) {
  assert(unit != nullptr);
  const auto registered = _unitsById.find(unit->instanceId);
  // Compares the object as well as the id, so a fog copy or a clone's unit with the same id is
  // refused.
  if (registered == _unitsById.end() || registered->second != unit) return false;
  // Changes only the cell map, so the iterator into the id map is still valid for the erase that
  // follows.
  _unregisterCells(unit);
  _unitsById.erase(registered);
  if (unit->category != UnitCategory::building) {
    PlayerState& pile = unit->owner == Player::player1 ? player1 : player2;
    pile.scrapPile.push_back(unit->card);
  }
  return true;
}

bool GameState::liftUnit(const UnitRef& unit) {
  assert(unit != nullptr);
  const auto registered = _unitsById.find(unit->instanceId);
  if (registered == _unitsById.end() || registered->second != unit) return false;
  _unregisterCells(unit);
  _unitsById.erase(registered);
  return true;
}

bool GameState::shiftUnit(const UnitRef& unit, const Position& target) {
  assert(unit != nullptr);
  if (unitById(unit->instanceId) != unit) return false;
  const Tile* destination = getTile(target);
  if (destination == nullptr) return false;
  // Unlike moveUnit, one loop serves units of every size, so a one-cell unit may be shifted onto
  // the cell it already stands on.
  for (const Position& cell : unit->footprintAt(target)) {
    if (!_isStandableCell(cell)) return false;
    const UnitRef occupant = unitAt(cell);
    if (occupant != nullptr && occupant != unit) return false;
  }
  _unregisterCells(unit);
  unit->position = target;
  for (const Position& cell : unit->getOccupiedPositions()) _unitsByPosition.insert_or_assign(cell, unit);
  // Looks at the tile under the new anchor, so it has to follow the change of position.
  const StatusUpdate update = getStatusUpdateAfterMove(*unit, *destination, tiles);
  for (const std::string& status : update.statusesToAdd)
    if (!unit->hasStatus(status)) unit->statuses.push_back(status);
  for (const std::string& status : update.statusesToRemove)
    unit->statuses.eraseIf([&status](const std::string& held) { return held == status; });
  return true;
}

bool GameState::swapUnitAnchors(const UnitRef& first, const UnitRef& second) {
  assert(first != nullptr && second != nullptr);
  if (first == second || unitById(first->instanceId) != first || unitById(second->instanceId) != second) return false;
  // With one cell each, both units fit exactly into the cell the other leaves, so neither tiles
  // nor occupants need checking.
  if (first->isMultiTile() || second->isMultiTile()) return false;
  // Both cells are freed before the anchors are exchanged. With units at (1, 1) and (1, 2), both
  // entries go, the anchors swap, and each unit is then entered on the other's cell.
  _unregisterCells(first);
  _unregisterCells(second);
  std::swap(first->position, second->position);
  _register(first);
  _register(second);
  return true;
}

void GameState::orderUnitsBySide() {
  // Neutral units rank 0, player 1's rank 1 and player 2's rank 2.
  const auto rank = [](const UnitRef& unit) { return !unit->owner ? 0 : *unit->owner == Player::player1 ? 1 : 2; };
  // This list keeps the units alive while both maps are emptied and refilled.
  std::vector<UnitRef> units;
  units.reserve(_unitsById.size());
  for (const auto& [id, unit] : _unitsById) units.push_back(unit);
  // The sort must be stable to keep each side's own placement order. Units placed as player 2,
  // player 1, neutral, player 1 come out as neutral, the two of player 1 in their old order, then
  // player 2.
  std::stable_sort(units.begin(), units.end(),
                   [&rank](const UnitRef& a, const UnitRef& b) { return rank(a) < rank(b); });
  // Both maps are emptied first because assigning to a key that is already present would leave it
  // in its old place.
  _unitsById.clear();
  _unitsByPosition.clear();
  for (const UnitRef& unit : units) _register(unit);
}

// Overwrites whatever the cells or the id held before, so callers must first have made sure that
// they are free or belong to this unit.
void GameState::_register(const UnitRef& unit) {
  for (const Position& cell : unit->getOccupiedPositions()) _unitsByPosition.insert_or_assign(cell, unit);
  _unitsById.insert_or_assign(unit->instanceId, unit);
}

// Works from the unit's present anchor: called after the anchor has changed, it would leave the
// old cells registered. A cell with no entry is skipped.
void GameState::_unregisterCells(const UnitRef& unit) {
  for (const Position& cell : unit->getOccupiedPositions()) {
    const auto it = _unitsByPosition.find(cell);
    if (it != _unitsByPosition.end() && it->second == unit) _unitsByPosition.erase(it);
  }
}

UnitRef GameState::unitAt(const Position& position) const {
  const auto it = _unitsByPosition.find(position);
  return it == _unitsByPosition.end() ? nullptr : it->second;
}

UnitRef GameState::unitById(const std::string& instanceId) const {
  const auto it = _unitsById.find(instanceId);
  return it == _unitsById.end() ? nullptr : it->second;
}

// Finds the id, then compares addresses, so a copy of a registered unit answers false.
bool GameState::isOnBoard(const UnitOnBoard& unit) const {
  const auto it = _unitsById.find(unit.instanceId);
  return it != _unitsById.end() && it->second.get() == &unit;
}

// The list shares ownership, so a caller can place or remove units while walking it and every
// listed unit stays alive.
std::vector<UnitRef> GameState::unitList() const {
  std::vector<UnitRef> units;
  units.reserve(_unitsById.size());
  for (const auto& [id, unit] : _unitsById) units.push_back(unit);
  return units;
}

std::vector<UnitRef> GameState::getPlayerUnits(Player player) const {
  std::vector<UnitRef> owned;
  for (const auto& [id, unit] : _unitsById)
    if (unit->owner == player) owned.push_back(unit);
  return owned;
}

void GameState::refreshGoldScalingForPlayer(Player player) {
  // Once per unit rather than once per covered cell: the refresh recomputes from scratch, so the
  // result is the same.
  const int gold = getPlayerState(player).gold();
  for (const auto& [id, unit] : _unitsById)
    if (unit->owner == player) unit->refreshGoldScalingBonuses(gold);
}

// Checks the registry in both directions, from units to cells and from cells to units, then
// compares the totals. It stops at the first mismatch and changes nothing.
std::optional<std::string> GameState::checkConsistency() const {
  std::size_t coveredCells = 0;
  for (const auto& [id, unit] : _unitsById) {
    if (unit == nullptr) return fmt::format("unitsById holds null under {}", id);
    if (unit->instanceId != id) return fmt::format("unitsById holds {} under {}", unit->instanceId, id);
    for (const Position& cell : unit->getOccupiedPositions()) {
      ++coveredCells;
      if (unitAt(cell) != unit) return fmt::format("{} covers {} but the cell does not hold it", id, cell.toString());
      if (!_isStandableCell(cell)) return fmt::format("{} stands on {}, which takes no unit", id, cell.toString());
    }
  }
  // Finds entries the first loop cannot see, such as a cell still naming a unit that has since
  // moved away.
  for (const auto& [cell, unit] : _unitsByPosition) {
    if (unit == nullptr) return fmt::format("unitsByPosition holds null at {}", cell.toString());
    if (unitById(unit->instanceId) != unit)
      return fmt::format("{} holds {}, which is not on the board", cell.toString(), unit->instanceId);
    if (!unit->occupiesPosition(cell))
      return fmt::format("{} holds {}, which does not cover it", cell.toString(), unit->instanceId);
  }
  // Catches what passes both loops, for instance a footprint that lists one cell twice and so
  // counts 2 covered cells for 1 entry.
  if (coveredCells != _unitsByPosition.size())
    return fmt::format("{} cells are registered for {} covered cells", _unitsByPosition.size(), coveredCells);
  return std::nullopt;
}

// --- Equipment ------------------------------------------------------------------------------------

bool GameState::isPossessedItemEquipped(const std::string& cardId, Player player) const {
  // Searches only units on the board, so a copy in a hand or on a pile does not count; a neutral
  // unit matches neither side.
  for (const auto& [id, unit] : _unitsById) {
    if (unit->owner != player) continue;
    for (const auto& [slot, item] : unit->equippedItems) {
      // The item must be of this very card and its configuration must mark it as possessed; a card
      // without an item configuration does not match.
      if (item.card->id == cardId && item.card->itemConfig && item.card->itemConfig->possessed) return true;
    }
  }
  return false;
}

}  // namespace zv
