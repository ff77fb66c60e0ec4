#pragma once

#include <optional>
#include <string>

#include "game/core/models/position.h"

namespace zv {

// The match's effect controller as the effect actions see it: they only ask for an effect at a
// cell and never wait for it. An id that no effect defines plays nothing. The controller (or a
// small adapter over it) implements this; tests record the calls.
class VfxPlayer {
 public:
  virtual ~VfxPlayer() = default;

  // An effect aimed at `target`, optionally flying from `source` and following one unit.
  virtual void playVfx(const std::string& effectId, const Position& target, std::optional<Position> source,
                       std::optional<std::string> targetUnitId) = 0;
  // A damage effect at `target`, optionally coming from `sourcePosition`.
  virtual void playDamageVfx(const std::string& effectId, const Position& target,
                             std::optional<Position> sourcePosition) = 0;

  void playVfx(const std::string& effectId, const Position& target) {
    playVfx(effectId, target, std::nullopt, std::nullopt);
  }
};

}  // namespace zv
