#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// Items: equipping, consumables, dropping, bonuses, slots, bearers, loss on death, kill stacking, possession.
const std::vector<ScenarioRef>& itemScenarios();
// The Sun Knight's Blade, whose bonus follows the Sun and Moon cycles.
const std::vector<ScenarioRef>& sunBladeScenarios();
// The Moonlit Ward Plate, whose bonus follows the cycles, beside the blade.
const std::vector<ScenarioRef>& moonPlateScenarios();

}  // namespace zv
