#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Numbers records "<prefix>_<n>": one counter for every prefix, from 1, so two names it gives
// never share a number. A value: copying it copies its position.
class IdSequence {
 public:
  IdSequence() = default;
  // A sequence that has already given `count` names (a saved match restored).
  explicit IdSequence(std::uint64_t count) : _count(count) {}

  std::string next(std::string_view prefix);
  // How many names it has given; the last one ends in this number.
  std::uint64_t count() const { return _count; }

  friend bool operator==(const IdSequence&, const IdSequence&) = default;

 private:
  std::uint64_t _count = 0;
};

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
