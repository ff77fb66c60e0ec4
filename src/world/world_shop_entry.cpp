#include "world/world_shop.h"

#include "core/json/json_reader.h"

// The shop line's reader stands alone so that the zone files' reader builds without the map state
// the purchase needs.
namespace zv::world {

ShopEntry ShopEntry::fromJson(const Json& json) {
  const JsonReader r(json, "ShopEntry");
  return ShopEntry{.kind = r.text("kind", "item"), .id = r.text("id", ""), .price = r.integer("price", 0)};
}

}  // namespace zv::world
