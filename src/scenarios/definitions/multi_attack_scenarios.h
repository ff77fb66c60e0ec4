#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The choice of attack manifest by a unit that has several, and ranged attacks.
const std::vector<ScenarioRef>& multiAttackScenarios();

}  // namespace zv
