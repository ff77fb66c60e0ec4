/*
 * Builds two square maps of danger from the enemies a side knows of: threat from every dangerous
 * unit, and suspicion from the stealthy or invisible ones, scaled by the personality's awareness.
 * Each unit's estimated damage, weighted by the confidence of the memory, is spread around its
 * remembered position and fades with distance. Contributions add up where units overlap. A map
 * stays unallocated until something is spread on it, and reads as zero until then.
 */
#include "game/ai/threat_heatmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/math/saturating.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_personality.h"

namespace zv {
namespace {

// How far a unit's danger reaches: what it can walk next turn plus its attack range.
int reachOf(const UnitOnBoard& unit) { return saturatingAdd(unit.effectiveMoveWithItems(), unit.attackRange); }

}  // namespace

// A negative size becomes 0, which makes spreading do nothing and every lookup return 0.
ThreatHeatmap::ThreatHeatmap(int boardSize) : _size(std::max(0, boardSize)) {}

ThreatHeatmap ThreatHeatmap::compute(int boardSize, const AIPersonality& personality, const AIBoardView& view) {
  ThreatHeatmap heatmap(boardSize);
  const std::vector<AIUnitMemory> known = view.knownEnemies();

  for (const AIUnitMemory& memory : known) {
    const UnitOnBoard& unit = *memory.unit;
    if (unit.hp <= 0) continue;
    // A building that cannot strike is no danger; one that can (a tower) is.
    if (unit.category == UnitCategory::building && !unit.canDeclareAttacks()) continue;
    const int reach = reachOf(unit);
    if (reach <= 0) continue;
    const double damage = _estimateDamage(unit);
    if (damage <= 0) continue;
    // Confidence scales the damage, not the reach: 6 damage at confidence 0.5 adds 3 at the
    // centre.
    heatmap._spread(heatmap._threat, memory.position, reach, damage * memory.confidence);
  }

  const double stealthAwareness = personality.territory.stealthAwareness;
  const double invisibilityAwareness = personality.territory.invisibilityAwareness;
  // With neither awareness above zero the second pass is left out and the suspicion map stays
  // empty.
  if (stealthAwareness <= 0 && invisibilityAwareness <= 0) return heatmap;

  for (const AIUnitMemory& memory : known) {
    const UnitOnBoard& unit = *memory.unit;
    if (unit.hp <= 0) continue;
    const bool invisible = unit.isInvisible();
    if (!unit.hasStealth() && !invisible) continue;
    const int reach = reachOf(unit);
    if (reach <= 0) continue;
    const double damage = _estimateDamage(unit);
    if (damage <= 0) continue;
    // A unit both stealthy and invisible is weighted by the invisibility awareness alone.
    const double awareness = invisible ? invisibilityAwareness : stealthAwareness;
    heatmap._spread(heatmap._suspicion, memory.position, reach, damage * memory.confidence * awareness);
  }
  return heatmap;
}

double ThreatHeatmap::_estimateDamage(const UnitOnBoard& unit) {
  const double atk = unit.effectiveAtkWithItems();
  if (unit.manifestAtk.empty()) return atk;
  // Starting from the first entry is valid because the empty case has returned above; the result
  // is the larger of the unit's attack and its strongest manifest value.
  int strongest = unit.manifestAtk.begin()->second;
  for (const auto& [manifest, value] : unit.manifestAtk) strongest = std::max(strongest, value);
  return std::max(atk, static_cast<double>(strongest));
}

void ThreatHeatmap::_spread(std::vector<double>& map, const Position& centre, int reach, double amount) const {
  if (_size == 0) return;
  // Bounds in 64 bits: a remembered cell and a reach near the ends of int must not wrap.
  const std::int64_t last = _size - 1;
  const std::int64_t firstRow = std::max<std::int64_t>(0, std::int64_t{centre.row} - reach);
  const std::int64_t lastRow = std::min<std::int64_t>(last, std::int64_t{centre.row} + reach);
  const std::int64_t firstCol = std::max<std::int64_t>(0, std::int64_t{centre.col} - reach);
  const std::int64_t lastCol = std::min<std::int64_t>(last, std::int64_t{centre.col} + reach);
  // The clamped range is empty when the whole area lies off the board, so nothing is allocated.
  if (firstRow > lastRow || firstCol > lastCol) return;
  if (map.empty()) map.assign(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size), 0.0);
  // The extra 1 keeps the outermost cells above zero: with reach 3 the factor is 1.0 at the centre
  // and 1 - 3/4 = 0.25 at distance 3.
  const double falloffBase = static_cast<double>(reach) + 1.0;
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    const std::int64_t rowDistance = std::llabs(row - centre.row);
    for (std::int64_t col = firstCol; col <= lastCol; ++col) {
      const std::int64_t distance = rowDistance + std::llabs(col - centre.col);
      // Row and column distances are summed, so the corners of the square are cut off and the area
      // is a diamond.
      if (distance > reach) continue;
      const double falloff = 1.0 - static_cast<double>(distance) / falloffBase;
      map[static_cast<std::size_t>(row * _size + col)] += falloff * amount;
    }
  }
}

double ThreatHeatmap::_valueAt(const std::vector<double>& map, const Position& cell) const {
  // The bounds test must come before the index, as a column past the edge would otherwise read a
  // cell of another row.
  if (map.empty() || cell.row < 0 || cell.col < 0 || cell.row >= _size || cell.col >= _size) return 0.0;
  return map[static_cast<std::size_t>(cell.row) * static_cast<std::size_t>(_size) + static_cast<std::size_t>(cell.col)];
}

}  // namespace zv
