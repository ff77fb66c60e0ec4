/*
 * Checks what a champion's equipped pieces add up to and how the equipment screen words it. A
 * small catalogue made here feeds the functions that sum stat changes, gather abilities, list what
 * may go in a slot and find what is worn there. Loadouts map a slot number to a piece id, and the
 * catalogue turns that id into a definition; an id it does not know is passed over. The last two
 * tests check the text for base stats and for single changes.
 */
#include "world/equipment_loadout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zv::world {
namespace {

using namespace equipment_loadout;

// The changes come as a list of pairs because their order matters: they are inserted one by one,
// and the sums are later compared in order.
EquipmentDef loadoutPiece(std::string id, std::string name, std::string slot,
                          std::vector<std::pair<std::string, std::int64_t>> mods,
                          std::vector<std::string> abilities = {}) {
  EquipmentDef piece;
  piece.id = std::move(id);
  piece.name = std::move(name);
  piece.slot = std::move(slot);
  for (auto& [key, amount] : mods) piece.statMods.insert_or_assign(key, amount);
  piece.grantedAbilities = std::move(abilities);
  return piece;
}

// The pieces are chosen to overlap: wand and lens both change hp, by 5 and -1, and both grant
// first_strike, so summing and removing duplicates can be seen. The pendant's speed of 0 is a
// change without effect.
EquipmentCatalog loadoutCatalog() {
  EquipmentCatalog catalog;
  for (EquipmentDef piece : {
           loadoutPiece("wand", "Wand", "weapon", {{"voidAtk", 2}, {"hp", 5}}, {"first_strike"}),
           loadoutPiece("staff", "Apprentice Staff", "weapon", {{"magicAtk", 1}}),
           loadoutPiece("lens", "Seer's Lens", "accessory", {{"visionRange", 2}, {"hp", -1}}, {"first_strike"}),
           loadoutPiece("pendant", "Augur's Pendant", "accessory", {{"speed", 0}}, {"foresight"}),
       }) {
    catalog.insert_or_assign(piece.id, piece);
  }
  return catalog;
}

std::vector<std::string> namesOf(const std::vector<EquipmentDef>& pieces) {
  std::vector<std::string> names;
  for (const EquipmentDef& piece : pieces) names.push_back(piece.name);
  return names;
}

TEST(ChampionLoadout, SumsKnownPiecesInSlotOrderAndListsEachAbilityOnce) {
  WorldState::Loadout loadout;
  // Slot 2 is filled before slot 0 on purpose, as the order of the sums depends on it.
  loadout.insert_or_assign(2, "lens");
  loadout.insert_or_assign(0, "wand");
  loadout.insert_or_assign(3, "eq_gone");  // no longer in the catalogue: adds nothing
  const auto sums = summedMods(loadout, loadoutCatalog());
  const std::vector<std::pair<std::string, std::int64_t>> got(sums.begin(), sums.end());
  // The lens went into the loadout first, so its visionRange and hp lead, and the wand's voidAtk
  // follows. The hp keeps its first place while the wand raises it: -1 + 5 = 4.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int64_t>>{{"visionRange", 2}, {"hp", 4}, {"voidAtk", 2}}));
  EXPECT_EQ(grantedAbilities(loadout, loadoutCatalog()), std::vector<std::string>{"first_strike"});
  EXPECT_TRUE(summedMods({}, loadoutCatalog()).empty());
}

TEST(ChampionLoadout, OffersOwnedPiecesOfTheKindNotWornElsewhere) {
  WorldState world;
  // The last id is owned but has no definition, so it turns up in none of the lists below.
  for (const char* id : {"wand", "staff", "lens", "pendant", "eq_unknown"}) world.ownedEquipment.insert(id);
  world.championLoadout.insert_or_assign(2, "lens");
  const EquipmentCatalog catalog = loadoutCatalog();
  // The wand was added first but comes second: the pieces are expected by name.
  EXPECT_EQ(namesOf(ownedForSlot(world, catalog, "weapon", 0)), (std::vector<std::string>{"Apprentice Staff", "Wand"}));
  // The lens worn in slot 2 stays on offer there, but not for the other accessory slot.
  EXPECT_EQ(namesOf(ownedForSlot(world, catalog, "accessory", 2)),
            (std::vector<std::string>{"Augur's Pendant", "Seer's Lens"}));
  EXPECT_EQ(namesOf(ownedForSlot(world, catalog, "accessory", 3)), std::vector<std::string>{"Augur's Pendant"});
  EXPECT_TRUE(ownedForSlot(world, catalog, "armor", 1).empty());
  // With an empty catalogue no owned id can be resolved, so nothing is on offer.
  EXPECT_TRUE(ownedForSlot(world, {}, "weapon", 0).empty());
}

TEST(ChampionLoadout, AnEquippedIdWithoutADefinitionShowsAsEmpty) {
  WorldState::Loadout loadout;
  loadout.insert_or_assign(0, "wand");
  loadout.insert_or_assign(1, "eq_gone");
  EXPECT_EQ(equippedIn(loadout, loadoutCatalog(), 0)->name, "Wand");
  // Slot 1 holds an id without a definition and slot 2 holds nothing; the caller sees no
  // difference.
  EXPECT_FALSE(equippedIn(loadout, loadoutCatalog(), 1));
  EXPECT_FALSE(equippedIn(loadout, loadoutCatalog(), 2));
  EXPECT_EQ(emptySlotIcon(0), "🗡️");
  EXPECT_EQ(emptySlotIcon(1), "🛡️");
  EXPECT_EQ(emptySlotIcon(3), "💍");
}

TEST(ChampionLoadout, BaseLinesAddTheBonusOnlyWhenThereIsOne) {
  // Only hp and move are set. The other rows show what a fresh CardStats yields, among them a
  // Vision of 5.
  CardModel fool;
  fool.stats = CardStats{};
  fool.stats->hp = 30;
  fool.stats->move = 2;
  tsl::ordered_map<std::string, std::int64_t> mods;
  mods["hp"] = 5;
  mods["move"] = -1;
  mods["speed"] = 0;
  // Five rows come back whatever the changes contain: speed has an entry in the map but no row.
  const std::vector<BaseLine> lines = baseLines(&fool, mods);
  ASSERT_EQ(lines.size(), 5U);
  struct Row {
    std::string label;
    std::int64_t base;
    std::string bonus;
  };
  // The bonus text carries the change and the total, 30 + 5 = 35 and 2 - 1 = 1. It is empty for a
  // stat that no change touches.
  const std::vector<Row> expected{
      {"HP", 30, "  +5 = 35"}, {"Magic ATK", 0, ""}, {"Void ATK", 0, ""}, {"Move", 2, "  -1 = 1"}, {"Vision", 5, ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(lines[i].label, expected[i].label);
    EXPECT_EQ(lines[i].base, expected[i].base);
    EXPECT_EQ(bonusText(lines[i]), expected[i].bonus);
  }
  // Neither a missing card nor one without stats is an error; both give no rows.
  EXPECT_TRUE(baseLines(nullptr, mods).empty());
  CardModel statless;
  EXPECT_TRUE(baseLines(&statless, mods).empty());
}

TEST(ChampionLoadout, ChipsSignEveryAmountButNegatives) {
  EXPECT_EQ(modChipText("voidAtk", 2), "+2 Void ATK");
  // Zero takes a plus sign too.
  EXPECT_EQ(modChipText("speed", 0), "+0 Speed");
  EXPECT_EQ(modChipText("move", -1), "-1 Move");
}

}  // namespace
}  // namespace zv::world
