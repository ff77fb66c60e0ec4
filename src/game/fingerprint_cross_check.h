#pragma once

#include "core/debug/scoped_switch.h"

namespace zv {

// Debugging: while on, every GameState::fingerprint of every match in the process also hashes each
// unit afresh, beside the hash kept from an earlier fingerprint (and each fog copy beside the hash
// kept with it), and raises std::logic_error naming the first unit whose two hashes differ: a unit
// written in a way its kept hash did not notice. Off by default; the suites that check the kept
// hashes turn it on around seeded matches.
void setFingerprintCrossCheck(bool enabled);
bool fingerprintCrossCheckEnabled();

// Turns the cross-check on for as long as it lives, then back to what it was.
using ScopedFingerprintCrossCheck = ScopedSwitch<fingerprintCrossCheckEnabled, setFingerprintCrossCheck>;

}  // namespace zv
