#include "game/deck/random_deck_rule.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(DeckQuotas, SplitTheSizeIntoUnitsSpellsItemsAndSockets) {
  struct Case {
    int size;
    DeckQuotas quotas;
  };
  const Case cases[] = {
      {60, {36, 15, 3, 6}},
      {70, {42, 18, 4, 6}},
      {100, {60, 25, 5, 10}},
      {65, {39, 16, 3, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(DeckQuotas::forSize(c.size), c.quotas) << c.size;
}

TEST(BiasedDeckSize, FavoursSmallDecksBetweenSixtyAndAHundred) {
  const std::pair<double, int> cases[] = {{0.0, 60}, {0.5, 65}, {0.9999999, 100}, {0.2, 60}, {0.25, 61}, {0.8, 80}};
  for (const auto& [r, size] : cases) EXPECT_EQ(biasedDeckSize(r), size) << r;
  Random random(11);
  int sixty = 0;
  for (int i = 0; i < 2000; ++i) {
    const int size = biasedDeckSize(random);
    ASSERT_GE(size, 60);
    ASSERT_LE(size, 100);
    if (size == 60) ++sixty;
  }
  // About 23 % of decks hold exactly 60 cards.
  EXPECT_GT(sixty, 380);
  EXPECT_LT(sixty, 540);
}

// Champions and castles have places of their own, and the rules know a castle by its stats or by
// the castle building's id; tokens and relics are never dealt. A card stands in each list it fits.
TEST(RandomDeckPools, DealNoChampionCastleTokenOrRelic) {
  const auto card = [](std::string id, std::string type, std::optional<CardStats> stats = std::nullopt,
                       std::string rarity = "common") {
    return makeCardRef(CardModel{
        .id = std::move(id), .type = std::move(type), .rarity = std::move(rarity), .stats = std::move(stats)});
  };
  const std::vector<CardRef> pool = {
      card("soldier", "unit", CardStats{.hp = 3}),
      card("champion", "unit", CardStats{.hp = 20, .isHeroUnit = true}),
      card("keep", "unit", CardStats{.hp = 25, .isCastle = true}),
      card("castle_building", "unit", CardStats{.hp = 25}),
      card("wolf", "unit", CardStats{.hp = 2}, "token"),
      card("crown", "relic"),
      card("bolt", "spell"),
      card("gate", "zephyn_socket"),
      card("blade", "equipment"),
  };
  Random random(3);
  const RandomDeckPools pools = RandomDeckPools::shuffledFrom(pool, random);
  const auto ids = [](const std::vector<CardRef>& cards) {
    std::vector<std::string> found;
    for (const CardRef& c : cards) found.push_back(c->id);
    return found;
  };
  EXPECT_EQ(ids(pools.units), std::vector<std::string>{"soldier"});
  EXPECT_EQ(ids(pools.spells), std::vector<std::string>{"bolt"});
  EXPECT_EQ(ids(pools.sockets), std::vector<std::string>{"gate"});
  EXPECT_EQ(ids(pools.items), std::vector<std::string>{"blade"});
}

// The match's pinned fingerprints rest on the size costing exactly one real of the generator.
TEST(BiasedDeckSize, TakesOneRealOfTheGenerator) {
  Random drawn(5);
  Random expected(5);
  EXPECT_EQ(biasedDeckSize(drawn), biasedDeckSize(expected.nextDouble()));
  EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace zv
