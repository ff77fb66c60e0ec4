/*
 * Computes distances, adjacency, neighbour lists, text and hash for board cells. Both neighbour
 * queries walk one shared step table and differ only in how many leading entries they take. No
 * function changes a position or keeps state, so calls may come in any order.
 */
#include "game/core/models/position.h"

#include "core/math/saturating.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include <fmt/format.h>

namespace zv {

int Position::distanceTo(const Position& other) const { return std::abs(row - other.row) + std::abs(col - other.col); }

int Position::chebyshevDistanceTo(const Position& other) const {
  return std::max(std::abs(row - other.row), std::abs(col - other.col));
}

int Position::attackDistanceTo(const Position& other) const {
  const int a = std::abs(row - other.row);
  const int b = std::abs(col - other.col);
  // The shorter difference is walked diagonally at 2 a step, the rest straight: for differences 3
  // and 1, 2 + 2 * 1 = 4.
  return std::abs(a - b) + 2 * std::min(a, b);
}

bool Position::isAdjacentTo(const Position& other) const {
  return std::abs(row - other.row) <= 1 && std::abs(col - other.col) <= 1 && *this != other;
}

namespace {

struct Step {
  int rows;
  int cols;
};

// The four straight steps must stay first, because orthogonalNeighbors reads just the first four
// entries.
constexpr std::array<Step, 8> kNeighbourSteps{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}}};

// The cells `steps` away from `from` that a Position can hold, in the order of the steps.
template <std::size_t N>
CellList<N> stepsFrom(const Position& from, const Step* steps) {
  CellList<N> cells;
  for (std::size_t i = 0; i < N; ++i) {
    // Widened before adding, since stepping past the largest int would be signed overflow; a sum
    // that saturation alters does not fit and is skipped.
    const std::int64_t row = static_cast<std::int64_t>(from.row) + steps[i].rows;
    const std::int64_t col = static_cast<std::int64_t>(from.col) + steps[i].cols;
    if (row != saturateToInt(row) || col != saturateToInt(col)) continue;
    cells.push_back(Position{static_cast<int>(row), static_cast<int>(col)});
  }
  return cells;
}

}  // namespace

CellList<4> Position::orthogonalNeighbors() const { return stepsFrom<4>(*this, kNeighbourSteps.data()); }

CellList<8> Position::allNeighbors() const { return stepsFrom<8>(*this, kNeighbourSteps.data()); }

std::string Position::toString() const { return fmt::format("Position({}, {})", row, col); }

// The casts through 32 unsigned bits keep a negative col from sign-extending over the row's half.
std::size_t Position::hash() const {
  // Both coordinates packed into one word, then the splitmix64 finaliser spreads every bit.
  std::uint64_t x = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(col));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

std::ostream& operator<<(std::ostream& out, const Position& position) { return out << position.toString(); }

}  // namespace zv
