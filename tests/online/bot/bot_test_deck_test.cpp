/*
 * Deals test decks for the online bot from several card pools and checks their size, copy counts,
 * log line and upload body. Dealing draws from a seeded Random, so each case can be repeated.
 * Decks from the shipped catalogue are judged by DeckDraft, while small handmade pools reach cases
 * a full catalogue would not, such as too few units to fill 60 cards or no champion at all.
 */
#include "online/bot/bot_test_deck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/deck/deck_draft.h"
#include "support/headless_match.h"
#include "support/match_builder.h"
#include "support/online_bot_fixture.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

// Starts from a unit card and makes it a spell by changing the type and dropping the stats. The
// number keeps the ids distinct, which matters because a deck counts its copies by id.
CardRef deckTestSpell(int i) {
  return unitCard("Spell " + std::to_string(i)).id("spell_" + std::to_string(i)).card([](CardModel& card) {
    card.type = "spell";
    card.stats.reset();
  });
}

std::vector<CardRef> deckTestUnits(int count) {
  std::vector<CardRef> units;
  for (int i = 0; i < count; ++i)
    units.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  return units;
}

// The list holds an id once per copy, so its size is the number of cards and not of different
// cards.
std::int64_t deckTestTotal(const BotTestDeck& deck) { return static_cast<std::int64_t>(deck.cardIds().size()); }

// The game server refuses a deck the deck rules refuse, so every deck dealt from the shipped
// catalogue must pass them: a Major Arcana card at most once, every other card within its limit,
// 60 to 100 cards, a champion and a castle.
TEST(BotTestDeck, EveryDeckDealtFromTheShippedCatalogueKeepsTheDeckRules) {
  const std::vector<CardRef>& cards = test::onlineBotCatalogue().cards;
  for (std::uint64_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    const BotTestDeck deck = BotTestDeck::deal(cards, random);
    // Stops the test here when either is missing, because their ids are read below to build the
    // draft.
    ASSERT_TRUE(deck.champion && deck.castle);
    EXPECT_GE(deck.targetSize, 60);
    EXPECT_LE(deck.targetSize, 100);
    const std::int64_t total = deckTestTotal(deck);
    EXPECT_GE(total, 60);
    EXPECT_LE(total, 100);
    DeckDraft::CardCounts counts;
    for (const auto& [id, count] : deck.counts) counts[id] = count;
    const DeckDraft draft(cards, "Bot Test Deck", deck.champion->id, deck.castle->id,
                          deck.relic ? std::optional(deck.relic->id) : std::nullopt, counts);
    const auto errors = draft.errors();
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front().message;
  }
}

TEST(BotTestDeck, TheTopUpStopsAt60CardsAtFourCopiesOfEachUnitOrAfter500Draws) {
  struct Case {
    const char* name;
    int units;
    std::int64_t expectedTotal;
    std::int64_t expectedCopiesEach;
  };
  const std::vector<Case> cases = {
      // 36 to 60 units asked for, 3 copies each of the two, then topped up to 4 each: far below 60.
      {"two units", 2, 8, 4},
      // Fifteen units hold exactly 60 at four copies each: the top-up ends there.
      {"fifteen units", 15, 60, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Random random(3);
    const BotTestDeck deck = BotTestDeck::deal(deckTestUnits(c.units), random);
    // These pools hold nothing but units, so the total is units times copies: 2 x 4 = 8 and 15 x 4
    // = 60.
    EXPECT_EQ(deckTestTotal(deck), c.expectedTotal);
    EXPECT_EQ(deck.counts.size(), static_cast<std::size_t>(c.units));
    for (const auto& [id, count] : deck.counts) EXPECT_EQ(count, c.expectedCopiesEach) << id;
  }
}

TEST(BotTestDeck, AnEmptyUnitPoolGetsNoTopUpAndAMajorArcanaUnitOneCopy) {
  std::vector<CardRef> pool;
  for (int i = 0; i < 30; ++i) pool.push_back(deckTestSpell(i));
  Random random(9);
  const BotTestDeck spellsOnly = BotTestDeck::deal(pool, random);
  EXPECT_LT(deckTestTotal(spellsOnly), 60) << "only the spells' share, nothing added";

  const CardRef fool = unitCard("The Fool").id("major_fool").card([](CardModel& card) { card.isMajorArcana = true; });
  Random again(9);
  const BotTestDeck withMajor = BotTestDeck::deal({fool}, again);
  // The pool holds only this unit, so a top-up has nothing else to draw, yet the count stays at 1.
  EXPECT_EQ(withMajor.counts.at("major_fool"), 1);
}

TEST(BotTestDeck, TheLogLineAndTheUploadNameWhatWasDealt) {
  std::vector<CardRef> pool = deckTestUnits(20);
  pool.push_back(unitCard("Alder").id("hero_alder").hero().hp(20));
  pool.push_back(castleCard("Keep").id("castle_keep"));
  pool.push_back(deckTestSpell(1));
  Random random(4);
  const BotTestDeck plain = BotTestDeck::deal(pool, random);
  EXPECT_EQ(plain.poolsLine(), "Card pools: 20 units, 1 spells, 0 items, 0 sockets, 1 champions, 1 castles");
  const Json body = plain.requestBody();
  EXPECT_EQ(body["deckName"], "Bot Test Deck");
  EXPECT_EQ(body["kingCardId"], "hero_alder");
  EXPECT_EQ(body["castleCardId"], "castle_keep");
  EXPECT_EQ(body["cardIds"].size(), plain.cardIds().size());
  EXPECT_FALSE(body.contains("relicCardIds")) << "no relic was dealt";

  pool.push_back(unitCard("Orb").id("relic_orb").card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  }));
  // The seed is the same and the relic is the only card added, so the new key in the body comes
  // from the relic.
  Random same(4);
  EXPECT_EQ(BotTestDeck::deal(pool, same).requestBody()["relicCardIds"], Json::array({"relic_orb"}));

  Random empty(4);
  const Json bare = BotTestDeck::deal(deckTestUnits(3), empty).requestBody();
  // A missing champion or castle is sent as an empty id, whereas a missing relic leaves its key
  // out.
  EXPECT_EQ(bare["kingCardId"], "");
  EXPECT_EQ(bare["castleCardId"], "");
}

}  // namespace
}  // namespace zv
