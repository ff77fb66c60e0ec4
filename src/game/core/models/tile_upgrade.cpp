#include "game/core/models/tile_upgrade.h"

#include <algorithm>
#include <cstdint>

namespace zv {

namespace {

constexpr int kWoodBridgeHp = 8;
constexpr int kBushHp = 5;

}  // namespace

TileUpgrade TileUpgrade::woodBridge(std::optional<Player> owner) {
  return TileUpgrade{std::string(kWoodBridgeUpgrade), owner, kWoodBridgeHp, kWoodBridgeHp};
}

TileUpgrade TileUpgrade::bush(std::optional<Player> owner) {
  return TileUpgrade{std::string(kBushUpgrade), owner, kBushHp, kBushHp};
}

std::string TileUpgrade::displayName() const {
  if (isWoodBridge()) return "Wood Bridge";
  if (isBush()) return "Bush";
  std::string name = type;
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

bool TileUpgrade::takeDamage(int amount) {
  // Computed wide so that extreme amounts clamp instead of overflowing; a maximum below zero
  // leaves the lower bound.
  const std::int64_t next = static_cast<std::int64_t>(hp) - amount;
  hp = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(next, maxHp)));
  return hp < 1;
}

}  // namespace zv
