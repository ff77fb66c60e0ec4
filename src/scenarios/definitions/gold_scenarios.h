#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// Gold: bounties, persistence, the computer earning it, the castle's gold ability, the goblin and the dagger.
const std::vector<ScenarioRef>& goldScenarios();

}  // namespace zv
