#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenarios/definitions/scenario_base.h"

// The building blocks of the built-in scenario lists: the passive opponent most of them share, a
// record preset with the values nearly every built-in record holds, and short forms for units,
// sockets and tiles, so that each list reads as its board.
namespace zv::scenario_catalogue {

// Player 2's scripted opponent only passes, every turn: its units stand still and never attack.
// Not the reader's defaults for missing keys, which switch the script off.
const ScenarioAISettings& passiveSettings();

// A record with the values the built-in test catalogue shares: battle phase off (main phase),
// turn 1, Flow 10 for player 1 and 5 for player 2, no gold, champions at (13,7) and (1,7), castles
// at (14,7) and (0,7), a sandbox (never completes) and the passive opponent. Each list changes
// what its records set up differently.
ScenarioDefinition catalogueRecord(std::string id, std::string name, std::string category, std::string description);

ScenarioUnit unit(Player owner, std::string cardId, Position cell, std::optional<int> overrideHp = std::nullopt,
                  std::vector<std::string> equippedItemIds = {});
inline ScenarioUnit mine(std::string cardId, Position cell, std::optional<int> overrideHp = std::nullopt,
                         std::vector<std::string> equippedItemIds = {}) {
  return unit(Player::player1, std::move(cardId), cell, overrideHp, std::move(equippedItemIds));
}
inline ScenarioUnit enemy(std::string cardId, Position cell, std::optional<int> overrideHp = std::nullopt,
                          std::vector<std::string> equippedItemIds = {}) {
  return unit(Player::player2, std::move(cardId), cell, overrideHp, std::move(equippedItemIds));
}

ScenarioSocketCard socketed(Player owner, std::string cardId, int slotIndex, bool isFaceUp);
ScenarioTileOverride tile(Position cell, TileType type);

// `count` copies of a card id, for hands.
std::vector<std::string> copies(const std::string& cardId, int count);

// Freezes a list's records: each becomes one shared, read-only record for the whole run.
std::vector<ScenarioRef> freeze(std::vector<ScenarioDefinition> records);

}  // namespace zv::scenario_catalogue
