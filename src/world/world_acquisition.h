#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "models/card_model.h"

// One gain announced over the world: a card, an item or money, shown as a small toast near the top
// of the world view that fades away.
namespace zv::world {

struct Acquisition {
  // A running number, unique within one visit of the world map.
  std::int64_t id = 0;
  // What was gained: a card or item name, or a money amount.
  std::string text{};
  std::int64_t amount = 0;
  // A text glyph, or none.
  std::optional<std::string> icon{};
  // The card gained, or none.
  CardRef card{};
  // The caption, or none.
  std::optional<std::string> label{};
  bool showQty = true;

  bool operator==(const Acquisition&) const = default;
};

}  // namespace zv::world
