#pragma once

namespace zv {

// Where a unit stands on the board while it is animated along its path: a fractional row, then a
// fractional column. A whole-numbered position is the cell itself.
struct VisualPosition {
  double row = 0;
  double col = 0;

  bool operator==(const VisualPosition&) const = default;
};

}  // namespace zv
