#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// The face-down trigger that shields the champion.
const std::vector<ScenarioRef>& soulShieldScenarios();
// The face-down, one-shot trigger that shields a defender.
const std::vector<ScenarioRef>& holyBarrierScenarios();
// The face-up continuous banner with its activated ability.
const std::vector<ScenarioRef>& battleBannerScenarios();
// The three white socket cards together.
const std::vector<ScenarioRef>& socketComboScenarios();

}  // namespace zv
