#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "game/story/stage/scene_layout.h"

class QSvgRenderer;

namespace zv {

class FrameTicker;

// The full-screen backdrop of a story scene: the background id's gradient with its picture over it,
// scaled to cover and cropped, and a vignette over everything. A new id switches with the
// layer's transition, the incoming background on an ease-in curve and the outgoing one on an
// ease-out curve; the same id again (or none twice) changes nothing. It fills its parent and lets
// the pointer through.
class BackgroundLayer final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kTransitionMs = 500;

  // One background as drawn now, bottom to top.
  struct ShownLayer {
    std::string key;
    double opacity = 1.0;
    // How far the layer is shifted sideways, in pixels.
    double offsetX = 0;
    bool incoming = true;
  };

  BackgroundLayer(std::optional<std::string> backgroundId, FrameTicker& frames,
                  BackgroundTransition transition = BackgroundTransition::fade,
                  std::int64_t transitionDurationMs = kTransitionMs, QWidget* parent = nullptr);
  BackgroundLayer(const BackgroundLayer&) = delete;  // its frame callback points at it
  BackgroundLayer& operator=(const BackgroundLayer&) = delete;
  ~BackgroundLayer() override;

  // Switches when the id's key differs from the one shown.
  void setBackgroundId(std::optional<std::string> backgroundId);
  void setTransition(BackgroundTransition transition) { _transition = transition; }

  const std::string& shownKey() const;
  std::vector<ShownLayer> shownLayers() const;
  bool isSwitching() const { return _layers.size() > 1; }
  // Whether the background shown has its picture, or only its gradient.
  bool hasPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layer;

  ShownLayer lookOf(const Layer& layer) const;
  void paintLayer(QPainter& painter, Layer& layer);
  void dropFinished();

  FrameTicker& _frames;
  BackgroundTransition _transition;
  std::int64_t _durationMs;
  std::vector<std::unique_ptr<Layer>> _layers;
  Subscription _frame;
};

}  // namespace zv
