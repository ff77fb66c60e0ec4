#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/json/json.h"
#include "game/chain/chain_enums.h"
#include "game/chain/context_data.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

// An effect that may go on a chain: a triggered card effect of a unit or a hand card, a socket
// trigger or a tile trap. Made afresh each time triggers are collected, never changed after, and
// shared (ActivatableEffectRef) by the window that offers it and the link that holds it; lists
// find an effect by that identity, so two effects with equal fields stay two effects.
struct ActivatableEffect {
  // The prefix tells the origin, and chain resolution relies on the first two forms:
  // "socket_<socketed card instance id>", "trap_<trap id>", or "<card id>_<trigger>_<action>".
  std::string id{};
  std::string name{};
  std::string description{};
  SpellSpeed speed = SpellSpeed::speed1;
  EffectType type = EffectType::triggerOptional;
  CardRef sourceCard{};                      // null for trap effects
  UnitRef sourceUnit{};                      // null for socket, trap and hand-card effects
  std::optional<Position> targetPosition{};  // the trap's cell, on trap effects only
  Player owner = Player::player1;
  // The trigger keyword ("on_summon", "when_ally_attacked"), or a trap trigger type ("onMove").
  TriggerWord trigger{};
  std::optional<TargetWord> target{};  // the card effect's target keyword ("self", "enemy_unit")
  std::string action{};                // the key of the effect action table ("deal_damage")
  Json value{};                        // as the card data gives it: a number, a map, a text or null
  bool overheal = false;
  std::optional<ContextData> contextData{};

  // "<name> (Speed <n>, EffectType.<type>)".
  std::string toString() const;
};

using ActivatableEffectRef = std::shared_ptr<const ActivatableEffect>;

inline ActivatableEffectRef makeActivatableEffect(ActivatableEffect effect) {
  return std::make_shared<const ActivatableEffect>(std::move(effect));
}

}  // namespace zv
