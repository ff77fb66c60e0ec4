#include "game/pathfinding/pathfinder.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "game/core/models/footprint.h"
#include "game/core/models/tile_type.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/game_state.h"

namespace zv {
namespace {

bool flies(const UnitOnBoard& unit) { return PassiveAbilitySystem::hasFlying(unit); }

// A walker neither flies nor moves through water: water holds it.
bool isWalker(const UnitOnBoard& unit) { return !flies(unit) && !unit.hasWaterMovement(); }

std::string stateKeyOf(const Position& cell, bool inWater) {
  return fmt::format("{},{},{}", cell.row, cell.col, inWater ? "true" : "false");
}

// Lowest total first; on equal totals a node on land goes before one in water.
bool searchOrder(const PathNode& a, const PathNode& b) {
  if (a.totalCost() != b.totalCost()) return a.totalCost() < b.totalCost();
  return !a.inWater && b.inWater;
}

// One breadth-first node of the reachable-cell search.
struct BfsNode {
  Position position;
  int cost = 0;
  std::vector<Position> path;
  bool inWater = false;
};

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

bool Pathfinder::_canPassThroughTile(const UnitOnBoard& unit, const Position& cell) const {
  if (!_isOnBoard(cell)) return false;
  const Tile* tile = _state.getTile(cell);
  if (tile == nullptr || !tile->canBeEntered()) return false;
  const UnitRef occupant = _state.unitAt(cell);
  if (occupant == nullptr || occupant->instanceId == unit.instanceId) return true;
  // A flyer passes over anything on the ground, but two flyers cannot share the air.
  if (flies(unit)) return !flies(*occupant);
  const bool fixedStructure = !occupant->isNonStructure() && !(occupant->card->stats && occupant->card->stats->canMove);
  return occupant->owner == unit.owner && !occupant->blocksMovement && !fixedStructure;
}

bool Pathfinder::_canPassThrough(const UnitOnBoard& unit, const Position& anchor) const {
  const std::vector<Position> cells = unit.footprintAt(anchor);
  return std::all_of(cells.begin(), cells.end(), [&](const Position& cell) { return _canPassThroughTile(unit, cell); });
}

bool Pathfinder::_canEndAt(const UnitOnBoard& unit, const Position& anchor) const {
  if (!unit.isMultiTile()) return _state.unitAt(anchor) == nullptr;
  if (!_isFootprintOnBoard(anchor, unit.width, unit.height)) return false;
  for (const Position& cell : unit.footprintAt(anchor)) {
    const UnitRef occupant = _state.unitAt(cell);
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

  const bool walker = isWalker(unit);
  const std::vector<std::string>* terrain = unit.movementTerrain();

  PriorityQueue open(searchOrder);
  tsl::ordered_set<std::string> closed;
  tsl::ordered_map<std::string, int> bestCost;
  PathNode first{start, nullptr, 0, start.distanceTo(goal), _isWaterForMovement(start)};
  bestCost.emplace(first.stateKey(), 0);
  open.add(std::move(first));

  while (!open.isEmpty()) {
    auto current = std::make_shared<const PathNode>(open.takeFirst());
    if (current->position == goal) return _buildPathResult(*current);
    if (!closed.insert(current->stateKey()).second) continue;

    for (const Position& next : current->position.orthogonalNeighbors()) {
      if (!_canPassThrough(unit, next)) continue;
      if (terrain != nullptr && !_isOnTerrain(*terrain, next)) continue;
      const bool nextInWater = _isWaterForMovement(next);
      if (walker && current->inWater) {
        // Out of the water it starts in a walker may step anywhere dry; water it entered on the
        // way lets it go on only onto the goal.
        if (nextInWater) continue;
        if (current->gCost >= 1 && next != goal) continue;
      }
      PathNode node{next, current, current->gCost + _getMoveCost(next), next.distanceTo(goal), nextInWater};
      const std::string key = node.stateKey();
      if (closed.contains(key)) continue;
      const auto best = bestCost.find(key);
      if (best != bestCost.end() && node.gCost >= best->second) continue;
      bestCost.insert_or_assign(key, node.gCost);
      open.add(std::move(node));
    }
  }
  return PathResult::notFound();
}

PositionMap<PathResult> Pathfinder::getReachablePositions(const UnitOnBoard& unit) const {
  PositionMap<PathResult> reachable;
  const int allowance = unit.effectiveMoveWithItems();
  const bool walker = isWalker(unit);
  const std::vector<std::string>* terrain = unit.movementTerrain();

  const Position start = unit.position;
  const bool startInWater = _isWaterForMovement(start);
  tsl::ordered_map<std::string, int> bestCost;
  bestCost.emplace(stateKeyOf(start, startInWater), 0);
  std::deque<BfsNode> queue{BfsNode{start, 0, {start}, startInWater}};

  while (!queue.empty()) {
    const BfsNode current = std::move(queue.front());
    queue.pop_front();
    for (const Position& next : current.position.orthogonalNeighbors()) {
      if (!_canPassThrough(unit, next)) continue;
      if (terrain != nullptr && !_isOnTerrain(*terrain, next)) continue;
      const bool nextInWater = _isWaterForMovement(next);
      // Unlike the path to a chosen goal, a walker in water it entered on the way goes no
      // further at all.
      if (walker && current.inWater && (nextInWater || current.cost > 0)) continue;
      const int cost = current.cost + _getMoveCost(next);
      if (cost > allowance) continue;
      const std::string key = stateKeyOf(next, nextInWater);
      const auto best = bestCost.find(key);
      if (best != bestCost.end() && best->second <= cost) continue;
      bestCost.insert_or_assign(key, cost);

      std::vector<Position> path = current.path;
      path.push_back(next);
      if (_canEndAt(unit, next) && !reachable.contains(next)) reachable.emplace(next, PathResult{path, cost, true});
      // A walker that enters water stops there.
      if (!(walker && nextInWater)) queue.push_back(BfsNode{next, cost, std::move(path), nextInWater});
    }
  }
  return reachable;
}

}  // namespace zv
