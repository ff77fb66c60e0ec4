#include <vector>

#include "game/ai/ai_card_evaluator.h"
#include "game/ai/controller/ai_controller.h"

namespace zv {

// A weakening goes to the champion first, whatever else stands in reach; otherwise to the most
// dangerous unit, the earlier of equal ones.
UnitRef AIController::_selectBestDebuffTarget(const std::vector<UnitRef>& candidates) const {
  for (const UnitRef& unit : candidates)
    if (unit->category == UnitCategory::champion) return unit;
  UnitRef best;
  int bestThreat = 0;
  for (const UnitRef& unit : candidates) {
    const int threat = AICardEvaluator::getThreatLevel(*unit->card);
    if (best == nullptr || threat > bestThreat) {
      best = unit;
      bestThreat = threat;
    }
  }
  return best;
}

}  // namespace zv
