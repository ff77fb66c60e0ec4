#include "game/pathfinding/pathfinder.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/core/models/footprint.h"
#include "game/core/models/tile_type.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/game_state.h"

namespace zv {
namespace {

bool flies(const UnitOnBoard& unit) { return PassiveAbilitySystem::hasFlying(unit); }

std::string stateKeyOf(const Position& cell, bool inWater) {
  return fmt::format("{},{},{}", cell.row, cell.col, inWater ? "true" : "false");
}

// Lowest total first; on equal totals a node on land goes before one in water.
bool searchOrder(const PathNode& a, const PathNode& b) {
  if (a.totalCost() != b.totalCost()) return a.totalCost() < b.totalCost();
  return !a.inWater && b.inWater;
}

// One breadth-first node of the reachable-cell search: the path to it runs back through `parent`
// (an index into the search's nodes, -1 for the start).
struct BfsNode {
  Position position;
  int cost = 0;
  bool inWater = false;
  int parent = -1;
};

// A number per search state (a cell, on land or in water): a flat table over the square board, and
// a short list for the cells off it, which only a unit without a footprint can reach.
class StateTable {
 public:
  StateTable(int boardSize, int unset) : _size(std::max(0, boardSize)), _unset(unset) {
    _onBoard.assign(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size) * 2, unset);
  }

  int get(const Position& cell, bool inWater) const {
    if (const int* slot = _slot(cell, inWater)) return *slot;
    for (const auto& [key, value] : _offBoard)
      if (key.first == cell && key.second == inWater) return value;
    return _unset;
  }

  void set(const Position& cell, bool inWater, int value) {
    if (int* slot = _slot(cell, inWater)) {
      *slot = value;
      return;
    }
    for (auto& [key, stored] : _offBoard) {
      if (key.first == cell && key.second == inWater) {
        stored = value;
        return;
      }
    }
    _offBoard.push_back({{cell, inWater}, value});
  }

 private:
  const int* _slot(const Position& cell, bool inWater) const {
    return const_cast<StateTable*>(this)->_slot(cell, inWater);
  }
  int* _slot(const Position& cell, bool inWater) {
    if (cell.row < 0 || cell.row >= _size || cell.col < 0 || cell.col >= _size) return nullptr;
    const std::size_t index =
        (static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(_size) + static_cast<std::size_t>(cell.col)) *
            2 +
        (inWater ? 1 : 0);
    return &_onBoard[index];
  }

  int _size;
  int _unset;
  std::vector<int> _onBoard;
  std::vector<std::pair<std::pair<Position, bool>, int>> _offBoard;
};

constexpr int kNoCost = std::numeric_limits<int>::max();

// The unit covering the cell, or null, without taking a share of it.
const UnitOnBoard* occupantOf(const GameState& state, const Position& cell) {
  const auto found = state.unitsByPosition().find(cell);
  return found == state.unitsByPosition().end() ? nullptr : found->second.get();
}

}  // namespace

// --- Search records -------------------------------------------------------------------------------

std::string PathNode::stateKey() const { return stateKeyOf(position, inWater); }

std::size_t PathNode::hash() const { return position.hash() * 31 + (inWater ? 1 : 0); }

void PriorityQueue::add(PathNode node) {
  const auto at = std::upper_bound(_nodes.begin(), _nodes.end(), node, _before);
  _nodes.insert(at, std::move(node));
}

PathNode PriorityQueue::takeFirst() {
  PathNode first = std::move(_nodes.front());
  _nodes.erase(_nodes.begin());
  return first;
}

// --- Cell tests -----------------------------------------------------------------------------------

bool Pathfinder::_isOnBoard(const Position& cell) const {
  const int size = _state.boardSize();
  return cell.row >= 0 && cell.row < size && cell.col >= 0 && cell.col < size;
}

bool Pathfinder::_isFootprintOnBoard(const Position& anchor, int width, int height) const {
  const std::vector<Position> cells = computeFootprint(anchor, width, height);
  return std::all_of(cells.begin(), cells.end(), [this](const Position& cell) { return _isOnBoard(cell); });
}

bool Pathfinder::_canPassThroughTile(const UnitOnBoard& unit, bool moverFlies, const Position& cell) const {
  if (!_isOnBoard(cell)) return false;
  const Tile* tile = _state.getTile(cell);
  if (tile == nullptr || !tile->canBeEntered()) return false;
  const UnitOnBoard* occupant = occupantOf(_state, cell);
  if (occupant == nullptr || occupant->instanceId == unit.instanceId) return true;
  // A flyer passes over anything on the ground, but two flyers cannot share the air.
  if (moverFlies) return !flies(*occupant);
  const bool fixedStructure = !occupant->isNonStructure() && !(occupant->card->stats && occupant->card->stats->canMove);
  return occupant->owner == unit.owner && !occupant->blocksMovement && !fixedStructure;
}

bool Pathfinder::_canPassThrough(const UnitOnBoard& unit, bool moverFlies, const Position& anchor) const {
  if (!unit.isMultiTile()) return _canPassThroughTile(unit, moverFlies, anchor);
  const std::vector<Position> cells = unit.footprintAt(anchor);
  return std::all_of(cells.begin(), cells.end(),
                     [&](const Position& cell) { return _canPassThroughTile(unit, moverFlies, cell); });
}

bool Pathfinder::_canEndAt(const UnitOnBoard& unit, const Position& anchor) const {
  if (!unit.isMultiTile()) return occupantOf(_state, anchor) == nullptr;
  if (!_isFootprintOnBoard(anchor, unit.width, unit.height)) return false;
  for (const Position& cell : unit.footprintAt(anchor)) {
    const UnitOnBoard* occupant = occupantOf(_state, cell);
    if (occupant != nullptr && occupant->instanceId != unit.instanceId) return false;
  }
  return true;
}

bool Pathfinder::_isOnTerrain(const std::vector<std::string>& terrain, const Position& cell) const {
  const Tile* tile = _state.getTile(cell);
  if (tile == nullptr || (tile->upgrade && tile->upgrade->isWoodBridge())) return false;
  const std::string_view name = kTileTypeTable.name(tile->type);
  return std::find(terrain.begin(), terrain.end(), name) != terrain.end();
}

bool Pathfinder::_isWaterForMovement(const Position& cell) const {
  const Tile* tile = _state.getTile(cell);
  return tile != nullptr && tile->isWaterForMovement();
}

bool Pathfinder::_isGoalStandable(const UnitOnBoard& unit, const Position& goal) const {
  if (!_isFootprintOnBoard(goal, unit.width, unit.height)) return false;
  const std::vector<Position> cells = unit.footprintAt(goal);
  for (const Position& cell : cells) {
    const Tile* tile = _state.getTile(cell);
    if (tile == nullptr || !tile->canBeEntered()) return false;
    const UnitRef occupant = _state.unitAt(cell);
    // One cell: nobody may stand there, the unit itself included (it is not the start).
    if (occupant != nullptr && (!unit.isMultiTile() || occupant->instanceId != unit.instanceId)) return false;
  }
  if (const std::vector<std::string>* terrain = unit.movementTerrain()) {
    return std::all_of(cells.begin(), cells.end(), [&](const Position& cell) { return _isOnTerrain(*terrain, cell); });
  }
  return true;
}

int Pathfinder::_getMoveCost(const Position&) const { return 1; }

PathResult Pathfinder::_buildPathResult(const PathNode& goal) {
  PathResult result;
  for (const PathNode* node = &goal; node != nullptr; node = node->parent.get()) result.path.push_back(node->position);
  std::reverse(result.path.begin(), result.path.end());
  result.cost = goal.gCost;
  result.found = true;
  return result;
}

// --- Searches -------------------------------------------------------------------------------------

PathResult Pathfinder::findPath(const UnitOnBoard& unit, const Position& goal) const {
  const Position start = unit.position;
  if (goal == start) return PathResult{{}, 0, true};
  if (!_isGoalStandable(unit, goal)) return PathResult::notFound();

  const bool moverFlies = flies(unit);
  // A walker neither flies nor moves through water: water holds it.
  const bool walker = !moverFlies && !unit.hasWaterMovement();
  const std::vector<std::string>* terrain = unit.movementTerrain();

  PriorityQueue open(searchOrder);
  // Closed states hold 1; the best cost of a state found so far, kNoCost before any.
  StateTable closed(_state.boardSize(), 0);
  StateTable bestCost(_state.boardSize(), kNoCost);
  PathNode first{start, nullptr, 0, start.distanceTo(goal), _isWaterForMovement(start)};
  bestCost.set(first.position, first.inWater, 0);
  open.add(std::move(first));

  while (!open.isEmpty()) {
    auto current = std::make_shared<const PathNode>(open.takeFirst());
    if (current->position == goal) return _buildPathResult(*current);
    if (closed.get(current->position, current->inWater) != 0) continue;
    closed.set(current->position, current->inWater, 1);

    for (const Position& next : current->position.orthogonalNeighbors()) {
      if (!_canPassThrough(unit, moverFlies, next)) continue;
      if (terrain != nullptr && !_isOnTerrain(*terrain, next)) continue;
      const bool nextInWater = _isWaterForMovement(next);
      if (walker && current->inWater) {
        // Out of the water it starts in a walker may step anywhere dry; water it entered on the
        // way lets it go on only onto the goal.
        if (nextInWater) continue;
        if (current->gCost >= 1 && next != goal) continue;
      }
      const int gCost = current->gCost + _getMoveCost(next);
      if (closed.get(next, nextInWater) != 0) continue;
      if (gCost >= bestCost.get(next, nextInWater)) continue;
      bestCost.set(next, nextInWater, gCost);
      open.add(PathNode{next, current, gCost, next.distanceTo(goal), nextInWater});
    }
  }
  return PathResult::notFound();
}

template <typename Found>
void Pathfinder::_searchReachable(const UnitOnBoard& unit, const Found& found) const {
  const int allowance = unit.effectiveMoveWithItems();
  const bool moverFlies = flies(unit);
  const bool walker = !moverFlies && !unit.hasWaterMovement();
  const std::vector<std::string>* terrain = unit.movementTerrain();

  const Position start = unit.position;
  const bool startInWater = _isWaterForMovement(start);
  StateTable bestCost(_state.boardSize(), kNoCost);
  bestCost.set(start, startInWater, 0);
  // Every node found, in the order found; the queue is the part from `head` on that goes further.
  std::vector<BfsNode> nodes{BfsNode{start, 0, startInWater, -1}};
  std::vector<int> queue{0};

  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int currentIndex = queue[head];
    const BfsNode current = nodes[static_cast<std::size_t>(currentIndex)];
    for (const Position& next : current.position.orthogonalNeighbors()) {
      if (!_canPassThrough(unit, moverFlies, next)) continue;
      if (terrain != nullptr && !_isOnTerrain(*terrain, next)) continue;
      const bool nextInWater = _isWaterForMovement(next);
      // Unlike the path to a chosen goal, a walker in water it entered on the way goes no
      // further at all.
      if (walker && current.inWater && (nextInWater || current.cost > 0)) continue;
      const int cost = current.cost + _getMoveCost(next);
      if (cost > allowance) continue;
      if (bestCost.get(next, nextInWater) <= cost) continue;
      bestCost.set(next, nextInWater, cost);

      nodes.push_back(BfsNode{next, cost, nextInWater, currentIndex});
      const auto pathTo = [&nodes, index = static_cast<int>(nodes.size()) - 1] {
        std::vector<Position> path;
        for (int at = index; at >= 0; at = nodes[static_cast<std::size_t>(at)].parent)
          path.push_back(nodes[static_cast<std::size_t>(at)].position);
        std::reverse(path.begin(), path.end());
        return path;
      };
      if (found(next, cost, pathTo)) return;
      // A walker that enters water stops there.
      if (!(walker && nextInWater)) queue.push_back(static_cast<int>(nodes.size()) - 1);
    }
  }
}

PositionMap<PathResult> Pathfinder::getReachablePositions(const UnitOnBoard& unit) const {
  PositionMap<PathResult> reachable;
  _searchReachable(unit, [&](const Position& cell, int cost, const auto& pathTo) {
    if (_canEndAt(unit, cell) && !reachable.contains(cell)) reachable.emplace(cell, PathResult{pathTo(), cost, true});
    return false;
  });
  return reachable;
}

bool Pathfinder::canReach(const UnitOnBoard& unit, const Position& target) const {
  // Whether a unit may end on a cell does not depend on the way there.
  if (!_canEndAt(unit, target)) return false;
  bool reached = false;
  _searchReachable(unit, [&](const Position& cell, int, const auto&) {
    reached = cell == target;
    return reached;
  });
  return reached;
}

bool Pathfinder::canReachAnyCell(const UnitOnBoard& unit) const {
  bool reached = false;
  _searchReachable(unit, [&](const Position& cell, int, const auto&) {
    reached = _canEndAt(unit, cell);
    return reached;
  });
  return reached;
}

}  // namespace zv
