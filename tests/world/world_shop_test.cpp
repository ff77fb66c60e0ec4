/*
 * Checks how a shop's wares are read and priced, what buying one does, and whether the shipped
 * zones, catalogues and recipes fit together. The fixture holds a zone, one known card, two known
 * items and an open shop. Purchases go straight to buyShopEntry, and the tests then look at the
 * wallet, the goods, the gain notices, the toast and the sounds. A refused purchase must leave
 * money and goods as they were. The last test reads the real asset files instead, collecting what
 * the shops sell before it checks the recipes against it.
 */
#include "world/world_shop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/database_sandbox.h"
#include "support/record_json.h"
#include "support/recording_preferences.h"
#include "support/test_paths.h"
#include "world/world_map_test_screen_state.h"

namespace zv::world {
namespace {

using test::readRecord;
using test::typeErrorPath;

// A null counts as a missing key, so both texts give the same entry: an item with an empty id at
// price 0.
TEST(ShopEntry, MissingOrNullKeysSellAnItemForNothing) {
  for (const char* text : {"{}", R"({"kind": null, "id": null, "price": null})"}) {
    EXPECT_EQ(readRecord<ShopEntry>(text), (ShopEntry{.kind = "item", .id = "", .price = 0})) << text;
  }
}

TEST(ShopEntry, APriceWithAFractionIsTruncatedTowardZero) {
  EXPECT_EQ(readRecord<ShopEntry>(R"({"kind": "card", "id": "spell_diamonds_insight", "price": 12.9})"),
            (ShopEntry{.kind = "card", .id = "spell_diamonds_insight", .price = 12}));
  // Cutting toward zero gives -2; rounding down would give -3.
  EXPECT_EQ(readRecord<ShopEntry>(R"({"price": -2.5})").price, -2);
}

// The comparison is exact and minds the case. Whatever is not "card", even an unknown word, is
// sold as an item.
TEST(ShopEntry, OnlyTheWordCardSellsACard) {
  EXPECT_TRUE(readRecord<ShopEntry>(R"({"kind": "card"})").sellsCard());
  for (const char* kind : {R"({"kind": "Card"})", R"({"kind": "item"})", R"({"kind": "potion"})", "{}"})
    EXPECT_FALSE(readRecord<ShopEntry>(kind).sellsCard()) << kind;
}

TEST(ShopEntry, AValueOfTheWrongKindNamesItsKey) {
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"kind": 1})"); }), "kind");
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"id": ["a"]})"); }), "id");
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"price": "10"})"); }), "price");
  // 1e40 is a number but lies far beyond a 64-bit integer, whose limit is about 9.2e18. Converting
  // it would be undefined in C++, so it is reported like a value of the wrong kind.
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"price": 1e40})"); }), "price");
}

TEST(ShopMoney, TheSymbolStandsBeforeTheAmountWithTheZonesDecimals) {
  EXPECT_EQ(shopMoney("\u2726", 0, 12), "\u272612");
  EXPECT_EQ(shopMoney("\u25C8", 2, 12), "\u25C812.00");
  // Negative decimals count as none, so 7.4 is written as 7.
  EXPECT_EQ(shopMoney("$", -3, 7.4), "$7");
}

// A world state with a zone, a small catalogue and a shop open; it records the sounds played.
class WorldShopPurchase : public ::testing::Test {
 protected:
  WorldShopPurchase() {
    Preferences::setInstance(preferences);
    state = std::make_unique<WorldMapTestScreenState>(WorldMapPorts{
        .scheduler = scheduler,
        .playSpot = [this](std::string spot) { sounds.push_back(std::move(spot)); },
    });
    // The default zone trades in credits, which is why the tests below fill that wallet entry
    // unless they name another currency.
    state->zone = Zone{};
    state->collection = CardCollection(CardCollection::Counts{});
    state->world = WorldState{};
    CardModel insight;
    insight.id = "spell_insight";
    insight.name = "Sudden Insight";
    state->allCards = {makeCardRef(insight)};
    state->itemCatalog.insert_or_assign("health_potion",
                                        ItemDef{.id = "health_potion", .name = "Health Potion", .icon = "\U0001F9EA"});
    // grantsRecipe is what sets this item apart: buying it teaches "brew" instead of adding to the
    // inventory.
    state->itemCatalog.insert_or_assign(
        "recipe_brew",
        ItemDef{.id = "recipe_brew", .name = "Brewing Notes", .icon = "\U0001F4DC", .grantsRecipe = "brew"});
    // An empty list still counts as an open shop; a closed one has no value at all. The purchases
    // below hand their entry over directly and do not look for it in this list.
    state->shop = std::vector<ShopEntry>{};
  }
  ~WorldShopPurchase() override {
    // sounds is declared after state and would be destroyed before it, yet the sound port writes
    // to it. Ending the state here and draining the scheduler keeps late work from reaching a
    // vector that is gone.
    state.reset();
    scheduler.runUntilIdle();
  }

  double balance(const std::string& currency) const {
    // find is used because operator[] would add the missing currency and cannot be called on a
    // const map. A currency without an entry reads as 0.
    const auto held = state->wallet.find(currency);
    return held == state->wallet.end() ? 0.0 : held->second;
  }

  test::DatabaseSandbox sandbox;
  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  VirtualScheduler scheduler;
  std::unique_ptr<WorldMapTestScreenState> state;
  std::vector<std::string> sounds;
};

TEST_F(WorldShopPurchase, OffersNameTheGoodsOrTheirIdsWithTheItemsGlyphs) {
  state->shop = std::vector<ShopEntry>{
      {"card", "spell_insight", 5}, {"card", "card_nobody_has", 5}, {"item", "health_potion", 3}, {"scroll", "", 1}};
  const std::vector<ShopOffer> offers = state->shopOffers();
  ASSERT_EQ(offers.size(), 4u);
  EXPECT_EQ(offers[0].name, "Sudden Insight");
  // Compares the references: the offer holds the catalogue's own card, not a copy of it.
  EXPECT_EQ(offers[0].card, state->allCards[0]);
  EXPECT_EQ(offers[0].icon, std::nullopt);
  // An unknown card sells under its id and shows as goods without a card.
  EXPECT_EQ(offers[1].name, "card_nobody_has");
  EXPECT_EQ(offers[1].card, nullptr);
  EXPECT_EQ(offers[2].name, "Health Potion");
  EXPECT_EQ(offers[2].icon, "\U0001F9EA");
  // Any other kind sells an item; one without an id is the item "".
  EXPECT_EQ(offers[3].name, "");
  EXPECT_EQ(offers[3].icon, std::string(kUnknownGoodsIcon));
  state->shop.reset();
  EXPECT_TRUE(state->shopOffers().empty());
}

// The price may equal the balance: 12 for 12 leaves 0, and 12 from 50 leaves 38. A price of 0 is a
// purchase like the others, with its sounds and its notice.
TEST_F(WorldShopPurchase, APurchaseThatTheBalanceAffordsPaysGrantsAndPlaysTheSound) {
  struct Case {
    const char* name;
    double balance;
    std::int64_t price;
    double left;
  };
  for (const Case& c : {Case{"the price equal to the balance", 12, 12, 0}, Case{"a price of nothing", 0, 0, 0},
                        Case{"money to spare", 50, 12, 38}}) {
    SCOPED_TRACE(c.name);
    state->wallet.insert_or_assign("credits", c.balance);
    // All three passes share one state, so notices and sounds are cleared each time. The inventory
    // is not, which is why it holds 3 potions after the loop.
    state->acquisitions.clear();
    sounds.clear();
    state->buyShopEntry(ShopEntry{"item", "health_potion", c.price});
    EXPECT_EQ(balance("credits"), c.left);
    // The purchase's own sound, then the gain notice's.
    EXPECT_EQ(sounds, (std::vector<std::string>{"item_equip", "item_equip"}));
    ASSERT_EQ(state->acquisitions.size(), 1u);
    EXPECT_EQ(state->acquisitions[0].text, "Health Potion");
    EXPECT_EQ(state->acquisitions[0].amount, 1);
  }
  EXPECT_EQ(state->world.inventory.at("health_potion"), 3);
  EXPECT_TRUE(state->shop.has_value()) << "the shop stays open";
}

TEST_F(WorldShopPurchase, APriceAboveTheBalanceIsRefusedInTheZonesCurrencyName) {
  // The name and the id have separate uses: the name goes into the toast, and the id finds the
  // money in the wallet.
  state->zone->currencyName = "Discord Shards";
  state->zone->currencyId = "shards";
  // Half a shard short: 11.5 must not be rounded up to meet a price of 12.
  state->wallet.insert_or_assign("shards", 11.5);
  state->buyShopEntry(ShopEntry{"card", "spell_insight", 12});
  EXPECT_EQ(state->shownToast(), "Not enough Discord Shards.");
  EXPECT_EQ(balance("shards"), 11.5);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(state->collection.count("spell_insight"), 0);
  EXPECT_TRUE(state->acquisitions.empty());
}

// The 100 shards do not help in a zone that trades in credits. Once there are 5 credits the same
// entry costs 1 of them, and the shards stay untouched.
TEST_F(WorldShopPurchase, EachZoneSpendsOnlyItsOwnCurrency) {
  state->wallet.insert_or_assign("shards", 100);
  state->buyShopEntry(ShopEntry{"card", "spell_insight", 1});
  EXPECT_EQ(state->shownToast(), "Not enough Credits.");
  state->wallet.insert_or_assign("credits", 5);
  state->buyShopEntry(ShopEntry{"card", "spell_insight", 1});
  EXPECT_EQ(balance("credits"), 4);
  EXPECT_EQ(balance("shards"), 100);
}

TEST_F(WorldShopPurchase, CardsGoToTheCollectionAndUnknownGoodsSellUnderTheirIds) {
  // At price 0 an empty wallet is enough, so this test looks at the goods alone. An id missing
  // from the catalogue is still granted and counted; its notice falls back to the id as text and,
  // for an item, to the icon for unknown goods.
  state->buyShopEntry(ShopEntry{"card", "spell_insight", 0});
  state->buyShopEntry(ShopEntry{"card", "card_nobody_has", 0});
  state->buyShopEntry(ShopEntry{"item", "mystery", 0});
  EXPECT_EQ(state->collection.count("spell_insight"), 1);
  EXPECT_EQ(state->collection.count("card_nobody_has"), 1);
  EXPECT_EQ(state->world.inventory.at("mystery"), 1);
  ASSERT_EQ(state->acquisitions.size(), 3u);
  EXPECT_EQ(state->acquisitions[0].card, state->allCards[0]);
  EXPECT_EQ(state->acquisitions[1].text, "card_nobody_has");
  EXPECT_EQ(state->acquisitions[1].card, nullptr);
  EXPECT_EQ(state->acquisitions[2].text, "mystery");
  EXPECT_EQ(state->acquisitions[2].icon, std::string(kUnknownGoodsIcon));
}

TEST_F(WorldShopPurchase, ARecipeBoughtIsLearnedAndNotSoldAgainOnceKnown) {
  state->wallet.insert_or_assign("credits", 10);
  state->buyShopEntry(ShopEntry{"item", "recipe_brew", 4});
  EXPECT_TRUE(state->learnedRecipeIds.contains("brew"));
  EXPECT_FALSE(state->world.inventory.contains("recipe_brew"));
  ASSERT_EQ(state->acquisitions.size(), 1u);
  EXPECT_EQ(state->acquisitions[0].label, "RECIPE LEARNED");
  // The known recipe is refused before any money is taken: 10 less 4 leaves 6, where a second sale
  // would leave 2. The two sounds expected at the end both belong to the first purchase.
  state->buyShopEntry(ShopEntry{"item", "recipe_brew", 4});
  EXPECT_EQ(state->shownToast(), "Recipe already known: Brewing Notes");
  EXPECT_EQ(balance("credits"), 6) << "the second copy costs nothing, for it is not sold";
  EXPECT_EQ(sounds, (std::vector<std::string>{"item_equip", "item_equip"}));
}

TEST_F(WorldShopPurchase, NothingIsSoldWithoutAZone) {
  // The currency belongs to the zone, so without one there is nothing to pay with. The call then
  // does nothing and shows no toast.
  state->zone.reset();
  state->wallet.insert_or_assign("credits", 10);
  state->buyShopEntry(ShopEntry{"item", "health_potion", 1});
  EXPECT_EQ(balance("credits"), 10);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(state->shownToast(), std::nullopt);
}

// --- The shipped trade -----------------------------------------------------------------------------

Json readShippedTradeFile(const std::filesystem::path& path) {
  // A file that does not open gives empty text here; the stream itself throws nothing.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return parseJson(text.str());
}

// Every shop of the shipped zones sells what the catalogues have, in the zone's own money, and
// every shipped recipe can be bought somewhere, so each is learned in play.
TEST(ShippedTrade, EveryWareIsInACatalogueAndEveryRecipeIsSoldSomewhere) {
  namespace fs = std::filesystem;
  // The three catalogue loaders read through this shared instance, so it points at the source tree
  // while they run and is taken away straight after. Cards and zones are read from disk directly
  // and do not need it.
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  const ItemCatalog items = runToCompletion(scheduler, loadItemCatalog());
  const RecipeCatalog recipes = runToCompletion(scheduler, loadRecipeCatalog());
  const ObjectCatalog objects = runToCompletion(scheduler, loadObjectCatalog());
  AssetBundle::setInstance(nullptr);
  std::set<std::string> cards;
  for (const auto& entry : fs::recursive_directory_iterator(test::sourceRoot() / "assets" / "cards")) {
    if (entry.path().extension() != ".json") continue;
    const Json card = readShippedTradeFile(entry.path());
    // JSON files in the card folders that are not an object with an id are passed over.
    if (card.is_object() && card.contains("id")) cards.insert(card["id"].get<std::string>());
  }
  // Stops here when nothing was found, since the loop over the recipes would pass without checking
  // anything if there were none.
  ASSERT_FALSE(cards.empty());
  ASSERT_FALSE(recipes.empty());

  std::set<std::string> soldItems;
  std::map<std::string, int> shopsByCurrency;
  bool sellsCards = false;
  for (const auto& file : fs::directory_iterator(test::sourceRoot() / kZoneFolder)) {
    if (file.path().extension() != ".json") continue;
    const Zone zone = Zone::fromJson(readShippedTradeFile(file.path()), objects);
    for (const Interactable& target : zone.interactables) {
      if (!target.shop) continue;
      SCOPED_TRACE(file.path().stem().string() + " " + target.label);
      EXPECT_FALSE(target.shop->empty());
      ++shopsByCurrency[zone.currencyId];
      for (const ShopEntry& entry : *target.shop) {
        EXPECT_GT(entry.price, 0) << entry.id;
        if (entry.sellsCard()) {
          sellsCards = true;
          EXPECT_TRUE(cards.contains(entry.id)) << entry.id;
        } else {
          // Stricter than sellsCard, which lets an unknown kind pass as an item: a shipped entry
          // spelled "Card" would be sold as an item in play and fails here.
          EXPECT_EQ(entry.kind, "item") << entry.id;
          EXPECT_TRUE(items.contains(entry.id)) << entry.id;
          // Kept for the recipe check after this loop, which needs the items of all the zones
          // together.
          soldItems.insert(entry.id);
        }
      }
    }
  }
  // These three show that the loop really met card wares and shops in both currencies, and did not
  // pass for lack of zones.
  EXPECT_TRUE(sellsCards);
  EXPECT_TRUE(shopsByCurrency.contains("credits"));
  EXPECT_TRUE(shopsByCurrency.contains("shards"));
  for (const auto& [recipeId, recipe] : recipes) {
    SCOPED_TRACE(recipeId);
    // One sold item that grants the recipe is enough, whichever zone sells it. An item that grants
    // it but stands in no shop does not count.
    bool sold = false;
    for (const auto& [itemId, item] : items)
      if (item.grantsRecipe == recipeId && soldItems.contains(itemId)) sold = true;
    EXPECT_TRUE(sold) << "no shop sells a recipe item of " << recipeId;
    // What the recipe makes is something the world has.
    const RecipeOutput& output = recipe.output;
    // A recipe makes a card, an item or, under whatever other kind, a material, and each is looked
    // up in its own catalogue.
    if (output.kind == "card") {
      EXPECT_TRUE(cards.contains(output.id)) << output.id;
    } else if (output.kind == "item") {
      EXPECT_TRUE(items.contains(output.id)) << output.id;
    } else {
      EXPECT_NE(findMaterial(output.id), nullptr) << output.id;
    }
    for (const auto& cost : recipe.cost) {
      // The key of each cost is a material id. Cards and items are not accepted as ingredients.
      EXPECT_NE(findMaterial(cost.first), nullptr) << cost.first;
    }
  }
}

}  // namespace
}  // namespace zv::world
