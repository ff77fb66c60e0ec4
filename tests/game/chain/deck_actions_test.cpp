/*
 * Resolves the effects that move cards between deck, hand and scrap pile, and compares each zone
 * by card names in order. The front of a deck vector is its top, and cards are taken from the
 * front of a zone. Effects that shuffle use the match's own generator, so tests predict the result
 * by shuffling a copy of the cards with a copy of the generator, which has to be made before
 * resolve() advances the original. Searching and adding to the deck share the same filter settings
 * and the same rule for the count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random/random.h"
#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

// Derives the id from the name, with spaces turned into underscores: "Ward Stone" gets
// "card_Ward_Stone". Tests that expect ids in the result data, such as "card_Ace", rely on this.
CardRef deckActionsCard(std::string name, std::string type = "spell", int cost = 1) {
  // Built before the name is moved into the model below; afterwards the string could no longer be
  // relied on.
  std::string id = "card_" + name;
  std::ranges::replace(id, ' ', '_');
  return makeCardRef(CardModel{.id = std::move(id), .name = std::move(name), .type = std::move(type), .cost = cost});
}

// Keeps the order of the cards, so comparing the result checks positions as well as contents.
std::vector<std::string> names(const std::vector<CardRef>& cards) {
  std::vector<std::string> result;
  for (const auto& c : cards) result.push_back(c->name);
  return result;
}

class DeckActions : public ResolverTest {
 protected:
  // Returns a reference into the live match, so tests fill the zones through it before a call and
  // read the outcome through it afterwards.
  PlayerState& me() { return match.player(Player::player1); }
  PlayerState& opponent() { return match.player(Player::player2); }
};

// Asking for 3 from a deck of 2 draws both and succeeds; the count of the turn and the result data
// hold the 2 cards really drawn, not the 3 asked for.
TEST_F(DeckActions, DrawTakesWhatTheDeckHolds) {
  me().deck = {deckActionsCard("Ace"), deckActionsCard("Two")};

  const auto result = resolve("draw_cards", 3);

  EXPECT_EQ(result.message, "Drew 2 cards");
  EXPECT_EQ(result.data, (Json{{"drawn", 2}}));
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Ace", "Two"}));
  EXPECT_TRUE(me().deck.empty());
  EXPECT_EQ(me().cardsDrawnThisTurn, 2);
}

// The activating player decides whose deck is drawn from. Only one of the two cards moves, as a
// missing value means 1.
TEST_F(DeckActions, DrawDefaultsToOneCardForTheActivatingSide) {
  opponent().deck = {deckActionsCard("Ace"), deckActionsCard("Two")};
  resolve("draw_cards", nullptr, {.activatingPlayer = Player::player2});
  EXPECT_EQ(names(opponent().hand), (std::vector<std::string>{"Ace"}));
  EXPECT_TRUE(me().hand.empty());
}

// Paying comes first: 5 - 2 leaves 3 hit points, so the unit survives and the draw follows. The
// cost is shown as an ordinary damage number, while the number of cards drawn without a further
// setting is 1.
TEST_F(DeckActions, SacrificePaysHitPointsThenDraws) {
  withPresentation();
  const UnitRef priest = match.unit(Player::player1, {10, 4}, unitCard("Priest").hp(5));
  me().deck = {deckActionsCard("Ace")};

  const auto result = resolve("sacrifice_hp_draw", 2, {.source = priest});

  EXPECT_EQ(result.message, "Priest sacrificed 2 HP and drew 1 cards");
  EXPECT_EQ(result.data, (Json{{"sacrificed", 2}, {"drawn", 1}}));
  EXPECT_EQ(priest->hp, 3);
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Ace"}));
  EXPECT_TRUE(logged("[SacrificeHpDraw] Priest sacrificed 2 HP (5 → 3)"));
  EXPECT_TRUE(logged("[SacrificeHpDraw] Priest drew 1 cards"));
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.type, HitsplatType::damage);
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.value, 2);
}

// Paying 3 with 2 hit points left is allowed and kills the unit. The log shows the uncapped -1,
// and because death ends the action before the draw, the Ace stays in the deck.
TEST_F(DeckActions, SacrificeBeyondTheLastHitPointKillsAndDrawsNothing) {
  const UnitRef priest = match.unit(Player::player1, {10, 4}, unitCard("Priest").hp(2));
  me().deck = {deckActionsCard("Ace")};

  const auto result = resolve("sacrifice_hp_draw", 3, {.source = priest});

  EXPECT_EQ(result.message, "Priest sacrificed 3 HP and died!");
  EXPECT_EQ(result.data, (Json{{"sacrificed", 3}, {"drawn", 0}, {"died", true}}));
  EXPECT_TRUE(logged("Priest sacrificed 3 HP (2 → -1)"));
  EXPECT_TRUE(logged("[SacrificeHpDraw] Priest died from sacrifice!"));
  EXPECT_FALSE(match->isOnBoard(*priest));
  EXPECT_TRUE(me().hand.empty());
  EXPECT_EQ(me().deck.size(), 1u);
}

// Hit points paid as a cost do not go through the immunity that blocks damage, so the Priest still
// drops from 5 to 3. The deck is empty here, which does not stop the payment.
TEST_F(DeckActions, SacrificeIgnoresDamageImmunity) {
  const UnitRef priest = match.unit(Player::player1, {10, 4}, unitCard("Priest").hp(5));
  resolve("grant_damage_immunity", nullptr, {.target = priest});
  resolve("sacrifice_hp_draw", 2, {.source = priest});
  EXPECT_EQ(priest->hp, 3);
}

TEST_F(DeckActions, SacrificeWithoutASourceFizzles) {
  me().deck = {deckActionsCard("Ace")};
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("sacrifice_hp_draw", 2).message, "Effect fizzled: No source unit to sacrifice HP from");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// Cards go from the front of the hand and keep their order in the scrap pile. The data lists card
// ids, not names, and the opponent's hand stays as it was.
TEST_F(DeckActions, DiscardCardsSendsTheActivatingSidesFirstCardsToItsScrapPile) {
  me().hand = {deckActionsCard("Ace"), deckActionsCard("Two"), deckActionsCard("Three")};
  opponent().hand = {deckActionsCard("Four")};
  const auto result = resolve("discard_cards", 2);
  EXPECT_EQ(result.message, "Discarded 2 card(s)");
  EXPECT_EQ(result.data, (Json{{"discardCount", 2}, {"discardedCards", {"card_Ace", "card_Two"}}}));
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Three"}));
  EXPECT_EQ(names(me().scrapPile), (std::vector<std::string>{"Ace", "Two"}));
  EXPECT_EQ(names(opponent().hand), (std::vector<std::string>{"Four"}));
}

// A count above the hand size is cut down to what is there, and the message gives the real number.
TEST_F(DeckActions, DiscardCardsTakesNoMoreThanTheHandHolds) {
  me().hand = {deckActionsCard("Ace")};
  const auto result = resolve("discard_cards", 2);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "Discarded 1 card(s)");
  EXPECT_TRUE(me().hand.empty());
  EXPECT_EQ(names(me().scrapPile), (std::vector<std::string>{"Ace"}));
}

// Unlike discard_cards, this action empties the opponent's hand, not the own one, and takes the
// front card without a choice.
TEST_F(DeckActions, ForcedDiscardTakesTheOpponentsFirstCard) {
  opponent().hand = {deckActionsCard("Ace"), deckActionsCard("Two"), deckActionsCard("Three")};

  const auto result = resolve("discard_one_card");

  EXPECT_EQ(result.message, "Forced opponent to discard Ace");
  EXPECT_EQ(result.data, (Json{{"discardedCard", "card_Ace"}}));
  EXPECT_EQ(names(opponent().hand), (std::vector<std::string>{"Two", "Three"}));
  EXPECT_EQ(names(opponent().scrapPile), (std::vector<std::string>{"Ace"}));
}

// An empty hand is a success without data rather than a fizzle.
TEST_F(DeckActions, ForcedDiscardOfAnEmptyHandSucceedsWithNothingToDo) {
  const auto result = resolve("discard_one_card");
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "Opponent has no cards to discard");
  EXPECT_TRUE(result.data.is_null());
}

TEST_F(DeckActions, ShuffleUsesTheMatchGenerator) {
  const std::vector<CardRef> cards = {deckActionsCard("A"), deckActionsCard("B"), deckActionsCard("C"),
                                      deckActionsCard("D"), deckActionsCard("E"), deckActionsCard("F")};
  me().deck = cards;
  std::vector<CardRef> expected = cards;
  // The copy starts from the same state as the match's generator and so gives the same order. The
  // match must reach its shuffle without drawing any other random number first, or the two would
  // differ.
  Random twin = match->random();
  twin.shuffle(expected);

  EXPECT_EQ(resolve("shuffle_deck").message, "Deck shuffled");
  EXPECT_EQ(me().deck, expected);
}

class SearchDeck : public DeckActions {
 protected:
  // The tests refer to these cards by index: two of type zephyn_socket at 1 and 3, a plain socket
  // at 2, and the equipment at 4.
  void SetUp() override {
    me().deck = {deckActionsCard("Fireball"), deckActionsCard("Ward Stone", "zephyn_socket"),
                 deckActionsCard("Old Socket", "socket"), deckActionsCard("Mirror Stone", "zephyn_socket"),
                 deckActionsCard("Sword", "equipment")};
  }

  // The order that shuffling `deck` with the match's generator gives, without touching it.
  std::vector<std::string> shuffledByMatch(std::vector<CardRef> deck) const {
    Random twin = match->random();
    twin.shuffle(deck);
    return names(deck);
  }
};

// The filter "socket" also accepts zephyn_socket, so Ward Stone at index 1 is found before Old
// Socket at index 2. The settings left out default to one card, no reveal, the hand as destination
// and a shuffle at the end.
TEST_F(SearchDeck, TakesTheFirstSocketToTheHandThenShuffles) {
  // The expected deck is the other four cards in their old order, then shuffled. It has to be
  // worked out here, because the call changes both the deck and the generator.
  const std::vector<std::string> expectedDeck =
      shuffledByMatch({me().deck[0], me().deck[2], me().deck[3], me().deck[4]});

  const auto result = resolve("search_deck", Json{{"filter", {{"type", "socket"}}}});

  EXPECT_EQ(result.message, "Found 1 card(s): Ward Stone");
  EXPECT_EQ(result.data, (Json{{"found", 1}, {"cards", {"Ward Stone"}}, {"revealed", false}, {"destination", "hand"}}));
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Ward Stone"}));
  EXPECT_EQ(names(me().deck), expectedDeck);
  EXPECT_EQ(match->messages.back(), "  ↘ Found 1 card(s)");
}

// The narrower type does not accept a plain socket: Old Socket lies between the two matches and is
// passed over. With the shuffle off, the rest of the deck keeps its order.
TEST_F(SearchDeck, TakesTheCountNearestTheTopInDeckOrder) {
  const auto result =
      resolve("search_deck", Json{{"filter", {{"type", "zephyn_socket"}}}, {"count", 2}, {"shuffle_after", false}});
  EXPECT_EQ(result.message, "Found 2 card(s): Ward Stone, Mirror Stone");
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Ward Stone", "Mirror Stone"}));
  EXPECT_EQ(names(me().deck), (std::vector<std::string>{"Fireball", "Old Socket", "Sword"}));
}

TEST_F(SearchDeck, PlacesOnTopOrAtTheBottomWithoutAShuffle) {
  // The type "item" finds the Sword, whose own type is "equipment". Moving it leaves Sword,
  // Fireball, Ward Stone, Old Socket, Mirror Stone, which is the deck the second search starts
  // from.
  resolve("search_deck",
          Json{{"filter", {{"type", "item"}}}, {"destination", "top_of_deck"}, {"shuffle_after", false}});
  EXPECT_EQ(names(me().deck).front(), "Sword");
  const auto result = resolve("search_deck", Json{{"filter", {{"name_contains", "FIRE"}}},
                                                  {"destination", "bottom_of_deck"},
                                                  {"shuffle_after", false},
                                                  {"reveal", true}});
  EXPECT_EQ(names(me().deck),
            (std::vector<std::string>{"Sword", "Ward Stone", "Old Socket", "Mirror Stone", "Fireball"}));
  EXPECT_EQ(result.data["revealed"], true);
  EXPECT_EQ(result.data["destination"], "bottom_of_deck");
  EXPECT_TRUE(me().hand.empty());
}

// The found Sword is put on top first and the whole deck is shuffled after that, so it does not
// stay on top unless shuffle_after is off. The prediction therefore starts from the deck with the
// Sword in front.
TEST_F(SearchDeck, FoundCardsPutOnTopAreShuffledInByDefault) {
  const std::vector<std::string> expectedDeck =
      shuffledByMatch({me().deck[4], me().deck[0], me().deck[1], me().deck[2], me().deck[3]});
  resolve("search_deck", Json{{"filter", {{"type", "equipment"}}}, {"destination", "top_of_deck"}});
  EXPECT_EQ(names(me().deck), expectedDeck);
}

// A valid search without a match still shuffles, in contrast to the refused searches below, which
// leave the deck order alone.
TEST_F(SearchDeck, NothingFoundStillShufflesAndSucceeds) {
  const std::vector<std::string> expectedDeck = shuffledByMatch(me().deck);
  const auto result = resolve("search_deck", Json{{"filter", {{"type", "relic"}}}});
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "No matching cards found in deck");
  EXPECT_EQ(result.data, (Json{{"found", 0}}));
  EXPECT_EQ(names(me().deck), expectedDeck);
}

struct SearchRefusal {
  // The raw value handed to search_deck, which may be malformed, and the complete message
  // expected, prefix included.
  Json value;
  std::string message;
  friend void PrintTo(const SearchRefusal& c, std::ostream* out) { *out << c.value; }
};

class SearchDeckRefusal : public SearchDeck, public testing::WithParamInterface<SearchRefusal> {};

// The case with the unknown destination has a filter that does match cards, so the destination has
// to be checked before any card leaves the deck. The snapshot also covers the shuffle that a valid
// search would make.
TEST_P(SearchDeckRefusal, LeavesTheDeckUnshuffled) {
  const Json before = matchSnapshot(match.state());
  const auto result = resolve("search_deck", GetParam().value);
  EXPECT_EQ(result.message, GetParam().message);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// A refusal comes from an unknown destination, a value that is not an object, a missing filter, or
// a filter that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Values, SearchDeckRefusal,
    testing::Values(SearchRefusal{Json{{"filter", {{"type", "socket"}}}, {"destination", "graveyard"}},
                                  "Effect fizzled: Unknown destination: graveyard"},
                    SearchRefusal{3, "Effect fizzled: No search parameters"},
                    SearchRefusal{Json{{"count", 1}}, "Effect fizzled: No search filter specified"},
                    SearchRefusal{Json{{"filter", "socket"}}, "Effect fizzled: No search filter specified"}),
    zv::test::printedName);

struct CountCase {
  // The label becomes the test's name as it stands, so it may hold only letters, digits and
  // underscores, and no two cases may share one. The taken names are listed in the order in which
  // they are expected.
  const char* label;
  int count;
  std::vector<std::string> taken;
  friend void PrintTo(const CountCase& c, std::ostream* out) { *out << c.label; }
};

// Runs the same counts through a search of the deck and a move from the scrap pile, so both
// actions have to treat them alike.
class DeckCount : public DeckActions, public testing::WithParamInterface<CountCase> {};

// The first match is always taken, as the rules say: a count of 0 or less still takes one card,
// and a count above the matches takes every match.
TEST_P(DeckCount, SearchTakesAtLeastTheFirstMatch) {
  // Of the ten names only "Card 1" and "Card 10" contain "card 1", so there are two matches, and a
  // count of 5 can take no more than these.
  for (int i = 1; i <= 10; ++i) me().deck.push_back(deckActionsCard(fmt::format("Card {}", i)));

  const auto result =
      resolve("search_deck",
              Json{{"filter", {{"name_contains", "card 1"}}}, {"count", GetParam().count}, {"shuffle_after", false}});

  EXPECT_EQ(names(me().hand), GetParam().taken);
  EXPECT_EQ(me().deck.size(), 10 - GetParam().taken.size());
  EXPECT_EQ(result.data["found"], GetParam().taken.size());
}

TEST_P(DeckCount, AddToDeckMovesAtLeastTheFirstMatch) {
  // Ash lies between the two matches and must stay behind: with count 5 the pile shrinks from 3
  // cards to 1.
  me().scrapPile = {deckActionsCard("Card 1"), deckActionsCard("Ash"), deckActionsCard("Card 10")};

  const auto result =
      resolve("add_to_top_of_deck",
              Json{{"source", "graveyard"}, {"count", GetParam().count}, {"filter", {{"name_contains", "card 1"}}}});

  EXPECT_TRUE(result.success);
  EXPECT_EQ(names(me().deck), GetParam().taken);
  EXPECT_EQ(me().scrapPile.size(), 3 - GetParam().taken.size());
}

INSTANTIATE_TEST_SUITE_P(Counts, DeckCount,
                         testing::Values(CountCase{"Zero", 0, {"Card 1"}}, CountCase{"Negative", -3, {"Card 1"}},
                                         CountCase{"One", 1, {"Card 1"}},
                                         CountCase{"AboveTheMatches", 5, {"Card 1", "Card 10"}}),
                         [](const auto& info) { return std::string(info.param.label); });

// Count 0 behaves like 1 here as well, now with the default shuffle left on and a match from the
// middle of the deck.
TEST_F(DeckActions, SearchWithCountZeroFindsTheNamedCardForTheHand) {
  for (int i = 1; i <= 10; ++i) me().deck.push_back(deckActionsCard(fmt::format("Card {}", i)));

  const auto result = resolve("search_deck", Json{{"filter", {{"name_contains", "card 4"}}}, {"count", 0}});

  EXPECT_EQ(result.message, "Found 1 card(s): Card 4");
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Card 4"}));
}

// Without a filter every card matches, so the rule that the first match is taken applies to the
// one card in the pile.
TEST_F(DeckActions, AddToTopWithCountZeroMovesTheOnlyScrapPileCard) {
  me().scrapPile = {deckActionsCard("Ash")};
  const auto result = resolve("add_to_top_of_deck", Json{{"source", "graveyard"}, {"count", 0}});
  EXPECT_EQ(result.message, "Added 1 card(s) to top of deck: Ash");
  EXPECT_TRUE(me().scrapPile.empty());
}

class AddToDeck : public DeckActions {};

// The chosen cards go on top as a block. Putting them on top one after another would turn them
// round and leave Bone above Ash.
TEST_F(AddToDeck, PutsTheFirstScrapPileCardsOnTopFirstOnTheVeryTop) {
  me().deck = {deckActionsCard("Deck Top")};
  me().scrapPile = {deckActionsCard("Ash"), deckActionsCard("Bone"), deckActionsCard("Cinder")};

  const auto result = resolve("add_to_top_of_deck", Json{{"source", "graveyard"}, {"count", 2}});

  EXPECT_EQ(result.message, "Added 2 card(s) to top of deck: Ash, Bone");
  EXPECT_EQ(result.data, (Json{{"moved", 2}, {"cards", {"Ash", "Bone"}}, {"position", "top"}}));
  EXPECT_EQ(names(me().deck), (std::vector<std::string>{"Ash", "Bone", "Deck Top"}));
  EXPECT_EQ(names(me().scrapPile), (std::vector<std::string>{"Cinder"}));
  EXPECT_EQ(match->messages.back(), "  ↘ Added 2 card(s) to top of deck");
}

// A cost of at least 2 lets Pricey and Fair through and leaves Cheap in the hand. The count of 5
// is more than the two matches, so both move, and they keep their hand order behind the card
// already in the deck.
TEST_F(AddToDeck, PutsFilteredHandCardsAtTheBottom) {
  me().deck = {deckActionsCard("Deck Top")};
  me().hand = {deckActionsCard("Cheap", "spell", 1), deckActionsCard("Pricey", "spell", 4),
               deckActionsCard("Fair", "spell", 3)};

  const auto result =
      resolve("add_to_bottom_of_deck", Json{{"source", "hand"}, {"count", 5}, {"filter", {{"cost_min", 2}}}});

  EXPECT_EQ(result.message, "Added 2 card(s) to bottom of deck: Pricey, Fair");
  EXPECT_EQ(names(me().deck), (std::vector<std::string>{"Deck Top", "Pricey", "Fair"}));
  EXPECT_EQ(names(me().hand), (std::vector<std::string>{"Cheap"}));
}

// Covers a value that is not an object, a source that is not an accepted zone, a filter that
// matches nothing and a filter of the wrong kind. Both cards are spells, yet the plain string
// "spell" finds neither: a malformed filter matches no card instead of being ignored. Finding
// nothing is a fizzle here, whereas search_deck counts it as a success.
TEST_F(AddToDeck, RefusalsLeaveEveryZoneAsItWas) {
  me().scrapPile = {deckActionsCard("Ash")};
  me().hand = {deckActionsCard("Held")};
  const Json before = matchSnapshot(match.state());

  EXPECT_EQ(resolve("add_to_top_of_deck", 2).message, "Effect fizzled: No parameters for add_to_deck");
  EXPECT_EQ(resolve("add_to_top_of_deck", Json{{"source", "deck"}}).message,
            "Effect fizzled: Unknown source zone: deck");
  EXPECT_EQ(resolve("add_to_bottom_of_deck", Json{{"filter", {{"type", "unit"}}}}).message,
            "Effect fizzled: No matching cards found in source zone");
  EXPECT_EQ(resolve("add_to_bottom_of_deck", Json{{"filter", "spell"}}).message,
            "Effect fizzled: No matching cards found in source zone");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

struct FilterCase {
  // The label appears in printed output, the filter goes into the search as it is, and the matches
  // are listed in deck order.
  const char* label;
  Json filter;
  std::vector<std::string> matches;
  friend void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.label; }
};

class DeckCardFilter : public DeckActions, public testing::WithParamInterface<FilterCase> {};

// The filter decides which of these cards the search takes (all of them at most).
TEST_P(DeckCardFilter, TakesExactlyTheMatchingCards) {
  // Sets a suit on the card itself, in its stats, or in neither. Without a stats suit the card
  // keeps no stats at all, which the structure filter has to cope with.
  auto suited = [](CardModel c, std::optional<std::string> suit, std::optional<std::string> statsSuit) {
    c.suit = std::move(suit);
    if (statsSuit) c.stats = CardStats{.suit = statsSuit};
    return makeCardRef(std::move(c));
  };
  me().deck = {
      suited(
          CardModel{
              .id = "c1", .name = "Cheap Trick", .type = "spell", .karma = "white", .cost = 1, .rarity = "common"},
          "cups", std::nullopt),
      suited(CardModel{.id = "c2",
                       .name = "Tower Guard",
                       .type = "unit",
                       .subtype = "soldier",
                       .karma = "black",
                       .cost = 2,
                       .rarity = "rare"},
             std::nullopt, "swords"),
      suited(
          CardModel{
              .id = "c3", .name = "Bronze Tower", .type = "unit", .karma = "neutral", .cost = 3, .rarity = "common"},
          std::nullopt, std::nullopt),
      suited(
          CardModel{
              .id = "c4", .name = "Grand Finale", .type = "item", .karma = "white", .cost = 4, .rarity = "legendary"},
          std::nullopt, std::nullopt),
  };
  {
    // Rebuilds Bronze Tower from a copy of its model, with stats that mark it as a structure. The
    // deck then holds a structure, a unit with stats that is none, and two cards without stats,
    // which are the three situations the is_structure cases tell apart.
    CardModel wall = *me().deck[2];
    wall.stats = CardStats{.isStructure = true};
    me().deck[2] = makeCardRef(std::move(wall));
  }

  // A count of 10 is above the four cards, so the filter alone limits the result, and with the
  // shuffle off the hand ends up in deck order.
  Json settings = {{"filter", GetParam().filter}, {"count", 10}, {"shuffle_after", false}};
  resolve("search_deck", settings);

  EXPECT_EQ(names(me().hand), GetParam().matches) << GetParam().label;
}

// Karma is compared exactly, so "White" finds nothing, while name_contains ignores letter case. A
// suit matches on the card or in its stats. Cost bounds are cut to whole numbers: 2.9 to 3.9 acts
// as 2 to 3 and still finds Tower Guard at cost 2, which an uncut 2.9 would shut out. A bound
// given as a string makes every card fail, and an empty filter lets all four through.
INSTANTIATE_TEST_SUITE_P(
    Tests, DeckCardFilter,
    testing::Values(
        FilterCase{"empty filter", Json::object(), {"Cheap Trick", "Tower Guard", "Bronze Tower", "Grand Finale"}},
        FilterCase{"type", {{"type", "unit"}}, {"Tower Guard", "Bronze Tower"}},
        FilterCase{"equipment names items too", {{"type", "equipment"}}, {"Grand Finale"}},
        FilterCase{"karma", {{"karma", "white"}}, {"Cheap Trick", "Grand Finale"}},
        FilterCase{"karma letter case", {{"karma", "White"}}, {}},
        FilterCase{"suit of card or stats", {{"suit", "swords"}}, {"Tower Guard"}},
        FilterCase{"card suit", {{"suit", "cups"}}, {"Cheap Trick"}},
        FilterCase{"rarity", {{"rarity", "common"}}, {"Cheap Trick", "Bronze Tower"}},
        FilterCase{"cost exact", {{"cost_exact", 2.0}}, {"Tower Guard"}},
        FilterCase{"cost range", {{"cost_min", 2}, {"cost_max", 3}}, {"Tower Guard", "Bronze Tower"}},
        FilterCase{"cost bounds truncated", {{"cost_min", 2.9}, {"cost_max", 3.9}}, {"Tower Guard", "Bronze Tower"}},
        FilterCase{"name in any case", {{"name_contains", "TOWER"}}, {"Tower Guard", "Bronze Tower"}},
        FilterCase{"subtype", {{"subtype", "soldier"}}, {"Tower Guard"}},
        FilterCase{"structure", {{"is_structure", true}}, {"Bronze Tower"}},
        FilterCase{"not a structure, stats or none",
                   {{"is_structure", false}},
                   {"Cheap Trick", "Tower Guard", "Grand Finale"}},
        FilterCase{"every test must hold", {{"type", "unit"}, {"karma", "neutral"}}, {"Bronze Tower"}},
        FilterCase{"malformed cost", {{"cost_min", "2"}}, {}}),
    zv::test::printedName);

}  // namespace
}  // namespace zv
