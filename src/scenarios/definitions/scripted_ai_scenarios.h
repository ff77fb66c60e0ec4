#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The scripted opponent: fixed steps, dynamic targets, a personality and the passive script.
const std::vector<ScenarioRef>& scriptedAIScenarios();

}  // namespace zv
