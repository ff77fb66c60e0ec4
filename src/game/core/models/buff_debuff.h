#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"
#include "core/text/id_sequence.h"
#include "game/core/models/unit_types.h"

namespace zv {

struct UnitOnBoard;

enum class BuffDebuffType { buff, debuff };
inline constexpr auto kBuffDebuffTypeTable = makeEnumTable<BuffDebuffType, 2>(
    "BuffDebuffType", {{{BuffDebuffType::buff, "buff"}, {BuffDebuffType::debuff, "debuff"}}});

// What dispel and cleanse pick out.
enum class BuffDebuffCategory { physical, spiritual, magical, poison, disease, curse };
inline constexpr auto kBuffDebuffCategoryTable =
    makeEnumTable<BuffDebuffCategory, 6>("BuffDebuffCategory", {{{BuffDebuffCategory::physical, "physical"},
                                                                 {BuffDebuffCategory::spiritual, "spiritual"},
                                                                 {BuffDebuffCategory::magical, "magical"},
                                                                 {BuffDebuffCategory::poison, "poison"},
                                                                 {BuffDebuffCategory::disease, "disease"},
                                                                 {BuffDebuffCategory::curse, "curse"}}});

// Which clock counts an instance down and when it runs out.
enum class DurationMode { permanent, turnBased, battleBased, endOfTurn, untilAction, stacking };
inline constexpr auto kDurationModeTable =
    makeEnumTable<DurationMode, 6>("DurationMode", {{{DurationMode::permanent, "permanent"},
                                                     {DurationMode::turnBased, "turnBased"},
                                                     {DurationMode::battleBased, "battleBased"},
                                                     {DurationMode::endOfTurn, "endOfTurn"},
                                                     {DurationMode::untilAction, "untilAction"},
                                                     {DurationMode::stacking, "stacking"}}});

// A condition on the attack target under which part of a buff counts a second time. Unset fields
// place no constraint; immutable once made.
struct CombatCondition {
  std::optional<std::string> targetKarma{};
  std::optional<std::string> targetType{};  // "building", "champion" or "unit"
  std::optional<std::string> targetSubtype{};
  std::optional<double> targetMinHpPercent{};  // fraction of maximum HP, inclusive
  std::optional<double> targetMaxHpPercent{};  // fraction of maximum HP, inclusive
  std::optional<std::string> targetHasStatus{};
  std::optional<std::string> targetNotStatus{};

  // Reads the seven snake_case keys; a key of the wrong kind raises JsonTypeError. Producers take
  // the object from "combat_condition" or "combatCondition" of an effect's value map.
  static CombatCondition fromJson(const Json& json);
  // Only the keys whose field is set.
  Json toJson() const;
  // Checks karma, category, subtype, hit-point fraction and statuses, in that order. A target
  // whose maximum HP is 0 or less fails any hit-point bound.
  bool isMet(const UnitOnBoard& target) const;
  // "vs light karma, target HP <= 50%"; "always" when no field is set.
  std::string toString() const;

  bool operator==(const CombatCondition&) const = default;
};

// What the aura system puts before the card id in `sourceCardId`, so that a recalculation takes off
// exactly the instances it made.
inline constexpr std::string_view kAuraSourcePrefix = "aura:";

// A named modifier on one unit. Buffs and debuffs share the record; the unit keeps them on two
// separate lists. Modifier values carry their sign and count once per stack.
struct BuffDebuffInstance {
  std::string id{};
  BuffDebuffType type = BuffDebuffType::buff;
  BuffDebuffCategory category = BuffDebuffCategory::physical;
  std::string name{};  // instances of one name on one list stack
  std::optional<std::string> description{};
  std::optional<std::string> sourceCardId{};  // "aura:<card id>" for instances the aura system made
  std::optional<std::string> sourceName{};
  std::optional<std::string> iconId{};
  DurationMode durationMode = DurationMode::permanent;
  std::optional<int> remainingDuration{};
  std::optional<int> maxDuration{};  // what a refresh restores
  int stacks = 1;
  std::optional<int> maxStacks{};  // unset: no cap
  bool canBeDispelled = true;
  StatMap statModifiers{};
  StatMap manifestAtkModifiers{};
  StatMap manifestDefModifiers{};
  std::vector<std::string> grantedAbilities{};
  std::vector<std::string> removedAbilities{};
  std::optional<int> dotDamage{};  // per stack, at each of the owner's turn starts; debuffs only
  std::optional<std::string> dotManifest{};
  bool visibleToEnemy = true;
  std::optional<CombatCondition> combatCondition{};  // buffs only
  int appliedTurn = 0;
  int appliedBattlePhase = 0;
  std::optional<std::string> applyVfxId{};
  std::optional<std::string> tickVfxId{};
  std::optional<std::string> expireVfxId{};
  std::optional<std::string> onExpireEffect{};  // "destroy_unit" is the one in use

  // The modifier maps with every value multiplied by the stack count.
  StatMap getEffectiveStatModifiers() const;
  StatMap getEffectiveManifestAtkModifiers() const;
  StatMap getEffectiveManifestDefModifiers() const;
  // Adds up to `n` stacks within the cap; a count already above the cap is never lowered. True
  // when the count changed; n below 1 does nothing.
  bool addStacks(int n);
  // Restores the duration given at creation, when there was one.
  void refreshDuration();
  // One end-phase tick of a turn-based or stacking count; true when it made the instance run out.
  bool tickTurn();
  // "∞", "3T", "2B", "EOT" or "Act"; a missing count shows as "?".
  std::string durationDisplay() const;
  // An equal instance for the fog-of-war memory; value semantics already keep it independent.
  BuffDebuffInstance copyForFog() const { return *this; }
  // Unset fields and empty collections are left out, except the always-written keys.
  Json toJson() const;
  // "BuffDebuff(Rage x2 (3T))".
  std::string toString() const;

  bool operator==(const BuffDebuffInstance&) const = default;
};

// "bd_<n>" from the match's ids: unique within the match, compared only for equality.
std::string generateBuffDebuffId(IdSequence& ids);

// One debuff's damage over time at its owner's turn start.
struct DamageOverTimeTick {
  int damage = 0;
  std::string debuffId;
  std::optional<std::string> manifest;

  bool operator==(const DamageOverTimeTick&) const = default;
};

}  // namespace zv
