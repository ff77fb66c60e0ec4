#pragma once

#include "core/debug/scoped_switch.h"

namespace zv {

// Debugging: while on, every GameState::calculateVision of every match in the process also
// recomputes the side's sight, its fog memory, the revealed traps and the neutral units' sight the
// old, slow way on the state as it was before, and raises std::logic_error when the two differ in
// anything the match's fingerprint reads. Off by default; the suites that check the fast update turn
// it on around seeded matches.
void setVisionCrossCheck(bool enabled);
bool visionCrossCheckEnabled();

// Turns the cross-check on for as long as it lives, then back to what it was.
using ScopedVisionCrossCheck = ScopedSwitch<visionCrossCheckEnabled, setVisionCrossCheck>;

}  // namespace zv
