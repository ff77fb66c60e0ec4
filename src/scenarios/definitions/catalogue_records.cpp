/*
 * Supplies the common starting point and the short constructors from which the built-in scenario
 * lists are put together. A list takes a preset record, overwrites the fields its board needs, and
 * finally hands all its records over to be frozen. Changes are possible only before that last
 * step, since the frozen records are const and shared.
 */
#include "scenarios/definitions/catalogue_records.h"

#include <memory>
#include <utility>

namespace zv::scenario_catalogue {

// Each side's script holds one default-constructed action, and looping repeats it, so the script
// does not run out.
const ScenarioAISettings& passiveSettings() {
  static const ScenarioAISettings kPassive{
      .useScriptedAI = true,
      .player1Actions = {ScenarioAction{}},
      .player2Actions = {ScenarioAction{}},
      .loopActions = true,
      .actionDelayMs = 300,
      .verboseLogging = true,
  };
  return kPassive;
}

// Fills in plain values that a caller may overwrite afterwards.
ScenarioDefinition catalogueRecord(std::string id, std::string name, std::string category, std::string description) {
  ScenarioDefinition record;
  record.id = std::move(id);
  record.name = std::move(name);
  record.description = std::move(description);
  record.category = std::move(category);
  record.startPhase = GamePhase::mainPhase;
  record.playerFlow = 10;
  record.aiFlow = 5;
  record.playerChampionPos = Position{13, 7};
  record.playerCastlePos = Position{14, 7};
  record.aiChampionPos = Position{1, 7};
  record.aiCastlePos = Position{0, 7};
  record.neverComplete = true;
  // Assigned by value: a list that replaces its record's settings leaves the shared ones
  // untouched.
  record.aiSettings = passiveSettings();
  return record;
}

// An empty `overrideHp` is stored as it is, meaning that no HP was set for the unit.
ScenarioUnit unit(Player owner, std::string cardId, Position cell, std::optional<int> overrideHp,
                  std::vector<std::string> equippedItemIds) {
  ScenarioUnit placed;
  placed.position = cell;
  placed.cardId = std::move(cardId);
  placed.owner = owner;
  placed.overrideHp = overrideHp;
  placed.equippedItemIds = std::move(equippedItemIds);
  return placed;
}

ScenarioSocketCard socketed(Player owner, std::string cardId, int slotIndex, bool isFaceUp) {
  ScenarioSocketCard card;
  card.cardId = std::move(cardId);
  card.owner = owner;
  card.slotIndex = slotIndex;
  card.isFaceUp = isFaceUp;
  card.isEnabled = true;
  return card;
}

ScenarioTileOverride tile(Position cell, TileType type) {
  ScenarioTileOverride change;
  change.position = cell;
  change.tileType = type;
  return change;
}

// `count` must not be negative, because the cast would turn it into a huge size; 0 gives an empty
// hand.
std::vector<std::string> copies(const std::string& cardId, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), cardId);
}

// Takes the list by value so each record can be moved out of it, and keeps the order.
std::vector<ScenarioRef> freeze(std::vector<ScenarioDefinition> records) {
  std::vector<ScenarioRef> frozen;
  frozen.reserve(records.size());
  for (auto& record : records) frozen.push_back(std::make_shared<const ScenarioDefinition>(std::move(record)));
  return frozen;
}

}  // namespace zv::scenario_catalogue
