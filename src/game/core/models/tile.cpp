/*
 * Answers questions about a tile's terrain and keeps its list of traps. Adding goes through the
 * lookup by owner, which is what holds the list to one trap per owner; code that pushes to the
 * list directly bypasses that rule. Removal hands the trap back to the caller.
 */
#include "game/core/models/tile.h"

#include <algorithm>
#include <utility>

namespace zv {

bool Tile::causesWaterlogged() const { return isWaterTileType(type) && !(upgrade && upgrade->isWoodBridge()); }

bool Tile::hasEnemyTrap(Player player) const {
  return std::any_of(traps.begin(), traps.end(), [&](const TileTrap& trap) { return trap.owner != player; });
}

bool Tile::addTrap(TileTrap trap) {
  if (getTrapForPlayer(trap.owner) != nullptr) return false;
  traps.push_back(std::move(trap));
  return true;
}

std::optional<TileTrap> Tile::removeTrap(Player owner) {
  const auto it = std::find_if(traps.begin(), traps.end(), [&](const TileTrap& trap) { return trap.owner == owner; });
  if (it == traps.end()) return std::nullopt;
  // The trap is moved out first, because erase destroys the element and invalidates the iterator.
  TileTrap removed = std::move(*it);
  traps.erase(it);
  return removed;
}

std::optional<TileTrap> Tile::removeTrapById(std::string_view trapId) {
  const auto it = std::find_if(traps.begin(), traps.end(), [&](const TileTrap& trap) { return trap.id == trapId; });
  if (it == traps.end()) return std::nullopt;
  TileTrap removed = std::move(*it);
  traps.erase(it);
  return removed;
}

const TileTrap* Tile::getTrapForPlayer(Player owner) const {
  const auto it = std::find_if(traps.begin(), traps.end(), [&](const TileTrap& trap) { return trap.owner == owner; });
  return it == traps.end() ? nullptr : &*it;
}

TileTrap* Tile::getTrapForPlayer(Player owner) {
  // as_const selects the const overload; without it this method would call itself forever.
  // Dropping const again is allowed because this tile is not const here.
  return const_cast<TileTrap*>(std::as_const(*this).getTrapForPlayer(owner));
}

}  // namespace zv
