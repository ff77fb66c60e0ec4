#include "game/unified/unified_game_controller.h"

namespace zv {

void UnifiedGameController::castSpellWithTarget(const CardRef& /*card*/, UnitRef /*targetUnit*/) {}

void UnifiedGameController::cancelTributeSelection() {}

void UnifiedGameController::confirmSwapSelection() {}

void UnifiedGameController::confirmSpellTilePlacement(Position /*position*/) {}

}  // namespace zv
