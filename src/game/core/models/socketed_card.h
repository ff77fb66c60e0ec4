#pragma once

#include <string>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "models/card_model.h"

namespace zv {

// How a card enters its socket slot.
struct SocketedCardOptions {
  // Whether a face-down trigger card may fire.
  bool isEnabled = true;
  bool isFaceUp = false;
};

// "<side>_socket_<slot>_<turn>" ("player2_socket_1_4"): named by the side, never by a display name,
// which the two machines of a networked match may know differently.
std::string socketedCardId(Player owner, int slotIndex, int turnNumber);

// A card in one of a player's five Zephyn Socket slots. A trigger card (socket configuration with
// `oneShot` true) fires once from face down; a continuous card acts while it is face up. Either
// starts in cooldown, which the next shared battle phase ends.
class SocketedCard {
 public:
  SocketedCard(CardRef card, std::string instanceId, SocketedCardOptions options, Player owner, int slotIndex,
               int socketedOnTurn);

  // socketedCardId's form, or whatever id the card was given; only equality is used.
  std::string instanceId;
  CardRef card;
  Player owner;
  int slotIndex;
  int socketedOnTurn;
  bool isInCooldown = true;
  bool isFaceUp;
  // Whether a face-down trigger card may fire.
  bool isEnabled;
  int triggersThisTurn = 0;
  bool hasUsedIgnitionThisTurn = false;

  bool isTrigger() const;
  bool isContinuous() const;
  // The configuration's `oneShot`; a card without socket configuration counts as one-shot.
  bool isOneShot() const;
  bool isZephynSocket() const;

  // A face-down, enabled trigger card out of cooldown, under its per-turn cap when it has one.
  // The turn does not enter the test; it is kept for the socket trigger system's call.
  bool canTriggerOnTurn(int turn) const;
  // Firing reveals the card, after which it is never ready again.
  void flipFaceUp();
  // Only a face-down trigger card can be switched on or off; false (nothing changed) otherwise.
  bool toggleEnabled();

  std::string socketTypeDisplay() const;
  std::string toString() const;
  Json toJson() const;
};

}  // namespace zv
