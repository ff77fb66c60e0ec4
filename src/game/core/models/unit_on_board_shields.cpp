// Shields of a unit and every way damage and healing reach its hit points.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "core/math/saturating.h"
#include "game/core/models/unit_bonus_stat_fields.h"
#include "game/core/models/unit_on_board.h"

namespace zv {
namespace {

// Hit points after a loss, never below 0; computed wide so that extreme amounts cannot overflow.
int hpAfterLoss(int hp, std::int64_t loss) { return saturateToInt(std::max<std::int64_t>(0, hp - loss)); }

// Removes one entry only: a second copy of the word stays in the list, and an absent word changes
// nothing.
void eraseFirst(std::vector<std::string>& list, std::string_view word) {
  const auto it = std::find(list.begin(), list.end(), word);
  if (it != list.end()) list.erase(it);
}

// A shield without a filter takes any damage, even damage that names no manifest. A filtered
// shield lets unnamed damage pass, and an empty filter list matches nothing.
bool absorbs(const ShieldInstance& shield, std::optional<std::string_view> manifest) {
  if (!shield.manifestFilter) return true;
  if (!manifest) return false;
  const auto& filter = *shield.manifestFilter;
  return std::find(filter.begin(), filter.end(), *manifest) != filter.end();
}

// A value that is not a string is compared by its JSON text, so the number 3 matches the word "3".
std::string elementText(const Json& element) {
  return element.is_string() ? element.get<std::string>() : element.dump();
}

}  // namespace

// The new shield goes to the front, and _absorb walks from the front, so the latest shield is hit
// first.
void UnitOnBoard::addShield(ShieldInstance shield) {
  shields.insert(shields.begin(), std::move(shield));
  recalculateShieldBonuses();
}

// Rebuilds the shield record from nothing instead of adding or subtracting differences, so a
// removed shield leaves no trace. It reads the current list, so call it after the list has
// changed.
void UnitOnBoard::recalculateShieldBonuses() {
  bonuses.reset(BonusSource::shield);
  UnitBonus& record = bonuses[BonusSource::shield];
  for (const ShieldInstance& shield : shields) {
    for (const auto& [stat, value] : shield.grantedStats) {
      // A stat name without a matching field yields a null member pointer and is skipped.
      if (int UnitBonus::*const field = unitBonusStatField(stat)) record.*field = saturatingAdd(record.*field, value);
    }
    for (const auto& [manifest, value] : shield.grantedManifestAtk) {
      int& bonus = record.manifestAtk[manifest];
      bonus = saturatingAdd(bonus, value);
    }
    for (const auto& [manifest, value] : shield.grantedManifestDef) {
      int& bonus = record.manifestDef[manifest];
      bonus = saturatingAdd(bonus, value);
    }
    // Abilities form a set in order of first grant: two shields granting the same one list it
    // once, and it lasts until the last of them is gone.
    std::vector<std::string>& granted = record.grantedAbilities;
    for (const std::string& ability : shield.grantedAbilities)
      if (std::find(granted.begin(), granted.end(), ability) == granted.end()) granted.push_back(ability);
  }
}

// Ticks each shield exactly once and returns the ids of those that ran out; the others keep their
// order, which is also their order of absorption.
std::vector<std::string> UnitOnBoard::tickShieldsBattlePhase() {
  std::vector<std::string> expired;
  std::vector<ShieldInstance> standing;
  for (ShieldInstance& shield : shields) {
    if (shield.tickBattlePhase()) {
      expired.push_back(shield.id);
    } else {
      standing.push_back(std::move(shield));
    }
  }
  shields = std::move(standing);
  if (!expired.empty()) recalculateShieldBonuses();
  return expired;
}

std::vector<Json> UnitOnBoard::getShieldBreakdown() const {
  std::vector<Json> out;
  for (const ShieldInstance& shield : shields) {
    Json entry = Json::object();
    entry["id"] = shield.id;
    entry["type"] = kShieldTypeTable.name(shield.type);
    entry["value"] = shield.currentValue;
    entry["maxValue"] = shield.maxValue;
    entry["isUniversal"] = !shield.manifestFilter.has_value();
    entry["manifestFilter"] = shield.manifestFilter ? Json(*shield.manifestFilter) : Json(nullptr);
    entry["duration"] = shield.durationDisplay();
    entry["displayName"] = shield.displayName ? Json(*shield.displayName) : Json(nullptr);
    out.push_back(std::move(entry));
  }
  return out;
}

// Works on a copy of the shield points so that the real hit and the preview share one calculation.
// With values 3 and 5 and an amount of 6, the first drops to 0 and leaves 3, the second drops to 2
// and nothing is left.
int UnitOnBoard::_absorb(std::vector<int>& values, std::vector<bool>& reached, int amount,
                         std::optional<std::string_view> manifest) const {
  int left = amount;
  // Stops once nothing is left, so the shields further back are not marked as reached.
  for (std::size_t i = 0; i < shields.size() && left >= 1; ++i) {
    if (!absorbs(shields[i], manifest)) continue;
    reached[i] = true;
    if (values[i] < left) {
      left -= values[i];
      values[i] = 0;
    } else {
      values[i] -= left;
      left = 0;
    }
  }
  return left;
}

// Returns what the shields let through and leaves the hit points alone; the caller has to apply
// the remainder.
int UnitOnBoard::processShieldedDamage(int amount, std::optional<std::string_view> manifest) {
  if (shields.empty() || amount < 1) return amount;
  std::vector<int> values;
  values.reserve(shields.size());
  for (const ShieldInstance& shield : shields) values.push_back(shield.currentValue);
  std::vector<bool> reached(shields.size(), false);
  const int left = _absorb(values, reached, amount, manifest);

  // A shield breaks when the hit reached it and left it below 1 point; the others stand.
  bool broke = false;
  std::vector<ShieldInstance> standing;
  for (std::size_t i = 0; i < shields.size(); ++i) {
    // The new value must be stored before the shield is moved into the standing list, or it would
    // keep its old points.
    shields[i].currentValue = values[i];
    if (reached[i] && values[i] < 1) {
      broke = true;
    } else {
      standing.push_back(std::move(shields[i]));
    }
  }
  shields = std::move(standing);
  if (broke) recalculateShieldBonuses();
  return left;
}

// Runs the same walk as processShieldedDamage but drops the changed values. The two numbers add up
// to the amount.
ShieldPreview UnitOnBoard::previewShieldedDamage(int amount, std::optional<std::string_view> manifest) const {
  if (shields.empty() || amount < 1) return {0, amount};
  std::vector<int> values;
  values.reserve(shields.size());
  for (const ShieldInstance& shield : shields) values.push_back(shield.currentValue);
  std::vector<bool> reached(shields.size(), false);
  const int left = _absorb(values, reached, amount, manifest);
  return {amount - left, left};
}

// Returns the full loss even when fewer hit points were left: 2 HP hit for 9 against DEF 3 falls
// to 0 and returns 6. Shields are not consulted here.
int UnitOnBoard::takeDamage(int amount) {
  if (isDamageImmune()) return 0;
  // Only the unit's own base DEF counts here, and every hit costs at least 1.
  const int loss = saturateToInt(std::max<std::int64_t>(1, static_cast<std::int64_t>(amount) - def));
  hp = hpAfterLoss(hp, loss);
  return loss;
}

int UnitOnBoard::takeRawDamage(int amount) {
  if (isDamageImmune()) return 0;
  hp = hpAfterLoss(hp, amount);
  return amount;
}

int UnitOnBoard::applyDamage(int amount) {
  if (isDamageImmune()) return 0;
  hp = hpAfterLoss(hp, amount);
  // Only a hit that does damage reveals the unit; an amount of 0 keeps both statuses.
  if (amount > 0) {
    eraseFirst(statuses, kKeywordTable.name(Keyword::stealthed));
    eraseFirst(statuses, kKeywordTable.name(Keyword::invisible));
  }
  return amount;
}

// The sum is computed in 64 bits before it is narrowed. Without overheal it is held between 0 and
// the maximum, so a unit above its maximum falls back to it: 12 HP with a cap of 10, healed by 1,
// ends at 10.
void UnitOnBoard::heal(int amount, bool allowOverheal) {
  const std::int64_t sum = static_cast<std::int64_t>(hp) + amount;
  if (allowOverheal) {
    hp = saturateToInt(sum);
    return;
  }
  // A maximum below 0 inverts the clamp's range; the lower bound, 0, wins.
  const int cap = maxHp();
  // std::clamp is undefined when its upper bound lies below its lower one, so a negative cap must
  // not reach it.
  hp = cap < 0 ? 0 : saturateToInt(std::clamp<std::int64_t>(sum, 0, cap));
}

// Belongs after the damage has been applied, because a unit without hit points left gets no
// healing. Each matching effect heals on its own, so two of them add up within the cap.
void UnitOnBoard::processOnDamaged(std::optional<std::string_view> manifest) {
  if (!manifest || hp < 1) return;
  for (const CardEffect& effect : card->effects) {
    if (effect.trigger != EffectTrigger::onDamaged || effect.effect != EffectKeyword::runeAbsorption) continue;
    if (!effect.valueMap || !effect.valueMap->is_object()) continue;
    const Json& values = *effect.valueMap;
    const auto types = values.find("absorb_types");
    if (types == values.end() || !types->is_array()) continue;
    const bool absorbsManifest = std::any_of(types->begin(), types->end(),
                                             [&](const Json& element) { return elementText(element) == *manifest; });
    if (!absorbsManifest) continue;
    const auto amount = values.find("heal_amount");
    // A missing or non-numeric amount heals 1, while a written 0 stays 0.
    const std::optional<std::int64_t> healAmount =
        amount != values.end() && amount->is_number() ? jsonAsInt(*amount) : std::nullopt;
    heal(saturateToInt(healAmount.value_or(1)));
  }
}

}  // namespace zv
