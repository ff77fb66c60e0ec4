#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.h"

// What the world's shops sell and for how much.
namespace zv::world {

// One line of a shop: a card or an item, sold again and again at one price in the zone's currency.
struct ShopEntry {
  // "card" sells a card; any other word sells an item.
  std::string kind = "item";
  std::string id;
  std::int64_t price = 0;

  bool sellsCard() const { return kind == "card"; }

  // Keys "kind", "id" and "price" (a number, truncated toward zero); missing or null keys take their
  // defaults, a key of the wrong kind or a price beyond 64 bits throws JsonTypeError naming it.
  static ShopEntry fromJson(const Json& json);

  bool operator==(const ShopEntry&) const = default;
};

}  // namespace zv::world
