/*
 * Tests how a unit on the board picks item slots, accepts or refuses items, and turns what it
 * carries into bonuses. Small builders make a unit with a given number of slots and items with
 * chosen effects; a test then equips through equipItem, which rebuilds the unit's item bonus
 * record, and reads that record back. Writing to equippedItems or killStacks directly skips the
 * rebuild, so a test that needs the numbers afterwards calls recalculateItemBonuses itself. Later
 * tests cover the use, cooldown and kill counters of an EquippedItem, the equipment loadout, which
 * adds to a record of its own, and the match-wide search for possessed items.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/core/models/equipped_item.h"
#include "game/core/models/unit_on_board.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

// The list of kinds may be shorter than count; slots past its end are of kind "any". The unit has
// 2 atk and 10 maximum hit points before items, and later expectations build on those two numbers.
UnitRef unitWithSlots(int count, std::vector<std::string> kinds = {}) {
  return makeUnit(unitCard("Bearer").itemSlots(count, std::move(kinds)), "bearer", Player::player1, {12, 7});
}

// With the defaults the effect counts in both phases and under the plain equip trigger. Tests of
// other triggers pass the third argument and leave the phase unset.
CardEffect equipEffect(Json value, std::optional<std::string> phase = std::nullopt, std::string trigger = "on_equip") {
  return CardEffect{.trigger = std::move(trigger), .value = std::move(value), .phaseCondition = std::move(phase)};
}

// The value is what one kill stack is worth. Leaving maxStacks unset means no cap, which the item
// reports as -1.
CardEffect killEffect(Json value, std::optional<std::int64_t> maxStacks = std::nullopt) {
  return CardEffect{.trigger = "on_equipped_unit_kills", .value = std::move(value), .maxStacks = maxStacks};
}

// Everything a rebuild of the item group touches, to compare a unit before and after.
struct ItemGroup {
  // These are copies, not references into the unit, so a snapshot taken before a refused equip
  // keeps the old numbers. A field newly filled by the rebuild must be added here and in the
  // constructor, or the comparisons would pass over a change in it.
  int atk, def, speed, move, vision, stealthVision, invisibilityVision;
  StatMap manifestAtk, manifestDef, effectiveness;
  std::vector<std::string> abilities;
  std::size_t items;

  explicit ItemGroup(const UnitOnBoard& unit)
      : atk(unit.bonuses[BonusSource::item].atk),
        def(unit.bonuses[BonusSource::item].def),
        speed(unit.bonuses[BonusSource::item].speed),
        move(unit.bonuses[BonusSource::item].move),
        vision(unit.bonuses[BonusSource::item].vision),
        stealthVision(unit.bonuses[BonusSource::item].stealthVision),
        invisibilityVision(unit.bonuses[BonusSource::item].invisibilityVision),
        manifestAtk(unit.bonuses[BonusSource::item].manifestAtk),
        manifestDef(unit.bonuses[BonusSource::item].manifestDef),
        effectiveness(unit.bonuses[BonusSource::item].effectiveness),
        abilities(unit.bonuses[BonusSource::item].grantedAbilities),
        items(unit.equippedItems.size()) {}
  // The defaulted comparison covers each member, including the number of carried items, so an item
  // that slipped in without giving bonuses would still make two snapshots differ.
  friend bool operator==(const ItemGroup&, const ItemGroup&) = default;
};

// --- Slots ----------------------------------------------------------------------------------------

TEST(ItemSlots, ACardThatLeavesItemSlotsUnsetHasNoneHeroOrNot) {
  // The second card is a hero, which shows that hero rank brings no slots by itself. With no slots
  // the search answers -1 rather than a slot index, and the equip check refuses.
  for (const CardRef& card : {CardRef(unitCard()), CardRef(unitCard().hero("king"))}) {
    const UnitRef unit = makeUnit(card, "u", Player::player1, {12, 7});
    EXPECT_EQ(unit->itemSlotCount(), 0);
    EXPECT_FALSE(unit->hasItemSlots());
    EXPECT_FALSE(unit->hasEmptySlot());
    EXPECT_EQ(unit->findSlotForItem(*itemCard().build()), -1);
    EXPECT_FALSE(unit->canEquipItem(*itemCard().build()));
  }
}

// Three slots with two kinds listed leave slot 2 without an entry, and the lookup fills in "any"
// instead of reading past the list.
TEST(ItemSlots, ASlotBeyondTheListOfKindsIsOfKindAny) {
  const UnitRef unit = unitWithSlots(3, {"weapon", "armor"});
  EXPECT_EQ(unit->getSlotType(0), "weapon");
  EXPECT_EQ(unit->getSlotType(1), "armor");
  EXPECT_EQ(unit->getSlotType(2), "any");
  // This card carries no stats at all, and the unit has no owner. The slot getters must cope with
  // both.
  const UnitRef plain = makeUnit(makeCardRef(CardModel{.id = "bare", .type = "unit"}), "p", std::nullopt, {0, 0});
  EXPECT_EQ(plain->itemSlotCount(), 0);
  EXPECT_TRUE(plain->itemSlotTypes().empty());
  // The kind lookup does not test the index against the slot count: slot 0 of a unit with no slots
  // still answers "any". A caller that needs a real slot has to look at itemSlotCount as well.
  EXPECT_EQ(plain->getSlotType(0), "any");
}

// One row of the slot search: a unit with count slots of the given kinds, some of them filled
// beforehand, and an item looking for a place.
struct SlotChoice {
  const char* name;
  int count;
  std::vector<std::string> kinds;
  // Unset means an item without a kind, which has no slot of its own kind to look for and starts
  // with the "any" slots.
  std::optional<std::string> itemKind;
  std::vector<int> occupied;
  // The slot index the search should return, or -1 when no slot is free.
  int expected;
  // GoogleTest finds this function by argument-dependent lookup and prints the case name in a
  // failure instead of the raw bytes of the struct. The other case structs have one for the same
  // reason.
  friend void PrintTo(const SlotChoice& c, std::ostream* out) { *out << c.name; }
};

class ItemSlotChoice : public ::testing::TestWithParam<SlotChoice> {};

// The search goes through up to three preferences, and within each one the lowest free index wins.
// It answers where an item would go, not whether the unit may carry it.
TEST_P(ItemSlotChoice, TakesTheItemsKindThenAnyThenWhateverIsFree) {
  const UnitRef unit = unitWithSlots(GetParam().count, GetParam().kinds);
  // The fillers go straight into the map, past equipItem, so a case can occupy slots without
  // depending on the equip rules that other tests cover.
  for (const int slot : GetParam().occupied) unit->equippedItems.emplace(slot, EquippedItem(itemCard("Filler")));
  EXPECT_EQ(unit->findSlotForItem(*itemCard("Item", GetParam().itemKind).build()), GetParam().expected);
}

// In OwnKindFirst the weapon passes over the free armor slot 0 and takes slot 1. In
// KindlessItemPrefersAny three slots with two kinds make slot 2 an "any" slot, which beats the
// free slots 0 and 1. In SkipsTakenSlots slot 0 is filled, so the second weapon slot is chosen
// ahead of the "any" slot 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemSlotChoice,
    ::testing::Values(SlotChoice{"OwnKindFirst", 3, {"armor", "weapon"}, "weapon", {}, 1},
                      SlotChoice{"AnySlotNext", 2, {"armor", "any"}, "weapon", {}, 1},
                      SlotChoice{"ThenAnyFreeSlot", 2, {"armor", "armor"}, "weapon", {}, 0},
                      SlotChoice{"KindlessItemPrefersAny", 3, {"weapon", "armor"}, std::nullopt, {}, 2},
                      SlotChoice{"KindlessItemTakesAnyFreeSlot", 2, {"weapon", "armor"}, std::nullopt, {}, 0},
                      SlotChoice{"SkipsTakenSlots", 3, {"weapon", "weapon"}, "weapon", {0}, 1},
                      SlotChoice{"EveryoneTaken", 2, {}, std::nullopt, {0, 1}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The slot choice falls back to a slot of another kind, which the equip then refuses: such a unit
// cannot carry the item, so it is offered as no target for it.
TEST(ItemSlots, AWeaponFindsAnArmorSlotThatTheEquipThenRefuses) {
  // With both slots of kind armor, the search ends at its last preference and returns slot 0. A
  // result of 0 or more is therefore not enough to offer the unit as a target; canEquipItem has to
  // agree.
  const UnitRef unit = unitWithSlots(2, {"armor", "armor"});
  const CardRef sword = itemCard("Sword", "weapon");
  EXPECT_EQ(unit->findSlotForItem(*sword), 0);
  EXPECT_FALSE(unit->canEquipItem(*sword));
  // The snapshot shows that equipItem checks the kind before it stores anything: a refusal leaves
  // both the bonuses and the item count as they were.
  const ItemGroup before(*unit);
  EXPECT_FALSE(unit->equipItem(sword, 0));
  EXPECT_EQ(ItemGroup(*unit), before);
}

// All three slots accept any kind, so the refusal of the second weapon comes from the weapon
// already carried and not from a lack of room: two slots are still free. An item without a kind
// does not clash with the sword.
TEST(ItemSlots, AUnitCarriesAtMostOneItemOfEachKind) {
  const UnitRef unit = unitWithSlots(3, {"any", "any", "any"});
  ASSERT_TRUE(unit->equipItem(itemCard("Sword", "weapon"), 0));
  EXPECT_TRUE(unit->hasEmptySlot());
  EXPECT_FALSE(unit->canEquipItem(*itemCard("Axe", "weapon").build()));
  EXPECT_TRUE(unit->canEquipItem(*itemCard("Mail", "armor").build()));
  EXPECT_TRUE(unit->canEquipItem(*itemCard("Charm").build()));
}

// The charm has no kind of its own but sits in the armor slot, and the slot's kind is what counts.
// Mail is then refused although slot 1 is free and of kind "any".
TEST(ItemSlots, AnOccupiedSlotOfAKindCountsAsCarryingThatKind) {
  const UnitRef unit = unitWithSlots(2, {"armor", "any"});
  ASSERT_TRUE(unit->equipItem(itemCard("Charm"), 0));
  EXPECT_TRUE(unit->hasItemInSlotType("armor"));
  // Slot 1 is the "any" slot and is still empty, so the query looks at filled slots and not at the
  // kinds the unit merely has.
  EXPECT_FALSE(unit->hasItemInSlotType("any"));
  EXPECT_FALSE(unit->canEquipItem(*itemCard("Mail", "armor").build()));
}

TEST(ItemSlots, OnlyItemCardsCanBeEquipped) {
  const UnitRef unit = unitWithSlots(1);
  EXPECT_FALSE(unit->canEquipItem(*unitCard("Not An Item").build()));
  // A card of type "equipment" passes the type check as well, so the check must not be narrowed to
  // a single type word.
  EXPECT_TRUE(unit->canEquipItem(*itemCard().card([](CardModel& c) { c.type = "equipment"; }).build()));
}

// One list of restriction words on an item, tried against one bearer.
struct RestrictionCase {
  const char* name;
  std::vector<std::string> restrictions;
  // A function rather than a finished card, so the card is built when the test body calls it. It
  // takes the plain bearer function as well as the small lambdas below.
  std::function<CardRef()> bearer;
  bool admitted;
  friend void PrintTo(const RestrictionCase& c, std::ostream* out) { *out << c.name; }
};

class ItemRestrictions : public ::testing::TestWithParam<RestrictionCase> {};

// The bearers each have one free slot and the crown has no kind, which leaves the restriction list
// as the reason for a refusal.
TEST_P(ItemRestrictions, AdmitOnlyTheUnitsTheyName) {
  const UnitRef unit = makeUnit(GetParam().bearer(), "u", Player::player1, {12, 7});
  const CardRef item = itemCard("Crown").item([&](ItemConfig& c) { c.unitRestrictions = GetParam().restrictions; });
  EXPECT_EQ(unit->canEquipItem(*item), GetParam().admitted);
}

// The restriction cases that name a card id expect this card to have the id "unit_test_bearer".
// Changing the name passed here could change that id and break them.
CardRef bearer() { return unitCard("Bearer").itemSlots(1); }
// An unset rank still makes a hero, just one without a rank. The word "hero" admits it, while a
// word such as "hero_queen" needs the matching rank.
CardRef heroOf(std::optional<std::string> rank) { return unitCard("Hero").itemSlots(1).hero(std::move(rank)); }

// An empty list admits the plain bearer. Otherwise one matching word is enough: in
// AnyWordOfSeveral the plain unit fails "hero_king" but matches by card id. A word can match as a
// hero word, as a card id or as a subtype.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRestrictions,
    ::testing::Values(
        RestrictionCase{"NoneListed", {}, bearer, true},
        RestrictionCase{"QueenAdmitsAQueen", {"hero_queen"}, [] { return heroOf("queen"); }, true},
        RestrictionCase{"QueenRefusesAKing", {"hero_queen"}, [] { return heroOf("king"); }, false},
        RestrictionCase{"QueenRefusesAPlainUnit", {"hero_queen"}, bearer, false},
        RestrictionCase{"HeroAdmitsAnyHero", {"hero"}, [] { return heroOf("jack"); }, true},
        RestrictionCase{"HeroAdmitsAHeroWithoutRank", {"hero"}, [] { return heroOf(std::nullopt); }, true},
        RestrictionCase{"HeroRefusesAPlainUnit", {"hero"}, bearer, false},
        RestrictionCase{"CardIdAdmitsThatCard", {"unit_test_bearer"}, bearer, true},
        RestrictionCase{"CardIdRefusesAnother", {"unit_test_bearer"}, [] { return heroOf("king"); }, false},
        RestrictionCase{"SubtypeAdmitsIt",
                        {"knight"},
                        [] { return CardRef(unitCard("Bearer").itemSlots(1).subtype("knight")); },
                        true},
        RestrictionCase{"AnyWordOfSeveral", {"hero_king", "unit_test_bearer"}, bearer, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Equip and unequip ----------------------------------------------------------------------------

TEST(ItemEquip, EquippingAndUnequippingRebuildTheItemGroup) {
  // The blade goes into slot 1 while slot 0 is free, so equipItem uses the index it is given and
  // does not search. Base atk 2 plus the item's 2 gives 4, and one of the two slots remains empty.
  const UnitRef unit = unitWithSlots(2);
  const CardRef blade = itemCard("Blade").effect(equipEffect(Json{{"atk", 2}}));
  ASSERT_TRUE(unit->equipItem(blade, 1));
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 2);
  EXPECT_EQ(unit->effectiveAtkWithItems(), 4);
  EXPECT_EQ(unit->emptySlotCount(), 1);
  ASSERT_NE(unit->getEquippedItem(1), nullptr);
  EXPECT_EQ(unit->getEquippedItem(1)->card, blade);
  EXPECT_EQ(unit->getEquippedItem(0), nullptr);

  // Unequipping hands the item back to the caller and rebuilds the record without it, so atk falls
  // from 2 to 0. Emptying the same slot again yields nullopt instead of failing.
  const std::optional<EquippedItem> removed = unit->unequipItem(1);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->card, blade);
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 0);
  EXPECT_EQ(unit->unequipItem(1), std::nullopt);
}

// The unit has one slot, so index 0 is taken and index 1 lies past the end. The index -1 matters
// because findSlotForItem returns it when nothing is free, and a caller may pass that result
// straight on.
TEST(ItemEquip, ATakenOrMissingSlotIsRefusedAndNothingChanges) {
  const UnitRef unit = unitWithSlots(1);
  ASSERT_TRUE(unit->equipItem(itemCard("First").effect(equipEffect(Json{{"def", 1}})), 0));
  const ItemGroup before(*unit);
  EXPECT_FALSE(unit->equipItem(itemCard("Second"), 0));
  EXPECT_FALSE(unit->equipItem(itemCard("Second"), 1));
  EXPECT_FALSE(unit->equipItem(itemCard("Second"), -1));
  EXPECT_EQ(ItemGroup(*unit), before);
  EXPECT_EQ(unit->getEquippedItem(0)->card->name, "First");
}

// Slot 2 is filled before slot 0, and the listing keeps that order instead of sorting by slot
// index. Code that needs slot order has to sort for itself.
TEST(ItemEquip, ItemsAreListedInTheOrderEquipped) {
  const UnitRef unit = unitWithSlots(3);
  ASSERT_TRUE(unit->equipItem(itemCard("Late Slot"), 2));
  ASSERT_TRUE(unit->equipItem(itemCard("Early Slot"), 0));
  std::vector<std::string> names;
  for (const EquippedItem* item : unit->getAllEquippedItems()) names.push_back(item->card->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Late Slot", "Early Slot"}));
}

// --- The item group -------------------------------------------------------------------------------

TEST(ItemBonuses, AnEquipValueAddsStatsManifestsAndEffectivenessButNoHitPoints) {
  // The suffix of a key decides where its number goes: "fireAtk" becomes the manifest atk entry
  // "fire", and "healingEff" the effectiveness entry "healing". The "hp" key is passed over, so
  // current and maximum hit points both stay at 10.
  const UnitRef unit = unitWithSlots(1);
  ASSERT_TRUE(unit->equipItem(
      itemCard("Charm").effect(equipEffect(Json{{"atk", 2}, {"fireAtk", 1}, {"healingEff", 3}, {"hp", 5}})), 0));
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 2);
  EXPECT_EQ(unit->bonuses[BonusSource::item].manifestAtk, (StatMap{{"fire", 1}}));
  EXPECT_EQ(unit->bonuses[BonusSource::item].effectiveness, (StatMap{{"healing", 3}}));
  EXPECT_EQ(unit->maxHp(), 10);
  EXPECT_EQ(unit->hp, 10);
}

// The numbers are chosen so that a skipped field shows. The speed 2.0 is a JSON float and the move
// "3" is text, so neither counts: the final speed of 1 comes from the lens alone and the move of 1
// from the stat mods alone.
TEST(ItemBonuses, EveryFieldAndTheStatModsCountOnlyWholeNumbers) {
  const UnitRef unit = unitWithSlots(2);
  CardEffect withMods = equipEffect(Json{{"def", 1}, {"speed", 2.0}, {"move", "3"}}, std::nullopt, "passive");
  withMods.statMods = StatModTemplate{.statChanges = {{"move", 1}, {"slashDef", 2}}};
  ASSERT_TRUE(unit->equipItem(itemCard("Boots").effect(withMods), 0));
  // The two items use the triggers "passive" and "passive_while_equipped", which feed the record
  // just as "on_equip" does. The long suffix "Effectiveness" is read like the short "Eff".
  ASSERT_TRUE(unit->equipItem(itemCard("Lens").effect(equipEffect(Json{{"visionRange", 1},
                                                                       {"stealthVisionRange", 2},
                                                                       {"invisibilityVisionRange", 3},
                                                                       {"stabEffectiveness", 4},
                                                                       {"speed", 1}},
                                                                  std::nullopt, "passive_while_equipped")),
                              1));
  EXPECT_EQ(unit->bonuses[BonusSource::item].def, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::item].speed, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::item].move, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::item].manifestDef, (StatMap{{"slash", 2}}));
  EXPECT_EQ(unit->bonuses[BonusSource::item].vision, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::item].stealthVision, 2);
  EXPECT_EQ(unit->bonuses[BonusSource::item].invisibilityVision, 3);
  EXPECT_EQ(unit->bonuses[BonusSource::item].effectiveness, (StatMap{{"stab", 4}}));

  // A second rebuild with nothing changed must give the same record. If it added to the old values
  // instead of starting afresh, def would go from 1 to 2 here.
  const ItemGroup once(*unit);
  unit->recalculateItemBonuses();
  EXPECT_EQ(ItemGroup(*unit), once);
}

// One phase word and whether an effect carrying it counts in each of the two phases.
struct ItemPhaseCase {
  const char* name;
  std::optional<std::string> condition;
  bool countsInSun;
  bool countsInMoon;
  friend void PrintTo(const ItemPhaseCase& c, std::ostream* out) { *out << c.name; }
};

class ItemPhaseConditions : public ::testing::TestWithParam<ItemPhaseCase> {};

// The phase condition governs the whole effect: its abilities come and go together with its stats.
TEST_P(ItemPhaseConditions, CountOnlyInTheirPartOfTheCycle) {
  const UnitRef unit = unitWithSlots(1);
  CardEffect effect = equipEffect(Json{{"atk", 3}}, GetParam().condition);
  effect.abilities = std::vector<std::string>{"night_sight"};
  ASSERT_TRUE(unit->equipItem(itemCard("Moonstone").effect(effect), 0));
  // The Sun pass runs first on the same unit, so for a sun effect the Moon pass also shows that
  // the rebuild takes away what the earlier one gave.
  for (const bool sun : {true, false}) {
    unit->recalculateItemBonuses(sun);
    const bool counts = sun ? GetParam().countsInSun : GetParam().countsInMoon;
    EXPECT_EQ(unit->bonuses[BonusSource::item].atk, counts ? 3 : 0) << (sun ? "Sun" : "Moon");
    EXPECT_EQ(unit->hasAnyAbility("night_sight"), counts) << (sun ? "Sun" : "Moon");
  }
}

// An unset condition and an unknown word behave alike: "dusk" restricts nothing, so a misspelt
// phase counts in both phases instead of switching the effect off.
INSTANTIATE_TEST_SUITE_P(Cases, ItemPhaseConditions,
                         ::testing::Values(ItemPhaseCase{"None", std::nullopt, true, true},
                                           ItemPhaseCase{"Sun", "sun", true, false},
                                           ItemPhaseCase{"Moon", "moon", false, true},
                                           ItemPhaseCase{"AnyOtherWord", "dusk", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// equipItem is not told the phase, and its rebuild counts sun effects: atk 1 is in and def 1 is
// out. A caller that equips during the Moon gets the moon numbers after
// recalculateItemBonuses(false).
TEST(ItemBonuses, AnItemEquippedInTheMoonCountsItsSunEffectsUntilTheShift) {
  const UnitRef unit = unitWithSlots(1);
  ASSERT_TRUE(unit->equipItem(
      itemCard("Sunstone").effect(equipEffect(Json{{"atk", 1}}, "sun")).effect(equipEffect(Json{{"def", 1}}, "moon")),
      0));
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::item].def, 0);
}

// The trigger decides about the stats only: atk 5 stays out while the ability comes in. The
// ability is listed twice on the effect but once in the record, because the rebuild drops
// duplicates.
TEST(ItemBonuses, OtherTriggersAddNoStatsButGrantTheirAbilities) {
  const UnitRef unit = unitWithSlots(1);
  CardEffect ability = equipEffect(Json{{"atk", 5}}, std::nullopt, "activated_ability");
  ability.abilities = std::vector<std::string>{"flying", "flying"};
  ASSERT_TRUE(unit->equipItem(itemCard("Wings").effect(ability), 0));
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 0);
  EXPECT_EQ(unit->bonuses[BonusSource::item].grantedAbilities, (std::vector<std::string>{"flying"}));
}

// With no stacks the value is multiplied by 0. Three stacks give atk 3 * 1 = 3, slash 3 * 2 = 6
// and stealth vision 3 * 1 = 3. The "moon" condition is ignored, since the rebuild below runs for
// the Sun, and "hp" adds nothing here either.
TEST(ItemBonuses, KillStacksMultiplyTheKillValueInEveryPhase) {
  const UnitRef unit = unitWithSlots(1);
  CardEffect growth = killEffect(Json{{"atk", 1}, {"slashAtk", 2}, {"stealthVisionRange", 1}, {"hp", 4}});
  growth.phaseCondition = "moon";
  ASSERT_TRUE(unit->equipItem(itemCard("Trophy").effect(growth), 0));
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 0);

  // getEquippedItem returns a pointer into the unit, so this changes the carried item itself.
  // Setting the counter does not touch the bonuses; the rebuild on the next line does.
  unit->getEquippedItem(0)->killStacks = 3;
  unit->recalculateItemBonuses(true);
  EXPECT_EQ(unit->bonuses[BonusSource::item].atk, 3);
  EXPECT_EQ(unit->bonuses[BonusSource::item].manifestAtk, (StatMap{{"slash", 6}}));
  EXPECT_EQ(unit->bonuses[BonusSource::item].stealthVision, 3);
  EXPECT_EQ(unit->maxHp(), 10);
}

// --- The equipped item ----------------------------------------------------------------------------

TEST(EquippedItemUses, AnItemWithTwoUsesIsSpentByTheSecond) {
  // use() returns whether the item is now spent. The counter goes 2, 1, 0, so the first call
  // answers false and the second true. The activate cost is set because an item without one could
  // not activate in the first place.
  EquippedItem item(itemCard("Wand").item([](ItemConfig& c) {
    c.uses = 2;
    c.activateCost = 1;
  }));
  EXPECT_EQ(item.remainingUses, 2);
  EXPECT_TRUE(item.canActivate());
  EXPECT_FALSE(item.use());
  EXPECT_TRUE(item.use());
  EXPECT_EQ(item.remainingUses, 0);
  EXPECT_FALSE(item.canActivate());
}

// The value -1 stands for unlimited uses and is not counted down. A consumable is spent by its
// first use although its counter also stays at -1, so callers must go by the return value and not
// by the counter.
TEST(EquippedItemUses, UnlimitedUsesStayUnlessTheItemIsConsumable) {
  EquippedItem lasting(itemCard("Staff"));
  EXPECT_FALSE(lasting.use());
  EXPECT_EQ(lasting.remainingUses, -1);
  EquippedItem potion(itemCard("Potion").item([](ItemConfig& c) { c.consumable = true; }));
  EXPECT_TRUE(potion.use());
  EXPECT_EQ(potion.remainingUses, -1);
}

// A cost of 0 still makes the item activatable; what matters is that a cost is set at all, as the
// plain item without one shows. The cooldown of 2 blocks the next activation until it is back at
// 0.
TEST(EquippedItemUses, AUseStartsTheCooldownAndOnlyItemsWithAnActivateCostActivate) {
  EquippedItem item(itemCard("Horn").item([](ItemConfig& c) {
    c.cooldownTurns = 2;
    c.activateCost = 0;
  }));
  EXPECT_FALSE(item.use());
  EXPECT_EQ(item.currentCooldown, 2);
  EXPECT_FALSE(item.canActivate());
  item.currentCooldown = 0;
  EXPECT_TRUE(item.canActivate());
  EXPECT_FALSE(EquippedItem(itemCard("Plain")).canActivate());

  // The unit-level query is true once a carried item can activate. The item is put in with its
  // cooldown already at 0 and goes straight into the map, since no bonuses are needed.
  const UnitRef unit = unitWithSlots(1);
  EXPECT_FALSE(unit->hasActivatableItems());
  unit->equippedItems.emplace(0, item);
  EXPECT_TRUE(unit->hasActivatableItems());
}

// The first kill effect sets the cap at 2, and the 9 of the second is not used. At 2 of 2 stacks
// no more can be gained.
TEST(EquippedItemKills, StacksGrowUpToTheCapOfTheFirstKillEffect) {
  EquippedItem capped(itemCard("Trophy").effect(killEffect(Json{{"atk", 1}}, 2)).effect(killEffect(Json{}, 9)));
  EXPECT_EQ(capped.maxKillStacks(), 2);
  EXPECT_TRUE(capped.canGainKillStacks());
  capped.killStacks = 2;
  EXPECT_FALSE(capped.canGainKillStacks());

  // Without a cap the item still gains at 50 stacks. The second constructor argument supplies the
  // counters, so a test can start from a later state.
  EquippedItem uncapped(itemCard("Skull").effect(killEffect(Json{{"atk", 1}})), {.killStacks = 50});
  EXPECT_EQ(uncapped.maxKillStacks(), -1);
  EXPECT_TRUE(uncapped.canGainKillStacks());

  // An item with no kill effect also reports -1, so that value alone does not mean unlimited
  // growth. canGainKillStacks has to be asked as well.
  EquippedItem none(itemCard("Plain"));
  EXPECT_EQ(none.maxKillStacks(), -1);
  EXPECT_FALSE(none.canGainKillStacks());
}

// The item itself tells where it goes when it is taken off; whoever removes it has to read the
// destination and move the card.
TEST(EquippedItemDestination, APossessedItemReturnsToTheHandAndAnyOtherIsScrapped) {
  const EquippedItem possessed(itemCard("Soul Blade").item([](ItemConfig& c) {
    c.possessed = true;
    c.possessedHp = 7;
  }));
  EXPECT_EQ(possessed.getDestinationOnUnequip(), ItemDestination::hand);
  EXPECT_EQ(possessed.possessedHp, 7);
  // This card also carries 7 possessed hit points but lacks the possessed flag, so the equipped
  // item leaves the field unset. The flag, not the number, switches it on.
  const EquippedItem plain(itemCard("Blade").item([](ItemConfig& c) { c.possessedHp = 7; }));
  EXPECT_EQ(plain.getDestinationOnUnequip(), ItemDestination::scrap);
  EXPECT_EQ(plain.possessedHp, std::nullopt);
}

// --- The equipment loadout ------------------------------------------------------------------------

TEST(EquipmentLoadout, AddsToWhatIsThereAndMovesTheCurrentHitPointsWithTheMaximum) {
  // The champion has no item slots, so the loadout cannot depend on them. It fills the equipment
  // record, which is separate from the item record.
  const UnitRef champion = unitWithSlots(0);
  // Unlike an item value, the loadout does count "hp": the maximum rises from 10 to 13 and the
  // current points rise with it. "Effectiveness" and "Eff" are both read as suffixes, and "luck"
  // fits neither, so it appears in none of the maps compared below.
  champion->applyEquipmentMods({{"hp", 3},
                                {"atk", 1},
                                {"def", 2},
                                {"speed", 1},
                                {"move", 1},
                                {"visionRange", 2},
                                {"fireAtk", 2},
                                {"crushDef", 1},
                                {"healingEffectiveness", 2},
                                {"weaponEff", 1},
                                {"luck", 9}},
                               {"regeneration"});
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].hp, 3);
  EXPECT_EQ(champion->hp, 13);
  EXPECT_EQ(champion->maxHp(), 13);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].atk, 1);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].def, 2);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].speed, 1);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].move, 1);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].vision, 2);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].manifestAtk, (StatMap{{"fire", 2}}));
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].manifestDef, (StatMap{{"crush", 1}}));
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].effectiveness, (StatMap{{"healing", 2}, {"weapon", 1}}));

  // A second call adds to the record instead of replacing it: hp 3 - 2 = 1 and atk 1 + 1 = 2, with
  // current hit points going from 13 to 11. "regeneration" is granted again but stays listed once.
  champion->applyEquipmentMods({{"hp", -2}, {"atk", 1}}, {"regeneration", "taunt"});
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].hp, 1);
  EXPECT_EQ(champion->hp, 11);
  EXPECT_EQ(champion->maxHp(), 11);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].atk, 2);
  EXPECT_EQ(champion->bonuses[BonusSource::equipment].grantedAbilities,
            (std::vector<std::string>{"regeneration", "taunt"}));
}

// A piece that takes more hit points than a wounded champion has left leaves it standing on one,
// while the maximum drops by all of it.
TEST(EquipmentLoadout, APieceTakingHitPointsNeverLeavesTheChampionBelowOne) {
  // Taking 6 from the 4 points left would give -2, which is raised to 1. The maximum has no such
  // floor here and goes from 10 to 4.
  const UnitRef champion = unitWithSlots(0);
  champion->hp = 4;
  champion->applyEquipmentMods({{"hp", -6}}, {});
  EXPECT_EQ(champion->hp, 1);
  EXPECT_EQ(champion->maxHp(), 4);
  // The points swallowed by the floor are not remembered. Giving the 6 back counts from the 1 that
  // was left, so the champion ends on 7 and not on the 4 it started with.
  champion->applyEquipmentMods({{"hp", 6}}, {});
  EXPECT_EQ(champion->hp, 7);
  EXPECT_EQ(champion->maxHp(), 10);
}

// --- Possessed items in play ----------------------------------------------------------------------

class PossessedItems : public test::MatchTest {};

// The search needs three things to agree: the card id, the possessed flag and the side that owns
// the bearer. The assertions change one of them at a time.
TEST_F(PossessedItems, AreFoundOnlyOnTheSidesOwnUnits) {
  // Both cards share one id, and only this one has the possessed flag, so a search that compared
  // ids alone would already answer true for the copy.
  const CardRef soulBlade =
      itemCard("Soul Blade").id("item_soul_blade").item([](ItemConfig& c) { c.possessed = true; });
  const CardRef copy = itemCard("Soul Blade").id("item_soul_blade");
  // Two slots let the copy stay equipped while the possessed blade is added, so the second answer
  // changes because of the flag and not because the copy was removed.
  const UnitRef mine = match.unit(Player::player1, {12, 7}, unitCard("Bearer").itemSlots(2));
  EXPECT_FALSE(match->isPossessedItemEquipped("item_soul_blade", Player::player1));
  ASSERT_TRUE(mine->equipItem(copy, 0));
  EXPECT_FALSE(match->isPossessedItemEquipped("item_soul_blade", Player::player1));
  ASSERT_TRUE(mine->equipItem(soulBlade, 1));
  EXPECT_TRUE(match->isPossessedItemEquipped("item_soul_blade", Player::player1));
  EXPECT_FALSE(match->isPossessedItemEquipped("item_soul_blade", Player::player2));
  EXPECT_FALSE(match->isPossessedItemEquipped("item_other", Player::player1));
}

}  // namespace
}  // namespace zv
