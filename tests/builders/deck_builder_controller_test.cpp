/*
 * Tests the deck builder from its first load to saving, filtering and random building, over a
 * private database. A test writes a catalogue, perhaps saves decks, creates a controller and runs
 * its load; edits then act at once on the draft, while storage calls are tasks run to their end on
 * the sandbox's scheduler. Three things are watched throughout: the draft, the unsaved flag and
 * the number of notifications. The random deck tests check the shares, the copy limits and
 * repeatability by seed.
 */
#include "builders/deck_builder_controller.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/log_capture.h"
#include "data/database_helper.h"
#include "game/deck/random_deck_rule.h"
#include "services/card_loader_service.h"
#include "support/database_sandbox.h"

namespace zv {
namespace {

// One catalogue card as its file reads; `extra` members are added or replace the defaults.
Json builderCard(const std::string& id, const std::string& name, const std::string& type, Json extra = Json::object()) {
  Json card = {{"id", id},
               {"name", name},
               {"type", type},
               {"karma", "neutral"},
               {"cost", 2},
               {"rarity", "common"},
               {"effects", Json::array()},
               {"description", ""},
               {"card_number", "DB-01"}};
  // Members are replaced whole, not merged: passing "stats" sets the entire object. That is why
  // unit cards build theirs with builderUnitStats.
  for (const auto& [key, value] : extra.items()) card[key] = value;
  return card;
}

// Adds to or overrides the basic figures one level down, so a test can name just the suit or the
// hero mark and still have a complete unit.
Json builderUnitStats(Json extra = Json::object()) {
  Json stats = {{"hp", 5}, {"atk", 2}, {"def", 1}};
  for (const auto& [key, value] : extra.items()) stats[key] = value;
  return stats;
}

// Keeps the order of the cards, so comparing the result also tests a sort.
std::vector<std::string> builderIds(const std::vector<CardRef>& cards) {
  std::vector<std::string> ids;
  for (const CardRef& card : cards) ids.push_back(card->id);
  return ids;
}

// A deck builder over a private database: the catalogue is written through the card loader, the
// saved decks through the door, and every task of the controller runs on the sandbox's virtual
// scheduler. `notified` counts the controller's notifications.
class DeckBuilderControllerTest : public ::testing::Test {
 protected:
  DatabaseHelper& door() { return DatabaseHelper::instance(); }

  void catalogue(const std::vector<Json>& cards) {
    // An ordered map keeps the cards in the order listed, on which the test of an unknown sort key
    // depends. An id listed twice would keep its first place with the last text.
    tsl::ordered_map<std::string, std::string> texts;
    for (const Json& card : cards) texts[card.at("id").get<std::string>()] = card.dump();
    sandbox.run(CardLoaderService(door()).loadCardsFromJsonStrings(std::move(texts)));
  }
  // A small catalogue of every kind the browser meets: names with upper and lower case, costs 0 to
  // 9, items and equipment, suits, rarities, a token, a relic, a champion and a castle.
  void browserCatalogue() {
    // Eleven cards, of which nine can be browsed; the token and the relic are held back. Three
    // cards share cost 3 and stand here as Abc Knight, Zeta, alpha, so that ties show how a sort
    // breaks them. The rarity "mythic" is there as one the sort doesn't know.
    catalogue({
        builderCard("abc", "Abc Knight", "unit",
                    {{"cost", 3}, {"karma", "white"}, {"stats", builderUnitStats({{"suit", "hearts"}})}}),
        builderCard("zeta", "Zeta", "spell", {{"cost", 3}, {"rarity", "rare"}}),
        builderCard("alpha", "alpha", "spell", {{"cost", 3}, {"rarity", "mythic"}}),
        builderCard("lore", "Lore Keeper", "unit",
                    {{"cost", 4}, {"description", "Draws from the SLABS."}, {"stats", builderUnitStats()}}),
        builderCard("five", "Five Blade", "item", {{"cost", 5}, {"rarity", "epic"}}),
        builderCard("six", "Six Mail", "equipment", {{"cost", 6}, {"karma", "black"}}),
        builderCard("nine", "Nine Gate", "zephyn_socket", {{"cost", 9}, {"rarity", "legendary"}}),
        builderCard("free", "Free Wind", "spell", {{"cost", 0}, {"rarity", "uncommon"}}),
        builderCard("hero", "Hero King", "unit",
                    {{"cost", 1}, {"stats", builderUnitStats({{"isHeroUnit", true}, {"suit", "spades"}})}}),
        builderCard("token", "Token Wolf", "unit", {{"rarity", "token"}, {"stats", builderUnitStats()}}),
        builderCard("relic", "Relic Crown", "relic", {{"cost", 0}}),
    });
  }

  // Returns a controller that has not loaded yet, for tests of the state before and during the
  // first load. The seed feeds its random decks.
  std::unique_ptr<DeckBuilderController> make(std::uint64_t seed = 7) {
    auto controller = std::make_unique<DeckBuilderController>(Random(seed), door());
    subscription = controller->addListener([this] { ++notified; });
    return controller;
  }
  // A controller that has run its first load.
  std::unique_ptr<DeckBuilderController> ready(std::uint64_t seed = 7) {
    auto controller = make(seed);
    sandbox.run(controller->initialize());
    // Drops whatever the load notified, so a test counts from its own first action.
    notified = 0;
    return controller;
  }

  // Three cards in all: two of "abc" and one of "zeta". The champion is stored separately and
  // isn't part of that number.
  DeckSaveRequest savedDeck(std::string name, std::string champion = "hero") {
    DeckSaveRequest request;
    request.deckName = std::move(name);
    request.kingCardId = std::move(champion);
    request.cardCounts["abc"] = 2;
    request.cardCounts["zeta"] = 1;
    return request;
  }
  void save(DeckSaveRequest request) {
    sandbox.run(door().saveDeck(std::move(request)));
    // Moves the virtual clock on by 1.5 milliseconds, so that two decks saved in a row get
    // different times. Without it nothing would tell which was saved last.
    sandbox.clock().advanceMicros(1500);
  }

  // Moves a table out of the door's reach and back, for storage failures.
  void hideTable(const std::string& table) {
    // Statements that name the table fail after this, while its rows are kept under the other
    // name. A test can thus bring the storage back and find its data unharmed.
    sandbox.run(door().database())->execute("ALTER TABLE " + table + " RENAME TO " + table + "_away");
  }
  void restoreTable(const std::string& table) {
    sandbox.run(door().database())->execute("ALTER TABLE " + table + "_away RENAME TO " + table);
  }

  std::vector<std::string> deckNames() {
    std::vector<std::string> names;
    // Reads through the door and not the controller, so a test sees what is really stored.
    for (const Json& row : sandbox.run(door().getAllDecks())) names.push_back(row.at("deck_name").get<std::string>());
    return names;
  }

  test::DatabaseSandbox sandbox;
  // Records from the start of each test, so messages of the first load can be checked; a test that
  // counts later messages clears it first.
  log::ScopedCapture capture;
  Subscription subscription;
  int notified = 0;
};

// --- Loading -----------------------------------------------------------------------------------------

TEST_F(DeckBuilderControllerTest, OpensOnAFreshDeckWhenNothingIsSaved) {
  browserCatalogue();
  auto controller = make();
  // A new controller counts as loading before initialize() is called, and has no draft until the
  // load ends. Callers must check the pointer.
  EXPECT_TRUE(controller->isLoading());
  EXPECT_EQ(controller->draft(), nullptr);
  sandbox.run(controller->initialize());
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(controller->error());
  ASSERT_NE(controller->draft(), nullptr);
  EXPECT_EQ(controller->draft()->deckName, "New Deck");
  EXPECT_EQ(controller->draft()->totalCards(), 0);
  EXPECT_FALSE(controller->hasUnsavedChanges());
  // The full list includes the token and the relic; the browser's list below leaves these two out,
  // hence eleven against nine.
  EXPECT_EQ(controller->allCards().size(), 11u);
  // The starting order is by cost, then by name with capitals before small letters: at cost 3 come
  // Abc Knight, Zeta and then alpha.
  EXPECT_EQ(builderIds(controller->filteredCards()),
            (std::vector<std::string>{"free", "hero", "abc", "zeta", "alpha", "lore", "five", "six", "nine"}));
}

TEST_F(DeckBuilderControllerTest, OpensOnTheDeckSavedLast) {
  browserCatalogue();
  save(savedDeck("Older"));
  // Saved second and, thanks to the clock step in save(), with a later time, so this is the deck
  // to be opened.
  save(savedDeck("Newest"));
  auto controller = make();
  sandbox.run(controller->initialize());
  ASSERT_NE(controller->draft(), nullptr);
  EXPECT_EQ(controller->draft()->deckName, "Newest");
  EXPECT_EQ(controller->draft()->selectedChampionId, "hero");
  EXPECT_EQ(controller->draft()->totalCards(), 3);
  // Filling the draft from storage is no edit.
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_TRUE(capture.contains("[DeckBuilderController] Auto-loaded deck: Newest"));
}

TEST_F(DeckBuilderControllerTest, AnUnreadableSavedDeckStillOpensTheBuilder) {
  browserCatalogue();
  save(savedDeck("Broken"));
  // The row and its name stay intact and just the contents can't be parsed, so the deck is found
  // and then fails to load.
  sandbox.run(door().database())->execute("UPDATE local_decks SET deck_contents = 'not json'");
  auto controller = make();
  sandbox.run(controller->initialize());
  // A broken deck is logged and replaced by a fresh one. It must not set error(), which would
  // report the whole builder as failed although the cards were read.
  EXPECT_FALSE(controller->error());
  EXPECT_EQ(controller->draft()->deckName, "New Deck");
  EXPECT_TRUE(capture.contains("[DeckBuilderController] ERROR loading deck: "));
  EXPECT_FALSE(capture.contains("Auto-loaded"));
}

TEST_F(DeckBuilderControllerTest, AFailingCatalogueFailsUntilARetryFindsItAgain) {
  browserCatalogue();
  // Hidden after the catalogue was written, so the failure comes from the controller's own
  // reading.
  hideTable("local_card_definitions");
  auto controller = make();
  sandbox.run(controller->initialize());
  EXPECT_FALSE(controller->isLoading());
  ASSERT_TRUE(controller->error());
  EXPECT_TRUE(controller->error()->starts_with("Failed to load cards: ")) << *controller->error();
  // The storage's own message is passed on behind the fixed prefix, so the table's name can be
  // found in it.
  EXPECT_TRUE(controller->error()->find("local_card_definitions") != std::string::npos) << *controller->error();
  EXPECT_TRUE(controller->filteredCards().empty());
  EXPECT_EQ(capture.count("[DeckBuilderController] ERROR loading cards: "), 1u);
  EXPECT_TRUE(capture.contains("[DeckBuilderController] Stack trace: "));

  restoreTable("local_card_definitions");
  // Runs the load again on the same controller; success clears the error and creates the draft
  // that the first attempt could not.
  sandbox.run(controller->retry());
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(controller->error());
  ASSERT_NE(controller->draft(), nullptr);
  EXPECT_EQ(controller->filteredCards().size(), 9u);
}

TEST_F(DeckBuilderControllerTest, AFailingDeckListAlsoFailsTheLoad) {
  browserCatalogue();
  hideTable("local_decks");
  auto controller = make();
  sandbox.run(controller->initialize());
  ASSERT_TRUE(controller->error());
  // The prefix speaks of cards although the deck list failed: both readings belong to one load and
  // share its error. One unreadable deck, by contrast, doesn't fail it.
  EXPECT_TRUE(controller->error()->starts_with("Failed to load cards: "));
}

// --- Filters and sort --------------------------------------------------------------------------------

struct BrowserFilterCase {
  const char* name;
  // Holds filters and sort together; members a case doesn't name keep their defaults, so each case
  // shows just what it tests.
  CardFilters filters;
  std::vector<std::string> ids;
  friend void PrintTo(const BrowserFilterCase& c, std::ostream* out) { *out << c.name; }
};

class DeckBuilderFilters : public DeckBuilderControllerTest, public ::testing::WithParamInterface<BrowserFilterCase> {};

TEST_P(DeckBuilderFilters, KeepTheCardsTheyNameAndNeverATokenOrARelic) {
  browserCatalogue();
  auto controller = ready();
  const CardFilters& filters = GetParam().filters;
  // The setters are called for each case, also with empty values, which clear the filter
  // concerned.
  controller->setSearchQuery(filters.searchQuery);
  controller->setTypeFilter(filters.type);
  controller->setKarmaFilter(filters.karma);
  controller->setSuitFilter(filters.suit);
  controller->setCostFilter(filters.cost);
  controller->setRarityFilter(filters.rarity);
  controller->setSort(filters.sortKey, filters.ascending);
  EXPECT_EQ(builderIds(controller->filteredCards()), GetParam().ids);
  // Seven setters give seven notifications, even where the value stayed the same; the setters
  // don't compare before they notify.
  EXPECT_EQ(notified, 7);
}

// The search "ab" finds Abc Knight by name and Lore Keeper by "SLABS" in its description. Cost 5
// is open upwards and keeps 5, 6 and 9, while 4 is exact. In the rarity order "mythic" ranks with
// common, so alpha stands among the common cards, last because its name begins with a small
// letter. Descending turns the tie-break round too: at cost 3 the order becomes alpha, Zeta, Abc
// Knight.
INSTANTIATE_TEST_SUITE_P(
    Table, DeckBuilderFilters,
    ::testing::Values(
        BrowserFilterCase{"SearchIgnoresCaseInNamesAndDescriptions", {.searchQuery = "ab"}, {"abc", "lore"}},
        BrowserFilterCase{"SearchIsNotTrimmed", {.searchQuery = " ab"}, {}},
        BrowserFilterCase{"ItemAlsoKeepsEquipment", {.type = "item"}, {"five", "six"}},
        BrowserFilterCase{"AnyOtherTypeIsExact", {.type = "zephyn_socket"}, {"nine"}},
        BrowserFilterCase{"CostFiveKeepsFiveAndAbove", {.cost = 5}, {"five", "six", "nine"}},
        BrowserFilterCase{"CostFourKeepsOnlyFour", {.cost = 4}, {"lore"}},
        BrowserFilterCase{"CostZeroLeavesTheRelicOut", {.cost = 0}, {"free"}},
        BrowserFilterCase{"Karma", {.karma = "black"}, {"six"}},
        BrowserFilterCase{"SuitReadsTheStats", {.suit = "spades"}, {"hero"}},
        BrowserFilterCase{"Rarity", {.rarity = "epic"}, {"five"}},
        BrowserFilterCase{"FiltersCombine", {.searchQuery = "e", .type = "spell"}, {"free", "zeta"}},
        BrowserFilterCase{"NameAscendingPutsUpperCaseFirst",
                          {.sortKey = "name"},
                          {"abc", "five", "free", "hero", "lore", "nine", "six", "zeta", "alpha"}},
        BrowserFilterCase{"CostDescendingRunsNamesBackwardsWithinACost",
                          {.sortKey = "cost", .ascending = false},
                          {"nine", "six", "five", "lore", "alpha", "zeta", "abc", "hero", "free"}},
        BrowserFilterCase{"TypeThenName",
                          {.sortKey = "type"},
                          {"six", "five", "free", "zeta", "alpha", "abc", "hero", "lore", "nine"}},
        BrowserFilterCase{"RarityPutsUnknownWithCommon",
                          {.sortKey = "rarity"},
                          {"abc", "hero", "lore", "six", "alpha", "free", "zeta", "five", "nine"}},
        BrowserFilterCase{"RarityDescendingReversesTheWholeOrder",
                          {.sortKey = "rarity", .ascending = false},
                          {"nine", "five", "zeta", "free", "alpha", "six", "lore", "hero", "abc"}},
        BrowserFilterCase{"AnUnknownKeySortsByCostAloneKeepingTheCatalogueOrder",
                          {.sortKey = "colour"},
                          {"free", "hero", "abc", "zeta", "alpha", "lore", "five", "six", "nine"}}),
    [](const ::testing::TestParamInfo<BrowserFilterCase>& info) { return std::string(info.param.name); });

TEST_F(DeckBuilderControllerTest, TheSortKeepsItsDirectionUnlessOneIsGiven) {
  browserCatalogue();
  auto controller = ready();
  controller->toggleSortDirection();
  EXPECT_FALSE(controller->filters().ascending);
  // Given without a direction, so the descending order set by the toggle above must survive.
  controller->setSort("name");
  EXPECT_EQ(controller->filters().sortKey, "name");
  EXPECT_FALSE(controller->filters().ascending);
  // Small letters come after capitals, so descending order begins with alpha and ascending order,
  // further down, with Abc Knight.
  EXPECT_EQ(controller->filteredCards().front()->id, "alpha");
  controller->setSort("name", true);
  EXPECT_TRUE(controller->filters().ascending);
  EXPECT_EQ(controller->filteredCards().front()->id, "abc");
  EXPECT_EQ(notified, 3);
}

TEST_F(DeckBuilderControllerTest, ClearingTheFiltersKeepsTheSort) {
  browserCatalogue();
  auto controller = ready();
  EXPECT_FALSE(controller->filters().hasActiveFilters());
  controller->setSort("name", false);
  // Zero is a real cost to filter by and must count as active; the absence of a filter is nullopt,
  // not 0.
  controller->setCostFilter(0);
  EXPECT_TRUE(controller->filters().hasActiveFilters());
  controller->setCostFilter(std::nullopt);
  controller->setSearchQuery("a");
  controller->setRarityFilter("rare");
  // Zeta is both rare and has an "a" in its name; the other cards with an "a" have other rarities.
  EXPECT_EQ(builderIds(controller->filteredCards()), (std::vector<std::string>{"zeta"}));
  notified = 0;
  // Search and rarity are dropped in one go with one notification, where calling the setters one
  // by one would notify for each.
  controller->clearFilters();
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(controller->filters().hasActiveFilters());
  EXPECT_EQ(controller->filters().sortKey, "name");
  EXPECT_FALSE(controller->filters().ascending);
  EXPECT_EQ(controller->filteredCards().size(), 9u);
  EXPECT_EQ(controller->filteredCards().front()->id, "alpha");
}

// --- Deck edits --------------------------------------------------------------------------------------

TEST_F(DeckBuilderControllerTest, AnAddWithinTheLimitMarksTheDeckAndARefusedOneChangesNothing) {
  // A major arcana may be in a deck once, so the second add is the one to be refused.
  catalogue({builderCard("major", "Major", "unit", {{"is_major_arcana", true}, {"stats", builderUnitStats()}})});
  auto controller = ready();
  const CardModel& major = *controller->allCards().front();
  EXPECT_TRUE(controller->addCard(major));
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 1);

  // Saving clears the flag. If it were still set from the first add, the check after the refused
  // add could not show that the refusal left it alone.
  sandbox.run(controller->saveDeck());
  ASSERT_FALSE(controller->hasUnsavedChanges());
  notified = 0;
  EXPECT_FALSE(controller->addCard(major));
  EXPECT_EQ(controller->draft()->getCardCount("major"), 1);
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 0);
  // Removing a card the deck doesn't hold is answered with false and, like a refused add, neither
  // marks nor notifies.
  EXPECT_FALSE(controller->removeCard("absent"));
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(controller->removeCard("major"));
  EXPECT_EQ(controller->draft()->totalCards(), 0);
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 1);
}

TEST_F(DeckBuilderControllerTest, EditsBeforeTheFirstLoadAddNothing) {
  browserCatalogue();
  auto controller = make();
  // Built directly from JSON, because the controller has loaded no catalogue to take it from.
  const CardModel card = CardModel::fromJson(builderCard("abc", "Abc Knight", "unit"));
  EXPECT_FALSE(controller->addCard(card));
  EXPECT_FALSE(controller->removeCard("abc"));
  EXPECT_EQ(notified, 0);
  EXPECT_FALSE(controller->hasUnsavedChanges());
  // With no draft to fill, building a random deck does nothing either, and doesn't create a draft.
  controller->buildRandomDeck();
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(controller->draft(), nullptr);
}

// Each of these marks the deck changed and notifies once, even when the draft stays as it was.
struct DeckAlwaysEditCase {
  const char* name;
  // A plain function pointer is enough, as the lambdas in the table capture nothing.
  void (*edit)(DeckBuilderController&);
  friend void PrintTo(const DeckAlwaysEditCase& c, std::ostream* out) { *out << c.name; }
};

class DeckBuilderAlwaysEdits : public DeckBuilderControllerTest,
                               public ::testing::WithParamInterface<DeckAlwaysEditCase> {};

TEST_P(DeckBuilderAlwaysEdits, MarkTheDeckChangedAndNotifyOnce) {
  browserCatalogue();
  auto controller = ready();
  // Makes sure the flag starts clear, since otherwise the check after the edit would prove
  // nothing.
  ASSERT_FALSE(controller->hasUnsavedChanges());
  GetParam().edit(*controller);
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 1);
}

// The draft here is an empty "New Deck" without a champion, so clearing it, choosing no champion
// or giving the same name leaves it unchanged. These calls still mark it, unlike addCard and
// removeCard, which mark the deck only when a card really went in or out.
INSTANTIATE_TEST_SUITE_P(
    Table, DeckBuilderAlwaysEdits,
    ::testing::Values(DeckAlwaysEditCase{"RemoveAllCopiesOfACardNotInTheDeck",
                                         [](DeckBuilderController& c) { c.removeAllCopies("abc"); }},
                      DeckAlwaysEditCase{"ClearAnEmptyDeck", [](DeckBuilderController& c) { c.clearDeckCards(); }},
                      DeckAlwaysEditCase{"ChooseNoChampionAgain",
                                         [](DeckBuilderController& c) { c.selectChampion(std::nullopt); }},
                      DeckAlwaysEditCase{"ChooseACastle", [](DeckBuilderController& c) { c.selectCastle("abc"); }},
                      DeckAlwaysEditCase{"ChooseARelic", [](DeckBuilderController& c) { c.selectRelic("relic"); }},
                      DeckAlwaysEditCase{"KeepTheName", [](DeckBuilderController& c) { c.setDeckName("New Deck"); }}),
    [](const ::testing::TestParamInfo<DeckAlwaysEditCase>& info) { return std::string(info.param.name); });

TEST_F(DeckBuilderControllerTest, EditsReachTheDraftAndANewDeckStartsAfresh) {
  browserCatalogue();
  auto controller = ready();
  // The draft can look up cards it doesn't contain, which is how a card is fetched here before it
  // is first added.
  const auto card = [&](const std::string& id) -> const CardModel& { return *controller->draft()->getCard(id); };
  controller->addCard(card("abc"));
  controller->addCard(card("abc"));
  controller->addCard(card("zeta"));
  controller->selectChampion("hero");
  controller->selectCastle("lore");
  controller->selectRelic("relic");
  controller->setDeckName(" Dawn ");
  controller->removeAllCopies("abc");
  // Counts kinds of card, not copies: both copies of "abc" are gone and "zeta" is left.
  EXPECT_EQ(controller->draft()->cardCounts.size(), 1u);
  EXPECT_EQ(controller->draft()->deckName, " Dawn ");
  controller->clearDeckCards();
  EXPECT_EQ(controller->draft()->totalCards(), 0);
  // Clearing empties the card counts; champion, castle and relic are kept apart from them and stay
  // chosen.
  EXPECT_EQ(controller->draft()->selectedChampionId, "hero");
  EXPECT_EQ(controller->draft()->selectedCastleId, "lore");
  EXPECT_EQ(controller->draft()->selectedRelicId, "relic");

  notified = 0;
  controller->newDeck();
  EXPECT_EQ(notified, 1);
  // A new deck throws away the edits without saving and counts as unchanged, so any question to
  // the user has to come before this call.
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_EQ(controller->draft()->deckName, "New Deck");
  EXPECT_FALSE(controller->draft()->selectedChampionId);
  EXPECT_FALSE(controller->draft()->selectedCastleId);
  EXPECT_FALSE(controller->draft()->selectedRelicId);
}

TEST_F(DeckBuilderControllerTest, HidingThePreviewRemembersTheCard) {
  browserCatalogue();
  auto controller = ready();
  const CardRef card = controller->allCards().front();
  controller->showCardPreview(card);
  EXPECT_TRUE(controller->isPreviewVisible());
  EXPECT_EQ(controller->previewCard(), card);
  controller->hideCardPreview();
  EXPECT_FALSE(controller->isPreviewVisible());
  // The card stays set after hiding, so whoever shows the preview must go by isPreviewVisible()
  // and not by whether a card is there.
  EXPECT_EQ(controller->previewCard(), card);
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(controller->hasUnsavedChanges());
}

// --- Saved decks -------------------------------------------------------------------------------------

TEST_F(DeckBuilderControllerTest, SavingStoresTheNameAsTypedAndAnEmptyChampion) {
  browserCatalogue();
  auto controller = ready();
  controller->setDeckName(" Dawn ");
  // Added as zeta, abc, zeta to show the stored order: a card keeps the place of its first copy,
  // giving zeta 2 and then abc 1.
  controller->addCard(*controller->draft()->getCard("zeta"));
  controller->addCard(*controller->draft()->getCard("abc"));
  controller->addCard(*controller->draft()->getCard("zeta"));
  controller->selectCastle("lore");
  notified = 0;
  EXPECT_TRUE(sandbox.run(controller->saveDeck()));
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 1);

  const std::vector<Json> rows = sandbox.run(door().getAllDecks());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("deck_name"), " Dawn ");
  // The draft has no champion and no relic, and both are stored as empty text. Loading has to turn
  // that back into "none chosen".
  EXPECT_EQ(rows[0].at("king_card_id"), "");
  EXPECT_EQ(rows[0].at("castle_card_id"), "lore");
  EXPECT_EQ(rows[0].at("relic_card_ids"), "");
  EXPECT_EQ(rows[0].at("socket_slots"), "[]");
  EXPECT_EQ(rows[0].at("total_cards"), 3);
  // An incomplete deck can be saved; it is stored with the mark that it isn't valid.
  EXPECT_EQ(rows[0].at("is_valid"), 0);
  // Looked up with its spaces, since the name is the key and is stored untrimmed.
  const auto saved = sandbox.run(door().loadDeck(" Dawn "));
  ASSERT_TRUE(saved);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>(saved->cardCounts.begin(), saved->cardCounts.end())),
            (std::vector<std::pair<std::string, int>>{{"zeta", 2}, {"abc", 1}}));

  // Loaded back, the deck has no champion again.
  controller->newDeck();
  EXPECT_TRUE(sandbox.run(controller->loadDeck(" Dawn ")));
  // If the empty text were taken as an id, the draft would seem to have a champion and the
  // missing-champion issue checked below would not be raised.
  EXPECT_FALSE(controller->draft()->selectedChampionId);
  const auto errors = controller->draft()->errors();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const ValidationIssue& issue) { return issue.code == "NO_CHAMPION_SELECTED"; }));
  EXPECT_EQ(controller->draft()->selectedCastleId, "lore");
  EXPECT_EQ(controller->draft()->getCardCount("zeta"), 2);
}

TEST_F(DeckBuilderControllerTest, ABlankNameIsNotSaved) {
  browserCatalogue();
  auto controller = ready();
  // Spaces alone count as no name, although spaces around a name are kept when it is saved.
  controller->setDeckName("   ");
  notified = 0;
  EXPECT_FALSE(sandbox.run(controller->saveDeck()));
  // A refused save leaves the edits marked as unsaved and notifies nobody; the false result is the
  // caller's one sign.
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(deckNames().empty());
}

TEST_F(DeckBuilderControllerTest, SavingUnderAStoredNameOverwritesThatDeck) {
  browserCatalogue();
  save(savedDeck("Dawn"));
  // The saved deck is opened by the first load, so the draft already bears the name "Dawn" and the
  // hero as champion.
  auto controller = ready();
  controller->clearDeckCards();
  controller->addCard(*controller->draft()->getCard("lore"));
  EXPECT_TRUE(sandbox.run(controller->saveDeck()));
  EXPECT_EQ(deckNames(), (std::vector<std::string>{"Dawn"}));
  const auto saved = sandbox.run(door().loadDeck("Dawn"));
  EXPECT_EQ(saved->totalCards, 1);
  // The champion came with the loaded deck and outlived clearDeckCards(), so it is written back
  // with the new contents.
  EXPECT_EQ(saved->kingCardId, "hero");
}

TEST_F(DeckBuilderControllerTest, LoadingReplacesTheDraftAndLeavesTheFilters) {
  browserCatalogue();
  save(savedDeck("Dawn"));
  auto controller = ready();
  // The first load opened "Dawn" by itself; starting a new deck makes the later load visible as a
  // change.
  controller->newDeck();
  controller->setSearchQuery("e");
  const auto filtered = builderIds(controller->filteredCards());
  // An unsaved card that serves as a marker: it must survive the failed load and be gone after the
  // successful one.
  controller->addCard(*controller->draft()->getCard("nine"));
  notified = 0;
  // An unknown name gives false before anything is replaced, so draft, flag and count stay as they
  // were.
  EXPECT_FALSE(sandbox.run(controller->loadDeck("Nowhere")));
  EXPECT_EQ(controller->draft()->getCardCount("nine"), 1);
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(notified, 0);

  EXPECT_TRUE(sandbox.run(controller->loadDeck("Dawn")));
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_EQ(controller->draft()->deckName, "Dawn");
  EXPECT_EQ(controller->draft()->getCardCount("nine"), 0);
  // The order of the cards is compared too, and matches the order in which savedDeck() entered
  // them.
  EXPECT_EQ((std::vector<std::pair<std::string, std::int64_t>>(controller->draft()->cardCounts.begin(),
                                                               controller->draft()->cardCounts.end())),
            (std::vector<std::pair<std::string, std::int64_t>>{{"abc", 2}, {"zeta", 1}}));
  EXPECT_EQ(controller->filters().searchQuery, "e");
  EXPECT_EQ(builderIds(controller->filteredCards()), filtered);
}

TEST_F(DeckBuilderControllerTest, DeletingTheOpenDeckLeavesTheDraftAndTellsWhetherOneWentAway) {
  browserCatalogue();
  save(savedDeck("Dusk"));
  // Saved last, so this is the deck the controller opens and the one deleted while it is being
  // edited.
  save(savedDeck("Dawn"));
  auto controller = ready();
  controller->addCard(*controller->draft()->getCard("lore"));
  notified = 0;
  EXPECT_TRUE(sandbox.run(controller->deleteDeck("Dawn")));
  EXPECT_EQ(deckNames(), (std::vector<std::string>{"Dusk"}));
  // Deleting removes the stored row and leaves the open draft with its name and edits, so the user
  // can still save it again.
  EXPECT_EQ(controller->draft()->deckName, "Dawn");
  EXPECT_TRUE(controller->hasUnsavedChanges());
  // Nothing of that name is left to delete, so nothing is reported deleted.
  EXPECT_FALSE(sandbox.run(controller->deleteDeck("Dawn")));
  EXPECT_EQ(notified, 0);

  const std::vector<Json> rows = sandbox.run(controller->getAllDecks());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("deck_name"), "Dusk");
  // The rows are handed on as stored, with the contents as JSON text that a caller has to parse
  // itself.
  EXPECT_TRUE(rows[0].at("deck_contents").is_string());
}

TEST_F(DeckBuilderControllerTest, StorageFailuresAreLoggedAndAnsweredAsFalseOrNothing) {
  browserCatalogue();
  auto controller = ready();
  controller->setDeckName("Dawn");
  // The table goes after the first load, so the controller is fully working and just the later
  // storage calls fail.
  hideTable("local_decks");
  capture.clear();
  notified = 0;
  EXPECT_FALSE(sandbox.run(controller->saveDeck()));
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_FALSE(sandbox.run(controller->loadDeck("Dawn")));
  // The failed load keeps the draft, as a load of an unknown name does.
  EXPECT_EQ(controller->draft()->deckName, "Dawn");
  EXPECT_TRUE(sandbox.run(controller->getAllDecks()).empty());
  EXPECT_FALSE(sandbox.run(controller->deleteDeck("Dawn")));
  EXPECT_EQ(notified, 0);
  // error() tells of a failed first load. These later failures are reported by the result and the
  // log, so the builder stays usable.
  EXPECT_FALSE(controller->error());
  for (const char* what : {"saving deck", "loading deck", "getting decks", "deleting deck"})
    EXPECT_EQ(capture.count(std::string("[DeckBuilderController] ERROR ") + what + ": "), 1u) << what;
  // Four failing calls, each logging its own message once and one stack trace.
  EXPECT_EQ(capture.count("[DeckBuilderController] Stack trace: "), 4u);
}

// --- Random deck -------------------------------------------------------------------------------------

// A catalogue with more than enough of every kind: 30 units (one of them a major arcana), 20
// spells, 8 sockets, 3 items that grow with kills and 5 plain ones, two champions, two castles,
// two relics and tokens the deck must never take.
std::vector<Json> ampleCatalogue() {
  std::vector<Json> cards;
  for (int i = 0; i < 30; ++i)
    cards.push_back(builderCard("unit_" + std::to_string(i), "Unit " + std::to_string(i), "unit",
                                {{"stats", builderUnitStats()}, {"is_major_arcana", i == 0}}));
  // Each card has two copies in a random deck at most, so twenty spells offer up to forty cards.
  for (int i = 0; i < 20; ++i)
    cards.push_back(builderCard("spell_" + std::to_string(i), "Spell " + std::to_string(i), "spell"));
  // Alternates the two socket types, so the builder has to take both as one kind; the plain items
  // below do the same with equipment.
  for (int i = 0; i < 8; ++i)
    cards.push_back(builderCard("socket_" + std::to_string(i), "Socket " + std::to_string(i),
                                i % 2 == 0 ? "socket" : "zephyn_socket"));
  for (int i = 0; i < 3; ++i)
    cards.push_back(
        builderCard("kill_item_" + std::to_string(i), "Kill Item " + std::to_string(i), "item",
                    {{"effects", Json::array({{{"trigger", "on_equipped_unit_kills"}, {"effect", "apply_buff"}}})}}));
  for (int i = 0; i < 5; ++i)
    cards.push_back(
        builderCard("item_" + std::to_string(i), "Item " + std::to_string(i), i % 2 == 0 ? "item" : "equipment"));
  for (int i = 0; i < 2; ++i) {
    cards.push_back(builderCard("hero_" + std::to_string(i), "Hero " + std::to_string(i), "unit",
                                {{"stats", builderUnitStats({{"isHeroUnit", true}})}}));
    cards.push_back(builderCard("castle_" + std::to_string(i), "Castle " + std::to_string(i), "unit",
                                {{"stats", builderUnitStats({{"is_castle", true}})}}));
    cards.push_back(builderCard("relic_" + std::to_string(i), "Relic " + std::to_string(i), "relic"));
    cards.push_back(builderCard("token_" + std::to_string(i), "Token " + std::to_string(i), "unit",
                                {{"rarity", "token"}, {"stats", builderUnitStats()}}));
  }
  // Both a token and a hero, so the choice of a champion has to look at the rarity and not just at
  // the hero mark.
  cards.push_back(builderCard("token_hero", "Token Hero", "unit",
                              {{"rarity", "token"}, {"stats", builderUnitStats({{"isHeroUnit", true}})}}));
  return cards;
}

TEST_F(DeckBuilderControllerTest, ARandomDeckFillsTheSharedSharesOfItsSize) {
  catalogue(ampleCatalogue());
  std::map<std::int64_t, int> sizes;
  // Twelve seeds give different deck sizes and picks; the trace names the seed in which a check
  // failed.
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    auto controller = ready(seed);
    // A name of the user's own, to show that building replaces it with "Random Deck".
    controller->setDeckName("Mine");
    notified = 0;
    controller->buildRandomDeck();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(controller->hasUnsavedChanges());
    const DeckDraft& draft = *controller->draft();
    EXPECT_EQ(draft.deckName, "Random Deck");
    ASSERT_TRUE(draft.selectedChampion());
    EXPECT_TRUE(draft.selectedChampion()->stats->isHeroUnit);
    EXPECT_NE(draft.selectedChampion()->rarity, "token");
    ASSERT_TRUE(draft.selectedCastle());
    EXPECT_TRUE(draft.selectedCastle()->stats->isCastle);
    ASSERT_TRUE(draft.selectedRelic());

    const std::int64_t total = draft.totalCards();
    ASSERT_GE(total, 60);
    ASSERT_LE(total, 100);
    ++sizes[total];
    // The size is drawn inside the controller, so the expected shares are worked out from the
    // total that came out.
    const DeckQuotas quotas = DeckQuotas::forSize(static_cast<int>(total));
    std::map<std::string, std::int64_t> byKind;
    for (const auto& [id, count] : draft.cardCounts) {
      const CardRef card = draft.getCard(id);
      ASSERT_TRUE(card) << id;
      EXPECT_TRUE(DeckBuilderController::isBrowsable(*card)) << id;
      // A hero or castle is chosen through its own field and must not also turn up among the
      // counted cards.
      EXPECT_FALSE(card->stats && (card->stats->isHeroUnit || card->stats->isCastle)) << id;
      EXPECT_LE(count, DeckDraft::copyLimit(*card)) << id;
      // Groups the types as the shares do: equipment counts as an item and "zephyn_socket" as a
      // socket.
      const std::string kind = card->isUnit()     ? "unit"
                               : card->isItem()   ? "item"
                               : card->isSocket() ? "socket"
                                                  : card->type;
      // Random building has stricter limits than the deck rules: three copies of a unit, one of an
      // item and two of a spell or socket. The line before checks the card's own limit as well,
      // which matters for the major arcana.
      EXPECT_LE(count, kind == "unit" ? 3 : kind == "item" ? 1 : 2) << id;
      byKind[kind] += count;
    }
    EXPECT_EQ(byKind["unit"], quotas.units);
    EXPECT_EQ(byKind["spell"], quotas.spells);
    EXPECT_EQ(byKind["item"], quotas.items);
    EXPECT_EQ(byKind["socket"], quotas.sockets);
    // The items that grow with kills go first.
    std::int64_t killers = 0;
    for (const auto& [id, count] : draft.cardCounts) killers += id.starts_with("kill_item_") ? count : 0;
    // There are three such items. With a share of, say, two items both must be of this sort; with
    // five, all three are in and plain items fill the rest.
    EXPECT_EQ(killers, std::min<std::int64_t>(quotas.items, 3));
    EXPECT_TRUE(draft.isValid());
  }
  // At least two different sizes must come up over the seeds, so a builder with a fixed size would
  // fail.
  EXPECT_GE(sizes.size(), 2u);
}

TEST_F(DeckBuilderControllerTest, TheSameGeneratorBuildsTheSameDeck) {
  catalogue(ampleCatalogue());
  // Builds two decks in a row on one controller and returns both, so one call shows repeatability
  // by seed and the progress of the generator.
  const auto build = [this](std::uint64_t seed) {
    auto controller = ready(seed);
    controller->buildRandomDeck();
    Json json = controller->draft()->toJson();
    controller->buildRandomDeck();
    return std::make_pair(json, controller->draft()->toJson());
  };
  const auto first = build(3);
  EXPECT_EQ(first, build(3));
  // The generator goes on: the next deck is another.
  EXPECT_NE(first.first, first.second);
  EXPECT_NE(first.first, build(4).first);
}

// Fifteen units hold 45 cards at three copies each and exactly 60 at their limit of four, so the
// top-up must take every one of them to four, whatever size was drawn.
TEST_F(DeckBuilderControllerTest, UnitsTopARandomDeckUpToSixtyWithinTheirLimits) {
  std::vector<Json> cards;
  for (int i = 0; i < 15; ++i)
    cards.push_back(
        builderCard("unit_" + std::to_string(i), "Unit " + std::to_string(i), "unit", {{"stats", builderUnitStats()}}));
  catalogue(cards);
  // Several seeds, because the drawn size may differ while the result must not.
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    auto controller = ready(seed);
    controller->buildRandomDeck();
    const DeckDraft& draft = *controller->draft();
    EXPECT_EQ(draft.totalCards(), 60);
    // The catalogue has no hero, castle or relic, and the choices are then left empty instead of
    // failing.
    EXPECT_FALSE(draft.selectedChampionId);
    EXPECT_FALSE(draft.selectedCastleId);
    EXPECT_FALSE(draft.selectedRelicId);
    for (const auto& [id, count] : draft.cardCounts) EXPECT_EQ(count, 4) << id;
  }
}

TEST_F(DeckBuilderControllerTest, ARandomDeckFromTooFewUnitsEndsShortAndSkipsCardsThatCannotBeAdded) {
  std::vector<Json> cards;
  for (int i = 0; i < 5; ++i)
    cards.push_back(builderCard("unit_" + std::to_string(i), "Unit " + std::to_string(i), "unit",
                                {{"stats", builderUnitStats()}, {"deck_limit", 2}}));
  // A limit of 0 forbids the card altogether. Taking it as a candidate must neither add it nor
  // keep the top-up waiting for a card that can't go in.
  cards.push_back(
      builderCard("banned_unit", "Banned Unit", "unit", {{"stats", builderUnitStats()}, {"deck_limit", 0}}));
  cards.push_back(builderCard("banned_item", "Banned Item", "item", {{"deck_limit", 0}}));
  cards.push_back(builderCard("spell_a", "Spell A", "spell"));
  catalogue(cards);
  auto controller = ready();
  controller->buildRandomDeck();
  const DeckDraft& draft = *controller->draft();
  // Five units at their limit of two give 10, and the one spell adds two copies: 12. Nothing else
  // may be added, so the building has to end well below sixty.
  EXPECT_EQ(draft.totalCards(), 12);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(draft.getCardCount("unit_" + std::to_string(i)), 2);
  EXPECT_EQ(draft.getCardCount("spell_a"), 2);
  EXPECT_FALSE(draft.cardCounts.contains("banned_unit"));
  EXPECT_FALSE(draft.cardCounts.contains("banned_item"));
  const auto errors = draft.errors();
  // The deck is too small, but the copy limits still hold; running out of cards is no reason to
  // exceed them.
  EXPECT_FALSE(std::any_of(errors.begin(), errors.end(),
                           [](const ValidationIssue& issue) { return issue.code == "CARD_OVER_LIMIT"; }));
}

}  // namespace
}  // namespace zv
