/*
 * Checks how a saved world is read from JSON, changed by play and written back, and how its item
 * ids become rows and actions through the item catalogue. Most tests build a world from inline
 * JSON or by hand, run one operation and compare whole fields, so order and stray entries count
 * too. The catalogue tests install an asset bundle as the shared instance, run the loaders to
 * completion on a virtual scheduler and then clear the instance, an order the loaders depend on.
 * The last test does this with the shipped assets and checks the references between items,
 * equipment, decks and recipes.
 */
#include "world/world_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/story/ai_deck.h"
#include "game/story/alchemy_recipe.h"
#include "support/record_json.h"
#include "support/test_paths.h"
#include "world/equipment.h"

namespace zv::world {
namespace {

using test::keysOf;
using test::typeErrorPath;

// Catches nothing, so an error thrown for a value of the wrong kind travels on to typeErrorPath,
// which the wrong-kind test needs in order to see the key's path.
WorldState worldOf(std::string_view text) { return WorldState::fromJson(parseJson(text)); }

// Joins id and label with a colon, so one list comparison checks both fields and the order of the
// actions: {"drink", "Drink"} becomes "drink:Drink".
std::vector<std::string> actionIds(const std::vector<ItemAction>& actions) {
  std::vector<std::string> ids;
  for (const ItemAction& action : actions) ids.push_back(action.id + ":" + action.label);
  return ids;
}

TEST(WorldState, AFreshWorldCarriesTheStartingItemsAndGear) {
  const Json json = WorldState::fresh().toJson();
  // The expected names are not in alphabetical order, so this fixes the order in which toJson
  // writes its keys as well as their presence.
  EXPECT_EQ(keysOf(json),
            (std::vector<std::string>{"inventory", "flags", "vars", "ownedEquipment", "championLoadout"}));
  EXPECT_EQ(json["inventory"], parseJson(R"({"health_potion": 2, "coin_pouch": 1, "map_fragment": 1})"));
  EXPECT_EQ(json["flags"], Json::array());
  EXPECT_EQ(json["vars"], parseJson(R"({"cycle": 1})"));
  EXPECT_EQ(json["ownedEquipment"],
            parseJson(R"(["eq_apprentice_staff", "eq_voidpiercer_wand", "eq_star_mantle", "eq_wanderers_boots",
                          "eq_seers_lens", "eq_augurs_pendant"])"));
  // Slots are integers in memory but JSON object keys are text, so slot 0 is written as "0" and
  // has to be parsed back on reading.
  EXPECT_EQ(json["championLoadout"], parseJson(R"({"0": "eq_apprentice_staff"})"));
  // The round trip compares whole worlds, so a field that toJson writes in a form fromJson reads
  // differently fails here even when its own check above passes.
  EXPECT_EQ(WorldState::fromJson(json), WorldState::fresh());
}

TEST(WorldState, ReadsASaveAsItStandsTruncatingCountsAndMergingDuplicates) {
  // Reading does not apply the above-zero rule that addItem keeps: 2.9 is cut to 2, while the 0
  // and the -3 stay as entries. Among the slot keys "+3" reads as 3 and "-1" as -1. Both "left
  // hand" and "99999999999" land on slot 0, where the later entry replaces the pendant with the
  // boots.
  const WorldState world = worldOf(R"({
    "inventory": {"health_potion": 2.9, "ghost": 0, "debt": -3},
    "flags": ["met_zephyr", "met_zephyr", "library_open"],
    "vars": {"cycle": 7, "link.zephyr": 2.5, "mood": "sunny"},
    "ownedEquipment": ["eq_star_mantle", "eq_star_mantle"],
    "championLoadout": {"2": "eq_star_mantle", "+3": "eq_seers_lens", "-1": "odd", "left hand": "eq_augurs_pendant",
                        "99999999999": "eq_wanderers_boots"}
  })");
  EXPECT_EQ(world.inventory, (WorldState::Inventory{{"health_potion", 2}, {"ghost", 0}, {"debt", -3}}));
  // Copied to a vector so that order counts: the repeated flag keeps its first place, and
  // library_open follows it although it sorts earlier in the alphabet.
  EXPECT_EQ(std::vector<std::string>(world.flags.begin(), world.flags.end()),
            (std::vector<std::string>{"met_zephyr", "library_open"}));
  // A var keeps the JSON value it was given, so the fraction survives here while an inventory
  // count loses its own.
  EXPECT_EQ(world.vars.at("link.zephyr"), Json(2.5));
  EXPECT_EQ(world.vars.at("mood"), Json("sunny"));
  EXPECT_EQ(world.ownedEquipment.size(), 1u);
  // A key that is no decimal integer, or one too large for a slot, stands for slot 0; the last of
  // them wins.
  EXPECT_EQ(world.championLoadout,
            (WorldState::Loadout{{2, "eq_star_mantle"}, {3, "eq_seers_lens"}, {-1, "odd"}, {0, "eq_wanderers_boots"}}));
}

TEST(WorldState, AnEmptyObjectIsAnEmptyWorld) {
  // A missing key gives an empty container and not the starting items of fresh(), so a reader
  // cannot count on a potion or a cycle var being there.
  const WorldState world = worldOf("{}");
  EXPECT_TRUE(world.inventory.empty());
  EXPECT_TRUE(world.flags.empty());
  EXPECT_TRUE(world.vars.empty());
  EXPECT_TRUE(world.ownedEquipment.empty());
  EXPECT_TRUE(world.championLoadout.empty());
}

TEST(WorldState, AValueOfTheWrongKindNamesItsKey) {
  // Paths join object keys with dots and list positions with zero-based brackets, so the second
  // flag is "flags[1]". The count 1e300 is a number, yet it does not fit a 64-bit integer and is
  // refused like text; an oversized slot key, in contrast, is accepted as slot 0.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"inventory": []})", "inventory"},
      {R"({"inventory": {"health_potion": "two"}})", "inventory.health_potion"},
      {R"({"inventory": {"health_potion": 1e300}})", "inventory.health_potion"},
      {R"({"flags": "met_zephyr"})", "flags"},
      {R"({"flags": ["met_zephyr", 3]})", "flags[1]"},
      {R"({"vars": [1]})", "vars"},
      {R"({"ownedEquipment": [true]})", "ownedEquipment[0]"},
      {R"({"championLoadout": {"0": 5}})", "championLoadout.0"},
      {R"({"championLoadout": ["eq_apprentice_staff"]})", "championLoadout"},
  };
  for (const auto& [text, path] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(typeErrorPath([text = text] { worldOf(text); }), path);
  }
}

TEST(WorldState, AddingKeepsEveryCountAboveZero) {
  WorldState world;
  world.inventory = {{"health_potion", 1}, {"map_fragment", 1}};
  // One minus one leaves zero, and the entry is erased instead of staying behind with a count of
  // 0.
  world.addItem("health_potion", -1);
  EXPECT_FALSE(world.inventory.contains("health_potion"));
  // Taking from an item the pack lacks must not leave a debt of -3, and adding 0 must not create
  // an empty entry.
  world.addItem("coin_pouch", -3);
  EXPECT_FALSE(world.inventory.contains("coin_pouch"));
  world.addItem("coin_pouch", 0);
  EXPECT_FALSE(world.inventory.contains("coin_pouch"));
  world.addItem("golden_apple", 2);
  world.addItem("golden_apple", 3);
  EXPECT_EQ(world.inventory.at("golden_apple"), 5);
  // Five plus the largest 64-bit value would overflow, so the sum stops at that largest value.
  world.addItem("golden_apple", std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(world.inventory.at("golden_apple"), std::numeric_limits<std::int64_t>::max());
  // At the other end, one plus the smallest value is far below zero, so the entry is erased just
  // as it is for a small debt.
  world.addItem("map_fragment", std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(world.inventory.contains("map_fragment"));
}

TEST(WorldState, TheLoadoutListsItsPiecesInTheOrderTheirSlotsWereFirstFilled) {
  WorldState world;
  // equipGear answers with the piece now in the slot, here one that was empty before. unequipGear
  // answers with the piece it took out, or with nothing when the slot holds none.
  EXPECT_EQ(world.equipGear(1, "b"), "b");
  EXPECT_EQ(world.unequipGear(1), "b");
  EXPECT_EQ(world.unequipGear(1), std::nullopt);
  world.equipGear(3, "lens");
  world.equipGear(0, "staff");
  // Replacing the lens in slot 3 keeps that slot's place in the list, so the pendant comes before
  // the staff in slot 0. Emptying slot 3 gives the place up, and filling it again puts the lens
  // last.
  world.equipGear(3, "pendant");
  EXPECT_EQ(world.loadoutEquipmentIds(), (std::vector<std::string>{"pendant", "staff"}));
  world.unequipGear(3);
  world.equipGear(3, "lens");
  EXPECT_EQ(world.loadoutEquipmentIds(), (std::vector<std::string>{"staff", "lens"}));
}

TEST(ItemDef, ReadsItsKeysWithTheQuestionMarkDefaults) {
  const ItemDef bare = test::readRecord<ItemDef>("{}");
  EXPECT_EQ(bare.id, "?");
  EXPECT_EQ(bare.name, "?");
  EXPECT_EQ(bare.icon, "❔");
  EXPECT_EQ(bare.description, "");
  EXPECT_EQ(bare.grantsRecipe, std::nullopt);
  // Without "actions" an item can be examined and dropped; an empty list offers nothing.
  EXPECT_EQ(actionIds(bare.actions), (std::vector<std::string>{"examine:Examine", "drop:Drop"}));
  EXPECT_TRUE(test::readRecord<ItemDef>(R"({"actions": []})").actions.empty());
  const ItemDef potion = test::readRecord<ItemDef>(R"({
    "id": "health_potion", "name": "Health Potion", "icon": "🧪", "description": "Red and warm.",
    "actions": [{"id": "drink", "label": "Drink"}, {}], "grantsRecipe": "brew_health_potion"})");
  // The second action is an empty object and takes "examine" and "Examine" as its id and label, so
  // a blank entry still gives a working action.
  EXPECT_EQ(actionIds(potion.actions), (std::vector<std::string>{"drink:Drink", "examine:Examine"}));
  EXPECT_EQ(potion.grantsRecipe, "brew_health_potion");
  EXPECT_EQ(typeErrorPath([] { test::readRecord<ItemDef>(R"({"actions": [{"label": 1}]})"); }), "actions[0].label");
  EXPECT_EQ(typeErrorPath([] { test::readRecord<ItemDef>(R"({"grantsRecipe": true})"); }), "grantsRecipe");
}

// Holds a pack of four items that differ in what the catalogue knows: one with a description, one
// with its own actions, one with an explicitly empty action list, and "mystery", which has no
// definition at all.
class ItemActions : public ::testing::Test {
 protected:
  ItemActions() {
    world.inventory = {{"coin_pouch", 1}, {"health_potion", 2}, {"note", 1}, {"mystery", 3}};
    catalog.insert_or_assign("coin_pouch",
                             ItemDef{.id = "coin_pouch", .name = "Coin Pouch", .icon = "👛", .description = "Jingles."});
    catalog.insert_or_assign("health_potion", ItemDef{.id = "health_potion",
                                                      .name = "Health Potion",
                                                      .icon = "🧪",
                                                      .actions = {{"use", "Drink"}, {"examine", "Examine"}}});
    catalog.insert_or_assign("note", ItemDef{.id = "note", .name = "Folded Note", .actions = {}});
  }

  // Builds the rows anew from the current world on each call, so a row asked for after an action
  // carries the new count. An absent id records a failure and gives a blank row, which lets the
  // rest of the test run.
  InvItem row(const std::string& id) const {
    for (const InvItem& item : inventoryItems(world, catalog))
      if (item.id == id) return item;
    ADD_FAILURE() << "no row " << id;
    return {};
  }

  WorldState world;
  ItemCatalog catalog;
};

TEST_F(ItemActions, RowsFollowTheInventoryAndShowTheIdOfAnItemTheCatalogueLacks) {
  // The rows keep the order in which the pack was filled: note comes before mystery, which sorting
  // by id would turn round.
  const std::vector<InvItem> rows = inventoryItems(world, catalog);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            (InvItem{.id = "coin_pouch", .name = "Coin Pouch", .icon = "👛", .description = "Jingles.", .count = 1}));
  EXPECT_EQ(rows[1].count, 2);
  // Without a definition the id serves as the name and the question mark as the icon. The count of
  // 3 is kept, so an unknown item stays visible, but it offers no actions.
  EXPECT_EQ(rows[3], (InvItem{.id = "mystery", .name = "mystery", .icon = "❔", .count = 3}));
  EXPECT_TRUE(rows[3].actions.empty());
}

TEST_F(ItemActions, DropExamineAndUseSayWhatTheyDid) {
  // The pack holds one pouch, so dropping one removes the entry itself.
  EXPECT_EQ(applyItemAction(world, row("coin_pouch"), {"drop", "Drop"}), "Dropped Coin Pouch.");
  EXPECT_FALSE(world.inventory.contains("coin_pouch"));

  // Taken after the drop, so the comparison below covers the two examine actions and nothing
  // earlier.
  const WorldState before = world;
  // Neither item has a description, so examining falls back to the name. The label "Read" plays no
  // part, since the action is chosen by its id.
  EXPECT_EQ(applyItemAction(world, row("note"), {"examine", "Read"}), "Folded Note");
  EXPECT_EQ(applyItemAction(world, row("health_potion"), {"examine", "Examine"}), "Health Potion");
  EXPECT_EQ(world, before);

  EXPECT_EQ(applyItemAction(world, row("health_potion"), {"use", "Drink"}), "Drink — Health Potion.");
  EXPECT_EQ(world.inventory.at("health_potion"), 1);
  // "eat" is not among the potion's own actions, yet it is carried out: applyItemAction goes by
  // the action it is handed and does not look it up in the row. Like "use" it takes one, and the
  // last potion's entry disappears.
  EXPECT_EQ(applyItemAction(world, row("health_potion"), {"eat", "Eat"}), "Eat — Health Potion.");
  EXPECT_FALSE(world.inventory.contains("health_potion"));
}

TEST(ItemCatalog, ReadsTheItemFolderSkippingBadFilesSilently) {
  auto assets = std::make_shared<MemoryAssetBundle>();
  // The two potion files share an id and the later one supplies the name. The key in the subfolder
  // is read too, whereas items_old merely starts with the same letters and is not part of the
  // folder. One bad file has text where a list belongs, the other lacks its closing brace.
  assets->add("assets/items/potion.json", R"({"id": "potion", "name": "Potion"})");
  assets->add("assets/items/keys/brass_key.json", R"({"id": "brass_key", "name": "Brass Key"})");
  assets->add("assets/items/broken.json", R"({"id": "broken", "actions": "all"})");
  assets->add("assets/items/half.json", R"({"id": "half")");
  assets->add("assets/items/potion_again.json", R"({"id": "potion", "name": "Better Potion"})");
  assets->add("assets/items_old/lamp.json", R"({"id": "lamp"})");
  AssetBundle::setInstance(assets);
  VirtualScheduler scheduler;
  // The capture has to exist before the load, or lines written during it would be missed.
  log::ScopedCapture capture;
  const ItemCatalog catalog = runToCompletion(scheduler, loadItemCatalog());
  AssetBundle::setInstance(nullptr);
  std::vector<std::string> ids;
  for (const auto& [id, item] : catalog) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"brass_key", "potion"}));
  EXPECT_EQ(catalog.at("potion").name, "Better Potion");
  EXPECT_TRUE(capture.lines().empty());
}

// The shipped items: every file loads under its own name, and every item the world hands out
// exists — the fresh world's pack, every duel's spoils, every recipe's output and a teacher for
// every recipe.
TEST(ShippedItems, EveryItemTheWorldHandsOutIsInTheCatalogue) {
  namespace fs = std::filesystem;
  // The four loaders below read through this shared instance, so it is cleared after the last of
  // them has finished.
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  const ItemCatalog items = runToCompletion(scheduler, loadItemCatalog());
  const EquipmentCatalog equipment = runToCompletion(scheduler, loadEquipmentCatalog());
  const AiDeckCatalog decks = runToCompletion(scheduler, loadAiDeckCatalog());
  const RecipeCatalog recipes = runToCompletion(scheduler, loadRecipeCatalog());
  AssetBundle::setInstance(nullptr);

  std::set<std::string> fileIds;
  // Lists the top folder without its subfolders. An unreadable file, a duplicate id or an id
  // unlike its file name makes this set differ from the loaded ids.
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kItemFolder))
    if (entry.path().extension() == ".json") fileIds.insert(entry.path().stem().string());
  std::set<std::string> loaded;
  for (const auto& [id, item] : items) {
    loaded.insert(id);
    SCOPED_TRACE(id);
    // The question marks are the values a definition takes for a missing key, so these two checks
    // catch a file without a name or an icon.
    EXPECT_NE(item.name, "?");
    EXPECT_NE(item.icon, "❔");
    EXPECT_FALSE(item.description.empty());
    EXPECT_FALSE(item.actions.empty());
    if (item.grantsRecipe) {
      EXPECT_TRUE(recipes.contains(*item.grantsRecipe)) << *item.grantsRecipe;
    }
  }
  EXPECT_EQ(loaded, fileIds);

  const WorldState fresh = WorldState::fresh();
  for (const auto& [id, count] : fresh.inventory) EXPECT_TRUE(items.contains(id)) << id;
  for (const std::string& id : fresh.ownedEquipment) EXPECT_TRUE(equipment.contains(id)) << id;
  for (const std::string& id : fresh.loadoutEquipmentIds()) EXPECT_TRUE(fresh.ownedEquipment.contains(id)) << id;
  EXPECT_EQ(equipment.at("eq_apprentice_staff").slot, "weapon");
  EXPECT_EQ(equipment.at("eq_seers_lens").slot, "accessory");

  // An empty catalogue would let the loop below pass without checking anything.
  ASSERT_FALSE(decks.empty());
  for (const auto& [deckId, deck] : decks) {
    if (!deck.rewards) continue;
    for (const DuelDrop& drop : deck.rewards->items) EXPECT_TRUE(items.contains(drop.id)) << deckId << ": " << drop.id;
  }
  ASSERT_FALSE(recipes.empty());
  for (const auto& [recipeId, recipe] : recipes) {
    SCOPED_TRACE(recipeId);
    if (recipe.output.kind == "item") {
      EXPECT_TRUE(items.contains(recipe.output.id)) << recipe.output.id;
    }
    std::size_t teachers = 0;
    // An item that teaches nothing holds no value and compares unequal to any recipe id, so it
    // adds 0. The total must be 1: a recipe without a teacher fails, and so does one taught by two
    // items.
    for (const auto& [id, item] : items) teachers += item.grantsRecipe == recipeId ? 1 : 0;
    EXPECT_EQ(teachers, 1u);
  }
}

}  // namespace
}  // namespace zv::world
