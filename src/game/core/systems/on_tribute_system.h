#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// What a tributed unit's "on_tribute" effects give the summoning player.
struct OnTributeResult {
  int flowGained = 0;
  std::vector<std::string> messages;
};

// Interprets the "on_tribute" effects of a unit sacrificed for a summon's tribute cost. The card
// activation executor makes one per tributed unit.
class OnTributeSystem {
 public:
  // Receives every trace line with its "[OnTributeSystem] " tag; unset: silent.
  log::Relay onLog;

  OnTributeResult processOnTributeEffects(const UnitOnBoard& tributedUnit);

 private:
  void _log(const std::string& text) const;
};

}  // namespace zv
