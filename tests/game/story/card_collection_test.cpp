/*
 * Pins the rules of a card collection, an ordered map from card id to number of copies. The tests
 * cover the starting collection, changes through add and setCount, saturation at the integer
 * limit, and the JSON form. Changes made through the methods drop a card whose count falls to zero
 * or below, while reading JSON keeps such counts as they stand.
 */
#include "game/story/card_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/record_json.h"

namespace zv {
namespace {

using test::typeErrorPath;

TEST(CardCollection, TheFreshCollectionHoldsTheStartingSixtyNineCardsInOrder) {
  const auto fresh = CardCollection::fresh();
  const std::vector<std::pair<std::string, std::int64_t>> expected = {
      {"hero_king_hearts", 1}, {"castle_king_hearts", 1}, {"relic_zephyn_wellspring", 1}, {"spell_black_046", 4},
      {"spell_black_049", 4},  {"spell_black_050", 4},    {"unit_black_021", 8},          {"unit_black_022", 6},
      {"unit_black_023", 4},   {"unit_black_024", 4},     {"unit_black_025", 4},          {"unit_black_026", 4},
      {"unit_black_027", 4},   {"unit_black_028", 4},     {"unit_black_030", 4},          {"unit_black_031", 4},
      {"unit_black_032", 4},   {"unit_black_033", 4},
  };
  const std::vector<std::pair<std::string, std::int64_t>> held(fresh.cards().begin(), fresh.cards().end());
  EXPECT_EQ(held, expected);
  // The expected list adds up as 3 single cards, 12 spells, 8 + 6 copies of the first two units
  // and 10 units of 4 copies: 3 + 12 + 14 + 40 = 69.
  std::int64_t total = 0;
  for (const auto& [id, copies] : fresh.cards()) total += copies;
  EXPECT_EQ(total, 69);
  EXPECT_EQ(fresh.count("unit_black_029"), 0);
}

TEST(CardCollection, AddingAndSettingNeverLeaveACardWithNoCopies) {
  CardCollection collection;
  collection.add("x", 2);
  EXPECT_EQ(collection.count("x"), 2);
  // Taking copies of a card that is not held must not create an entry with a negative count.
  collection.add("y", -5);
  EXPECT_EQ(collection.ids(), std::vector<std::string>{"x"});
  collection.add("x", -2);
  EXPECT_TRUE(collection.ids().empty());

  collection.setCount("a", 3);
  collection.setCount("b", 1);
  collection.setCount("a", 5);
  EXPECT_EQ(collection.ids(), (std::vector<std::string>{"a", "b"})) << "a changed count keeps its place";
  collection.setCount("a", 0);
  collection.setCount("b", -1);
  EXPECT_TRUE(collection.ids().empty());
}

TEST(CardCollection, ACountPastTheIntegerRangeStaysAtTheLargestCount) {
  constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
  CardCollection collection;
  collection.add("x", kMost);
  // A plain sum would overflow a signed integer, which is undefined behaviour, so add has to stop
  // at the limit.
  collection.add("x", kMost);
  EXPECT_EQ(collection.count("x"), kMost);
  // The largest value plus the smallest is -1, so the card is dropped and its count reads as 0.
  collection.add("x", std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(collection.count("x"), 0);
}

TEST(CardCollection, JsonKeepsCountsAsReadTruncatedTowardZero) {
  const auto collection = CardCollection::fromJson(parseJson(R"({"cards": {"a": 2.7, "b": 0, "c": -1}})"));
  EXPECT_EQ(collection.count("a"), 2);
  // Unlike add and setCount, fromJson keeps the entries with 0 and -1.
  EXPECT_EQ(collection.ids(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(collection.count("c"), -1);
  EXPECT_TRUE(CardCollection::fromJson(parseJson("{}")).ids().empty());
  EXPECT_TRUE(CardCollection::fromJson(parseJson(R"({"cards": null})")).ids().empty());
}

TEST(CardCollection, JsonWritesTheMapInOrderAndReadsItBack) {
  const auto fresh = CardCollection::fresh();
  const Json json = fresh.toJson();
  EXPECT_EQ(test::keysOf(json), std::vector<std::string>{"cards"});
  EXPECT_EQ(test::keysOf(json["cards"]), fresh.ids());
  // Going through text and back must preserve both the counts and their order.
  EXPECT_EQ(CardCollection::fromJson(parseJson(json.dump())), fresh);
}

TEST(CardCollection, MalformedJsonThrows) {
  // The path grows with the depth of the bad value. Null is accepted for the whole map but not for
  // a single count.
  EXPECT_EQ(typeErrorPath([] { CardCollection::fromJson(parseJson(R"({"cards": []})")); }), "cards");
  EXPECT_EQ(typeErrorPath([] { CardCollection::fromJson(parseJson(R"({"cards": {"a": "2"}})")); }), "cards.a");
  EXPECT_EQ(typeErrorPath([] { CardCollection::fromJson(parseJson(R"({"cards": {"a": null}})")); }), "cards.a");
  EXPECT_EQ(typeErrorPath([] { CardCollection::fromJson(parseJson("[]")); }), "");
}

}  // namespace
}  // namespace zv
