#pragma once

#include <functional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/log/log.h"
#include "game/core/systems/battle_ability_system.h"
#include "models/card_model.h"

namespace zv {

// The token cards of one match by card id: the cards that battle abilities, activated abilities
// and spells summon. The battle action executor keeps one and hands its lookup to every
// battle-ability use, so a missing token is reported with the ids that were registered.
class TokenCardRegistry {
 public:
  // Receives the lookup's developer lines, "[BattleAbility] ..."; unset: silent.
  log::Relay onLog;

  // Keeps the card under its id, replacing an earlier card of the same id in its place.
  void add(CardRef card);
  // The registered ids, in the order they were first registered.
  std::vector<std::string> ids() const;
  bool empty() const { return _cards.empty(); }

  // The card registered under the id, or null; logs whether it was found, and on a miss which
  // tokens there are.
  CardRef getTokenCard(const std::string& tokenCardId) const;
  // getTokenCard as the token-card lookup of a battle-ability use. It refers to this registry,
  // which must outlive it.
  TokenCardLookup lookup() const;

 private:
  void _log(const std::string& text) const;

  tsl::ordered_map<std::string, CardRef> _cards;
};

}  // namespace zv
