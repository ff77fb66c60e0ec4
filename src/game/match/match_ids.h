#pragma once

#include "core/text/id_sequence.h"

namespace zv {

// The one source of the ids a match's rules make: units and tokens ("player1_unit_3",
// "hostile_token_9"), traps ("trap_4"), buffs and debuffs ("bd_5"), shields ("shield_6") and the
// buffs of battle abilities ("buff_<unit>_7"). They depend only on what the match did, never on
// the clock, so peers replaying one match, a saved match and its clone all name alike. It is part
// of the match state: saved, cloned and fingerprinted.
//
// Presentation records (hitsplats, socket notifications, effect instances, animation entries) are
// numbered by their own store instead: a headless match makes none, and the rules' ids must not
// depend on whether anyone is watching.
using MatchIds = IdSequence;

}  // namespace zv
