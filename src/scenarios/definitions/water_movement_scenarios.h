#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// Movement onto and across water.
const std::vector<ScenarioRef>& waterMovementScenarios();

}  // namespace zv
