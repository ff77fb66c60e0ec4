/*
 * Builds the matches for a unit that covers a 2x2 block, the Abyssal Drake: walking, summoning,
 * fighting and entering water. The helper starts them in the battle phase, and the summoning case
 * switches back to the main phase. A board entry gives one square for the drake, although it
 * occupies four.
 */
#include "scenarios/definitions/multi_tile_scenarios.h"

#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

ScenarioDefinition multiTileRecord(std::string id, std::string name, std::string description) {
  ScenarioDefinition record =
      scenario_catalogue::catalogueRecord(std::move(id), std::move(name), "Multi-Tile Units", std::move(description));
  record.startPhase = GamePhase::battlePhase;
  record.aiFlow = 10;
  return record;
}

std::vector<ScenarioDefinition> buildMultiTileScenarios() {
  using namespace scenario_catalogue;
  std::vector<ScenarioDefinition> records;
  {
    auto r = multiTileRecord("multi_tile_dragon_movement", "Multi-Tile: 2x2 Dragon Movement",
                             "The Abyssal Drake stands at (8,7) and covers four tiles; four stone barricades in row 6 "
                             "leave a gap of one square at (6,7). Select the drake and check that its reachable "
                             "squares leave room for its whole footprint and that it cannot squeeze through the gap.");
    // The barricades fill columns 5, 6, 8 and 9 of row 6. A footprint two columns wide that covers
    // column 7 must also cover 6 or 8, and both are blocked, so only a one-square unit fits
    // through.
    r.boardUnits = {mine("unit_black_038", {8, 7}), mine("token_stone_barricade", {6, 5}),
                    mine("token_stone_barricade", {6, 6}), mine("token_stone_barricade", {6, 8}),
                    mine("token_stone_barricade", {6, 9})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiTileRecord("multi_tile_dragon_summon", "Multi-Tile: 2x2 Dragon Summoning",
                             "The Abyssal Drake is in your hand and a Tidewalker Acolyte stands at (12,6) in your "
                             "deployment zone. Summon the drake and check that only anchors with four free zone "
                             "squares are offered.");
    // Replaces the battle phase set by multiTileRecord, because this case plays a card from the
    // hand.
    r.startPhase = GamePhase::mainPhase;
    r.playerHandCardIds = {"unit_black_038"};
    // One occupied square rules out up to four placements, since a 2x2 block can cover (12,6) with
    // any of its four tiles.
    r.boardUnits = {mine("unit_white_011", {12, 6})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiTileRecord("multi_tile_dragon_combat", "Multi-Tile: 2x2 Dragon Combat",
                             "The Abyssal Drake stands at (10,9) with Ashen Footmen at (9,9), (8,10) and (8,13). Check "
                             "which of them its attack range reaches from any of its four tiles, and attack one.");
    // Range counts from whichever of the drake's tiles is nearest, so measuring from (10,9) alone
    // can make a target look too far away. The same card id may appear several times; the square
    // tells the entries apart.
    r.boardUnits = {mine("unit_black_038", {10, 9}), enemy("unit_black_021", {9, 9}), enemy("unit_black_021", {8, 10}),
                    enemy("unit_black_021", {8, 13})};
    records.push_back(std::move(r));
  }
  {
    auto r = multiTileRecord("multi_tile_dragon_water", "Multi-Tile: 2x2 Dragon & Water",
                             "The Abyssal Drake stands at (8,5), just below the river. Move it toward the water and "
                             "watch how a unit that covers four tiles enters it and where its walk stops.");
    // The record does not place any water; the case relies on the river that belongs to the board.
    r.boardUnits = {mine("unit_black_038", {8, 5})};
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace

const std::vector<ScenarioRef>& multiTileScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildMultiTileScenarios());
  return kList;
}

}  // namespace zv
