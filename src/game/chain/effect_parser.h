#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/chain/activatable_effect.h"
#include "game/chain/chain_enums.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

// Turns a card's effect entries into chain effects, deciding each one's kind and speed from its
// trigger keyword. Passive and continuous effects never go on a chain and are dropped. Stateless:
// every collection makes new effects.
class EffectParser {
 public:
  EffectParser() = delete;

  // Picks the card's entries to make effects of; an empty filter picks every entry. The entries it
  // leaves out are never parsed.
  using EntryFilter = std::function<bool(const CardEffect&)>;

  // The card effects of the unit's card, owned by the unit's owner with the unit as their source.
  // Neutral units offer nothing, whatever their card says.
  static std::vector<ActivatableEffectRef> getUnitEffects(const UnitRef& unit, const EntryFilter& keep = {});
  // Every effect of the card that can go on a chain, in the card's order.
  static std::vector<ActivatableEffectRef> getCardEffects(const CardRef& card, Player owner,
                                                          const UnitRef& sourceUnit = nullptr,
                                                          const EntryFilter& keep = {});
  // Null for a passive or continuous effect. The id is "<card id>_<trigger>_<effect keyword>", so
  // two equal entries of one card give equal ids.
  static ActivatableEffectRef parseCardEffect(const CardEffect& effect, Player owner, const CardRef& card,
                                              const UnitRef& sourceUnit = nullptr);
  // The speed 2 and speed 3 effects, in their order.
  static std::vector<ActivatableEffectRef> getFastEffects(const std::vector<ActivatableEffectRef>& effects);

  // The decision tables, shared with the collectors that make effects of their own.

  // "deal_damage" → "Deal Damage": every "_" becomes a space and each word's first letter is
  // upper-cased, the rest kept; empty words stay empty, so "a__b" gives two spaces.
  static std::string _formatEffectName(std::string_view keyword);
  // `cardType` is the source card's type word; trap cards are speed 2 unless a counter makes them 3.
  static SpellSpeed _parseSpellSpeed(const TriggerWord& trigger, std::string_view cardType);
  static EffectType _parseEffectType(const TriggerWord& trigger);
};

}  // namespace zv
