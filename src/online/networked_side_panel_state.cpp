/*
 * Derives everything the networked side panel shows from the controller's current state and the
 * panel's size. The size is classified first, and its flags then pick label lengths and optional
 * parts. Nothing is cached or changed in the controller, so each call gives a complete, comparable
 * snapshot.
 */
#include "online/networked_side_panel_state.h"

#include <algorithm>
#include <string>

#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"

namespace zv {

NetworkedPanelSize NetworkedPanelSize::of(int width, int height) {
  NetworkedPanelSize size;
  // The base is a double, so this is no integer division: a width of 150 gives 0.75, while 80
  // gives 0.4 and is raised to 0.5.
  size.widthScale = std::clamp(width / kBaseWidth, 0.5, 1.0);
  size.heightScale = std::clamp(height / kBaseHeight, 0.5, 1.0);
  size.narrow = width < kNarrowWidth;
  size.isShort = height < kShortHeight;
  return size;
}

NetworkedSidePanelState networkedSidePanelState(const UnifiedGameController& controller, NetworkedPanelSize size) {
  NetworkedSidePanelState panel;
  panel.size = size;
  panel.showDivider = !size.isShort;
  panel.leaveText = size.narrow ? "Leave" : "Disconnect";
  const GameState* match = controller.gameState();
  // Without a match the panel still carries its size, divider and leave label, which were set
  // above.
  if (match == nullptr || controller.state == nullptr) return panel;
  panel.hasMatch = true;

  const Player local = controller.state->humanPlayer;
  panel.opponentName = match->getPlayerState(opponentOf(local)).name;
  panel.myTurn = match->currentPlayer == local;
  const bool mainPhase = match->phase == GamePhase::mainPhase;

  // A card waiting for placement outranks an ability waiting for its tile, and both disable the
  // button.
  if (panel.myTurn && mainPhase) {
    if (controller.pendingPlacementCard)
      panel.endTurn = EndTurnButtonState{size.narrow ? "PLACE" : "PLACE UNIT", "location_on", false};
    else if (controller.state->abilityPlacementUnit)
      panel.endTurn = EndTurnButtonState{size.narrow ? "SELECT" : "SELECT TILE", "location_on", false};
    else
      panel.endTurn = EndTurnButtonState{size.narrow ? "END" : "END TURN", "skip_next", true};
  } else if (mainPhase) {
    panel.waitingText = size.narrow ? std::string("WAITING...") : panel.opponentName + "'s Turn";
  }

  const UnitRef& acting = controller.battleTurnUnit;
  // The acting unit may be unset or have no card, so both are tested before its owner and name are
  // read.
  if (match->phase == GamePhase::battlePhase && acting && acting->card && acting->owner == local) {
    panel.battleUnitName = acting->card->name;
    panel.showBattleHint = !size.isShort;
    if (const std::optional<int> left = controller.battleTurnSecondsLeft())
      panel.battleClockText = std::to_string(*left) + " s left";
  }
  return panel;
}

}  // namespace zv
