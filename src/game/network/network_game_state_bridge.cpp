/*
 * Writes each received message to the manager's log as an info line; the methods share no state of
 * their own, and only the phase check reads the local match.
 */
#include "game/network/network_game_state_bridge.h"

#include <string>

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {

void NetworkGameStateBridge::applyOpponentDrew(const OpponentDrewMessage& message) const {
  gameManager.log().info("[StateBridge] Opponent drew (hand size: {})", message.handSize);
}

void NetworkGameStateBridge::applyCardDrawn(const CardDrawnMessage& message) const {
  gameManager.log().info("[StateBridge] Card drawn: {}", message.cardId);
}

void NetworkGameStateBridge::applyPhaseChange(const PhaseChangeMessage& message) const {
  // With no match state the local phase reads "null", so a host phase of any other text also logs
  // the warning below.
  const std::string local =
      gameManager.gameState ? std::string(kGamePhaseTable.name(gameManager.gameState->phase)) : std::string("null");
  gameManager.log().info("[StateBridge] Phase change from host: {} (player {}), local: {}", message.phase,
                         message.currentPlayer, local);
  // Compares exact text, so the host must spell phases as kGamePhaseTable does; a differing
  // currentPlayer alone raises no warning.
  if (message.phase != local)
    gameManager.log().info("[StateBridge] WARNING: Phase desync detected! Local={}, Host={}", local, message.phase);
}

}  // namespace zv
