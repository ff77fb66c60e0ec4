#include "screens/world/world_shop.h"

#include <utility>

#include "core/json/json_reader.h"
#include "screens/world/world_map_test_screen_state.h"

namespace zv::world {

ShopEntry ShopEntry::fromJson(const Json& json) {
  const JsonReader r(json, "ShopEntry");
  return ShopEntry{.kind = r.text("kind", "item"), .id = r.text("id", ""), .price = r.integer("price", 0)};
}

void WorldMapTestScreenState::openShop(std::vector<ShopEntry> entries) {
  shop = std::move(entries);
  playSpot("menu_open");
  rebuild();
}

}  // namespace zv::world
