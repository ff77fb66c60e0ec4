// Buffs and debuffs of a unit: adding and merging, the buff bonus record, combat conditions, the
// three lifetime clocks, bulk removal and damage over time.

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "core/math/saturating.h"
#include "game/core/models/unit_bonus_stat_fields.h"
#include "game/core/models/unit_on_board.h"

namespace zv {
namespace {

// Keeps the bonus record of a unit's buffs and debuffs in step with the two lists that hold them.
// Each change to a list, whether an instance is added, taken off by id, dispelled or run out,
// passes through a small list helper and then a rebuild of the whole record, so no bonus is ever
// subtracted piece by piece. The clocks pass a test to one shared removal helper and answer the
// removed ids, buffs before debuffs. Conditional attack bonuses and damage over time are worked
// out from the lists on request and stored nowhere.
void appendNew(std::vector<std::string>& list, const std::string& word) {
  if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

// Removes the instances that `selects` picks (it may change them first, as the clocks do) and
// answers their ids in list order.
std::vector<std::string> removeSelected(std::vector<BuffDebuffInstance>& list,
                                        const std::function<bool(BuffDebuffInstance&)>& selects) {
  // The test runs exactly once per instance and its verdict is kept, because a clock counts down
  // as it answers; asking again in the second loop would take two turns off.
  std::vector<std::string> ids;
  std::vector<bool> picked;
  picked.reserve(list.size());
  for (BuffDebuffInstance& instance : list) {
    picked.push_back(selects(instance));
    if (picked.back()) ids.push_back(instance.id);
  }
  // With nothing picked the list is not rebuilt, though the test may already have changed counts
  // inside it.
  if (ids.empty()) return ids;
  std::vector<BuffDebuffInstance> kept;
  kept.reserve(list.size() - ids.size());
  // Survivors are moved over in their old order: five instances with the second and fourth picked
  // leave the first, third and fifth.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!picked[i]) kept.push_back(std::move(list[i]));
  list = std::move(kept);
  return ids;
}

std::optional<BuffDebuffInstance> removeById(std::vector<BuffDebuffInstance>& list, std::string_view id) {
  const auto it = std::find_if(list.begin(), list.end(), [id](const auto& instance) { return instance.id == id; });
  if (it == list.end()) return std::nullopt;
  // Moved out before the erase, which ends the iterator and the element behind it.
  BuffDebuffInstance removed = std::move(*it);
  list.erase(it);
  return removed;
}

// When the end of a battle turn takes an instance away, by its duration mode.
bool expiresAtEndOfTurn(BuffDebuffInstance& instance) {
  const std::optional<int>& count = instance.remainingDuration;
  switch (instance.durationMode) {
    case DurationMode::permanent:
      return false;
    case DurationMode::endOfTurn:
      instance.remainingDuration = 0;
      return true;
    // Without a count this one stays however many turns end; only a count that has reached 0 takes
    // it away here.
    case DurationMode::untilAction:
      return count && *count < 1;
    // For these three modes a missing count means expired. Nothing is counted down here: a count
    // of 1 or more stays as it is.
    case DurationMode::turnBased:
    case DurationMode::battleBased:
    case DurationMode::stacking:
      return !count || *count < 1;
  }
  return false;
}

// Counts 2 down to 1 and keeps the instance, then 1 down to 0 and has it removed. An instance with
// a missing or used-up count is passed over here and falls to expiresAtEndOfTurn.
bool ticksBattlePhase(BuffDebuffInstance& instance) {
  if (instance.durationMode != DurationMode::battleBased) return false;
  if (!instance.remainingDuration || *instance.remainingDuration <= 0) return false;
  *instance.remainingDuration -= 1;
  return *instance.remainingDuration <= 0;
}

std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

// Instances are matched by name, not id. On a match the one already listed stays, with its own id
// and modifiers, and takes only the stacks of the newcomer. The returned reference points into the
// list, so it holds only until that list next changes.
BuffDebuffInstance& UnitOnBoard::_addTo(std::vector<BuffDebuffInstance>& list, BuffDebuffInstance instance) {
  const auto existing =
      std::find_if(list.begin(), list.end(), [&](const auto& current) { return current.name == instance.name; });
  BuffDebuffInstance* onList = nullptr;
  if (existing != list.end()) {
    // A maximum of 1 means the effect does not stack: adding it again only renews its duration. No
    // maximum at all lets stacks be added.
    if (!existing->maxStacks || *existing->maxStacks > 1) existing->addStacks(instance.stacks);
    existing->refreshDuration();
    onList = &*existing;
  } else {
    list.push_back(std::move(instance));
    onList = &list.back();
  }
  recalculateBuffDebuffBonuses();
  return *onList;
}

BuffDebuffInstance& UnitOnBoard::addBuff(BuffDebuffInstance instance) { return _addTo(buffs, std::move(instance)); }

BuffDebuffInstance& UnitOnBoard::addDebuff(BuffDebuffInstance instance) { return _addTo(debuffs, std::move(instance)); }

std::optional<BuffDebuffInstance> UnitOnBoard::removeBuff(std::string_view id) {
  std::optional<BuffDebuffInstance> removed = removeById(buffs, id);
  if (removed) recalculateBuffDebuffBonuses();
  return removed;
}

std::optional<BuffDebuffInstance> UnitOnBoard::removeDebuff(std::string_view id) {
  std::optional<BuffDebuffInstance> removed = removeById(debuffs, id);
  if (removed) recalculateBuffDebuffBonuses();
  return removed;
}

void UnitOnBoard::recalculateBuffDebuffBonuses() {
  // Rebuilt aside and written only when it differs, so a unit whose record comes out the same
  // keeps it untouched (and shared with its copies).
  UnitBonus rebuilt;
  // Read through const, so that walking the lists does not part them from those of the unit's
  // copies.
  for (const BuffDebuffInstance& instance : std::as_const(buffs)) _applyBuffDebuffModifiers(rebuilt, instance);
  for (const BuffDebuffInstance& instance : std::as_const(debuffs)) _applyBuffDebuffModifiers(rebuilt, instance);
  const UnitBonus* current = bonuses.find(BonusSource::buff);
  // A unit with no buff record and nothing to put in one counts as unchanged, so no empty record
  // is created.
  if (current != nullptr ? *current == rebuilt : rebuilt.isEmpty()) return;
  bonuses[BonusSource::buff] = std::move(rebuilt);
}

void UnitOnBoard::_applyBuffDebuffModifiers(UnitBonus& record, const BuffDebuffInstance& instance) {
  // The instance's own modifiers times its stacks, read in place: each key is there at most once,
  // so walking the few it holds adds what looking each stat up would.
  for (const auto& [key, value] : instance.statModifiers) {
    // A key that names no plain stat gives a null field and is skipped.
    int UnitBonus::*const field = unitBonusStatField(key);
    // A value of 3 at 2 stacks on a field holding 4 makes 10; a result past the int range stops at
    // its end.
    if (field != nullptr) record.*field = saturatingAdd(record.*field, saturatingMul(value, instance.stacks));
  }
  // Conditional buffs count here too, always; the condition only adds a second helping in combat.
  for (const auto& [manifest, value] : instance.manifestAtkModifiers) {
    // The lookup creates the entry at 0, so even a modifier worth 0 leaves its key in the record,
    // which debugVerifyBuffState counts on.
    int& bonus = record.manifestAtk[manifest];
    bonus = saturatingAdd(bonus, saturatingMul(value, instance.stacks));
  }
  for (const auto& [manifest, value] : instance.manifestDefModifiers) {
    int& bonus = record.manifestDef[manifest];
    bonus = saturatingAdd(bonus, saturatingMul(value, instance.stacks));
  }
  // Stacks do not matter for abilities: two buffs granting the same one list it once. Removed
  // abilities go to a list of their own and are not struck from the granted ones here.
  for (const std::string& ability : instance.grantedAbilities) appendNew(record.grantedAbilities, ability);
  for (const std::string& ability : instance.removedAbilities) appendNew(record.removedAbilities, ability);
}

// Answers only the extra part for a fight against this target. A met condition on a buff of 2 at 3
// stacks gives 6 here, on top of the 6 already in the buff record. Debuffs are not asked.
int UnitOnBoard::getCombatConditionalManifestAtk(std::string_view manifest, const UnitOnBoard& target) const {
  int total = 0;
  // Hashed once, as the same key is looked up in each buff whose condition is met.
  const std::size_t manifestHash = std::hash<std::string_view>{}(manifest);
  for (const BuffDebuffInstance& buff : buffs) {
    if (!buff.combatCondition || !buff.combatCondition->isMet(target)) continue;
    const auto it = buff.manifestAtkModifiers.find(manifest, manifestHash);
    if (it != buff.manifestAtkModifiers.end()) total = saturatingAdd(total, saturatingMul(it->second, buff.stacks));
  }
  return total;
}

void UnitOnBoard::addStatusEffect(std::string_view status) {
  if (!hasStatus(status)) statuses.emplace_back(status);
}

bool UnitOnBoard::isBerserked() const { return hasStatus(Keyword::berserk) || feralBehavior.has_value(); }

std::vector<std::string> UnitOnBoard::tickBuffsDebuffsTurn() {
  const auto tick = [](BuffDebuffInstance& instance) { return instance.tickTurn(); };
  std::vector<std::string> ids = concat(removeSelected(buffs, tick), removeSelected(debuffs, tick));
  if (!ids.empty()) recalculateBuffDebuffBonuses();
  return ids;
}

std::vector<std::string> UnitOnBoard::tickBuffsDebuffsBattlePhase() {
  std::vector<std::string> ids =
      concat(removeSelected(buffs, ticksBattlePhase), removeSelected(debuffs, ticksBattlePhase));
  // A count that merely went down needs no rebuild, since the record does not depend on durations.
  if (!ids.empty()) recalculateBuffDebuffBonuses();
  return ids;
}

std::vector<std::string> UnitOnBoard::expireEndOfTurnBuffs() {
  std::vector<std::string> ids =
      concat(removeSelected(buffs, expiresAtEndOfTurn), removeSelected(debuffs, expiresAtEndOfTurn));
  if (!ids.empty()) recalculateBuffDebuffBonuses();
  return ids;
}

std::vector<std::string> UnitOnBoard::dispelBuffs(BuffDebuffCategory category) {
  // Both tests must hold: a buff of the right category that cannot be dispelled stays.
  std::vector<std::string> ids = removeSelected(
      buffs, [category](const BuffDebuffInstance& buff) { return buff.canBeDispelled && buff.category == category; });
  if (!ids.empty()) recalculateBuffDebuffBonuses();
  return ids;
}

std::vector<std::string> UnitOnBoard::cleanseDebuffs(BuffDebuffCategory category) {
  std::vector<std::string> ids = removeSelected(debuffs, [category](const BuffDebuffInstance& debuff) {
    return debuff.canBeDispelled && debuff.category == category;
  });
  if (!ids.empty()) recalculateBuffDebuffBonuses();
  return ids;
}

// Takes off each buff of that name and also the status of that name, even when no buff matched.
// The answer counts buffs only, and debuffs of the same name stay.
int UnitOnBoard::removeBuffsByName(std::string_view name) {
  const std::size_t removed =
      removeSelected(buffs, [name](const BuffDebuffInstance& buff) { return buff.name == name; }).size();
  // Found through const access, so a unit without the status keeps sharing its list.
  const std::vector<std::string>& held = statuses;
  const auto status = std::find(held.begin(), held.end(), name);
  if (status != held.end()) statuses.erase(status);
  if (removed > 0) recalculateBuffDebuffBonuses();
  return static_cast<int>(removed);
}

// Aura effects live in two places, the aura record and instances whose source id starts with the
// aura prefix, and both are cleared. An instance with no source id is kept.
void UnitOnBoard::clearAuraBonuses() {
  bonuses.reset(BonusSource::aura);
  const auto auraMade = [](const BuffDebuffInstance& instance) {
    return instance.sourceCardId && instance.sourceCardId->starts_with(kAuraSourcePrefix);
  };
  removeSelected(buffs, auraMade);
  removeSelected(debuffs, auraMade);
  // Called without checking for removals, as an unchanged record is not written anyway.
  recalculateBuffDebuffBonuses();
}

// Only reports what is due; no hit points change here. Each debuff gives its own tick, so the id
// and manifest stay with their damage.
std::vector<DamageOverTimeTick> UnitOnBoard::calculateDoT() const {
  std::vector<DamageOverTimeTick> ticks;
  for (const BuffDebuffInstance& debuff : debuffs) {
    // Damage of 4 at 3 stacks makes one tick of 12. Missing damage, damage below 1 or no stacks
    // comes to 0 or less and gives no tick.
    const int damage = debuff.dotDamage && *debuff.dotDamage >= 1 ? saturatingMul(*debuff.dotDamage, debuff.stacks) : 0;
    if (damage > 0) ticks.push_back({damage, debuff.id, debuff.dotManifest});
  }
  return ticks;
}

bool UnitOnBoard::debugVerifyBuffState() const {
  StatMap expected;
  for (const BuffDebuffInstance& buff : buffs)
    for (const auto& [manifest, value] : buff.getEffectiveManifestAtkModifiers()) {
      int& sum = expected[manifest];
      sum = saturatingAdd(sum, value);
    }
  const StatMap& recorded = bonuses[BonusSource::buff].manifestAtk;
  for (const auto& [manifest, value] : recorded) {
    const auto it = expected.find(manifest);
    if (value != (it == expected.end() ? 0 : it->second)) return false;
  }
  // The loop above finds recorded values that differ from the sums; this finds sums whose key was
  // never recorded, even a sum of 0.
  return std::all_of(expected.begin(), expected.end(),
                     [&recorded](const auto& entry) { return recorded.contains(entry.first); });
}

}  // namespace zv
