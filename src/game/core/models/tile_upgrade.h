#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/core/models/game_enums.h"

namespace zv {

inline constexpr std::string_view kWoodBridgeUpgrade = "wood_bridge";
inline constexpr std::string_view kBushUpgrade = "bush";

// A structure built on a tile: a wood bridge that keeps a water cell dry, or a bush that gives
// cover. The board's own upgrades have no owner.
struct TileUpgrade {
  std::string type;
  std::optional<Player> owner;
  int hp = 0;
  int maxHp = 0;

  static TileUpgrade woodBridge(std::optional<Player> owner = std::nullopt);
  static TileUpgrade bush(std::optional<Player> owner = std::nullopt);

  bool isWoodBridge() const { return type == kWoodBridgeUpgrade; }
  bool isBush() const { return type == kBushUpgrade; }

  // "Wood Bridge", "Bush", or any other type with its underscores shown as blanks.
  std::string displayName() const;
  // Hit points move by -amount within 0..maxHp (a negative amount repairs). True when the upgrade
  // is destroyed; taking it off its tile is the caller's work.
  bool takeDamage(int amount);

  friend bool operator==(const TileUpgrade&, const TileUpgrade&) = default;
};

}  // namespace zv
