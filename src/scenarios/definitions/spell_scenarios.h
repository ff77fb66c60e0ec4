#pragma once

#include <vector>

#include "scenarios/definitions/scenario_base.h"

// Built-in test scenarios, each list built once the first time it is read.
namespace zv {

// White spells cast from the hand: heals and immunity.
const std::vector<ScenarioRef>& whiteSpellScenarios();
// Black spells: damage, a storm on every visible enemy, and Flow bought with a discard.
const std::vector<ScenarioRef>& blackSpellScenarios();
// Neutral spells and the spells that cost gold, and the fire totem's nova.
const std::vector<ScenarioRef>& neutralSpellScenarios();
// The shield-granting blessing: one shield, its bonus lost on depletion, stacked shields.
const std::vector<ScenarioRef>& shieldScenarios();

}  // namespace zv
