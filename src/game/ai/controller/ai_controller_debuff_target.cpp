#include <algorithm>
#include <vector>

#include "game/ai/ai_card_evaluator.h"
#include "game/ai/controller/ai_controller.h"

namespace zv {

// The enemy champion first, whatever the others threaten; otherwise the unit that threatens most.
UnitRef AIController::_selectBestDebuffTarget(const std::vector<UnitRef>& candidates) const {
  if (candidates.empty()) return nullptr;
  const auto champion = std::find_if(candidates.begin(), candidates.end(),
                                     [](const UnitRef& unit) { return unit->category == UnitCategory::champion; });
  if (champion != candidates.end()) return *champion;
  UnitRef best;
  int bestThreat = 0;
  for (const UnitRef& candidate : candidates) {
    const int threat = AICardEvaluator::getThreatLevel(*candidate->card);
    if (best == nullptr || threat > bestThreat) {
      best = candidate;
      bestThreat = threat;
    }
  }
  return best;
}

}  // namespace zv
