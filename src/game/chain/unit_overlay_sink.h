#pragma once

#include <optional>
#include <string>

namespace zv {

// The match's store of unit overlays as the effect actions see it: they mark a buff, debuff or
// shield they put on a unit and go on, and no rule reads it back. The store implements this;
// tests record the calls. A second call for the same unit and source changes only the value.
class UnitOverlaySink {
 public:
  virtual ~UnitOverlaySink() = default;

  virtual void updateBuffOverlay(const std::string& unitId, const std::string& buffId,
                                 std::optional<std::string> category, int stacks, int maxStacks,
                                 std::optional<std::string> iconId) = 0;
  virtual void updateDebuffOverlay(const std::string& unitId, const std::string& debuffId,
                                   std::optional<std::string> category, int stacks, int maxStacks, bool hasDot,
                                   std::optional<std::string> iconId) = 0;
  virtual void updateShieldOverlay(const std::string& unitId, const std::string& shieldId, int value, int maxValue) = 0;
};

}  // namespace zv
