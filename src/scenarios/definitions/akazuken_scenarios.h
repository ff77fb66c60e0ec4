#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// Akazuken, whose buff is renewed by each kill.
const std::vector<ScenarioRef>& akazukenScenarios();

}  // namespace zv
