#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

namespace zv {

struct Position;

// Up to N cells in a fixed order, without a heap allocation; walked like a container.
template <std::size_t N>
class CellList {
 public:
  void push_back(const Position& cell);
  const Position* begin() const { return _cells.data(); }
  const Position* end() const { return _cells.data() + _count; }
  std::size_t size() const { return _count; }
  bool empty() const { return _count == 0; }
  const Position& operator[](std::size_t index) const { return _cells[index]; }

 private:
  std::array<Position, N> _cells{};
  std::size_t _count = 0;
};

// One cell of the board: rows grow downwards from 0 at the top, columns to the right from 0 at the
// left. A plain value compared field by field. Nothing here checks the board's bounds.
struct Position {
  int row = 0;
  int col = 0;

  friend constexpr bool operator==(const Position&, const Position&) = default;

  // Manhattan distance; path costs use it.
  int distanceTo(const Position& other) const;
  // The larger of the row and column differences; vision, auras, detection and adjacency use it.
  int chebyshevDistanceTo(const Position& other) const;
  // Attack ranges count a diagonal step as 2, so this always equals the Manhattan distance.
  int attackDistanceTo(const Position& other) const;
  // One of the 8 surrounding cells; the cell itself is not adjacent.
  bool isAdjacentTo(const Position& other) const;
  // Up, down, left, right, in that order; cells off the board included. A cell whose row or column
  // would pass the ends of the int range has no such neighbour.
  CellList<4> orthogonalNeighbors() const;
  // The 8 surrounding cells: up, down, left, right, then up-left, up-right, down-left, down-right;
  // cells off the board included, cells past the ends of the int range left out.
  CellList<8> allNeighbors() const;

  // "Position(<row>, <col>)": part of player-facing messages.
  std::string toString() const;
  // Mixes both coordinates, so mirrored cells such as (1, 2) and (2, 1) hash apart.
  std::size_t hash() const;
};

std::ostream& operator<<(std::ostream& out, const Position& position);

template <std::size_t N>
void CellList<N>::push_back(const Position& cell) {
  _cells[_count++] = cell;
}

}  // namespace zv

template <>
struct std::hash<zv::Position> {
  std::size_t operator()(const zv::Position& position) const noexcept { return position.hash(); }
};

namespace zv {

// Maps and sets keyed by cell keep insertion order, like every collection of the match model. The
// entries lie in one vector, so a copy (a match's clone) is two allocations and a walk reads them in
// a row; like every tsl container, an insertion may move them, so hold no reference to an entry
// across an insertion into the same set or map.
using PositionSet = tsl::ordered_set<Position, std::hash<Position>, std::equal_to<Position>, std::allocator<Position>,
                                     std::vector<Position>>;
template <typename V>
using PositionMap = tsl::ordered_map<Position, V, std::hash<Position>, std::equal_to<Position>,
                                     std::allocator<std::pair<Position, V>>, std::vector<std::pair<Position, V>>>;

}  // namespace zv
