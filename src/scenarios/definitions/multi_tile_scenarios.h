#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The two-by-two drake: movement, summoning, range and water.
const std::vector<ScenarioRef>& multiTileScenarios();

}  // namespace zv
