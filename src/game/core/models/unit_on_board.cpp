/*
 * Turns a card into a unit on the board and answers what that unit can do there. The constructor
 * copies the card's numbers into the unit's own fields, which levelling later changes, while
 * bonuses stay in separate records per source and are added only when an effective value is asked
 * for. Attack choice runs from distance to the manifests that reach it to the strongest of these.
 * Card passives are not applied by the constructor, and gold scaling is right only as of its last
 * refresh, so both need their own calls.
 */
#include "game/core/models/unit_on_board.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/math/saturating.h"
#include "game/core/models/footprint.h"

namespace zv {
namespace {

// The searches for the smallest distance start here, so it is also the largest distance they can
// return.
constexpr int kFarAway = 999;
constexpr int kExpPerVictimLevelHero = 10;
constexpr int kExpPerVictimLevelOther = 5;
// Indexed like expThresholds: entry 1, here 10, is what a level 1 unit needs for level 2.
constexpr std::array<int, kMaxUnitLevel> kThresholdsWithoutStats = {0, 10, 25, 50, 100};

int toStat(std::int64_t value) { return saturateToInt(value); }

// The limits are tested before the cast, because converting a double outside int's range is
// undefined. For example, -2.7 becomes -2 and 1e12 becomes the largest int.
int toStat(double value) {
  const double truncated = std::trunc(value);
  if (truncated <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (truncated >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(truncated);
}

// Card maps hold whole numbers or reals; reals are truncated toward zero. Entry order is kept.
template <typename V>
StatMap convertMapToInt(const TextKeyedMap<V>& map) {
  StatMap out;
  for (const auto& [key, value] : map) out.emplace(key, toStat(value));
  return out;
}

// A stat word hashed once, for lookups in the base map and every bonus record without building a
// string for each.
struct StatKey {
  explicit StatKey(std::string_view word) : word(word), hash(std::hash<std::string_view>{}(word)) {}
  std::string_view word;
  std::size_t hash;  // equal to the hash of the same word held as a std::string
};

int valueIn(const StatMap& map, const StatKey& key) {
  // The hash passed in must be the one the map itself computes for this word, or an entry that
  // exists can be missed. A missing key counts as 0.
  const auto it = map.find(key.word, key.hash);
  return it == map.end() ? 0 : it->second;
}

int valueIn(const StatMap& map, std::string_view key) { return valueIn(map, StatKey(key)); }

// Base plus one map's entry for `key` in every bonus record.
int sumOver(const UnitBonuses& bonuses, const StatMap& base, StatMap UnitBonus::*map, std::string_view word) {
  // The sum runs in 64 bits and is clamped once at the end, so large bonuses of opposite sign
  // cancel correctly: 2,000,000,000 + 1,000,000,000 - 1,500,000,000 gives 1,500,000,000. Clamping
  // after each step would give 647,483,647.
  const StatKey key(word);
  std::int64_t total = valueIn(base, key);
  for (const UnitBonus& bonus : bonuses) total += valueIn(bonus.*map, key);
  return saturateToInt(total);
}

// Adds every entry of `from`; keys not yet present are appended.
void addEntries(StatMap& into, const StatMap& from) {
  // Indexing creates a missing key with 0 before the addition. Clamping happens at each step here,
  // so at extreme values a map built this way can differ from what sumOver returns for the same
  // key.
  for (const auto& [key, value] : from) into[key] = saturatingAdd(into[key], value);
}

bool contains(const std::vector<std::string>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// A capped value when the unit is held by water: below 2 it stays, otherwise it becomes 1.
int waterCapped(int value) { return value < 2 ? value : 1; }

// A number under `key` of an effect's value map, truncated; `fallback` when it is missing or not a
// number.
int valueMapInt(const std::optional<Json>& valueMap, const char* key, int fallback) {
  if (!valueMap || !valueMap->is_object()) return fallback;
  const auto it = valueMap->find(key);
  if (it == valueMap->end() || !it->is_number()) return fallback;
  const std::optional<std::int64_t> value = jsonAsInt(*it);
  return value ? toStat(*value) : fallback;
}

std::optional<std::string> valueMapText(const std::optional<Json>& valueMap, const char* key) {
  if (!valueMap || !valueMap->is_object()) return std::nullopt;
  const auto it = valueMap->find(key);
  if (it == valueMap->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Any word not listed, including a misspelt one, means hostile, the same as when the card gives no
// word.
FeralBehavior feralBehaviorFromWord(const std::string& word) {
  if (word == "passive") return FeralBehavior::passive;
  if (word == "retaliate_only") return FeralBehavior::retaliateOnly;
  if (word == "hostile_after_attacked") return FeralBehavior::hostileAfterAttacked;
  return FeralBehavior::hostile;
}

}  // namespace

// A field added to the record changes its size, and the build stops here until onlyHealAndReduction takes it
// (libstdc++'s size on 64-bit targets; elsewhere the guard is off).
#if defined(__GLIBCXX__) && UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(UnitBonus) == 328, "UnitBonus changed: take the new field into UnitBonus::onlyHealAndReduction");
#endif

const UnitBonus UnitBonuses::kNone{};

// Sources that hold no record are skipped and count as 0. The total is kept wide and clamped once,
// as in sumOver.
int UnitBonuses::sum(int base, int UnitBonus::*field) const {
  std::int64_t total = base;
  for (const SharedValue<UnitBonus>& record : _records)
    if (const UnitBonus* held = record.get(); held != nullptr) total += held->*field;
  return saturateToInt(total);
}

UnitOnBoard::UnitOnBoard(CardRef card, std::string instanceId, std::optional<Player> owner, Position position,
                         UnitOptions options)
    : instanceId(std::move(instanceId)),
      card(std::move(card)),
      owner(owner),
      position(position),
      category(options.category),
      zIndex(options.zIndex),
      blocksMovement(options.blocksMovement),
      blocksVision(options.blocksVision) {
  // The parameter has been moved from, so the member is what must be checked. The body
  // dereferences it below even when the card has no stats.
  assert(this->card != nullptr);
  // A card without stats leaves the fields set in this block at their initial values.
  const CardStats* stats = _stats();
  if (stats != nullptr) {
    hp = toStat(stats->hp);
    // Stats the card leaves out get a default: 0 for atk, def and speed, 2 for move, 1 for attack
    // range and level, 5 for vision.
    atk = toStat(stats->atk.value_or(0));
    def = toStat(stats->def.value_or(0));
    speed = toStat(stats->speed.value_or(0));
    move = toStat(stats->move.value_or(2));
    attackRange = toStat(stats->attackRange.value_or(1));
    level = toStat(stats->level.value_or(1));
    visionRange = toStat(stats->visionRange.value_or(5));
    manifestAtk = convertMapToInt(stats->manifestAtk());
    manifestDef = convertMapToInt(stats->manifestDef());
    effectiveness = convertMapToInt(stats->effectiveness());
    zodiacSign = stats->zodiacSign;
    width = toStat(stats->width);
    height = toStat(stats->height);
  }
  // This comes after the card's stats so that the option wins over them, and it applies to a card
  // without stats too.
  if (options.visionRange) visionRange = *options.visionRange;
  basicAttackManifests = this->card->effectiveBasicAttackManifests();
  // The card's own suit goes first; the one in its stats is only a fallback.
  suit = this->card->suit ? this->card->suit : (stats != nullptr ? stats->suit : std::nullopt);
}

// A status already present is not added again, so calling this twice leaves no duplicates.
void UnitOnBoard::applyCardPassives() {
  for (const CardEffect& effect : card->effects) {
    if (effect.trigger != EffectTrigger::passive || effect.effect.empty()) continue;
    if (!hasStatus(effect.effect)) statuses.push_back(effect.effect);
    if (effect.effect == EffectKeyword::feral) {
      // A later feral passive of the same card overrides an earlier one.
      feralBehavior = feralBehaviorFromWord(valueMapText(effect.valueMap, "feral_behavior").value_or("hostile"));
    }
  }
}

void UnitOnBoard::refreshGoldScalingBonuses(int gold) {
  // The record is made only for a unit that gains something: most cards do not scale with gold.
  if (!std::as_const(bonuses)[BonusSource::goldScaling].manifestAtk.empty())
    bonuses[BonusSource::goldScaling].manifestAtk.clear();
  // The old bonus was cleared above because this loop adds to it; otherwise each refresh would
  // pile onto the last. With 3 gold per point and a cap of 5, 10 gold gives 3 and 17 gold gives 5,
  // as does anything above.
  for (const CardEffect& effect : card->effects) {
    if (effect.trigger != EffectTrigger::passive || effect.effect != EffectKeyword::goldScalingAtk) continue;
    const int goldPerPoint = valueMapInt(effect.valueMap, "gold_per_atk", 3);
    const int cap = valueMapInt(effect.valueMap, "max_atk_bonus", 5);
    const std::optional<std::string> manifest = valueMapText(effect.valueMap, "manifest");
    // A passive that names no manifest has nothing to add to, and the test on goldPerPoint keeps
    // the division below from dividing by zero.
    if (!manifest || goldPerPoint <= 0) continue;
    // A cap below 0 inverts the clamp's range; the lower bound wins, so such a passive gives nothing.
    const int bonus = cap < 0 ? 0 : std::clamp(gold / goldPerPoint, 0, cap);
    if (bonus > 0) {
      // Several passives naming the same manifest add up, each limited by its own cap rather than
      // by a common one.
      int& total = bonuses[BonusSource::goldScaling].manifestAtk[*manifest];
      total = saturatingAdd(total, bonus);
    }
  }
}

std::vector<Position> UnitOnBoard::getOccupiedPositions() const { return footprintAt(position); }

std::vector<Position> UnitOnBoard::footprintAt(const Position& anchor) const {
  if (!isMultiTile()) return {anchor};
  return computeFootprint(anchor, width, height);
}

bool UnitOnBoard::occupiesPosition(const Position& target) const {
  if (!isMultiTile()) return target == position;
  return isInFootprint(target, position, width, height);
}

bool UnitOnBoard::isCastle() const { return _stats() != nullptr && _stats()->isCastle; }

// A card without stats counts as a non-structure here, and isCastle is false for it as well.
bool UnitOnBoard::isNonStructure() const { return _stats() == nullptr || !_stats()->isStructure; }

bool UnitOnBoard::hasWaterMovement() const { return _stats() != nullptr && _stats()->hasWaterMovement(); }

bool UnitOnBoard::hasStatus(std::string_view status) const { return contains(statuses, status); }

// A removal in any bonus record beats every grant and even the unit's own status, whatever the
// order of the records. That is why the loop cannot stop at the first grant. hasStatus, by
// contrast, looks only at the unit's own list.
bool UnitOnBoard::hasAnyAbility(std::string_view keyword) const {
  bool granted = contains(statuses, keyword);
  for (const UnitBonus& bonus : bonuses) {
    if (contains(bonus.removedAbilities, keyword)) return false;
    granted = granted || contains(bonus.grantedAbilities, keyword);
  }
  return granted;
}

int UnitOnBoard::maxHp() const {
  // The base is the card's printed hp, since the unit's hp field is the current value and falls
  // with damage. Without stats there is no printed value, so the maximum follows the current hp.
  const int base = _stats() != nullptr ? toStat(_stats()->hp) : hp;
  return bonuses.sum(base, &UnitBonus::hp);
}

int UnitOnBoard::effectiveAtkWithItems() const { return bonuses.sum(atk, &UnitBonus::atk); }

int UnitOnBoard::effectiveDefWithItems() const { return bonuses.sum(def, &UnitBonus::def); }

int UnitOnBoard::effectiveSpeedWithItems() const { return bonuses.sum(speed, &UnitBonus::speed); }

int UnitOnBoard::effectiveVisionWithItems() const { return bonuses.sum(visionRange, &UnitBonus::vision); }

bool UnitOnBoard::_isHeldByWater() const {
  return isWaterlogged() && !hasFlying() && !hasHover() && !hasWaterMovement();
}

int UnitOnBoard::effectiveMove() const {
  // Only the sockets' bonus enters here; effectiveMoveWithItems adds the other sources on top.
  const int value = saturatingAdd(move, bonuses[BonusSource::socket].move);
  return _isHeldByWater() ? waterCapped(value) : value;
}

int UnitOnBoard::effectiveMoveWithItems() const {
  // The cap applies after the sockets' move and again after every other bonus, so a held unit's
  // negative bonus can take it below 1 even from a high base move.
  std::int64_t value = effectiveMove();
  // The sockets' move is already in the starting value, so including it again would count it
  // twice. For a held unit with base move 4, another bonus of 3 goes 4 to 1 to 4 and back to 1,
  // while a bonus of -2 ends at -1.
  for (const auto& [source, name] : kBonusSourceTable.entries)
    if (source != BonusSource::socket) value += bonuses[source].move;
  const int total = saturateToInt(value);
  return _isHeldByWater() ? waterCapped(total) : total;
}

bool UnitOnBoard::canMove() const {
  if (hasMoved || isTapped || category == UnitCategory::building) return false;
  return effectiveMoveWithItems() >= 1;
}

bool UnitOnBoard::canDeclareAttacks() const {
  if (attackRange <= 0) return false;
  // The unit's own manifest map decides which test applies. When it has entries, one basic attack
  // manifest above 0 is enough and plain atk is ignored; when it is empty, only plain atk with its
  // bonuses counts.
  if (!manifestAtk.empty()) {
    return std::any_of(basicAttackManifests.begin(), basicAttackManifests.end(),
                       [this](const std::string& manifest) { return getEffectiveManifestAtk(manifest) > 0; });
  }
  return effectiveAtkWithItems() > 0;
}

// --- Manifests ------------------------------------------------------------------------------------

int UnitOnBoard::getManifestAtk(std::string_view manifest) const { return valueIn(manifestAtk, manifest); }

void UnitOnBoard::setManifestAtk(std::string_view manifest, int value) {
  // A value of 0 removes the entry instead of storing it, so setting the last one to 0 empties the
  // map, and canDeclareAttacks then falls back to plain atk. Negative values are stored.
  if (value == 0) {
    manifestAtk.erase(std::string(manifest));
  } else {
    manifestAtk[std::string(manifest)] = value;
  }
}

int UnitOnBoard::getManifestDef(std::string_view manifest) const { return valueIn(manifestDef, manifest); }

void UnitOnBoard::setManifestDef(std::string_view manifest, int value) {
  if (value == 0) {
    manifestDef.erase(std::string(manifest));
  } else {
    manifestDef[std::string(manifest)] = value;
  }
}

int UnitOnBoard::getEffectiveManifestAtk(std::string_view manifest) const {
  return sumOver(bonuses, manifestAtk, &UnitBonus::manifestAtk, manifest);
}

int UnitOnBoard::getEffectiveManifestDef(std::string_view manifest) const {
  return sumOver(bonuses, manifestDef, &UnitBonus::manifestDef, manifest);
}

StatMap UnitOnBoard::effectiveManifestAtk() const {
  // The gold scaling bonus is left out of this map, while getEffectiveManifestAtk counts it, so
  // the two can differ for the same manifest.
  StatMap out = manifestAtk;
  for (const auto& [source, name] : kBonusSourceTable.entries)
    if (source != BonusSource::goldScaling) addEntries(out, bonuses[source].manifestAtk);
  return out;
}

StatMap UnitOnBoard::effectiveManifestDef() const {
  // Keys keep the unit's own order, with those found only in bonuses after them. An entry whose
  // sum comes to 0 stays in the map.
  StatMap out = manifestDef;
  for (const UnitBonus& bonus : bonuses) addEntries(out, bonus.manifestDef);
  return out;
}

int UnitOnBoard::getEffectiveness(std::string_view key) const { return valueIn(effectiveness, key); }

int UnitOnBoard::getEffectiveEffectiveness(std::string_view key) const {
  return sumOver(bonuses, effectiveness, &UnitBonus::effectiveness, key);
}

StatMap UnitOnBoard::effectiveEffectiveness() const {
  StatMap out = effectiveness;
  for (const UnitBonus& bonus : bonuses) addEntries(out, bonus.effectiveness);
  return out;
}

int UnitOnBoard::getAttackRangeForManifest(std::string_view manifest) const {
  // A unit without stats, or a manifest without an attack configuration, reaches only distance 1.
  if (_stats() == nullptr) return 1;
  const std::optional<ManifestAttackConfig> config = _stats()->getAttackConfig(manifest);
  return config ? toStat(config->range) : 1;
}

int UnitOnBoard::_minAttackDistanceTo(const Position& target) const {
  if (width <= 1 && height <= 1) return position.attackDistanceTo(target);
  int best = kFarAway;
  for (const Position& cell : getOccupiedPositions()) best = std::min(best, cell.attackDistanceTo(target));
  return best;
}

int UnitOnBoard::minAttackDistanceToUnit(const UnitOnBoard& other) const {
  if (!isMultiTile() && !other.isMultiTile()) return position.attackDistanceTo(other.position);
  // Every cell of one unit is measured against every cell of the other, 16 pairs for two units of
  // 2 by 2. The other unit's cells are computed once, outside the loop.
  int best = kFarAway;
  const std::vector<Position> theirs = other.getOccupiedPositions();
  for (const Position& mine : getOccupiedPositions())
    for (const Position& cell : theirs) best = std::min(best, mine.attackDistanceTo(cell));
  return best;
}

namespace {

// The result keeps the order of basicAttackManifests, which later settles ties between equal
// attacks.
std::vector<std::string> manifestsWithin(const UnitOnBoard& unit, int distance) {
  std::vector<std::string> out;
  for (const std::string& manifest : unit.basicAttackManifests)
    if (unit.getAttackRangeForManifest(manifest) >= distance) out.push_back(manifest);
  return out;
}

}  // namespace

std::vector<std::string> UnitOnBoard::getManifestsInRange(const Position& target) const {
  return manifestsWithin(*this, _minAttackDistanceTo(target));
}

std::vector<std::string> UnitOnBoard::getManifestsInRangeOfUnit(const UnitOnBoard& other) const {
  return manifestsWithin(*this, minAttackDistanceToUnit(other));
}

std::optional<std::string> UnitOnBoard::_bestManifestOf(const std::vector<std::string>& inRange) const {
  if (inRange.empty()) return std::nullopt;
  // A lone manifest in range is taken whatever its attack, even 0 or less. From two on, one must
  // exceed 0 to be chosen.
  if (inRange.size() == 1) return inRange.front();
  std::optional<std::string> best;
  int bestValue = 0;
  for (const std::string& manifest : inRange) {
    const int value = getEffectiveManifestAtk(manifest);
    // The strict comparison gives a tie to the earlier manifest: at 3 and 3 the first stays. If
    // none is above 0, the result is empty.
    if (value > bestValue) {
      best = manifest;
      bestValue = value;
    }
  }
  return best;
}

int UnitOnBoard::_bestManifestAt(int distance) const {
  // The same choice as _bestManifestOf over the manifests in range, by index, copying no word.
  int inRange = 0;
  // Both indexes use -1 for none. only remembers the first manifest in range, in case no other
  // joins it.
  int only = -1;
  int best = -1;
  int bestValue = 0;
  for (std::size_t i = 0; i < basicAttackManifests.size(); ++i) {
    const std::string& manifest = basicAttackManifests[i];
    if (getAttackRangeForManifest(manifest) < distance) continue;
    if (++inRange == 1) only = static_cast<int>(i);
    const int value = getEffectiveManifestAtk(manifest);
    if (value > bestValue) {
      best = static_cast<int>(i);
      bestValue = value;
    }
  }
  // With one manifest in range its attack value does not matter, as in _bestManifestOf, so a
  // change to either choice must be made in both.
  return inRange == 1 ? only : best;
}

std::optional<std::string> UnitOnBoard::selectBestManifestForTarget(const Position& target) const {
  const int best = _bestManifestAt(_minAttackDistanceTo(target));
  if (best < 0) return std::nullopt;
  return basicAttackManifests[static_cast<std::size_t>(best)];
}

std::optional<std::string> UnitOnBoard::selectBestManifestForUnit(const UnitOnBoard& other) const {
  const int best = _bestManifestAt(minAttackDistanceToUnit(other));
  if (best < 0) return std::nullopt;
  return basicAttackManifests[static_cast<std::size_t>(best)];
}

std::optional<std::string> UnitOnBoard::selectRetaliateManifest(const Position& attackerPosition) const {
  const std::vector<std::string> inRange = getManifestsInRange(attackerPosition);
  // The card's retaliate manifest is preferred whenever it reaches the attacker, even if another
  // would hit harder. Otherwise the usual choice applies.
  if (_stats() != nullptr && _stats()->retaliateManifest && contains(inRange, *_stats()->retaliateManifest))
    return _stats()->retaliateManifest;
  return _bestManifestOf(inRange);
}

bool UnitOnBoard::canAttackPosition(const Position& target) const {
  // Only reach and the choice of manifest are tested here; whether the unit is tapped or may
  // declare attacks at all is not.
  return _bestManifestAt(_minAttackDistanceTo(target)) >= 0;
}

// --- Experience -----------------------------------------------------------------------------------

bool UnitOnBoard::canLevelUp() const {
  return _stats() != nullptr && _stats()->isHeroUnit && !_stats()->isCastle && level < kMaxUnitLevel;
}

std::array<int, kMaxUnitLevel> UnitOnBoard::expThresholds() const {
  if (_stats() == nullptr) return kThresholdsWithoutStats;
  // The step is held in 64 bits so that its multiples are clamped by toStat instead of overflowing
  // int. A step of 10 gives 10, 20, 30, 40, 50.
  const std::int64_t step = _stats()->expToLevel();
  std::array<int, kMaxUnitLevel> out{};
  for (int k = 1; k <= kMaxUnitLevel; ++k) out[k - 1] = toStat(step * k);
  return out;
}

int UnitOnBoard::expForNextLevel() const {
  // At the top level there is nothing left to reach, and 0 stands for that. Below it, level itself
  // is the index of the next level's entry: at level 2 with a step of 10, index 2 holds 30.
  if (level > kMaxUnitLevel - 1) return 0;
  // A level below 1 (set by a rule) reads the first threshold rather than outside the list.
  return expThresholds()[static_cast<std::size_t>(std::max(level, 0))];
}

bool UnitOnBoard::gainExp(int amount) {
  // Units that are not heroes, and castles, collect no experience at all. A hero at the top level
  // still does, though it no longer levels.
  if (_stats() == nullptr || !_stats()->isHeroUnit || _stats()->isCastle) return false;
  exp = saturatingAdd(exp, amount);
  // From level 1 or above a gain can climb at most to the top level; a card level far below 1
  // would otherwise climb one level at a time through billions of them.
  bool leveled = false;
  // canLevelUp must come before the comparison, since expForNextLevel returns 0 at the top level
  // and would always be met. Experience is a running total and is not spent: a level 1 hero with a
  // step of 10 that reaches 35 passes 20 and 30, and stops at level 3 below 40.
  for (int step = 0; step < kMaxUnitLevel && canLevelUp() && exp >= expForNextLevel(); ++step) {
    levelUp();
    leveled = true;
  }
  return leveled;
}

void UnitOnBoard::levelUp() {
  if (!canLevelUp()) return;
  const std::optional<TextKeyedMap<std::int64_t>> gains = _stats()->getGainsForLevel();
  if (gains) {
    for (const auto& [key, rawGain] : *gains) {
      const int gain = toStat(rawGain);
      if (key == "hp") {
        // The gain goes to the current hp and to the permanent bonus, because maxHp starts from
        // the printed value and would miss it otherwise. A unit at 7 of 10 that gains 2 stands at
        // 9 of 12.
        hp = saturatingAdd(hp, gain);
        int& permanentHp = bonuses[BonusSource::permanent].hp;
        permanentHp = saturatingAdd(permanentHp, gain);
      } else if (key == "atk") {
        atk = saturatingAdd(atk, gain);
      } else if (key == "def") {
        def = saturatingAdd(def, gain);
      } else if (key == "speed") {
        speed = saturatingAdd(speed, gain);
      } else if (key == "move") {
        move = saturatingAdd(move, gain);
      } else if (key == "visionRange") {
        visionRange = saturatingAdd(visionRange, gain);
      } else if (key.ends_with("Atk")) {
        // The suffix is three letters long, so "fireAtk" changes the manifest "fire". Going
        // through the setter means a sum of 0 drops the entry. Keys that match no branch are
        // ignored.
        const std::string manifest = key.substr(0, key.size() - 3);
        setManifestAtk(manifest, saturatingAdd(getManifestAtk(manifest), gain));
      } else if (key.ends_with("Def")) {
        const std::string manifest = key.substr(0, key.size() - 3);
        setManifestDef(manifest, saturatingAdd(getManifestDef(manifest), gain));
      }
    }
  }
  // The level rises even when the card lists no gains, which is also what lets the loop in gainExp
  // move on.
  level += 1;
}

int UnitOnBoard::expValueOnKill() const {
  // A level 3 hero is worth 30 and any other level 3 unit 15. A card without stats counts as no
  // hero.
  const bool hero = _stats() != nullptr && _stats()->isHeroUnit;
  return saturateToInt(static_cast<std::int64_t>(level) * (hero ? kExpPerVictimLevelHero : kExpPerVictimLevelOther));
}

}  // namespace zv
