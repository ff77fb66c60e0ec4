/*
 * Checks the alchemy table: breaking cards into materials and crafting things from them. The first
 * tests cover the plain functions for material counts, yields and costs. The fixture then builds a
 * screen state over a virtual scheduler, with a host that records each question and gives a preset
 * answer. A disenchant goes from the card to the question, and only on a yes to the collection,
 * the materials, a sound and a message; crafting asks nothing but checks all costs before it pays.
 */
#include "world/world_alchemy.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "support/database_sandbox.h"
#include "support/recording_preferences.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

CardModel alchemyCard(std::string id, std::string rarity, std::string karma, std::string type = "unit",
                      std::int64_t cost = 1) {
  CardModel card;
  // The name is built from the id, so this must come before the id is moved away.
  card.name = "Card " + id;
  card.id = std::move(id);
  card.rarity = std::move(rarity);
  card.karma = std::move(karma);
  card.type = std::move(type);
  card.cost = cost;
  return card;
}

using Yield = std::vector<std::pair<std::string, std::int64_t>>;

// Turns the counts into a list so that a comparison covers their order as well as their amounts.
Yield yieldOf(const MaterialCounts& counts) { return Yield(counts.begin(), counts.end()); }

TEST(MaterialTable, HoldsTheFiveMaterialsInBarOrderWithTheirGlyphs) {
  std::vector<std::string> rows;
  for (const MaterialDef& m : materialTable())
    rows.push_back(std::string(m.id) + " " + std::string(m.name) + " " + std::string(m.icon));
  EXPECT_EQ(rows,
            (std::vector<std::string>{"arcane_dust Arcane Dust \u2728", "radiant_essence Radiant Essence \u2600\uFE0F",
                                      "void_essence Void Essence \U0001F311", "gray_essence Gray Essence \u2696\uFE0F",
                                      "prismatic_shard Prismatic Shard \U0001F48E"}));
  // An unknown id is shown as its own name, with the same icon as Arcane Dust, so a material
  // outside the table can still be displayed.
  EXPECT_EQ(materialName("stardust"), "stardust");
  EXPECT_EQ(materialIcon("stardust"), "\u2728");
}

TEST(MaterialTable, ACountThatFallsToNothingLeavesTheMap) {
  MaterialCounts held;
  addMaterial(held, "arcane_dust", 2);
  // 2 - 2 = 0 removes the entry instead of keeping a zero, which is what lets the tests compare
  // whole maps.
  addMaterial(held, "arcane_dust", -2);
  // Taking from a material that is not held must not leave a negative count behind.
  addMaterial(held, "void_essence", -1);
  EXPECT_TRUE(held.empty());
  addMaterial(held, "gray_essence", 3);
  addMaterial(held, "gray_essence", -1);
  EXPECT_EQ(materialCount(held, "gray_essence"), 2);
}

TEST(DisenchantYield, DustByRarityAnEssenceByKarmaAndAShardFromRareUp) {
  struct Case {
    const char* rarity;
    const char* karma;
    Yield yield;
    // Null where only the amounts are checked, not the wording.
    const char* summary;
  };
  // Dust runs 1, 1, 2, 3, 5 from common to legendary, and one shard joins it from rare upwards.
  // Black gives void, white gives radiant and neutral gives gray essence. The last row has a
  // rarity and a karma outside these sets: it yields what a common neutral card does.
  const Case cases[] = {
      {"common", "black", {{"arcane_dust", 1}, {"void_essence", 1}}, "+1 Arcane Dust, +1 Void Essence"},
      {"uncommon", "black", {{"arcane_dust", 1}, {"void_essence", 1}}, "+1 Arcane Dust, +1 Void Essence"},
      {"rare",
       "black",
       {{"arcane_dust", 2}, {"void_essence", 1}, {"prismatic_shard", 1}},
       "+2 Arcane Dust, +1 Void Essence, +1 Prismatic Shard"},
      {"epic", "white", {{"arcane_dust", 3}, {"radiant_essence", 1}, {"prismatic_shard", 1}}, nullptr},
      {"legendary",
       "white",
       {{"arcane_dust", 5}, {"radiant_essence", 1}, {"prismatic_shard", 1}},
       "+5 Arcane Dust, +1 Radiant Essence, +1 Prismatic Shard"},
      {"common", "neutral", {{"arcane_dust", 1}, {"gray_essence", 1}}, "+1 Arcane Dust, +1 Gray Essence"},
      {"mythic", "", {{"arcane_dust", 1}, {"gray_essence", 1}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rarity) + " " + c.karma);
    const MaterialCounts yield = disenchantYield(alchemyCard("x", c.rarity, c.karma));
    EXPECT_EQ(yieldOf(yield), c.yield);
    if (c.summary != nullptr) {
      EXPECT_EQ(yieldSummary(yield), c.summary);
    }
  }
}

TEST(RecipeCost, ARecipeWithoutCostsIsAlwaysAffordable) {
  MaterialCounts held;
  EXPECT_TRUE(canAfford(AlchemyRecipe{}, held));
  AlchemyRecipe recipe;
  recipe.cost.insert_or_assign("arcane_dust", 2);
  held.insert_or_assign("arcane_dust", 1);
  EXPECT_FALSE(canAfford(recipe, held));
  // Holding exactly the cost is enough.
  held.insert_or_assign("arcane_dust", 2);
  EXPECT_TRUE(canAfford(recipe, held));
}

// A world state with a small catalogue and collection; its host answers the disenchant question
// as the test says and records it.
class WorldAlchemyTable : public ::testing::Test {
 protected:
  WorldAlchemyTable() {
    // The shared instance is set before the screen state is built, so the state finds the
    // recording preferences from the start.
    Preferences::setInstance(preferences);
    state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
        .scheduler = scheduler,
        .playSpot = [this](std::string spot) { sounds.push_back(std::move(spot)); },
        .host = WorldScreenHost{.confirm = [this](WorldQuestion question) -> Task<std::optional<bool>> {
          asked.push_back(std::move(question));
          // Read when the question is asked, so a test sets the answer before it calls disenchant.
          co_return answer;
        }},
    });
    state->zone = Zone{};
    state->world = WorldState{};
    // One card of each kind that matters: imp and angel share a cost, codex is a relic that costs
    // nothing, and bolt is the cheapest card that may be broken.
    state->allCards = {makeCardRef(alchemyCard("imp", "common", "black", "unit", 2)),
                       makeCardRef(alchemyCard("codex", "rare", "white", "relic", 0)),
                       makeCardRef(alchemyCard("angel", "legendary", "white", "unit", 2)),
                       makeCardRef(alchemyCard("bolt", "common", "neutral", "spell", 1))};
    // The ghost is owned three times but has no card in the catalogue, so it must never be
    // offered.
    state->collection =
        CardCollection(CardCollection::Counts{{"imp", 2}, {"codex", 1}, {"angel", 1}, {"ghost", 3}, {"bolt", 1}});
    state->itemCatalog.insert_or_assign("potion", ItemDef{.id = "potion", .name = "Potion", .icon = "\U0001F9EA"});
  }
  ~WorldAlchemyTable() override {
    // The lists and the answer are declared after the state and would be destroyed before it.
    // Resetting it here, then running what is still queued, lets the last steps finish while all
    // members exist.
    state.reset();
    scheduler.runUntilIdle();
  }

  void disenchant(const std::string& id) {
    TaskScope scope;
    // The card is looked up by id first, because the state's own disenchant takes a card.
    scope.spawn(state->disenchant(state->cardDef(id)));
    // Only the answer's steps: the message stays up for the test to read.
    scheduler.runMicrotasks();
  }

  static AlchemyRecipe recipe(std::string id, std::vector<std::pair<std::string, std::int64_t>> cost,
                              RecipeOutput output) {
    AlchemyRecipe made;
    // The id doubles as the name; it is copied here and moved only on the next line.
    made.id = id;
    made.name = std::move(id);
    for (auto& [material, amount] : cost) made.cost.insert_or_assign(material, amount);
    made.output = std::move(output);
    return made;
  }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  // Declared before the state, which is given this scheduler in its ports.
  VirtualScheduler scheduler;
  std::unique_ptr<WorldMapTestScreenState> state;
  std::vector<std::string> sounds;
  std::vector<WorldQuestion> asked;
  // True confirms and false cancels; empty, the default, means the question was dismissed.
  std::optional<bool> answer;
};

TEST_F(WorldAlchemyTable, TheCardsToBreakAreTheOwnedCatalogueCardsWithoutRelicsCheapestFirst) {
  std::vector<std::string> ids;
  for (const CollectedCard& row : disenchantableCards(*state))
    ids.push_back(row.card->id + "x" + std::to_string(row.count));
  // The bolt costs 1, angel and imp both 2. The angel comes before the imp although the catalogue
  // lists them the other way, so the tie does not follow catalogue order. The relic would lead by
  // its cost of 0 but is left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"boltx1", "angelx1", "impx2"}));
}

TEST_F(WorldAlchemyTable, CancelOrADismissedQuestionChangesNothingAndPlaysNothing) {
  // Both refusals run on the same state, which shows that the first one left nothing behind for
  // the second.
  for (const std::optional<bool> given : {std::optional<bool>(false), std::optional<bool>()}) {
    answer = given;
    disenchant("imp");
    EXPECT_EQ(state->collection.count("imp"), 2);
    EXPECT_TRUE(state->materials.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(state->shownToast(), std::nullopt);
  }
  // One question for each round, so the state did ask and only the answer held it back.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].title, "Disenchant Card imp?");
  EXPECT_EQ(asked[0].text, "This destroys one copy and yields:\n+1 Arcane Dust, +1 Void Essence");
  EXPECT_EQ(asked[0].cancelLabel, "Cancel");
  EXPECT_EQ(asked[0].confirmLabel, "Disenchant");
  EXPECT_EQ(asked[0].background, kDisenchantQuestionFill);
}

TEST_F(WorldAlchemyTable, DisenchantingTakesOneCopyForItsMaterialsUntilTheLastLeaves) {
  answer = true;
  disenchant("imp");
  EXPECT_EQ(state->collection.count("imp"), 1);
  EXPECT_EQ(yieldOf(state->materials), (Yield{{"arcane_dust", 1}, {"void_essence", 1}}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"card_discard"}));
  EXPECT_EQ(state->shownToast(), "Disenchanted Card imp \u2192 +1 Arcane Dust, +1 Void Essence");
  disenchant("imp");
  EXPECT_EQ(state->collection.count("imp"), 0);
  // The last copy takes the entry with it, so the collection does not keep a count of 0.
  EXPECT_FALSE(state->collection.cards().contains("imp"));
  // The second copy adds to what the first one gave: 1 + 1 = 2 of each material.
  EXPECT_EQ(yieldOf(state->materials), (Yield{{"arcane_dust", 2}, {"void_essence", 2}}));
  for (const CollectedCard& row : disenchantableCards(*state)) EXPECT_NE(row.card->id, "imp");
  // No copy is left: nothing is asked.
  disenchant("imp");
  // Still the two questions of the first two calls; the third stopped before asking.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(WorldAlchemyTable, ARelicIsRefusedWithoutAQuestion) {
  // The host would say yes, so the refusal can come only from the card being a relic.
  answer = true;
  disenchant("codex");
  EXPECT_EQ(state->shownToast(), "Relics cannot be disenchanted.");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(state->collection.count("codex"), 1);
}

TEST_F(WorldAlchemyTable, KnownRecipesNameTheirOutputsAndSkipUnknownIds) {
  state->recipeCatalog.insert_or_assign("a", recipe("a", {}, RecipeOutput{"item", "potion", 2}));
  state->recipeCatalog.insert_or_assign("b", recipe("b", {}, RecipeOutput{"card", "angel", 1}));
  state->recipeCatalog.insert_or_assign("c", recipe("c", {}, RecipeOutput{"material", "gray_essence", 1}));
  // The kind "rune" is not one of those used above, so the view falls back to the output's id and
  // a question mark. The item "nothing", absent from the catalogue, gets the same treatment.
  state->recipeCatalog.insert_or_assign("d", recipe("d", {}, RecipeOutput{"rune", "r", 1}));
  state->recipeCatalog.insert_or_assign("e", recipe("e", {}, RecipeOutput{"item", "nothing", 1}));
  // Learned in the reverse order of the catalogue, with one id that has no recipe. The rows follow
  // the order of learning and leave that id out.
  for (const char* id : {"e", "gone", "d", "c", "b", "a"}) state->learnedRecipeIds.insert(id);
  std::vector<std::string> rows;
  for (const RecipeView& view : state->knownRecipes())
    rows.push_back(view.recipe.id + ":" + view.name + ":" + view.icon.value_or("none"));
  EXPECT_EQ(rows, (std::vector<std::string>{"e:nothing:\u2754", "d:r:\u2754", "c:Gray Essence:\u2696\uFE0F",
                                            "b:Card angel:none", "a:Potion:\U0001F9EA"}));
}

TEST_F(WorldAlchemyTable, CraftingChecksEveryCostBeforePayingAny) {
  // The dust covers its share of 2, but no shard is held. The dust is listed first in the cost, so
  // paying while checking would already have taken it.
  state->materials = MaterialCounts{{"arcane_dust", 5}, {"void_essence", 1}};
  const AlchemyRecipe dear =
      recipe("dear", {{"arcane_dust", 2}, {"prismatic_shard", 1}}, RecipeOutput{"item", "potion", 1});
  state->craft(dear);
  EXPECT_EQ(state->shownToast(), "Not enough Prismatic Shard.");
  EXPECT_EQ(yieldOf(state->materials), (Yield{{"arcane_dust", 5}, {"void_essence", 1}}));
  EXPECT_TRUE(sounds.empty());
}

TEST_F(WorldAlchemyTable, CraftingPaysAndGrantsTheOutputByItsKind) {
  state->materials = MaterialCounts{{"arcane_dust", 9}, {"void_essence", 1}};
  state->craft(recipe("card", {{"arcane_dust", 2}, {"void_essence", 1}}, RecipeOutput{"card", "angel", 2}));
  // One angel was owned at the start and the recipe makes two.
  EXPECT_EQ(state->collection.count("angel"), 3);
  EXPECT_FALSE(state->materials.contains("void_essence")) << "a cost paid to nothing leaves the map";
  state->craft(recipe("item", {{"arcane_dust", 1}}, RecipeOutput{"item", "potion", 2}));
  EXPECT_EQ(state->world.inventory.at("potion"), 2);
  state->craft(recipe("material", {{"arcane_dust", 1}}, RecipeOutput{"material", "prismatic_shard", 1}));
  EXPECT_EQ(state->shownToast(), "Crafted 1\u00D7 Prismatic Shard");
  // An output of another kind still costs its dust and plays the table's sound.
  state->craft(recipe("odd", {{"arcane_dust", 1}}, RecipeOutput{"rune", "r", 1}));
  // The four recipes take 2 + 1 + 1 + 1 = 5 of the 9 dust, which leaves 4. The shard is the one
  // crafted above.
  EXPECT_EQ(yieldOf(state->materials), (Yield{{"arcane_dust", 4}, {"prismatic_shard", 1}}));
  // A card's and an item's gain notices sound before the table's own sound.
  EXPECT_EQ(sounds, (std::vector<std::string>{"card_draw", "spell_buff", "item_equip", "spell_buff", "spell_buff",
                                              "spell_buff"}));
  // Only the card and the item raise a gain notice; the material is announced by the message
  // alone. The count is checked first because the entries are read by index.
  ASSERT_EQ(state->acquisitions.size(), 2u);
  EXPECT_EQ(state->acquisitions[0].text, "Card angel");
  EXPECT_EQ(state->acquisitions[0].amount, 2);
  EXPECT_EQ(state->acquisitions[1].text, "Potion");
}

}  // namespace
}  // namespace zv::world
