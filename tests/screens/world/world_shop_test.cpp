/*
 * Checks how a ShopEntry is read from JSON: the defaults for absent or null keys, the rounding of
 * a price, the one kind that sells a card, and the key a type error names. The tests parse short
 * literals with readRecord and compare the record, or the path typeErrorPath gives for the failed
 * read.
 */
#include "screens/world/world_shop.h"

#include <gtest/gtest.h>

#include "support/record_json.h"

namespace zv::world {
namespace {

using test::readRecord;
using test::typeErrorPath;

TEST(ShopEntry, MissingOrNullKeysSellAnItemForNothing) {
  for (const char* text : {"{}", R"({"kind": null, "id": null, "price": null})"}) {
    EXPECT_EQ(readRecord<ShopEntry>(text), (ShopEntry{.kind = "item", .id = "", .price = 0})) << text;
  }
}

TEST(ShopEntry, APriceWithAFractionIsTruncatedTowardZero) {
  EXPECT_EQ(readRecord<ShopEntry>(R"({"kind": "card", "id": "spell_diamonds_insight", "price": 12.9})"),
            (ShopEntry{.kind = "card", .id = "spell_diamonds_insight", .price = 12}));
  // A negative price separates truncation from rounding down, which would give -3.
  EXPECT_EQ(readRecord<ShopEntry>(R"({"price": -2.5})").price, -2);
}

TEST(ShopEntry, OnlyTheWordCardSellsACard) {
  EXPECT_TRUE(readRecord<ShopEntry>(R"({"kind": "card"})").sellsCard());
  for (const char* kind : {R"({"kind": "Card"})", R"({"kind": "item"})", R"({"kind": "potion"})", "{}"})
    EXPECT_FALSE(readRecord<ShopEntry>(kind).sellsCard()) << kind;
}

TEST(ShopEntry, AValueOfTheWrongKindNamesItsKey) {
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"kind": 1})"); }), "kind");
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"id": ["a"]})"); }), "id");
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"price": "10"})"); }), "price");
  // A number, unlike the text above, but 1e40 lies beyond even a 64-bit integer, so the range must
  // be checked before conversion.
  EXPECT_EQ(typeErrorPath([] { readRecord<ShopEntry>(R"({"price": 1e40})"); }), "price");
}

}  // namespace
}  // namespace zv::world
