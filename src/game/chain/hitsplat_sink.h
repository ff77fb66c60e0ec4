#pragma once

#include <optional>
#include <string>

#include "game/core/models/position.h"

namespace zv {

// What a damage hitsplat may name besides its number.
struct HitsplatOptions {
  std::optional<std::string> manifest{};          // the damage type, such as "fire"
  std::optional<std::string> sourceInstanceId{};  // the unit that dealt it; its side colours the marker
};

// The match's hitsplat store as the effect actions see it: they show a number over a unit and go
// on, and no rule reads it back. The store implements this; tests record the calls.
class HitsplatSink {
 public:
  virtual ~HitsplatSink() = default;

  // Damage and raw damage show also for 0 ("-0"); healing only above 0.
  virtual void showDamage(int amount, Position position, const std::string& unitInstanceId,
                          HitsplatOptions options) = 0;
  virtual void showRawDamage(int amount, Position position, const std::string& unitInstanceId,
                             std::optional<std::string> sourceInstanceId) = 0;
  virtual void showHealing(int amount, Position position, const std::string& unitInstanceId,
                           std::optional<std::string> sourceInstanceId) = 0;
  // Without a value the hitsplat reads "BLOCKED".
  virtual void showBlocked(std::optional<int> value, Position position, const std::string& unitInstanceId) = 0;
};

}  // namespace zv
