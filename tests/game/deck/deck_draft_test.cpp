/*
 * Exercises a deck draft: adding and removing copies, the copy limits, the size and composition
 * issues, the chosen champion, castle and relic, the tallies and the JSON form. Small hand-made
 * pools keep the expected numbers easy to follow, and a draft looks its cards up by id in the pool
 * it was given. Many tests write to cardCounts directly to reach states that addCard would refuse
 * or that would take many calls. The last fixture loads the shipped catalogue once and builds the
 * starter decks from it, tying the rules to real data.
 */
#include "game/deck/deck_draft.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/database_sandbox.h"
#include "support/shipped_cards.h"
#include "support/starter_decks.h"

namespace zv {
namespace {

using test::starterDecks;

// Keys in extra replace the defaults as a whole, so {"cost", 7} takes the place of 2. The defaults
// hold no "stats", so a unit made without that key is one whose card has no stats.
CardRef makeCard(std::string id, std::string type, Json extra = Json::object()) {
  Json card = {
      {"id", id},           {"name", "Card " + id},     {"type", std::move(type)}, {"karma", "neutral"},  {"cost", 2},
      {"rarity", "common"}, {"effects", Json::array()}, {"description", ""},       {"card_number", "X01"}};
  for (const auto& [key, value] : extra.items()) card[key] = value;
  return makeCardRef(CardModel::fromJson(card));
}

// A small pool: a unit, a spell, a major arcana with a deck limit of 3, a card limited to 2, a
// champion, a castle, a relic, and a unit and a spell that a deck may hold in bulk.
class DeckDraftTest : public ::testing::Test {
 protected:
  std::vector<CardRef> pool = {
      makeCard("unit_a", "unit", {{"stats", {{"hp", 5}}}}),
      makeCard("spell_a", "spell"),
      makeCard("major_a", "unit", {{"is_major_arcana", true}, {"deck_limit", 3}, {"stats", {{"hp", 9}}}}),
      makeCard("pair_a", "item", {{"deck_limit", 2}}),
      makeCard("hero_a", "unit", {{"stats", {{"hp", 20}, {"isHeroUnit", true}}}}),
      makeCard("castle_a", "unit", {{"subtype", "castle"}, {"stats", {{"hp", 25}, {"is_castle", true}}}}),
      makeCard("relic_a", "relic"),
      makeCard("bulk_unit", "unit", {{"deck_limit", 100}, {"stats", {{"hp", 5}}}}),
      makeCard("bulk_spell", "spell", {{"deck_limit", 100}}),
  };
  // Declared after pool because members are initialised in declaration order and the draft is
  // built from the finished pool.
  DeckDraft draft{pool};

  // Dereferences the lookup unchecked, so the id has to be one from the pool above.
  const CardModel& card(const std::string& id) { return *draft.getCard(id); }
  // Keeps the order in which the issues are reported, so comparing against a list checks the order
  // as well as the codes.
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const auto& issue : draft.validationIssues()) out.push_back(issue.code);
    return out;
  }
  // A legal frame: champion, castle and relic chosen, with `units` unit copies and `spells` spell
  // copies of the bulk cards.
  void fill(std::int64_t units, std::int64_t spells) {
    draft.selectedChampionId = "hero_a";
    draft.selectedCastleId = "castle_a";
    draft.selectedRelicId = "relic_a";
    // Counts are written straight into the draft without going through addCard. A count of zero
    // adds no entry, so the draft looks as if the card had never been touched.
    if (units > 0) draft.cardCounts["bulk_unit"] = units;
    if (spells > 0) draft.cardCounts["bulk_spell"] = spells;
  }
};

// The missing relic is listed along with the three errors, although on its own it is just a
// warning and would not make the deck invalid.
TEST_F(DeckDraftTest, AnEmptyDraftNeedsCardsAChampionAndACastle) {
  EXPECT_EQ(codes(), (std::vector<std::string>{"DECK_TOO_SMALL", "NO_CHAMPION_SELECTED", "NO_CASTLE_SELECTED",
                                               "NO_RELIC_SELECTED"}));
  EXPECT_EQ(draft.validationIssues().front().message, "Deck needs at least 60 cards (currently 0)");
  EXPECT_FALSE(draft.isValid());
}

struct SizeCase {
  const char* name;
  std::int64_t units;
  std::int64_t spells;
  std::vector<std::string> codes;
  friend void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }
};

class DeckDraftSize : public DeckDraftTest, public ::testing::WithParamInterface<SizeCase> {};

// The whole list of codes is compared, so a row also fails if an unexpected extra issue turns up.
// A deck counts as valid when it has no errors, whatever the warnings say.
TEST_P(DeckDraftSize, ReportsTheSizeAndCompositionRules) {
  fill(GetParam().units, GetParam().spells);
  EXPECT_EQ(codes(), GetParam().codes);
  EXPECT_EQ(draft.isValid(), draft.errors().empty());
}

// Both bounds are inclusive: 60 and 100 cards pass, 59 and 101 do not. The chosen champion, castle
// and relic are not counted, or 40 + 19 would already reach 60. The unit rows keep the total at
// 60, so 19 against 20 units is the one thing that changes the outcome.
INSTANTIATE_TEST_SUITE_P(Table, DeckDraftSize,
                         ::testing::Values(SizeCase{"FiftyNine", 40, 19, {"DECK_TOO_SMALL"}},
                                           SizeCase{"Sixty", 40, 20, {}}, SizeCase{"Hundred", 60, 40, {}},
                                           SizeCase{"HundredAndOne", 61, 40, {"DECK_TOO_LARGE"}},
                                           SizeCase{"NineteenUnits", 19, 41, {"LOW_UNIT_COUNT"}},
                                           SizeCase{"TwentyUnits", 20, 40, {}},
                                           SizeCase{"NoSpells", 60, 0, {"NO_SPELLS"}}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(DeckDraftTest, WarningsNameTheCountsAndLeaveTheDeckValid) {
  // 19 + 41 makes a legal 60 cards, so the low unit count is the one issue until the relic is
  // taken away below.
  fill(19, 41);
  draft.selectedRelicId.reset();
  const auto warnings = draft.warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "Low unit count (19) - consider adding more units");
  EXPECT_EQ(warnings[1].message, "No relic selected - relics provide passive bonuses");
  EXPECT_TRUE(draft.isValid());
}

TEST_F(DeckDraftTest, CopyLimitsFollowMajorArcanaThenTheDeckLimitThenFour) {
  // The card's own deck_limit is 3, but being a major arcana comes first and holds it to a single
  // copy.
  EXPECT_EQ(DeckDraft::copyLimit(card("major_a")), 1);
  EXPECT_EQ(DeckDraft::copyLimit(card("pair_a")), 2);
  EXPECT_EQ(DeckDraft::copyLimit(card("unit_a")), 4);
  EXPECT_TRUE(draft.addCard(card("major_a")));
  EXPECT_FALSE(draft.addCard(card("major_a")));
  EXPECT_EQ(draft.getCardCount("major_a"), 1);
  // Four copies fit because unit_a states no limit. The fifth is refused without changing the
  // count, so the total ends at 1 + 4 = 5.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(draft.addCard(card("unit_a")));
  EXPECT_FALSE(draft.addCard(card("unit_a")));
  EXPECT_EQ(draft.getCardCount("unit_a"), 4);
  EXPECT_EQ(draft.totalCards(), 5);
}

TEST_F(DeckDraftTest, ACountOverTheLimitIsAnErrorNamingTheCard) {
  // Written directly because addCard would stop at the limit of 2. A draft can still hold such a
  // count, so validation has to check the limits again.
  draft.cardCounts["pair_a"] = 3;
  const auto errors = draft.errors();
  // The nearly empty draft has other errors too, such as its size, so the issue is searched for by
  // its code.
  const auto over = std::find_if(errors.begin(), errors.end(),
                                 [](const ValidationIssue& issue) { return issue.code == "CARD_OVER_LIMIT"; });
  ASSERT_NE(over, errors.end());
  EXPECT_EQ(over->message, "Card pair_a exceeds copy limit (2 max)");
  EXPECT_EQ(over->cardId, "pair_a");
}

// The count goes from 2 to 1, and the next removal erases the entry instead of leaving a zero
// behind. A further removal then returns false, and the type tally has no leftover "unit" key.
TEST_F(DeckDraftTest, RemovingTheLastCopyDropsTheEntry) {
  draft.addCard(card("unit_a"));
  draft.addCard(card("unit_a"));
  EXPECT_TRUE(draft.removeCard("unit_a"));
  EXPECT_EQ(draft.getCardCount("unit_a"), 1);
  EXPECT_TRUE(draft.removeCard("unit_a"));
  EXPECT_FALSE(draft.cardCounts.contains("unit_a"));
  EXPECT_FALSE(draft.removeCard("unit_a"));
  EXPECT_TRUE(draft.typeDistribution().empty());
}

// An id that the pool does not know resolves to null, yet it still counts as a choice made, so no
// issue is raised. Code that uses selectedChampion has to handle null even when validation reports
// nothing.
TEST_F(DeckDraftTest, ChoicesResolveInThePoolAndOnlyTheirPresenceIsChecked) {
  draft.selectedChampionId = "not_in_pool";
  EXPECT_EQ(draft.selectedChampion(), nullptr);
  const auto found = codes();
  EXPECT_EQ(std::count(found.begin(), found.end(), "NO_CHAMPION_SELECTED"), 0);
  // The champion and the castle are both of type "unit" and are told apart by their stats and
  // subtype, so each has to appear in its own list alone.
  ASSERT_EQ(draft.availableHeroes().size(), 1u);
  EXPECT_EQ(draft.availableHeroes()[0]->id, "hero_a");
  ASSERT_EQ(draft.availableCastles().size(), 1u);
  EXPECT_EQ(draft.availableCastles()[0]->id, "castle_a");
  ASSERT_EQ(draft.availableRelics().size(), 1u);
  EXPECT_EQ(draft.availableRelics()[0]->id, "relic_a");
}

TEST_F(DeckDraftTest, ClearKeepsTheNameAndABlankNameCannotBeSaved) {
  // 30 + 30 cards make a legal deck, so the name is all that differs between the two canSave
  // checks. Surrounding spaces are ignored when judging the name but kept in it, as the check
  // after clear shows.
  fill(30, 30);
  draft.deckName = "  ";
  EXPECT_FALSE(draft.canSave());
  draft.deckName = " a ";
  EXPECT_TRUE(draft.canSave());
  draft.clear();
  EXPECT_EQ(draft.deckName, " a ");
  EXPECT_FALSE(draft.selectedChampionId);
  EXPECT_EQ(draft.totalCards(), 0);
}

// Cards with a cost, a karma and stats of their own (a suit or none), for the deck panel's tallies.
class DeckDraftTallies : public ::testing::Test {
 protected:
  // bare_unit has no stats at all, while suitless has stats without a suit; the suit tally treats
  // the two differently. The words "grey" and "stars" are not among the starting keys of their
  // tallies.
  std::vector<CardRef> pool = {
      makeCard("free", "spell", {{"cost", 0}, {"karma", "white"}}),
      makeCard("dear", "unit", {{"cost", 7}, {"karma", "black"}, {"stats", {{"hp", 5}, {"suit", "hearts"}}}}),
      makeCard("bare_unit", "unit", {{"cost", 3}}),
      makeCard("suitless", "unit", {{"cost", 5}, {"karma", "grey"}, {"stats", {{"hp", 4}}}}),
      makeCard("starred", "unit", {{"cost", 1}, {"stats", {{"hp", 4}, {"suit", "stars"}}}}),
  };
  DeckDraft draft{pool};

  template <typename Map>
  static std::vector<std::pair<typename Map::key_type, std::int64_t>> entries(const Map& tally) {
    return {tally.begin(), tally.end()};
  }
  using Words = std::vector<std::pair<std::string, std::int64_t>>;
  using Costs = std::vector<std::pair<std::int64_t, std::int64_t>>;
};

// Suits, karma and costs start with a fixed set of keys at zero, so a panel can show empty rows.
// The type tally has no starting keys and stays empty until a card is counted.
TEST_F(DeckDraftTallies, AnEmptyDraftShowsEveryStartingKeyAtZeroInOrder) {
  EXPECT_EQ(entries(draft.suitDistribution()),
            (Words{{"diamonds", 0}, {"clubs", 0}, {"spades", 0}, {"hearts", 0}, {"none", 0}}));
  EXPECT_EQ(entries(draft.karmaDistribution()), (Words{{"white", 0}, {"black", 0}, {"neutral", 0}}));
  EXPECT_EQ(entries(draft.costCurve()), (Costs{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
  EXPECT_TRUE(draft.typeDistribution().empty());
}

TEST_F(DeckDraftTallies, CountCopiesUnderTheirKeysAndNewWordsAtTheEnd) {
  // The order of these writes matters: "dear" comes first, so "unit" precedes "spell" in the type
  // tally. Its 8 units are 2 + 1 + 1 + 4 copies.
  draft.cardCounts["dear"] = 2;
  draft.cardCounts["missing"] = 9;
  draft.cardCounts["free"] = 3;
  draft.cardCounts["bare_unit"] = 1;
  draft.cardCounts["suitless"] = 1;
  draft.cardCounts["starred"] = 4;
  // The id outside the pool counts in the total alone.
  EXPECT_EQ(draft.totalCards(), 20);
  EXPECT_EQ(entries(draft.typeDistribution()), (Words{{"unit", 8}, {"spell", 3}}));
  // A unit without stats is in no suit; one whose stats carry none is under "none".
  EXPECT_EQ(entries(draft.suitDistribution()),
            (Words{{"diamonds", 0}, {"clubs", 0}, {"spades", 0}, {"hearts", 2}, {"none", 1}, {"stars", 4}}));
  // Neutral is 1 copy of bare_unit plus 4 of starred, whose karma comes from the defaults of
  // makeCard. Grey is new and goes behind the starting keys.
  EXPECT_EQ(entries(draft.karmaDistribution()), (Words{{"white", 3}, {"black", 2}, {"neutral", 5}, {"grey", 1}}));
  // Cost 7 counts under 5 beside the cost-5 card; cost 0 under 0.
  EXPECT_EQ(entries(draft.costCurve()), (Costs{{0, 3}, {1, 4}, {2, 0}, {3, 1}, {4, 0}, {5, 3}}));
}

TEST_F(DeckDraftTallies, JsonNamesTheChoicesAndListsTheCardsInDeckOrder) {
  draft.deckName = " Dawn ";
  draft.selectedChampionId = "dear";
  draft.cardCounts["starred"] = 2;
  draft.cardCounts["missing"] = 1;
  draft.cardCounts["free"] = 3;
  const Json json = draft.toJson();
  // The champion's id appears under both championCardId and kingCardId. Choices not made are
  // written as null rather than left out, and a card that the pool does not know is listed like
  // the others.
  const Json expected = Json::parse(R"({"deckName": " Dawn ", "championCardId": "dear", "kingCardId": "dear",
      "castleCardId": null, "relicCardId": null,
      "cards": [{"cardId": "starred", "count": 2}, {"cardId": "missing", "count": 1}, {"cardId": "free", "count": 3}]})");
  // Comparing the dumped text instead of the values means the written form has to match too, not
  // just the content.
  EXPECT_EQ(json.dump(), expected.dump());
  // Neither id is in the pool; the JSON carries the chosen ids as they are, without looking them
  // up.
  draft.selectedCastleId = "castle_x";
  draft.selectedRelicId = "relic_x";
  draft.selectedChampionId.reset();
  EXPECT_EQ(draft.toJson().at("castleCardId"), "castle_x");
  EXPECT_EQ(draft.toJson().at("relicCardId"), "relic_x");
  EXPECT_TRUE(draft.toJson().at("kingCardId").is_null());
}

class ShippedDecks : public ::testing::Test {
 protected:
  // Loading runs once for the suite. The sandbox ends with this function, while the static list
  // keeps the loaded cards for the tests that follow.
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    catalogue = test::loadShippedCatalogue(sandbox);
  }
  // Lets the cards go at the end of the suite; as a static member the list would otherwise hold
  // them until the program exits.
  static void TearDownTestSuite() { catalogue.clear(); }

  static inline std::vector<CardRef> catalogue;
};

TEST_F(ShippedDecks, SixLegalDecksCanBeBuiltFromTheCatalogue) {
  ASSERT_EQ(starterDecks().size(), 6u);
  std::set<std::string> champions;
  for (const auto& deck : starterDecks()) {
    SCOPED_TRACE(deck.name);
    DeckDraft draft(catalogue, deck.name, deck.champion, deck.castle, deck.relic);
    // The lookups abort the test on null because the checks below read through the returned cards.
    ASSERT_NE(draft.selectedChampion(), nullptr);
    ASSERT_NE(draft.selectedCastle(), nullptr);
    ASSERT_NE(draft.selectedRelic(), nullptr);
    EXPECT_TRUE(draft.selectedChampion()->stats->isHeroUnit);
    EXPECT_TRUE(draft.selectedCastle()->stats->isCastle);
    for (const auto& [id, copies] : deck.cards) {
      const auto card = draft.getCard(id);
      ASSERT_NE(card, nullptr) << id;
      EXPECT_FALSE(card->isToken()) << id;
      // Copies are added one at a time through addCard, so each also has to pass the copy limit;
      // setting the counts directly would skip that.
      for (int copy = 0; copy < copies; ++copy) EXPECT_TRUE(draft.addCard(*card)) << id;
    }
    EXPECT_TRUE(draft.isValid());
    // Stricter than isValid, since warnings count here too. The message after the stream operator
    // is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(draft.validationIssues().empty()) << draft.validationIssues().front().message;
    champions.insert(deck.champion);
  }
  // The set merges duplicates, so a size of six means that no two decks share a champion.
  EXPECT_EQ(champions.size(), 6u);
}

// Distinct plans: no two decks share more than a fifth of their cards.
TEST_F(ShippedDecks, StarterDecksHardlyOverlap) {
  const auto& decks = starterDecks();
  for (std::size_t a = 0; a < decks.size(); ++a) {
    for (std::size_t b = a + 1; b < decks.size(); ++b) {
      std::set<std::string> first;
      for (const auto& [id, copies] : decks[a].cards) first.insert(id);
      std::size_t shared = 0;
      // Counts different card ids, not copies: a card held four times in both decks adds one.
      for (const auto& [id, copies] : decks[b].cards) shared += first.contains(id) ? 1 : 0;
      // Multiplying by 5 avoids the rounding of an integer division. With 22 different cards in
      // the smaller deck, 4 shared cards pass (20) and 5 do not (25).
      EXPECT_LE(shared * 5, std::min(decks[a].cards.size(), decks[b].cards.size()))
          << decks[a].name << " / " << decks[b].name;
    }
  }
}

}  // namespace
}  // namespace zv
