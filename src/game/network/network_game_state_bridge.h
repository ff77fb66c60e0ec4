#pragma once

#include "game/network/match_messages.h"

namespace zv {

class GameManager;

// A client's receiver of the host's (or the game server's) state messages. It changes nothing in the
// match: it only logs, so that a desynchronisation shows in the console.
class NetworkGameStateBridge {
 public:
  // The manager outlives the bridge.
  explicit NetworkGameStateBridge(GameManager& gameManager) : gameManager(gameManager) {}

  GameManager& gameManager;

  void applyOpponentDrew(const OpponentDrewMessage& message) const;
  void applyCardDrawn(const CardDrawnMessage& message) const;
  // Compares the host's phase with this machine's and warns when they differ.
  void applyPhaseChange(const PhaseChangeMessage& message) const;
};

}  // namespace zv
