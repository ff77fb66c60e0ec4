/*
 * Checks the steps that come before a networked match is played: resolving a saved deck against
 * the catalogue, announcing that deck to a server, choosing the host's side and seed, and building
 * the configurations and the start message. The tests call plain functions on values built in
 * memory, so no link, clock or screen takes part. The sample deck holds a card that the sample
 * catalogue lacks, which separates two behaviours: a deck record keeps what the catalogue knows,
 * while the announcement sends the deck as it was saved.
 */
#include "online/networked_match_setup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;
using Ids = std::vector<std::string>;

// Reuses the unit builder and then edits the model: the type becomes "relic" and the stats are
// cleared, so nothing of the unit's numbers stays on the card. The id serves as the name too.
CardRef setupRelic(const std::string& id) {
  return unitCard(id).id(id).card([](CardModel& card) {
    card.type = "relic";
    card.stats.reset();
  });
}

// Two champions, two castles, two relics and three unit cards; "unit_a" twice, as a catalogue
// that holds a card under two rows would.
std::vector<CardRef> setupCatalogue() {
  return {unitCard("Alder").id("hero_alder").hero(),
          unitCard("Birch").id("hero_birch").hero(),
          castleCard("Keep").id("castle_keep"),
          castleCard("Tower").id("castle_tower"),
          setupRelic("relic_orb"),
          setupRelic("relic_crown"),
          unitCard("Unit A").id("unit_a"),
          unitCard("Unit A again").id("unit_a"),
          unitCard("Unit B").id("unit_b")};
}

// The counts are entered as unit_a, retired_card, unit_b, and the announcement test expects the
// ids in that order, not sorted by name. Moving these lines changes the lists the tests compare
// with.
SavedDeck setupDeck() {
  SavedDeck deck;
  deck.deckId = 7;
  deck.deckName = "Grove";
  deck.kingCardId = "hero_birch";
  deck.castleCardId = "castle_keep";
  deck.relicCardIds = "relic_orb";
  deck.cardCounts["unit_a"] = 3;
  deck.cardCounts["retired_card"] = 2;
  deck.cardCounts["unit_b"] = 1;
  return deck;
}

// Keeps order and repeats, since the tests compare whole sequences. Each card is dereferenced, so
// the list must hold no null.
Ids idsOf(const std::vector<CardRef>& cards) {
  Ids ids;
  for (const CardRef& card : cards) ids.push_back(card->id);
  return ids;
}

// --- The saved deck --------------------------------------------------------------------------------

TEST(SavedDeckRecord, TakesTheDecksCardsOverTheCatalogueAndSkipsCardsItLacks) {
  log::ScopedCapture logs;
  const std::vector<CardRef> catalogue = setupCatalogue();
  const SavedDeckRecord record = savedDeckRecord(catalogue, setupDeck(), std::nullopt, std::nullopt);

  EXPECT_EQ(record.champion->id, "hero_birch");
  EXPECT_EQ(record.castle->id, "castle_keep");
  EXPECT_EQ(record.relic->id, "relic_orb");
  ASSERT_TRUE(record.cards.has_value());
  // The deck holds 3 + 2 + 1 = 6 cards. The two copies of retired_card drop out because the
  // catalogue has no such id, which leaves four, and the logged number is that of the cards kept.
  EXPECT_EQ(idsOf(*record.cards), (Ids{"unit_a", "unit_a", "unit_a", "unit_b"}));
  EXPECT_EQ((*record.cards)[0]->name, "Unit A") << "the first card of an id wins";
  EXPECT_EQ(logs.count("[Multiplayer] Loaded saved deck with 4 cards"), 1u);
}

TEST(SavedDeckRecord, AGivenCastleOrRelicReplacesTheDecksAndAnEmptyIdGivesNone) {
  // An absent id and an empty one mean different things: nullopt falls back to the deck's own
  // card, while "" asks for no card at all. That is why the ids are optional strings instead of
  // plain ones.
  struct Case {
    const char* name;
    std::optional<std::string> castleId;
    std::optional<std::string> relicId;
    const char* castle;  // "" for none
    const char* relic;
  };
  const Case cases[] = {
      {"the deck's own", std::nullopt, std::nullopt, "castle_keep", "relic_orb"},
      {"given ones win", "castle_tower", "relic_crown", "castle_tower", "relic_crown"},
      {"empty ids give none", "", "", "", ""},
      {"unknown ids give none", "castle_gone", "relic_gone", "", ""},
  };
  const std::vector<CardRef> catalogue = setupCatalogue();
  for (const Case& c : cases) {
    const SavedDeckRecord record = savedDeckRecord(catalogue, setupDeck(), c.castleId, c.relicId);
    // A null card is compared as "", so the table can write "none" as an empty string. An unknown
    // id ends up null as well and does not fall back to the deck's card.
    EXPECT_EQ(record.castle ? record.castle->id : "", c.castle) << c.name;
    EXPECT_EQ(record.relic ? record.relic->id : "", c.relic) << c.name;
  }
}

TEST(SavedDeckRecord, ADeckWithoutCardsOrChampionLeavesThoseToChance) {
  SavedDeck deck;
  deck.deckName = "Bare";
  const SavedDeckRecord record = savedDeckRecord(setupCatalogue(), deck, std::nullopt, std::nullopt);
  EXPECT_TRUE(record.isEmpty());
  // The list of cards is absent, not present and empty. The configuration test below relies on the
  // same difference: without a value the match picks its own cards.
  EXPECT_FALSE(record.cards.has_value());
}

// --- The online deck announcement ------------------------------------------------------------------

TEST(PlayerReadyFor, WithoutADeckItNamesNothing) {
  // Every argument except the deck is filled in, yet none of them reaches the message. Without a
  // deck the castle is sent as "" and the relic and avatar keys are left out of the JSON.
  const PlayerReady ready = playerReadyFor(nullptr, std::string("castle_tower"), setupRelic("relic_orb"),
                                           std::string("relic_crown"), Json{{"body_type", "a"}});
  EXPECT_EQ(ready.toJson(),
            Json::parse(R"({"type":"player_ready","champion_id":"","castle_id":"","deck_card_ids":[]})"));
}

TEST(PlayerReadyFor, SendsEveryCopyOfEveryCardTheDeckHoldsWithTheChosenCastle) {
  const SavedDeck deck = setupDeck();
  const PlayerReady chosen = playerReadyFor(&deck, std::string("castle_tower"), nullptr, std::nullopt, std::nullopt);
  EXPECT_EQ(chosen.championId, "hero_birch");
  EXPECT_EQ(chosen.castleId, "castle_tower");
  EXPECT_EQ(chosen.deckCardIds, (Ids{"unit_a", "unit_a", "unit_a", "retired_card", "retired_card", "unit_b"}))
      << "a card the catalogue lacks is still sent, as many times as the deck holds it";
  EXPECT_EQ(chosen.relicId, "relic_orb") << "the deck's own relic";
  EXPECT_FALSE(chosen.avatar.has_value());

  // The relic card and the relic id disagree here, and the card wins. Together with the two checks
  // further down this gives the order: the relic card first, then the relic id, then the deck's
  // own relic.
  const PlayerReady own = playerReadyFor(&deck, std::nullopt, setupRelic("relic_crown"), std::string("relic_orb"),
                                         Json{{"body_type", "b"}});
  EXPECT_EQ(own.castleId, "castle_keep");
  EXPECT_EQ(own.relicId, "relic_crown");
  EXPECT_EQ(own.avatar, (Json{{"body_type", "b"}}));

  // A deck without a castle is announced with an empty id, whereas a deck without a relic leaves
  // the field unset. The two cases look alike but travel differently.
  SavedDeck castleless = deck;
  castleless.castleCardId.reset();
  EXPECT_EQ(playerReadyFor(&castleless, std::nullopt, nullptr, std::nullopt, std::nullopt).castleId, "");
  EXPECT_EQ(playerReadyFor(&deck, std::nullopt, nullptr, std::string("relic_crown"), std::nullopt).relicId,
            "relic_crown")
      << "a relic chosen for the match replaces the deck's";
  SavedDeck relicless = deck;
  relicless.relicCardIds.reset();
  EXPECT_FALSE(playerReadyFor(&relicless, std::nullopt, nullptr, std::nullopt, std::nullopt).relicId.has_value());
}

// --- Sides and seeds -------------------------------------------------------------------------------

TEST(HostSideFor, TheSunIsPlayerOneTheMoonPlayerTwoAndChanceEither) {
  Random coin(5);
  EXPECT_EQ(hostSideFor(PlayerSide::sun, coin), Player::player1);
  EXPECT_EQ(hostSideFor(PlayerSide::moon, coin), Player::player2);
  // Comparing with a fresh generator of the same seed shows that the two calls above did not
  // advance this one.
  EXPECT_EQ(coin, Random(5)) << "a chosen side draws no coin";
  std::set<Player> drawn;
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    // Three generators share each seed: one is used up by the call, one predicts the coin, and one
    // repeats the draw with no side given. Equal seeds give equal draws, so a second draw inside
    // the function would be noticed only by later users of the generator.
    Random chance(seed);
    Random copy(seed);
    const Player side = hostSideFor(PlayerSide::random, chance);
    EXPECT_EQ(side, copy.nextBool() ? Player::player1 : Player::player2) << "one coin: true is player 1";
    Random again(seed);
    EXPECT_EQ(hostSideFor(std::nullopt, again), side) << "no choice is chance too";
    drawn.insert(side);
  }
  EXPECT_EQ(drawn.size(), 2u);
  EXPECT_EQ(sideName(Player::player1), "Sun");
  EXPECT_EQ(sideName(Player::player2), "Moon");
}

TEST(DrawSharedSeed, StaysWithinThirtyTwoBitsAndReachesBothHalves) {
  Random random(9);
  bool high = false;
  bool low = false;
  // The bound 4294967295 is 2^32 - 1, and the halves meet at 2^31 = 2147483648. Each draw marks
  // the half it falls in; the fixed seed makes the outcome the same on every run.
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t seed = drawSharedSeed(random);
    ASSERT_LE(seed, 4294967295u);
    (seed >= (std::uint64_t{1} << 31) ? high : low) = true;
  }
  EXPECT_TRUE(high && low);
}

// --- Configurations --------------------------------------------------------------------------------

TEST(NetworkedMatchConfig, TheHostTakesItsSideAndDeckAndAClientItsDeckOnly) {
  const std::vector<CardRef> catalogue = setupCatalogue();
  const SavedDeckRecord deck = savedDeckRecord(catalogue, setupDeck(), std::nullopt, std::nullopt);

  const GameModeConfig host = hostMatchConfig(game_modes::lanHost("Ann", "Bob"), Player::player2, deck);
  EXPECT_EQ(host.localPlayer, Player::player2);
  EXPECT_EQ(host.selectedChampion->id, "hero_birch");
  EXPECT_EQ(host.selectedCastle->id, "castle_keep");
  EXPECT_EQ(host.selectedRelic->id, "relic_orb");
  EXPECT_EQ(host.selectedDeckCards->size(), 4u);
  EXPECT_EQ(host.networkMode, NetworkMode::lanHost);

  // No side is passed for a client. Player 2 comes from the LAN client mode itself and stands
  // until the host's start names another.
  const GameModeConfig client = clientMatchConfig(game_modes::lanClient("Bob", "Ann"), deck);
  EXPECT_EQ(client.localPlayer, Player::player2);
  EXPECT_EQ(client.selectedChampion->id, "hero_birch");

  const GameModeConfig random = hostMatchConfig(game_modes::lanHost("Ann"), Player::player1, SavedDeckRecord{});
  EXPECT_EQ(random.selectedChampion, nullptr);
  EXPECT_FALSE(random.selectedDeckCards.has_value());
}

TEST(NetworkedMatchConfig, AClientTakesEverySideItTheStartNames) {
  const std::vector<CardRef> catalogue = setupCatalogue();
  // Side 2 has an empty castle and no relic field, so both ways of saying "none" pass through the
  // conversion. The client's own mode starts as player 2, which makes yourPlayer = 1 a real
  // change.
  GameStartMessage start({.yourPlayer = 1,
                          .p1Champion = "hero_alder",
                          .p2Champion = "hero_birch",
                          .p1Castle = "castle_tower",
                          .p2Castle = "",
                          .p1HandSize = 1,
                          .p2HandSize = 1,
                          .seed = 77,
                          .p1Deck = Ids{"unit_a", "unit_b"},
                          .p2Deck = Ids{"unit_b"},
                          .p1Relic = "relic_orb"});
  const GameModeConfig config = configFromGameStart(game_modes::lanClient("Bob", "Ann"), start, catalogue);
  EXPECT_EQ(config.localPlayer, Player::player1) << "the host chose the client's side";
  EXPECT_EQ(config.selectedChampion->id, "hero_alder");
  EXPECT_EQ(config.selectedCastle->id, "castle_tower");
  EXPECT_EQ(config.p1ChampionId, "hero_alder");
  EXPECT_EQ(config.p2ChampionId, "hero_birch");
  EXPECT_EQ(config.p2CastleId, "");
  EXPECT_EQ(config.p1DeckCardIds, (Ids{"unit_a", "unit_b"}));
  EXPECT_EQ(config.p2DeckCardIds, (Ids{"unit_b"}));
  EXPECT_EQ(config.p1RelicId, "relic_orb");
  EXPECT_FALSE(config.p2RelicId.has_value());

  // Only 1 and 2 name a side. The values just outside that range, and a negative one, give nullopt
  // instead of being clamped to a player.
  for (const std::int64_t number : {0, 3, -1}) {
    GameStartMessage odd = start;
    odd.yourPlayer = number;
    EXPECT_EQ(sideFromGameStart(odd), std::nullopt) << number;
  }
}

// --- The host's start ------------------------------------------------------------------------------

TEST(GameStartFromDealtState, ListsEachHandBeforeItsDeckAndTheReceiversSide) {
  test::TestMatch match;
  PlayerState& first = match.player(Player::player1);
  PlayerState& second = match.player(Player::player2);
  first.championCard = unitCard("Alder").id("hero_alder").hero();
  second.championCard = unitCard("Birch").id("hero_birch").hero();
  first.castleCard = castleCard("Keep").id("castle_keep");
  second.castleCard = nullptr;
  second.relicCard = setupRelic("relic_crown");
  // Hands of four and one differ in size, so swapped sides would show. The receiver can split a
  // list again by its hand size: the first 4 of h1, h2, h3, h4, d1, d2 are the hand.
  first.hand = {unitCard("H1").id("h1"), unitCard("H2").id("h2"), unitCard("H3").id("h3"), unitCard("H4").id("h4")};
  first.deck = {unitCard("D1").id("d1"), unitCard("D2").id("d2")};
  second.hand = {unitCard("H5").id("h5")};
  second.deck = {unitCard("D3").id("d3")};

  const Json avatar{{"body_type", "tall"}};
  // The largest 32-bit seed is used because the message holds it as a signed number, where a
  // narrower type would turn it negative. The two avatars go in by player, first player 1's and
  // then player 2's, whichever side hosts.
  const GameStartMessage asMoon =
      gameStartFromDealtState(match.state(), Player::player2, 4294967295u, std::nullopt, avatar);
  EXPECT_EQ(asMoon.yourPlayer, 1) << "a Moon host sends the client the Sun";
  EXPECT_EQ(asMoon.p1Champion, "hero_alder");
  EXPECT_EQ(asMoon.p2Champion, "hero_birch");
  EXPECT_EQ(asMoon.p1Castle, "castle_keep");
  EXPECT_EQ(asMoon.p2Castle, "") << "a side without a castle is sent empty";
  EXPECT_EQ(asMoon.p1HandSize, 4);
  EXPECT_EQ(asMoon.p2HandSize, 1);
  EXPECT_EQ(asMoon.p1Deck, (Ids{"h1", "h2", "h3", "h4", "d1", "d2"}));
  EXPECT_EQ(asMoon.p2Deck, (Ids{"h5", "d3"}));
  EXPECT_FALSE(asMoon.p1Relic.has_value());
  EXPECT_EQ(asMoon.p2Relic, "relic_crown");
  EXPECT_EQ(asMoon.seed, 4294967295);
  EXPECT_FALSE(asMoon.yourHand.has_value());
  EXPECT_FALSE(asMoon.p1Avatar.has_value());
  EXPECT_EQ(asMoon.p2Avatar, avatar);

  const GameStartMessage asSun = gameStartFromDealtState(match.state(), Player::player1, 0, avatar, std::nullopt);
  EXPECT_EQ(asSun.yourPlayer, 2);
  EXPECT_EQ(asSun.p1Avatar, avatar);
  // Unset optional fields are left out of the JSON altogether, not written as null.
  const Json wire = asSun.toJson();
  EXPECT_FALSE(wire.contains("your_hand"));
  EXPECT_FALSE(wire.contains("p1_relic"));
  EXPECT_FALSE(wire.contains("p2_avatar"));
}

}  // namespace
}  // namespace zv
