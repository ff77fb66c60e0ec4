/*
 * Builds three boards on which a single kind of unit meets water in different ways: near the
 * standard river, below a wide channel, and already standing in it. Each builder block starts from
 * the shared base record and adds units and, where the standard board is not enough, tile
 * overrides. The finished list is frozen on first access and shared from then on.
 */
#include "scenarios/definitions/water_movement_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

// Sets what the three battles have in common; units and terrain are left to the caller, so a
// record straight from here has neither added.
ScenarioDefinition waterRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Water Movement", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  return record;
}

std::vector<ScenarioDefinition> buildWaterMovementScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = waterRecord("water_movement_basic", "Water: Movement Stops on Water",
                         "Two Tidewalker Acolytes stand at (8,3) and (8,0), just below the river of the standard "
                         "board. Move one of them toward the water and watch its walk end on the first water square "
                         "it enters.");
    r.boardUnits = {mine("unit_white_011", {8, 3}), mine("unit_white_011", {8, 0})};
    records.push_back(std::move(r));
  }
  {
    auto r = waterRecord("water_movement_channel", "Water: Cannot Cross 2-Wide Channel",
                         "A Tidewalker Acolyte stands at (10,3) below a channel of water two squares wide across "
                         "rows 8 and 9. Try to move across: it may step onto the first water square but cannot cross "
                         "the channel, and has to take another way round.");
    r.boardUnits = {mine("unit_white_011", {10, 3})};
    // Each pass floods one column in both rows, so columns 1 to 4 give eight overrides: (8,1),
    // (9,1), up to (9,4). The unit at (10,3) has water straight ahead, while column 0 and the
    // columns from 5 on get no override.
    for (const int col : {1, 2, 3, 4}) {
      r.tileOverrides.push_back(tile({8, col}, TileType::water));
      r.tileOverrides.push_back(tile({9, col}, TileType::water));
    }
    records.push_back(std::move(r));
  }
  {
    auto r = waterRecord("water_movement_waterlogged_start", "Water: Waterlogged Unit Move Cap",
                         "A Tidewalker Acolyte starts its turn standing in water at (10,3). Select it and watch its "
                         "reachable squares shrink to what a waterlogged unit may walk.");
    // The override and the unit must name the same cell, or the unit would not start in water.
    r.tileOverrides = {tile({10, 3}, TileType::water)};
    r.boardUnits = {mine("unit_white_011", {10, 3})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& waterMovementScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildWaterMovementScenarios());
  return kList;
}

}  // namespace zv
