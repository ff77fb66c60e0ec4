#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The Jack of Clubs' thorns, which answer melee attacks only.
const std::vector<ScenarioRef>& thornsScenarios();

}  // namespace zv
