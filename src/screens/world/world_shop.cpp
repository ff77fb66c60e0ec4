/*
 * Turns one shop line's JSON into a ShopEntry.
 */
#include "screens/world/world_shop.h"

#include "core/json/json_reader.h"

namespace zv::world {

ShopEntry ShopEntry::fromJson(const Json& json) {
  const JsonReader r(json, "ShopEntry");
  // An unfamiliar kind such as "gem" isn't rejected here; sellsCard() is then false.
  return ShopEntry{.kind = r.text("kind", "item"), .id = r.text("id", ""), .price = r.integer("price", 0)};
}

}  // namespace zv::world
