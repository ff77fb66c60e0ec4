#pragma once

#include <cstdint>
#include <string>

#include "core/async/change_notifier.h"

namespace zv {

// The one speed setting of match presentation: a multiplier on every animation and announcement
// duration, below 1 faster, above 1 slower. It is not persisted; every run starts at normal speed.
class AnimationConfig : public ChangeNotifier {
 public:
  static constexpr double kMinMultiplier = 0.0625;  // 16 times faster
  static constexpr double kMaxMultiplier = 2.0;     // half speed
  static constexpr std::int64_t kActivationDisplayBaseMs = 3000;
  static constexpr std::int64_t kMovementStepBaseMs = 200;
  static constexpr std::int64_t kPhaseAnnouncementBaseMs = 1200;

  // App-only: the player's animation speed, read by the screens and the app's match owner, never by
  // rule code; a headless match runs at its own speed.
  static AnimationConfig& instance();
  // Back to construction values, listeners dropped (tests).
  static void resetInstance();

  double speedMultiplier() const { return _speedMultiplier; }
  // Clamped to kMinMultiplier..kMaxMultiplier; notifies only when the stored value changes.
  // A value that is not a number is ignored.
  void setSpeedMultiplier(double value);

  // round(ms × multiplier), halves away from zero.
  std::int64_t getScaledDuration(std::int64_t milliseconds) const;
  std::int64_t activationDisplayDuration() const { return getScaledDuration(kActivationDisplayBaseMs); }
  std::int64_t movementStepDuration() const { return getScaledDuration(kMovementStepBaseMs); }
  std::int64_t phaseAnnouncementDuration() const { return getScaledDuration(kPhaseAnnouncementBaseMs); }

  // "16x Fast" … "Normal" … "0.5x Slow": always says whether the match runs faster or slower.
  std::string speedLabel() const;

 private:
  double _speedMultiplier = 1.0;
};

}  // namespace zv
