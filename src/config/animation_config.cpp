#include "config/animation_config.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/text/format.h"

namespace zv {
namespace {

std::unique_ptr<AnimationConfig>& animationConfigSlot() {
  static std::unique_ptr<AnimationConfig> config;
  return config;
}

}  // namespace

AnimationConfig& AnimationConfig::instance() {
  auto& config = animationConfigSlot();
  if (!config) config = std::make_unique<AnimationConfig>();
  return *config;
}

void AnimationConfig::resetInstance() { animationConfigSlot() = std::make_unique<AnimationConfig>(); }

void AnimationConfig::setSpeedMultiplier(double value) {
  if (std::isnan(value)) return;
  const double clamped = std::clamp(value, kMinMultiplier, kMaxMultiplier);
  if (clamped == _speedMultiplier) return;
  _speedMultiplier = clamped;
  notifyListeners();
}

std::int64_t AnimationConfig::getScaledDuration(std::int64_t milliseconds) const {
  return static_cast<std::int64_t>(std::round(static_cast<double>(milliseconds) * _speedMultiplier));
}

std::string AnimationConfig::speedLabel() const {
  const double m = _speedMultiplier;
  if (m <= 0.0625) return "16x Fast";
  if (m <= 0.125) return "8x Fast";
  if (m <= 0.25) return "4x Fast";
  if (m <= 0.5) return "2x Fast";
  if (m >= 2.0) return "0.5x Slow";
  if (m >= 1.5) return "0.67x Slow";
  if (m >= 0.9 && m <= 1.1) return "Normal";
  // Between 1.1 and 1.5 the match runs slower than normal, so the label says "Slow"; naming a
  // factor below 1 "Fast" would tell the player the opposite of what the slider does.
  return formatFixed(1.0 / m, 1) + (m > 1.0 ? "x Slow" : "x Fast");
}

}  // namespace zv
