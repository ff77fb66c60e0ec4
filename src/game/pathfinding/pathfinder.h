#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class GameState;

// The answer for one target cell.
struct PathResult {
  std::vector<Position> path;  // start to target, both included; empty when the target is the start
  int cost = 0;                // steps
  bool found = false;

  static PathResult notFound() { return {}; }

  friend bool operator==(const PathResult&, const PathResult&) = default;
};

// One node of the cheapest-path search. A cell is searched once on land and once in water at most:
// the water flag is part of the node's identity.
struct PathNode {
  Position position;
  std::shared_ptr<const PathNode> parent;  // null for the start
  int gCost = 0;                           // steps from the start
  int hCost = 0;                           // Manhattan distance to the goal
  bool inWater = false;

  int totalCost() const { return gCost + hCost; }
  // "<row>,<col>,<true|false>": the key of the closed set and the best-cost table.
  std::string stateKey() const;
  std::size_t hash() const;

  friend bool operator==(const PathNode& a, const PathNode& b) {
    return a.position == b.position && a.inWater == b.inWater;
  }
};

// The open list of the search: always taken from the front. A node goes in after every node that
// orders before it or equal to it, so equal nodes leave in the order they came.
class PriorityQueue {
 public:
  using Comparator = std::function<bool(const PathNode&, const PathNode&)>;

  explicit PriorityQueue(Comparator before) : _before(std::move(before)) {}

  void add(PathNode node);
  PathNode takeFirst();
  bool isEmpty() const { return _nodes.empty(); }
  std::size_t size() const { return _nodes.size(); }

 private:
  Comparator _before;
  std::vector<PathNode> _nodes;
};

// Moves of one unit on the current board: the cheapest path to a cell, and every cell it may end
// a move on this turn. Units of its own side let it through unless they block movement or are
// fixed structures; flyers pass over anything that does not fly. A walker stops at the first
// water it enters, and may step out only onto the goal; a unit bound to a movement terrain keeps
// to it and never enters a wood bridge. Built for each query; it only reads the state.
class Pathfinder {
 public:
  explicit Pathfinder(const GameState& state) : _state(state) {}

  // The least number of steps to `goal`, by A*, whatever the unit's move allowance (callers
  // compare the cost). Not found when the unit could not stand at the goal: off the board, on a
  // blocked or missing tile, on another unit (even a friend it may pass), or off its terrain.
  PathResult findPath(const UnitOnBoard& unit, const Position& goal) const;
  // Every cell the unit may end on within its move allowance, with the first cheapest path found
  // to it. Cells it may only pass through, and its own cell, are left out.
  PositionMap<PathResult> getReachablePositions(const UnitOnBoard& unit) const;
  // Whether `target` is among getReachablePositions' cells; stops searching once it is found.
  bool canReach(const UnitOnBoard& unit, const Position& target) const;
  // Whether getReachablePositions holds any cell; stops at the first.
  bool canReachAnyCell(const UnitOnBoard& unit) const;

 private:
  bool _isOnBoard(const Position& cell) const;
  bool _isFootprintOnBoard(const Position& anchor, int width, int height) const;
  // `moverFlies`: whether `unit` flies, taken once a search.
  bool _canPassThroughTile(const UnitOnBoard& unit, bool moverFlies, const Position& cell) const;
  bool _canPassThrough(const UnitOnBoard& unit, bool moverFlies, const Position& anchor) const;
  bool _canEndAt(const UnitOnBoard& unit, const Position& anchor) const;
  // Whether the cell's tile is on the unit's movement terrain (and is no wood bridge).
  bool _isOnTerrain(const std::vector<std::string>& terrain, const Position& cell) const;
  bool _isWaterForMovement(const Position& cell) const;
  bool _isGoalStandable(const UnitOnBoard& unit, const Position& goal) const;
  int _getMoveCost(const Position& cell) const;
  static PathResult _buildPathResult(const PathNode& goal);
  // The breadth-first search of getReachablePositions: `found(cell, cost, pathTo)` hears every cell
  // the first time it is reached at a cost, in the order found (`pathTo()` builds the path to it),
  // and answers true to stop the search.
  template <typename Found>
  void _searchReachable(const UnitOnBoard& unit, const Found& found) const;

  const GameState& _state;
};

}  // namespace zv

template <>
struct std::hash<zv::PathNode> {
  std::size_t operator()(const zv::PathNode& node) const noexcept { return node.hash(); }
};
