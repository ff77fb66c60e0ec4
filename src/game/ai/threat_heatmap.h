#pragma once

#include <vector>

#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class AIBoardView;
struct AIPersonality;

// How much damage the enemies one side knows of could bring to each cell next turn (the threat),
// and how much the stealthed or invisible ones among them may bring (the suspicion, weighted by
// the personality's awareness). Built at the start of each of the computer player's main phases
// and read cell by cell by placement and move scoring; never changed once built.
class ThreatHeatmap {
 public:
  // An empty heatmap: every cell answers 0.0.
  ThreatHeatmap() = default;

  // Spreads the danger of every enemy the view knows of over a diamond around its known cell, on
  // a square board of side `boardSize` (the controller passes the larger of width and height).
  // Units the side has never seen, or that are concealed from it, add nothing.
  static ThreatHeatmap compute(int boardSize, const AIPersonality& personality, const AIBoardView& view);

  // 0.0 for a cell that nothing threatens, off the board included.
  double getThreat(const Position& cell) const { return _valueAt(_threat, cell); }
  double getSuspicion(const Position& cell) const { return _valueAt(_suspicion, cell); }
  int boardSize() const { return _size; }

 private:
  explicit ThreatHeatmap(int boardSize);

  // The damage one unit is assumed to deal: its attack with items, or its strongest base manifest
  // attack when that is higher.
  static double _estimateDamage(const UnitOnBoard& unit);
  // Adds (1 - d / (reach + 1)) x amount to every cell within Manhattan distance `reach` of `centre`.
  void _spread(std::vector<double>& map, const Position& centre, int reach, double amount) const;
  double _valueAt(const std::vector<double>& map, const Position& cell) const;

  int _size = 0;
  // Row by row, `_size` x `_size`; empty while nothing was added to the map.
  std::vector<double> _threat;
  std::vector<double> _suspicion;
};

}  // namespace zv
