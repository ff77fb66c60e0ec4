#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// The story-battle showcase: four battles with the board features story battles use (the player
// fights as its champion with no castles, square and rectangular custom boards, a preset champion
// with equipment), all against a passive opponent. Built once, the first time it is read.
namespace zv {

const std::vector<ScenarioRef>& storyBattleScenarios();

// The 32 x 12 battlefield: a river across row 6 with a two-cell bridge in the middle, a few rocks
// and four bushes. A new list of 42 overrides on every call, no two on one cell.
std::vector<ScenarioTileOverride> rectBattlefieldTerrain();
// The 26 x 26 battlefield: a river across row 12 with a two-cell bridge in the middle, rocks and
// bushes shaping the lanes, and hazards at the four corners around the bridge. A new list of 42
// overrides on every call, no two on one cell.
std::vector<ScenarioTileOverride> grandBattlefieldTerrain();

}  // namespace zv
