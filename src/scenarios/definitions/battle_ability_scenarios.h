#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// Battle abilities paid in the battle phase (the healer, the imp, Irinya, the djinn's line attack) and the tribute
// summon.
const std::vector<ScenarioRef>& battleAbilityScenarios();

}  // namespace zv
