#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "models/card_model.h"
#include "widgets/painting/blur.h"

namespace zv {

class FrameTicker;

// How the relic strip looks at one moment.
struct RelicIndicatorLook {
  QColor background;
  QColor border;
  double borderWidth = 0.5;
  QColor text;
  QColor icon;
  std::optional<BoxShadow> glow{};
  double scale = 1;
  bool bold = false;

  // Resting when not activating; while activating, the flash at its raw progress `flashT` while
  // `flashing`, else the pulse at its raw progress `pulseT` (both 0 to 1, eased here).
  static RelicIndicatorLook at(bool activating, bool flashing, double flashT, double pulseT);
};

// The thin strip under a player info card's stats bar naming the player's relic. While the match's
// relic activation runs it flashes once and then pulses in amber; otherwise it rests in dim amber.
// Hovering it shows the relic's name and description.
class AnimatedRelicIndicator final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kPulseMs = 800;
  static constexpr std::int64_t kFlashMs = 400;
  static constexpr double kHeight = 14;
  static constexpr double kCornerRadius = 3;

  // "<name>: <description>", or the name alone for an empty description.
  static QString hintFor(const CardModel& relic);

  AnimatedRelicIndicator(CardRef relic, bool isActivating, FrameTicker& frames, QWidget* parent = nullptr);
  AnimatedRelicIndicator(const AnimatedRelicIndicator&) = delete;  // its frame callback points at it
  AnimatedRelicIndicator& operator=(const AnimatedRelicIndicator&) = delete;
  ~AnimatedRelicIndicator() override;

  // The card's rebuild: only an edge of `isActivating` starts or stops the animations.
  void setInputs(CardRef relic, bool isActivating);

  const CardRef& relic() const { return _relic; }
  bool isActivating() const { return _isActivating; }
  bool isFlashing() const { return _flashController.isAnimating(); }
  bool isPulsing() const { return _pulseController.isAnimating(); }
  RelicIndicatorLook look() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _startActivation();
  void _stopActivation();
  void onFrame();

  FrameTicker& _frames;
  CardRef _relic;
  bool _isActivating = false;
  AnimationDriver _pulseController;
  AnimationDriver _flashController;
  Subscription _frame;
};

}  // namespace zv
