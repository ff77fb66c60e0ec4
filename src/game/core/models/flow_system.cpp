/*
 * Computes Flow and its maximum at a turn start from plain numbers, without stored state; an empty
 * deck switches to the shrinking deck-out rule.
 */
#include "game/core/models/flow_system.h"

#include <algorithm>

namespace zv {

int calculateFlowGain(int turn) { return turn < 1 ? 1 : std::clamp(turn, 1, 5); }

int calculateFlowCap(int turn) { return turn < 1 ? 10 : std::clamp(turn + 9, 10, 15); }

int calculateFlowAfterTurnStart(int currentFlow, int turn) {
  // On turn 3 the gain is 3 and the cap 12, so 11 Flow becomes 12, not 14.
  return std::clamp(currentFlow + calculateFlowGain(turn), 0, calculateFlowCap(turn));
}

FlowTurnResult calculateFlowAtTurnStart(int currentFlow, int currentMaxFlow, int turn, int deckCount) {
  if (deckCount < 1) return calculateFlowAtTurnStartDeckOut(currentFlow, currentMaxFlow);
  return FlowTurnResult::normal(calculateFlowAfterTurnStart(currentFlow, turn), calculateFlowCap(turn));
}

FlowTurnResult calculateFlowAtTurnStartDeckOut(int currentFlow, int currentMaxFlow) {
  const int newMax = currentMaxFlow - 1;
  if (newMax < 1) return {0, 0, true};
  // Flow follows the lowered maximum: 10 of 10 becomes 9 of 9.
  return FlowTurnResult::normal(std::clamp(currentFlow, 0, newMax), newMax);
}

}  // namespace zv
