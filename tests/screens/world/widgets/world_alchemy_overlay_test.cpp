/*
 * Tests the alchemy table, where cards are disenchanted and recipes crafted: its material chips,
 * card tiles, recipe costs, tab state and closing. The overlay is handed a Content value and four
 * callbacks; the fixture's callbacks only append a line to calls, so a test checks what was asked
 * for and in which order. Nothing changes the content by itself, so a test that needs new counts
 * passes a new Content to setContent(). Most tests emit signals on a table that isn't shown, while
 * the closing test shows it and sends real mouse clicks.
 */
#include "screens/world/widgets/world_alchemy_overlay.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "screens/deck_builder/widgets/card_browser/card_tile.h"
#include "support/shown_widget.h"

namespace zv::world {
namespace {

CardRef tableCard(std::string id, std::string name) {
  CardModel card;
  card.id = std::move(id);
  card.name = std::move(name);
  card.type = "unit";
  card.rarity = "common";
  card.karma = "black";
  return makeCardRef(card);
}

// The name doubles as the id, which is why a craft shows up in calls as "craft Free".
AlchemyRecipe tableRecipe(std::string name, std::vector<std::pair<std::string, std::int64_t>> cost,
                          RecipeOutput output) {
  AlchemyRecipe recipe;
  // The id has to be copied before the next line moves name away.
  recipe.id = name;
  recipe.name = std::move(name);
  // A material listed twice would keep its last amount, not the sum.
  for (auto& [material, amount] : cost) recipe.cost.insert_or_assign(material, amount);
  recipe.output = std::move(output);
  return recipe;
}

// The counts are chosen so that one recipe fails and one passes: Brew needs 2 dust, of which there
// are 4, and 1 essence, of which there is none, while Free costs nothing.
WorldAlchemyOverlay::Content tableContent() {
  return WorldAlchemyOverlay::Content{
      .cards = {{tableCard("imp", "Fire Imp"), 3}, {tableCard("wisp", "Marsh Wisp"), 1}},
      .materials = MaterialCounts{{"prismatic_shard", 1}, {"arcane_dust", 4}},
      .recipes = {RecipeView{.recipe = tableRecipe("Brew", {{"arcane_dust", 2}, {"radiant_essence", 1}},
                                                   RecipeOutput{"item", "potion", 2}),
                             .name = "Potion",
                             .icon = "\U0001F9EA"},
                  RecipeView{.recipe = tableRecipe("Free", {}, RecipeOutput{"card", "imp", 1}), .name = "Fire Imp"}},
  };
}

class WorldAlchemyOverlayTest : public ::testing::Test {
 protected:
  WorldAlchemyOverlayTest() { world.resize(1280, 720); }

  // The callbacks capture the fixture, and the table is a child of world though the caller's
  // pointer owns it. As a local in the test it is destroyed before the fixture, so world never
  // deletes it a second time.
  std::unique_ptr<WorldAlchemyOverlay> make(WorldAlchemyOverlay::Content content) {
    auto table = std::make_unique<WorldAlchemyOverlay>(
        std::move(content),
        WorldAlchemyOverlay::Actions{
            .onDisenchant = [this](const CardRef& card) { calls.push_back("disenchant " + card->id); },
            .onInspect = [this](const CardRef& card) { calls.push_back("inspect " + card->id); },
            .onCraft = [this](const AlchemyRecipe& recipe) { calls.push_back("craft " + recipe.id); },
            .onClose = [this] { calls.push_back("close"); },
        },
        scheduler, &world);
    // No layout sizes the table inside world, so it gets its size here; the tile measurements
    // depend on it.
    table->resize(world.size());
    return table;
  }

  VirtualScheduler scheduler;
  QWidget world;
  std::vector<std::string> calls;
};

TEST_F(WorldAlchemyOverlayTest, TheMaterialsBarFollowsTheTableOrderOrSaysThereAreNone) {
  auto table = make(tableContent());
  // The content names the shard before the dust, yet the dust chip comes first, so the order isn't
  // taken from how the counts were written.
  std::vector<QString> chips;
  for (const WorldAlchemyChip* chip : table->materialChips()) chips.push_back(chip->text());
  EXPECT_EQ(chips, (std::vector<QString>{QStringLiteral("\u2728 Arcane Dust \u00D74"),
                                         QStringLiteral("\U0001F48E Prismatic Shard \u00D71")}));
  // isHidden() reports an explicit hide. isVisible() would be false in any case, since the table
  // isn't shown in this test.
  EXPECT_TRUE(table->noMaterialsLabel()->isHidden());
  // A default Content leaves materials, cards and recipes empty, so all three notices can be read
  // from one table.
  auto bare = make(WorldAlchemyOverlay::Content{});
  EXPECT_TRUE(bare->materialChips().empty());
  EXPECT_EQ(bare->noMaterialsLabel()->text(),
            QStringLiteral("No materials yet \u2014 disenchant a card to gather some."));
  EXPECT_EQ(bare->noCardsLabel()->text(), QStringLiteral("No cards to disenchant."));
  EXPECT_EQ(bare->noRecipesLabel()->text(), QStringLiteral("No recipes learned yet.\nPick up a Recipe to learn one."));
}

TEST_F(WorldAlchemyOverlayTest, TilesDisenchantOnATapAndInspectOnASecondaryTapOrLongPress) {
  auto table = make(tableContent());
  EXPECT_EQ(table->tab(), 0);
  EXPECT_EQ(table->tabLabel(0), QStringLiteral("Disenchant"));
  // The number counts the known recipes, including Brew, which can't be crafted now.
  EXPECT_EQ(table->tabLabel(1), QStringLiteral("Craft (2)"));
  ASSERT_EQ(table->tiles().size(), 2u);
  const CardTile* tile = table->tiles()[0];
  // The imp has 3 copies, but the tile's own count stays 0 and it isn't at a limit; copies are
  // worded by copiesBadge() instead.
  EXPECT_EQ(tile->count(), 0);
  EXPECT_FALSE(tile->isAtLimit());
  EXPECT_LE(tile->width(), WorldAlchemyOverlay::kTileMaxWidth);
  // Width and height are whole pixels, so the ratio can only come close to the wanted aspect.
  EXPECT_NEAR(tile->width() / static_cast<double>(tile->height()), WorldAlchemyOverlay::kTileAspect, 0.02);
  // The strip under the pointer says what a tap does.
  EXPECT_EQ(tile->hoverText(), QStringLiteral("Click to disenchant"));
  Q_EMIT table->tiles()[0]->tapped();
  Q_EMIT table->tiles()[1]->secondaryTapped();
  Q_EMIT table->tiles()[1]->longPressed();
  EXPECT_EQ(calls, (std::vector<std::string>{"disenchant imp", "inspect wisp", "inspect wisp"}));
  // A single copy gets no badge text.
  EXPECT_EQ(WorldAlchemyOverlay::copiesBadge(3), QStringLiteral("\u00D73"));
  EXPECT_EQ(WorldAlchemyOverlay::copiesBadge(1), QString());
}

TEST_F(WorldAlchemyOverlayTest, ACostChipShortOfItsNeedIsRedAndItsRecipeCannotBeCrafted) {
  auto table = make(tableContent());
  Q_EMIT table->tabButton(1)->tapped();
  EXPECT_EQ(table->tab(), 1);
  ASSERT_EQ(table->craftButtons().size(), 2u);
  const auto& brew = table->recipeChips()[0];
  // Two cost chips and then the output. A cost reads owned/needed, so "4/2" is covered and "0/1"
  // is short; a material that isn't owned counts as 0.
  ASSERT_EQ(brew.size(), 3u);
  EXPECT_EQ(brew[0]->text(), QStringLiteral("\u2728 Arcane Dust  4/2"));
  EXPECT_EQ(brew[0]->ink(), QColor(Qt::white));
  EXPECT_EQ(brew[1]->text(), QStringLiteral("\u2600\uFE0F Radiant Essence  0/1"));
  EXPECT_EQ(brew[1]->ink(), QColor::fromRgba(WorldAlchemyOverlay::kShortInk));
  EXPECT_EQ(brew[2]->text(), QStringLiteral("\U0001F9EA Potion \u00D72"));
  EXPECT_FALSE(table->craftButtons()[0]->isTappable());
  // A recipe without costs can always be made; a card output shows the card glyph.
  EXPECT_TRUE(table->craftButtons()[1]->isTappable());
  // The output chip comes last, so back() finds it without counting the costs.
  EXPECT_EQ(table->recipeChips()[1].back()->text(), QStringLiteral("\U0001F0CF Fire Imp \u00D71"));
  Q_EMIT table->craftButtons()[1]->tapped();
  EXPECT_EQ(calls, (std::vector<std::string>{"craft Free"}));
}

// The Craft tab is selected before the update, which shows that new content neither resets the tab
// nor skips the card grid on the other tab.
TEST_F(WorldAlchemyOverlayTest, NewContentKeepsTheTabAndAGoneCardLeavesTheGrid) {
  auto table = make(tableContent());
  table->selectTab(1);
  WorldAlchemyOverlay::Content after = tableContent();
  // Drops the wisp, the second of two cards. With one essence added, Brew's costs become 4/2 and
  // 1/1, so its button turns tappable.
  after.cards.pop_back();
  after.materials.insert_or_assign("radiant_essence", 1);
  table->setContent(after);
  EXPECT_EQ(table->tab(), 1);
  EXPECT_EQ(table->tiles().size(), 1u);
  EXPECT_TRUE(table->craftButtons()[0]->isTappable());
}

TEST_F(WorldAlchemyOverlayTest, ATapOnTheDimClosesTheTableButATapOnItsPanelDoesNot) {
  auto table = make(tableContent());
  // Without a parent the table becomes a window of its own, which can be shown and exposed without
  // showing world. The size is set again for that window.
  table->setParent(nullptr);
  table->resize(1280, 720);
  ASSERT_TRUE(test::showExposed(*table));
  // A press on the panel's page climbs to the panel, which keeps it.
  QWidget* page = table->childAt(table->boxRect().center());
  ASSERT_NE(page, nullptr);
  // The point is in the table's coordinates and mouseClick() expects the page's, hence the
  // mapping.
  QTest::mouseClick(page, Qt::LeftButton, {}, page->mapFrom(table.get(), table->boxRect().center()));
  EXPECT_TRUE(calls.empty());
  // A point near the table's corner lies outside the panel, so the click lands on the dim. The
  // single "close" in calls also shows that the earlier click on the panel added none.
  QTest::mouseClick(table.get(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
  EXPECT_LE(table->boxRect().width(), WorldAlchemyOverlay::kMaxWidth);
  EXPECT_LE(table->boxRect().height(), WorldAlchemyOverlay::kMaxHeight);
}

}  // namespace
}  // namespace zv::world
