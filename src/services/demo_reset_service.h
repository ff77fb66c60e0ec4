#pragma once

#include <string_view>

#include "core/async/task.h"

namespace zv {

// Gives every newly deployed demo build a clean slate: when the build's demo build id differs from
// the one the previous run stored, every preference, the local database file and the story save
// folder are wiped. Start-up runs it once, after the app mode is known and before the database is
// opened. Debug and release builds never touch anything here.
class DemoResetService {
 public:
  static constexpr std::string_view kBuildIdKey = "demo_build_id";

  // True when a reset was done. Failures are logged as non-fatal and answer false; the steps done
  // before the failure stay done (so the next start resets again).
  static Task<bool> maybeReset();
  // Deletes the database file and the story save folder; each failure is logged and the wipe goes
  // on.
  static Task<void> wipeDesktopSaveData();
};

}  // namespace zv
