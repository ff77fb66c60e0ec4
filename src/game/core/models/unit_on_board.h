#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "game/core/models/buff_debuff.h"
#include "game/core/models/equipped_item.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/shared_value.h"
#include "game/core/models/shield.h"
#include "game/core/models/unit_types.h"
#include "models/card_model.h"

namespace zv {

// The named construction arguments of a unit; the defaults are those of an ordinary summon.
struct UnitOptions {
  bool blocksMovement = false;
  bool blocksVision = false;
  UnitCategory category = UnitCategory::unit;
  std::optional<int> visionRange{};  // unset: from the card
  int zIndex = 10;
};

inline constexpr int kMaxUnitLevel = 5;

// A unit's equipped items by slot index, in the order equipped; in a vector, like StatMap, so that
// a unit without items costs nothing to copy.
using EquippedItems =
    tsl::ordered_map<int, EquippedItem, std::hash<int>, std::equal_to<int>,
                     std::allocator<std::pair<int, EquippedItem>>, std::vector<std::pair<int, EquippedItem>>>;

// Where a unit's bonuses come from. The order is the order in which the records are summed and
// their manifest entries listed.
enum class BonusSource { socket, item, equipment, shield, buff, permanent, aura, goldScaling };
inline constexpr std::size_t kBonusSourceCount = 8;
inline constexpr auto kBonusSourceTable =
    makeEnumTable<BonusSource, kBonusSourceCount>("BonusSource", {{{BonusSource::socket, "socket"},
                                                                   {BonusSource::item, "item"},
                                                                   {BonusSource::equipment, "equipment"},
                                                                   {BonusSource::shield, "shield"},
                                                                   {BonusSource::buff, "buff"},
                                                                   {BonusSource::permanent, "permanent"},
                                                                   {BonusSource::aura, "aura"},
                                                                   {BonusSource::goldScaling, "goldScaling"}}});

// What one source adds to a unit. Each source fills only what it can give: hit points come from
// equipment and permanent gains, heal and damage reduction from auras, effectiveness from items and
// equipment, removed abilities from buffs and debuffs; the rest stays 0 or empty.
struct UnitBonus {
  int hp = 0;
  int atk = 0;
  int def = 0;
  int speed = 0;
  int move = 0;
  int vision = 0;
  int stealthVision = 0;
  int invisibilityVision = 0;
  int heal = 0;  // added to every heal the unit gives
  int damageReduction = 0;
  StatMap manifestAtk;
  StatMap manifestDef;
  StatMap effectiveness;
  std::vector<std::string> grantedAbilities;
  std::vector<std::string> removedAbilities;  // beats every source that grants the ability

  // Every number but heal and damage reduction 0 and every map and list empty: all an aura gives.
  bool onlyHealAndReduction() const {
    return hp == 0 && atk == 0 && def == 0 && speed == 0 && move == 0 && vision == 0 && stealthVision == 0 &&
           invisibilityVision == 0 && manifestAtk.empty() && manifestDef.empty() && effectiveness.empty() &&
           grantedAbilities.empty() && removedAbilities.empty();
  }
  // Every number 0 and every map and list empty, as a new record is.
  bool isEmpty() const { return heal == 0 && damageReduction == 0 && onlyHealAndReduction(); }

  // Maps compare entry by entry in their order.
  friend bool operator==(const UnitBonus&, const UnitBonus&) = default;
};

// A unit's bonus records, one per source, indexed by the source; iteration runs in source order. A
// source that has given the unit nothing yet has no record and reads as an empty one: most units
// hold bonuses from few sources. A copy of a unit (fog memory, clones) shares the records it has
// until one of the two writes to a record (SharedValue), so copying a unit copies no record.
class UnitBonuses {
 public:
  // Makes the source's record on first use, or this unit's own copy of a record it shares. The
  // reference is this unit's own until the unit is next copied (see SharedValue): write through it
  // at once.
  UnitBonus& operator[](BonusSource source) { return _records[static_cast<std::size_t>(source)].write(); }
  // An empty record for a source that has none.
  const UnitBonus& operator[](BonusSource source) const {
    const UnitBonus* record = find(source);
    return record != nullptr ? *record : kNone;
  }
  // The source's record, or null when the source has given the unit nothing yet.
  const UnitBonus* find(BonusSource source) const { return _records[static_cast<std::size_t>(source)].get(); }
  // Empties one source's record before the source rebuilds it.
  void reset(BonusSource source) {
    SharedValue<UnitBonus>& record = _records[static_cast<std::size_t>(source)];
    if (record.get() != nullptr && !record.get()->isEmpty()) record.assign(UnitBonus{});
  }
  // The write stamp of the source's record (SharedValue::stamp); 0 while the source has none.
  std::uint64_t stamp(BonusSource source) const { return _records[static_cast<std::size_t>(source)].stamp(); }
  // Whether the source's record is the very one `other` holds (then it is equal without comparing).
  bool sharesRecord(const UnitBonuses& other, BonusSource source) const {
    const auto index = static_cast<std::size_t>(source);
    return _records[index].sharesWith(other._records[index]);
  }
  // Base plus that number of every record, held at the ends of the int range once, at the end.
  int sum(int base, int UnitBonus::*field) const;

  // Every source's record in source order, the empty ones of sources without a record included.
  class Iterator {
   public:
    using value_type = UnitBonus;
    using difference_type = std::ptrdiff_t;
    using reference = const UnitBonus&;
    Iterator() = default;
    Iterator(const UnitBonuses* owner, std::size_t index) : _owner(owner), _index(index) {}
    reference operator*() const { return (*_owner)[static_cast<BonusSource>(_index)]; }
    Iterator& operator++() {
      ++_index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++_index;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const UnitBonuses* _owner = nullptr;
    std::size_t _index = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, kBonusSourceCount}; }

 private:
  static const UnitBonus kNone;
  std::array<SharedValue<UnitBonus>, kBonusSourceCount> _records{};
};

// The keywords the rules test on every move, sight line and hit, named by value so that the
// test compares with one fixed word instead of a text built at the call.
enum class Keyword {
  flying,
  hover,
  waterlogged,
  stealthed,
  invisible,
  berserk,
  damageImmune,
  firstStrike,
  doubleStrike
};
inline constexpr auto kKeywordTable =
    makeEnumTable<Keyword, 9>("Keyword", {{{Keyword::flying, "flying"},
                                           {Keyword::hover, "hover"},
                                           {Keyword::waterlogged, "waterlogged"},
                                           {Keyword::stealthed, "Stealthed"},
                                           {Keyword::invisible, "Invisible"},
                                           {Keyword::berserk, "berserk"},
                                           {Keyword::damageImmune, "damage_immune"},
                                           {Keyword::firstStrike, "first_strike"},
                                           {Keyword::doubleStrike, "double_strike"}}});

// The fingerprint's hash of a fog copy, kept beside the copy, which nothing changes once it is
// taken, so that each copy is hashed once however often the match is fingerprinted. Not state: a
// copy of a unit starts without it (so a unit made from another never carries a stale one), and
// two threads that fingerprint matches sharing a copy store the same value.
class SnapshotDigest {
 public:
  SnapshotDigest() = default;
  SnapshotDigest(const SnapshotDigest&) noexcept {}
  SnapshotDigest& operator=(const SnapshotDigest&) noexcept {
    _value.store(0, std::memory_order_relaxed);
    return *this;
  }
  ~SnapshotDigest() = default;

  // 0 until taken.
  std::uint64_t get() const { return _value.load(std::memory_order_relaxed); }
  void set(std::uint64_t value) const { _value.store(value, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::uint64_t> _value{0};
};

// What the fingerprint keeps beside a unit it hashed: the hash and the inputs it was taken from
// (defined with the fingerprint).
struct UnitHashRecord;

// The fingerprint's hash of a live unit, kept with a record of what it read, so that the next
// fingerprint hashes again only a unit whose fields differ from the record. The record itself is
// never changed once made (a new one replaces it), so copies may share it. Not state: a copy of a
// unit starts without it; the match's clone hands each copy the original's record, which holds for
// an identical copy. Written by the fingerprint of the state that holds the unit, and read by that
// state's fingerprint and clone only, under the state's guard (GameState::fingerprint).
class KeptUnitHash {
 public:
  KeptUnitHash() = default;
  KeptUnitHash(const KeptUnitHash&) noexcept {}
  KeptUnitHash& operator=(const KeptUnitHash&) noexcept {
    _record.reset();
    return *this;
  }
  ~KeptUnitHash() = default;

  // Null until a fingerprint kept one.
  const UnitHashRecord* get() const { return _record.get(); }
  void keep(std::shared_ptr<const UnitHashRecord> record) const { _record = std::move(record); }
  void drop() const { _record.reset(); }
  // The other unit's record, for a copy identical to it.
  void takeFrom(const KeptUnitHash& other) { _record = other._record; }

 private:
  mutable std::shared_ptr<const UnitHashRecord> _record;
};

// A card in play on the board: champion, castle, wall, summoned unit, token or neutral unit. It
// keeps the live numbers copied from the card, its per-turn flags and statuses, and one bonus
// record per source of bonuses. Each source rebuilds or adds to its own record only; the effective
// stats are sums over the records, computed on every read, and are never clamped (they can be
// negative). Units are always held by std::shared_ptr (UnitRef).
struct UnitOnBoard {
  UnitOnBoard(CardRef card, std::string instanceId, std::optional<Player> owner, Position position,
              UnitOptions options = {});

  std::string instanceId;
  CardRef card;                 // shared and never changed
  std::optional<Player> owner;  // unset: neutral
  Position position;            // the anchor cell; only the game state moves it
  UnitCategory category = UnitCategory::unit;
  int zIndex = 10;
  int hp = 1;
  int speed = 0;
  int move = 2;
  int attackRange = 1;
  int visionRange = 3;
  int atk = 0;
  int def = 0;
  // These maps and lists are shared with the unit's copies until either changes them (SharedMap,
  // SharedVector): most are set from the card once and only read afterwards.
  SharedMap<StatMap> manifestAtk;  // a manifest whose base value is 0 has no entry
  SharedMap<StatMap> manifestDef;
  SharedMap<StatMap> effectiveness;
  SharedVector<std::string> basicAttackManifests;  // in card order
  std::optional<std::string> suit;
  std::optional<std::string> zodiacSign;
  int level = 1;
  int exp = 0;  // a running total; never reduced
  bool hasMoved = false;
  bool hasAttacked = false;
  bool isTapped = false;
  SharedVector<std::string> statuses;  // each keyword at most once
  std::optional<FeralBehavior> feralBehavior;
  SharedMap<StatMap> buildupCounters;  // "stealth_buildup", "invisibility_buildup"

  // Equipped items, by slot index; the item record is rebuilt from them.
  EquippedItems equippedItems;
  // Shared with the unit's copies until either changes them (SharedVector).
  SharedVector<ShieldInstance> shields;    // newest first; the shield record is rebuilt from them
  SharedVector<BuffDebuffInstance> buffs;  // in the order applied
  SharedVector<BuffDebuffInstance> debuffs;
  // One bonus record per source: continuous sockets; items (rebuilt from `equippedItems`); the
  // champion's equipment loadout (filled once when it is placed); shields (rebuilt from `shields`
  // on every change of the list); buffs (rebuilt from `buffs` then `debuffs` on every change of
  // either list); permanent gains (only ever added to); auras (cleared and refilled by every aura
  // pass); gold scaling (rebuilt by refreshGoldScalingBonuses alone; aura passes leave it).
  UnitBonuses bonuses;

  int extraAttacks = 0;  // from kills this turn
  bool blocksMovement = false;
  bool blocksVision = false;
  int width = 1;
  int height = 1;
  // Set by the match's fingerprint on fog copies only; see SnapshotDigest.
  SnapshotDigest snapshotDigest;
  // Set by the match's fingerprint on live units only; see KeptUnitHash.
  KeptUnitHash keptHash;

  // --- Card passives and gold -------------------------------------------------------------------

  // Adds the card's passive keywords to `statuses` and sets `feralBehavior` from a feral passive.
  // Summon paths call it after placing the unit; units set up by the match, scenarios or the story
  // do not get their passives as statuses.
  void applyCardPassives();
  // Rebuilds the gold-scaling manifest ATK from the owner's current gold.
  void refreshGoldScalingBonuses(int gold);

  // --- Footprint and predicates -----------------------------------------------------------------

  std::vector<Position> getOccupiedPositions() const;
  // The cells the unit would cover anchored at `anchor` (a move's or a placement's footprint).
  std::vector<Position> footprintAt(const Position& anchor) const;
  bool occupiesPosition(const Position& position) const;
  bool isMultiTile() const { return width > 1 || height > 1; }

  bool isCastle() const;
  bool isNonStructure() const;  // true for a card without stats
  bool hasWaterMovement() const;
  bool hasManifestStats() const { return !manifestAtk.empty(); }
  // These three read `statuses` only; abilities granted or removed by other sources do not count
  // (hasAnyAbility does).
  bool hasFlying() const { return hasStatus(Keyword::flying); }
  bool hasHover() const { return hasStatus(Keyword::hover); }
  bool isWaterlogged() const { return hasStatus(Keyword::waterlogged); }
  bool hasStatus(std::string_view status) const;
  bool hasStatus(Keyword keyword) const { return hasStatus(kKeywordTable.name(keyword)); }

  // Whether any source grants the keyword and no buff or debuff takes it away.
  bool hasAnyAbility(std::string_view keyword) const;
  bool hasAnyAbility(Keyword keyword) const { return hasAnyAbility(kKeywordTable.name(keyword)); }

  // --- Effective stats --------------------------------------------------------------------------

  // The card's stats hp (the current hp when the card has no stats) plus the permanent and
  // equipment hit points. Healing caps at it; hit-point fractions divide by it.
  int maxHp() const;
  int effectiveAtkWithItems() const;
  int effectiveDefWithItems() const;
  int effectiveSpeedWithItems() const;
  int effectiveVisionWithItems() const;  // before the Moon reduction
  int effectiveMove() const;
  int effectiveMoveWithItems() const;
  // Not moved or tapped this turn, not a building, and at least 1 move point.
  bool canMove() const;
  bool canDeclareAttacks() const;

  // --- Manifests --------------------------------------------------------------------------------

  int getManifestAtk(std::string_view manifest) const;
  // A value of 0 removes the manifest's entry.
  void setManifestAtk(std::string_view manifest, int value);
  int getManifestDef(std::string_view manifest) const;
  void setManifestDef(std::string_view manifest, int value);
  // Base plus every bonus record, gold scaling included.
  int getEffectiveManifestAtk(std::string_view manifest) const;
  int getEffectiveManifestDef(std::string_view manifest) const;
  // New maps of base plus bonuses. The ATK map leaves out gold scaling, so for a manifest with a
  // gold bonus it shows less than getEffectiveManifestAtk.
  StatMap effectiveManifestAtk() const;
  StatMap effectiveManifestDef() const;
  int getEffectiveness(std::string_view key) const;
  int getEffectiveEffectiveness(std::string_view key) const;  // base + items + equipment
  StatMap effectiveEffectiveness() const;

  // From the card's attack configuration of the manifest; 1 when there is none. The unit's
  // `attackRange` plays no part.
  int getAttackRangeForManifest(std::string_view manifest) const;
  // The smallest attack distance between any cell of this footprint and any cell of the other's.
  int minAttackDistanceToUnit(const UnitOnBoard& other) const;
  // The basic-attack manifests, in their order, whose range reaches the cell or the unit.
  std::vector<std::string> getManifestsInRange(const Position& target) const;
  std::vector<std::string> getManifestsInRangeOfUnit(const UnitOnBoard& other) const;
  // One manifest in range: that one, whatever its ATK. Several: the first with the highest
  // effective ATK above 0, or none when no ATK is above 0.
  std::optional<std::string> selectBestManifestForTarget(const Position& target) const;
  std::optional<std::string> selectBestManifestForUnit(const UnitOnBoard& other) const;
  // The card's retaliation manifest when it reaches the attacker's cell, else the best manifest.
  std::optional<std::string> selectRetaliateManifest(const Position& attackerPosition) const;
  bool canAttackPosition(const Position& target) const;

  // --- Concealment and fog memory ---------------------------------------------------------------

  // Stealth from the card's stats or the "Stealthed" status: hidden beyond adjacency unless an
  // enemy's stealth vision reaches it.
  bool hasStealth() const;
  // The "Invisible" status: hidden even next to an enemy unless its invisibility vision reaches it.
  bool isInvisible() const;
  int effectiveStealthVisionRange() const;
  int effectiveInvisibilityVisionRange() const;
  // The tile type names the card may move on (never onto a wood bridge), or null for the ordinary
  // movement rules. An empty list lets the unit enter nothing.
  const std::vector<std::string>* movementTerrain() const;
  // A detached snapshot for the opponent's memory: nothing done to this unit later (damage, buffs,
  // items, statuses) reaches the copy. The gold-scaling bonus is not part of what is seen.
  std::shared_ptr<UnitOnBoard> copyForFog() const;
  // Whether copyForFog() would now give a unit equal to `copy` in every field: an earlier fog
  // copy of this unit that still shows it as it is. Cheaper than taking a new copy to compare.
  bool fogCopyIsCurrent(const UnitOnBoard& copy) const;

  // --- Experience -------------------------------------------------------------------------------

  // A hero unit that is not a castle and has not reached the top level.
  bool canLevelUp() const;
  // Experience totals for levels 1 to 5.
  std::array<int, kMaxUnitLevel> expThresholds() const;
  // 0 at level 5.
  int expForNextLevel() const;
  // Adds the experience and levels up as often as it allows, at most kMaxUnitLevel times. Non-heroes
  // and castles refuse (false, nothing changed). True when at least one level was gained.
  bool gainExp(int amount);
  // Raises the level by one and applies the card's gains per level; nothing when the unit cannot
  // level.
  void levelUp();
  // What killing this unit is worth to a hero.
  int expValueOnKill() const;

  // --- Items and equipment ----------------------------------------------------------------------
  // Slots are numbered from 0 to itemSlotCount() - 1. A slot of kind "any" takes every item, an
  // item without a kind fits every slot, otherwise the kinds must be equal. Equip and unequip
  // rebuild the item record as in a Sun turn; the game state rebuilds it with the real phase at each
  // shift between Sun and Moon.

  // The card's item slots; 0 for a card without stats.
  int itemSlotCount() const;
  // The card's slot kinds; a slot beyond the list is of kind "any".
  const std::vector<std::string>& itemSlotTypes() const;
  bool hasItemSlots() const { return itemSlotCount() > 0; }
  int emptySlotCount() const { return itemSlotCount() - static_cast<int>(equippedItems.size()); }
  bool hasEmptySlot() const { return emptySlotCount() > 0; }
  bool hasActivatableItems() const;
  std::string getSlotType(int slot) const;
  // A free slot of this unit that the item's kind fits.
  bool canSlotAcceptItem(int slot, const CardModel& card) const;
  // The first free slot of the item's kind, else the first free "any" slot, else the first free
  // slot of any kind (which equipItem then refuses for an item with another kind); -1 when every
  // slot is taken.
  int findSlotForItem(const CardModel& card) const;
  // Whether an occupied slot holds an item of that kind or is itself of that kind; never for "any".
  bool hasItemInSlotType(std::string_view kind) const;
  // An item card the unit's restrictions admit, of a kind the unit does not carry yet (one item of
  // each kind), with a slot found for it.
  bool canEquipItem(const CardModel& card) const;
  // Puts a fresh item of the card into the slot. Refused (false, nothing changed) when the slot
  // cannot take it.
  bool equipItem(const CardRef& card, int slot);
  // The removed item, or unset when the slot was empty.
  std::optional<EquippedItem> unequipItem(int slot);
  // Null for an empty slot; valid until the slots next change.
  EquippedItem* getEquippedItem(int slot);
  const EquippedItem* getEquippedItem(int slot) const;
  // In the order the items were equipped; valid until the slots next change.
  std::vector<EquippedItem*> getAllEquippedItems();
  // Rebuilds the item record from the equipped items: their equip and passive values (those whose
  // phase condition fits the Sun or Moon turn), their kill-stack growth and their granted abilities.
  void recalculateItemBonuses(bool isSunPhase = true);
  // Adds a champion's equipment loadout to what is there; never clears. Hit points change the
  // maximum and the current hit points together, the current never below 1.
  void applyEquipmentMods(const StatMap& mods, const std::vector<std::string>& abilities);

  // --- Buffs and debuffs ------------------------------------------------------------------------
  // Every operation that changes either list rebuilds the buff record before it returns; code that
  // edits a list or an instance in place calls recalculateBuffDebuffBonuses itself.

  // Appends the instance, or merges it into the first one of the same name on the list: that one
  // gains the new stacks (unless its cap is 1) and its duration is restored; its id, category,
  // modifiers and condition stay. Returns the instance now on the list (valid until the list next
  // changes). Buffs and debuffs never merge with each other.
  BuffDebuffInstance& addBuff(BuffDebuffInstance instance);
  BuffDebuffInstance& addDebuff(BuffDebuffInstance instance);
  // The removed instance; null and nothing changed for an unknown id.
  std::optional<BuffDebuffInstance> removeBuff(std::string_view id);
  std::optional<BuffDebuffInstance> removeDebuff(std::string_view id);
  void recalculateBuffDebuffBonuses();
  // The extra manifest ATK of buffs whose combat condition the target meets. Combat adds it on top
  // of the effective manifest ATK, which already counts those buffs once: a met condition counts
  // such a buff twice, an unmet one once.
  int getCombatConditionalManifestAtk(std::string_view manifest, const UnitOnBoard& target) const;
  void addStatusEffect(std::string_view status);
  // A "berserk" status or any feral behaviour: the berserk rules play this unit's battle turn.
  bool isBerserked() const;

  // The three clocks and the bulk removals answer the removed ids in list order, buffs first.
  // End phase of the owner's turn: counts turn-based and stacking instances down.
  std::vector<std::string> tickBuffsDebuffsTurn();
  // Post-combat: counts battle-based instances down.
  std::vector<std::string> tickBuffsDebuffsBattlePhase();
  // After the unit's battle turn: removes end-of-turn instances, and counted instances whose count
  // is missing or below 1 (an until-action one only when its count is present and below 1).
  std::vector<std::string> expireEndOfTurnBuffs();
  // Removes the dispellable buffs (debuffs for cleanse) of that category.
  std::vector<std::string> dispelBuffs(BuffDebuffCategory category);
  std::vector<std::string> cleanseDebuffs(BuffDebuffCategory category);
  // Removes every buff of that name and the first status of that word; answers how many buffs went.
  int removeBuffsByName(std::string_view name);
  // Empties the aura record and drops every instance an aura made; always rebuilds the buff record.
  void clearAuraBonuses();
  // The debuffs' damage over time, one tick per debuff that deals any. Changes nothing.
  std::vector<DamageOverTimeTick> calculateDoT() const;
  // Whether the buff record's manifest ATK matches the buffs alone. Debuffs are deliberately left
  // out, so a unit with a debuff on manifest ATK answers false. Changes nothing.
  bool debugVerifyBuffState() const;

  // --- Shields and damage -----------------------------------------------------------------------

  // The shield goes in front: the newest absorbs first.
  void addShield(ShieldInstance shield);
  void recalculateShieldBonuses();
  // Post-combat tick of every shield; answers the ids of those that ran out, now removed.
  std::vector<std::string> tickShieldsBattlePhase();
  // One map per shield, in list order, for logs and views.
  std::vector<Json> getShieldBreakdown() const;
  // Runs a hit through the shields, newest first; a shield with a filter takes only its manifests
  // (so a hit without manifest reaches only unfiltered shields). Broken shields are removed.
  // Answers the damage left for the unit.
  int processShieldedDamage(int amount, std::optional<std::string_view> manifest);
  // The same walk on copies; nothing changes.
  ShieldPreview previewShieldedDamage(int amount, std::optional<std::string_view> manifest) const;
  bool isDamageImmune() const { return hasAnyAbility(Keyword::damageImmune); }

  // The three ways damage reaches hit points. None consults shields; each leaves hp at 0 rather
  // than below, and a damage-immune unit takes nothing and answers 0.
  // Loses max(1, amount - base def) and answers that loss, even when hp was lower.
  int takeDamage(int amount);
  int takeRawDamage(int amount);
  // Also breaks concealment: a hit of at least 1 removes "Stealthed" and "Invisible".
  int applyDamage(int amount);
  // Without overheal hp + amount is clamped to 0..maxHp, which deliberately also brings an
  // overhealed unit down to its maximum.
  void heal(int amount, bool allowOverheal = false);
  // After damage of that manifest: each rune absorption effect of the card that absorbs it heals
  // the (still living) unit once.
  void processOnDamaged(std::optional<std::string_view> manifest);

 private:
  const CardStats* _stats() const { return card->stats ? &*card->stats : nullptr; }
  bool _isHeldByWater() const;
  int _minAttackDistanceTo(const Position& target) const;
  std::optional<std::string> _bestManifestOf(const std::vector<std::string>& inRange) const;
  // The index in basicAttackManifests of the manifest _bestManifestOf would pick among those that
  // reach that distance; -1 for none.
  int _bestManifestAt(int distance) const;
  // Adds an equip value's whole numbers to the item record; a value that is not a map adds nothing.
  void _applyEffectValue(const Json& value);
  BuffDebuffInstance& _addTo(std::vector<BuffDebuffInstance>& list, BuffDebuffInstance instance);
  // Adds the instance's modifiers, times its stacks, to the record.
  static void _applyBuffDebuffModifiers(UnitBonus& record, const BuffDebuffInstance& instance);
  // Absorbs into `values` (one per shield, in list order), marks the shields the hit reached and
  // answers the damage left.
  int _absorb(std::vector<int>& values, std::vector<bool>& reached, int amount,
              std::optional<std::string_view> manifest) const;
};

using UnitRef = std::shared_ptr<UnitOnBoard>;
// A map keyed by unit instance id in insertion order, its entries in one vector like PositionMap's.
template <typename V>
using IdMap = tsl::ordered_map<std::string, V, std::hash<std::string>, std::equal_to<std::string>,
                               std::allocator<std::pair<std::string, V>>, std::vector<std::pair<std::string, V>>>;
// The match state's registry of the units on the board: every cell a unit covers, one entry per
// footprint cell, and every unit by instance id, in placement order (rules that visit units visit
// them in this order).
using UnitsByPosition = PositionMap<UnitRef>;
using UnitsById = IdMap<UnitRef>;
// A unit as one side last saw it: a fog copy, never changed after it was taken, so a match and its
// clones may share it.
using UnitSnapshot = std::shared_ptr<const UnitOnBoard>;

inline UnitRef makeUnit(CardRef card, std::string instanceId, std::optional<Player> owner, Position position,
                        UnitOptions options = {}) {
  return std::make_shared<UnitOnBoard>(std::move(card), std::move(instanceId), owner, position, options);
}

}  // namespace zv
