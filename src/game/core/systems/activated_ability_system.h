#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/text/enum_table.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_effect.h"
#include "models/card_model.h"

namespace zv {

class GameState;

// What the owner pays to use an activated ability.
enum class AbilityCostType { discardCard, payFlow, payGold, sacrificeHp, tap, none };
inline constexpr auto kAbilityCostTypeTable =
    makeEnumTable<AbilityCostType, 6>("AbilityCostType", {{{AbilityCostType::discardCard, "discardCard"},
                                                           {AbilityCostType::payFlow, "payFlow"},
                                                           {AbilityCostType::payGold, "payGold"},
                                                           {AbilityCostType::sacrificeHp, "sacrificeHp"},
                                                           {AbilityCostType::tap, "tap"},
                                                           {AbilityCostType::none, "none"}}});

// How often an activated ability may be used within one player's turn, and in which phases.
enum class AbilityFrequency { unlimited, oncePerTurn, oncePerMainPhase };
inline constexpr auto kAbilityFrequencyTable = makeEnumTable<AbilityFrequency, 3>(
    "AbilityFrequency", {{{AbilityFrequency::unlimited, "unlimited"},
                          {AbilityFrequency::oncePerTurn, "oncePerTurn"},
                          {AbilityFrequency::oncePerMainPhase, "oncePerMainPhase"}}});

// The uses "unlimited" allows in one turn.
inline constexpr int kUnlimitedAbilityUses = 999;

// One "activated_ability" effect of a unit's card, read into its cost, frequency and parameters.
// Immutable; read again from the card whenever it is needed.
struct ActivatedAbility {
  KeywordWord effect{};
  AbilityCostType costType = AbilityCostType::none;
  int costAmount = 0;
  AbilityFrequency frequency = AbilityFrequency::oncePerMainPhase;
  int maxUsesPerTurn = 1;
  // Always a JSON object: the ability's named parameters.
  Json params = Json::object();
  std::string description{};

  static ActivatedAbility fromEffect(const CardEffect& effect);

  // The text under "token_id", or null.
  std::optional<std::string> tokenId() const;
  // The text under "placement", "adjacent" when absent. Token summons use the adjacent cells
  // whatever it says.
  std::string placementType() const;

  bool operator==(const ActivatedAbility&) const = default;
};

// Uses of activated abilities this turn, by unit instance id and ability index (the position in
// the unit's list of activated abilities). A unit that leaves play keeps its counts until the
// next reset.
class AbilityUsageTracker {
 public:
  tsl::ordered_map<std::string, tsl::ordered_map<int, int>> usageCounts;

  void recordUsage(const std::string& unitInstanceId, int abilityIndex);
  int getUsageCount(const std::string& unitInstanceId, int abilityIndex) const;
  void resetAll() { usageCounts.clear(); }
};

// The answer of canUseAbility: the reason is set exactly when the use is refused.
struct AbilityCheckResult {
  bool canUse = false;
  std::optional<std::string> reason{};

  static AbilityCheckResult allowed() { return {true, std::nullopt}; }
  static AbilityCheckResult failure(std::string message) { return {false, std::move(message)}; }
};

// The answer of useAbility. On success the message is "<card name>: <description>"; on failure it
// is the refusal text and every number is 0.
struct AbilityUseResult {
  bool success = false;
  std::string message{};
  int flowGained = 0;
  int hpSacrificed = 0;
  int hpHealed = 0;
  int cardsDrawn = 0;

  static AbilityUseResult failure(std::string message) { return {.success = false, .message = std::move(message)}; }
};

// The activated abilities of units on the board: which a unit has, whether one may be used now,
// paying for it and carrying out its effect, and the per-turn use counts. The match owner keeps
// one per match and resets its counts at every player turn start; a screen may build its own to
// ask canUseAbility, whose fresh tracker then counts no uses.
class ActivatedAbilitySystem {
 public:
  AbilityUsageTracker usageTracker;
  // Receives every log line with the "[ActivatedAbility] " tag in front; unset: silent.
  log::Relay onLog;

  // One per "activated_ability" effect of the unit's card, in card order.
  static std::vector<ActivatedAbility> getActivatedAbilities(const UnitOnBoard& unit);
  static bool hasActivatedAbilities(const UnitOnBoard& unit);

  // Changes nothing. The checks run in a fixed order and the first refusal is the reason.
  AbilityCheckResult canUseAbility(const UnitOnBoard& unit, int abilityIndex, const GameState& state,
                                   GamePhase currentPhase) const;
  // Pays the cost, counts the use and carries out the effect. It does not repeat canUseAbility:
  // call it only for a use that check allowed. A discard cost takes exactly the one card given
  // (null or a card not in the hand refuses, with nothing paid and no use counted). A summon_token
  // ability only pays: the caller places the token.
  AbilityUseResult useAbility(UnitOnBoard& unit, int abilityIndex, GameState& state, const CardRef& cardToDiscard);

  // At the start of every player turn.
  void resetTurnUsage();

 private:
  void _log(const std::string& text) const;
};

}  // namespace zv
