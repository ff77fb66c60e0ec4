#include "game/core/models/footprint.h"

#include <algorithm>
#include <cstdint>

#include "core/math/saturating.h"
#include "models/card_stats.h"

namespace zv {
namespace {

constexpr int kMaxSide = static_cast<int>(kMaxFootprintSide);

// The covered rectangle in 64-bit numbers, so that an anchor near the ends of the int range cannot
// overflow. A side beyond the largest board's is held at it: no board has more cells to cover.
struct Rectangle {
  std::int64_t firstRow;
  std::int64_t firstCol;
  int width;
  int height;
};

Rectangle rectangleOf(const Position& anchor, int width, int height) {
  const int w = std::min(width, kMaxSide);
  const int h = std::min(height, kMaxSide);
  return {std::int64_t{anchor.row} - (h - 1) / 2, std::int64_t{anchor.col} - (w - 1) / 2, w, h};
}

bool fitsInt(std::int64_t value) { return value == saturateToInt(value); }

}  // namespace

std::vector<Position> computeFootprint(const Position& anchor, int width, int height) {
  if (width == 1 && height == 1) return {anchor};
  const Rectangle area = rectangleOf(anchor, width, height);
  std::vector<Position> cells;
  if (area.width > 0 && area.height > 0)
    cells.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  for (std::int64_t r = area.firstRow; r < area.firstRow + area.height; ++r) {
    for (std::int64_t c = area.firstCol; c < area.firstCol + area.width; ++c) {
      if (fitsInt(r) && fitsInt(c)) cells.push_back(Position{static_cast<int>(r), static_cast<int>(c)});
    }
  }
  return cells;
}

bool isInFootprint(const Position& position, const Position& anchor, int width, int height) {
  if (width == 1 && height == 1) return position == anchor;
  const Rectangle area = rectangleOf(anchor, width, height);
  return position.row >= area.firstRow && position.row < area.firstRow + area.height && position.col >= area.firstCol &&
         position.col < area.firstCol + area.width;
}

}  // namespace zv
