#include "game/core/models/footprint.h"

namespace zv {

std::vector<Position> computeFootprint(const Position& anchor, int width, int height) {
  if (width == 1 && height == 1) return {anchor};
  const int firstRow = anchor.row - (height - 1) / 2;
  const int firstCol = anchor.col - (width - 1) / 2;
  std::vector<Position> cells;
  if (width > 0 && height > 0) cells.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int r = firstRow; r < firstRow + height; ++r)
    for (int c = firstCol; c < firstCol + width; ++c) cells.push_back(Position{r, c});
  return cells;
}

bool isInFootprint(const Position& position, const Position& anchor, int width, int height) {
  if (width == 1 && height == 1) return position == anchor;
  const int firstRow = anchor.row - (height - 1) / 2;
  const int firstCol = anchor.col - (width - 1) / 2;
  return position.row >= firstRow && position.row < firstRow + height && position.col >= firstCol &&
         position.col < firstCol + width;
}

}  // namespace zv
