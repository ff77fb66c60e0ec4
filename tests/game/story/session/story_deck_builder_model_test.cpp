/*
 * Drives the story deck builder from opening through editing, saving, activating and deleting, and
 * checks the message each step returns next to what reached storage. The model works on a draft
 * and writes through a storage interface, which is an in-memory double for most tests and the real
 * database in the last one. Deck rows and the list of story decks are separate data: a row whose
 * name is missing from the list does not count as a story deck. Storage has to be filled before
 * the model opens, because opening reads the list and loads the active deck.
 */
#include "game/story/session/story_deck_builder_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "data/database_helper.h"
#include "support/database_sandbox.h"
#include "support/story_deck_fixture.h"

namespace zv {
namespace {

using StoryNames = std::vector<std::string>;
using test::MemoryStoryDeckStorage;
using test::storyDeckCatalogue;
using test::storyDeckOwned;

// The model works on the fixture's own storage, so a test can change storage after opening, for
// example make it fail, and the next call sees it. Storage is declared before the model and
// therefore outlives it.
class StoryDeckBuilderModelTest : public ::testing::Test {
 protected:
  // A model over the catalogue that has run its opening.
  StoryDeckBuilderModel& opened() {
    // Emplacing again would replace the model and leave earlier references to it dangling, so each
    // test opens once.
    model.emplace(storyDeckCatalogue(), storyDeckOwned(), storage);
    run(model->open());
    return *model;
  }
  // Completes a task on the virtual scheduler, so a test can treat an asynchronous call as a plain
  // one.
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }
  // Needs opened() to have run first, because the model is empty until then. The text goes in
  // untrimmed, which lets tests check how the model treats spaces.
  std::string saveAs(const std::string& name) {
    model->setNameText(name);
    return run(model->save());
  }
  CardRef card(const std::string& id) const { return test::storyDeckCatalogueCard(id); }

  VirtualScheduler scheduler;
  MemoryStoryDeckStorage storage;
  std::optional<StoryDeckBuilderModel> model;
};

std::vector<std::string> storyModelIds(const std::vector<CardRef>& cards) {
  std::vector<std::string> ids;
  for (const CardRef& card : cards) ids.push_back(card->id);
  return ids;
}

TEST_F(StoryDeckBuilderModelTest, OpeningLoadsTheListedActiveDeckQuietly) {
  storage.storyDeck("Ember");
  // Three archers set this deck apart from one built with the default of two, so the count below
  // proves that Tide was loaded and not Ember.
  storage.storyDeck("Tide", 3);
  storage.decks.activeName = "Tide";
  StoryDeckBuilderModel& builder = opened();
  EXPECT_EQ(builder.names(), (StoryNames{"Ember", "Tide"}));
  EXPECT_EQ(builder.activeName(), "Tide");
  EXPECT_EQ(builder.nameText(), "Tide");
  EXPECT_EQ(builder.draft().getCardCount("archer"), 3);
  EXPECT_EQ(builder.draft().selectedChampionId, "hero_king");
}

TEST_F(StoryDeckBuilderModelTest, OpeningLeavesTheEditorEmptyForAnActiveNameThatIsNotListed) {
  // The row exists but its name is not in the story list, so it is not loaded. The stored active
  // name is still reported as it stands.
  storage.rows["Stray"] = SavedDeck{.deckName = "Stray", .kingCardId = "hero_king"};
  storage.decks.activeName = "Stray";
  StoryDeckBuilderModel& builder = opened();
  EXPECT_EQ(builder.activeName(), "Stray");
  EXPECT_EQ(builder.nameText(), "");
  EXPECT_EQ(builder.draft().totalCards(), 0);
  EXPECT_FALSE(builder.draft().selectedChampionId);
}

TEST_F(StoryDeckBuilderModelTest, LoadingKeepsOnlyOwnedCardsAndPicksAndCountsWhatItSkipped) {
  // Neither the champion nor the card "lost" is owned. The message counts skipped copies, not ids,
  // and leaves out the dropped champion: 3 copies of "lost" give 3, while the 2 brutes stay.
  SavedDeck row{.deckName = "Old", .kingCardId = "lost", .castleCardId = "castle_keep", .relicCardIds = ""};
  row.cardCounts["lost"] = 3;
  row.cardCounts["brute"] = 2;
  storage.rows["Old"] = row;
  storage.decks.names = {"Old"};
  StoryDeckBuilderModel& builder = opened();
  EXPECT_EQ(run(builder.load("Old")), "Loaded \"Old\" (3 uncollected card(s) skipped).");
  EXPECT_EQ(builder.draft().cardCounts.size(), 1u);
  EXPECT_EQ(builder.draft().getCardCount("brute"), 2);
  EXPECT_FALSE(builder.draft().selectedChampionId);
  EXPECT_EQ(builder.draft().selectedCastleId, "castle_keep");
  EXPECT_FALSE(builder.draft().selectedRelicId);
  // Loading only fills the editor; it does not make the deck active.
  EXPECT_EQ(builder.activeName(), std::nullopt);

  storage.storyDeck("Clean");
  EXPECT_EQ(run(builder.load("Clean")), "Loaded \"Clean\".");
}

TEST_F(StoryDeckBuilderModelTest, LoadingAMissingOrUnreadableDeckSaysSoAndKeepsTheDraft) {
  StoryDeckBuilderModel& builder = opened();
  builder.add(*card("archer"));
  EXPECT_EQ(run(builder.load("Ghost")), "\"Ghost\" not found.");
  storage.failing = true;
  EXPECT_EQ(run(builder.load("Ghost")), "Load failed: Exception: disk gone");
  // With false as second argument the same failure returns no message, the quiet form of loading.
  EXPECT_EQ(run(builder.load("Ghost", false)), std::nullopt);
  EXPECT_EQ(builder.draft().getCardCount("archer"), 1);
}

TEST_F(StoryDeckBuilderModelTest, SavingIsRefusedWithoutANameOrAChampionAndWritesNothing) {
  opened();
  // The name is checked before the champion: both are missing here, and the message asks for the
  // name. A name made only of spaces counts as none.
  EXPECT_EQ(saveAs("   "), "Enter a deck name first.");
  EXPECT_EQ(saveAs("Ember"), "Pick a Champion before saving.");
  EXPECT_EQ(storage.saves, 0);
  EXPECT_EQ(storage.persists, 0);
}

TEST_F(StoryDeckBuilderModelTest, ASmallDeckWithAChampionAndNoCastleSavesAndBecomesActive) {
  StoryDeckBuilderModel& builder = opened();
  builder.pickChampion("hero_king");
  // Three cards three times plus one blade make 10. That is far below 60, yet saving goes through,
  // because legality is reported separately and does not block a save.
  for (const char* id : {"archer", "brute", "zeal"})
    for (int i = 0; i < 3; ++i) builder.add(*card(id));
  builder.add(*card("blade"));
  // Spaces around the name are trimmed before it is stored, so the list, the draft and the row all
  // use "Ember".
  EXPECT_EQ(saveAs("  Ember  "), "Saved \"Ember\" — now your active deck.");
  EXPECT_EQ(builder.names(), StoryNames{"Ember"});
  EXPECT_EQ(builder.activeName(), "Ember");
  EXPECT_EQ(builder.draft().deckName, "Ember");
  EXPECT_EQ(storage.decks, (StoryDecks{{"Ember"}, "Ember"}));
  const SavedDeck& row = storage.rows.at("Ember");
  EXPECT_EQ(row.kingCardId, "hero_king");
  EXPECT_EQ(row.castleCardId, "");
  EXPECT_EQ(row.relicCardIds, "");
  EXPECT_EQ(row.cardCounts.at("archer"), 3);
  EXPECT_EQ(builder.countText(), "10 / 60");
  EXPECT_FALSE(builder.isLegal());
  EXPECT_EQ(builder.statusText(), "Deck needs at least 60 cards (currently 10)");
}

TEST_F(StoryDeckBuilderModelTest, ASixthStoryDeckIsRefusedWhileOneOfTheFiveSavesAgain) {
  for (const char* name : {"A", "B", "C", "D", "E"}) storage.storyDeck(name);
  storage.decks.activeName = "A";
  StoryDeckBuilderModel& builder = opened();
  builder.pickChampion("hero_king");
  // The limit applies to new names. "C" is already listed, so it is saved over its own row, keeps
  // its place in the list and becomes active.
  EXPECT_EQ(saveAs("F"), "Max 5 story decks — delete one first.");
  EXPECT_EQ(storage.saves, 0);
  EXPECT_EQ(saveAs("C"), "Saved \"C\" — now your active deck.");
  EXPECT_EQ(builder.names(), (StoryNames{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(builder.activeName(), "C");
}

// A story deck and a free deck are rows of one table; the story list alone tells them apart.
TEST_F(StoryDeckBuilderModelTest, AFreeDeckOfTheSameNameIsNeverOverwritten) {
  // A row without a list entry stands for a free deck. Its 4 brutes differ from the single archer
  // in the draft, so an overwrite would show up in the counts.
  storage.rows["Aggro"] = SavedDeck{.deckName = "Aggro", .kingCardId = "hero_king"};
  storage.rows["Aggro"].cardCounts["brute"] = 4;
  StoryDeckBuilderModel& builder = opened();
  builder.pickChampion("hero_king");
  builder.add(*card("archer"));
  EXPECT_EQ(saveAs("Aggro"), "A Deck Builder deck is already named \"Aggro\".");
  EXPECT_EQ(storage.saves, 0);
  EXPECT_EQ(storage.persists, 0);
  EXPECT_EQ(storage.rows.at("Aggro").cardCounts.at("brute"), 4);
  EXPECT_TRUE(builder.names().empty());
  EXPECT_EQ(builder.activeName(), std::nullopt);
}

TEST_F(StoryDeckBuilderModelTest, AFailedSaveOrDeleteSaysSoAndLeavesTheLists) {
  storage.storyDeck("Ember");
  StoryDeckBuilderModel& builder = opened();
  builder.pickChampion("hero_king");
  // Storage fails only after the opening, so the list is already loaded and the checks show that
  // it stays as it was. The name is new and a champion is picked, which lets the save get past its
  // own checks and reach storage.
  storage.failing = true;
  EXPECT_EQ(saveAs("Tide"), "Save failed: Exception: disk gone");
  EXPECT_EQ(run(builder.deleteDeck("Ember")), "Delete failed: Exception: disk gone");
  EXPECT_EQ(builder.names(), StoryNames{"Ember"});
  EXPECT_EQ(builder.activeName(), std::nullopt);
  EXPECT_EQ(storage.persists, 0);
}

TEST_F(StoryDeckBuilderModelTest, DeletingTheActiveDeckLeavesNoActiveDeckAndKeepsTheDraft) {
  storage.storyDeck("Ember");
  storage.storyDeck("Tide");
  storage.decks.activeName = "Ember";
  StoryDeckBuilderModel& builder = opened();
  EXPECT_EQ(run(builder.deleteDeck("Ember")), "Deleted \"Ember\".");
  EXPECT_EQ(builder.names(), StoryNames{"Tide"});
  // The remaining deck is not promoted in place of the deleted one; a new active deck has to be
  // chosen or saved.
  EXPECT_EQ(builder.activeName(), std::nullopt);
  EXPECT_EQ(storage.decks, (StoryDecks{{"Tide"}, std::nullopt}));
  EXPECT_FALSE(storage.rows.contains("Ember"));
  // The draft still holds the deleted deck's 2 archers, so deleting does not cost the player what
  // is in the editor.
  EXPECT_EQ(builder.draft().getCardCount("archer"), 2);

  EXPECT_EQ(run(builder.setActive("Tide")), "\"Tide\" is now your active deck.");
  EXPECT_EQ(storage.decks.activeName, "Tide");
  EXPECT_EQ(run(builder.deleteDeck("Tide")), "Deleted \"Tide\".");
  EXPECT_EQ(storage.decks, StoryDecks{});
}

TEST_F(StoryDeckBuilderModelTest, CopyLimitsHoldWhateverNumberOfCopiesIsOwned) {
  StoryDeckBuilderModel& builder = opened();
  struct LimitCase {
    const char* id;
    std::int64_t limit;
    const char* refusal;
  };
  // Each case uses another card, so one builder can serve them all without the counts mixing. An
  // accepted add returns nothing, a refused one returns its reason and leaves the count at the
  // limit.
  const LimitCase cases[] = {{"archer", 4, "Archer is at its copy limit (4)."},
                             {"fool", 1, "The Fool is at its copy limit (1)."},
                             {"pair", 2, "Pair Charm is at its copy limit (2)."}};
  for (const LimitCase& limit : cases) {
    SCOPED_TRACE(limit.id);
    for (std::int64_t i = 0; i < limit.limit; ++i) EXPECT_EQ(builder.add(*card(limit.id)), std::nullopt);
    EXPECT_EQ(builder.add(*card(limit.id)), limit.refusal);
    EXPECT_EQ(builder.draft().getCardCount(limit.id), limit.limit);
  }
}

TEST_F(StoryDeckBuilderModelTest, TheBrowserShowsOwnedDeckCardsOfTheFilterByCostThenName) {
  StoryDeckBuilderModel& builder = opened();
  // Castles and relics are absent from the browser and come from the draft's own lists instead.
  // The champion appears in both places: under units here and among the heroes below.
  EXPECT_EQ(storyModelIds(builder.browsedCards()),
            (StoryNames{"fool", "hero_king", "zeal", "archer", "brute", "blade", "mail", "pair"}));
  builder.setFilter(StoryCardFilter::unit);
  EXPECT_EQ(storyModelIds(builder.browsedCards()), (StoryNames{"hero_king", "archer", "brute"}));
  builder.setFilter(StoryCardFilter::spell);
  EXPECT_EQ(storyModelIds(builder.browsedCards()), (StoryNames{"fool", "zeal", "pair"}));
  builder.setFilter(StoryCardFilter::item);
  EXPECT_EQ(storyModelIds(builder.browsedCards()), (StoryNames{"blade", "mail"}));
  EXPECT_EQ(storyModelIds(builder.draft().availableCastles()), StoryNames{"castle_keep"});
  EXPECT_EQ(storyModelIds(builder.draft().availableRelics()), StoryNames{"relic_orb"});
  EXPECT_EQ(storyModelIds(builder.draft().availableHeroes()), StoryNames{"hero_king"});
}

TEST_F(StoryDeckBuilderModelTest, RemovingAndClearingChangeOnlyTheCards) {
  StoryDeckBuilderModel& builder = opened();
  builder.pickCastle("castle_keep");
  for (const char* id : {"archer", "archer", "zeal"}) builder.add(*card(id));
  builder.removeCard("archer");
  EXPECT_EQ(builder.draft().getCardCount("archer"), 1);
  // Removing the last copy erases the entry instead of leaving a zero, so counting entries still
  // counts distinct cards.
  builder.removeCard("archer");
  EXPECT_FALSE(builder.draft().cardCounts.contains("archer"));
  builder.clearCards();
  EXPECT_TRUE(builder.deckRows().empty());
  EXPECT_EQ(builder.draft().selectedCastleId, "castle_keep");
  // The picked castle survives the clearing but is not counted among the 60 cards.
  EXPECT_EQ(builder.statusText(), "Deck needs at least 60 cards (currently 0)");
}

// Two ids are not in the pool, so they have neither name nor cost and are shown by their id at
// cost zero. "Zeal" would come before "zz_gone" by name; it follows because cost is compared
// first.
TEST(StoryDeckRowsTest, RowsGoByCostThenNameAndAnIdOutsideThePoolAtCostZeroByItsId) {
  const std::vector<CardRef> pool = storyDeckCatalogue();
  DeckDraft::CardCounts counts;
  for (const char* id : {"brute", "blade", "archer", "zeal", "zz_gone", "a_gone"}) counts[id] = 1;
  // Copies share one row: the three brutes fill only index 4, with a count of 3.
  counts["brute"] = 3;
  const DeckDraft draft(pool, "Mixed", std::nullopt, std::nullopt, std::nullopt, counts);
  std::vector<std::string> order;
  for (const StoryDeckRow& row : StoryDeckBuilderModel::rowsOf(draft)) order.push_back(row.label());
  EXPECT_EQ(order, (StoryNames{"a_gone", "zz_gone", "Zeal", "Archer", "Brute", "Blade"}));
  EXPECT_EQ(StoryDeckBuilderModel::rowsOf(draft)[4].count, 3);
}

TEST_F(StoryDeckBuilderModelTest, ThePreviewAddsItsCardAndEnds) {
  StoryDeckBuilderModel& builder = opened();
  builder.showPreview(card("fool"));
  EXPECT_EQ(builder.addPreviewed(), std::nullopt);
  EXPECT_EQ(builder.previewCard(), nullptr);
  builder.showPreview(card("fool"));
  // The preview ends on a refused add as well, so the player is not left with a card that cannot
  // be added.
  EXPECT_EQ(builder.addPreviewed(), "The Fool is at its copy limit (1).");
  EXPECT_EQ(builder.previewCard(), nullptr);
}

// The game's storage: a free deck saved through the database door is there to refuse the name.
TEST(StoryDeckDatabaseStorageTest, AFreeDeckSurvivesAStorySaveOfItsName) {
  // Declared first so that it is destroyed last, after the storage and the model that work on its
  // database.
  test::DatabaseSandbox sandbox;
  DatabaseHelper& door = DatabaseHelper::instance();
  DeckSaveRequest free{.deckName = "Aggro", .kingCardId = "hero_king"};
  free.cardCounts["brute"] = 4;
  sandbox.run(door.saveDeck(free));

  DatabaseStoryDeckStorage storage(door);
  StoryDeckBuilderModel builder(storyDeckCatalogue(), storyDeckOwned(), storage);
  sandbox.run(builder.open());
  builder.pickChampion("hero_king");
  builder.add(*storyDeckCatalogue()[4]);
  builder.setNameText("Aggro");
  EXPECT_EQ(sandbox.run(builder.save()), "A Deck Builder deck is already named \"Aggro\".");
  const std::optional<SavedDeck> kept = sandbox.run(door.loadDeck("Aggro"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->cardCounts.size(), 1u);
  EXPECT_EQ(kept->cardCounts.at("brute"), 4);
  // The refused save left the story list empty too, so no entry points at the free deck.
  EXPECT_EQ(sandbox.run(StoryDeckStore::load()), StoryDecks{});

  // The same draft goes through under a free name, which shows that the name alone caused the
  // refusal.
  builder.setNameText("Story Aggro");
  EXPECT_EQ(sandbox.run(builder.save()), "Saved \"Story Aggro\" — now your active deck.");
  EXPECT_EQ(sandbox.run(StoryDeckStore::load()), (StoryDecks{{"Story Aggro"}, "Story Aggro"}));
  const std::optional<SavedDeck> saved = sandbox.run(door.loadDeck("Story Aggro"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->cardCounts.at("archer"), 1);
  // A castle that was not picked comes back from the database as no value, whereas the in-memory
  // row holds an empty string.
  EXPECT_EQ(saved->castleCardId, std::nullopt);
  // One card is far from a legal deck, so the row is stored but marked as not valid.
  EXPECT_FALSE(saved->isValid);
}

}  // namespace
}  // namespace zv
