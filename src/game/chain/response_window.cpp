/*
 * Tracks whose turn it is to answer in a window and which sides have passed; `passPriority` never
 * clears a flag, so without `resetPasses` a pass made before an activation would still count.
 */
#include "game/chain/response_window.h"

namespace zv {

void ResponseWindow::passPriority() {
  if (priorityPlayer == triggeringPlayer) {
    triggeringPlayerPassed = true;
    priorityPlayer = otherPlayer();
  } else {
    otherPlayerPassed = true;
    priorityPlayer = triggeringPlayer;
  }
}

void ResponseWindow::resetPasses() {
  triggeringPlayerPassed = false;
  otherPlayerPassed = false;
}

Player ResponseWindow::otherPlayer() const { return opponentOf(triggeringPlayer); }

const std::vector<ActivatableEffectRef>& ResponseWindow::offeredEffects(Player player) const {
  return player == triggeringPlayer ? triggeringPlayerEffects : otherPlayerEffects;
}

}  // namespace zv
