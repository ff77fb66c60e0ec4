#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The Coin-Forge Golem, which turns gold into hit points once per main phase.
const std::vector<ScenarioRef>& coinForgeScenarios();

}  // namespace zv
