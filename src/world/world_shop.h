#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "models/card_model.h"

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

// An entry as the shop's panel shows it, built afresh at every repaint.
struct ShopOffer {
  ShopEntry entry;
  // The card's or item's name, or the entry's id when no catalogue knows it.
  std::string name;
  // An item's glyph ("❔" for an unknown item); none for a card entry.
  std::optional<std::string> icon{};
  // The card sold, when the catalogue has it.
  CardRef card{};

  bool operator==(const ShopOffer&) const = default;
};

// The glyph of goods no catalogue knows.
inline constexpr std::string_view kUnknownGoodsIcon = "\u2754";

// The currency symbol followed at once by the amount with exactly `decimals` digits after the point
// (none below 0): "◈12.00", "✦12".
std::string shopMoney(std::string_view symbol, std::int64_t decimals, double amount);

}  // namespace zv::world
