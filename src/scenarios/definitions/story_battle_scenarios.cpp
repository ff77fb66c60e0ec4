/*
 * Defines four story battles in which the player is the champion and neither side has a castle,
 * from a plain duel to large custom maps. storyBattle sets the shared rules, and buildStoryBattles
 * then adds board size, terrain, champion positions and units before moving each record into the
 * list. Terrain comes as a list of tile overrides made by the helper functions, whose coordinates
 * must fit the board size set in the same record. storyBattleScenarios builds the list on its
 * first call and keeps it.
 */
#include "scenarios/definitions/story_battle_scenarios.h"

#include <string>
#include <utility>

#include "scenarios/definitions/catalogue_records.h"

namespace zv {
namespace {

using scenario_catalogue::enemy;
using scenario_catalogue::mine;
using scenario_catalogue::tile;

constexpr const char* kStoryBattlesCategory = "Story Battles";

// What the four battles share: the champion duel without castles, straight into the battle phase,
// 10 Flow each, no hands, and an opponent that only passes.
ScenarioDefinition storyBattle(std::string id, std::string name, std::string description) {
  // Starts from a default ScenarioDefinition and not from the catalogue helper used for spells, so
  // fields not assigned here or by the caller keep the struct's own defaults.
  ScenarioDefinition record;
  record.id = std::move(id);
  record.name = std::move(name);
  record.description = std::move(description);
  record.category = kStoryBattlesCategory;
  record.startPhase = GamePhase::battlePhase;
  record.startTurnNumber = 1;
  record.playerFlow = 10;
  record.aiFlow = 10;
  record.skipSetup = true;
  record.noCastle = true;
  record.playerAsChampion = true;
  record.aiSettings = scenario_catalogue::passiveSettings();
  return record;
}

// The Wanderer with its story loadout.
void equipTheFool(ScenarioDefinition& record) {
  // Called for the two large battles only; the duel and the glade leave the champion card and
  // equipment at their defaults.
  record.playerChampionCardId = "token_fool";
  record.championEquipmentIds = {"eq_voidpiercer_wand", "eq_star_mantle", "eq_wanderers_boots", "eq_augurs_pendant"};
}

// Coordinates are row first, then column, and must stay within 0 to 10 for the 11x11 glade. No
// square is listed twice, so the order of the entries does not matter.
std::vector<ScenarioTileOverride> gladeTerrain() {
  return {
      // A pond in the shape of a plus sign around (5, 5).
      tile({5, 4}, TileType::water),   tile({5, 5}, TileType::water),   tile({5, 6}, TileType::water),
      tile({4, 5}, TileType::water),   tile({6, 5}, TileType::water),   tile({2, 2}, TileType::blocked),
      tile({2, 3}, TileType::blocked), tile({8, 7}, TileType::blocked), tile({8, 8}, TileType::blocked),
      tile({3, 8}, TileType::bush),    tile({4, 8}, TileType::bush),    tile({7, 2}, TileType::bush),
      tile({6, 2}, TileType::bush),    tile({5, 1}, TileType::hazard),  tile({5, 9}, TileType::hazard),
  };
}

// A river across `row` of a board `columns` wide, crossed by a bridge on the two given columns.
void addRiver(std::vector<ScenarioTileOverride>& tiles, int row, int columns, int bridgeLeft, int bridgeRight) {
  // Columns run from 0 to columns - 1, so columns must equal the board width or the river stops
  // short or runs off the edge. With 26 columns and bridges at 12 and 13, this adds 24 river tiles
  // and 2 bridge tiles.
  for (int col = 0; col < columns; ++col) {
    const bool bridge = col == bridgeLeft || col == bridgeRight;
    tiles.push_back(tile({row, col}, bridge ? TileType::bridge : TileType::river));
  }
}

// Appends to the list and does not look for a square that is already there, so callers must keep
// their cell lists apart from each other and from the river row.
void addTiles(std::vector<ScenarioTileOverride>& tiles, TileType type, std::initializer_list<Position> cells) {
  for (const Position& cell : cells) tiles.push_back(tile(cell, type));
}

std::vector<ScenarioDefinition> buildStoryBattles() {
  std::vector<ScenarioDefinition> records;

  // The duel sets neither customMap nor a custom size, so it is the one battle here that tests the
  // champion and no-castle flags without custom terrain.
  ScenarioDefinition duel = storyBattle(
      "story_nocastle_duel", "Story Battle: No-Castle Champion Duel",
      "The player IS the champion and there are NO castles on either side. Win by defeating the enemy champion "
      "— no castle to fall back on. Demonstrates the noCastle + playerAsChampion story-battle flags. (The AI is "
      "passive here so you can poke at it; custom/large maps + the follow-cam are later phases.)");
  duel.playerChampionPos = Position{11, 7};
  duel.aiChampionPos = Position{3, 7};
  duel.boardUnits = {mine("unit_black_021", {10, 6}), enemy("unit_black_022", {4, 8})};
  records.push_back(std::move(duel));

  ScenarioDefinition glade = storyBattle(
      "story_custom_glade", "Story Battle: Custom Glade (11x11, No Castle)",
      "A non-standard 11x11 battlefield — no river, no starting walls, no bases. A central pond, scattered rocks, "
      "bushes for cover, and a pair of hazard cracks define the terrain instead. The player IS the champion and "
      "there are no castles. Demonstrates the customMap + customBoardSize story-battle flags. (AI passive; the "
      "follow-cam for bigger-than-viewport maps is the next phase.)");
  glade.customBoardSize = 11;
  glade.customMap = true;
  glade.tileOverrides = gladeTerrain();
  // The champions face each other along column 5 with the pond between them on rows 4 to 6, so the
  // direct way is water and they have to go round. The units at {9, 3} and {1, 7} mirror each
  // other through the centre {5, 5}.
  glade.playerChampionPos = Position{9, 5};
  glade.aiChampionPos = Position{1, 5};
  glade.boardUnits = {mine("unit_black_021", {9, 3}), enemy("unit_black_022", {1, 7})};
  records.push_back(std::move(glade));

  ScenarioDefinition grand = storyBattle(
      "story_grand_battlefield", "Story Battle: Grand Battlefield (26x26, Follow-Cam)",
      "A huge 26x26 battlefield, far larger than the battle viewport — the camera follows the active unit and you "
      "can drag to pan around. A river with a central bridge splits the field; rocks, bushes and hazards shape the "
      "lanes. The player IS the champion and there are no castles. Demonstrates all four story-battle upgrades at "
      "once (player-champion, no-castle, custom map, follow-cam). AI passive.");
  // A square board needs one number; the rectangular battle further down sets width and height
  // separately. The value must match the column count that grandBattlefieldTerrain gives to
  // addRiver.
  grand.customBoardSize = 26;
  grand.customMap = true;
  grand.tileOverrides = grandBattlefieldTerrain();
  // Rows 21 and 4 add up to 25, the last row index, so both champions stand four rows in from
  // their own edge. Both are in column 13, one of the two bridge columns.
  grand.playerChampionPos = Position{21, 13};
  grand.aiChampionPos = Position{4, 13};
  grand.boardUnits = {mine("unit_black_021", {21, 11}), mine("unit_black_022", {21, 15}),
                      enemy("unit_black_021", {4, 11}), enemy("unit_black_022", {4, 15})};
  equipTheFool(grand);
  records.push_back(std::move(grand));

  ScenarioDefinition rect = storyBattle(
      "story_rect_battlefield", "Story Battle: Rectangular Battlefield (32x12)",
      "A wide NON-SQUARE 32x12 battlefield — tests rectangular-map rendering + the pan/zoom camera. A river with a "
      "central bridge splits the field. The player IS the champion (the Fool) with a loadout, no castles. AI "
      "passive. Pan/zoom around to confirm the rectangle renders edge-to-edge with no gray and every tile is "
      "reachable.");
  // Width counts columns and height counts rows, while Position is row first. So {9, 16} fits this
  // 32x12 board, but {16, 9} would lie below its last row, 11.
  rect.customBoardWidth = 32;
  rect.customBoardHeight = 12;
  rect.customMap = true;
  rect.tileOverrides = rectBattlefieldTerrain();
  rect.playerChampionPos = Position{9, 16};
  rect.aiChampionPos = Position{2, 16};
  rect.boardUnits = {mine("unit_black_021", {9, 13}), mine("unit_black_022", {9, 19}), enemy("unit_black_021", {2, 13}),
                     enemy("unit_black_022", {2, 19})};
  equipTheFool(rect);
  records.push_back(std::move(rect));

  return records;
}

}  // namespace

// Stands outside the unnamed namespace, and buildStoryBattles calls it from further up, so it
// needs a declaration ahead of that code. The river fills row 6 across 32 columns with the bridge
// at the middle pair, 15 and 16.
std::vector<ScenarioTileOverride> rectBattlefieldTerrain() {
  std::vector<ScenarioTileOverride> tiles;
  addRiver(tiles, 6, 32, 15, 16);
  addTiles(tiles, TileType::blocked, {{4, 6}, {4, 7}, {8, 24}, {8, 25}, {3, 26}, {9, 5}});
  addTiles(tiles, TileType::bush, {{2, 9}, {2, 23}, {10, 9}, {10, 23}});
  return tiles;
}

// The river lies on row 12 with the bridge at columns 12 and 13. The rocks at {9, 13} and {15, 13}
// stand in the champions' own column, so a straight walk to the bridge is blocked and a side step
// is needed. The hazards sit at columns 11 and 14, leaving both bridge columns open.
std::vector<ScenarioTileOverride> grandBattlefieldTerrain() {
  std::vector<ScenarioTileOverride> tiles;
  addRiver(tiles, 12, 26, 12, 13);
  addTiles(tiles, TileType::blocked, {{10, 6}, {10, 7}, {14, 18}, {14, 19}, {8, 20}, {16, 5}, {9, 13}, {15, 13}});
  addTiles(tiles, TileType::bush, {{6, 9}, {6, 17}, {19, 9}, {19, 17}});
  // The four corners around the bridge.
  addTiles(tiles, TileType::hazard, {{11, 11}, {11, 14}, {13, 11}, {13, 14}});
  return tiles;
}

// Built on the first call and kept for later ones, so changes to the builders have no effect on a
// list that has already been read.
const std::vector<ScenarioRef>& storyBattleScenarios() {
  static const std::vector<ScenarioRef> kList = scenario_catalogue::freeze(buildStoryBattles());
  return kList;
}

}  // namespace zv
