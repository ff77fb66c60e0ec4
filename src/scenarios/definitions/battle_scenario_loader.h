#pragma once

#include <vector>

#include "core/async/task.h"
#include "scenarios/definitions/scenario_base.h"

namespace zv {

// The battle files: every asset of the process-wide bundle whose path begins with
// "assets/battles/" and ends with ".json" (both compared exactly; sub-folders count), read in the
// bundle's listing order, one scenario each. A file that cannot be read, is not a JSON object or
// fails the record reader is skipped with a "[BattleLoader] skipped malformed battle" line; the rest
// still load. A listing that cannot be made gives what was read so far. Never fails; no sorting, and
// duplicate ids are kept.
Task<std::vector<ScenarioRef>> loadBattleScenarioCatalog();

}  // namespace zv
